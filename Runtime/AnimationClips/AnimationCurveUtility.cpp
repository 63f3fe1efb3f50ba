/*
 * Edits and converts keyframed curves: rebuilds tangents, keeps neighbouring quaternion keys on
 * the same sign, splits and merges component curves, converts between Euler and quaternion curves,
 * and clips, loops or moves keys. Slopes are stored per unit of time, while the Hermite formulas
 * work on a 0 to 1 position inside a segment, so slopes are multiplied by the segment length on
 * the way in and divided by it on the way out. Most templates handle float, vector and quaternion
 * keys alike by looping over coordinates. Segment lookups and neighbour slopes rely on keys sorted
 * by time. Code that writes keys through the container generally invalidates the curve's cache
 * afterwards.
 */
#include "Runtime/AnimationClips/AnimationCurveUtility.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Shortest interval the interior and loop slopes will divide by; MoveCurveKey also uses it as the
// distance at which two key times collide.
constexpr float kSlopeEpsilon = 1e-5f;
// Serves ClipAnimationCurve twice: as the shortest window it accepts, and as the distance at which
// a boundary reuses an existing key instead of computing one.
constexpr float kClipKeyTolerance = 0.001f;
// CombineCurve treats times this close as the same key, so components with nearly equal times
// share one key.
constexpr float kMergeTimeTolerance = 2e-6f;
// For segments no longer than this, CalculateInbetweenKey takes the constant below as its slope
// instead of dividing by the length.
constexpr float kTinySegment = 1.7453293e-7f;
constexpr float kTinySegmentSlope = 5729578.0f;
constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kRadiansPerDegree = 0.01745329424738884f;
constexpr float kTangentFitEpsilon = 1.1920929e-7f;
constexpr float kCurveInfinity = std::numeric_limits<float>::infinity();

using TToArray::Index;

template<class T>
T Zero()
{
    // A default-initialised float holds no defined value, so each coordinate has to be written
    // before the return.
    T value;
    for (int i = 0; i < TToArray::CoordinateCount<T>(); ++i)
        Index(value, i) = 0.0f;
    return value;
}

// Times outside the keys give the first or last segment.
template<class T>
int SegmentAround(const AnimationCurveTpl<T>& curve, typename AnimationCurveTpl<T>::Cache& cache, float time)
{
    const int segment = curve.FindIndex(cache, time);
    // The caller's cache now refers to a key position, so it must be reset once an insertion
    // shifts the keys.
    cache.index = segment;
    return segment;
}

// Needed after each AddKey in a search loop, because the stored segment counts keys as they were
// before the insertion.
template<class T>
void ResetSearch(typename AnimationCurveTpl<T>::Cache& cache)
{
    cache.index = 0;
    cache.time = kCurveInfinity;
}

// The key nearest to the time: of the first key not before it and the one
// before that, the closer one (the earlier on a tie); the last key when every
// key lies before the time.
template<class T>
int NearestKey(const AnimationCurveTpl<T>& curve, float time)
{
    // Binary search over sorted keys; an empty curve would give -1. With keys at 0, 1 and 3 and
    // time 2, low ends at 2; both distances are 1, so the tie returns index 1.
    const int n = curve.GetKeyCount();
    int low = 0, count = n;
    while (count > 0)
    {
        const int step = count / 2;
        if (curve.GetKey(low + step).time < time)
        {
            low += step + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    if (low == n)
        return n - 1;
    if (low == 0)
        return 0;
    return time - curve.GetKey(low - 1).time <= curve.GetKey(low).time - time ? low - 1 : low;
}

// A quaternion of almost no length has no usable direction, and dividing by that length could give
// infinities or NaN, so the identity rotation stands in.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < Vector3f::epsilon)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return q / length;
}

// The angle equivalent to `angle` nearest to `reference`, in degrees.
float NearAngle(float angle, float reference)
{
    // The shift by 180 centres the wrapped range on the reference, so the result lies from
    // reference - 180 up to, but not including, reference + 180. Angle 350 with reference 10: w is
    // 520, wraps to 160, and the result is -10. Using floor rather than truncation keeps this
    // right for negative w.
    const float w = angle - reference + 180.0f;
    return reference + (w - std::floor(w / 360.0f) * 360.0f) - 180.0f;
}

// Leaves the slopes alone, so they no longer match the value until the caller recalculates them.
template<class T>
void NegateValue(KeyframeTpl<T>& key)
{
    key.value = -key.value;
}

// The quaternion pass shared by the three full variants: the reference starts
// at the last key; returns nothing, negates in place, slopes too when asked.
void FlipToHemisphere(AnimationCurveQuat& curve, bool slopesToo)
{
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
    if (keys.empty())
        return;
    // Starting from the last key ties the first key's sign to the end of the curve, which matters
    // when it loops. The last key is itself compared with its predecessor when the pass reaches
    // it, so it can still flip.
    Quaternionf reference = keys[keys.size() - 1].value;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // q and -q are the same rotation, but interpolating component by component between values
        // with a negative dot product takes the long way round.
        if (Dot(keys[i].value, reference) < 0.0f)
        {
            keys[i].value = -keys[i].value;
            // Negating the slopes together with the value keeps the tangents describing the same
            // motion.
            if (slopesToo)
            {
                keys[i].inSlope = -keys[i].inSlope;
                keys[i].outSlope = -keys[i].outSlope;
            }
        }
        // Taken after the possible flip, so the chosen sign carries on from key to key.
        reference = keys[i].value;
    }
}

// m0 and m1 are tangents already multiplied by the segment length, not the slopes stored in keys.
// At u = 0 the weights leave p0 alone, at u = 1 only p1.
template<class T>
T EvaluateHermite(const T& p0, const T& m0, const T& m1, const T& p1, float u)
{
    const float u2 = u * u, u3 = u2 * u;
    T value;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
        Index(value, c) = (2.0f * u3 - 3.0f * u2 + 1.0f) * Index(p0, c) + (u3 - 2.0f * u2 + u) * Index(m0, c) +
                          (-2.0f * u3 + 3.0f * u2) * Index(p1, c) + (u3 - u2) * Index(m1, c);
    return value;
}

// The out array needs one valid curve per coordinate. Their old keys are replaced, and an empty
// source empties them.
template<class T>
void ExpandCurve(const AnimationCurveTpl<T>& curve, AnimationCurve** out)
{
    const int n = curve.GetKeyCount();
    for (int j = 0; j < TToArray::CoordinateCount<T>(); ++j)
    {
        AnimationCurve& target = *out[j];
        AnimationCurve::KeyframeContainer& keys = target.GetKeys();
        keys.resize_initialized(n);
        for (int i = 0; i < n; ++i)
        {
            const KeyframeTpl<T>& key = curve.GetKey(i);
            keys[i].time = key.time;
            keys[i].value = Index(key.value, j);
            keys[i].inSlope = Index(key.inSlope, j);
            keys[i].outSlope = Index(key.outSlope, j);
        }
        target.SetPreInfinity(curve.GetPreInfinity());
        target.SetPostInfinity(curve.GetPostInfinity());
        // The keys were written straight into the container, so anything cached from the old ones
        // is stale.
        target.InvalidateCache();
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Tangents

template<class T>
void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int index, float bias)
{
    // A lone key has no segment to take a slope from and keeps the slopes it has.
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    typename AnimationCurveTpl<T>::KeyframeContainer& keys = curve.GetKeys();
    T slope;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        float s;
        // An end key touches one segment only, so it takes that segment's slope and bias has no
        // effect.
        if (index == 0)
            s = (Index(keys[1].value, c) - Index(keys[0].value, c)) / (keys[1].time - keys[0].time);
        else if (index == n - 1)
            s = (Index(keys[index].value, c) - Index(keys[index - 1].value, c)) / (keys[index].time - keys[index - 1].time);
        else
        {
            const float dPrev = keys[index].time - keys[index - 1].time;
            const float dNext = keys[index + 1].time - keys[index].time;
            // A segment shorter than the epsilon counts as flat, rather than producing a huge
            // quotient.
            const float sPrev = std::fabs(dPrev) > kSlopeEpsilon ? (Index(keys[index].value, c) - Index(keys[index - 1].value, c)) / dPrev : 0.0f;
            const float sNext = std::fabs(dNext) > kSlopeEpsilon ? (Index(keys[index + 1].value, c) - Index(keys[index].value, c)) / dNext : 0.0f;
            // Bias 0 averages the two segment slopes, 1 takes only the previous one and -1 only
            // the next. With slopes 2 and 4, bias 0 gives 3 and bias 0.5 gives 1.5 + 1 = 2.5.
            s = (1.0f + bias) * 0.5f * sPrev + (1.0f - bias) * 0.5f * sNext;
        }
        Index(slope, c) = s;
    }
    // Equal slopes on both sides let the curve pass through the key without a corner.
    keys[index].inSlope = slope;
    keys[index].outSlope = slope;
    curve.InvalidateCache();
}

void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias)
{
    RecalculateSplineSlopeT<float>(curve, index, bias);
}

// The order of the keys doesn't matter here: each slope is computed from times and values, which
// the loop never changes.
template<class T>
void RecalculateSplineSlope(AnimationCurveTpl<T>& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeT<T>(curve, i, 0.0f);
}

template<class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int index, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    typename AnimationCurveTpl<T>::KeyframeContainer& keys = curve.GetKeys();
    // The first and last keys stand for the same point of the loop, so the neighbour across the
    // seam is one key further in. With four keys, both key 0 and key 3 use key 2 as previous and
    // key 1 as next.
    const int next = index == n - 1 ? 1 : index + 1;
    const int previous = index == 0 ? n - 2 : index - 1;
    // Across the seam the intervals come out negative: no period is added.
    const float dPrev = keys[index].time - keys[previous].time;
    const float dNext = keys[next].time - keys[index].time;
    T slope;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        // With only two keys, one neighbour is the key itself: its interval is 0, that side adds
        // 0, and at bias 0 the slope is half that of the segment.
        const float sPrev = std::fabs(dPrev) > kSlopeEpsilon ? (Index(keys[index].value, c) - Index(keys[previous].value, c)) / dPrev : 0.0f;
        const float sNext = std::fabs(dNext) > kSlopeEpsilon ? (Index(keys[next].value, c) - Index(keys[index].value, c)) / dNext : 0.0f;
        Index(slope, c) = (1.0f + bias) * 0.5f * sPrev + (1.0f - bias) * 0.5f * sNext;
    }
    keys[index].inSlope = slope;
    keys[index].outSlope = slope;
    curve.InvalidateCache();
}

template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve)
{
    if (curve.GetKeyCount() < 2)
        return;
    // Each step sets the slopes facing one segment from both ends. The first key's inSlope and the
    // last key's outSlope face no segment and stay as they were.
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeLinear<T>(curve, i);
}

template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int index)
{
    typename AnimationCurveTpl<T>::KeyframeContainer& keys = curve.GetKeys();
    if (index < 0 || index + 1 >= static_cast<int>(keys.size()))
        return;
    // Time and value are both subtracted backwards, so the signs cancel: from (0, 0) to (2, 4) it
    // is -4 / -2 = 2.
    const float dt = keys[index].time - keys[index + 1].time;
    T slope;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
        Index(slope, c) = (Index(keys[index].value, c) - Index(keys[index + 1].value, c)) / dt;
    keys[index].outSlope = slope;
    keys[index + 1].inSlope = slope;
}

// ---------------------------------------------------------------------------
// Quaternion continuity

void EnsureQuaternionContinuity(AnimationCurve* curves[4])
{
    // The four curves hold x, y, z and w. If one is missing or the key counts differ, nothing is
    // changed.
    for (int c = 0; c < 4; ++c)
        if (curves[c] == nullptr)
            return;
    const int n = curves[0]->GetKeyCount();
    if (n == 0)
        return;
    for (int c = 1; c < 4; ++c)
        if (curves[c]->GetKeyCount() != n)
            return;
    // Keys are paired by index and their times are not compared, so the four curves are expected
    // to share the same key times.
    auto at = [&](int i) {
        return Quaternionf(curves[0]->GetKey(i).value, curves[1]->GetKey(i).value, curves[2]->GetKey(i).value, curves[3]->GetKey(i).value);
    };
    Quaternionf reference = at(n - 1);
    for (int i = 0; i < n; ++i)
    {
        Quaternionf q = at(i);
        if (Dot(q, reference) < 0.0f)
        {
            // The sign has to change in all four curves at once; flipping only some components
            // would give a different rotation.
            q = -q;
            for (int c = 0; c < 4; ++c)
                curves[c]->GetKeys()[i].value = q[c];
        }
        reference = q;
    }
    // Flipped values make the old tangents wrong. This waits until all signs are settled because a
    // slope also reads the neighbouring keys; hand-set tangents are overwritten.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i)
            RecalculateSplineSlopeT<float>(*curves[c], i, 0.0f);
}

void EnsureQuaternionContinuityPreserveSlope(AnimationCurveQuat& curve)
{
    FlipToHemisphere(curve, true);
}

void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveQuat& curve)
{
    // The slopes can be left unflipped, since the next call replaces them wherever there are at
    // least two keys.
    FlipToHemisphere(curve, false);
    RecalculateSplineSlope<Quaternionf>(curve);
}

// Adjusts the last key alone, matching it to the one before, so the earlier keys should already be
// continuous. Its slopes are then taken across the loop, from key n - 2 and key 1.
void EnsureQuaternionContinuityLoopFrame(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
    if (Dot(keys[n - 1].value, keys[n - 2].value) < 0.0f)
        NegateValue(keys[n - 1]);
    RecalculateSplineSlopeLoop<Quaternionf>(curve, n - 1, 0.0f);
}

// ---------------------------------------------------------------------------
// Split, merge and conversion

void ExpandVector3Curve(const AnimationCurveVec3& curve, AnimationCurve* out[3])
{
    ExpandCurve(curve, out);
}

void ExpandQuaternionCurve(const AnimationCurveQuat& curve, AnimationCurve* out[4])
{
    ExpandCurve(curve, out);
}

template<class T>
void CombineCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target)
{
    // The infinity modes come from component 0 only; those of the other components are ignored.
    if (component == 0)
    {
        target.SetPreInfinity(source.GetPreInfinity());
        target.SetPostInfinity(source.GetPostInfinity());
    }
    typename AnimationCurveTpl<T>::KeyframeContainer& keys = target.GetKeys();
    // The first component merged into an empty target supplies the key times, with the remaining
    // components at zero until their own calls.
    if (keys.empty())
    {
        keys.resize_initialized(source.GetKeyCount());
        for (int i = 0; i < source.GetKeyCount(); ++i)
        {
            const KeyframeFloat& key = source.GetKey(i);
            keys[i].time = key.time;
            keys[i].value = Zero<T>();
            keys[i].inSlope = Zero<T>();
            keys[i].outSlope = Zero<T>();
            Index(keys[i].value, component) = key.value;
            Index(keys[i].inSlope, component) = key.inSlope;
            Index(keys[i].outSlope, component) = key.outSlope;
        }
        target.InvalidateCache();
        return;
    }

    // The source's key times become keys of the target, with values the
    // target already had there.
    typename AnimationCurveTpl<T>::Cache targetSearch;
    for (int i = 0; i < source.GetKeyCount(); ++i)
    {
        const float time = source.GetKey(i).time;
        // One key forms no segment, so there is no segment + 1 to read. The key is copied to the
        // new time instead, which holds its value constant.
        if (target.GetKeyCount() == 1)
        {
            KeyframeTpl<T> copy = target.GetKey(0);
            copy.time = time;
            target.AddKey(copy);
            ResetSearch<T>(targetSearch);
            continue;
        }
        const int segment = SegmentAround(target, targetSearch, time);
        const KeyframeTpl<T>& start = target.GetKey(segment);
        const KeyframeTpl<T>& end = target.GetKey(segment + 1);
        if (std::fabs(time - start.time) <= kMergeTimeTolerance || std::fabs(time - end.time) <= kMergeTimeTolerance)
            continue;
        // Computed before AddKey, because start and end refer into the container that the
        // insertion changes.
        const KeyframeTpl<T> between = CalculateInbetweenKey<T>(start, end, time);
        target.AddKey(between);
        ResetSearch<T>(targetSearch);
    }

    // Then every target key takes the component from the source.
    AnimationCurve::Cache sourceSearch;
    const int sourceCount = source.GetKeyCount();
    for (int k = 0; k < target.GetKeyCount(); ++k)
    {
        KeyframeTpl<T>& key = target.GetKeys()[k];
        // These zeros are what an empty source writes; a source with one key gives its value
        // everywhere with zero slopes.
        float value = 0.0f, inSlope = 0.0f, outSlope = 0.0f;
        if (sourceCount == 1)
            value = source.GetKey(0).value;
        else if (sourceCount > 1)
        {
            const int segment = SegmentAround(source, sourceSearch, key.time);
            const KeyframeFloat& start = source.GetKey(segment);
            const KeyframeFloat& end = source.GetKey(segment + 1);
            KeyframeFloat chosen;
            // A matching source key is copied whole to keep separate in and out slopes, whereas
            // CalculateInbetweenKey returns the same slope for both sides.
            if (std::fabs(key.time - start.time) <= kMergeTimeTolerance)
                chosen = start;
            else if (std::fabs(key.time - end.time) <= kMergeTimeTolerance)
                chosen = end;
            else
                chosen = CalculateInbetweenKey<float>(start, end, key.time);
            value = chosen.value;
            inSlope = chosen.inSlope;
            outSlope = chosen.outSlope;
        }
        Index(key.value, component) = value;
        Index(key.inSlope, component) = inSlope;
        Index(key.outSlope, component) = outSlope;
    }
    target.InvalidateCache();
}

void QuaternionCurveToEulerCurve(const AnimationCurveQuat& curve, AnimationCurve* out[3])
{
    const int n = curve.GetKeyCount();
    for (int axis = 0; axis < 3; ++axis)
        out[axis]->GetKeys().resize_initialized(n);
    for (int i = 0; i < n; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        float f = 0.0f, g = 0.0f;
        // A single key has no neighbour interval: its Euler keys get zero slopes.
        if (n > 1)
        {
            // An end key borrows the interval of its only segment for the missing side. With times
            // 0, 2 and 3, the first key gets f = g = 2, the middle one f = 2 and g = 1, the last
            // one f = g = 1.
            f = i > 0 ? key.time - curve.GetKey(i - 1).time : curve.GetKey(1).time - curve.GetKey(0).time;
            g = i < n - 1 ? curve.GetKey(i + 1).time - key.time : key.time - curve.GetKey(i - 1).time;
        }
        const Quaternionf q0 = NormalizeOrIdentity(key.value);
        // Euler slopes can't be read from quaternion slopes directly, so the value is moved a
        // third of the interval along each slope and converted. Both sides step forward, which
        // keeps the sign of the slope in the difference taken below.
        const Quaternionf qIn = NormalizeOrIdentity(key.value + key.inSlope * f / 3.0f);
        const Quaternionf qOut = NormalizeOrIdentity(key.value + key.outSlope * g / 3.0f);
        const Vector3f e0 = QuaternionToEuler(q0) * kDegreesPerRadian;
        const Vector3f eIn = QuaternionToEuler(qIn) * kDegreesPerRadian;
        const Vector3f eOut = QuaternionToEuler(qOut) * kDegreesPerRadian;
        for (int axis = 0; axis < 3; ++axis)
        {
            KeyframeFloat& target = out[axis]->GetKeys()[i];
            target.time = key.time;
            target.value = e0[axis];
            // NearAngle stops a wrap at 180 from looking like a fast spin: with e0 at 179 and eIn
            // at -179, the angle becomes 181 and the difference 2. Multiplying by 3 / f undoes the
            // third of the interval, so f = 0.5 gives 12 degrees per unit of time.
            target.inSlope = n > 1 ? (NearAngle(eIn[axis], e0[axis]) - e0[axis]) * 3.0f / f : 0.0f;
            target.outSlope = n > 1 ? (NearAngle(eOut[axis], e0[axis]) - e0[axis]) * 3.0f / g : 0.0f;
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        out[axis]->SetPreInfinity(curve.GetPreInfinity());
        out[axis]->SetPostInfinity(curve.GetPostInfinity());
        out[axis]->InvalidateCache();
    }
}

Quaternionf EvaluateQuaternionFromEulerCurves(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z, float time)
{
    // The curves hold degrees and are interpolated as angles; the conversion to radians and then
    // to a quaternion comes afterwards.
    const Vector3f euler(x.Evaluate(time), y.Evaluate(time), z.Evaluate(time));
    return EulerToQuaternion(euler * kRadiansPerDegree);
}

void EulerToQuaternionCurve(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z, AnimationCurveQuat& target)
{
    // Collects the key times of all three axes as placeholder keys. Keys already in the target
    // stay and get new values as well.
    const AnimationCurve* axes[3] = {&x, &y, &z};
    for (const AnimationCurve* axis : axes)
        for (int i = 0; i < axis->GetKeyCount(); ++i)
        {
            KeyframeTpl<Quaternionf> key;
            key.time = axis->GetKey(i).time;
            key.value = Zero<Quaternionf>();
            key.inSlope = Zero<Quaternionf>();
            key.outSlope = Zero<Quaternionf>();
            target.AddKey(key);
        }
    AnimationCurveQuat::KeyframeContainer& keys = target.GetKeys();
    // Each axis is evaluated at each collected time, so an axis without a key there contributes
    // its interpolated angle.
    for (size_t j = 0; j < keys.size(); ++j)
        keys[j].value = EvaluateQuaternionFromEulerCurves(x, y, z, keys[j].time);
    for (size_t j = 0; j + 1 < keys.size(); ++j)
    {
        const float d = keys[j + 1].time - keys[j].time;
        // Slopes are one-sided differences over a thousandth of the segment. Between keys at 0 and
        // 2 the sample is at 0.002, and the difference times 1000 / 2 is the slope. Sampling
        // inside the segment lets a corner in an Euler curve keep different in and out slopes.
        const Quaternionf qa = EvaluateQuaternionFromEulerCurves(x, y, z, 0.999f * keys[j].time + 0.001f * keys[j + 1].time);
        keys[j].outSlope = (qa - keys[j].value) * 1000.0f / d;
        const Quaternionf qb = EvaluateQuaternionFromEulerCurves(x, y, z, 0.001f * keys[j].time + 0.999f * keys[j + 1].time);
        keys[j + 1].inSlope = (keys[j + 1].value - qb) * 1000.0f / d;
    }
    target.SetPreInfinity(x.GetPreInfinity());
    target.SetPostInfinity(x.GetPostInfinity());
    target.InvalidateCache();
    // Runs last because it negates slopes along with values, so both must already be in place.
    EnsureQuaternionContinuityPreserveSlope(target);
}

// ---------------------------------------------------------------------------
// Keys

template<class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& key0, const KeyframeTpl<T>& key1, float time)
{
    const float dt = key1.time - key0.time;
    const float u = (time - key0.time) / dt;
    // Beyond a small rounding margin there is no extrapolation: the nearer key's value is held,
    // with zero slopes.
    if (u < -1e-5f || u > 1.00001f)
    {
        KeyframeTpl<T> result = u < -1e-5f ? key0 : key1;
        result.time = time;
        result.inSlope = Zero<T>();
        result.outSlope = Zero<T>();
        return result;
    }
    const T& p0 = key0.value;
    const T& p1 = key1.value;
    T m0, m1, slope;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        // Tangents per unit of time become tangents per unit of u.
        Index(m0, c) = Index(key0.outSlope, c) * dt;
        Index(m1, c) = Index(key1.inSlope, c) * dt;
    }
    const float u2 = u * u;
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        // This is the derivative of the Hermite cubic in u, and dividing by dt returns it to time.
        // For values 0 and 2, flat slopes, dt = 2 and u = 0.5 it gives 1.5 * 2 / 2 = 1.5.
        if (dt > kTinySegment)
            Index(slope, c) = ((6.0f * u2 - 6.0f * u) * Index(p0, c) + (3.0f * u2 - 4.0f * u + 1.0f) * Index(m0, c) +
                               (3.0f * u2 - 2.0f * u) * Index(m1, c) + (-6.0f * u2 + 6.0f * u) * Index(p1, c)) /
                              dt;
        else
            Index(slope, c) = kTinySegmentSlope;
    }
    // The stepped handlers work on finished results, so each follows its formula and comes before
    // the key is filled.
    HandleSteppedTangent(key0, key1, slope);
    T value = EvaluateHermite(p0, m0, m1, p1, u);
    HandleSteppedCurve(key0, key1, value);
    KeyframeTpl<T> result;
    result.time = time;
    result.value = value;
    // Using the curve's own slope on both sides means that inserting this key into an ordinary
    // segment keeps its shape.
    result.inSlope = slope;
    result.outSlope = slope;
    return result;
}

template<class T>
T InterpolateKeyframe(const KeyframeTpl<T>& key0, const KeyframeTpl<T>& key1, float time)
{
    const float dt = key1.time - key0.time;
    // With equal key times u and the tangents stay zero, which returns key0's value without
    // dividing by zero. Unlike CalculateInbetweenKey, times outside the segment are not clamped
    // and follow the cubic.
    float u = 0.0f;
    T m0 = Zero<T>(), m1 = Zero<T>();
    if (dt != 0.0f)
    {
        u = (time - key0.time) / dt;
        for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
        {
            Index(m0, c) = Index(key0.outSlope, c) * dt;
            Index(m1, c) = Index(key1.inSlope, c) * dt;
        }
    }
    return EvaluateHermite(key0.value, m0, m1, key1.value, u);
}

template<class T>
bool ClipAnimationCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& target, float begin, float end)
{
    if (source.GetKeyCount() == 0)
        return false;
    const std::pair<float, float> range = source.GetRange();
    // Limits the window to the range of the keys. A window entirely outside shrinks to a single
    // point and is refused below, leaving the target unchanged.
    auto clamp = [&](float value) { return value < range.first ? range.first : std::min(value, range.second); };
    const float b = clamp(begin);
    const float e = clamp(end);
    int first = NearestKey(source, b);
    int last = NearestKey(source, e);
    if (std::fabs(b - e) <= kClipKeyTolerance)
        return false;

    typename AnimationCurveTpl<T>::Cache search;
    KeyframeTpl<T> startKey;
    if (std::fabs(b - source.GetKey(first).time) <= kClipKeyTolerance)
    {
        // The key keeps its own time and slopes. Moving first past it prevents a second copy among
        // the interior keys.
        startKey = source.GetKey(first);
        ++first;
    }
    else
    {
        const int segment = source.FindIndex(search, b);
        startKey = CalculateInbetweenKey<T>(source.GetKey(segment), source.GetKey(segment + 1), b);
        // The nearest key may lie on either side of b. With keys at 0, 1 and 2, b = 0.2 finds key
        // 0, which is outside, so first becomes 1; b = 0.8 finds key 1, which is inside and stays
        // first.
        if (b > source.GetKey(first).time)
            ++first;
    }
    KeyframeTpl<T> endKey;
    if (std::fabs(e - source.GetKey(last).time) <= kClipKeyTolerance)
        endKey = source.GetKey(last);
    else
    {
        const int segment = source.FindIndex(search, e);
        endKey = CalculateInbetweenKey<T>(source.GetKey(segment), source.GetKey(segment + 1), e);
        // The copy loop stops before last, so a nearest key lying before e must be included by
        // moving last on: with keys at 0, 1 and 2, e = 1.2 finds key 1 and last becomes 2.
        if (e > source.GetKey(last).time)
            ++last;
    }

    // Collecting the keys here finishes all reading of the source before the target is written, so
    // both may be the same curve.
    std::vector<KeyframeTpl<T> > keys;
    // When both boundaries settle on the same key, last ends up below first; the check keeps a
    // negative count from turning into a huge size.
    keys.reserve(static_cast<size_t>(last > first ? last - first : 0) + 2);
    keys.push_back(startKey);
    for (int i = first; i < last; ++i)
        keys.push_back(source.GetKey(i));
    keys.push_back(endKey);
    // The requested begin, not the clamped one: a window that starts before
    // the keys moves them later.
    for (KeyframeTpl<T>& key : keys)
        key.time -= begin;
    typename AnimationCurveTpl<T>::KeyframeContainer& stored = target.GetKeys();
    stored.assign(keys.data(), keys.data() + keys.size());
    target.InvalidateCache();
    return true;
}

template<class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time)
{
    if (curve.GetKeyCount() == 0)
        return;
    KeyframeTpl<T> key;
    // The time should lie after the existing keys, since the slope calls below take the last key
    // as the repeat of the first.
    key.time = time;
    key.value = curve.GetKey(0).value;
    key.inSlope = curve.GetKey(0).outSlope;
    key.outSlope = curve.GetKey(0).outSlope;
    curve.AddKey(key);
    if (curve.GetKeyCount() >= 2)
    {
        // Both ends of the seam are recalculated from the same neighbours, so the motion leaves
        // the last key as it enters the first.
        RecalculateSplineSlopeLoop<T>(curve, 0, 0.0f);
        RecalculateSplineSlopeLoop<T>(curve, curve.GetKeyCount() - 1, 0.0f);
    }
}

int AddKeySmoothTangents(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(KeyframeFloat(time, value));
    if (index < 0)
        return -1;
    // The new key changes the segments next to it, so both neighbours need new slopes too; keys
    // further away don't depend on it.
    if (index > 0)
        RecalculateSplineSlopeT<float>(curve, index - 1, 0.0f);
    RecalculateSplineSlopeT<float>(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlopeT<float>(curve, index + 1, 0.0f);
    return index;
}

int UpdateCurveKey(AnimationCurve& curve, int index, const KeyframeFloat& key)
{
    const int n = curve.GetKeyCount();
    if (index < 0 || index >= n)
        return -1;
    // The comparisons are strict: a time equal to a neighbour's does not count as staying in
    // place.
    const bool afterPrevious = index == 0 || key.time > curve.GetKey(index - 1).time;
    const bool beforeNext = index == n - 1 || key.time < curve.GetKey(index + 1).time;
    if (afterPrevious && beforeNext)
    {
        curve.GetKeys()[index] = key;
        return index;
    }
    // The key has left its slot, so it is reinserted to keep the order and its index may change.
    // With keys at 0, 1 and 2, moving key 1 to time 3 returns 2.
    curve.RemoveKeys(index, index + 1);
    return curve.AddKey(key);
}

int MoveCurveKey(AnimationCurve& curve, int index, KeyframeFloat key)
{
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    // A copy, because the key is about to be removed and its time or the whole key may be needed
    // again.
    const KeyframeFloat original = curve.GetKey(index);
    // Removed before the search, so the key can't collide with its own old position.
    curve.RemoveKeys(index, index + 1);
    const int n = curve.GetKeyCount();
    const int segment = curve.FindIndex(key.time);
    if (segment >= 0)
    {
        // At most four entries: the segment's start, the keys on either side of it and the last
        // key. Duplicates among them do no harm.
        int candidates[4];
        int count = 0;
        if (segment > 0)
            candidates[count++] = segment - 1;
        candidates[count++] = segment;
        if (segment + 1 < n)
            candidates[count++] = segment + 1;
        candidates[count++] = n - 1;
        for (int i = 0; i < count; ++i)
            if (std::fabs(curve.GetKey(candidates[i]).time - key.time) < kSlopeEpsilon)
            {
                // Only the time falls back; the new value and slopes are kept. A key dragged from
                // 1 to 2.000001 beside a key at 2 returns to time 1 with its new value.
                key.time = original.time;
                break;
            }
    }
    const int result = curve.AddKey(key);
    if (result < 0)
    {
        // An end key has exactly that time: the move is refused, and the key
        // stays where it was rather than being lost.
        curve.AddKey(original);
        return -1;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Hermite basis and tangent fitting

void HermiteCooficients(double t, double& h00, double& h10, double& h11, double& h01)
{
    // The outputs are ordered h00, h10, h11, h01, with the end tangent's weight before the end
    // value's, and callers must match that. At t = 0.5 they are 0.5, 0.125, -0.125 and 0.5.
    const double t2 = t * t, t3 = t2 * t;
    h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
    h10 = t3 - 2.0 * t2 + t;
    h11 = t3 - t2;
    h01 = -2.0 * t3 + 3.0 * t2;
}

template<class T>
void FitTangents(KeyframeTpl<T>& key0, KeyframeTpl<T>& key1, float t1, float t2, const T& value1, const T& value2)
{
    // Finds the two facing slopes that take the segment through value1 at t1 and value2 at t2,
    // both positions on the 0 to 1 scale. They must differ from each other and be neither 0 nor 1,
    // where h11 is zero and is divided by.
    const float dt = key1.time - key0.time;
    if (std::fabs(dt) < kTangentFitEpsilon)
    {
        key0.outSlope = Zero<T>();
        key1.inSlope = Zero<T>();
        return;
    }
    double a00, a10, a11, a01, b00, b10, b11, b01;
    HermiteCooficients(t1, a00, a10, a11, a01);
    HermiteCooficients(t2, b00, b10, b11, b01);
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        const double v0 = Index(key0.value, c), v1 = Index(key1.value, c);
        // Removing the share of the end values leaves two linear equations in the tangents m0 and
        // m1. Dividing each by its h11 weight cancels m1 and gives m0. For values 0 and 1 with 1/3
        // and 2/3 to hit at t = 1/3 and 2/3, r1 is 2/27, r2 is -2/27 and both tangents come out as
        // 1.
        const double r1 = Index(value1, c) - a00 * v0 - a01 * v1;
        const double r2 = Index(value2, c) - b00 * v0 - b01 * v1;
        const double m0 = (r1 / a11 - r2 / b11) / (a10 / a11 - b10 / b11);
        const double m1 = (r1 - a10 * m0) / a11;
        // Back from tangents over the whole segment to slopes per unit of time: a tangent of 1
        // with dt = 2 is stored as 0.5.
        Index(key0.outSlope, c) = static_cast<float>(m0 / dt);
        Index(key1.inSlope, c) = static_cast<float>(m1 / dt);
    }
}

// ---------------------------------------------------------------------------
// The kinds the module uses

template void RecalculateSplineSlopeT<float>(AnimationCurve&, int, float);
// The template bodies live in a .cpp, so other source files can link only to the kinds
// instantiated here; using a further kind elsewhere means adding it to this list.
template void RecalculateSplineSlopeT<Quaternionf>(AnimationCurveQuat&, int, float);
template void RecalculateSplineSlope<float>(AnimationCurve&);
template void RecalculateSplineSlopeLoop<float>(AnimationCurve&, int, float);
template void RecalculateSplineSlopeLoop<Vector3f>(AnimationCurveVec3&, int, float);
template void RecalculateSplineSlopeLoop<Quaternionf>(AnimationCurveQuat&, int, float);
template void RecalculateSplineSlopeLinear<float>(AnimationCurve&);
template void RecalculateSplineSlopeLinear<float>(AnimationCurve&, int);
template void CombineCurve<Vector3f>(const AnimationCurve&, int, AnimationCurveVec3&);
template void CombineCurve<Quaternionf>(const AnimationCurve&, int, AnimationCurveQuat&);
#define VEZOD_INSTANTIATE_CURVE_UTILITY(T)                                                                                  \
    template KeyframeTpl<T> CalculateInbetweenKey<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);                 \
    template T InterpolateKeyframe<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);                                \
    template bool ClipAnimationCurve<T>(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float);                 \
    template void AddLoopingFrame<T>(AnimationCurveTpl<T>&, float);                                                        \
    template void FitTangents<T>(KeyframeTpl<T>&, KeyframeTpl<T>&, float, float, const T&, const T&);
VEZOD_INSTANTIATE_CURVE_UTILITY(float)
VEZOD_INSTANTIATE_CURVE_UTILITY(Vector3f)
VEZOD_INSTANTIATE_CURVE_UTILITY(Quaternionf)
#undef VEZOD_INSTANTIATE_CURVE_UTILITY
