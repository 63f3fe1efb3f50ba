// The controller asset over controllers made from state-machine text: its
// run-time data in every transfer kind (write, read, write gives equal bytes;
// the empty controller's words laid out by hand), the check that drops a
// damaged blob with one error, awake's clip links and bindings, the messages
// relayed from clips to users, the name table, and the single-clip
// controller against zlib's CRC-32.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Controller/ControllerValidation.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Animator/Support/ControllerText.h"
#include "Tests/Support/LogCapture.h"

namespace
{
uint32_t Crc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

const char* const kLocomotion = R"(
param Speed float 0.25
param Jump trigger
clip 1.0
clip 0.5
clip 0.8
state Idle
  tree 0
    1d Speed 1,2 0,1
    leaf 0
    leaf 1
  end
state Run
  tree 0
    leaf 2
  end
transition Idle Run duration 0.2 gt Speed 0.5
transition Run Idle duration 0.2 lt Speed 0.5
transition any Idle duration 0.1 if Jump
default Idle
)";

class AnimatorControllerTest : public AnimationTest
{
public:
    ~AnimatorControllerTest() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }

    AnimatorController& MakeController(const char* name)
    {
        AnimatorController* controller =
            static_cast<AnimatorController*>(Object::Produce(kAnimatorControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName(name);
        m_Objects.push_back(controller);
        return *controller;
    }
    AnimationClipVector Clips(int count)
    {
        AnimationClipVector clips;
        for (int i = 0; i < count; ++i)
            clips.push_back(PPtr<AnimationClip>(&scene.MakeClip(("clip" + std::to_string(i)).c_str(), 0, false)));
        return clips;
    }
    // The locomotion text as a controller with three clips.
    AnimatorController& Locomotion(const char* name = "Locomotion")
    {
        std::unique_ptr<animatortest::TextController> text = animatortest::ControllerFromText(kLocomotion);
        AnimatorController& controller = MakeController(name);
        controller.SetRuntimeData(text->constant, text->tos, Clips(3));
        return controller;
    }
    FieldProbe& Probe()
    {
        std::string error;
        FieldProbe* probe = static_cast<FieldProbe*>(AddComponent(scene.MakeObject("User"), kFieldProbeClassID, nullptr, &error));
        EXPECT_NE(probe, nullptr) << error;
        return *probe;
    }

    std::vector<Object*> m_Objects;
};

TEST_F(AnimatorControllerTest, RunTimeDataReadsBackInEveryKind)
{
    AnimatorController& original = Locomotion();
    ASSERT_NE(original.GetAsset(), nullptr);
    const std::vector<uint8_t> native = WriteStored<false>(original);

    AnimatorController& fromNative = MakeController("");
    ASSERT_TRUE(ReadStored<false>(native, fromNative));
    EXPECT_EQ(WriteStored<false>(fromNative), native);
    EXPECT_EQ(fromNative.GetTOS(), original.GetTOS());
    EXPECT_EQ(fromNative.GetAnimationClips().size(), 3u);
    // The stored size reserves the whole blob: it reads into one block.
    EXPECT_EQ(fromNative.GetAllocator().GetFirstBlock(), fromNative.GetAllocator().GetCurrentBlock());
    std::string problem;
    EXPECT_TRUE(kinetra::animation::ValidateControllerConstant(*fromNative.GetAsset(), 3, problem)) << problem;

    AnimatorController& fromSwapped = MakeController("");
    ASSERT_TRUE(ReadStored<true>(WriteStored<true>(original), fromSwapped));
    EXPECT_EQ(WriteStored<false>(fromSwapped), native);

    AnimatorController& fromTolerant = MakeController("");
    ASSERT_TRUE(ReadTolerantly(fromTolerant, StoreObject(original)));
    EXPECT_EQ(WriteStored<false>(fromTolerant), native);
}

// A text's synced layers: each plays the first layer's machine with its own
// motion set, blends as the line says at its default weight, keeps its name,
// and stores and reads back like the first.
TEST_F(AnimatorControllerTest, SyncedLayersOfATextReadBack)
{
    const std::string text = "param Bend float 0\nmotionsets 3\nclip 1\nclip 1\nclip 1\nstate A\n  tree 0\n    leaf 0\n  end\n  tree 1\n"
                             "    leaf 1\n  end\n  tree 2\n    leaf 2\n  end\ndefault A\n"
                             "layer Elbow synced 1 additive weight 0.25\nlayer Wrist synced 2 timing\n";
    std::unique_ptr<animatortest::TextController> made = animatortest::ControllerFromText(text);
    AnimatorController& original = MakeController("Arm");
    original.SetRuntimeData(made->constant, made->tos, Clips(3));
    AnimatorController& read = MakeController("");
    ASSERT_TRUE(ReadStored<false>(WriteStored<false>(original), read));
    const kinetra::animation::ControllerConstant* constant = read.GetAsset();
    ASSERT_NE(constant, nullptr);
    std::string problem;
    EXPECT_TRUE(kinetra::animation::ValidateControllerConstant(*constant, 3, problem)) << problem;
    ASSERT_EQ(constant->m_LayerCount, 3u);
    EXPECT_EQ(constant->m_StateMachineCount, 1u);
    const struct
    {
        uint32_t motionSet;
        int32_t blending;
        float weight;
        bool timing;
        const char* name;
    } expected[] = {{0, 0, 1.0f, false, nullptr}, {1, 1, 0.25f, false, "Elbow"}, {2, 0, 0.0f, true, "Wrist"}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const kinetra::animation::LayerConstant& layer = *constant->m_LayerArray.Get()[i].Get();
        EXPECT_EQ(layer.m_StateMachineIndex, 0u) << i;
        EXPECT_EQ(layer.m_StateMachineMotionSetIndex, expected[i].motionSet) << i;
        EXPECT_EQ(layer.m_LayerBlendingMode, expected[i].blending) << i;
        EXPECT_EQ(layer.m_DefaultWeight, expected[i].weight) << i;
        EXPECT_EQ(layer.m_SyncedLayerAffectsTiming, expected[i].timing) << i;
        if (expected[i].name != nullptr)
        {
            EXPECT_EQ(layer.m_Binding, Crc(expected[i].name)) << i;
            EXPECT_EQ(read.StringFromID(layer.m_Binding), expected[i].name) << i;
        }
    }
}

// A controller without blob stores the constructed empty controller: after
// its name, the size, three counts of its own, six of the defaults, then the
// names, clips, ranges, indices and behaviours, all empty; no pad bytes.
TEST_F(AnimatorControllerTest, AnEmptyControllerStoresOnlyCounts)
{
    AnimatorController& empty = MakeController("E");
    std::vector<uint8_t> expected = Words({1});
    expected.insert(expected.end(), {'E', 0, 0, 0});
    const std::vector<uint8_t> counts = Words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), counts.begin(), counts.end());
    EXPECT_EQ(WriteStored<false>(empty), expected);
    // Writing leaves the constructed root in the asset.
    ASSERT_NE(empty.GetAsset(), nullptr);
    EXPECT_EQ(empty.GetAsset()->m_LayerCount, 0u);
}

// A damaged blob or behaviour index: one error naming the asset, no blob,
// and awake builds nothing from it.
TEST_F(AnimatorControllerTest, DamagedRunTimeDataIsDropped)
{
    AnimatorController& original = Locomotion("Broken");
    const std::vector<uint8_t> native = WriteStored<false>(original);
    // The first layer's state machine index follows the name, the size and the layer count.
    const size_t layer = 4 + 8 + 4 + 4;
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {
        {"state machine index", layer, 7, "AnimatorController 'Broken' is invalid and is not used: "},
        {"clip count 0x7FFFFFFF", 0, 0x7FFFFFFF, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = native;
        if (c.text != nullptr)
            std::memcpy(&bytes[c.offset], &c.value, 4);
        else
        {
            // The clip count: before three references of 12 bytes and the
            // three counts of ranges, indices and behaviours.
            const size_t at = bytes.size() - (4 + 3 * 12 + 3 * 4);
            ASSERT_EQ(bytes[at], 3);
            std::memcpy(&bytes[at], &c.value, 4);
        }
        AnimatorController& read = MakeController("");
        LogCapture log;
        ReadStored<false>(bytes, read);
        if (c.text != nullptr)
        {
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_EQ(log.Errors()[0].compare(0, std::strlen(c.text), c.text), 0) << log.Errors()[0];
            EXPECT_EQ(read.GetAsset(), nullptr);
            read.AwakeFromLoad(kDefaultAwakeFromLoad);
            EXPECT_EQ(read.GetAnimationSetBindings(), nullptr);
        }
        else
            EXPECT_LE(read.GetAnimationClips().size(), bytes.size() / 12) << "no list longer than the bytes hold";
    }

    // A behaviour range past the index list.
    StateMachineBehaviourVectorDescription description;
    description.m_StateMachineBehaviourRanges.push_back({StateKey{Crc("Idle"), 0}, StateRange{0, 2}});
    description.m_StateMachineBehaviourIndices = {0};
    std::unique_ptr<animatortest::TextController> text = animatortest::ControllerFromText(kLocomotion);
    AnimatorController& ranged = MakeController("Ranged");
    LogCapture log;
    ranged.SetRuntimeData(text->constant, text->tos, Clips(3), StateMachineBehaviourVector(), description);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("AnimatorController 'Ranged' is invalid and is not used: behaviour range 0"), std::string::npos)
        << log.Errors()[0];
    EXPECT_EQ(ranged.GetAsset(), nullptr);
}

// Awake links the clips that exist (a null entry and a destroyed clip are
// skipped), builds the bindings once; clip changes reach the users.
TEST_F(AnimatorControllerTest, AwakeLinksExistingClipsAndRelaysTheirChanges)
{
    std::unique_ptr<animatortest::TextController> text = animatortest::ControllerFromText(kLocomotion);
    AnimationClipVector clips = Clips(2);
    AnimationClip& gone = scene.MakeClip("gone", 0, false);
    clips.push_back(PPtr<AnimationClip>(&gone));
    scene.Destroy(gone);
    clips.insert(clips.begin() + 1, PPtr<AnimationClip>());
    AnimatorController& controller = MakeController("Linked");
    // Four clips for a blob that uses three: the extra one is fine.
    controller.SetRuntimeData(text->constant, text->tos, clips);
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(controller.GetDependencyList().GetSize(), 2u);
    VezodEngine::Animation::AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->animationSet->m_ClipCount, 4u);
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(controller.GetAnimationSetBindings(), bindings);

    FieldProbe& probe = Probe();
    UserListNode node(&probe);
    controller.GetObjectUsers().AddUser(node);
    AnimationClip* clip = clips[0];
    clip->SetName("renamed");
    EXPECT_EQ(probe.controllerMessages, 1);
    clip->NotifyObjectUsers(kDidDeleteMotion);
    EXPECT_EQ(probe.controllerMessages, 2);
    controller.OnInvalidateAnimatorController();
    EXPECT_EQ(probe.controllerMessages, 3);

    // Cleanup clears the asset first, then tells the users and unlinks.
    controller.MainThreadCleanup();
    EXPECT_EQ(probe.controllerMessages, 4);
    EXPECT_EQ(controller.GetAsset(), nullptr);
    EXPECT_TRUE(controller.GetAnimationClips().empty());
    EXPECT_EQ(controller.GetDependencyList().GetSize(), 0u);
    EXPECT_FALSE(node.IsInList());
}

TEST_F(AnimatorControllerTest, NamesBehindIdentifiers)
{
    AnimatorController& controller = Locomotion();
    EXPECT_EQ(controller.StringFromID(Crc("Speed")), "Speed");
    EXPECT_EQ(controller.StringFromID(Crc("Base Layer.Base.Run")), "Base Layer.Base.Run");
    EXPECT_EQ(controller.StringFromID(0), "");
    EXPECT_EQ(controller.StringFromID(12345), "");
}

// A class outside the behaviour hierarchy (here: none, without scripts) is
// refused with the error naming it.
TEST_F(AnimatorControllerTest, BehavioursOfANonBehaviourClass)
{
    AnimatorController& controller = Locomotion();
    LogCapture log;
    EXPECT_TRUE(controller.GetBehaviours(nullptr).empty());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "'' is not a sub class of 'StateMachineBehaviour'");
}

// The single-clip controller: one layer over the full body with one state
// whose three identifiers are the CRC of the clip's name; the parameters and
// defaults are the base controller's.
TEST_F(AnimatorControllerTest, ACustomControllerPlaysOneClip)
{
    AnimatorController& base = Locomotion();
    AnimationClip& run = scene.MakeClip("Run", 0, false);
    kinetra::memory::ChainedAllocator alloc;
    kinetra::animation::ControllerConstant* custom = RuntimeAnimatorController::BuildCustomController(run, *base.GetAsset(), alloc);
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(custom->m_LayerCount, 1u);
    ASSERT_EQ(custom->m_StateMachineCount, 1u);
    const kinetra::animation::LayerConstant& layer = *custom->m_LayerArray[0].Get();
    EXPECT_EQ(layer.m_BodyMask, kinetra::human::FullBodyMask());
    ASSERT_NE(layer.m_SkeletonMask.Get(), nullptr);
    EXPECT_EQ(layer.m_SkeletonMask.Get()->m_Count, 0u);
    const kinetra::statemachine::StateMachineConstant& machine = *custom->m_StateMachineArray[0].Get();
    ASSERT_EQ(machine.m_StateConstantCount, 1u);
    EXPECT_EQ(machine.m_DefaultState, 0u);
    EXPECT_EQ(machine.m_MotionSetCount, 1u);
    const kinetra::statemachine::StateConstant& state = *machine.m_StateConstantArray[0].Get();
    EXPECT_EQ(state.m_NameID, Crc("Run"));
    EXPECT_EQ(state.m_PathID, Crc("Run"));
    EXPECT_EQ(state.m_FullPathID, Crc("Run"));
    EXPECT_TRUE(state.m_IKOnFeet && state.m_WriteDefaultValues && state.m_Loop);
    EXPECT_FALSE(state.m_Mirror);
    EXPECT_EQ(state.m_Speed, 1.0f);
    ASSERT_EQ(state.m_BlendTreeConstantCount, 1u);
    EXPECT_EQ(state.m_BlendTreeConstantArray[0].Get()->m_NodeCount, 0u);
    const kinetra::ValueArrayConstant& values = *custom->m_Values.Get();
    ASSERT_EQ(values.m_Count, base.GetAsset()->m_Values.Get()->m_Count);
    EXPECT_EQ(values.m_ValueArray[0].m_ID, Crc("Speed"));
    EXPECT_EQ(custom->m_DefaultValues.Get()->m_FloatValues[0], 0.25f);
    std::string problem;
    EXPECT_TRUE(kinetra::animation::ValidateControllerConstant(*custom, 1, problem)) << problem;
}
}  // namespace
