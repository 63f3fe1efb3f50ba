/*
 * Drives an animation component through playing, fading, queueing, stopping, changes of its clip
 * list, activation and loading. Playback tests set the game time, update the component to it, and
 * then look at states, queue entries, captured messages or the actor's x. The sliding clip makes x
 * ten times the clip time, so a position shows which time was sampled. Queued plays work on clones
 * that wait, start, end and are destroyed in separate updates, so the order of the time steps
 * matters. The last tests write the component's fields in a chosen version and read them into
 * fresh components.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ComponentTest : public AnimationTest
{
protected:
    // x from 0 to 10 over one second, linearly.
    AnimationClip& Slide(const char* name, int wrapMode)
    {
        AnimationClip& clip = scene.MakeClip(name, wrapMode);
        // With both slopes equal to the rise of 10 per second the curve is a straight line, so x
        // is 10 times the clip time: 0.25 gives 2.5.
        const Vector3f slope(10, 0, 0);
        AddPositionCurve(clip, "", {MakeKey(0.0f, Vector3f(0, 0, 0), slope, slope), MakeKey(1.0f, Vector3f(10, 0, 0), slope, slope)});
        return clip;
    }
    // The game time moves to t (enabling a state reads it), then the
    // component updates to it.
    void At(Animation& animation, double t)
    {
        scene.Time().SetTime(t);
        animation.UpdateAnimation(t);
    }
    // Makes the actor on the first call and returns the same one afterwards, so X reads the object
    // the component was added to.
    Vezod::GameObject& Actor() { return m_Actor != nullptr ? *m_Actor : *(m_Actor = &scene.MakeObject("Actor")); }
    float X() { return QueryTransform(Actor())->GetLocalPosition().x; }
    static int Count(const LogCapture& log, const std::string& text)
    {
        int count = 0;
        for (const CapturedLog& entry : log.Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    Vezod::GameObject* m_Actor = nullptr;
};

TEST_F(ComponentTest, AClipThatIsNotLegacyMakesNoStateAndIsReportedAtEveryBuild)
{
    AnimationClip& clip = scene.MakeClip("Modern", kWrapModeLoop, false);
    Animation& animation = scene.AddAnimation(Actor(), {&clip});
    // Capturing begins after the component is set up, so the count below covers just the calls
    // made from here on.
    LogCapture log;
    EXPECT_EQ(animation.GetStateCount(), 0);
    EXPECT_EQ(animation.GetState("Modern"), nullptr);
    EXPECT_EQ(animation.GetClipCount(), 1);
    EXPECT_FALSE(animation.Play(Animation::kPlayModeStopSameLayer));
    // A build that made no state does not settle the matter: later calls try again, and the
    // message comes back, three times in this sequence.
    EXPECT_EQ(Count(log, "The AnimationClip 'Modern' used by the Animation component 'Actor' must be marked as Legacy."), 3);
    EXPECT_TRUE(log.Contains("Default clip could not be found in attached animations list."));
}

TEST_F(ComponentTest, PlayWithoutADefaultClipIsSilent)
{
    Animation& animation = scene.AddAnimation(Actor(), {});
    LogCapture log;
    EXPECT_FALSE(animation.Play(Animation::kPlayModeStopSameLayer));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ComponentTest, CrossFadesOfAThousandthActAtOnceAndLongerOnesFade)
{
    struct Case
    {
        float fade;
        bool instant;
    };
    // The limit is inclusive: 0.001 still switches at once, 0.0011 already fades.
    const Case cases[] = {{0.0f, true}, {0.001f, true}, {0.0011f, false}, {0.5f, false}};
    for (const Case& c : cases)
    {
        Vezod::GameObject& object = scene.MakeObject("Fader");
        Animation& animation = scene.AddAnimation(object, {&Slide("A", kWrapModeLoop), &Slide("B", kWrapModeLoop)});
        animation.Play("A", Animation::kPlayModeStopSameLayer);
        animation.CrossFade("B", c.fade, Animation::kPlayModeStopSameLayer);
        AnimationState& a = *animation.GetState("A");
        AnimationState& b = *animation.GetState("B");
        EXPECT_TRUE(b.GetEnabled());
        // No update has run yet, so a real fade shows its starting weights, B at 0 and A at 1,
        // while an instant one has already reached 1 and 0.
        EXPECT_EQ(b.GetWeight(), c.instant ? 1.0f : 0.0f) << c.fade;
        EXPECT_EQ(a.GetEnabled(), !c.instant) << c.fade;
        EXPECT_EQ(a.GetWeight(), c.instant ? 0.0f : 1.0f) << c.fade;
        // In a real fade the old state must stay enabled to be blended, so it is marked to stop
        // when its weight runs out rather than switched off.
        EXPECT_EQ(a.GetStopWhenFadedOut(), !c.instant) << c.fade;
        EXPECT_EQ(b.GetFadeOutLength(), c.fade);
    }
}

TEST_F(ComponentTest, PlayQueuedStartsTheCloneWhenItsLayerHasNothingLeft)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Walk", kWrapModeOnce), &Slide("Jump", kWrapModeOnce)});
    animation.Play("Walk", Animation::kPlayModeStopSameLayer);
    animation.Play("Jump", Animation::kPlayModeQueue);
    ASSERT_EQ(animation.GetQueuedAnimations().size(), 1u);
    // Refers into the queue itself, so it is used up before the update that starts the clone and
    // removes the entry.
    const Animation::QueuedAnimation& entry = animation.GetQueuedAnimations()[0];
    EXPECT_EQ(entry.state->GetName(), "Jump - Queued Clone");
    EXPECT_EQ(entry.state->GetParentName(), "Jump");
    EXPECT_EQ(entry.fadeTime, 0.0f);
    EXPECT_EQ(entry.playMode, Animation::kPlayModeStopSameLayer);
    EXPECT_FALSE(entry.state->GetEnabled());
    At(animation, 0.5);
    EXPECT_FALSE(animation.IsPlaying("Jump"));
    At(animation, 1.1);
    // IsPlaying finds the clone through its parent name, while GetState returns the source state
    // under the plain name, hence the two different answers.
    EXPECT_TRUE(animation.IsPlaying("Jump")) << "Walk has ended: the clone plays";
    EXPECT_FALSE(animation.GetState("Jump")->GetEnabled()) << "the source state stays as it was";
    EXPECT_TRUE(animation.GetQueuedAnimations().empty());
    // The clone plays out and is destroyed the update after.
    const int withClone = animation.GetStateCount();
    // The clone began at 1.1 and lasts one second, so it has ended at 2.2; the update at 2.3 then
    // removes it.
    At(animation, 2.2);
    At(animation, 2.3);
    EXPECT_EQ(animation.GetStateCount(), withClone - 1);
    EXPECT_FALSE(animation.IsPlaying("Jump"));
}

TEST_F(ComponentTest, AQueuedEntryWaitsForTheRemainingTimeOfItsLayer)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Once", kWrapModeOnce), &Slide("Loop", kWrapModeLoop), &Slide("Next", kWrapModeOnce)});
    // Behind a loop: never, until the loop is stopped.
    animation.Play("Loop", Animation::kPlayModeStopSameLayer);
    // The 0.2 is both the fade and the lead: the entry starts once the time left on its layer has
    // dropped to it.
    animation.QueueCrossFade("Next", 0.2f, Animation::kQueueModeCompleteOthers, Animation::kPlayModeStopSameLayer);
    for (double t = 0.5; t < 5.0; t += 0.5)
        At(animation, t);
    EXPECT_FALSE(animation.IsPlaying("Next"));
    animation.Stop("Loop");
    At(animation, 5.1);
    EXPECT_TRUE(animation.IsPlaying("Next"));

    // Behind a once state with 0.5 s left: when the rest drops to the fade.
    animation.Stop();
    animation.Play("Once", Animation::kPlayModeStopSameLayer);
    // The game time is 5.1 here, so the clip time is 0.75 at 5.35 and 0.85 at 5.45. That leaves
    // 0.25 and then 0.15, on either side of the fade of 0.2.
    animation.GetState("Once")->SetTime(0.5f);
    animation.QueueCrossFade("Next", 0.2f, Animation::kQueueModeCompleteOthers, Animation::kPlayModeStopSameLayer);
    At(animation, 5.35);
    EXPECT_FALSE(animation.IsPlaying("Next")) << "0.25 s left";
    At(animation, 5.45);
    EXPECT_TRUE(animation.IsPlaying("Next")) << "0.15 s left";
}

// With play mode 4 an entry waits for the longest-running state of every
// layer; with play mode 0 only for the states of its own layer.
TEST_F(ComponentTest, AnEntryThatStopsAllLayersWaitsForEveryLayer)
{
    struct Case
    {
        int playMode;
        bool startsAtOnce;
    };
    for (const Case& c : {Case{Animation::kPlayModeStopAll, false}, Case{Animation::kPlayModeStopSameLayer, true}})
    {
        Vezod::GameObject& object = scene.MakeObject("Layered");
        Animation& animation = scene.AddAnimation(object, {&Slide("Upper", kWrapModeOnce), &Slide("Next", kWrapModeOnce)});
        // The case before leaves the game time at 0.85; it has to be back at 0 before Play reads
        // it, or the remaining times below would not hold.
        scene.Time().SetTime(0.0);
        // Puts Upper on a layer of its own, so that Next, still on layer 0, has nothing of its own
        // layer to wait for.
        animation.GetState("Upper")->SetLayer(1);
        animation.Play("Upper", Animation::kPlayModeStopSameLayer);
        animation.QueueCrossFade("Next", 0.2f, Animation::kQueueModeCompleteOthers, c.playMode);
        // Layer 0 has nothing running; layer 1 has 0.75 s left, then 0.25 s.
        scene.Time().SetTime(0.25);
        animation.UpdateAnimation(0.25);
        EXPECT_EQ(c.startsAtOnce, animation.IsPlaying("Next")) << c.playMode;
        scene.Time().SetTime(0.75);
        animation.UpdateAnimation(0.75);
        EXPECT_EQ(c.startsAtOnce, animation.IsPlaying("Next")) << c.playMode << ": 0.25 s left on layer 1";
        scene.Time().SetTime(0.85);
        animation.UpdateAnimation(0.85);
        EXPECT_TRUE(animation.IsPlaying("Next")) << c.playMode << ": 0.15 s left on layer 1";
        EXPECT_EQ(c.playMode == Animation::kPlayModeStopAll, animation.GetState("Upper")->GetStopWhenFadedOut())
            << c.playMode << ": stopping all layers fades the other layer out";
    }
}

TEST_F(ComponentTest, QueueingToPlayNowStartsAtOnceAndDropsTheLayersEntries)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Loop", kWrapModeLoop), &Slide("Next", kWrapModeOnce)});
    animation.Play("Loop", Animation::kPlayModeStopSameLayer);
    AnimationState* waiting = animation.QueueCrossFade("Next", 0.0f, Animation::kQueueModeCompleteOthers, Animation::kPlayModeStopSameLayer);
    AnimationState* now = animation.QueueCrossFade("Next", 0.0f, Animation::kQueueModePlayNow, Animation::kPlayModeStopSameLayer);
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->GetEnabled());
    EXPECT_TRUE(animation.GetQueuedAnimations().empty());
    // Playing now clears the entries waiting on the layer. Their clones are marked for cleanup but
    // exist until the next update, so the pointer may still be read here and not after it.
    EXPECT_TRUE(waiting->ShouldCleanup());
    At(animation, 0.1);
    EXPECT_EQ(animation.GetStateCount(), 3) << "the dropped clone is destroyed";
}

TEST_F(ComponentTest, StopEmptiesTheQueueButKeepsTheWaitingClones)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Loop", kWrapModeLoop), &Slide("Next", kWrapModeOnce)});
    animation.Play("Loop", Animation::kPlayModeStopSameLayer);
    animation.Play("Next", Animation::kPlayModeQueue);
    animation.Play("Next", Animation::kPlayModeQueue);
    // Two states for the clips plus a clone per call: queueing the same name twice gives two
    // clones.
    EXPECT_EQ(animation.GetStateCount(), 4);
    animation.Stop();
    EXPECT_TRUE(animation.GetQueuedAnimations().empty());
    // An entry and its clone are separate: the queue is empty, yet the four states are all still
    // there.
    EXPECT_EQ(animation.GetStateCount(), 4);
    EXPECT_FALSE(animation.IsPlaying());
}

TEST_F(ComponentTest, RemovingAQueuedClipDropsItsClonesAndTheirEntries)
{
    AnimationClip& next = Slide("Next", kWrapModeOnce);
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Loop", kWrapModeLoop), &next});
    animation.Play("Loop", Animation::kPlayModeStopSameLayer);
    animation.Play("Next", Animation::kPlayModeQueue);
    At(animation, 0.1);
    animation.RemoveClip(next);
    EXPECT_TRUE(animation.GetQueuedAnimations().empty());
    EXPECT_EQ(animation.GetStateCount(), 1);
    // Updates after it touch no destroyed state (the sanitizer watches).
    animation.Stop("Loop");
    At(animation, 0.2);
    At(animation, 0.3);
    EXPECT_EQ(animation.GetClipCount(), 1);

    // A clip that is not in the list changes nothing.
    AnimationClip& stranger = Slide("Stranger", kWrapModeLoop);
    animation.RemoveClip(stranger);
    EXPECT_EQ(animation.GetStateCount(), 1);
    animation.RemoveClip("Nothing");
    EXPECT_EQ(animation.GetStateCount(), 1);
}

TEST_F(ComponentTest, AStateThatStopsShowsItsFinalPoseOnce)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Once", kWrapModeOnce)});
    animation.Play("Once", Animation::kPlayModeStopSameLayer);
    At(animation, 0.9);
    EXPECT_NEAR(X(), 9.0f, 1e-4f);
    // The clip ended at 1, between two updates. Without a final write the actor would stay at 9,
    // the last pose sampled before the end.
    At(animation, 1.05);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_NEAR(X(), 10.0f, 1e-4f) << "the end of the clip, shown in the update in which it stopped";
    // The clip gives x between 0 and 10, so -1 would not survive a further write.
    QueryTransform(Actor())->SetLocalPosition(Vector3f(-1, 0, 0));
    At(animation, 1.2);
    EXPECT_EQ(X(), -1.0f) << "nothing plays, nothing is written";
}

TEST_F(ComponentTest, MessagesForNamesAndStatesOfOthers)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Walk", kWrapModeLoop)});
    Vezod::GameObject& other = scene.MakeObject("Other");
    Animation& stranger = scene.AddAnimation(other, {&Slide("Run", kWrapModeLoop)});
    AnimationState& foreign = *stranger.GetState("Run");
    LogCapture log;
    animation.CrossFade("Fly", 0.1f, Animation::kPlayModeStopSameLayer);
    animation.Blend("Fly", 1.0f, 0.1f);
    EXPECT_EQ(animation.QueueCrossFade("Fly", 0.1f, 0, 0), nullptr);
    EXPECT_EQ(Count(log, "The animation state Fly could not be played because it couldn't be found!\nPlease attach an animation clip with "
                         "the name 'Fly' or call this function only for existing animations."),
              3);
    // These overloads take the state itself, so the check is for ownership: a state of another
    // component is refused before it is enabled.
    animation.CrossFade(foreign, 0.1f, Animation::kPlayModeStopSameLayer, true);
    animation.Blend(foreign, 1.0f, 0.1f);
    EXPECT_EQ(animation.QueueCrossFade(foreign, 0.1f, 0, 0), nullptr);
    EXPECT_EQ(Count(log, "The animation state Run could not be played because it is not attached to the animation component!\nYou have to "
                         "provide an animation state that is attached to the same animation component."),
              3);
    EXPECT_FALSE(foreign.GetEnabled());
    // Silent for names nothing has.
    const size_t before = log.Entries().size();
    animation.Stop("Fly");
    animation.Rewind("Fly");
    EXPECT_FALSE(animation.IsPlaying("Fly"));
    EXPECT_EQ(animation.GetState("Fly"), nullptr);
    EXPECT_EQ(log.Entries().size(), before);
}

TEST_F(ComponentTest, StatesOfALayerAreOrderedByNameTheGreaterFirst)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Walk", kWrapModeLoop), &Slide("Idle", kWrapModeLoop)});
    // Queueing makes the clone at once, whether or not anything is playing, so there are now two
    // states on the Walk clip.
    animation.Play("Walk", Animation::kPlayModeQueue);
    animation.GetState("Idle")->SetLayer(1);
    animation.SortAnimationStates();
    std::vector<std::string> order;
    for (const AnimationState* state : animation.GetAnimationStates())
        order.push_back(state->GetName());
    // The higher layer comes first. Within layer 0 the longer name is the greater one, because
    // Walk is its prefix, so the clone precedes its source.
    EXPECT_EQ(order, (std::vector<std::string>{"Idle", "Walk - Queued Clone", "Walk"}));
    // The clone now comes first among the default clip's states.
    animation.Stop();
    animation.Play(Animation::kPlayModeStopSameLayer);
    // Index 1 is the clone. Play without a name takes the first state in the sorted list that uses
    // the default clip, not the state bearing the clip's name.
    EXPECT_TRUE(animation.GetAnimationStates()[1]->GetEnabled());
    EXPECT_FALSE(animation.GetState("Walk")->GetEnabled());
}

TEST_F(ComponentTest, SetClipsLeavesStatesAndAddClipWithANewNamePlaysACopy)
{
    AnimationClip& walk = Slide("Walk", kWrapModeLoop);
    Animation& animation = scene.AddAnimation(Actor(), {&walk});
    ASSERT_EQ(animation.GetStateCount(), 1);
    animation.SetClips({});
    // Replacing the clip list by an empty one does not remove states that were already made.
    EXPECT_EQ(animation.GetStateCount(), 1);
    // The widest int bounds keep the whole clip. The lowest int is written as a subtraction
    // because 2147483648 does not fit an int.
    animation.AddClip(walk, "Stroll", -2147483647 - 1, 2147483647, false);
    AnimationState* stroll = animation.GetState("Stroll");
    ASSERT_NE(stroll, nullptr);
    ASSERT_NE(stroll->GetClip(), nullptr);
    EXPECT_NE(stroll->GetClip(), &walk);
    EXPECT_STREQ(stroll->GetClip()->GetName(), "Stroll");
    EXPECT_STREQ(walk.GetName(), "Walk");
    EXPECT_EQ(stroll->GetClip()->GetPositionCurves().size(), 1u);
    EXPECT_EQ(animation.GetClipWithNameSerialized("Stroll"), stroll->GetClip());
    animation.Play("Stroll", Animation::kPlayModeStopSameLayer);
    At(animation, 0.25);
    EXPECT_NEAR(X(), 2.5f, 1e-4f);
    // The component made this copy, not the scene, so the test destroys it itself, after its last
    // use.
    scene.Destroy(*stroll->GetClip());
}

TEST_F(ComponentTest, SetWrapModeReachesEveryState)
{
    AnimationClip& own = Slide("Own", kWrapModePingPong);
    Animation& animation = scene.AddAnimation(Actor(), {&own, &Slide("Plain", kWrapModeDefault)});
    EXPECT_EQ(animation.GetState("Own")->GetWrapMode(), kWrapModePingPong);
    EXPECT_EQ(animation.GetState("Plain")->GetWrapMode(), kWrapModeDefault);
    animation.SetWrapMode(kWrapModeClampForever);
    EXPECT_EQ(animation.GetState("Own")->GetWrapMode(), kWrapModeClampForever);
    EXPECT_EQ(animation.GetState("Plain")->GetWrapMode(), kWrapModeClampForever);
}

TEST_F(ComponentTest, AwakeModesDecideWhetherTheDefaultClipPlays)
{
    struct Case
    {
        AwakeFromLoadMode mode;
        bool plays;
    };
    // The modes are bits: the threaded flag alone does not start the default clip, but together
    // with the flag for loading from disk it does.
    const Case cases[] = {{kDefaultAwakeFromLoad, false},
                          {static_cast<AwakeFromLoadMode>(kDidLoadFromDisk | kDidLoadThreaded), true},
                          {kInstantiateOrCreateFromCodeAwakeFromLoad, true},
                          {kActivateAwakeFromLoad, true},
                          {kDidLoadThreaded, false}};
    for (const Case& c : cases)
    {
        Vezod::GameObject& object = scene.MakeObject("Awake");
        Animation& animation = scene.AddAnimation(object, {&Slide("Walk", kWrapModeLoop), &Slide("Run", kWrapModeLoop)});
        animation.SetPlayAutomatically(true);
        animation.Play("Run", Animation::kPlayModeStopSameLayer);
        // On layer 3 Run would outlast a play that stops just the default clip's own layer, so its
        // end proves that all layers were stopped.
        animation.GetState("Run")->SetLayer(3);
        animation.AwakeFromLoad(c.mode);
        EXPECT_EQ(animation.IsPlaying("Walk"), c.plays) << c.mode;
        // The default clip plays with play mode 4: other layers stop too.
        EXPECT_EQ(animation.IsPlaying("Run"), !c.plays) << c.mode;
    }
}

TEST_F(ComponentTest, DeactivationStopsEverythingAndActivationPlaysAgain)
{
    Animation& animation = scene.AddAnimation(Actor(), {&Slide("Walk", kWrapModeLoop)}, true);
    ASSERT_TRUE(animation.IsPlaying("Walk"));
    At(animation, 0.4);
    EXPECT_FALSE(animation.GetBoundCurves().empty());
    Actor().SetSelfActive(false);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_EQ(animation.GetState("Walk")->GetTime(), 0.0);
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    EXPECT_TRUE(animation.IsInManager()) << "it stays linked; its stopped states do nothing";
    Actor().SetSelfActive(true);
    EXPECT_TRUE(animation.IsPlaying("Walk"));
}

// The component's stored layout, written by the test in any version.
struct StoredAnimation
{
    int version = 3;
    PPtr<Vezod::GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<AnimationClip> clip;
    std::vector<PPtr<AnimationClip> > clips;
    int wrapMode = kWrapModeLoop;
    bool playAutomatically = false;
    bool animatePhysics = true;
    const char* physicsName = "m_AnimatePhysics";
    bool hasCullingType = true;
    int cullingType = 0;
    // Null leaves the old visibility flag out of the stored form altogether.
    const char* visibleName = nullptr;
    bool onlyIfVisible = false;

    static const char* GetTypeString() { return "Animation"; }
    // The order of the calls is the order of the bytes, and reads without names go by position, so
    // it must match the order the component reads in.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(clip, "m_Animation");
        transfer.Transfer(clips, "m_Animations");
        transfer.Transfer(wrapMode, "m_WrapMode");
        transfer.Transfer(playAutomatically, "m_PlayAutomatically");
        transfer.Transfer(animatePhysics, physicsName);
        if (visibleName != nullptr)
            transfer.Transfer(onlyIfVisible, visibleName);
        // The flags before it are single bytes; padding puts the culling type back on the boundary
        // where the reader looks for it.
        transfer.Align();
        if (hasCullingType)
            transfer.Transfer(cullingType, "m_CullingType");
    }
};

Animation& FreshAnimation()
{
    // Made outside the scene and on no game object, so the caller must destroy it with
    // DestroySingleObject.
    return *static_cast<Animation*>(Object::Produce(kAnimationClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

TEST_F(ComponentTest, StoredCullingTypesOtherThanZeroReadAsRenderers)
{
    struct Case
    {
        int stored;
        int expected;
    };
    // 0 and 1 are kept; a stored 2, 3, 7 or -1 counts as 1, so no value outside the two types
    // reaches the component.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {7, 1}, {-1, 1}};
    for (const Case& c : cases)
    {
        StoredAnimation stored;
        stored.cullingType = c.stored;
        Animation& plain = FreshAnimation();
        ASSERT_TRUE(ReadStored<false>(WriteToBytes<false>(stored), plain));
        EXPECT_EQ(plain.GetCullingType(), c.expected) << c.stored;
        EXPECT_TRUE(plain.GetAnimatePhysics());
        EXPECT_EQ(plain.GetWrapMode(), kWrapModeLoop);
        // The swapped form reverses the byte order. A missed swap would turn 1 into 0x01000000,
        // which still reads as 1 by the rule above, so the wrap mode is checked as well.
        Animation& swapped = FreshAnimation();
        ASSERT_TRUE(ReadStored<true>(WriteToBytes<true>(stored), swapped));
        EXPECT_EQ(swapped.GetCullingType(), c.expected) << c.stored << " swapped";
        EXPECT_EQ(swapped.GetWrapMode(), kWrapModeLoop);
        StoredAnimation tolerant = stored;
        Animation& read = FreshAnimation();
        ASSERT_TRUE(ReadTolerantly(read, StoreLayout(tolerant, "Animation")));
        EXPECT_EQ(read.GetCullingType(), c.expected) << c.stored << " tolerant";
        DestroySingleObject(&plain);
        DestroySingleObject(&swapped);
        DestroySingleObject(&read);
    }
    // The stored form written back keeps the type as read.
    Animation& animation = FreshAnimation();
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    const std::vector<uint8_t> bytes = WriteStored<false>(animation);
    int last = 0;
    // The culling type is the last field, so it fills the last four bytes. They are copied out
    // because their place in the buffer need not suit an int pointer.
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(last, 1);
    DestroySingleObject(&animation);
}

TEST_F(ComponentTest, OlderStoredFormsReadThroughTheirNames)
{
    struct Case
    {
        int version;
        const char* visibleName;
        bool onlyIfVisible;
        bool hasCullingType;
        int cullingType;
        const char* physicsName;
        int expectedCulling;
    };
    // Row by row: the old flag stands in for a missing culling type, true giving 1 and false 0; a
    // stored culling type wins over the flag; the flag and the physics setting are also found
    // under a second name; version 1 keeps its physics setting but its flag is ignored.
    const Case cases[] = {
        {2, "m_AnimateOnlyIfVisible", true, false, 0, "m_AnimatePhysics", 1},
        {2, "m_AnimateOnlyIfVisible", false, false, 0, "m_AnimatePhysics", 0},
        {2, "m_AnimateOnlyIfVisible", true, true, 0, "m_AnimatePhysics", 0},
        {2, "m_AnimateIfVisible", true, false, 0, "m_PlayFixedFrameRate", 1},
        // Only version 2 has the old flag.
        {1, "m_AnimateOnlyIfVisible", true, false, 0, "m_PlayFixedFrameRate", 0},
    };
    for (const Case& c : cases)
    {
        StoredAnimation stored;
        stored.version = c.version;
        stored.visibleName = c.visibleName;
        stored.onlyIfVisible = c.onlyIfVisible;
        stored.hasCullingType = c.hasCullingType;
        stored.cullingType = c.cullingType;
        stored.physicsName = c.physicsName;
        Animation& read = FreshAnimation();
        ASSERT_TRUE(ReadTolerantly(read, StoreLayout(stored, "Animation")));
        EXPECT_EQ(read.GetCullingType(), c.expectedCulling) << c.version << " " << c.visibleName;
        EXPECT_TRUE(read.GetAnimatePhysics()) << c.physicsName;
        EXPECT_EQ(read.GetWrapMode(), kWrapModeLoop);
        DestroySingleObject(&read);
    }
}

TEST_F(ComponentTest, TruncatedStoredComponentsStayInsideTheirBytes)
{
    StoredAnimation stored;
    stored.clips.resize(3);
    const std::vector<uint8_t> bytes = WriteToBytes<false>(stored);
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        Animation& read = FreshAnimation();
        // Even one missing byte must fail the read, since the last field needs its full four
        // bytes.
        EXPECT_FALSE(ReadStored<false>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)), read)) << cut;
        DestroySingleObject(&read);
    }
}
}  // namespace
