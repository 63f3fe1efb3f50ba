// Human poses combined in muscle space: clear and copy (whole or under the
// 66-bit mask), add and subtract, weight and mirror. Every transform means
// the root and the four goal transforms; every value the 52 body muscles,
// both hands' 20 finger muscles and the 7 translation values. Goal weights,
// hints, look-at and the whole-hand controls are never touched. The output
// may be one of the inputs.
#pragma once

#include "Runtime/AnimationRuntime/Human/Human.h"

namespace kinetra
{
namespace human
{
void HumanPoseClear(HumanPose& pose);
void HumanPoseClear(HumanPose& pose, const HumanPoseMask& mask);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& src, float weight);
// Left to right in place; only the first pose is read and written.
void HumanPoseMirror(HumanPose& pose, const HumanPose& src);

// A weighted blend: Begin once, Node per input, End with the sum of the
// weights used. Rotations missing weight are completed by the identity;
// positions and values keep the plain weighted sum (an average only when the
// weights sum to 1).
void HumanPoseBlendBegin(HumanPose& accumulator);
void HumanPoseBlendNode(HumanPose& accumulator, const HumanPose& pose, float weight);
void HumanPoseBlendEnd(HumanPose& accumulator, const float& weightSum);
// A layer laid over the parts the mask selects: override interpolates toward
// the layer (and copies it from weight 1 on), additive adds the weighted
// layer with no upper limit. A weight not above 0, or NaN, changes nothing.
void HumanPoseAddOverrideLayer(HumanPose& base, const HumanPose& layer, float weight, const HumanPoseMask& mask);
void HumanPoseAddAdditiveLayer(HumanPose& base, const HumanPose& layer, float weight, const HumanPoseMask& mask);
}  // namespace human
}  // namespace kinetra
