// The particle parameters: a MinMaxCurve is a constant, a curve over the
// normalized time, a random value between two curves or between two
// constants; a MinMaxGradient is the same for colours. A MinMaxCurve keeps,
// beside its key frames, both curves as OptimizedPolynomialCurve with the
// scalar folded in, so that per-particle evaluation is one comparison and one
// cubic, and the procedural update can integrate in closed form.
//
// Key-frame evaluation writes the curve's evaluation cache: one curve is never
// evaluated from two threads at once (a curve belongs to one system, whose
// update runs on one thread at a time).
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/PolynomialCurve.h"

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3
};

// Chosen once per module call, never per particle.
enum ParticleSystemCurveEvalMode
{
    kEMScalar = 0,
    kEMOptimized = 1,
    kEMOptimizedMinMax = 2,
    kEMSlow = 3
};

enum MinMaxGradientState
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGTwoColors = 2,
    kMMGTwoGradients = 3
};

enum MinMaxGradientEvalMode
{
    kGEMGradient = 0,
    kGEMGradientMinMax = 1,
    kGEMSlow = 2
};

struct MinMaxOptimizedPolyCurves
{
    OptimizedPolynomialCurve max;
    OptimizedPolynomialCurve min;

    void Integrate();
    void DoubleIntegrate();
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

struct MinMaxPolyCurves
{
    PolynomialCurve max;
    PolynomialCurve min;

    void Integrate();
    void DoubleIntegrate();
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

// The pair (maxCurve, minCurve) as it lies in a MinMaxCurve.
struct MinMaxAnimationCurves
{
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// The first key's value; a curve read without keys counts as 0.
inline float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() != 0 ? curve.GetKey(0).value : 0.0f;
}

class MinMaxCurve
{
public:
    MinMaxCurve();

    // Rebuilds the optimized form from the key frames with the current scalar
    // and sets isOptimizedCurve; readers call it after every read.
    void RebuildOptimized();
    // After a scalar change: the optimized form follows, its validity does not.
    void SetScalar(float scalar);
    float GetScalar() const { return scalar; }
    MinMaxCurveState GetState() const { return static_cast<MinMaxCurveState>(minMaxState); }
    // A state outside the four is read as a constant.
    void SetState(int state);

    AnimationCurve& GetMaxCurve() { return editCurves.maxCurve; }
    AnimationCurve& GetMinCurve() { return editCurves.minCurve; }
    const AnimationCurve& GetMaxCurve() const { return editCurves.maxCurve; }
    const AnimationCurve& GetMinCurve() const { return editCurves.minCurve; }
    const MinMaxAnimationCurves& GetCurves() const { return editCurves; }

    // (lowest, highest) of the key frames times scalar: for a negative scalar
    // the first element is not the smaller one, so callers that need an
    // ordered range sort the pair.
    Vector2f FindMinMax() const;
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
    ParticleSystemCurveEvalMode GetEvalMode() const;

    // Stored as "scalar", "maxCurve", "minCurve", "minMaxState", aligned; the
    // optimized form is rebuilt after each read. No object references.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxOptimizedPolyCurves polyCurves;
    float scalar;
    int16_t minMaxState;
    bool isOptimizedCurve;
    MinMaxAnimationCurves editCurves;
};

class MinMaxGradient;

// Both baked gradients of a MinMaxGradient: max first, then min.
struct OptimizedMinMaxGradient
{
    OptimizedGradient max;
    OptimizedGradient min;
};

class MinMaxGradient
{
public:
    MinMaxGradient();

    MinMaxGradientState GetState() const { return static_cast<MinMaxGradientState>(minMaxState); }
    MinMaxGradientEvalMode GetEvalMode() const;
    void InitializeOptimized(OptimizedMinMaxGradient& out) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    GradientNEW maxGradient;
    GradientNEW minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;
};

// The per-particle random value of a module: the first float draw of a Rand
// seeded with seed (the particle's randomSeed plus the module's curve ID).
inline float Random01(uint32_t seed)
{
    Rand rand(seed);
    return rand.GetFloat();
}

// The top 8 of the 23 random bits of the first draw, for colour modules.
inline uint32_t RandomByte(uint32_t seed)
{
    Rand rand(seed);
    return (rand.Get() & 0x7FFFFFu) >> 15;
}

// The parameter's value at normalized time t for a random value r in [0, 1].
inline float Evaluate(const MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMMCTwoConstants)
        return curve.scalar * FirstKeyValue(curve.editCurves.maxCurve) * r +
               FirstKeyValue(curve.editCurves.minCurve) * curve.scalar * (1.0f - r);
    if (curve.minMaxState == kMMCScalar)
        return curve.scalar;
    if (curve.isOptimizedCurve)
        return curve.polyCurves.max.Evaluate(t) * r + (1.0f - r) * curve.polyCurves.min.Evaluate(t);
    const float high = curve.editCurves.maxCurve.Evaluate(t) * curve.scalar;
    if (curve.minMaxState == kMMCTwoCurves)
        return high * r + curve.editCurves.minCurve.Evaluate(t) * curve.scalar * (1.0f - r);
    return high;
}

// Evaluation in a mode chosen once for a range of particles.
template<ParticleSystemCurveEvalMode Mode>
inline float EvaluateInMode(const MinMaxCurve& curve, float t, float r)
{
    if (Mode == kEMScalar)
        return curve.scalar;
    if (Mode == kEMOptimized)
        return curve.polyCurves.max.Evaluate(t);
    if (Mode == kEMOptimizedMinMax)
        return (1.0f - r) * curve.polyCurves.min.Evaluate(t) + r * curve.polyCurves.max.Evaluate(t);
    const float high = curve.editCurves.maxCurve.Evaluate(t) * curve.scalar;
    if (curve.minMaxState == kMMCTwoCurves)
        return high * r + curve.editCurves.minCurve.Evaluate(t) * curve.scalar * (1.0f - r);
    return high;
}

// Widens range by every value the key-frame curve takes between its keys.
void CalculateCurveRangesValue(Vector2f& range, const AnimationCurve& curve);
bool BuildCurves(MinMaxOptimizedPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar, int state);
bool BuildCurves(MinMaxPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar, int state);
bool CurvesSupportProcedural(const MinMaxAnimationCurves& curves, int state);
