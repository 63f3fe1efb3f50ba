// Drawing a run of objects that share one material pass in the cheapest way:
// pieces of one statically combined mesh with one multi-range draw, small
// meshes transformed on the CPU into one dynamic batch, the rest one by one.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

class BatchableRenderer;
class ChannelAssigns;
class RenderableMesh;
struct MeshBuffers;

struct BatchInstanceData
{
    Matrix4x4f world;
    BatchableRenderer* renderer;
    int32_t subMeshIndex;
    uint32_t transformType;   // TransformType bits
};

struct RenderMultipleMeshData
{
    const BatchInstanceData* instances = nullptr;
    uint32_t count = 0;
    bool allowDynamicBatching = false;
};

// The limits of a run.
struct BatchingLimits
{
    static constexpr uint32_t kMaxDynamicMeshVertices = 300;
    static constexpr uint32_t kMaxDynamicMeshVertexChannels = 900;   // vertices x used channels
    static constexpr uint32_t kMaxDynamicBatchVertices = 65535;
    static constexpr uint32_t kMaxDynamicBatchIndices = 32000;
};

// The channels batching wants from meshes: the shader's channels, with every
// colour and texture-coordinate channel between the lowest and the highest the
// shader uses added, so that they are copied as one block.
uint32_t GetBatchingWantedChannels(const ChannelAssigns& channels);

void RenderMultipleMeshes(const RenderMultipleMeshData& data, const ChannelAssigns& channels);
// Draws count pieces of one combined mesh, starting at first, with one call.
void RenderStaticBatchDrawRanges(RenderableMesh& mesh, const MeshBuffers& buffers, const BatchInstanceData* first, uint32_t count,
                                 const ChannelAssigns& channels);
