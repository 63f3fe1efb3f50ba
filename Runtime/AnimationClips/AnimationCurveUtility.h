// Editing and converting keyframed curves for the animation module: key
// tangents (smooth, looping, linear), keeping a rotation curve's keys in one
// quaternion hemisphere, splitting Vector3 and quaternion curves into float
// curves and merging one back, quaternion and Euler (degrees) forms, cutting
// a curve to a window with exact in-between keys, looping frames, the key
// edits behind the scripts' curve API, and Hermite tangent fitting.
//
// Every function that changes keys or slopes invalidates the curve's cache,
// except the linear slopes, FitTangents, EnsureQuaternionContinuityPreserveSlope
// and the in-place path of UpdateCurveKey; evaluate such a curve only after
// invalidating it.
#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace TToArray
{
template<class T>
constexpr int CoordinateCount();
template<>
constexpr int CoordinateCount<float>()
{
    return 1;
}
template<>
constexpr int CoordinateCount<Vector3f>()
{
    return 3;
}
template<>
constexpr int CoordinateCount<Quaternionf>()
{
    return 4;
}
// A float is its own only component, whatever the index.
inline float& Index(float& value, int)
{
    return value;
}
inline float Index(const float& value, int)
{
    return value;
}
inline float& Index(Vector3f& value, int index)
{
    return value[index];
}
inline float Index(const Vector3f& value, int index)
{
    return value[index];
}
inline float& Index(Quaternionf& value, int index)
{
    return value[index];
}
inline float Index(const Quaternionf& value, int index)
{
    return value[index];
}
}  // namespace TToArray

// ---- Tangents ----
// Key index gets the blend of the slopes to its neighbours (bias 1 all the
// previous one, -1 all the next one); end keys the slope to their neighbour.
template<class T>
void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int index, float bias);
void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias);
// Every key with bias 0.
template<class T>
void RecalculateSplineSlope(AnimationCurveTpl<T>& curve);
// For a curve whose last key repeats its first: the neighbours wrap around.
template<class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int index, float bias);
template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve);
// The pair (index, index + 1); index + 1 must be a key.
template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int index);

// ---- Quaternion continuity ----
// Each key is flipped to the hemisphere of the key before it, the first key
// to that of the last one.
void EnsureQuaternionContinuity(AnimationCurve* curves[4]);
void EnsureQuaternionContinuityPreserveSlope(AnimationCurveQuat& curve);
void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveQuat& curve);
// Only the last key, against the one before it.
void EnsureQuaternionContinuityLoopFrame(AnimationCurveQuat& curve);

// ---- Split, merge and conversion ----
void ExpandVector3Curve(const AnimationCurveVec3& curve, AnimationCurve* out[3]);
void ExpandQuaternionCurve(const AnimationCurveQuat& curve, AnimationCurve* out[4]);
// The float curve becomes component `component` of the target, whose keys
// gain the float curve's times.
template<class T>
void CombineCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target);
void QuaternionCurveToEulerCurve(const AnimationCurveQuat& curve, AnimationCurve* out[3]);
Quaternionf EvaluateQuaternionFromEulerCurves(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z, float time);
void EulerToQuaternionCurve(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z, AnimationCurveQuat& target);

// ---- Keys ----
template<class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& key0, const KeyframeTpl<T>& key1, float time);
template<class T>
T InterpolateKeyframe(const KeyframeTpl<T>& key0, const KeyframeTpl<T>& key1, float time);
// The source's keys in [begin, end] (clamped to its keys, with exact keys at
// both edges) into the target, shifted so that `begin` lands at 0. False, and
// the target untouched, for an empty source or a window of 0.001 or less.
template<class T>
bool ClipAnimationCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& target, float begin, float end);
// A key at `time` repeating the first key, with looping slopes at both ends.
template<class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time);
// The new key's index, or -1 when a key has that time.
int AddKeySmoothTangents(AnimationCurve& curve, float time, float value);
int UpdateCurveKey(AnimationCurve& curve, int index, const KeyframeFloat& key);
// The key's new index; a key moved to within 1e-5 of a remaining key keeps
// its old time. -1 when the move is refused, and the key is back as it was.
int MoveCurveKey(AnimationCurve& curve, int index, KeyframeFloat key);

// ---- Hermite basis and tangent fitting ----
void HermiteCooficients(double t, double& h00, double& h10, double& h11, double& h01);
// key0's out-slope and key1's in-slope so that the segment passes through
// value1 and value2 at the normalized times t1 and t2.
template<class T>
void FitTangents(KeyframeTpl<T>& key0, KeyframeTpl<T>& key1, float t1, float t2, const T& value1, const T& value2);
