/*
 * Converts animation curves into cubic segments, coefficients from the highest power down, that
 * can be evaluated directly or rewritten in place as their first or second integral.
 * OptimizedPolynomialCurve holds two segments and sums both without a search; PolynomialCurve
 * holds more, finds the one containing t and adds cached totals for those before it. Build first,
 * then integrate once in one of the two ways, and afterwards call only the evaluation and range
 * functions of that same kind. The range search for first integrals relies on the cubic root
 * solver, while the one for double integrals samples.
 */
#include "Runtime/Particles/PolynomialCurve.h"

#include <cmath>
#include <cstring>

namespace
{
// The cubic of keys i and i + 1 exactly as the curve's own evaluation cache
// builds it, so that both forms agree on every segment (stepped keys included).
Polynomial SegmentOfKeys(const AnimationCurve& curve, int i)
{
    AnimationCurve::Cache cache;
    // The resulting cubic takes time measured from key i, not curve time, so evaluators subtract
    // the segment's start first.
    curve.CalculateCacheData(cache, i, i + 1, 0.0f);
    Polynomial p;
    for (int c = 0; c < 4; ++c)
        p.coeff[c] = cache.coeff[c];
    return p;
}

Polynomial Constant(float value)
{
    Polynomial p = {{0.0f, 0.0f, 0.0f, value}};
    return p;
}

void Scale(Polynomial& p, float scale)
{
    for (float& c : p.coeff)
        c *= scale;
}

// Leaves one factor x out of the integral so that four coefficients still suffice; evaluators
// multiply by x afterwards. For the curve 2x, coefficient 2 becomes 1, and at 0.5 the result is
// 0.5 × 0.5 = 0.25. A second call would divide again.
void IntegrateCoefficients(Polynomial& p)
{
    p.coeff[0] *= 0.25f;
    p.coeff[1] /= 3.0f;
    p.coeff[2] *= 0.5f;
}

void DoubleIntegrateCoefficients(Polynomial& p)
{
    p.coeff[0] /= 20.0f;
    p.coeff[1] /= 12.0f;
    p.coeff[2] /= 6.0f;
    p.coeff[3] *= 0.5f;
}

// The integral over [0, dx] of the cubic, from its coefficients as built.
float SegmentIntegral(const Polynomial& p, float dx)
{
    return (((p.coeff[0] / 4.0f * dx + p.coeff[1] / 3.0f) * dx + p.coeff[2] / 2.0f) * dx + p.coeff[3]) * dx;
}

// The zeros of an integrated segment's derivative, i.e. of the curve before
// integration: 4a x³ + 3b x² + 2c x + d.
int DerivativeRoots(const Polynomial& integrated, float roots[3])
{
    return CubicPolynomialRootsGeneric(roots, 4.0 * integrated.coeff[0], 3.0 * integrated.coeff[1], 2.0 * integrated.coeff[2],
                                       integrated.coeff[3]);
}

// Roots of a x² + b x + c in float, the solver's quadratic rule.
int QuadraticRoots(float roots[2], float a, float b, float c)
{
    if (std::fabs(a) < 0.00001f)
    {
        if (std::fabs(b) > 0.00001f)
        {
            roots[0] = -c / b;
            return 1;
        }
        // A constant reports no roots, even when it is 0; range searches then rely on the segment
        // ends, which is enough for a straight-line integral.
        return 0;
    }
    const float q = b * b - 4.0f * a * c;
    if (q < 0.0f)
        return 0;
    const float root = std::sqrt(q);
    roots[0] = (root - b) * (0.5f / a);
    roots[1] = (-root - b) * (0.5f / a);
    return 2;
}

template<class Curve, class Evaluator>
Vector2f SampleDoubleIntegrated(const Curve& curve, Evaluator evaluate)
{
    // Starting from (0, 0) accounts for t = 0, where the double integral is 0. The loop then
    // samples from 0.05 up to about 1.
    Vector2f range(0.0f, 0.0f);
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        CalculateMinMax(range, (curve.*evaluate)(t));
    }
    return range;
}

bool IsExactly(float value, float expected)
{
    return value == expected;
}
}  // namespace

int CubicPolynomialRootsGeneric(float roots[3], double a3, double a2, double a1, double a0)
{
    if (std::fabs(a3) < static_cast<double>(0.0001f))
        return QuadraticRoots(roots, static_cast<float>(a2), static_cast<float>(a1), static_cast<float>(a0));

    // Substituting x = y - f removes the square term and leaves y³ + 3p y + 2q = 0. The sign of
    // delta then tells one real root (or repeated ones) from three distinct ones. For x³ - 6x² +
    // 11x - 6, f = -2, p = -1/3 and q = 0, so delta is negative.
    const double f = a2 / a3 / 3.0;
    const double p = a1 / a3 / 3.0 - f * f;
    const double q = a0 / a3 * 0.5 + f * f * f - (a1 / a3) * f * 0.5;
    const double delta = q * q + p * p * p;
    double h;
    if (delta >= 0.0)
    {
        const double u = std::sqrt(delta) - q;
        // The sign is handled apart because pow returns NaN for a negative base with a fractional
        // exponent.
        const double s = u > 0.0 ? std::pow(u, 1.0 / 3.0) : -std::pow(-u, 1.0 / 3.0);
        // s is 0 only for a triple root (p = q = 0), where -p / s would be 0 / 0.
        h = s != 0.0 ? -f - p / s + s : -f;
    }
    else
    {
        // delta < 0 implies p < 0 and |q| < rho, so the root and acos stay in their domains. s
        // equals the square root of -p, and the cosine form yields the largest root: 3 in the
        // example above.
        const double rho = std::sqrt(-p * p * p);
        const double theta = std::acos(-q / rho);
        const double s = std::pow(rho, 1.0 / 3.0);
        h = (s - p / s) * std::cos(theta / 3.0) - f;
    }
    roots[0] = static_cast<float>(h);
    // Deflate by (x - h) and solve the remaining quadratic in float.
    const float fh = roots[0];
    const float b = fh * static_cast<float>(a3) + static_cast<float>(a2);
    const float c = fh * b + static_cast<float>(a1);
    // The leading coefficient is at least 0.0001 in size here, so the linear branch is not taken.
    // Dividing the example by (x - 3) leaves x² - 3x + 2, which adds 2 and 1. Repeated roots may
    // be listed more than once.
    return 1 + QuadraticRoots(roots + 1, static_cast<float>(a3), b, c);
}

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    // A refused curve leaves the previous segments and timeValue untouched.
    if (!IsValidPolynomialCurve(curve))
        return false;
    std::memset(segments, 0, sizeof(segments));
    timeValue = 1.0f;
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return true;
    if (keyCount == 1)
    {
        segments[0] = segments[1] = Constant(curve.GetKey(0).value * scale);
        return true;
    }
    segments[0] = SegmentOfKeys(curve, 0);
    // With two keys timeValue stays 1, so the integrated forms give the second segment zero width
    // for t up to 1.
    if (keyCount == 2)
        segments[1] = segments[0];
    else
    {
        segments[1] = SegmentOfKeys(curve, 1);
        timeValue = curve.GetKey(1).time;
    }
    Scale(segments[0], scale);
    Scale(segments[1], scale);
    return true;
}

void OptimizedPolynomialCurve::Integrate()
{
    IntegrateCoefficients(segments[0]);
    IntegrateCoefficients(segments[1]);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    const float* c = segments[0].coeff;
    const float t = timeValue;
    // The first integral at the split, where the second segment takes over. It needs the
    // coefficients as built, so it must be computed before they are divided below.
    velocityValue = (((c[1] / 3.0f + 0.25f * c[0] * t) * t + c[2] * 0.5f) * t + c[3]) * t;
    DoubleIntegrateCoefficients(segments[0]);
    DoubleIntegrateCoefficients(segments[1]);
}

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    // g is the time spent in the first segment and h the time in the second. With a constant 2
    // split at 0.5, t = 0.75 gives 2 × 0.5 + 2 × 0.25 = 1.5.
    const float g = t < timeValue ? t : timeValue;
    const float h = t - timeValue > 0.0f ? t - timeValue : 0.0f;
    return segments[0].Evaluate(g) * g + segments[1].Evaluate(h) * h;
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float g = t < timeValue ? t : timeValue;
    const float h = t - timeValue > 0.0f ? t - timeValue : 0.0f;
    // Past the split, the first term stays fixed, velocityValue grows linearly with h and the last
    // term adds the second segment's own part. For the constant 2 above, 0.25 + 0.25 + 0.0625 =
    // 0.5625, which is 0.75².
    return segments[0].Evaluate(g) * g * g + velocityValue * h + segments[1].Evaluate(h) * h * h;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    // The integral is 0 at t = 0, so 0 always belongs to the range. Other extremes can lie only
    // where the original curve crosses zero or at a segment end.
    Vector2f range(0.0f, 0.0f);
    const float starts[kSegmentCount] = {0.0f, timeValue};
    const float ends[kSegmentCount] = {timeValue, 1.0f};
    for (int k = 0; k < kSegmentCount; ++k)
    {
        float roots[3];
        const int count = DerivativeRoots(segments[k], roots);
        for (int r = 0; r < count; ++r)
        {
            // Roots are in segment time; those outside the segment belong to the cubic's
            // continuation and are skipped.
            const float time = roots[r] + starts[k];
            if (time >= starts[k] && time < ends[k])
                CalculateMinMax(range, EvaluateIntegrated(time));
        }
        CalculateMinMax(range, EvaluateIntegrated(ends[k]));
    }
    return range;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated(*this, &OptimizedPolynomialCurve::EvaluateDoubleIntegrated);
}

bool PolynomialCurve::IsValidCurve(const AnimationCurve& curve)
{
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return true;
    // One segment per pair of neighbouring keys, plus a constant one before a first key not at 0
    // and after a last key not at 1. Keys at 0.2, 0.6 and 0.8 need 2 + 1 + 1 = 4.
    const int segments = (keyCount - 1) + (IsExactly(curve.GetKey(0).time, 0.0f) ? 0 : 1) +
                         (IsExactly(curve.GetKey(keyCount - 1).time, 1.0f) ? 0 : 1);
    return segments <= kMaxSegmentCount;
}

bool PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    std::memset(this, 0, sizeof(*this));
    segmentCount = 1;
    times[0] = 1.01f;
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return true;
    if (keyCount == 1)
    {
        segments[0] = Constant(curve.GetKey(0).value * scale);
        return true;
    }
    // A curve of too many segments would be written past the arrays: refuse it
    // (the callers test IsValidCurve first, so none of theirs is refused).
    if (!IsValidCurve(curve))
        return false;
    int k = 0;
    if (!IsExactly(curve.GetKey(0).time, 0.0f))
    {
        segments[k] = Constant(curve.GetKey(0).value);
        times[k] = curve.GetKey(0).time;
        ++k;
    }
    // k runs one ahead of i when a leading constant was added. Keys at 0.2, 0.6 and 0.8 give the
    // ends 0.2, 0.6 and 0.8, with a trailing constant still to come.
    for (int i = 0; i + 1 < keyCount; ++i, ++k)
    {
        segments[k] = SegmentOfKeys(curve, i);
        times[k] = curve.GetKey(i + 1).time;
    }
    if (!IsExactly(curve.GetKey(keyCount - 1).time, 1.0f))
    {
        segments[k] = Constant(curve.GetKey(keyCount - 1).value);
        ++k;
    }
    segmentCount = k;
    // Replaces the last end, whether it came from a key or was left unset by the trailing
    // constant. The integration caches use only the earlier ends, so 1.01 does not enter them.
    times[segmentCount - 1] = 1.01f;
    for (int s = 0; s < segmentCount; ++s)
        Scale(segments[s], scale);
    return true;
}

int PolynomialCurve::FindSegment(float t, float& localTime) const
{
    int k = 0;
    // A time exactly on a boundary belongs to the earlier segment. The last segment is taken
    // without a test, so it also receives later times and NaN. With ends 0.2, 0.6, 0.8 and 1.01, t
    // = 0.7 selects segment 2 with local time 0.1.
    while (k < segmentCount - 1 && !(t <= times[k]))
        ++k;
    localTime = t - (k == 0 ? 0.0f : times[k - 1]);
    return k;
}

float PolynomialCurve::Evaluate(float t) const
{
    float x;
    const int k = FindSegment(t, x);
    return segments[k].Evaluate(x);
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    float x;
    const int k = FindSegment(t, x);
    return integrationCache[k] + segments[k].Evaluate(x) * x;
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    float x;
    const int k = FindSegment(t, x);
    // Value at the segment's start, plus the first integral there times x, plus what the segment
    // itself adds.
    return doubleIntegrationCache[k] + integrationCache[k] * x + segments[k].Evaluate(x) * x * x;
}

void PolynomialCurve::GenerateIntegrationCache()
{
    integrationCache[0] = 0.0f;
    float start = 0.0f;
    for (int k = 0; k + 1 < segmentCount; ++k)
    {
        integrationCache[k + 1] = integrationCache[k] + SegmentIntegral(segments[k], times[k] - start);
        start = times[k];
    }
}

void PolynomialCurve::GenerateDoubleIntegrationCache()
{
    doubleIntegrationCache[0] = 0.0f;
    float start = 0.0f;
    for (int k = 0; k + 1 < segmentCount; ++k)
    {
        const float dx = times[k] - start > 0.0f ? times[k] - start : 0.0f;
        // Evaluate times dx² is a double integral only once the segments have been divided, and
        // integrationCache must already be filled.
        doubleIntegrationCache[k + 1] = doubleIntegrationCache[k] + segments[k].Evaluate(dx) * dx * dx + integrationCache[k] * dx;
        start = times[k];
    }
}

void PolynomialCurve::Integrate()
{
    // Has to run first: SegmentIntegral does its own division and expects the coefficients as
    // built.
    GenerateIntegrationCache();
    for (int k = 0; k < segmentCount; ++k)
        IntegrateCoefficients(segments[k]);
}

void PolynomialCurve::DoubleIntegrate()
{
    // The order matters: the first cache reads the coefficients as built, the second reads the
    // divided ones and the first cache.
    GenerateIntegrationCache();
    for (int k = 0; k < segmentCount; ++k)
        DoubleIntegrateCoefficients(segments[k]);
    GenerateDoubleIntegrationCache();
}

Vector2f PolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    float start = 0.0f;
    for (int k = 0; k < segmentCount; ++k)
    {
        float roots[3];
        const int count = DerivativeRoots(segments[k], roots);
        for (int r = 0; r < count; ++r)
        {
            const float time = roots[r] + start;
            // The end is left out here because it is evaluated after the loop.
            if (time >= start && time < times[k])
                CalculateMinMax(range, EvaluateIntegrated(time));
        }
        CalculateMinMax(range, EvaluateIntegrated(times[k]));
        start = times[k];
    }
    return range;
}

Vector2f PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated(*this, &PolynomialCurve::EvaluateDoubleIntegrated);
}

bool IsValidPolynomialCurve(const AnimationCurve& curve)
{
    const int keyCount = curve.GetKeyCount();
    if (keyCount > OptimizedPolynomialCurve::kMaxKeys)
        return false;
    if (keyCount < 2)
        return true;
    // Negated tests: a NaN key time does not fit.
    return std::fabs(curve.GetKey(0).time) <= 0.0001f && std::fabs(curve.GetKey(keyCount - 1).time - 1.0f) <= 0.0001f;
}

void ConstrainToPolynomialCurve(AnimationCurve& curve)
{
    // Drops the keys from index kMaxKeys on, so the count must be read again to find the new last
    // key.
    if (curve.GetKeyCount() > OptimizedPolynomialCurve::kMaxKeys)
        curve.RemoveKeys(OptimizedPolynomialCurve::kMaxKeys, curve.GetKeyCount());
    const int keyCount = curve.GetKeyCount();
    if (keyCount >= 2)
    {
        // Only the outer times move; values and the middle key stay. Keys at 0.1, 0.4 and 0.7 end
        // up at 0, 0.4 and 1.
        curve.GetKeys()[0].time = 0.0f;
        curve.GetKeys()[keyCount - 1].time = 1.0f;
    }
    curve.InvalidateCache();
}

namespace
{
void SetTwoKeys(AnimationCurve& curve, const KeyframeFloat& first, const KeyframeFloat& last, OptimizedPolynomialCurve& optimized)
{
    const KeyframeFloat keys[2] = {first, last};
    curve.Assign(keys, 2);
    curve.InvalidateCache();
    // The result needs no test: two keys at 0 and 1, as both callers pass, fit the optimized form.
    optimized.BuildOptimizedCurve(curve, 1.0f);
}
}  // namespace

void SetPolynomialCurveToValue(AnimationCurve& curve, OptimizedPolynomialCurve& optimized, float value)
{
    SetTwoKeys(curve, KeyframeFloat(0.0f, value), KeyframeFloat(1.0f, value), optimized);
}

void SetPolynomialCurveToLinear(AnimationCurve& curve, OptimizedPolynomialCurve& optimized)
{
    KeyframeFloat first(0.0f, 0.0f);
    // Both slopes must be 1 for the cubic between (0, 0) and (1, 1) to be the straight line x;
    // zero slopes would give an ease curve.
    first.outSlope = 1.0f;
    KeyframeFloat last(1.0f, 1.0f);
    last.inSlope = 1.0f;
    SetTwoKeys(curve, first, last, optimized);
}
