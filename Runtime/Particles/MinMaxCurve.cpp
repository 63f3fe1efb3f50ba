/*
 * Builds, evaluates for ranges and classifies the curves behind particle parameters. Key frames
 * are the source; the polynomial forms are derived from them with the scalar folded in, and have
 * to be rebuilt when keys or scalar change. The integrated ranges work on a temporary set of
 * polynomials, so the stored ones stay usable for plain evaluation. Where the optimized form does
 * not fit a curve, isOptimizedCurve is false and the methods fall back to the general polynomials
 * or to the key frames.
 */
#include "Runtime/Particles/MinMaxCurve.h"

#include <cmath>
#include <limits>

namespace
{
// In the two-curve states the min member comes from the lower curve; in the
// others from the upper one, so blending the members with any r gives it back.
bool UsesMinCurve(int state)
{
    return state == kMMCTwoCurves || state == kMMCTwoConstants;
}

void SetFlatKeys(AnimationCurve& curve, float value)
{
    // Two equal keys at times 0 and 1 give a constant over the whole normalized time.
    const KeyframeFloat keys[2] = {KeyframeFloat(0.0f, value), KeyframeFloat(1.0f, value)};
    curve.Assign(keys, 2);
}

Vector2f CombinedRange(const Vector2f& a, const Vector2f& b)
{
    // The smallest range that covers both: (0, 2) and (-1, 1) give (-1, 2).
    return Vector2f(a.x < b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}
}  // namespace

void MinMaxOptimizedPolyCurves::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxOptimizedPolyCurves::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

Vector2f MinMaxOptimizedPolyCurves::FindMinMaxIntegrated() const
{
    return CombinedRange(max.FindMinMaxIntegrated(), min.FindMinMaxIntegrated());
}

Vector2f MinMaxOptimizedPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return CombinedRange(max.FindMinMaxDoubleIntegrated(), min.FindMinMaxDoubleIntegrated());
}

void MinMaxPolyCurves::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxPolyCurves::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

Vector2f MinMaxPolyCurves::FindMinMaxIntegrated() const
{
    return CombinedRange(max.FindMinMaxIntegrated(), min.FindMinMaxIntegrated());
}

Vector2f MinMaxPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return CombinedRange(max.FindMinMaxDoubleIntegrated(), min.FindMinMaxDoubleIntegrated());
}

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMMCScalar), isOptimizedCurve(false)
{
    SetFlatKeys(editCurves.maxCurve, 1.0f);
    SetFlatKeys(editCurves.minCurve, 0.0f);
    polyCurves.max.BuildOptimizedCurve(editCurves.maxCurve, 1.0f);
    polyCurves.min.BuildOptimizedCurve(editCurves.minCurve, 1.0f);
    polyCurves.max.velocityValue = polyCurves.min.velocityValue = 0.0f;
}

void MinMaxCurve::RebuildOptimized()
{
    // The && stops early: if the upper curve does not fit, the min member keeps its old content.
    // Nothing reads it for evaluation then, because isOptimizedCurve becomes false.
    isOptimizedCurve = polyCurves.max.BuildOptimizedCurve(editCurves.maxCurve, scalar) &&
                       polyCurves.min.BuildOptimizedCurve(UsesMinCurve(minMaxState) ? editCurves.minCurve : editCurves.maxCurve, scalar);
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
    // Without this rebuild an optimized curve would go on returning values at the old scalar. The
    // result is dropped because isOptimizedCurve is left as it is.
    BuildCurves(polyCurves, editCurves, scalar, minMaxState);
}

void MinMaxCurve::SetState(int state)
{
    // The range test comes before the narrowing cast. Cast first, 65537 would turn into 1 and pass
    // as kMMCCurve; tested first, it becomes kMMCScalar.
    minMaxState = static_cast<int16_t>(state >= kMMCScalar && state <= kMMCTwoConstants ? state : kMMCScalar);
}

Vector2f MinMaxCurve::FindMinMax() const
{
    // Starts inverted so that the first value sets both ends. A curve without keys adds nothing to
    // it.
    Vector2f range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    CalculateCurveRangesValue(range, editCurves.maxCurve);
    if (UsesMinCurve(minMaxState))
        CalculateCurveRangesValue(range, editCurves.minCurve);
    return Vector2f(range.x * scalar, range.y * scalar);
}

Vector2f MinMaxCurve::FindMinMaxIntegrated() const
{
    if (isOptimizedCurve)
    {
        // Integrate rewrites the coefficients in place, so it works on a copy; polyCurves must
        // keep the plain values that Evaluate reads.
        MinMaxOptimizedPolyCurves copy = polyCurves;
        copy.Integrate();
        return copy.FindMinMaxIntegrated();
    }
    // The general polynomials are built from the key frames for this one query and discarded
    // afterwards.
    MinMaxPolyCurves general;
    BuildCurves(general, editCurves, scalar, minMaxState);
    general.Integrate();
    return general.FindMinMaxIntegrated();
}

Vector2f MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    if (isOptimizedCurve)
    {
        MinMaxOptimizedPolyCurves copy = polyCurves;
        copy.DoubleIntegrate();
        return copy.FindMinMaxDoubleIntegrated();
    }
    MinMaxPolyCurves general;
    BuildCurves(general, editCurves, scalar, minMaxState);
    general.DoubleIntegrate();
    return general.FindMinMaxDoubleIntegrated();
}

ParticleSystemCurveEvalMode MinMaxCurve::GetEvalMode() const
{
    // Tested first because isOptimizedCurve can be true for a constant as well, and a constant
    // needs only the scalar. Two constants with an optimized form yield kEMOptimizedMinMax, as
    // their min member comes from the lower curve.
    if (minMaxState == kMMCScalar)
        return kEMScalar;
    if (isOptimizedCurve)
        return minMaxState == kMMCCurve ? kEMOptimized : kEMOptimizedMinMax;
    return kEMSlow;
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMMGColor)
{
}

MinMaxGradientEvalMode MinMaxGradient::GetEvalMode() const
{
    if (minMaxState == kMMGGradient)
        return kGEMGradient;
    if (minMaxState == kMMGTwoGradients)
        return kGEMGradientMinMax;
    // Plain colours end here too: both kMMGColor and kMMGTwoColors count as the slow mode.
    return kGEMSlow;
}

void MinMaxGradient::InitializeOptimized(OptimizedMinMaxGradient& out) const
{
    maxGradient.InitializeOptimized(out.max);
    // In the other states out.min is not written, so read it only when GetEvalMode gives
    // kGEMGradientMinMax.
    if (minMaxState == kMMGTwoGradients)
        minGradient.InitializeOptimized(out.min);
}

void CalculateCurveRangesValue(Vector2f& range, const AnimationCurve& curve)
{
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return;
    // The first key is added here and each segment adds its own end, so all keys are covered, even
    // when there is just one.
    CalculateMinMax(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < keyCount; ++i)
    {
        AnimationCurve::Cache cache;
        curve.CalculateCacheData(cache, i, i + 1, 0.0f);
        // The cubic runs in time since the left key, highest power first, so roots and span below
        // are relative to that key.
        const Polynomial p = {{cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]}};
        const float span = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        // Extrema inside the segment: zeros of 3a x² + 2b x + c.
        const float qa = 3.0f * p.coeff[0], qb = 2.0f * p.coeff[1], qc = p.coeff[2];
        float roots[2];
        int count = 0;
        // With almost no cubic term the slope is linear and has one zero. For x - x² qb is -2 and
        // qc is 1, so the peak lies at 0.5 with the value 0.25. If qb is tiny too, the ends of the
        // segment are enough.
        if (std::fabs(qa) < 0.00001f)
        {
            if (std::fabs(qb) > 0.00001f)
                roots[count++] = -qc / qb;
        }
        else
        {
            // A negative d means the slope has no zero and the ends suffice. For x³ - 3x over a
            // span of 2, qa is 3, qc is -3 and d is 36; the roots are 1 and -1. The test below
            // drops -1 and adds the value -2 at 1.
            const float d = qb * qb - 4.0f * qa * qc;
            if (d >= 0.0f)
            {
                roots[count++] = (std::sqrt(d) - qb) * (0.5f / qa);
                roots[count++] = (-std::sqrt(d) - qb) * (0.5f / qa);
            }
        }
        for (int r = 0; r < count; ++r)
        {
            if (roots[r] >= 0.0f && curve.GetKey(i + 1).time > curve.GetKey(i).time + roots[r])
                CalculateMinMax(range, p.Evaluate(roots[r]));
        }
        CalculateMinMax(range, p.Evaluate(span));
    }
}

bool BuildCurves(MinMaxOptimizedPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar, int state)
{
    // Both results are stored before they are combined, so the min curve is built even if the max
    // curve fails.
    const bool maxBuilt = polyCurves.max.BuildOptimizedCurve(curves.maxCurve, scalar);
    const bool minBuilt = polyCurves.min.BuildOptimizedCurve(UsesMinCurve(state) ? curves.minCurve : curves.maxCurve, scalar);
    return maxBuilt && minBuilt;
}

bool BuildCurves(MinMaxPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar, int state)
{
    const bool maxBuilt = polyCurves.max.BuildCurve(curves.maxCurve, scalar);
    const bool minBuilt = polyCurves.min.BuildCurve(UsesMinCurve(state) ? curves.minCurve : curves.maxCurve, scalar);
    return maxBuilt && minBuilt;
}

bool CurvesSupportProcedural(const MinMaxAnimationCurves& curves, int state)
{
    bool valid = PolynomialCurve::IsValidCurve(curves.maxCurve);
    // In the other states the min member is built from the upper curve, so a lower curve that does
    // not qualify is no obstacle.
    if (UsesMinCurve(state))
        valid = valid && PolynomialCurve::IsValidCurve(curves.minCurve);
    return valid;
}
