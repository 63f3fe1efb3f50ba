// The fixture of the Animator's own tests: the engine with the callback
// probe registered, one scene per test, and makers for the small hierarchies
// and clips the tests animate.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Animator/Support/AnimatorScene.h"
#include "Tools/AnimTool/BoundClip.h"

namespace animatortest
{
class AnimatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureAnimatorTestEngine(); }

    AnimationClip& Clip(const char* name, const std::vector<animtool::DenseCurve>& dense, const std::vector<float>& constants,
                        const std::vector<VezodEngine::Animation::GenericBinding>& bindings,
                        const std::vector<std::pair<int, int>>& muscles = {}, bool loop = true);
    // A one-state controller playing the clip.
    AnimatorController& OneClip(AnimationClip& clip);
    Vezod::GameObject& Object(const char* name, Vezod::GameObject* parent = nullptr, const Vector3f& position = Vector3f(0, 0, 0))
    {
        return scene.MakeObject(name, parent, position);
    }
    static Transform& T(Vezod::GameObject& object) { return *QueryTransform(object); }
    // The reference humanoid rig with its avatar; destroyed after the test.
    Vezod::GameObject& Humanoid(Avatar*& avatar);
    // A clip walking its root motion along +x by distance a second (looping)
    // and, on a humanoid, bending the spine with its first muscle.
    AnimationClip& Walk(const char* name, float distance, bool humanoid);

    void TearDown() override;

    AnimationScene scene;
    std::vector<Vezod::GameObject*> m_Rigs;
};
}  // namespace animatortest
