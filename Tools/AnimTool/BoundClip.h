// Clips an Animator binds, made in code for the bind tool, the tests and the
// benchmarks: dense curves of two frames one second apart and constant
// curves, bound in curve order to the bindings given, their muscle clip
// written in its stored form and read back into the clip the way a loaded
// file gives it (so the clip owns its runtime data and validated it).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Runtime/AnimationClips/GenericBinding.h"

class AnimationClip;
class AnimationScene;

namespace animtool
{
struct DenseCurve
{
    float first;
    float last;
};

// Null with the reason in error when the clip did not take its muscle clip.
// Each muscle pair names an entry of the muscle table (root motion 0 to 6,
// the root 7 to 13, goals and muscles after them) and the curve it reads.
// With loopTime the clip's time wraps (a walk cycle); otherwise it clamps.
AnimationClip* MakeBoundClip(AnimationScene& scene, const char* name, const std::vector<DenseCurve>& dense, const std::vector<float>& constants,
                             const std::vector<VezodEngine::Animation::GenericBinding>& bindings, std::string& error,
                             const std::vector<std::pair<int, int>>& muscles = {}, bool loopTime = false);

// The same into a clip of the caller's (a non-legacy one).
bool FillBoundClip(AnimationClip& clip, const std::vector<DenseCurve>& dense, const std::vector<float>& constants,
                   const std::vector<VezodEngine::Animation::GenericBinding>& bindings, std::string& error,
                   const std::vector<std::pair<int, int>>& muscles = {}, bool loopTime = false);

// Replaces the clip's muscle clip with stored bytes ("m_MuscleClipSize" then
// the constant, native order); the clip's bindings are what it holds.
bool InstallMuscleClipBytes(AnimationClip& clip, const std::vector<uint8_t>& blob, std::string& error);
}  // namespace animtool
