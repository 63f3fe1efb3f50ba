// The avatar objects of one Animator: the avatar constant built at run time
// (pointing at the caller's skeletons, poses and human, owning only the index
// maps derived from them), and per Animator an input (what the Animator sets
// before each evaluation), a memory (AvatarConstant.h: what lasts from frame
// to frame), a workspace (the scratch of one evaluation) and an output (the
// evaluation's results). Create* take the allocator to use and return null
// when it fails; Destroy* take null and free only what the object owns.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Human/HumanPose.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace kinetra
{
namespace animation
{
// Root motion of one evaluation; defined with the motion evaluation.
struct MotionOutput;

struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    float m_FeetPivotActive = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_LayersAffectMassCenter = false;
    bool m_LinearVelocityBlending = false;
    bool m_IKOnFeet = false;
    // The body part whose transform at the target time the clips predict
    // (0 root, 1 body, 2 to 5 the goals), and that time in state cycles.
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
};

struct alignas(16) AvatarWorkspace
{
    skeleton::SkeletonPose* m_HumanSkeletonLocal = nullptr;
    skeleton::SkeletonPose* m_HumanSkeletonGlobal = nullptr;
    skeleton::SkeletonPose* m_HumanSkeletonScratch = nullptr;
    math::xform m_PredictedAvatarX;
    bool m_SetIKHints = false;
    bool m_IKAndEndPending = false;
    bool m_WritePending = false;
};

struct AvatarOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
    skeleton::SkeletonPose* m_SkeletonPose = nullptr;
    // Made by the motion evaluation's owner; freed by it.
    MotionOutput* m_Motion = nullptr;
    human::HumanPose* m_BaseHumanPose = nullptr;
    human::HumanPose* m_HumanPose = nullptr;
};

// Every pointer may be null. With a human: the index from its skeleton onto
// the avatar skeleton and back; without one but with a root-motion bone: the
// index from the root-motion skeleton onto the avatar skeleton. The name ids
// and the root-motion pose are left to the caller.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton, skeleton::SkeletonPose* avatarSkeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human, skeleton::Skeleton* rootMotionSkeleton,
                                     int32_t rootMotionBoneIndex, const math::xform& rootMotionBoneX, memory::Allocator& alloc);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc);

AvatarInput* CreateAvatarInput(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& alloc);
AvatarMemory* CreateAvatarMemory(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& alloc);
// The three human skeleton poses only for a humanoid avatar with a skeleton.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc);
// The avatar skeleton's pose when the Animator has no transform hierarchy or
// the avatar has a human (and a skeleton with nodes); two human poses with a
// human.
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy, memory::Allocator& alloc);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc);
// Whether an output for the avatar carries root motion (a human, a root-motion
// bone, or root motion applied).
bool AvatarOutputNeedsMotion(const AvatarConstant* constant, bool applyRootMotion);
}  // namespace animation
}  // namespace kinetra
