/*
 * Creates, destroys and copies skeletons, poses and masks held in allocator memory, and looks up
 * nodes in the flat hierarchy. Each create call has a matching destroy call that must be given the
 * same allocator. Two skeletons are related through node ids: SkeletonFindNode turns an id into an
 * index, and the index arrays and the skeleton-to-skeleton pose copy are built on it. Upward walks
 * follow parent indices until -1, so they rely on an acyclic hierarchy.
 */
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"

#include <cassert>

#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"

namespace kinetra
{
namespace skeleton
{
using memory::FreeArray;
using memory::NewArray;
using memory::NewDefaultArray;

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& alloc)
{
    Skeleton* skeleton = memory::NewRecord<Skeleton>(alloc);
    if (skeleton == nullptr)
        return nullptr;
    uint32_t idCount = 0;
    // Nodes and ids share m_Count, so the id array's own count goes to a throwaway local. On
    // failure, arrays not yet made are still null, which lets DestroySkeleton undo a skeleton
    // stopped at any stage.
    if (!NewDefaultArray(nodeCount, skeleton->m_Count, skeleton->m_Node, alloc) ||
        !NewDefaultArray(nodeCount, idCount, skeleton->m_ID, alloc) ||
        !NewDefaultArray(axesCount, skeleton->m_AxesCount, skeleton->m_AxesArray, alloc))
    {
        DestroySkeleton(skeleton, alloc);
        return nullptr;
    }
    for (uint32_t i = 0; i < nodeCount; ++i)
        skeleton->m_ID[i] = 0;
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc)
{
    if (skeleton == nullptr)
        return;
    // FreeArray zeroes the count it is given; the copy keeps m_Count intact for the node array
    // freed next.
    uint32_t count = skeleton->m_Count;
    FreeArray(count, skeleton->m_ID, alloc);
    FreeArray(skeleton->m_Count, skeleton->m_Node, alloc);
    FreeArray(skeleton->m_AxesCount, skeleton->m_AxesArray, alloc);
    memory::DeleteRecord(skeleton, alloc);
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc)
{
    SkeletonPose* pose = memory::NewRecord<SkeletonPose>(alloc);
    if (pose == nullptr)
        return nullptr;
    if (!NewDefaultArray(skeleton->m_Count, pose->m_Count, pose->m_X, alloc))
    {
        memory::DeleteRecord(pose, alloc);
        return nullptr;
    }
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc)
{
    if (pose == nullptr)
        return;
    FreeArray(pose->m_Count, pose->m_X, alloc);
    memory::DeleteRecord(pose, alloc);
}

// With null elements the mask still gets count entries, each with hash 0 and weight 0.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& alloc)
{
    SkeletonMask* mask = memory::NewRecord<SkeletonMask>(alloc);
    if (mask == nullptr)
        return nullptr;
    if (!NewArray(count, elements, mask->m_Count, mask->m_Data, alloc))
    {
        memory::DeleteRecord(mask, alloc);
        return nullptr;
    }
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& alloc)
{
    if (mask == nullptr)
        return;
    FreeArray(mask->m_Count, mask->m_Data, alloc);
    memory::DeleteRecord(mask, alloc);
}

// Copies into arrays dst already owns, so dst must have been created at least as large; its counts
// then drop to those of src.
void SkeletonCopy(const Skeleton* src, Skeleton* dst)
{
    assert(dst->m_Count >= src->m_Count && dst->m_AxesCount >= src->m_AxesCount);
    dst->m_Count = src->m_Count;
    for (uint32_t i = 0; i < src->m_Count; ++i)
    {
        dst->m_Node[i] = src->m_Node[i];
        dst->m_ID[i] = src->m_ID[i];
    }
    dst->m_AxesCount = src->m_AxesCount;
    for (uint32_t i = 0; i < src->m_AxesCount; ++i)
        dst->m_AxesArray[i] = src->m_AxesArray[i];
}

// Copies the shorter of the two lengths; further transforms in dst keep their values.
void SkeletonPoseCopy(const SkeletonPose* src, SkeletonPose* dst)
{
    const uint32_t count = src->m_Count < dst->m_Count ? src->m_Count : dst->m_Count;
    for (uint32_t i = 0; i < count; ++i)
        dst->m_X[i] = src->m_X[i];
}

// Scatters: index {2, 0} sends src 0 to dst 2 and src 1 to dst 0. An entry of -1 is not accepted
// here.
void SkeletonPoseCopy(const SkeletonPose* src, SkeletonPose* dst, uint32_t count, const int32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        assert(index[i] >= 0 && uint32_t(index[i]) < dst->m_Count);
        dst->m_X[index[i]] = src->m_X[i];
    }
}

// Nodes of dst without a matching id keep their transform. The loops trust the skeletons' counts,
// so each pose needs at least as many transforms as its skeleton has nodes.
void SkeletonPoseCopy(const Skeleton* srcSkeleton, const SkeletonPose* src, const Skeleton* dstSkeleton, SkeletonPose* dst)
{
    for (uint32_t i = 0; i < srcSkeleton->m_Count; ++i)
    {
        const int32_t j = SkeletonFindNode(dstSkeleton, srcSkeleton->m_ID[i]);
        if (j != -1)
            dst->m_X[j] = src->m_X[i];
    }
}

// Linear search; with duplicate ids the lowest index wins, and -1 means not found.
int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// The start node itself is tested before its ancestors.
int32_t SkeletonFindNodeUp(const Skeleton* skeleton, int32_t start, uint32_t id)
{
    assert(start >= 0 && uint32_t(start) < skeleton->m_Count);
    for (int32_t i = start; i != -1; i = skeleton->m_Node[i].m_ParentId)
        if (skeleton->m_ID[i] == id)
            return i;
    return -1;
}

void SkeletonBuildIndexArray(int32_t* output, const Skeleton* src, const Skeleton* dst)
{
    for (uint32_t i = 0; i < src->m_Count; ++i)
        output[i] = SkeletonFindNode(dst, src->m_ID[i]);
}

// Inverts an index array: {1, -1, 0} with four dst nodes gives {2, 0, -1, -1}. If several src
// nodes map to one dst node, the last is kept.
void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* index, const Skeleton* src, const Skeleton* dst)
{
    for (uint32_t i = 0; i < dst->m_Count; ++i)
        output[i] = -1;
    for (uint32_t i = 0; i < src->m_Count; ++i)
        if (index[i] != -1)
            output[index[i]] = int32_t(i);
}

void SkeletonPoseSetDirty(const Skeleton* skeleton, uint32_t* flags, int32_t index, int32_t stop, uint32_t bits)
{
    assert(index >= 0 && uint32_t(index) < skeleton->m_Count);
    // Ancestors first, then the node itself: a reader that sees the node's
    // bit set can rely on its chain being marked already.
    const int32_t parent = skeleton->m_Node[index].m_ParentId;
    // The stop node is marked too, but nothing above it; a stop that is not on the chain lets the
    // marking run up to the root.
    if (index != stop && parent != -1)
        SkeletonPoseSetDirty(skeleton, flags, parent, stop, bits);
    flags[index] |= bits;
}
}  // namespace skeleton
}  // namespace kinetra
