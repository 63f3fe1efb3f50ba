// The avatar constant (one character rig: the model's skeleton with its poses
// and node name ids, the optional humanoid with its index maps to the model
// skeleton, and the skeleton root motion is taken from) and the avatar memory
// (what one Animator keeps of its avatar from frame to frame).
//
// Both are position-independent blobs: one Transfer routine each serves the
// type tree, both streamed readers, the writer, the tolerant reader (which
// upgrades avatars stored at versions 1 and 2) and the blob writer, whose host
// layout is the records' own memory layout (checked below).
//
// Stored data is trusted by nothing that plays an avatar: every reader,
// builder and copy runs CheckAvatarConstant, which refuses an avatar whose
// indices leave their arrays or whose parents do not come before their
// children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/AnimationRuntime/Blob/BlobArrays.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Math/Xform.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"

namespace kinetra
{
namespace animation
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<human::Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    math::xform m_RootMotionBoneX;
    OffsetPtr<skeleton::Skeleton> m_RootMotionSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    bool IsHuman() const
    {
        const human::Human* human = m_Human.Get();
        return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton.Get()->m_Count > 0;
    }
    bool HasRootMotion() const { return m_RootMotionBoneIndex != -1; }

    static const char* GetTypeString() { return "AvatarConstant"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the renames of fields older avatars stored ("m_Skeleton",
    // "m_SkeletonPose").
    static void InitializeClass();
};

struct alignas(16) AvatarMemory
{
    math::xform m_AvatarX;
    math::xform m_LeftFootX;
    math::xform m_RightFootX;
    math::float4 m_Pivot = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    float m_PivotWeight = 0.5f;
    uint8_t m_FirstEval = 1;
    uint8_t m_SkeletonPoseOutputReady = 0;

    static const char* GetTypeString() { return "AvatarMemory"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
        transfer.Align();
    }
};

// The host blob layout is the in-memory layout: a blob copy is used in place.
static_assert(sizeof(AvatarConstant) == 160 && offsetof(AvatarConstant, m_RootMotionBoneX) == 80 &&
                  offsetof(AvatarConstant, m_RootMotionSkeletonIndexArray) == 148,
              "the avatar constant has the player's blob layout");
static_assert(offsetof(AvatarConstant, m_Human) == 36 && offsetof(AvatarConstant, m_RootMotionBoneIndex) == 68,
              "the avatar constant has the player's blob layout");
static_assert(sizeof(human::Human) == 432 && offsetof(human::Human, m_HumanBoneIndex) == 104 &&
                  offsetof(human::Human, m_Scale) == 392 && offsetof(human::Human, m_HasTDoF) == 426,
              "the human has the player's blob layout");
static_assert(sizeof(AvatarMemory) == 176 && offsetof(AvatarMemory, m_PivotWeight) == 160 &&
                  offsetof(AvatarMemory, m_SkeletonPoseOutputReady) == 165,
              "the avatar memory has the player's blob layout");
static_assert(sizeof(math::Axes) == 96 && offsetof(math::Axes, m_Type) == 84, "axes have the player's blob layout");
static_assert(sizeof(human::Handle) == 64 && sizeof(math::Collider) == 80 && offsetof(math::Collider, m_MaxLimitZ) == 76,
              "handles and colliders have the player's blob layout");
static_assert(sizeof(skeleton::Skeleton) == 32 && sizeof(skeleton::Node) == 8 && sizeof(skeleton::SkeletonPose) == 12 &&
                  sizeof(hand::Hand) == 60,
              "skeletons, poses and hands have the player's blob layout");

// The upgrade of avatar data stored at an older version, run by the tolerant
// reader once every field is read: version 1 had no root-motion skeleton of
// its own (one is copied from the avatar skeleton when there is a root-motion
// bone), versions up to 2 no reverse human index.
void UpgradeAvatarConstant(AvatarConstant& constant, int storedVersion, memory::Allocator& alloc);

// True when every index of the constant stays inside its array, every parent
// comes before its child and a humanoid's human root is a node of the avatar
// skeleton; otherwise false with the first fault in problem.
bool ValidateAvatarConstant(const AvatarConstant& constant, std::string& problem);
// Validates and, when the constant fails, logs one error naming the avatar
// and clears it to an avatar without skeleton, human or root motion (its
// blocks stay with their allocator). Answers whether it passed.
bool CheckAvatarConstant(AvatarConstant& constant, const char* avatarName);

template<class TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
    transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    transfer.Transfer(m_DefaultPose, "m_DefaultPose");
    TransferBlobCountedArray(m_SkeletonNameIDArray, m_SkeletonNameIDCount, "m_SkeletonNameIDCount", "m_SkeletonNameIDArray", transfer);
    transfer.Transfer(m_Human, "m_Human");
    TransferBlobCountedArray(m_HumanSkeletonIndexArray, m_HumanSkeletonIndexCount, "m_HumanSkeletonIndexCount",
                             "m_HumanSkeletonIndexArray", transfer);
    TransferBlobCountedArray(m_HumanSkeletonReverseIndexArray, m_HumanSkeletonReverseIndexCount, "m_HumanSkeletonReverseIndexCount",
                             "m_HumanSkeletonReverseIndexArray", transfer);
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
    transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    TransferBlobCountedArray(m_RootMotionSkeletonIndexArray, m_RootMotionSkeletonIndexCount, "m_RootMotionSkeletonIndexCount",
                             "m_RootMotionSkeletonIndexArray", transfer);
    transfer.Align();
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (memory::Allocator* alloc = BlobAllocator(transfer))
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                UpgradeAvatarConstant(*this, 1, *alloc);
            else if (transfer.IsVersionSmallerOrEqual(2))
                UpgradeAvatarConstant(*this, 2, *alloc);
        }
    }
}
}  // namespace animation
}  // namespace kinetra
