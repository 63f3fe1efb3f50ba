/*
 * Allocates and frees the records that one avatar's evaluation works on, and derives the maps that
 * join its human or root-motion skeleton to the avatar skeleton. The constant comes first, because
 * the workspace and the output read it to decide which poses they need and how large those are. A
 * Create function that fails halfway hands the partial record to the matching Destroy function and
 * returns null, so those must cope with members that are still null. The allocator is an argument
 * on both sides, and the caller has to pass the same one.
 */
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"

#include <cstring>

#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"

namespace kinetra
{
namespace animation
{
using memory::DeleteRecord;
using memory::NewRecord;

namespace
{
// Allocates a zeroed map of count entries. Zero nodes is a success with a null array, so callers
// test the stored count before they fill anything. The count is stored only once the memory is
// there, so a failure leaves count 0 and a null array for the cleanup.
bool NewIndex(uint32_t count, uint32_t& storedCount, OffsetPtr<int32_t>& array, memory::Allocator& alloc)
{
    storedCount = 0;
    array.Set(nullptr);
    if (count == 0)
        return true;
    int32_t* entries = static_cast<int32_t*>(alloc.Allocate(sizeof(int32_t) * count, 4));
    if (entries == nullptr)
        return false;
    std::memset(entries, 0, sizeof(int32_t) * count);
    array.Set(entries);
    storedCount = count;
    return true;
}

// A null skeleton counts as zero nodes, which makes NewIndex succeed without allocating.
uint32_t NodeCount(const skeleton::Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_Count : 0;
}
}  // namespace

// Stores the caller's pointers as they are, then builds one of two sets of maps: human to avatar
// and back when there is a human, otherwise root-motion to avatar when there is a root-motion
// bone. A human wins when both are given; the bone index and transform are still stored then, but
// no root-motion map is made.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton, skeleton::SkeletonPose* avatarSkeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human, skeleton::Skeleton* rootMotionSkeleton,
                                     int32_t rootMotionBoneIndex, const math::xform& rootMotionBoneX, memory::Allocator& alloc)
{
    AvatarConstant* constant = NewRecord<AvatarConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX.t = rootMotionBoneX.t;
    constant->m_RootMotionBoneX.q = rootMotionBoneX.q;
    constant->m_RootMotionBoneX.s = rootMotionBoneX.s;
    bool ok = true;
    if (human != nullptr)
    {
        const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
        ok = NewIndex(NodeCount(humanSkeleton), constant->m_HumanSkeletonIndexCount, constant->m_HumanSkeletonIndexArray, alloc);
        if (ok && constant->m_HumanSkeletonIndexCount > 0)
        {
            // The map is all zeros at this point and 0 is a real node, so without an avatar
            // skeleton each entry has to become -1, meaning no counterpart.
            if (avatarSkeleton != nullptr)
                skeleton::SkeletonBuildIndexArray(constant->m_HumanSkeletonIndexArray.Get(), humanSkeleton, avatarSkeleton);
            else
                for (uint32_t i = 0; i < constant->m_HumanSkeletonIndexCount; ++i)
                    constant->m_HumanSkeletonIndexArray.Get()[i] = -1;
        }
        // This map has one entry per avatar node, the one above one per human node: 20 human bones
        // in a 60-node avatar give 20 and 60 entries. It is derived from the forward map, so that
        // one must be filled first.
        ok = ok && NewIndex(NodeCount(avatarSkeleton), constant->m_HumanSkeletonReverseIndexCount,
                            constant->m_HumanSkeletonReverseIndexArray, alloc);
        if (ok && constant->m_HumanSkeletonReverseIndexCount > 0)
        {
            // An entry of -1 is what SkeletonPoseFromValue takes to mean that the avatar node is
            // not a human bone and may be overwritten from the values.
            if (humanSkeleton != nullptr)
                skeleton::SkeletonBuildReverseIndexArray(constant->m_HumanSkeletonReverseIndexArray.Get(),
                                                         constant->m_HumanSkeletonIndexArray.Get(), humanSkeleton, avatarSkeleton);
            else
                for (uint32_t i = 0; i < constant->m_HumanSkeletonReverseIndexCount; ++i)
                    constant->m_HumanSkeletonReverseIndexArray.Get()[i] = -1;
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        ok = NewIndex(NodeCount(rootMotionSkeleton), constant->m_RootMotionSkeletonIndexCount, constant->m_RootMotionSkeletonIndexArray,
                      alloc);
        if (ok && constant->m_RootMotionSkeletonIndexCount > 0)
        {
            if (avatarSkeleton != nullptr)
                skeleton::SkeletonBuildIndexArray(constant->m_RootMotionSkeletonIndexArray.Get(), rootMotionSkeleton, avatarSkeleton);
            else
                for (uint32_t i = 0; i < constant->m_RootMotionSkeletonIndexCount; ++i)
                    constant->m_RootMotionSkeletonIndexArray.Get()[i] = -1;
        }
    }
    if (!ok)
    {
        // Frees whichever maps were built before the failure; the caller keeps its skeletons,
        // poses and human.
        DestroyAvatarConstant(constant, alloc);
        return nullptr;
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // A map that was not built is passed as null, so Deallocate has to accept that.
    alloc.Deallocate(constant->m_HumanSkeletonIndexArray.Get());
    alloc.Deallocate(constant->m_HumanSkeletonReverseIndexArray.Get());
    alloc.Deallocate(constant->m_RootMotionSkeletonIndexArray.Get());
    DeleteRecord(constant, alloc);
}

AvatarInput* CreateAvatarInput(const AvatarConstant*, memory::Allocator& alloc)
{
    return NewRecord<AvatarInput>(alloc);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& alloc)
{
    DeleteRecord(input, alloc);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant*, memory::Allocator& alloc)
{
    return NewRecord<AvatarMemory>(alloc);
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& alloc)
{
    DeleteRecord(memory, alloc);
}

// Null means that an allocation failed. A workspace with three null poses is a normal result for a
// null constant, a generic avatar or a missing avatar skeleton, so users have to test the poses as
// well.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc)
{
    AvatarWorkspace* workspace = NewRecord<AvatarWorkspace>(alloc);
    if (workspace == nullptr || constant == nullptr || !constant->IsHuman() || constant->m_AvatarSkeleton.IsNull())
        return workspace;
    const skeleton::Skeleton* humanSkeleton = constant->m_Human.Get()->m_Skeleton.Get();
    workspace->m_HumanSkeletonLocal = skeleton::CreateSkeletonPose(humanSkeleton, alloc);
    workspace->m_HumanSkeletonGlobal = skeleton::CreateSkeletonPose(humanSkeleton, alloc);
    workspace->m_HumanSkeletonScratch = skeleton::CreateSkeletonPose(humanSkeleton, alloc);
    if (!workspace->m_HumanSkeletonLocal || !workspace->m_HumanSkeletonGlobal || !workspace->m_HumanSkeletonScratch)
    {
        DestroyAvatarWorkspace(workspace, alloc);
        return nullptr;
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    skeleton::DestroySkeletonPose(workspace->m_HumanSkeletonScratch, alloc);
    skeleton::DestroySkeletonPose(workspace->m_HumanSkeletonGlobal, alloc);
    skeleton::DestroySkeletonPose(workspace->m_HumanSkeletonLocal, alloc);
    DeleteRecord(workspace, alloc);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy, memory::Allocator& alloc)
{
    AvatarOutput* output = NewRecord<AvatarOutput>(alloc);
    if (output == nullptr || constant == nullptr)
        return output;
    // Goes by the pointer alone, so a human without a skeleton still gets its two human poses
    // here.
    const bool human = !constant->m_Human.IsNull();
    // A generic avatar whose transforms are present has its values written
    // straight to them and needs no skeleton pose.
    if ((!hasTransformHierarchy || human) && NodeCount(constant->m_AvatarSkeleton.Get()) > 0)
    {
        output->m_SkeletonPose = skeleton::CreateSkeletonPose(constant->m_AvatarSkeleton.Get(), alloc);
        if (output->m_SkeletonPose == nullptr)
        {
            DestroyAvatarOutput(output, alloc);
            return nullptr;
        }
    }
    if (human)
    {
        output->m_HumanPose = NewRecord<human::HumanPose>(alloc);
        output->m_BaseHumanPose = NewRecord<human::HumanPose>(alloc);
        if (output->m_HumanPose == nullptr || output->m_BaseHumanPose == nullptr)
        {
            DestroyAvatarOutput(output, alloc);
            return nullptr;
        }
    }
    return output;
}

// Frees the value array and its mask although CreateAvatarOutput does not make them, so whoever
// sets them has to use this same allocator. The pointer to the motion output is lost with the
// record, so its owner needs another copy to free it.
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, alloc);
    DestroyValueArrayMask(output->m_ValuesMask, alloc);
    skeleton::DestroySkeletonPose(output->m_SkeletonPose, alloc);
    DeleteRecord(output->m_HumanPose, alloc);
    DeleteRecord(output->m_BaseHumanPose, alloc);
    DeleteRecord(output, alloc);
}

// Index 0 is a valid root-motion bone; only -1 means none. With a null constant the answer is
// applyRootMotion alone.
bool AvatarOutputNeedsMotion(const AvatarConstant* constant, bool applyRootMotion)
{
    return applyRootMotion || (constant != nullptr && (!constant->m_Human.IsNull() || constant->m_RootMotionBoneIndex != -1));
}
}  // namespace animation
}  // namespace kinetra
