// Cutting the curves of one clip to a time window into another, and copying
// them whole. Object-reference curves and events are not carried over.
#pragma once

#include "Runtime/AnimationClips/AnimationClip.h"

// [min(begin, end), max(begin, end)] of the source's rotation, position, scale
// and float curves, each shifted to start at 0 and clamped at both ends,
// appended to the target's lists; with addLoopFrame each curve also gets a
// key one frame (at the source's sample rate) after the window's end that
// repeats its first.
void ClipAnimation(AnimationClip& source, AnimationClip& target, float begin, float end, bool addLoopFrame);
void CopyAnimation(AnimationClip& source, AnimationClip& target);
template<class T, class Curve>
void ClipAnimations(const std::vector<Curve>& source, float begin, float end, float sampleRate, bool addLoopFrame, std::vector<Curve>& target);
template<class T>
void EnsureLoopFrameContinuity(AnimationCurveTpl<T>& curve);
