// Key-frame curves turned into plain piecewise cubics over the normalized time
// [0, 1]: the two-segment OptimizedPolynomialCurve every MinMaxCurve carries for
// per-particle evaluation, and the eight-segment PolynomialCurve built on the
// stack for the procedural update. Both integrate once or twice in place (a
// velocity curve becomes a displacement) and report the range of their
// integrals for bounding boxes. Plain values without heap memory.
#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector2.h"

// ((a x + b) x + c) x + d at local time x.
struct Polynomial
{
    float coeff[4];

    float Evaluate(float x) const { return ((coeff[0] * x + coeff[1]) * x + coeff[2]) * x + coeff[3]; }
};

struct OptimizedPolynomialCurve
{
    static constexpr int kMaxKeys = 3;
    static constexpr int kSegmentCount = 2;

    Polynomial segments[kSegmentCount];
    float timeValue;      // split time: the first segment up to it, the second beyond
    float velocityValue;  // after DoubleIntegrate: the single integral at timeValue

    // False, leaving the object as it was, when the curve does not fit.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    // (min, max) over [0, 1], on an integrated (double-integrated) curve.
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    float Evaluate(float t) const
    {
        if (t > timeValue)
            return segments[1].Evaluate(t - timeValue);
        return segments[0].Evaluate(t);
    }
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
};

struct PolynomialCurve
{
    static constexpr int kMaxSegmentCount = 8;

    Polynomial segments[kMaxSegmentCount];
    float integrationCache[kMaxSegmentCount];
    float doubleIntegrationCache[kMaxSegmentCount];
    float times[kMaxSegmentCount];  // end of each segment; the last ends at 1.01
    int segmentCount;

    // Callers check IsValidCurve first: the build does not count segments.
    bool BuildCurve(const AnimationCurve& curve, float scale);
    static bool IsValidCurve(const AnimationCurve& curve);
    void Integrate();
    void DoubleIntegrate();
    void GenerateIntegrationCache();
    void GenerateDoubleIntegrationCache();
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    // The segment holding t and t's local time in it.
    int FindSegment(float t, float& localTime) const;
    float Evaluate(float t) const;
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
};

// Real roots of a x³ + b x² + c x + d (computed in double precision), at most
// three, unsorted, possibly repeated; returns their number.
int CubicPolynomialRootsGeneric(float roots[3], double a, double b, double c, double d);

// True when the key-frame curve fits an OptimizedPolynomialCurve.
bool IsValidPolynomialCurve(const AnimationCurve& curve);
// Drops keys beyond the third and pins the first and last key to 0 and 1.
void ConstrainToPolynomialCurve(AnimationCurve& curve);
void SetPolynomialCurveToValue(AnimationCurve& curve, OptimizedPolynomialCurve& optimized, float value);
void SetPolynomialCurveToLinear(AnimationCurve& curve, OptimizedPolynomialCurve& optimized);

// Widens range (min in x, max in y) by v.
inline void CalculateMinMax(Vector2f& range, float v)
{
    if (v < range.x)
        range.x = v;
    if (v > range.y)
        range.y = v;
}
