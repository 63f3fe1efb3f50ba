/*
 * Evaluates curves of float, vector or rotation keys, kept sorted by time, as cubic Hermite
 * segments. Evaluate and EvaluateClamp first try their own cached segment; on a miss they wrap or
 * clamp the time, look up the two keys around it and refill the cache with polynomial
 * coefficients. Ping-pong times go through EvaluateWithoutCache, which blends the keys directly.
 * Evaluation writes the caches even on a const curve, and a change to the keys or wrap modes makes
 * them stale, so every such change has to end in InvalidateCache.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
// Keys closer than this are evaluated as if this far apart, which keeps the
// segment's coefficients finite.
const float kMinSegmentLength = 0.0001f;
// A constant region cached before the first key reaches this far back.
const float kClampCacheLead = 1000.0f;

// Component access: every operation works per float component, so the three
// instances share one implementation and one rounding.
template<class T> struct Components;

template<> struct Components<float>
{
    enum { kCount = 1 };
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
    static float Zero() { return 0.0f; }
    // Each component is held or interpolated on its own.
    static bool HoldsAll() { return false; }
};

template<> struct Components<Vector3f>
{
    enum { kCount = 3 };
    static float& At(Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
    static float At(const Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static bool HoldsAll() { return false; }
};

template<> struct Components<Quaternionf>
{
    enum { kCount = 4 };
    static float& At(Quaternionf& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
    static float At(const Quaternionf& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
    // This is the additive zero, not the identity rotation; an empty rotation curve evaluates to
    // it, with w = 0 too.
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    // A rotation is held as a whole: holding some components and interpolating
    // others would produce a rotation that neither key describes.
    static bool HoldsAll() { return true; }
};

// Only +infinity marks a step; NaN and -infinity do not.
inline bool IsSteppedComponent(float outSlope, float inSlope)
{
    return outSlope == kInfinity || inSlope == kInfinity;
}

template<class T>
bool AnyComponentStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    typedef Components<T> C;
    for (int i = 0; i < C::kCount; ++i)
        if (IsSteppedComponent(C::At(lhs.outSlope, i), C::At(rhs.inSlope, i)))
            return true;
    return false;
}

// Whether component i of the segment holds the left key's value.
template<class T>
inline bool HoldsComponent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int i, bool anyStepped)
{
    typedef Components<T> C;
    return C::HoldsAll() ? anyStepped : IsSteppedComponent(C::At(lhs.outSlope, i), C::At(rhs.inSlope, i));
}

// Moves t by whole lengths into the key range. With first = 1 and len = 2, t = 6 gives 5 - 4 + 1 =
// 2. Floor rounds down for negative values too, so t = 0 before the first key also gives 2.
inline float Repeat(float t, float first, float len)
{
    float a = t - first;
    return a - len * std::floor(a / len) + first;
}

inline float HoldInRange(float w, float first, float last)
{
    return w < first ? first : (w > last ? last : w);
}
} // namespace

template<class T>
KeyframeTpl<T>::KeyframeTpl()
    : time(0.0f), value(Components<T>::Zero()), inSlope(Components<T>::Zero()), outSlope(Components<T>::Zero())
{
}

template<class T>
KeyframeTpl<T>::KeyframeTpl(float t, const T& v)
    : time(t), value(v), inSlope(Components<T>::Zero()), outSlope(Components<T>::Zero())
{
}

template<class T>
void AnimationCurveTpl<T>::Cache::Invalidate()
{
    // An interval that starts at +infinity and ends at -infinity contains no time, so the next
    // evaluation must refill it. Index 0 is a neutral starting point for the key search.
    index = 0;
    time = kInfinity;
    timeEnd = -kInfinity;
    for (int i = 0; i < 4; ++i)
        coeff[i] = Components<T>::Zero();
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label), m_PreInfinity(kInternalClamp), m_PostInfinity(kInternalClamp)
{
}

// Replaces the polynomial of a held component by the constant left value. It has to run after the
// coefficients are computed, because an infinite slope leaves them infinite or NaN; the overwrite
// is what makes the segment usable.
template<class T>
void SetupStepped(T coeff[4], const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    typedef Components<T> C;
    bool any = AnyComponentStepped(lhs, rhs);
    if (!any)
        return;
    for (int i = 0; i < C::kCount; ++i)
    {
        if (!HoldsComponent(lhs, rhs, i, any))
            continue;
        C::At(coeff[0], i) = 0.0f;
        C::At(coeff[1], i) = 0.0f;
        C::At(coeff[2], i) = 0.0f;
        C::At(coeff[3], i) = C::At(lhs.value, i);
    }
}

// The counterpart of SetupStepped for a value that is already blended: held components are
// overwritten with the left key's value.
template<class T>
void HandleSteppedCurve(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    typedef Components<T> C;
    bool any = AnyComponentStepped(lhs, rhs);
    if (!any)
        return;
    for (int i = 0; i < C::kCount; ++i)
        if (HoldsComponent(lhs, rhs, i, any))
            C::At(value, i) = C::At(lhs.value, i);
}

// Works component by component for rotations as well; unlike the value functions, it does not
// spread one stepped component to the other three.
template<class T>
void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& tangent)
{
    typedef Components<T> C;
    for (int i = 0; i < C::kCount; ++i)
        if (IsSteppedComponent(C::At(lhs.outSlope, i), C::At(rhs.inSlope, i)))
            C::At(tangent, i) = kInfinity;
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    typedef Components<T> C;
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    float dx = r.time - l.time;
    // Written as a negated test so that a NaN length is caught too. The length is 0 when lhs and
    // rhs are the same key, as happens at exactly the last key's time.
    if (!(dx > kMinSegmentLength))
        dx = kMinSegmentLength;
    // The Hermite segment is rewritten as a cubic in u, the time since the left key. For keys (0,
    // 0) and (2, 4) with flat slopes, dx = 2, dy = 4 and k = 0.25, so the coefficients are -1, 3,
    // 0, 0; at u = 1 the value is 2, halfway up.
    float k = 1.0f / (dx * dx);
    for (int i = 0; i < C::kCount; ++i)
    {
        float dy = C::At(r.value, i) - C::At(l.value, i);
        float m1 = C::At(l.outSlope, i);
        float m2 = C::At(r.inSlope, i);
        C::At(cache.coeff[0], i) = (dx * m1 + m2 * dx - dy - dy) * k / dx;
        C::At(cache.coeff[1], i) = (2.0f * dy + dy - dx * m1 - dx * m1 - m2 * dx) * k;
        C::At(cache.coeff[2], i) = m1;
        C::At(cache.coeff[3], i) = C::At(l.value, i);
    }
    SetupStepped(cache.coeff, l, r);
    cache.index = lhs;
    // The offset moves the segment into the repeat cycle that was asked for, so the cache is
    // compared with unwrapped times. With keys at 0 and 2, t = 5 wraps to 1 with offset 4, and the
    // cache covers 4 to 6.
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateSegment(const Cache& cache, float time) const
{
    typedef Components<T> C;
    float u = time - cache.time;
    T result;
    for (int i = 0; i < C::kCount; ++i)
        C::At(result, i) = ((C::At(cache.coeff[0], i) * u + C::At(cache.coeff[1], i)) * u + C::At(cache.coeff[2], i)) * u +
                           C::At(cache.coeff[3], i);
    return result;
}

// Makes a cache hold one value over a time span, in the same form as a real segment, so the hit
// path needs no special case. The index is left to the caller.
template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float from, float to, const T& value) const
{
    cache.time = from;
    cache.timeEnd = to;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Components<T>::Zero();
    cache.coeff[3] = value;
}

// Finds the key at or before t and the one after it; both are the last key when t is at or past
// the end. Keys near the cached index are tried first, since successive samples tend to lie close
// together, and then a binary search runs. The curve must have at least one key.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    int n = (int)m_Curve.size();
    int h = cache.index;
    if (h >= 0 && h < n)
    {
        if (t > KeyTime(h))
        {
            // Looks at most three keys ahead. With keys at 0, 1, 2, 3 and index 0, t = 2.5 stops
            // at f = 3 and gives the pair 2, 3.
            for (int f = h + 1; f <= h + 3 && f < n; ++f)
            {
                if (KeyTime(f) > t)
                {
                    lhs = f - 1;
                    rhs = f < n - 1 ? f : n - 1;
                    return;
                }
            }
        }
        else
        {
            int found = -1;
            if (t >= KeyTime(h))
                found = h;
            else if (h > 0 && t >= KeyTime(h - 1))
                found = h - 1;
            else if (h - 2 >= 0 && t >= KeyTime(h - 2))
                found = h - 2;
            if (found >= 0)
            {
                lhs = found;
                rhs = found + 1 < n - 1 ? found + 1 : n - 1;
                return;
            }
        }
    }

    // Upper bound: the first key later than t.
    int low = 0, count = n;
    while (count > 0)
    {
        int step = count / 2;
        // A key at exactly t counts as not later, so t starts the segment on its right. This
        // matches the caches, which include their start time and exclude their end.
        if (!(t < KeyTime(low + step)))
        {
            low += step + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    if (low == 0)
    {
        // A time before the first key (rounding in the wrap arithmetic, or NaN
        // keys from data) takes the first segment rather than a key at -1.
        lhs = 0;
        rhs = n > 1 ? 1 : 0;
        return;
    }
    lhs = low - 1;
    rhs = low < n - 1 ? low : n - 1;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t) const
{
    int n = (int)m_Curve.size();
    if (n == 0)
        return Components<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;
    // The end is excluded so that a time exactly on the next key leaves this segment; a stepped
    // segment would otherwise still show the old value there.
    if (t >= m_Cache.time && t < m_Cache.timeEnd)
        return EvaluateSegment(m_Cache, t);

    float first = m_Curve[0].time, last = m_Curve[n - 1].time, len = last - first;
    float w = t, offset = 0.0f;
    // The last key's time already counts as outside. Under repeat it therefore gives the first
    // key: with keys from 0 to 2, t = 2 wraps to 0. WrapTime and EvaluateClamp treat that time as
    // inside.
    if (t >= last || t < first)
    {
        int rule = t >= last ? m_PostInfinity : m_PreInfinity;
        if (rule == kInternalRepeat)
        {
            // Rounding in Repeat can land just outside the keys, hence the clamp. The offset is
            // taken from the clamped time, so the shifted segment still lines up with t.
            w = HoldInRange(Repeat(t, first, len), first, last);
            offset = t - w;
        }
        else if (rule == kInternalClamp)
        {
            // Past the end the value holds forever. Before the start the span begins at a finite
            // time, as u in EvaluateSegment would otherwise be infinite and zero times u NaN. With
            // the first key at 0, t = -5 caches -1005 to 0.
            if (t >= last)
                SetConstantCache(m_Cache, last, kInfinity, m_Curve[n - 1].value);
            else
                SetConstantCache(m_Cache, t - kClampCacheLead, first, m_Curve[0].value);
            m_Cache.index = t >= last ? n - 1 : 0;
            return m_Cache.coeff[3];
        }
        else
        {
            // An offset can shift a cached segment but not mirror it, so ping-pong times outside
            // the keys are computed afresh.
            T result;
            EvaluateWithoutCache(t, result);
            return result;
        }
    }

    int lhs, rhs;
    FindIndexForSampling(m_Cache, w, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, offset);
    // Takes t rather than w, because the cache was shifted by the offset.
    return EvaluateSegment(m_Cache, t);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t) const
{
    // Ignores both wrap modes and holds the end values. It has its own cache because the same time
    // outside the keys can mean another value in Evaluate.
    int n = (int)m_Curve.size();
    if (n == 0)
        return Components<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;
    if (t >= m_ClampCache.time && t < m_ClampCache.timeEnd)
        return EvaluateSegment(m_ClampCache, t);

    float first = m_Curve[0].time, last = m_Curve[n - 1].time;
    if (t > last)
    {
        SetConstantCache(m_ClampCache, last, kInfinity, m_Curve[n - 1].value);
        m_ClampCache.index = n - 1;
        return m_ClampCache.coeff[3];
    }
    if (t >= first)
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
        return EvaluateSegment(m_ClampCache, t);
    }
    // A NaN time fails both tests above and also gets the first key's value; the span then starts
    // at NaN and matches no later time.
    SetConstantCache(m_ClampCache, t - kClampCacheLead, first, m_Curve[0].value);
    m_ClampCache.index = 0;
    return m_ClampCache.coeff[3];
}

template<class T>
void AnimationCurveTpl<T>::EvaluateWithoutCache(float t, T& output) const
{
    typedef Components<T> C;
    int n = (int)m_Curve.size();
    if (n == 0)
    {
        output = C::Zero();
        return;
    }
    if (n == 1)
    {
        output = m_Curve[0].value;
        return;
    }
    // Despite the name, m_Cache is read below, but only for its index as a search hint; it is not
    // written.
    float w = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, w, lhs, rhs);
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];

    float dt = r.time - l.time;
    float s = 0.0f, scale = 0.0f;
    // With equal key times s stays 0, so h00 is 1 and the other weights are 0: the left key's
    // value results without a division by zero.
    if (dt != 0.0f)
    {
        s = (w - l.time) / dt;
        scale = dt;
    }
    // Hermite weights for s from 0 to 1. The slopes are per unit of time, so they are multiplied
    // by the segment length first. At s = 0.5 the values weigh 0.5 each and the slopes 0.125 and
    // -0.125.
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    for (int i = 0; i < C::kCount; ++i)
    {
        float m1 = C::At(l.outSlope, i) * scale;
        float m2 = C::At(r.inSlope, i) * scale;
        C::At(output, i) = h00 * C::At(l.value, i) + h10 * m1 + h01 * C::At(r.value, i) + h11 * m2;
    }
    // Has to come last: infinite slopes spoil the blend above, and this puts the held value in
    // place.
    HandleSteppedCurve(l, r, output);
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    int n = (int)m_Curve.size();
    if (n == 0)
        return t;
    float first = m_Curve[0].time, last = m_Curve[n - 1].time, len = last - first;
    int rule;
    if (t < first)
        rule = m_PreInfinity;
    else if (t <= last)
        return t;
    else
        rule = m_PostInfinity;

    if (rule == kInternalClamp)
        return t < first ? first : last;
    float a = t - first;
    float w;
    // Clamp has already returned, so what is not ping-pong repeats.
    if (rule != kInternalPingPong)
        w = first + (a - len * std::floor(a / len));
    else
    {
        // Reduces to one there-and-back cycle of twice the length, then folds it about the far
        // end. With keys from 0 to 2, t = 3 gives a = 3, then 1, and w = 2 - 1 = 1.
        a = a - 2.0f * len * std::floor(a / (2.0f * len));
        a = a - len;
        w = first + (len - std::fabs(a));
    }
    // The floor arithmetic can land a hair outside the keys; the result stays a
    // time the keys cover.
    return HoldInRange(w, first, last);
}

// Index of the first key at or after t, or the key count when there is none. For keys at 0, 1, 2,
// both t = 0.5 and t = 1 give 1. It relies on ascending key times.
template<class T>
int AnimationCurveTpl<T>::LowerBound(float t) const
{
    int low = 0, count = (int)m_Curve.size();
    while (count > 0)
    {
        int step = count / 2;
        if (KeyTime(low + step) < t)
        {
            low += step + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    return low;
}

// Gives the left key of the segment around t, or -1 at or beyond either end. An inner key's time
// belongs to the segment that ends there: for keys at 0, 1, 2, t = 1 gives 0.
template<class T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    int n = (int)m_Curve.size();
    if (n == 0 || t <= m_Curve[0].time || t >= m_Curve[n - 1].time)
        return -1;
    int index = LowerBound(t) - 1;
    return index < 0 ? 0 : (index > n - 2 ? n - 2 : index);
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(const Cache& cache, float t) const
{
    int n = (int)m_Curve.size();
    if (n == 0)
        return -1;
    int h = cache.index;
    if (h >= 0 && h < n)
    {
        // The hint is used only when three more keys exist in the search direction, which keeps
        // the indices in both loops within the array.
        if (t > KeyTime(h) && h + 3 < n)
        {
            for (int i = 0; i < 3; ++i)
                if (t < KeyTime(h + i + 1))
                    return h + i;
        }
        else if (t <= KeyTime(h) && h - 3 >= 0)
        {
            for (int i = 0; i < 3; ++i)
                if (t > KeyTime(h - i - 1))
                    return h - i - 1;
        }
    }
    // Times outside the keys still get a segment of the array, never -1 or n - 1.
    int index = LowerBound(t) - 1;
    int maxIndex = n >= 2 ? n - 2 : 0;
    return index < 0 ? 0 : (index > maxIndex ? maxIndex : index);
}

namespace
{
void WarnNonFiniteKeyTimes(int count, float example)
{
    WarningString(Format("AnimationCurve: %d key%s with the time %g left out: key times must be finite numbers.", count,
                         count == 1 ? "" : "s", example)
                      .c_str());
}
}  // namespace

// Replaces all keys and returns how many were kept, which is less than count when some were
// refused. Keys of equal time are all kept, unlike in AddKey. The keys must not point into this
// curve, whose storage is cleared before they are read.
template<class T>
int AnimationCurveTpl<T>::Assign(const Keyframe* keys, int count)
{
    InvalidateCache();
    m_Curve.clear();
    m_Curve.reserve(count > 0 ? count : 0);
    int refused = 0;
    float example = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // A NaN time has no place in the order that the sort and the binary searches depend on.
        // One warning covers the whole batch and shows the first refused time.
        if (std::isfinite(keys[i].time))
            m_Curve.push_back(keys[i]);
        else if (refused++ == 0)
            example = keys[i].time;
    }
    if (refused > 0)
        WarnNonFiniteKeyTimes(refused, example);
    // Stable: keys of equal time keep the order they were given in.
    std::stable_sort(m_Curve.begin(), m_Curve.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    return static_cast<int>(m_Curve.size());
}

// Returns the new key's index, or -1 when its time is not finite or already taken; an existing key
// is not replaced. Inserting at the lower bound keeps the order: adding time 2 to 0, 1, 3 returns
// 2.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    if (!std::isfinite(key.time))
    {
        WarnNonFiniteKeyTimes(1, key.time);
        return -1;
    }
    InvalidateCache();
    int low = LowerBound(key.time);
    if (low < (int)m_Curve.size() && KeyTime(low) == key.time)
        return -1;
    m_Curve.insert(m_Curve.begin() + low, key);
    return low;
}

// Removes keys from first up to but not including last, after cutting both to the array: (1, 3)
// removes keys 1 and 2. An empty or reversed range removes nothing.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    int n = (int)m_Curve.size();
    first = first < 0 ? 0 : first;
    last = last > n ? n : last;
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache() const
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range of an empty curve is neutral when ranges are merged with min and max.
    if (m_Curve.size() == 0)
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int mode)
{
    m_PreInfinity = ToInternalInfinity(mode);
    // A cached span outside the keys was built under the old rule and would go on answering for
    // it.
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int mode)
{
    m_PostInfinity = ToInternalInfinity(mode);
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::ToInternalInfinity(int mode)
{
    if (mode == 2)
        return kInternalRepeat;
    if (mode == 4)
        return kInternalPingPong;
    return kInternalClamp;
}

// Not an exact inverse of ToInternalInfinity: every mode other than 2 and 4 is stored as clamp and
// comes back as 8.
template<class T>
int AnimationCurveTpl<T>::FromInternalInfinity(int stored)
{
    if (stored == kInternalRepeat)
        return 2;
    if (stored == kInternalPingPong)
        return 4;
    return 8;
}

void ScaleCurveValue(AnimationCurve& curve, float scale)
{
    for (KeyframeFloat& key : curve.GetKeys())
    {
        // Slopes are value per time, so they scale with the value. A positive scale leaves an
        // infinite slope at +infinity, which keeps stepped segments stepped.
        key.value *= scale;
        key.inSlope *= scale;
        key.outSlope *= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveValue(AnimationCurve& curve, float offset)
{
    // A shift changes no differences between keys, so the slopes stay.
    for (KeyframeFloat& key : curve.GetKeys())
        key.value += offset;
    curve.InvalidateCache();
}

void ScaleCurveTime(AnimationCurve& curve, float scale)
{
    for (KeyframeFloat& key : curve.GetKeys())
    {
        // Stretching time flattens the slopes: with scale 2, a key at time 2 with slope 3 moves to
        // time 4 with slope 1.5. The scale must be positive, since the keys are not sorted again.
        key.time *= scale;
        key.inSlope /= scale;
        key.outSlope /= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveTime(AnimationCurve& curve, float offset)
{
    for (KeyframeFloat& key : curve.GetKeys())
        key.time += offset;
    curve.InvalidateCache();
}

// The template bodies are in this source file, so other sources can link only against the types
// instantiated here. A new value type needs a Components specialization as well as a line below.
#define INSTANTIATE_CURVE(T)                                                                  \
    template struct KeyframeTpl<T>;                                                           \
    template class AnimationCurveTpl<T>;                                                      \
    template void SetupStepped<T>(T[4], const KeyframeTpl<T>&, const KeyframeTpl<T>&);        \
    template void HandleSteppedCurve<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T&);    \
    template void HandleSteppedTangent<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T&);

INSTANTIATE_CURVE(float)
INSTANTIATE_CURVE(Vector3f)
INSTANTIATE_CURVE(Quaternionf)
