// A humanoid pose as the clip blob stores it: the body root, the look-at
// target, the four IK goals (left foot, right foot, left hand, right hand),
// both hands' finger values, the 52 body muscle values and the translation
// degrees of freedom of seven bones.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Blob/StaticArrayTransfer.h"
#include "Runtime/AnimationRuntime/Math/Xform.h"

namespace kinetra
{
namespace human
{
// These counts size the arrays of HumanPose, so changing one changes the stored layout and trips
// the size assertion at the end.
enum
{
    kLastGoal = 4,
    kLastDoF = 52,
    kLastTDoF = 7
};
}  // namespace human

namespace hand
{
enum
{
    kLastFinger = 5,
    kLastFingerDoF = 4,
    // 5 times 4 gives 20. The body's constant of the same name is 52, and the namespace decides
    // which one an unqualified use gets.
    kLastDoF = kLastFinger * kLastFingerDoF
};

struct alignas(16) HandPose
{
    math::xform m_GrabX;
    // Finger-major: four degrees of freedom per finger.
    float m_DoFArray[kLastDoF] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        // The wrapper carries the element count in its type, so the array goes through as one
        // named field of fixed length.
        StaticArrayTransfer<float, kLastDoF> dofs(m_DoFArray);
        transfer.Transfer(dofs, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};
// 48 bytes of xform, 80 of finger values and 16 of settings leave no padding, so an added field
// shows up here.
static_assert(sizeof(HandPose) == 144, "a hand pose is an xform, 20 finger values and four settings");
}  // namespace hand

namespace human
{
struct alignas(16) HumanGoal
{
    // The translation is a point in the global pose's space; the rotation is that of the end
    // bone's axes frame, not of its node.
    math::xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    math::float4 m_HintT = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    // Tested separately from m_WeightT, so a hint works without a position goal.
    float m_HintWeightT = 0.0f;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};
// The hint starts at byte 64 after 8 bytes of padding, and 12 more follow its weight. A float
// added in either gap would pass this assertion, so it does not catch every layout change.
static_assert(sizeof(HumanGoal) == 96, "a goal is an xform, two weights, a hint and its weight, 16-aligned");

struct alignas(16) HumanPose
{
    math::xform m_RootX;
    math::float4 m_LookAtPosition = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    // Four separate weights: x narrows the cone the target is held in, y is for spine and chest, z
    // for neck and head, w for the eyes. The zero default turns the look-at off.
    math::float4 m_LookAtWeight = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    // Feet must stay at 0 and 1: the solver uses the leg stretch for indices below 2 and the arm
    // stretch for the rest.
    HumanGoal m_GoalArray[kLastGoal];
    hand::HandPose m_LeftHandPose;
    hand::HandPose m_RightHandPose;
    float m_DoFArray[kLastDoF] = {};
    math::float4 m_TDoFArray[kLastTDoF] = {};

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        {
            StaticArrayTransfer<HumanGoal, kLastGoal> goals(m_GoalArray);
            transfer.Transfer(goals, "m_GoalArray");
        }
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        {
            StaticArrayTransfer<float, kLastDoF> dofs(m_DoFArray);
            transfer.Transfer(dofs, "m_DoFArray");
        }
        StaticArrayTransfer<math::float4, kLastTDoF> tdofs(m_TDoFArray);
        transfer.Transfer(tdofs, "m_TDoFArray");
    }
};
// The sum is 48 + 16 + 16 + 4 * 96 + 2 * 144 + 208 + 112 = 1072, with no padding between the
// members.
static_assert(sizeof(HumanPose) == 1072, "the pose has the size of the player's blob layout");
}  // namespace human
}  // namespace kinetra
