// The Animator component: its class and stored form, its defaults, the data
// sets it builds from its avatar and controller and drops when they change,
// the avatar transform it keeps, binding a graph's playable, visibility
// culling by its renderers, statistics and Sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorStoredForm.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Renderers/Renderer.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
const char* const kTwoStates = R"(
param Go trigger
clip 1
clip 1
state Stand
  tree 0
    leaf 0
  end
state Walk
  tree 0
    leaf 1
  end
transition Stand Walk duration 0 if Go
default Stand
)";

// MakeWalker is not part of the setup: root, hip and walk stay null until a test calls it, so a
// test that uses HipX or the clip must call it first. The tests read time off the hip's position:
// x grows by one unit a second and a director frame advances 0.02 s, so ten frames give x 0.2.
class AnimatorComponentTest : public AnimatorTest
{
protected:
    // A walker whose hip the clip slides from x 0 to x 1 over one second.
    void MakeWalker()
    {
        root = &Object("Walker");
        // The object's name is also the path the clip's curve binds to below the root, so renaming
        // one without the other leaves the hip unmoved.
        hip = &Object("Hip", root, Vector3f(0, 1, 0));
        // The pairs are the start and end values of x, y and z. Y stays at the 1 the hip is
        // created with, so a test can tell a written pose from an untouched one by x alone.
        walk = &Clip("Walk", {{0, 1}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
    }
    float HipX() const { return T(*hip).GetLocalPosition().x; }

    Vezod::GameObject* root = nullptr;
    Vezod::GameObject* hip = nullptr;
    AnimationClip* walk = nullptr;
};

// ---------------------------------------------------------------------------
// Class and stored form

TEST_F(AnimatorComponentTest, TheClassIsRegisteredUnderItsIDAndBase)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(kAnimatorClassID);
    ASSERT_NE(nullptr, rtti);
    EXPECT_STREQ("Animator", rtti->className);
    EXPECT_TRUE(Object::IsDerivedFromClassID(kAnimatorClassID, kDirectorPlayerClassID));
    EXPECT_TRUE(Object::IsDerivedFromClassID(kAnimatorClassID, kBehaviourClassID));
}

TEST_F(AnimatorComponentTest, ANewAnimatorHasItsDefaults)
{
    Vezod::GameObject& object = Object("Plain");
    Animator& animator = AddAnimator(object, nullptr);
    EXPECT_EQ(Animator::kCullingNone, animator.GetCullingMode());
    EXPECT_EQ(Animator::kUpdateNormal, animator.GetUpdateMode());
    EXPECT_FALSE(animator.GetApplyRootMotion());
    EXPECT_FALSE(animator.GetLinearVelocityBlending());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    EXPECT_TRUE(animator.GetAllowConstantClipSamplingOptimization());
    EXPECT_EQ(1.0f, animator.GetSpeed());
    EXPECT_TRUE(animator.GetFireEvents());
    EXPECT_TRUE(animator.GetLogWarnings());
    EXPECT_EQ(-1.0f, animator.GetMatchStartTime());
    EXPECT_EQ(Animator::kRecorderOffline, animator.GetRecorderMode());
    // Culling mode 0 is always visible.
    EXPECT_TRUE(animator.IsVisible());
}

// The settings are moved off a new Animator's values first, so a Reset that did nothing fails the
// culling, update, root motion and hierarchy checks, and one that restored too much fails the last
// two.
TEST_F(AnimatorComponentTest, ResetRestoresTheModesAndTheHierarchyFlagOnly)
{
    Vezod::GameObject& object = Object("Plain");
    Animator& animator = AddAnimator(object, nullptr, nullptr, Animator::kCullingAll, Animator::kUpdateFixed);
    animator.SetApplyRootMotion(true);
    animator.SetLinearVelocityBlending(true);
    animator.SetAllowConstantClipSamplingOptimization(false);
    animator.SetHasTransformHierarchy(false);
    animator.Reset();
    EXPECT_EQ(Animator::kCullingNone, animator.GetCullingMode());
    EXPECT_EQ(Animator::kUpdateNormal, animator.GetUpdateMode());
    EXPECT_FALSE(animator.GetApplyRootMotion());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    // Still as set above and the opposite of a new Animator's values: Reset keeps velocity
    // blending and the constant clip option.
    EXPECT_TRUE(animator.GetLinearVelocityBlending());
    EXPECT_FALSE(animator.GetAllowConstantClipSamplingOptimization());
}

TEST_F(AnimatorComponentTest, TheStoredFormRoundTripsInBothByteOrders)
{
    MakeWalker();
    AnimatorController& controller = OneClip(*walk);
    Animator& animator = AddAnimator(*root, &controller, nullptr, Animator::kCullingPose, Animator::kUpdateUnscaled);
    animator.SetApplyRootMotion(true);
    animator.SetAllowConstantClipSamplingOptimization(false);
    for (bool swap : {false, true})
    {
        // The byte order is a template argument, so the loop's run-time flag has to choose between
        // two instantiations for writing, and likewise for reading below.
        const std::vector<uint8_t> bytes = swap ? WriteStored<true>(animator) : WriteStored<false>(animator);
        // A new target in each pass keeps the second byte order from passing on values the first
        // one left behind. It starts without a controller, so the reference found afterwards must
        // have come from the bytes.
        Vezod::GameObject& other = Object("Other");
        Animator& read = AddAnimator(other, nullptr);
        ASSERT_TRUE(swap ? ReadStored<true>(bytes, read) : ReadStored<false>(bytes, read));
        // A missing controller counts as ID 0, so a lost reference shows up as a failed comparison
        // and not as a null dereference.
        EXPECT_EQ(controller.GetInstanceID(), read.GetRuntimeAnimatorController() != nullptr ? read.GetRuntimeAnimatorController()->GetInstanceID() : 0);
        EXPECT_EQ(Animator::kCullingPose, read.GetCullingMode());
        EXPECT_EQ(Animator::kUpdateUnscaled, read.GetUpdateMode());
        EXPECT_TRUE(read.GetApplyRootMotion());
        EXPECT_FALSE(read.GetAllowConstantClipSamplingOptimization());
        EXPECT_TRUE(read.GetHasTransformHierarchy());
    }
}

// A stored layout of the fields after the director player's, at a version.
struct StoredAnimatorFields
{
    static const char* GetTypeString() { return "Animator"; }
    int version = 3;
    PPtr<Object> avatar;
    PPtr<Object> controller;
    // The stored values differ from the ones ReadAnimatorFields starts with, such as culling mode
    // 1 against 0 and true against false for root motion. A field the reader skipped therefore
    // cannot pass by chance.
    int cullingMode = 1;
    int updateMode = 2;
    bool applyRootMotion = true;
    bool linearVelocityBlending = false;
    bool animatePhysics = false;
    bool hasTransformHierarchy = true;
    bool allowConstant = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(avatar, "m_Avatar");
        transfer.Transfer(controller, "m_Controller");
        transfer.Transfer(cullingMode, "m_CullingMode");
        // Update mode is present from version 3 on. For versions 1 and 2 the 2 held in updateMode
        // is never written, so the reader has to work out a mode from m_AnimatePhysics.
        if (version >= 3)
            transfer.Transfer(updateMode, "m_UpdateMode");
        transfer.Transfer(applyRootMotion, "m_ApplyRootMotion");
        transfer.Transfer(linearVelocityBlending, "m_LinearVelocityBlending");
        // Written at all versions, even where an update mode is stored too. That lets the version
        // 3 cases show that the flag is ignored once a real update mode exists.
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        // Three one-byte flags come before this, and two more before the second Align. The padding
        // is part of the layout, so it must stay at the same places as the fields move.
        transfer.Align();
        transfer.Transfer(hasTransformHierarchy, "m_HasTransformHierarchy");
        transfer.Transfer(allowConstant, "m_AllowConstantClipSamplingOptimization");
        transfer.Align();
    }
};

// The fields as the component reads them.
struct ReadAnimatorFields
{
    static const char* GetTypeString() { return "Animator"; }
    PPtr<Object> avatar;
    PPtr<Object> controller;
    int cullingMode = 0;
    int updateMode = 0;
    bool applyRootMotion = false;
    bool linearVelocityBlending = false;
    bool hasTransformHierarchy = false;
    bool allowConstant = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This calls the transfer function for the component's fields instead of repeating the
        // layout, so the test exercises the real conversion. There is no animatePhysics member
        // here: the old flag can show itself only through updateMode.
        TransferAnimatorFields(transfer, avatar, controller, cullingMode, updateMode, applyRootMotion, linearVelocityBlending,
                               hasTransformHierarchy, allowConstant);
    }
};

TEST_F(AnimatorComponentTest, OlderDataTakesTheUpdateModeFromAnimatePhysics)
{
    struct Case
    {
        int version;
        bool animatePhysics;
        int expectedUpdateMode;
    };
    // Each row is version, stored flag and expected mode. Below version 3 the flag decides, true
    // giving 1 and false giving 0. At version 3 the stored mode 2 wins whichever way the flag is
    // set.
    const Case cases[] = {{2, true, 1}, {2, false, 0}, {1, true, 1}, {3, true, 2}, {3, false, 2}};
    for (const Case& c : cases)
    {
        StoredAnimatorFields stored;
        stored.version = c.version;
        stored.animatePhysics = c.animatePhysics;
        const StoredObject layout = StoreLayout(stored, "Animator");
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign(layout.bytes.begin(), layout.bytes.end());
        MemoryCacheReader cacher(array);
        SafeBinaryRead reader;
        // The reader gets the type tree of the stored layout along with the bytes, which is how it
        // can cope with a layout that lacks m_UpdateMode.
        reader.Init(layout.tree.Root(), 0, array.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
        ReadAnimatorFields read;
        reader.Transfer(read, "Base");
        EXPECT_EQ(c.expectedUpdateMode, read.updateMode) << "version " << c.version << " animate physics " << c.animatePhysics;
        // These fields lie on both sides of the optional update mode, so they also show that its
        // absence does not shift what is read after it.
        EXPECT_EQ(1, read.cullingMode);
        EXPECT_TRUE(read.applyRootMotion);
        EXPECT_TRUE(read.hasTransformHierarchy);
    }
}

// ---------------------------------------------------------------------------
// Data sets

TEST_F(AnimatorComponentTest, WithoutAnAvatarAnEmptyOneAnimatesGenerically)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, &OneClip(*walk));
    ASSERT_TRUE(animator.IsInitialized());
    // With no Avatar asset to borrow a constant from, the data set makes an empty one and owns it.
    EXPECT_TRUE(animator.GetAvatarDataSet().m_OwnsAvatarConstant);
    EXPECT_FALSE(animator.IsHuman());
    for (int frame = 0; frame < 10; ++frame)
        scene.RunDirectorFrame();
    // Ten frames of 0.02 s reach 0.2 s, and the clip's x equals its time in seconds.
    EXPECT_NEAR(HipX(), 0.2f, 1e-4f);
    EXPECT_NEAR(T(*hip).GetLocalPosition().y, 1.0f, 1e-5f);
}

TEST_F(AnimatorComponentTest, WithoutAControllerNothingIsBuiltAndQueriesAreNeutral)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, nullptr);
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(nullptr, animator.GetControllerPlayable());
    EXPECT_EQ("Not initialized", animator.GetStats());
    EXPECT_EQ("Not initialized", animator.GetPerformanceHints());
    // This result means there is no controller node at all. It differs from kGetSetNotInitialized,
    // which a node that has lost its memories gives, as the test that destroys the controller
    // shows.
    EXPECT_EQ(kGetSetNoPlayable, animator.SetFloat(1, 1.0f));
    EXPECT_EQ(-1.0f, animator.GetLayerWeight(0));
    scene.RunDirectorFrame();
    EXPECT_EQ(0.0f, HipX());
}

TEST_F(AnimatorComponentTest, ChangesOfItsAssetsDropTheRuntimeObjectsUntilTheNextUpdate)
{
    MakeWalker();
    AnimatorController& controller = OneClip(*walk);
    Animator& animator = AddAnimator(*root, &controller);
    scene.RunDirectorFrame();
    ASSERT_TRUE(animator.IsInitialized());
    // The passes depend on one another: the frame at the end of one rebuilds the Animator, so the
    // next message has something to drop.
    const MessageIdentifier* messages[] = {&kDidModifyAnimatorController, &kDidModifyMotion, &kDidDeleteMotion, &kDidModifyAvatar};
    for (const MessageIdentifier* message : messages)
    {
        MessageData data;
        // The message goes to the game object, which hands it to the Animator as one of its
        // components.
        root->SendMessageAny(*message, data);
        EXPECT_FALSE(animator.IsInitialized()) << message->messageName;
        // The drop is immediate but the rebuild waits for this frame, so several asset changes in
        // a row need not cost a rebuild each.
        scene.RunDirectorFrame();
        EXPECT_TRUE(animator.IsInitialized()) << message->messageName;
    }
    // The controller tells its users itself.
    controller.OnInvalidateAnimatorController();
    EXPECT_FALSE(animator.IsInitialized());
}

TEST_F(AnimatorComponentTest, DisablingDropsTheRuntimeObjectsAndEnablingBuildsThem)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, &OneClip(*walk));
    ASSERT_TRUE(animator.IsInitialized());
    animator.SetEnabled(false);
    EXPECT_FALSE(animator.IsInitialized());
    const float before = HipX();
    scene.RunDirectorFrame();
    // The hip keeps the pose it had when the Animator was disabled: a disabled Animator is not
    // updated and does not write.
    EXPECT_EQ(before, HipX());
    animator.SetEnabled(true);
    // No frame runs in between: enabling builds at once, unlike an asset change, which waits for
    // the next update.
    EXPECT_TRUE(animator.IsInitialized());
    root->Deactivate(Vezod::kNormalDeactivate);
    EXPECT_FALSE(animator.IsInitialized());
}

TEST_F(AnimatorComponentTest, TransformChangesReachTheAvatarTransformByTheirBits)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, &OneClip(*walk));
    // The change arrives as a message; what the Transform holds is read by
    // the bits given.
    T(*root).SetLocalPositionOnCompareWithoutNotification(Vector3f(1, 2, 3));
    // These setters do not notify, so the explicit TransformChanged calls below are what carries
    // the new values to the avatar transform.
    T(*root).SetLocalRotationOnCompareWithoutNotification(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    T(*root).SetLocalScaleOnCompareWithoutNotification(Vector3f(2, 2, 2));
    // The two bits together cover position and scale. The rotation has changed in the Transform as
    // well, but its bit is left out, so the avatar's rotation must still be the identity with w 1.
    animator.TransformChanged(1 | 8);
    EXPECT_EQ(Vector3f(1, 2, 3), animator.GetAvatarPosition());
    const Vector3f scale = animator.GetAvatarScale();
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 2.0f, 1e-5f);
    EXPECT_NEAR(animator.GetAvatarRotation().w, 1.0f, 1e-6f);
    // Bit 2 brings the rotation over. The quaternion is a quarter turn about y, whose y and w are
    // both the sine of 45 degrees, 0.7071.
    animator.TransformChanged(2);
    EXPECT_NEAR(animator.GetAvatarRotation().y, 0.70710678f, 1e-6f);
}

TEST_F(AnimatorComponentTest, AvatarTransformAccessorsAreNeutralWithoutData)
{
    // An inactive object builds nothing.
    Vezod::GameObject& object = Object("Plain");
    // Made inactive before the Animator is added, since adding one to an active object could
    // already build its data.
    object.SetSelfActive(false);
    Animator& animator = AddAnimator(object, nullptr);
    ASSERT_FALSE(animator.GetAvatarDataSet().m_IsValid);
    // Without valid data there is nowhere to keep the value, so the write is dropped and the read
    // below gives zero, not 5.
    animator.SetAvatarPosition(Vector3f(5, 5, 5));
    EXPECT_EQ(Vector3f(0, 0, 0), animator.GetAvatarPosition());
    EXPECT_EQ(Vector3f(1, 1, 1), animator.GetAvatarScale());
    EXPECT_EQ(0.0f, animator.GetFeetPivotActive());
    EXPECT_FALSE(animator.GetStabilizeFeet());
}

TEST_F(AnimatorComponentTest, AnOverrideOfTheSameControllerKeepsTheStateMachineRunning)
{
    MakeWalker();
    // Twice as fast as Walk over the same path and length, so the hip's x tells which clip is
    // playing while the state's time stays comparable.
    AnimationClip& run = Clip("Run", {{0, 2}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
    AnimatorController& controller = OneClip(*walk);
    Animator& animator = AddAnimator(*root, &controller);
    for (int frame = 0; frame < 10; ++frame)
        scene.RunDirectorFrame();
    const float time = animator.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime;
    ASSERT_NEAR(time, 0.2f, 1e-5f);

    AnimatorOverrideController* faster =
        static_cast<AnimatorOverrideController*>(Object::Produce(kAnimatorOverrideControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The base goes in before the clip pair, because an override controller without a base has no
    // original clips to replace.
    faster->SetAnimatorController(&controller);
    faster->SetClip(PPtr<AnimationClip>(walk), PPtr<AnimationClip>(&run));
    faster->AwakeFromLoad(kDefaultAwakeFromLoad);
    scene.Keep(*faster);
    animator.SetRuntimeAnimatorController(faster);
    scene.RunDirectorFrame();
    // The state went on from 0.2 and plays the run clip.
    EXPECT_NEAR(animator.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime, 0.22f, 1e-5f);
    // 0.22 s of the run clip at two units a second is 0.44. The walk clip would give 0.22, and a
    // state restarted by the swap 0.04.
    EXPECT_NEAR(HipX(), 0.44f, 1e-4f);

    // Another controller starts from its beginning.
    AnimatorController& other = OneClip(*walk);
    // It holds the same clip but is a different controller object, so no state is carried over and
    // the first frame leaves the time at 0.02.
    animator.SetRuntimeAnimatorController(&other);
    scene.RunDirectorFrame();
    EXPECT_NEAR(animator.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime, 0.02f, 1e-5f);
}

TEST_F(AnimatorComponentTest, DestroyingTheControllerLeavesTheAnimatorUnbound)
{
    MakeWalker();
    AnimatorController& controller = OneClip(*walk);
    Animator& animator = AddAnimator(*root, &controller);
    scene.RunDirectorFrame();
    DestroySingleObject(&controller);
    // The runtime objects go together with the controller, without waiting for an update, so no
    // frame can run on its freed data.
    EXPECT_FALSE(animator.IsInitialized());
    scene.RunDirectorFrame();
    EXPECT_FALSE(animator.IsInitialized());
    // The controller's node is left without memories: it answers so.
    EXPECT_EQ(kGetSetNotInitialized, animator.SetFloat(1, 0.0f));
}

// ---------------------------------------------------------------------------
// A graph's playable

TEST_F(AnimatorComponentTest, APlainPlayableIsNeverBound)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, &OneClip(*walk));
    AnimationPlayable* bound = animator.GetBoundPlayable();
    ASSERT_NE(nullptr, bound);
    Playable plain;
    // A plain Playable is not an AnimationPlayable, so the call is ignored: the controller's node
    // stays bound and nothing is rebuilt.
    animator.SetPlayable(&plain);
    EXPECT_EQ(bound, animator.GetBoundPlayable());
    EXPECT_TRUE(animator.IsInitialized());
}

TEST_F(AnimatorComponentTest, AClipPlayableOfAGraphIsBoundWithBindingsOfItsOwn)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, nullptr);
    // The node is created from this allocator and must be destroyed with the same one at the end
    // of the test.
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    AnimationClipPlayable* clip = AnimationPlayable::Create<AnimationClipPlayable>(alloc);
    clip->SetClip(walk);
    clip->SetTime(0.5);
    animator.SetPlayable(clip);
    EXPECT_EQ(clip, animator.GetBoundPlayable());
    // A delta of zero builds the data sets and evaluates without moving the clip on, so the hip
    // lands exactly on the 0.5 set above.
    animator.UpdateWithDelta(0.0f);
    ASSERT_TRUE(animator.IsInitialized());
    // There is no controller to supply the bindings, so the data set creates them for the clip and
    // owns them.
    ASSERT_NE(nullptr, animator.GetBindingsDataSet().m_OwnedAnimationSetBindings);
    EXPECT_NEAR(HipX(), 0.5f, 1e-5f);
    // The graph lets go of its node: the Animator is told first.
    animator.SetPlayable(nullptr);
    EXPECT_EQ(nullptr, animator.GetBoundPlayable());
    // The order matters: unbind from the Animator, release the node's resources, then return its
    // memory to the allocator.
    clip->DeallocateResources();
    clip->Destroy(alloc);
}

// ---------------------------------------------------------------------------
// Culling

TEST_F(AnimatorComponentTest, WithoutRenderersCullingLeavesTheAnimatorInvisible)
{
    MakeWalker();
    AnimatorController& controller = OneClip(*walk);
    for (int mode : {Animator::kCullingPose, Animator::kCullingAll})
    {
        Vezod::GameObject& object = Object("Culled");
        // A separate object for each mode, with a child of the name the clip binds to. A zero x
        // then means the write was held back, not that the curve found no target.
        Vezod::GameObject& part = Object("Hip", &object, Vector3f(0, 1, 0));
        Animator& animator = AddAnimator(object, &controller, nullptr, mode);
        EXPECT_FALSE(animator.IsVisible());
        EXPECT_TRUE(animator.GetContainedRenderers().empty());
        for (int frame = 0; frame < 5; ++frame)
            scene.RunDirectorFrame();
        EXPECT_FALSE(animator.IsVisible());
        // Mode 1 evaluates but writes nothing; mode 2 evaluates only the
        // first frame after the build, and writes nothing either while
        // invisible.
        EXPECT_EQ(0.0f, T(part).GetLocalPosition().x) << "mode " << mode;
    }
}

TEST_F(AnimatorComponentTest, CullingModesFollowRenderersAddedAndDropped)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, &OneClip(*walk), nullptr, Animator::kCullingAll);
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    // Any other component changes nothing; a renderer added to the
    // Animator's own object is taken at once (one added below waits for the
    // next rebuild).
    AddProbe(*root, false, false, false);
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    scene.AddCubeRenderer(*hip);
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    Renderer& renderer = scene.AddCubeRenderer(*root);
    // Two, not one: the renderer on the root makes the Animator collect its whole hierarchy again,
    // which also picks up the hip's renderer that went unnoticed before.
    ASSERT_EQ(2u, animator.GetContainedRenderers().size());
    EXPECT_TRUE(renderer.HasEvent(&Animator::AnimatorVisibilityCallback, &animator));
    // Mode 0 is visible at once and listens to nobody.
    animator.SetCullingMode(Animator::kCullingNone);
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    EXPECT_FALSE(renderer.HasEvent(&Animator::AnimatorVisibilityCallback, &animator));
    animator.SetCullingMode(Animator::kCullingPose);
    // Leaving mode 0 collects the renderers afresh, so both are listened to again.
    ASSERT_EQ(2u, animator.GetContainedRenderers().size());
    // A renderer that goes is dropped and visibility counted from the rest.
    DestroyObjectHighLevel(&renderer);
    EXPECT_EQ(1u, animator.GetContainedRenderers().size());
    // The renderer left is the hip's. No camera has culled this scene, so it has not been seen and
    // the Animator counts as invisible.
    EXPECT_FALSE(animator.IsVisible());
}

// This test needs cameras and real culling, so it prepares the engine itself and makes its own
// scene, in that order, instead of using the fixture.
TEST(AnimatorCullingTest, ACulledAnimatorThatBecomesVisibleIsPosedInTheSameCull)
{
    EnsureAnimatorTestEngine(true);
    AnimationScene scene(true);
    Vezod::GameObject& root = scene.MakeObject("Walker", nullptr, Vector3f(0, 0, 5));
    Vezod::GameObject& hip = scene.MakeObject("Hip", &root, Vector3f(0, 1, 0));
    std::string error;
    AnimationClip* walk = animtool::MakeBoundClip(scene, "Walk", {{0, 1}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)},
                                                  error, {}, true);
    ASSERT_NE(nullptr, walk) << error;
    AnimatorController& controller =
        MakeTextController(scene, "clip 1\nstate Play\n  tree 0\n    leaf 0\n  end\ndefault Play\n", {walk});
    scene.AddCubeRenderer(hip);
    Animator& animator = AddAnimator(root, &controller, nullptr, Animator::kCullingAll);
    // Looking away: nothing seen, the Animator stays culled.
    Camera& away = scene.MakeCamera(Vector3f(0, 0, 20));
    for (int frame = 0; frame < 10; ++frame)
    {
        // Update first and cull second, as in a running frame, so visibility found by one cull can
        // affect only what follows it.
        scene.RunDirectorFrame();
        scene.CullFrame(away);
    }
    EXPECT_FALSE(animator.IsVisible());
    const float culled = QueryTransform(hip)->GetLocalPosition().x;
    EXPECT_EQ(0.0f, culled);
    // A camera that sees it: the cull poses it before the frame draws.
    Camera& toward = scene.MakeCamera(Vector3f(0, 1, 0));
    away.SetEnabled(false);
    // No director frame runs between the check for 0 and this cull, so any movement of the hip
    // must come from the cull itself.
    scene.CullFrame(toward);
    EXPECT_TRUE(animator.IsVisible());
    // The check asks only that the hip has moved, and leaves open which clip time the pose is
    // taken at.
    EXPECT_GT(QueryTransform(hip)->GetLocalPosition().x, 0.0f);
}

// ---------------------------------------------------------------------------
// Statistics

TEST_F(AnimatorComponentTest, StatisticsCountTheControllersClips)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, &OneClip(*walk));
    const AnimationClipStats stats = animator.GetClipStats();
    AnimationClipStats own;
    walk->GetStats(own);
    // The controller has a single clip, so its total must equal that clip's own count.
    EXPECT_EQ(own.totalCurveCount, stats.totalCurveCount);
    const std::string text = animator.GetStats();
    // A find result of 0 means the text begins with this line, not merely that it contains it.
    EXPECT_EQ(0u, text.find("Clip Count: 1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Curves Count: ")) << text;
    EXPECT_EQ(0u, animator.GetPerformanceHints().find("Instance memory: ")) << animator.GetPerformanceHints();
}

TEST_F(AnimatorComponentTest, StatisticsOfClipsWithoutCurvesGiveZeroPercentages)
{
    MakeWalker();
    AnimationClip& empty = scene.MakeClip("Empty", 0, false);
    Animator& animator = AddAnimator(*root, &OneClip(empty));
    const std::string text = animator.GetStats();
    // With a curve total of 0 the shares would be 0 divided by 0, which prints as nan. They must
    // come out as 0.0%.
    EXPECT_NE(std::string::npos, text.find("Curves Count: 0 Constant: 0 (0.0%) Dense: 0 (0.0%) Stream: 0 (0.0%)\n")) << text;
}

// ---------------------------------------------------------------------------
// Sample

TEST_F(AnimatorComponentTest, SamplePosesTheHierarchyAtATimeOutsideTheUpdate)
{
    MakeWalker();
    Animator& animator = AddAnimator(*root, &OneClip(*walk));
    // No director frame has run, so the hip would still be at x 0. Sampling at 0.75 s puts it at
    // 0.75.
    SampleAnimation(*root, *walk, 0.75f, 0);
    EXPECT_NEAR(HipX(), 0.75f, 1e-5f);
    // The main data sets were left as they were.
    EXPECT_TRUE(animator.IsInitialized());
}

TEST_F(AnimatorComponentTest, SampleRefusesLegacyClipsAndMissingControllers)
{
    MakeWalker();
    // The last argument marks the clip as legacy, and such a clip is refused even though this
    // Animator has a working controller.
    AnimationClip& legacy = scene.MakeClip("Legacy", 0, true);
    Animator& animator = AddAnimator(*root, &OneClip(*walk));
    EXPECT_FALSE(animator.Sample(legacy, 0.5f));
    Animator& unbound = AddAnimator(Object("Unbound"), nullptr);
    // Here the clip is a good one and the Animator is what fails: without a controller, Sample
    // returns false.
    EXPECT_FALSE(unbound.Sample(*walk, 0.5f));
    // A clip without run-time data is not sampled through the Animator.
    AnimationClip& bare = scene.MakeClip("Bare", 0, false);
    EXPECT_FALSE(animator.Sample(bare, 0.5f));
}
}  // namespace
