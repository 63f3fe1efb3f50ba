// Small helpers the audio components share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Clamps into [low, high]; NaN takes the low end, so that a stored NaN never
// reaches the sound layer.
inline float ClampAudioValue(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return std::min(value, high);
}

inline int ClampAudioValue(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

template<class T>
class AnimationCurveTpl;

// 1 / the current step's delta time (1 for steps of 0.00001 s or less, and
// without a time manager): velocities are position changes times this.
float AudioInverseDeltaTime();

// Same key count, keys (time, value and slopes compared as floats, so a NaN
// anywhere differs) and wrap modes.
bool SameAudioCurve(const AnimationCurveTpl<float>& a, const AnimationCurveTpl<float>& b);
// A new curve under the audio label with a copy of the keys; its wrap modes
// are a new curve's (clamp at both ends).
AnimationCurveTpl<float>* CopyAudioCurve(const AnimationCurveTpl<float>& curve);
// Scales the key times so that the last key lands at 1. A curve whose last key
// is not at a positive finite time is left as it is: it has no range to
// normalise by.
void NormalizeAudioCurveTime(AnimationCurveTpl<float>& curve);

// Fast base-2 logarithm (x > 0) and power, as every decibel conversion and time
// constant of the mixer uses them.
inline float FastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    float e = float(int((bits >> 23) & 0xFF) - 127);
    uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, 4);
    m -= 1.0f;
    return e + 1.4379071f * m + (0.19438113f * m - 0.6322882f) * m * m;
}

inline float FastExp2(float y)
{
    y = std::max(y, -127.0f);
    float i = std::floor(y);
    float f = y - i;
    uint32_t powerBits = uint32_t(int(i) + 127) << 23;
    float power;
    std::memcpy(&power, &powerBits, 4);
    return power * (1.0f + 0.6822701f * f + 0.31772992f * f * f);
}

// FastLog2(10): decibels become an amplitude gain as FastExp2(kLog2Of10 * 0.05 * dB).
const float kLog2Of10 = 3.3229959f;
