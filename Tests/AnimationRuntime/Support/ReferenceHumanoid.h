// A reference humanoid for tests: a root node, the 24 body bones in a T-pose
// (1.8 units tall, facing +Z, left to +X) and both hands of 15 finger bones,
// with a human bound to them and the axes of every bone built from the
// T-pose with SetupAxes, so the T-pose reads zero in every body muscle (the
// finger rows carry pre-rotations that shift their zero).
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace kinetratest
{
struct ReferenceHumanoid
{
    enum { kBodyNodes = 1 + kinetra::human::kLastBone, kNodes = kBodyNodes + 2 * kinetra::hand::kLastBone };

    TestAllocator& alloc;
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    kinetra::skeleton::SkeletonPose* setup = nullptr;  // local T-pose
    kinetra::skeleton::SkeletonPose* global = nullptr;
    kinetra::hand::Hand* leftHand = nullptr;
    kinetra::hand::Hand* rightHand = nullptr;
    kinetra::human::Human* human = nullptr;

    // Skips the listed optional bones (their nodes stay, unbound).
    explicit ReferenceHumanoid(TestAllocator& allocator, uint32_t missingBones = 0) : alloc(allocator)
    {
        using namespace kinetra;
        using namespace kinetra::human;
        struct BoneSpec
        {
            int32_t bone, parentBone;
            float x, y, z;  // global position
            int32_t axisBone;  // the bone its axes aim at, -1 for none
            float main[3];
        };
        const BoneSpec body[kLastBone] = {
            {kHips, -1, 0.0f, 1.0f, 0.0f, -1, {0, 0, 1}},
            {kLeftUpperLeg, kHips, 0.1f, 0.95f, 0.0f, kLeftLowerLeg, {0, 0, 1}},
            {kRightUpperLeg, kHips, -0.1f, 0.95f, 0.0f, kRightLowerLeg, {0, 0, 1}},
            {kLeftLowerLeg, kLeftUpperLeg, 0.1f, 0.5f, 0.0f, kLeftFoot, {0, 0, 1}},
            {kRightLowerLeg, kRightUpperLeg, -0.1f, 0.5f, 0.0f, kRightFoot, {0, 0, 1}},
            {kLeftFoot, kLeftLowerLeg, 0.1f, 0.08f, 0.0f, kLeftToes, {1, 0, 0}},
            {kRightFoot, kRightLowerLeg, -0.1f, 0.08f, 0.0f, kRightToes, {1, 0, 0}},
            {kSpine, kHips, 0.0f, 1.1f, 0.0f, kChest, {0, 0, 1}},
            {kChest, kSpine, 0.0f, 1.3f, 0.0f, kNeck, {0, 0, 1}},
            {kNeck, kChest, 0.0f, 1.55f, 0.0f, kHead, {0, 0, 1}},
            {kHead, kNeck, 0.0f, 1.65f, 0.0f, -1, {0, 0, 1}},
            {kLeftShoulder, kChest, 0.05f, 1.5f, 0.0f, kLeftUpperArm, {0, 0, 1}},
            {kRightShoulder, kChest, -0.05f, 1.5f, 0.0f, kRightUpperArm, {0, 0, 1}},
            {kLeftUpperArm, kLeftShoulder, 0.2f, 1.5f, 0.0f, kLeftLowerArm, {0, 0, 1}},
            {kRightUpperArm, kRightShoulder, -0.2f, 1.5f, 0.0f, kRightLowerArm, {0, 0, 1}},
            {kLeftLowerArm, kLeftUpperArm, 0.48f, 1.5f, 0.0f, kLeftHand, {0, 0, 1}},
            {kRightLowerArm, kRightUpperArm, -0.48f, 1.5f, 0.0f, kRightHand, {0, 0, 1}},
            {kLeftHand, kLeftLowerArm, 0.73f, 1.5f, 0.0f, -1, {0, 0, 1}},
            {kRightHand, kRightLowerArm, -0.73f, 1.5f, 0.0f, -1, {0, 0, 1}},
            {kLeftToes, kLeftFoot, 0.1f, 0.02f, 0.12f, -1, {1, 0, 0}},
            {kRightToes, kRightFoot, -0.1f, 0.02f, 0.12f, -1, {1, 0, 0}},
            {kLeftEye, kHead, 0.03f, 1.72f, 0.08f, -1, {0, 0, 1}},
            {kRightEye, kHead, -0.03f, 1.72f, 0.08f, -1, {0, 0, 1}},
            {kJaw, kHead, 0.0f, 1.62f, 0.05f, -1, {0, 0, 1}},
        };
        skeleton = skeleton::CreateSkeleton(kNodes, kNodes, alloc);
        setup = skeleton::CreateSkeletonPose(skeleton, alloc);
        global = skeleton::CreateSkeletonPose(skeleton, alloc);
        // Globals first (identity rotations), locals from them.
        for (const BoneSpec& b : body)
        {
            const int32_t node = 1 + b.bone;
            skeleton->m_Node[node].m_ParentId = b.parentBone == -1 ? 0 : 1 + b.parentBone;
            skeleton->m_ID[node] = 1000u + uint32_t(node);
            global->m_X[node].t = math::float4Make(b.x, b.y, b.z, 0.0f);
        }
        leftHand = hand::CreateHand(alloc);
        rightHand = hand::CreateHand(alloc);
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? 1.0f : -1.0f;
            hand::Hand* h = side == 0 ? leftHand : rightHand;
            const int32_t wrist = 1 + (side == 0 ? kLeftHand : kRightHand);
            for (int32_t fb = 0; fb < hand::kLastBone; ++fb)
            {
                const int32_t node = kBodyNodes + side * hand::kLastBone + fb, phalange = fb % 3, finger = fb / 3;
                skeleton->m_Node[node].m_ParentId = phalange == 0 ? wrist : node - 1;
                skeleton->m_ID[node] = 1000u + uint32_t(node);
                const float along = 0.08f + 0.035f * float(phalange);
                global->m_X[node].t = math::float4Make(s * (0.73f + along), 1.5f, 0.02f * float(finger - 2), 0.0f);
                h->m_HandBoneIndex[fb] = node;
            }
        }
        for (int32_t i = 0; i < kNodes; ++i)
            skeleton->m_Node[i].m_AxesId = i;
        skeleton::SkeletonPoseComputeLocal(skeleton, global, setup);

        human = CreateHuman(skeleton, setup, 0, kLastBone, alloc);
        for (const BoneSpec& b : body)
            if ((missingBones & (1u << b.bone)) == 0)
                human->m_HumanBoneIndex[b.bone] = 1 + b.bone;
        human->m_LeftHand.Set(leftHand);
        human->m_RightHand.Set(rightHand);
        human->m_HasLeftHand = human->m_HasRightHand = true;

        for (const BoneSpec& b : body)
        {
            if (b.bone == kHips)
                continue;
            const bool left = BoneName(uint32_t(b.bone))[0] != 'R';
            const skeleton::SetupAxesInfo info = {{0, 0, 0, 1}, {b.main[0], b.main[1], b.main[2], 0}, {-40, -50, -60, 0},
                                                  {40, 50, 60, 0}, {1, 1, 1, 0}, 1, 0};
            skeleton::SetupAxes(skeleton, global, info, 1 + b.bone, b.axisBone == -1 ? -1 : 1 + b.axisBone, left, 1.0f);
        }
        hand::HandSetupAxes(leftHand, global, skeleton, true);
        hand::HandSetupAxes(rightHand, global, skeleton, false);
    }
    ~ReferenceHumanoid()
    {
        kinetra::human::DestroyHuman(human, alloc);
        kinetra::hand::DestroyHand(rightHand, alloc);
        kinetra::hand::DestroyHand(leftHand, alloc);
        kinetra::skeleton::DestroySkeletonPose(global, alloc);
        kinetra::skeleton::DestroySkeletonPose(setup, alloc);
        kinetra::skeleton::DestroySkeleton(skeleton, alloc);
    }
    ReferenceHumanoid(const ReferenceHumanoid&) = delete;
    ReferenceHumanoid& operator=(const ReferenceHumanoid&) = delete;
};
}  // namespace kinetratest
