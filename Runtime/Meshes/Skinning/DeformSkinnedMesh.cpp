/*
 * Deforms the vertices of one work item, either directly or as a geometry job. The job entry picks
 * the destination, runs the same synchronous function and then frees the item. That function waits
 * for the item's fence, then takes one of three paths: plain copy, blend shapes with optional
 * skinning, or skinning alone.
 */
#include "Runtime/Meshes/Skinning/DeformSkinnedMesh.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/Skinning/SkinningKernels.h"

// The device hands a geometry job the header it filled; the job finds its item
// from it, so the header must open the item.
static_assert(std::is_standard_layout<SkinMeshInfo>::value && offsetof(SkinMeshInfo, geometryJob) == 0,
              "a skinning item starts with its geometry-job header");

namespace
{
    // Widens before multiplying, so a large mesh doesn't overflow int; a zero or negative count or
    // stride gives 0.
    size_t StreamBytes(const SkinMeshInfo& item, int stride)
    {
        return item.vertexCount > 0 && stride > 0 ? size_t(item.vertexCount) * size_t(stride) : 0;
    }
}

void DeformSkinnedMesh(SkinMeshInfo& item)
{
    if (item.fence.HoldsWork())
        CompleteFenceInternal(item.fence);
    if (item.outVertices == nullptr || item.inVertices == nullptr)
        return;
    const size_t bytes = StreamBytes(item, item.inStride);
    if (item.boneCount == 0 && item.blendShapeCount == 0)
    {
        memcpy(item.outVertices, item.inVertices, bytes);
        // Runs after the copy because it rewrites only the positions; the rest of each vertex
        // keeps its copied value.
        if (item.poseMatrices != nullptr && item.vertexCount > 0)
            TransformPoints3x3(item.poseMatrices[0], reinterpret_cast<const Vector3f*>(item.inVertices), size_t(item.inStride),
                               reinterpret_cast<Vector3f*>(item.outVertices), size_t(item.outStride), item.vertexCount);
        return;
    }
    if (item.blendShapeCount > 0)
    {
        // At least one byte is requested, so an empty stream doesn't ask for a zero-sized block.
        uint8_t* scratch = static_cast<uint8_t*>(malloc_internal(bytes > 0 ? bytes : 1, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        if (scratch == nullptr)
            return;
        ApplyBlendShapes(item, scratch);
        if (item.boneCount > 0)
        {
            const uint8_t* source = item.inVertices;
            // The kernels read their source from the item, so it points at the blended vertices
            // for this call and is restored before scratch is freed.
            item.inVertices = scratch;
            SkinMeshMathLib(item);
            item.inVertices = source;
        }
        else
            memcpy(item.outVertices, scratch, bytes);
        free_alloc_internal(scratch, kMemTempAlloc);
        return;
    }
    SkinMeshMathLib(item);
}

void DeformSkinnedMeshJob(GeometryJobData* data)
{
    SkinMeshInfo* item = reinterpret_cast<SkinMeshInfo*>(data);
    if (item == nullptr)
        return;
    if (item->geometryJob.vertexData != nullptr)
    {
        // A mapping smaller than the item's stream (a buffer resized behind the
        // item's back) gets no write at all rather than one past its end.
        const bool fits = item->geometryJob.vertexAmount >= StreamBytes(*item, item->outStride);
        // Null makes DeformSkinnedMesh return after its fence wait, and the item is still freed
        // below.
        item->outVertices = fits ? static_cast<uint8_t*>(item->geometryJob.vertexData) : nullptr;
    }
    DeformSkinnedMesh(*item);
    SkinMeshInfo::Deallocate(item);
}
