#include "Tests/Animator/Support/AnimatorTestFixture.h"

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Tests/Animator/Support/HumanoidRig.h"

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

VezodEngine::Animation::GenericBinding MuscleCurve(int slot)
{
    VezodEngine::Animation::GenericBinding binding;
    binding.classID = kAnimatorClassID;
    binding.customType = VezodEngine::Animation::kBindMuscle;
    binding.attribute = static_cast<uint32_t>(slot);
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

Vezod::GameObject& AnimatorTest::Humanoid(Avatar*& avatar)
{
    Vezod::GameObject& rig = BuildRig(HumanoidJoints());
    m_Rigs.push_back(&rig);
    avatar = &MakeHumanoidAvatar(scene, rig);
    return rig;
}

AnimationClip& AnimatorTest::Walk(const char* name, float distance, bool humanoid)
{
    // Curve 0 the distance, 1 to 6 the rest of the motion transform, 7 the
    // spine's muscle.
    std::vector<animtool::DenseCurve> dense = {{0.0f, distance}};
    std::vector<float> constants = {0, 0, 0, 0, 0, 1};
    std::vector<VezodEngine::Animation::GenericBinding> bindings;
    for (int slot = 0; slot < 7; ++slot)
        bindings.push_back(MuscleCurve(slot));
    std::vector<std::pair<int, int>> muscles = MotionCurves(0);
    if (humanoid)
    {
        dense.push_back({0.0f, 0.5f});
        // The dense curves come first: the muscle's is curve 1, the constants follow.
        muscles = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {42, 1}};
        bindings = {MuscleCurve(0), MuscleCurve(42), MuscleCurve(1), MuscleCurve(2), MuscleCurve(3), MuscleCurve(4), MuscleCurve(5), MuscleCurve(6)};
    }
    return Clip(name, dense, constants, bindings, muscles, true);
}

void AnimatorTest::TearDown()
{
    for (Vezod::GameObject* rig : m_Rigs)
        DestroyRig(*rig);
    m_Rigs.clear();
}

AnimatorController& AnimatorTest::OneClip(AnimationClip& clip)
{
    return MakeTextController(scene, "clip 1\nstate Play\n  tree 0\n    leaf 0\n  end\ndefault Play\n", {&clip});
}
}  // namespace animatortest
