// The humanoid hand: five fingers of three phalanges (15 bones, bone =
// 3·finger + phalange) driven by 20 finger muscles (muscle = 4·finger + k,
// k 0 "1 Stretched", 1 "Spread", 2 "2 Stretched", 3 "3 Stretched"). The
// proximal phalange carries k 0 (its z) and 1 (its y), the intermediate k 2
// and the distal k 3 (both z); no finger bone twists.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Human/HumanPose.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
namespace hand
{
enum
{
    kLastPhalange = 3,
    kLastBone = kLastFinger * kLastPhalange
};

struct Hand
{
    // The skeleton node of each hand bone, -1 when missing.
    int32_t m_HandBoneIndex[kLastBone];

    Hand()
    {
        for (int32_t& index : m_HandBoneIndex)
            index = -1;
    }
    static const char* GetTypeString() { return "Hand"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobFixedArray(m_HandBoneIndex, "m_HandBoneIndex", transfer);
    }
};

// The finger and finger-muscle names live with the muscle-clip tables, which
// build the clip curve names from them.
const char* FingerName(int finger);
const char* FingerDoFName(int dof);
const char* PhalangeName(uint32_t phalange);
const skeleton::SetupAxesInfo& GetAxeInfo(uint32_t bone);
// The muscle of a bone's degree of freedom (0 x, 1 y, 2 z), or -1.
int32_t MuscleFromBone(int32_t bone, int32_t dof);
int32_t BoneFromMuscle(int32_t muscle);

Hand* CreateHand(memory::Allocator& alloc);
void DestroyHand(Hand* hand, memory::Allocator& alloc);
void HandPoseCopy(const HandPose* src, HandPose* dst);
void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* global, skeleton::Skeleton* skeleton, bool left);
void HandCopyAxes(const Hand* srcHand, const skeleton::Skeleton* srcSkeleton, const Hand* dstHand, skeleton::Skeleton* dstSkeleton);
void HandPoseSolve(const HandPose* in, HandPose* out);
void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* pose, skeleton::SkeletonPose* local);
void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* local, HandPose* pose,
                       float offset);
void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float* lengths);
void FingerBaseFromPose(const Hand* hand, const skeleton::SkeletonPose* global, math::float4* bases);
void FingerTipsFromPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* global, math::float4* tips);
void FingersIKSolve(const Hand* hand, const skeleton::Skeleton* skeleton, const math::float4* goals, const float* weights,
                    skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
}  // namespace hand
}  // namespace kinetra
