// Scalar helpers shared by the math value types.
#pragma once

#include <cmath>

const float kPI = 3.1415927f;
const float k2PI = 6.2831855f;
const float kDeg2Rad = 0.017453294f;
const float kRad2Deg = 57.2957764f;

inline float Abs(float v) { return v < 0.0f ? -v : v; }
inline float Sqr(float v) { return v * v; }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Deg2Rad(float degrees) { return degrees * kDeg2Rad; }
inline float Rad2Deg(float radians) { return radians * kRad2Deg; }

// True when the difference is at most epsilon; NaN on either side gives false.
inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return Abs(a - b) <= epsilon;
}

inline bool IsFinite(float v) { return std::isfinite(v); }
