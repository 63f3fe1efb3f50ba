// Clips an Animator binds, made in code for the bind tool, the tests and the
// benchmarks: dense curves of two frames one second apart and constant
// curves, bound in curve order to the bindings given, their muscle clip
// written in its stored form and read back into the clip the way a loaded
// file gives it (so the clip owns its runtime data and validated it).
#pragma once

#include <string>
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
// muscle (an index of the muscle table) and muscleCurve, when not -1, name
// the curve a humanoid muscle reads.
AnimationClip* MakeBoundClip(AnimationScene& scene, const char* name, const std::vector<DenseCurve>& dense, const std::vector<float>& constants,
                             const std::vector<VezodEngine::Animation::GenericBinding>& bindings, std::string& error, int muscle = -1,
                             int muscleCurve = -1);

// Replaces the clip's muscle clip with stored bytes ("m_MuscleClipSize" then
// the constant, native order); the clip's bindings are what it holds.
bool InstallMuscleClipBytes(AnimationClip& clip, const std::vector<uint8_t>& blob, std::string& error);
}  // namespace animtool
