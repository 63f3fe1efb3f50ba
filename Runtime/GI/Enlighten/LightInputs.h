// The scene's lights as realtime-GI inputs: which lights count, their
// conversion into the kit's light record, and the small conversions of light
// values into the kit's conventions that tools use. The runtime manager
// diffs the lights by digest each update (EnlightenRuntimeManager::UpdateLights).
#pragma once

#include <cstdint>

#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/Hash128.h"

class Light;
class LightProbeGroup;

// One light the solver was given: its digest when sent, and its instance ID.
struct LightData
{
    Hash128 hash;
    int32_t lightInstanceID;
};

// The scene's lights in the light manager's order that are in the scene (not
// assets), enabled and on an active game object; with a filter only those
// whose lightmapping mode m has (m AND filter) = m. Appends; returns how many.
int ExtractLights(dynamic_array<Light*>& lights, int lightmappingFilter);
int ExtractLights(dynamic_array<Light*>& lights);

// The record prepared for ConvertToDynamicLight: type -1, enabled, the rest 0.
Enlighten::InputLight MakeEmptyInputLight();
// Fills the kit record from the light; false for an area light (type -1) or
// a bounce intensity of exactly 0.
bool ConvertToDynamicLight(const Light& light, Enlighten::InputLight& record, const Enlighten::InputLightFalloffTable* falloffTable);
// The kit's colour of a light: colour x intensity x bounce, RGB linearised.
void GetEnlightenLightColor(const Light& light, float out[4]);
// The sRGB curve the realtime-GI inputs use, whatever the project's colour space.
float GIGammaToLinear(float value);

int GetEnlightenLightUsage(const Light& light);
const char* GetEnlightenLightUsageString(const Light& light);
Vector4f GetEnlightenLightPosition(const Light& light);
Vector4f GetEnlightenLightDirection(const Light& light);
Vector4f GetEnlightenLightUp(const Light& light);
Matrix4x4f GetLightTransformationMatrix(const Light& light);
bool GetRectangleLightRotation(const Light& light, Quaternionf* rotation);
inline float GetNear(const Light&) { return 0.001f; }
float GetFar(const Light& light);
float GetShadowBias(const Light& light);
bool IsValidLightForBaking(const Light& light);
inline float GetPointRadius(const Light&) { return 0.0f; }
inline float GetDirectionalSpread(const Light&) { return 0.0f; }
bool GetShadows(const Light& light);

namespace gi
{
// Clears the list, then appends every registered light-probe group on an
// active game object.
void ExtractLightProbeGroupsRuntime(dynamic_array<LightProbeGroup*>& groups);
}
