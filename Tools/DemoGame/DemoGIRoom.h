// The demo's realtime-GI statements and what the builder makes of them:
//
//   gi-system <name> [atlas <size>]
//       a realtime-GI system of the first scene in an atlas of its own
//       (size x size texels, a power of two, 32 by default);
//   gi-quad <object> <system> <material> <corner x y z> <edge u x y z> <edge v x y z> <clusters u> <clusters v>
//       a rectangle on a described object (coordinates in the object's space;
//       the object has no parent and no rotation), its normal U x V, drawn by a
//       mesh filter and mesh renderer with the material and lit by the
//       system's realtime lightmap, precomputed as clusters u x clusters v
//       clusters.
//
// At build time every system's rectangles go through the lighting writer's
// realtime-GI precompute (form factors with ray-cast visibility between them)
// and its data files are written below the data folder, in "GI/mainData" (the GI
// data folder of the first scene, whose path is "mainData"); the first
// scene's lightmap settings get the scene mapping (atlases, systems, renderer
// records) and each renderer its realtime lightmap index and scale/offset.
// The identifiers of a system are digests of its name, and those of a
// rectangle of its system's and object's names, so that a build gives the
// same files every time.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "External/Enlighten/EnlightenPrecompute.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/Hash128.h"

class LightmapSettings;
class Mesh;
class MeshRenderer;

struct DemoGISystem
{
    std::string name;
    int atlasSize = 32;
};

struct DemoGIQuad
{
    std::string object;
    std::string system;
    std::string material;
    Vector3f corner = Vector3f(0, 0, 0);
    Vector3f edgeU = Vector3f(0, 0, 0);
    Vector3f edgeV = Vector3f(0, 0, 0);
    int clustersU = 1;
    int clustersV = 1;
};

// The words after the statement; false with a reason.
bool ParseDemoGISystem(std::istringstream& words, DemoGISystem& system, std::string& error);
bool ParseDemoGIQuad(std::istringstream& words, DemoGIQuad& quad, std::string& error);

Hash128 DemoGIInputSystemHash(const std::string& system);
Hash128 DemoGIRadiositySystemHash(const std::string& system);
Hash128 DemoGIInstanceHash(const std::string& system, const std::string& object);

// The rectangle's mesh in its object's space: four corners, one normal, the
// same (0, 0) to (1, 1) coordinates in UV sets 0, 1 and 2, two triangles
// wound along the normal.
Mesh* MakeDemoGIQuadMesh(const DemoGIQuad& quad, int instanceID);

// A renderer of a rectangle, made by the builder.
struct DemoGIRenderer
{
    size_t quad;
    int instanceID;
    MeshRenderer* renderer;
};

// Precomputes (through the lighting writer) and writes every system's data files into folder, and fills the
// settings' scene mapping and the renderers' realtime lightmap slots.
bool WriteDemoGI(const std::vector<DemoGISystem>& systems, const std::vector<DemoGIQuad>& quads, const std::vector<Vector3f>& objectPositions,
                 const std::vector<DemoGIRenderer>& renderers, LightmapSettings& settings, const std::string& folder, std::string& error);
