// A reference humanoid for tests: a root node, the 24 body bones in a T-pose
// (1.8 units tall, facing +Z with its right side to +X) and both hands of 15 finger bones,
// with a human bound to them and set up from the T-pose with the human's
// own calls (masses, axes, colliders, then both hands).
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace kinetratest
{
// Builds the T-pose as global positions first, derives the local pose from them, then binds a
// human and its two hands to the nodes and runs the set-up calls on that pose. Everything happens
// in the constructor, since each step reads what the one before it wrote: parents and globals,
// then locals, then bone bindings, then masses, axes and colliders. The struct owns every object
// it creates and frees them in its destructor. Node numbers follow one fixed layout, which the
// avatar fixture also relies on when it walks the nodes.
struct ReferenceHumanoid
{
    // Node 0 is the root, body bone b is node 1 + b, then come the left finger bones and the right
    // ones. With 24 body bones and 15 per hand the fingers start at nodes 25 and 40, and kNodes is
    // 55.
    enum { kBodyNodes = 1 + kinetra::human::kLastBone, kNodes = kBodyNodes + 2 * kinetra::hand::kLastBone };

    // Held by reference for the destructor, so the allocator must outlive this object.
    kinetra::memory::Allocator& alloc;
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    kinetra::skeleton::SkeletonPose* setup = nullptr;  // local T-pose
    // The same T-pose in global space; the axes and collider set-up read this one, not the local
    // pose.
    kinetra::skeleton::SkeletonPose* global = nullptr;
    kinetra::hand::Hand* leftHand = nullptr;
    kinetra::hand::Hand* rightHand = nullptr;
    kinetra::human::Human* human = nullptr;

    // Skips the listed optional bones (their nodes stay, unbound).
    explicit ReferenceHumanoid(kinetra::memory::Allocator& allocator, uint32_t missingBones = 0) : alloc(allocator)
    {
        using namespace kinetra;
        using namespace kinetra::human;
        struct BoneSpec
        {
            int32_t bone, parentBone;
            float x, y, z;  // global position, x mirrored (left bones at -x)
        };
        // The bone value in a row picks the node, not the row's position. Each bone needs a row: a
        // dropped one would leave a zero-filled entry that overwrites the node of bone 0.
        const BoneSpec body[kLastBone] = {
            {kHips, -1, 0.0f, 1.0f, 0.0f},
            {kLeftUpperLeg, kHips, 0.1f, 0.95f, 0.0f},
            {kRightUpperLeg, kHips, -0.1f, 0.95f, 0.0f},
            {kLeftLowerLeg, kLeftUpperLeg, 0.1f, 0.5f, 0.0f},
            {kRightLowerLeg, kRightUpperLeg, -0.1f, 0.5f, 0.0f},
            {kLeftFoot, kLeftLowerLeg, 0.1f, 0.08f, 0.0f},
            {kRightFoot, kRightLowerLeg, -0.1f, 0.08f, 0.0f},
            {kSpine, kHips, 0.0f, 1.1f, 0.0f},
            {kChest, kSpine, 0.0f, 1.3f, 0.0f},
            {kNeck, kChest, 0.0f, 1.55f, 0.0f},
            {kHead, kNeck, 0.0f, 1.65f, 0.0f},
            {kLeftShoulder, kChest, 0.05f, 1.5f, 0.0f},
            {kRightShoulder, kChest, -0.05f, 1.5f, 0.0f},
            {kLeftUpperArm, kLeftShoulder, 0.2f, 1.5f, 0.0f},
            {kRightUpperArm, kRightShoulder, -0.2f, 1.5f, 0.0f},
            {kLeftLowerArm, kLeftUpperArm, 0.48f, 1.5f, 0.0f},
            {kRightLowerArm, kRightUpperArm, -0.48f, 1.5f, 0.0f},
            {kLeftHand, kLeftLowerArm, 0.73f, 1.5f, 0.0f},
            {kRightHand, kRightLowerArm, -0.73f, 1.5f, 0.0f},
            {kLeftToes, kLeftFoot, 0.1f, 0.02f, 0.12f},
            {kRightToes, kRightFoot, -0.1f, 0.02f, 0.12f},
            {kLeftEye, kHead, 0.03f, 1.72f, 0.08f},
            {kRightEye, kHead, -0.03f, 1.72f, 0.08f},
            {kJaw, kHead, 0.0f, 1.62f, 0.05f},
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
            // The table lists left bones at positive x, so the sign flips here: the left hand's
            // 0.73 becomes -0.73.
            global->m_X[node].t = math::float4Make(-b.x, b.y, b.z, 0.0f);
        }
        leftHand = hand::CreateHand(alloc);
        rightHand = hand::CreateHand(alloc);
        for (int side = 0; side < 2; ++side)
        {
            // Matches the flipped x of the body table, so each hand's fingers extend outwards from
            // its own wrist.
            const float s = side == 0 ? -1.0f : 1.0f;
            hand::Hand* h = side == 0 ? leftHand : rightHand;
            const int32_t wrist = 1 + (side == 0 ? kLeftHand : kRightHand);
            for (int32_t fb = 0; fb < hand::kLastBone; ++fb)
            {
                // Three consecutive bones form a finger. For the right hand, fb = 7 gives node 47,
                // phalange 1 of finger 2, whose parent is node 46.
                const int32_t node = kBodyNodes + side * hand::kLastBone + fb, phalange = fb % 3, finger = fb / 3;
                skeleton->m_Node[node].m_ParentId = phalange == 0 ? wrist : node - 1;
                skeleton->m_ID[node] = 1000u + uint32_t(node);
                const float along = 0.08f + 0.035f * float(phalange);
                // 0.73 and 1.5 repeat the hand rows of the body table and must change with them.
                // Phalanges lie 0.08, 0.115 and 0.15 past the wrist; fingers spread over z from
                // -0.04 to 0.04.
                global->m_X[node].t = math::float4Make(s * (0.73f + along), 1.5f, 0.02f * float(finger - 2), 0.0f);
                h->m_HandBoneIndex[fb] = node;
            }
        }
        // One axes slot per node, so setting up one bone's axes never alters another's.
        for (int32_t i = 0; i < kNodes; ++i)
            skeleton->m_Node[i].m_AxesId = i;
        skeleton::SkeletonPoseComputeLocal(skeleton, global, setup);

        human = CreateHuman(skeleton, setup, 0, kLastBone, alloc);
        // Bit b of the mask leaves bone b without a node index, while its node keeps its place in
        // the hierarchy and its children stay attached to it.
        for (const BoneSpec& b : body)
            if ((missingBones & (1u << b.bone)) == 0)
                human->m_HumanBoneIndex[b.bone] = 1 + b.bone;
        human->m_LeftHand.Set(leftHand);
        human->m_RightHand.Set(rightHand);
        human->m_HasLeftHand = human->m_HasRightHand = true;

        // The set-up runs after the binding because the bone indices are the human's only link to
        // the nodes placed above.
        HumanAdjustMass(human);
        HumanSetupAxes(human, global);
        HumanSetupCollider(human, global);
        hand::HandSetupAxes(leftHand, global, skeleton, true);
        hand::HandSetupAxes(rightHand, global, skeleton, false);
    }
    // Frees in exact reverse order of creation, so the human goes before the hands and skeleton it
    // was given.
    ~ReferenceHumanoid()
    {
        kinetra::human::DestroyHuman(human, alloc);
        kinetra::hand::DestroyHand(rightHand, alloc);
        kinetra::hand::DestroyHand(leftHand, alloc);
        kinetra::skeleton::DestroySkeletonPose(global, alloc);
        kinetra::skeleton::DestroySkeletonPose(setup, alloc);
        kinetra::skeleton::DestroySkeleton(skeleton, alloc);
    }
    // A copy would hold the same raw pointers and free them twice.
    ReferenceHumanoid(const ReferenceHumanoid&) = delete;
    ReferenceHumanoid& operator=(const ReferenceHumanoid&) = delete;
};
}  // namespace kinetratest
