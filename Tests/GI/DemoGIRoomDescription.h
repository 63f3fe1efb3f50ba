// The demo's GI room as its description (Tools/DemoGame/DemoGame.txt) gives
// it, read by the tests that check the room: its system and rectangles with
// their objects' positions, the rectangles' material colours, the lamp, the
// GI settings and the room's camera. And the dense solve of a precomputed
// system that the room's lighting is checked against.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "External/Enlighten/EnlightenData.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataFolderBuilder/LightWriter.h"
#include "Tools/DemoGame/DemoGIRoom.h"

struct DemoGIRoomDescription
{
    std::vector<DemoGISystem> systems;
    std::vector<DemoGIQuad> quads;
    std::vector<Vector3f> positions;   // of each rectangle's object
    std::map<std::string, ColorRGBAf> materialColors;
    std::map<std::string, float> materialExposures;
    Vector3f lampPosition = Vector3f(0, 0, 0);
    LightSpec lamp;
    float indirectScale = 1.0f;
    Vector3f eyePosition = Vector3f(0, 0, 0);
    Vector3f eyeEuler = Vector3f(0, 0, 0);   // degrees
    float eyeFov = 60.0f;
};

// False with a reason when the description lacks a part of the room.
bool ReadDemoGIRoom(const std::string& descriptionPath, DemoGIRoomDescription& room, std::string& error);

// The converged irradiance of every cluster (3 per cluster) for a point light,
// solved densely: B = rho (D + F B), irradiance = indirect scale x F B, with
// D the light at the cluster's input points (colour x max(0, n.l) x falloff of
// distance / range, averaged per cluster). falloff(s) is the light's falloff
// at s = distance / range.
struct DensePointLight
{
    float position[3];
    float colour[3];   // linear
    float range;
};
std::vector<double> DenseIrradiance(const Enlighten::RadSystemCore& core, const Enlighten::InputWorkspace& workspace,
                                    const std::vector<double>& clusterAlbedo, const DensePointLight& light, double (*falloff)(double),
                                    double indirectScale);
