// Small helpers the audio components share.
#pragma once

#include <algorithm>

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
