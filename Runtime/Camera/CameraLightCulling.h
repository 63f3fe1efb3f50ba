// A camera's lights: during scene culling the camera's active lights and the
// shadowed ones among them, and after it the lights of every visible node,
// ordered by how much they matter to that node, for the forward and
// vertex-lit render loops.
#pragma once

#include <cstdint>

#include "Runtime/Camera/CullResults.h"

class Matrix4x4f;

// Main thread, beside the renderer culling jobs: the active lights of the
// view and one shadowed-light record per shadow-casting active light.
void CullLights(const SceneCullingParameters& parameters, CullResults& results);

// Schedules the per-node light lists on fence and returns. Nothing is
// scheduled (both outputs stay empty) without visible nodes or lights. The
// outputs: each node's lights, node after node, and the start of each node's
// lights with one more entry than nodes.
void CullAllPerObjectLights(JobFence& fence, int renderPath, dynamic_array<VisibleNode>& visibleNodes, const ActiveLights& activeLights,
                            dynamic_array<CulledLight>& culledLights, dynamic_array<uint32_t>& offsets);

// Appends {light index, importance for an object centred there}.
void AddLight(const ActiveLights& activeLights, const Vector3f& objectCenter, uint32_t lightIndex, dynamic_array<CulledLight>& out);

// True when the spot light cannot touch the object; lightmappedOrProbeLit
// leaves out lights whose lighting is baked.
bool IsSpotLightCulled(const ActiveLight& light, uint32_t layerBit, bool lightmappedOrProbeLit, const AABB& worldBounds,
                       const AABB& localBounds, const Matrix4x4f& objectMatrix);
