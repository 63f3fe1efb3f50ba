// The override controller over a text-made base: effective, override and
// original clip lists with null, missing and replaced overrides; lookups and
// changes by name; the cleanup; a chain of two override controllers with the
// change of the base travelling down it; loops refused when set and cut when
// loaded; the stored form laid out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Animator/Support/ControllerText.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kTwoStates = R"(
param Speed float 0
clip 1.0
clip 1.0
clip 1.0
state Walk
  tree 0
    leaf 0
  end
state Run
  tree 0
    1d Speed 1,2 0,1
    leaf 1
    leaf 2
  end
transition Walk Run gt Speed 0.5
default Walk
)";

class OverrideControllerTest : public AnimationTest
{
public:
    OverrideControllerTest()
    {
        walk = &scene.MakeClip("Walk", 0, false);
        run = &scene.MakeClip("Run", 0, false);
        sprint = &scene.MakeClip("Sprint", 0, false);
        std::unique_ptr<animatortest::TextController> text = animatortest::ControllerFromText(kTwoStates);
        base = static_cast<AnimatorController*>(Object::Produce(kAnimatorControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        base->SetName("Base");
        AnimationClipVector clips;
        clips.push_back(PPtr<AnimationClip>(walk));
        clips.push_back(PPtr<AnimationClip>(run));
        // The same clip twice: overrides apply per name.
        clips.push_back(PPtr<AnimationClip>(run));
        base->SetRuntimeData(text->constant, text->tos, clips);
        base->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Objects.push_back(base);
    }
    ~OverrideControllerTest() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer((*it)->GetInstanceID()))
                DestroySingleObject(object);
    }

    AnimatorOverrideController& MakeOverride(const char* name, RuntimeAnimatorController* on)
    {
        AnimatorOverrideController* controller = static_cast<AnimatorOverrideController*>(
            Object::Produce(kAnimatorOverrideControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName(name);
        m_Objects.push_back(controller);
        if (on != nullptr)
        {
            EXPECT_TRUE(controller->SetAnimatorController(on));
        }
        return *controller;
    }
    FieldProbe& Probe()
    {
        std::string error;
        FieldProbe* probe = static_cast<FieldProbe*>(AddComponent(scene.MakeObject("User"), kFieldProbeClassID, nullptr, &error));
        EXPECT_NE(probe, nullptr) << error;
        return *probe;
    }
    static std::vector<int> IDs(const AnimationClipVector& clips)
    {
        std::vector<int> ids;
        for (const PPtr<AnimationClip>& clip : clips)
            ids.push_back(clip.GetInstanceID());
        return ids;
    }

    AnimationClip* walk = nullptr;
    AnimationClip* run = nullptr;
    AnimationClip* sprint = nullptr;
    AnimatorController* base = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(OverrideControllerTest, WithoutABaseEverythingIsEmpty)
{
    AnimatorOverrideController& over = MakeOverride("Alone", nullptr);
    AnimationClipOverride pair;
    pair.m_OriginalClip = walk;
    pair.m_OverrideClip = sprint;
    over.m_Clips.push_back(pair);
    EXPECT_TRUE(over.GetAnimationClips().empty());
    EXPECT_EQ(over.GetAsset(), nullptr);
    EXPECT_EQ(over.StringFromID(1), "");
    EXPECT_TRUE(over.GetBehaviours().empty());
    EXPECT_EQ(over.GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(over.m_Clips.empty()) << "building without a base empties the pairs";
    EXPECT_EQ(AnimatorOverrideController::GetEffectiveController(&over), nullptr);
}

TEST_F(OverrideControllerTest, ClipListsAndLookupsByName)
{
    AnimatorOverrideController& over = MakeOverride("Over", base);
    EXPECT_EQ(over.GetAsset(), base->GetAsset());
    EXPECT_EQ(over.StringFromID(kinetra::processCRC32("Speed")), "Speed");
    over.SetClip("Run", PPtr<AnimationClip>(sprint));
    ASSERT_EQ(over.m_Clips.size(), 1u);
    // Both entries of the run clip play the sprint.
    EXPECT_EQ(IDs(over.GetAnimationClips()), (std::vector<int>{walk->GetInstanceID(), sprint->GetInstanceID(), sprint->GetInstanceID()}));
    EXPECT_EQ(over.GetClip("Run", true), PPtr<AnimationClip>(sprint));
    EXPECT_EQ(over.GetClip(PPtr<AnimationClip>(run), false), PPtr<AnimationClip>(sprint));
    EXPECT_EQ(over.GetClip("Walk", true), PPtr<AnimationClip>(walk));
    EXPECT_EQ(over.GetClip("Missing", true), PPtr<AnimationClip>());
    EXPECT_EQ(over.GetOriginalClip("Run"), PPtr<AnimationClip>(run));
    EXPECT_EQ(over.GetOriginalClip("run"), PPtr<AnimationClip>()) << "names compare exactly";

    // A null override: the original plays, the stored override is null.
    over.SetClip(PPtr<AnimationClip>(walk), PPtr<AnimationClip>());
    EXPECT_EQ(over.GetClip("Walk", true), PPtr<AnimationClip>(walk));
    EXPECT_EQ(over.GetClip("Walk", false), PPtr<AnimationClip>());
    EXPECT_EQ(over.GetAnimationClips()[0], PPtr<AnimationClip>(walk));
    EXPECT_EQ(IDs(over.GetOverrideClips()), (std::vector<int>{0, sprint->GetInstanceID(), sprint->GetInstanceID()}));

    // A deleted override: the original plays.
    scene.Destroy(*sprint);
    EXPECT_EQ(over.GetAnimationClips()[1], PPtr<AnimationClip>(run));
    EXPECT_EQ(over.GetClip("Run", true), PPtr<AnimationClip>(run));

    // The bindings are built lazily over the effective clips.
    VezodEngine::Animation::AnimationSetBindings* bindings = over.GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->animationSet->m_ClipCount, 3u);
    EXPECT_EQ(over.GetAnimationSetBindings(), bindings);
}

TEST_F(OverrideControllerTest, ChangesTellTheUsersOnlyWhenSomethingChanged)
{
    AnimatorOverrideController& over = MakeOverride("Over", base);
    FieldProbe& probe = Probe();
    UserListNode node(&probe);
    over.GetObjectUsers().AddUser(node);
    over.SetClip("Nobody", PPtr<AnimationClip>(sprint));
    EXPECT_TRUE(over.m_Clips.empty());
    EXPECT_EQ(probe.controllerMessages, 0);
    over.SetClip("Run", PPtr<AnimationClip>(sprint));
    EXPECT_EQ(probe.controllerMessages, 1);
    EXPECT_TRUE(over.SetAnimatorController(base)) << "the current base";
    EXPECT_EQ(probe.controllerMessages, 1);
    node.Clear();
}

// Only pairs whose two clips exist and whose original's name the base uses
// stay; the users are told in every case.
TEST_F(OverrideControllerTest, CleanupKeepsTheUsablePairs)
{
    AnimationClip& stray = scene.MakeClip("Stray", 0, false);
    AnimationClip& gone = scene.MakeClip("Gone", 0, false);
    AnimatorOverrideController& over = MakeOverride("Over", base);
    const AnimationClipOverride pairs[] = {
        {PPtr<AnimationClip>(walk), PPtr<AnimationClip>(sprint)},   // kept
        {PPtr<AnimationClip>(run), PPtr<AnimationClip>()},          // no override
        {PPtr<AnimationClip>(&stray), PPtr<AnimationClip>(sprint)}, // not the base's
        {PPtr<AnimationClip>(run), PPtr<AnimationClip>(&gone)},     // override deleted
        {PPtr<AnimationClip>(), PPtr<AnimationClip>(sprint)},       // no original
    };
    for (const AnimationClipOverride& pair : pairs)
        over.m_Clips.push_back(pair);
    scene.Destroy(gone);
    FieldProbe& probe = Probe();
    UserListNode node(&probe);
    over.GetObjectUsers().AddUser(node);
    over.PerformOverrideClipListCleanup();
    ASSERT_EQ(over.m_Clips.size(), 1u);
    EXPECT_EQ(over.m_Clips[0].m_OriginalClip, PPtr<AnimationClip>(walk));
    EXPECT_EQ(probe.controllerMessages, 1);
    over.PerformOverrideClipListCleanup();
    EXPECT_EQ(over.m_Clips.size(), 1u);
    EXPECT_EQ(probe.controllerMessages, 2);
    node.Clear();
}

// B on A on the base: B's originals are A's effective clips, and a change of
// the base travels to A, then to B and B's users.
TEST_F(OverrideControllerTest, AChainOfOverrides)
{
    AnimatorOverrideController& a = MakeOverride("A", base);
    AnimatorOverrideController& b = MakeOverride("B", &a);
    a.SetClip("Walk", PPtr<AnimationClip>(sprint));
    b.SetClip("Run", PPtr<AnimationClip>(walk));
    EXPECT_EQ(AnimatorOverrideController::GetEffectiveController(&b), base);
    EXPECT_EQ(IDs(b.GetOriginalClips()), IDs(a.GetAnimationClips()));
    EXPECT_EQ(IDs(b.GetAnimationClips()), (std::vector<int>{sprint->GetInstanceID(), walk->GetInstanceID(), walk->GetInstanceID()}));
    EXPECT_EQ(b.GetAsset(), base->GetAsset());
    ASSERT_NE(a.GetAnimationSetBindings(), nullptr);
    ASSERT_NE(b.GetAnimationSetBindings(), nullptr);

    FieldProbe& probe = Probe();
    UserListNode node(&probe);
    b.GetObjectUsers().AddUser(node);
    // The clip's users include the base and A (once per entry of the clip in
    // their lists): each passes the change down to B's users.
    run->SetName("Jog");
    EXPECT_GE(probe.controllerMessages, 1);
    // Renamed, the run clip no longer matches B's override by name.
    EXPECT_EQ(b.GetClip("Run", true), PPtr<AnimationClip>());
    EXPECT_EQ(IDs(b.GetAnimationClips())[1], walk->GetInstanceID()) << "pairs go by the original clip, not its name";
    node.Clear();
}

// A loop is refused when set; one stored in files is cut at awake with one
// error, and no walk runs for ever meanwhile.
TEST_F(OverrideControllerTest, LoopsAreRefusedAndCut)
{
    AnimatorOverrideController& a = MakeOverride("A", base);
    AnimatorOverrideController& b = MakeOverride("B", &a);
    {
        LogCapture log;
        EXPECT_FALSE(a.SetAnimatorController(&b));
        EXPECT_FALSE(a.SetAnimatorController(&a));
        ASSERT_EQ(log.Errors().size(), 2u);
        EXPECT_EQ(log.Errors()[0], "AnimatorOverrideController 'A' cannot be built on 'B': that controller is built on this one");
        EXPECT_EQ(a.GetAnimatorController(), PPtr<RuntimeAnimatorController>(base));
    }
    // As files can store them: A on B and B on A.
    a.m_Controller = PPtr<RuntimeAnimatorController>(&b);
    EXPECT_EQ(AnimatorOverrideController::GetEffectiveController(&a), nullptr);
    EXPECT_EQ(a.GetAsset(), nullptr);
    EXPECT_TRUE(a.GetAnimationClips().empty());
    EXPECT_EQ(b.StringFromID(1), "");
    a.OnInvalidateAnimatorController();
    LogCapture log;
    a.AwakeFromLoad(kDefaultAwakeFromLoad);
    b.AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0],
              "AnimatorOverrideController 'A' is built on a chain of override controllers that comes back to it; its base controller is "
              "cleared");
    EXPECT_EQ(a.GetAnimatorController().GetInstanceID(), 0);
    EXPECT_EQ(b.GetAnimatorController(), PPtr<RuntimeAnimatorController>(&a));
}

// Name, the base reference, the count and the pairs' references; nothing
// after them. References carry instance IDs outside files.
TEST_F(OverrideControllerTest, StoredForm)
{
    AnimatorOverrideController& over = MakeOverride("O", base);
    over.SetClip("Run", PPtr<AnimationClip>(sprint));
    const std::vector<uint8_t> bytes = WriteStored<false>(over);
    ASSERT_EQ(bytes.size(), 8u + 12u + 4u + 24u);
    int32_t id = 0;
    std::memcpy(&id, &bytes[8], 4);
    EXPECT_EQ(id, base->GetInstanceID());
    std::memcpy(&id, &bytes[20], 4);
    EXPECT_EQ(id, 1);
    std::memcpy(&id, &bytes[24], 4);
    EXPECT_EQ(id, run->GetInstanceID());
    std::memcpy(&id, &bytes[36], 4);
    EXPECT_EQ(id, sprint->GetInstanceID());

    AnimatorOverrideController& swapped = MakeOverride("", nullptr);
    ASSERT_TRUE(ReadStored<true>(WriteStored<true>(over), swapped));
    EXPECT_EQ(WriteStored<false>(swapped), bytes);
    AnimatorOverrideController& tolerant = MakeOverride("", nullptr);
    ASSERT_TRUE(ReadTolerantly(tolerant, StoreObject(over)));
    EXPECT_EQ(WriteStored<false>(tolerant), bytes);
    tolerant.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(tolerant.GetClip("Run", true), PPtr<AnimationClip>(sprint));
}
}  // namespace
