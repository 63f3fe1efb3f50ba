// What the per-particle modules share: the per-particle random streams (a
// generator seeded from the particle's seed plus the module's curve ID, so a
// particle meets the same random values in every step), the evaluation path
// of a group of curves chosen once per call, and the integrated forms the
// procedural update builds once per call.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"

// The first three float draws of a particle's stream for one curve ID.
inline Vector3f RandomDraws3(uint32_t seed)
{
    Rand rand(seed);
    const float a = rand.GetFloat();
    const float b = rand.GetFloat();
    const float c = rand.GetFloat();
    return Vector3f(a, b, c);
}

inline bool IsRandomState(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMMCTwoCurves || curve.minMaxState == kMMCTwoConstants;
}

// One path for three curves evaluated together: constants only when all three
// are, the blended optimized path only when all three are random and
// optimized, the plain optimized one when all three are optimized.
inline ParticleSystemCurveEvalMode TripleEvalMode(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.minMaxState == kMMCScalar && y.minMaxState == kMMCScalar && z.minMaxState == kMMCScalar)
        return kEMScalar;
    if (x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve)
    {
        if (IsRandomState(x) && IsRandomState(y) && IsRandomState(z))
            return kEMOptimizedMinMax;
        return kEMOptimized;
    }
    return kEMSlow;
}

// One curve's path: the random states blend, the others follow the upper curve.
inline ParticleSystemCurveEvalMode SingleEvalMode(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMMCScalar)
        return kEMScalar;
    if (!curve.isOptimizedCurve)
        return kEMSlow;
    return IsRandomState(curve) ? kEMOptimizedMinMax : kEMOptimized;
}

inline float EvaluateWithMode(ParticleSystemCurveEvalMode mode, const MinMaxCurve& curve, float t, float r)
{
    switch (mode)
    {
        case kEMScalar: return EvaluateInMode<kEMScalar>(curve, t, r);
        case kEMOptimized: return EvaluateInMode<kEMOptimized>(curve, t, r);
        case kEMOptimizedMinMax: return EvaluateInMode<kEMOptimizedMinMax>(curve, t, r);
        default: return EvaluateInMode<kEMSlow>(curve, t, r);
    }
}

// The integrals of one curve's min and max members, built once per call: the
// curve's own optimized pair when it has one, else the general pair built
// from its key frames.
struct IntegratedCurvePair
{
    bool optimized = false;
    MinMaxOptimizedPolyCurves fast;
    MinMaxPolyCurves general;

    void Build(const MinMaxCurve& curve, bool useOptimized, bool twice)
    {
        optimized = useOptimized;
        if (optimized)
        {
            fast = curve.polyCurves;
            if (twice)
                fast.DoubleIntegrate();
            else
                fast.Integrate();
        }
        else
        {
            BuildCurves(general, curve.editCurves, curve.scalar, curve.minMaxState);
            if (twice)
                general.DoubleIntegrate();
            else
                general.Integrate();
        }
    }
    float Integrated(float t, float r) const
    {
        if (optimized)
            return (1.0f - r) * fast.min.EvaluateIntegrated(t) + r * fast.max.EvaluateIntegrated(t);
        return (1.0f - r) * general.min.EvaluateIntegrated(t) + r * general.max.EvaluateIntegrated(t);
    }
    float DoubleIntegrated(float t, float r) const
    {
        if (optimized)
            return (1.0f - r) * fast.min.EvaluateDoubleIntegrated(t) + r * fast.max.EvaluateDoubleIntegrated(t);
        return (1.0f - r) * general.min.EvaluateDoubleIntegrated(t) + r * general.max.EvaluateDoubleIntegrated(t);
    }
};
