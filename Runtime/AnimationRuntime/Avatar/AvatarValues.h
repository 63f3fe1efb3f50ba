// Between an Animator's value array and an avatar skeleton pose: which
// position, rotation and scale values drive each skeleton node (the TQS map),
// the controller binding constant that the avatar evaluation reads, and the
// conversions both ways; and a sampled clip's curves into the Animator's
// values (ValuesFromClip) with its loop start and stop values
// (DeltasFromClip).
//
// Indices come from set bindings and avatars that were checked when they
// were made or read; the conversions still pass over an index that leaves
// its array (damaged data must not turn into a stray write) rather than
// trust it.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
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

// One parent chain of a skeleton whose nodes stand for avatar nodes through
// nodeMap (the root-motion skeleton): node and its ancestors below stopNode,
// ancestors first, each from the values the map names for its avatar node or
// else from that node's default pose. Nothing for node -1 or stopNode; a node
// that maps to no avatar node keeps its transform.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                           const SkeletonTQSMap* map, const int32_t* nodeMap, skeleton::SkeletonPose& out, int32_t node,
                           int32_t stopNode);
// The same chain the other way: node and its ancestors below stopNode put
// their components into the values the map names for their avatar nodes.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const SkeletonTQSMap* map,
                           const int32_t* nodeMap, ValueArray& values, int32_t node, int32_t stopNode);

// The sampled clip into the values its bindings name: a bound position takes
// three curves (w 0), a rotation four, a scale three (w 1), a float one, and
// an integer the first word of the record of the integer table that its
// curve's value selects (the whole part of the value, times integerStride
// bytes); each such value is marked in outMask. Every other value takes its
// default and the mark unboundMask. A binding past the sampled curves, and an
// integer curve whose value is NaN or selects no record of the table, count
// as unbound. Bools are left as they are.
void ValuesFromClip(const ValueArray& defaults, const ClipMuscleConstant& clip, const ClipOutput& output, const ClipBindings& bindings,
                    int32_t integerStride, ValueArray& out, ValueArrayMask& outMask, bool unboundMask);
// The values of a looping clip at its start and its stop, from the clip's
// value deltas: for each position, rotation, scale and float value the mask
// marks and the clip binds. Others, integers and bools are left as they are.
void DeltasFromClip(const ClipMuscleConstant& clip, const ClipBindings& bindings, const ValueArrayMask& mask, ValueArray& start,
                    ValueArray& stop);
}  // namespace animation
}  // namespace kinetra
