// Between an Animator's value array and an avatar skeleton pose: which
// position, rotation and scale values drive each skeleton node (the TQS map),
// the controller binding constant that the avatar evaluation reads, and the
// conversions both ways.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace kinetra
{
namespace animation
{
struct AvatarConstant;
struct ControllerConstant;

// Per skeleton node the value index of its position, rotation and scale; -1
// for a component no value drives.
struct SkeletonTQSMap
{
    int32_t m_TIndex = -1;
    int32_t m_QIndex = -1;
    int32_t m_SIndex = -1;
};

// What one Animator evaluates: its cut of the set's values with their
// defaults, the TQS map of its avatar skeleton and, per controller layer,
// whether the layer's skeleton mask passes the root-motion node.
struct ControllerBindingConstant
{
    ValueArrayConstant* m_DynamicValuesConstant = nullptr;
    ValueArray* m_DynamicValuesDefault = nullptr;
    SkeletonTQSMap* m_SkeletonTQSMap = nullptr;
    bool* m_RootMotionLayerMask = nullptr;
    const AvatarConstant* m_AvatarConstant = nullptr;
    const ControllerConstant* m_ControllerConstant = nullptr;
    const AnimationSet* m_AnimationSet = nullptr;
};

// Each node component with a value writes the pose's component into it
// (positions w 0, scales w 1). Indices past the value arrays are skipped.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const SkeletonTQSMap* map, ValueArray& values);
// Each node from 1 (skipRoot) or 0 takes its values where the map names one,
// else the default pose's component; nodes that humanReverseIndex (when
// given) marks as human bones are left as they are.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                           const SkeletonTQSMap* map, skeleton::SkeletonPose& out, const int32_t* humanReverseIndex, bool skipRoot);
}  // namespace animation
}  // namespace kinetra
