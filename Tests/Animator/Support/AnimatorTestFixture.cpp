/*
 * Fixture methods that forward to the scene builders with the fixture's own scene, and that look
 * after the humanoid rigs. Rigs are tracked in m_Rigs and destroyed in TearDown, while the avatars
 * made for them are kept by the scene.
 */
#include "Tests/Animator/Support/AnimatorTestFixture.h"

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Tests/Animator/Support/HumanoidRig.h"

namespace animatortest
{
AnimationClip& AnimatorTest::Clip(const char* name, const std::vector<animtool::DenseCurve>& dense, const std::vector<float>& constants,
                                  const std::vector<VezodEngine::Animation::GenericBinding>& bindings,
                                  const std::vector<std::pair<int, int>>& muscles, bool loop)
{
    return MakeClip(scene, name, dense, constants, bindings, muscles, loop);
}

Vezod::GameObject& AnimatorTest::Humanoid(Avatar*& avatar)
{
    Vezod::GameObject& rig = BuildRig(HumanoidJoints());
    // Listed before the avatar is built, since that step can throw and the rig would otherwise be
    // missed by TearDown.
    m_Rigs.push_back(&rig);
    avatar = &MakeHumanoidAvatar(scene, rig);
    return rig;
}

AnimationClip& AnimatorTest::Walk(const char* name, float distance, bool humanoid)
{
    return MakeWalk(scene, name, distance, humanoid);
}

void AnimatorTest::TearDown()
{
    for (Vezod::GameObject* rig : m_Rigs)
        DestroyRig(*rig);
    // Emptied so that no pointer to a destroyed rig stays behind.
    m_Rigs.clear();
}

AnimatorController& AnimatorTest::OneClip(AnimationClip& clip)
{
    return MakeOneClipController(scene, clip);
}
}  // namespace animatortest
