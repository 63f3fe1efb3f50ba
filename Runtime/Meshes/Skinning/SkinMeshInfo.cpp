/*
 * Creates and ends skinning work items, each a single block holding the item, then its matrices,
 * then its blend shape weights. One free therefore releases everything, and the inner pointers
 * must not outlive the item.
 */
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"

#include <cstring>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"

namespace
{
    // The matrices follow the item on a 16-byte boundary; the item's size comes
    // from the compiler, as it holds pointers.
    constexpr size_t kSkinItemHeaderSize = (sizeof(SkinMeshInfo) + 15) & ~size_t(15);
    constexpr int kSkinItemAlignment = 64;
}

SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount, int blendShapeCount)
{
    const size_t bones = boneCount > 0 ? size_t(boneCount) : 0;
    const size_t weights = blendShapeCount > 0 ? size_t(blendShapeCount) : 0;
    // An item with neither bones nor weights still gets one matrix, for the optional position
    // transform; one with weights alone gets none.
    const size_t matrices = (bones == 0 && weights == 0) ? 1 : bones;
    const size_t size = kSkinItemHeaderSize + matrices * sizeof(Matrix4x4f) + weights * sizeof(float);
    uint8_t* block =
        static_cast<uint8_t*>(malloc_internal(size, kSkinItemAlignment, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    // Clears the header only: matrices and weights hold garbage until the caller fills them.
    memset(block, 0, kSkinItemHeaderSize);
    SkinMeshInfo* item = new (block) SkinMeshInfo();
    if (matrices != 0)
        item->poseMatrices = reinterpret_cast<Matrix4x4f*>(block + kSkinItemHeaderSize);
    if (weights != 0)
        item->blendShapeWeights = reinterpret_cast<float*>(block + kSkinItemHeaderSize + matrices * sizeof(Matrix4x4f));
    return item;
}

void SkinMeshInfo::Deallocate(SkinMeshInfo* item)
{
    if (item == nullptr)
        return;
    // Waits first, since pending work may still use the block or the mesh data released next.
    if (item->fence.HoldsWork())
        CompleteFenceInternal(item->fence);
    if (item->sharedMeshData != nullptr)
        item->sharedMeshData->Release();
    item->~SkinMeshInfo();
    free_alloc_internal(item, kMemTempJobAlloc);
}
