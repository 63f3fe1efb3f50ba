#include "Tests/Animator/Support/AnimatorTestFixture.h"

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"

namespace animatortest
{
VezodEngine::Animation::GenericBinding TransformCurve(const char* path, int kind)
{
    VezodEngine::Animation::GenericBinding binding;
    VezodEngine::Animation::CreateTransformBinding(path, kind, binding);
    return binding;
}

VezodEngine::Animation::GenericBinding FloatCurve(const char* path, int classID, const char* attribute)
{
    VezodEngine::Animation::GenericBinding binding;
    binding.path = VezodEngine::Animation::ComputeBindingHash(path);
    binding.classID = static_cast<uint16_t>(classID);
    binding.attribute = VezodEngine::Animation::ComputeBindingHash(attribute);
    return binding;
}

std::vector<std::pair<int, int>> MotionCurves(int firstCurve)
{
    std::vector<std::pair<int, int>> muscles;
    for (int i = 0; i < 7; ++i)
        muscles.push_back({i, firstCurve + i});
    return muscles;
}

AnimationClip& AnimatorTest::Clip(const char* name, const std::vector<animtool::DenseCurve>& dense, const std::vector<float>& constants,
                                  const std::vector<VezodEngine::Animation::GenericBinding>& bindings,
                                  const std::vector<std::pair<int, int>>& muscles, bool loop)
{
    std::string error;
    AnimationClip* clip = animtool::MakeBoundClip(scene, name, dense, constants, bindings, error, muscles, loop);
    EXPECT_NE(nullptr, clip) << error;
    return *clip;
}

AnimatorController& AnimatorTest::OneClip(AnimationClip& clip)
{
    return MakeTextController(scene, "clip 1\nstate Play\n  tree 0\n    leaf 0\n  end\ndefault Play\n", {&clip});
}
}  // namespace animatortest
