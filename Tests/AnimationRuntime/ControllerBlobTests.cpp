/*
 * Checks the stored layout of an animator controller blob byte by byte, along with the readers
 * that bring it back. A value goes through Write into a byte vector, then through Read or
 * ReadTolerant into a fresh ControllerBlob, and the result is compared by field or written again.
 * SampleController supplies a filled blob for the round trip, huge count and validation tests. The
 * Old types describe older layouts for the tolerant reader and take their choices from the shared
 * g_Old, which has to be set before a shape is transferred. The last test covers the behaviour
 * ranges in the same manner.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Controller/ControllerValidation.h"
#include "Runtime/Animator/Assets/ControllerBlobTransfer.h"
#include "Runtime/Animator/Assets/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AnimationRuntime/ControllerBlob.h"
#include "Tests/AnimationRuntime/Support/StateMachineBuilder.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using kinetra::animation::BlendTreeConstant;
using kinetra::animation::BlendTreeNodeConstant;
using kinetra::animation::ControllerConstant;
using kinetra::animation::LayerConstant;
using kinetra::statemachine::StateConstant;
using kinetra::statemachine::StateMachineConstant;
using kinetra::statemachine::TransitionConstant;

// Runs value's own Transfer through the writer that does not swap bytes and returns what was
// stored. The copy is taken only after CompleteWriting, which ends the cached write. The parameter
// is not const because writing can change it: an empty ControllerBlob comes out with a constructed
// root.
template<class T>
std::vector<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    value.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Fills blob from bytes and reports where reading ended and whether it ran past the end. kSwap
// picks the reader that reverses each multi-byte value. A caller that relies on the contents has
// to check outOfBounds first.
template<bool kSwap>
ReadResult Read(const std::vector<uint8_t>& bytes, ControllerBlob& blob)
{
    return ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemTempAlloc,
                                 [&](StreamedBinaryRead<kSwap>& transfer) { blob.Transfer(transfer); });
}

// Reads bytes written by shape through the type tree shape declares.
template<class Shape>
void ReadTolerant(Shape& shape, ControllerBlob& blob)
{
    // The shape is transferred twice, here to produce the bytes and below to declare the type
    // tree, so both runs must see the same g_Old or the tree would not describe the bytes.
    std::vector<uint8_t> bytes = Write(shape);
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
    proxy.BeginTransfer("Base", "AnimatorController", nullptr, kNoTransferFlags);
    shape.Transfer(proxy);
    proxy.EndTransfer();

    MemoryCacheReader cacher(array);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, array.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    reader.BeginTransfer("Base", "AnimatorController", nullptr, false);
    blob.Transfer(reader);
    reader.EndTransfer();
    reader.GetCachedReader().End();
}

// Lays out each word with its lowest byte first, whatever the host's byte order: 0x3F000000, the
// float 0.5, becomes 00 00 00 3F.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// A controller of one layer over one machine of two states: a 1-D tree and a
// clip, a transition with a condition, an any-state transition and an entry
// selector; two parameters; a skeleton mask and a body mask.
struct SampleController
{
    // Declared before machine, so that the allocator is destroyed after the BuiltMachine that was
    // built from it.
    ControllerBlob blob;
    std::unique_ptr<kinetratest::BuiltMachine> machine;

    SampleController()
    {
        using namespace kinetratest;
        MachineSpec spec;
        StateSpec idle;
        idle.name = "Idle";
        // Node 0 blends nodes 1 and 2 at thresholds 0 and 1. Node 2 plays clip 1 and is mirrored;
        // the round trip and the validation cases refer to these numbers.
        idle.trees.push_back([](TreeNodes& nodes) { nodes.OneD("Speed", {1, 2}, {0.0f, 1.0f}).Leaf(0).Leaf(1, 2.0f, true, 0.25f); });
        TransitionSpec toRun;
        toRun.destination = 1;
        toRun.name = "Run";
        toRun.conditions.push_back({kinetra::statemachine::kConditionModeGreater, "Speed", 0.5f});
        toRun.interruptionSource = kinetra::statemachine::kInterruptionSourceThenDestination;
        toRun.hasExitTime = true;
        idle.transitions.push_back(toRun);
        idle.cycleOffset = 0.5f;
        StateSpec run;
        run.name = "Run";
        run.trees.push_back(ClipTree(2));
        run.ikOnFeet = true;
        spec.states = {idle, run};
        TransitionSpec any;
        any.destination = 0;
        any.name = "Idle";
        spec.anyState.push_back(any);
        SelectorSpec entry;
        entry.fullPath = "Base Layer";
        entry.transitions.push_back({1u, {{kinetra::statemachine::kConditionModeIf, "Jump", 0.0f}}});
        spec.selectors.push_back(entry);
        // Machine, layer, skeleton mask and values come from blob.allocator, because the
        // controller refers to them in place and they have to live as long as the blob does.
        machine.reset(new BuiltMachine(spec, blob.allocator));

        LayerConstant* layer = kinetra::animation::CreateLayerConstant(0, 0, blob.allocator);
        // One bit in each of the three 32-bit mask words: 33 is bit 1 of the second word and 65 is
        // bit 1 of the third. A reader that handled only the first word would lose two of them.
        layer->m_BodyMask.set(0);
        layer->m_BodyMask.set(33);
        layer->m_BodyMask.set(65);
        const kinetra::skeleton::SkeletonMaskElement elements[] = {{7u, 0.5f}, {9u, 1.0f}};
        layer->m_SkeletonMask.Set(kinetra::skeleton::CreateSkeletonMask(2, elements, blob.allocator));
        layer->m_LayerBlendingMode = 1;
        const uint32_t types[] = {kinetra::kFloatType, kinetra::kBoolType};
        kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(types, 2, blob.allocator);
        kinetra::ValueArray* defaults = kinetra::CreateValueArray(values, blob.allocator);
        defaults->m_FloatValues.Get()[0] = 0.75f;
        StateMachineConstant* machines[] = {machine->m_Constant};
        blob.root = kinetra::animation::CreateControllerConstant(1, &layer, 1, machines, values, defaults, blob.allocator);
        // The stored size is whatever this field holds; writing does not compute it from the blob.
        // It fills the first word of the bytes.
        blob.size = 4096;
    }
};

// The empty controller: three counts of its own and six of the defaults, no
// pad bytes; writing an asset without a blob leaves that constructed root.
TEST(ControllerBlob, AnEmptyControllerStoresItsCountsAndNothingElse)
{
    ControllerBlob blob;
    const std::vector<uint8_t> bytes = Write(blob);
    ASSERT_NE(blob.root, nullptr);
    // Ten words: the size, the layer, machine and parameter counts, and one count for each of the
    // six default lists.
    EXPECT_EQ(bytes, Words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    ControllerBlob read;
    ASSERT_FALSE(Read<false>(bytes, read).outOfBounds);
    ASSERT_NE(read.root, nullptr);
    EXPECT_EQ(read.root->m_LayerCount, 0u);
    // A count of 0 leaves the array reference null, while a stored reference to a single object,
    // such as m_Values, gets a constructed target.
    EXPECT_TRUE(read.root->m_LayerArray.IsNull());
    EXPECT_FALSE(read.root->m_Values.IsNull());
    EXPECT_EQ(Write(read), bytes);
}

// Hand-laid bytes of one layer (bool defaults padded to four, the skeleton
// mask null in memory and stored empty) and of one machine whose transition
// and selector carry their alignment bytes.
TEST(ControllerBlob, PadBytesAndNullReferencesAreStoredAsTheLayoutSays)
{
    ControllerBlob blob;
    ControllerConstant* root = nullptr;
    {
        LayerConstant* layer = kinetra::animation::CreateLayerConstant(2, 3, blob.allocator);
        layer->m_DefaultWeight = 0.5f;
        layer->m_BodyMask.set(1);
        const uint32_t types[] = {kinetra::kBoolType, kinetra::kBoolType, kinetra::kBoolType};
        kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(types, 3, blob.allocator);
        kinetra::ValueArray* defaults = kinetra::CreateValueArray(values, blob.allocator);
        defaults->m_BoolValues.Get()[1] = true;
        root = kinetra::animation::CreateControllerConstant(1, &layer, 0, nullptr, values, defaults, blob.allocator);
    }
    blob.root = root;
    // m_ControllerSize 0, one layer: machine 2, motion set 3, the mask words
    // (bit 1), an empty skeleton mask, binding 0, mode 0, weight 0.5.
    std::vector<uint8_t> expected = Words({0, 1, 2, 3, 2, 0, 0, 0, 0, 0, 0x3F000000});
    Append(expected, {1, 0, 0, 0});  // IK pass, synced timing, pad
    Append(expected, Words({0}));     // no state machines
    Append(expected, Words({3}));     // three parameters of 16 bytes each
    // The ids and slots are taken from memory, so only the order of the four fields is pinned
    // here: id, type id, type, index.
    for (uint32_t i = 0; i < 3; ++i)
    {
        const kinetra::ValueConstant& v = root->m_Values->m_ValueArray.Get()[i];
        Append(expected, Words({v.m_ID, v.m_TypeID, v.m_Type, v.m_Index}));
    }
    Append(expected, Words({3}));
    Append(expected, {0, 1, 0, 0});  // three bools, one pad byte
    Append(expected, Words({0, 0, 0, 0, 0}));
    const std::vector<uint8_t> bytes = Write(blob);
    EXPECT_EQ(bytes, expected);
    // Nothing set the skeleton mask before writing. Transfer gave the null reference a constructed
    // empty target, so the write left its mark on the source blob.
    EXPECT_FALSE(root->m_LayerArray.Get()[0]->m_SkeletonMask.IsNull());

    // A transition without conditions: count, four ids, three floats, two
    // flags and two pad bytes, the source as int, two flags and two pads.
    ControllerBlob machineBlob;
    {
        TransitionConstant* t = kinetra::statemachine::CreateTransitionConstant(nullptr, 0, 1, 0.25f, 0.0f, 0.9f, true, false, 2, true,
                                                                               false, 11, 12, 13, machineBlob.allocator);
        kinetra::statemachine::SelectorStateConstant* s =
            kinetra::statemachine::CreateSelectorStateConstant(nullptr, 0, 21, true, machineBlob.allocator);
        StateMachineConstant* m =
            kinetra::statemachine::CreateStateMachineConstant(nullptr, 0, 0, &t, 1, &s, 1, 1, machineBlob.allocator);
        machineBlob.root = kinetra::animation::CreateControllerConstant(0, nullptr, 1, &m, nullptr, nullptr, machineBlob.allocator);
    }
    const std::vector<uint8_t> machineBytes = Write(machineBlob);
    // The ids 11, 12 and 13 are the last arguments above but are stored straight after destination
    // 1. The three floats follow them: 0.25 is 0x3E800000 and 0.9 is 0x3F666666.
    std::vector<uint8_t> transition = Words({0, 1, 11, 12, 13, 0x3E800000, 0, 0x3F666666});
    Append(transition, {1, 0, 0, 0});
    Append(transition, Words({2}));
    Append(transition, {1, 0, 0, 0});
    // Size, no layers, one machine: no states, one any-state transition.
    std::vector<uint8_t> machine = Words({0, 0, 1, 0, 1});
    Append(machine, transition);
    Append(machine, Words({1, 0, 21}));
    Append(machine, {1, 0, 0, 0});  // entry flag and three pads
    Append(machine, Words({0, 1}));
    // Null parameter layout and defaults, stored as constructed empty ones.
    Append(machine, Words({0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(machineBytes, machine);
}

// Write, read (native and swapped), write: the same bytes, and the fields
// that hold the conversions come back.
TEST(ControllerBlob, ARoundTripGivesTheSameBytesInBothByteOrders)
{
    SampleController sample;
    const std::vector<uint8_t> bytes = Write(sample.blob);
    // The swapped reader sees the same data once every 4-byte value is
    // reversed: write the blob through the byte-swapping writer.
    dynamic_array<uint8_t> swappedArray(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(swappedArray);
        StreamedBinaryWrite<true> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        sample.blob.Transfer(transfer);
        transfer.GetCachedWriter().CompleteWriting();
    }
    const std::vector<uint8_t> swapped(swappedArray.begin(), swappedArray.end());
    // Swapping moves bytes within a value and never changes its size, so the lengths must match;
    // the inequality after it shows that the writer swapped at all.
    ASSERT_EQ(swapped.size(), bytes.size());
    EXPECT_NE(swapped, bytes);
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind ? "swapped" : "native");
        ControllerBlob read;
        const ReadResult result = kind ? Read<true>(swapped, read) : Read<false>(bytes, read);
        ASSERT_FALSE(result.outOfBounds);
        // The read must stop exactly at the end. Equal rewritten bytes then cover the stored data
        // as a whole, and the checks below look at single fields, where mistakes in reading and
        // writing could cancel each other out.
        EXPECT_EQ(result.endPosition, bytes.size());
        EXPECT_EQ(Write(read), bytes);
        const ControllerConstant& c = *read.root;
        ASSERT_EQ(c.m_LayerCount, 1u);
        const LayerConstant& layer = *c.m_LayerArray.Get()[0].Get();
        EXPECT_TRUE(layer.m_BodyMask.test(0) && layer.m_BodyMask.test(33) && layer.m_BodyMask.test(65));
        EXPECT_EQ(layer.m_BodyMask.count(), 3u);
        EXPECT_EQ(layer.m_LayerBlendingMode, 1);
        ASSERT_EQ(layer.m_SkeletonMask.Get()->m_Count, 2u);
        EXPECT_EQ(layer.m_SkeletonMask.Get()->m_Data.Get()[1].m_PathHash, 9u);
        const StateMachineConstant& m = *c.m_StateMachineArray.Get()[0].Get();
        ASSERT_EQ(m.m_StateConstantCount, 2u);
        const StateConstant& idle = m.State(0);
        EXPECT_EQ(idle.m_CycleOffset, 0.5f);
        ASSERT_EQ(idle.m_TransitionConstantCount, 1u);
        EXPECT_EQ(idle.Transition(0).m_InterruptionSource, uint32_t(kinetra::statemachine::kInterruptionSourceThenDestination));
        EXPECT_EQ(idle.Transition(0).Condition(0).m_EventThreshold, 0.5f);
        const BlendTreeConstant& tree = *idle.m_BlendTreeConstantArray.Get()[0].Get();
        ASSERT_EQ(tree.m_NodeCount, 3u);
        ASSERT_EQ(tree.Node(0)->m_Blend1dData.Get()->m_ChildCount, 2u);
        EXPECT_EQ(tree.Node(0)->m_Blend1dData.Get()->m_ChildThresholdArray.Get()[1], 1.0f);
        EXPECT_TRUE(tree.Node(2)->m_Mirror);
        EXPECT_EQ(tree.Node(2)->m_ClipID, 1u);
        EXPECT_TRUE(m.State(1).m_IKOnFeet);
        EXPECT_EQ(m.Selector(0).Transition(0).m_Destination, 1u);
        EXPECT_EQ(c.m_DefaultValues.Get()->m_FloatValues.Get()[0], 0.75f);
    }
}

// Opposite byte order: "word0" stored as 00 00 00 01 is bit 0.
TEST(ControllerBlob, TheSwappedReaderReversesEachMaskWord)
{
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0, 1};  // size, one layer
    Append(bytes, std::vector<uint8_t>(8, 0));               // machine and motion set
    Append(bytes, {0, 0, 0, 1});
    Append(bytes, std::vector<uint8_t>(8 + 16, 0));  // word1, word2, mask, binding, mode, weight
    Append(bytes, {1, 0, 0, 0});
    // Machine count, parameter count and the six default counts, 32 bytes of zero.
    Append(bytes, std::vector<uint8_t>(4 + 4 + 24, 0));
    ControllerBlob blob;
    ASSERT_FALSE(Read<true>(bytes, blob).outOfBounds);
    ASSERT_EQ(blob.root->m_LayerCount, 1u);
    const LayerConstant& layer = *blob.root->m_LayerArray.Get()[0].Get();
    // Without the swap a little-endian host would see 0x01000000, which is bit 24; the count rules
    // out a second bit.
    EXPECT_TRUE(layer.m_BodyMask.test(0));
    EXPECT_EQ(layer.m_BodyMask.count(), 1u);
}

// Older layouts for the tolerant reader: fields absent keep the constructed
// values, a version-1 state drops its cycle offset, a version-1 node's own
// threshold list becomes its 1-D data.
// What the old layout stores, read by every record of it: the type tree
// declares an array through a default element, so the records cannot carry
// the choice themselves.
struct OldLayout
{
    // Stores m_IKPass when true and m_SyncedLayerAffectsTiming when false, never both.
    bool storeIKPass = true;
    int stateVersion = 1;
    int nodeVersion = 1;
    bool storeController = true;
};
// Shared by the Old types during both passes of ReadTolerant; set it before the shape is
// transferred and leave it alone until ReadTolerant returns.
OldLayout g_Old;

// A blob reference as files hold it: a node "OffsetPtr" over its target.
template<class T>
struct OldRef
{
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The target is constructed afresh for each transfer, so the stored values are the
        // initialisers written in the Old types.
        T target;
        transfer.Transfer(target, "data");
    }
};

struct OldLayer
{
    static const char* GetTypeString() { return "LayerConstant"; }
    template<class T>
    void Transfer(T& transfer)
    {
        uint32_t index = 0, motionSet = 0, binding = 0;
        int32_t mode = 0;
        float weight = 0.25f;
        // Both values are the opposite of the constructed ones (IK pass on, synced timing off), so
        // a value that was read can be told from one that was kept.
        bool ikPass = false, synced = true;
        transfer.Transfer(index, "m_StateMachineIndex");
        transfer.Transfer(motionSet, "m_StateMachineMotionSetIndex");
        transfer.Transfer(binding, "m_Binding");
        transfer.Transfer(mode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(weight, "m_DefaultWeight");
        if (g_Old.storeIKPass)
            transfer.Transfer(ikPass, "m_IKPass");
        else
            transfer.Transfer(synced, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct OldNode
{
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The version goes into the type tree, where the tolerant reader picks it up to decide
        // whether a conversion applies.
        transfer.SetVersion(g_Old.nodeVersion);
        uint32_t type = 0, clip = 0;
        // The threshold list is stored in both versions, but only version 1 turns it into 1-D
        // data: three thresholds there, no 1-D data at version 2. The clip id is stored only above
        // version 1, which lets the test see the absent field keep kNoneID.
        std::vector<float> thresholds = {0.0f, 0.5f, 1.0f};
        transfer.Transfer(type, "m_BlendType");
        transfer.Transfer(thresholds, "m_ChildThresholdArray");
        if (g_Old.nodeVersion > 1)
            transfer.Transfer(clip, "m_ClipID");
    }
};

struct OldState
{
    static const char* GetTypeString() { return "StateConstant"; }
    template<class T>
    void Transfer(T& transfer)
    {
        float cycleOffset = 0.5f;
        uint32_t name = 77;
        transfer.Transfer(name, "m_NameID");
        transfer.Transfer(cycleOffset, "m_CycleOffset");
    }
};

// A controller of one layer and one machine of one state, the state holding
// one tree of one node, in the old layouts above.
struct OldController
{
    static const char* GetTypeString() { return "AnimatorController"; }
    template<class T>
    void Transfer(T& transfer)
    {
        uint32_t size = 256;
        transfer.Transfer(size, "m_ControllerSize");
        // Returning here leaves m_Controller out of both the bytes and the type tree, since both
        // come from this function.
        if (!g_Old.storeController)
            return;
        Controller c;
        transfer.Transfer(c, "m_Controller");
    }
    struct Tree
    {
        static const char* GetTypeString() { return "BlendTreeConstant"; }
        template<class T>
        void Transfer(T& transfer)
        {
            std::vector<OldRef<OldNode>> nodes(1);
            transfer.Transfer(nodes, "m_NodeArray");
        }
    };
    struct State
    {
        static const char* GetTypeString() { return "StateConstant"; }
        template<class T>
        void Transfer(T& transfer)
        {
            // Set here and not in OldState, because the version belongs to the node that this type
            // opens.
            transfer.SetVersion(g_Old.stateVersion);
            std::vector<OldRef<Tree>> trees(1);
            transfer.Transfer(trees, "m_BlendTreeConstantArray");
            OldState state;
            // Called directly, not through transfer.Transfer, so the name and the cycle offset
            // become fields of this state and not of a nested node.
            state.Transfer(transfer);
        }
    };
    struct Machine
    {
        static const char* GetTypeString() { return "StateMachineConstant"; }
        template<class T>
        void Transfer(T& transfer)
        {
            std::vector<OldRef<State>> states(1);
            transfer.Transfer(states, "m_StateConstantArray");
        }
    };
    struct Controller
    {
        static const char* GetTypeString() { return "ControllerConstant"; }
        template<class T>
        void Transfer(T& transfer)
        {
            std::vector<OldRef<OldLayer>> layers(1);
            transfer.Transfer(layers, "m_LayerArray");
            std::vector<OldRef<Machine>> machines(1);
            transfer.Transfer(machines, "m_StateMachineArray");
        }
    };
};

TEST(ControllerBlob, TheTolerantReaderKeepsConstructedValuesAndConvertsOldVersions)
{
    struct Case
    {
        int stateVersion;
        int nodeVersion;
        bool storeIKPass;
        float cycleOffset;
        uint32_t thresholds;
    };
    // The four rows pair both state versions with both node versions. The cycle offset is 0.5 only
    // for a version 2 state and the threshold count is 3 only for a version 1 node, so neither
    // conversion may depend on the other.
    const Case cases[] = {{1, 1, true, 0.0f, 3}, {2, 2, false, 0.5f, 0}, {1, 2, false, 0.0f, 0}, {2, 1, true, 0.5f, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state v" << c.stateVersion << " node v" << c.nodeVersion);
        // OldLayout's order is IK pass, state, node, controller, which differs from the order in
        // Case.
        g_Old = OldLayout{c.storeIKPass, c.stateVersion, c.nodeVersion, true};
        OldController shape;
        ControllerBlob blob;
        ReadTolerant(shape, blob);
        ASSERT_NE(blob.root, nullptr);
        ASSERT_EQ(blob.root->m_LayerCount, 1u);
        const LayerConstant& layer = *blob.root->m_LayerArray.Get()[0].Get();
        EXPECT_EQ(layer.m_DefaultWeight, 0.25f);
        // The field stored holds its stored value; the absent one its
        // constructed value (IK pass on, synced timing off).
        EXPECT_EQ(layer.m_IKPass, !c.storeIKPass);
        EXPECT_EQ(layer.m_SyncedLayerAffectsTiming, !c.storeIKPass);
        ASSERT_EQ(blob.root->m_StateMachineCount, 1u);
        const StateMachineConstant& m = *blob.root->m_StateMachineArray.Get()[0].Get();
        ASSERT_EQ(m.m_StateConstantCount, 1u);
        const StateConstant& state = m.State(0);
        EXPECT_EQ(state.m_NameID, 77u);
        EXPECT_EQ(state.m_CycleOffset, c.cycleOffset);
        // Neither State nor OldState stores these three, so they show the constructed values.
        EXPECT_TRUE(state.m_IKOnFeet);
        EXPECT_TRUE(state.m_WriteDefaultValues);
        EXPECT_EQ(state.m_Speed, 1.0f);
        ASSERT_EQ(state.m_BlendTreeConstantCount, 1u);
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray.Get()[0].Get();
        ASSERT_EQ(tree.m_NodeCount, 1u);
        const BlendTreeNodeConstant& node = *tree.Node(0);
        EXPECT_EQ(node.m_ClipID, c.nodeVersion > 1 ? 0u : kinetra::animation::kNoneID);
        const uint32_t count = node.m_Blend1dData.IsNull() ? 0 : node.m_Blend1dData.Get()->m_ChildCount;
        ASSERT_EQ(count, c.thresholds);
        if (count == 3)
        {
            EXPECT_EQ(node.m_Blend1dData.Get()->m_ChildThresholdArray.Get()[1], 0.5f);
        }
    }
    {
        // No "m_Controller" at all: a constructed empty root.
        g_Old = OldLayout{};
        g_Old.storeController = false;
        OldController shape;
        ControllerBlob blob;
        ReadTolerant(shape, blob);
        ASSERT_NE(blob.root, nullptr);
        EXPECT_EQ(blob.root->m_LayerCount, 0u);
        EXPECT_EQ(blob.root->m_StateMachineCount, 0u);
        // Null here, unlike in the empty controller read from bytes: no reference to the values
        // was stored, so no target was constructed for it.
        EXPECT_TRUE(blob.root->m_Values.IsNull());
        EXPECT_TRUE(blob.root->m_DefaultValues.IsNull());
    }
}

// Hostile counts stop at the end of the bytes and take no huge blocks.
TEST(ControllerBlob, HostileCountsStayInsideTheBytes)
{
    SampleController sample;
    const std::vector<uint8_t> bytes = Write(sample.blob);
    // Every word position patched in turn with a huge count: each read ends
    // inside the bytes (the address sanitizer checks) with a bounded chain.
    for (size_t offset = 4; offset + 4 <= bytes.size(); offset += 4)
    {
        std::vector<uint8_t> patched = bytes;
        // The largest positive 32-bit number, so a count is huge whether it is taken as signed or
        // unsigned.
        const uint32_t huge = 0x7FFFFFFFu;
        std::memcpy(&patched[offset], &huge, 4);
        ControllerBlob blob;
        // The result is not checked: the patched word may be a count, an id, a float or a group of
        // flag bytes, so one read may succeed where another runs out of bytes. The stored size at
        // offset 0 is left alone.
        Read<false>(patched, blob);
        // Sums the capacity of each block in the allocator's list. An array allocated at the
        // patched count before its elements were read would need about 2 GiB even at one byte an
        // element, far past the 64 KiB limit.
        size_t chain = 0;
        for (auto* block = blob.allocator.GetFirstBlock(); block != nullptr; block = block->next)
            chain += block->capacity;
        EXPECT_LT(chain, 64u * 1024u) << offset;
    }
}

// Each index a file can hold, out of range in a blob read back: one error
// naming the asset and the fault, and no blob kept. The sample itself passes.
TEST(ControllerBlob, ALoadedBlobIsValidatedOnceAndDroppedOnAnyFault)
{
    using Mutation = void (*)(ControllerConstant&);
    struct Case
    {
        const char* problem;
        Mutation mutate;
    };
    // The helpers are static so that the captureless lambdas in the table can call them; a capture
    // would stop a lambda from converting to the plain function pointer Mutation.
    static StateMachineConstant& (*machine)(ControllerConstant&) = [](ControllerConstant& c) -> StateMachineConstant& {
        return *c.m_StateMachineArray.Get()[0].Get();
    };
    static StateConstant& (*idle)(ControllerConstant&) = [](ControllerConstant& c) -> StateConstant& {
        return *machine(c).m_StateConstantArray.Get()[0].Get();
    };
    static BlendTreeNodeConstant& (*node)(ControllerConstant&, uint32_t) = [](ControllerConstant& c, uint32_t i) -> BlendTreeNodeConstant& {
        return *idle(c).m_BlendTreeConstantArray.Get()[0].Get()->m_NodeArray.Get()[i].Get();
    };
    // Each row changes one field of a blob that is otherwise valid. Some use the first value past
    // the end: default state 2 with states 0 and 1, clip 3 with limit 3. Others are wrong in a
    // different way: child 0 of node 0 is in range but names the node itself, and switching node 0
    // to a 2-D blend type leaves its two children with no positions.
    const Case cases[] = {
        {"layer 0 plays state machine 5", [](ControllerConstant& c) { c.m_LayerArray.Get()[0].Get()->m_StateMachineIndex = 5; }},
        {"layer 0 plays motion set 1", [](ControllerConstant& c) { c.m_LayerArray.Get()[0].Get()->m_StateMachineMotionSetIndex = 1; }},
        {"default state is 2", [](ControllerConstant& c) { machine(c).m_DefaultState = 2; }},
        {"state 0 transition 0 leads to 7", [](ControllerConstant& c) { idle(c).m_TransitionConstantArray.Get()[0].Get()->m_DestinationState = 7; }},
        {"leads to 30001", [](ControllerConstant& c) { idle(c).m_TransitionConstantArray.Get()[0].Get()->m_DestinationState = 30001; }},
        {"any-state transition 0 leads to 2",
         [](ControllerConstant& c) { machine(c).m_AnyStateTransitionConstantArray.Get()[0].Get()->m_DestinationState = 2; }},
        {"selector 0 transition 0 leads to 9", [](ControllerConstant& c) {
             machine(c).m_SelectorStateConstantArray.Get()[0].Get()->m_TransitionConstantArray.Get()[0].Get()->m_Destination = 9;
         }},
        {"condition mode 0", [](ControllerConstant& c) {
             idle(c).m_TransitionConstantArray.Get()[0].Get()->m_ConditionConstantArray.Get()[0].Get()->m_ConditionMode = 0;
         }},
        {"names tree 3", [](ControllerConstant& c) { idle(c).m_BlendTreeConstantIndexArray.Get()[0] = 3; }},
        {"has 2 motion sets for 1 layers", [](ControllerConstant& c) { machine(c).m_MotionSetCount = 2; }},
        {"has 70000 motion sets for 1 layers", [](ControllerConstant& c) { machine(c).m_MotionSetCount = 70000; }},
        {"node 0 has child 0", [](ControllerConstant& c) { node(c, 0).m_ChildIndices.Get()[0] = 0; }},
        {"node 0 has child 9", [](ControllerConstant& c) { node(c, 0).m_ChildIndices.Get()[1] = 9; }},
        {"plays clip 3 (limit 3)", [](ControllerConstant& c) { node(c, 1).m_ClipID = 3; }},
        {"1 thresholds for 2 children", [](ControllerConstant& c) { node(c, 0).m_Blend1dData.Get()->m_ChildCount = 1; }},
        {"blend type 9", [](ControllerConstant& c) { node(c, 0).m_BlendType = 9; }},
        {"0 positions for 2 children", [](ControllerConstant& c) { node(c, 0).m_BlendType = kinetra::animation::kBlendTreeFreeformCartesian2D; }},
        {"parameter 1 uses slot 5", [](ControllerConstant& c) { c.m_Values.Get()->m_ValueArray.Get()[1].m_Index = 5; }},
        {"parameter 0 has type 2", [](ControllerConstant& c) { c.m_Values.Get()->m_ValueArray.Get()[0].m_Type = 2; }},
    };
    SampleController sample;
    const std::vector<uint8_t> bytes = Write(sample.blob);
    {
        ControllerBlob blob;
        ASSERT_FALSE(Read<false>(bytes, blob).outOfBounds);
        std::string problem;
        // The untouched sample has to pass, or the failures below would prove nothing about the
        // changed field.
        EXPECT_TRUE(kinetra::animation::ValidateControllerConstant(*blob.root, 3, problem)) << problem;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.problem);
        // Read again for each case, so that one change does not carry over to the next.
        ControllerBlob blob;
        ASSERT_FALSE(Read<false>(bytes, blob).outOfBounds);
        c.mutate(*blob.root);
        // Capturing starts after the read and the change, so the one error counted below comes
        // from the check itself.
        LogCapture log;
        EXPECT_FALSE(kinetra::animation::CheckControllerConstant(blob.root, 3, "Locomotion"));
        // The check clears the caller's pointer, so later code finds no root instead of a faulty
        // one.
        EXPECT_EQ(blob.root, nullptr);
        const std::vector<std::string> errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("AnimatorController 'Locomotion' is invalid and is not used: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
    }
}

// Behaviour ranges: four words per entry, then the index list; ranges a file
// holds out of order are sorted after reading (by state, then layer as a
// signed number), and ranges or indices past their lists are faults.
TEST(StateMachineBehaviourVectorDescription, RangesStoreFourWordsReadBackSortedAndAreChecked)
{
    StateMachineBehaviourVectorDescription written;
    // The list is out of order: state 9 comes first, and state 3 has layer 1 before layer -1.
    // Writing keeps this order; sorting happens on reading.
    written.m_StateMachineBehaviourRanges.push_back({StateKey{9, 0}, StateRange{1, 2}});
    written.m_StateMachineBehaviourRanges.push_back({StateKey{3, 1}, StateRange{0, 1}});
    written.m_StateMachineBehaviourRanges.push_back({StateKey{3, -1}, StateRange{2, 1}});
    written.m_StateMachineBehaviourIndices = {4, 0, 2};
    const std::vector<uint8_t> bytes = Write(written);
    // Range count 3, then state, layer, start and count of each range, then index count 3 and the
    // indices: 1 + 12 + 1 + 3 = 17 words. Layer -1 is stored as 0xFFFFFFFF.
    std::vector<uint8_t> expected = Words({3, 9, 0, 1, 2, 3, 1, 0, 1, 3, 0xFFFFFFFFu, 2, 1, 3, 4, 0, 2});
    EXPECT_EQ(bytes, expected);

    StateMachineBehaviourVectorDescription read;
    ReadExactBytes<false>(bytes, kNoTransferInstructionFlags, kMemTempAlloc,
                          [&](StreamedBinaryRead<false>& transfer) { read.Transfer(transfer); });
    ASSERT_EQ(read.m_StateMachineBehaviourRanges.size(), 3u);
    // State 3 comes before 9, and within it layer -1 before 1. Compared as unsigned, 0xFFFFFFFF
    // would have put layer -1 after layer 1.
    EXPECT_EQ(read.m_StateMachineBehaviourRanges[0].first, (StateKey{3, -1}));
    EXPECT_EQ(read.m_StateMachineBehaviourRanges[1].first, (StateKey{3, 1}));
    EXPECT_EQ(read.m_StateMachineBehaviourRanges[2].first, (StateKey{9, 0}));
    ASSERT_NE(read.Find(9, 0), nullptr);
    EXPECT_EQ(read.Find(9, 0)->m_StartIndex, 1u);
    EXPECT_EQ(read.Find(9, 1), nullptr);
    EXPECT_EQ(StateKey().m_LayerIndex, -1);

    std::string problem;
    // The limit is exclusive. The largest index is 4, so 5 passes and 4 fails at list position 0,
    // where the 4 stands.
    EXPECT_TRUE(read.Validate(5, problem)) << problem;
    EXPECT_FALSE(read.Validate(4, problem));
    EXPECT_EQ(problem, "behaviour index 0 is 4 (limit 4)");
    // Range 2 starts at 1, and 1 + 0xFFFFFFFF wraps to 0 in 32 bits. A check that simply added the
    // two would find 0 within the 3 indices and accept the range.
    read.m_StateMachineBehaviourRanges[2].second.m_Count = 0xFFFFFFFFu;
    EXPECT_FALSE(read.Validate(5, problem));
    EXPECT_EQ(problem, "behaviour range 2 ends past the 3 behaviour indices");
}
}  // namespace
