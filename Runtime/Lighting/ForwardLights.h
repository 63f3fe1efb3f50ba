// The light choice of each object the forward and vertex-lit paths draw:
// which of the lights that reach it are drawn per pixel (the main light of the
// base pass and the additive lights), which per vertex and which are folded
// into its spherical harmonics, with the fades that keep a light from popping
// between these classes; and the constants of the base pass, of one additive
// pass and of vertex lighting. The choosing functions are LightManager members
// (LightManager.h); this header holds the records. Main thread only.
//
// Records go into one byte buffer per camera render, each found from the
// offset the choosing function returns:
// - vertex-lit: an int count n (at most 8), then n ActiveLight pointers;
// - forward: a ForwardLightsBlock, then addLightCount + vertexLightCount
//   ActiveLight pointers, the additive ones first.
// Pointers are copied in and out with memcpy, as they may sit on any byte
// boundary; a forward block starts on a boundary of its own alignment (the
// buffer is padded before it), so it can be read in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"

struct ActiveLight;
struct VisibleNode;
class Light;

enum FindForwardLightsFlags
{
    kForwardLightsLightmapped = 1 << 0,
    kForwardLightsVertexLit = 1 << 1,
    kForwardLightsNoAddLights = 1 << 2,
    kForwardLightsHasProbeTetrahedra = 1 << 3,
    kForwardLightsProbesBaked = 1 << 4
};

struct FindForwardLightsParams
{
    int flags = 0;
    // The quality level's per-pixel light budget.
    int pixelLightCount = 0;
    // The render settings' ambient probe.
    SphericalHarmonicsL2 ambientSH;
};

struct ForwardLightsBlock
{
    // Ambient plus light probes plus the lights folded in.
    SphericalHarmonicsL2 sh;
    // The directional light of the base pass, or null.
    const ActiveLight* mainLight;
    int addLightCount;
    // At most 4 in the forward path, 8 in the vertex-lit case.
    int vertexLightCount;
    // Fade of the last automatic per-pixel light; 1 for none.
    float lastAddLightBlend;
    // Fade of the last vertex light; 1 for none.
    float lastVertexLightBlend;

    // The i-th pointer after the block: additive lights, then vertex lights.
    const ActiveLight* GetLight(int index) const;
    const ActiveLight* GetAddLight(int index) const { return GetLight(index); }
    const ActiveLight* GetVertexLight(int index) const { return GetLight(addLightCount + index); }
};

// Render modes shift a light's per-object sort value: important lights first,
// not-important ones last.
const float kRenderModeSortBias[3] = {0.0f, 1000.0f, -1000.0f};
float GetRenderModeSortBias(int renderMode);

// The forward block of the record at offset.
const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<unsigned char>& buffer, size_t offset);
// The vertex-lit record at offset: its count, and its i-th light.
int GetVertexLitRecordCount(const dynamic_array<unsigned char>& buffer, size_t offset);
const ActiveLight* GetVertexLitRecordLight(const dynamic_array<unsigned char>& buffer, size_t offset, int index);

// Folds one light into the block's spherical harmonics, scaled; a local light
// is attenuated at the object's bounds centre (and spread over bounds larger
// than its range).
void AddLightToSH(const VisibleNode& node, const Light& light, ForwardLightsBlock* block, float scale);
