// Animation playables: the base node's walks, flags and frame edges, and the
// mixer, layer-mixer and pose nodes evaluated over a small value layout (three
// floats and a rotation), each result held against the blend worked out here
// in double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using kinetra::animation::AnimationNodeState;

// SetUp spells out the value types by hand, and Source and the mixer's input table take three
// numbers each, so a change here has to be made in those places too.
constexpr int kFloats = 3;

// A leaf that writes the values it is given (the slots of its mask only) and
// records how the graph used it.
class SourcePlayable : public AnimationPlayable
{
public:
    float values[kFloats] = {0.0f, 0.0f, 0.0f};
    // A false entry clears the slot's mask flag and leaves the value buffer as it was, so a node
    // that reads the value without looking at the mask picks up whatever was there before.
    bool writes[kFloats] = {true, true, true};
    math::float4 rotation = math::float4Make(0.0f, 0.0f, 0.0f, 1.0f);
    // SetFloat returns these bits whatever id and value it is given, which lets a test see how a
    // parent combines the answers of its inputs.
    int parameterResult = 1;
    int processed = 0;
    int allocations = 0;
    bool sawAdditive = false;
    // Borrowed from the test, so the list has to outlive the node's Destroy; null means nothing is
    // recorded.
    std::vector<std::string>* destroyed = nullptr;
    std::string name;

    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override
    {
        // Only calls that find the node unallocated are counted, so a repeated walk leaves the
        // count at 1. The flag has to be read before the base call, after which the node is
        // expected to be allocated.
        if (!m_Allocated)
            ++allocations;
        AnimationPlayable::AnimationPlayableAllocate(constant);
    }
    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput& input,
                          const AnimationPlayableEvaluationOutput& output) override
    {
        ++processed;
        // Holds the flag of the latest evaluation and stays false for a source that was never
        // evaluated.
        sawAdditive = input.additive;
        AnimationNodeState& state = *output.nodeState;
        for (int i = 0; i < kFloats; ++i)
        {
            // Every float flag is written, true or false, so nothing that an earlier evaluation
            // left in the mask carries over.
            state.m_ValuesMask->m_FloatValues[i] = writes[i];
            if (writes[i])
                state.m_Values->m_FloatValues[i] = values[i];
        }
        // The rotation is written on every evaluation; `writes` covers the floats only.
        state.m_ValuesMask->m_QuaternionValues[0] = true;
        state.m_Values->m_QuaternionValues[0] = rotation;
    }
    int SetFloat(int, float) override { return parameterResult; }
    void Destroy(kinetra::memory::Allocator& alloc) override
    {
        // The name is recorded before the base Destroy ends the node's life; no member is read
        // after that call.
        if (destroyed != nullptr)
            destroyed->push_back(name);
        AnimationPlayable::Destroy(alloc);
    }
};

// Holds one value layout, its defaults and one output state, through which Evaluate runs whichever
// root a test builds. Nodes that come from Make belong to the fixture and stay alive until
// TearDown, so a test must not destroy them itself.
class AnimationPlayables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const uint32_t types[] = {kinetra::kFloatType, kinetra::kFloatType, kinetra::kFloatType, kinetra::kQuaternionType};
        m_Constant = kinetra::CreateValueArrayConstant(types, 4, m_Alloc);
        m_Defaults = kinetra::CreateValueArray(m_Constant, m_Alloc);
        // The defaults become 10, 20 and 30, so a slot filled from the defaults can be told apart
        // from the neighbouring ones by its value.
        for (int i = 0; i < kFloats; ++i)
            m_Defaults->m_FloatValues[i] = 10.0f * static_cast<float>(i + 1);
        m_State = kinetra::animation::CreateAnimationNodeState(*m_Constant, m_Alloc);
        // The frame and the output hold only pointers; the fixture keeps ownership of what they
        // point at and releases it in TearDown.
        m_Frame.valuesConstant = m_Constant;
        m_Frame.defaultValues = m_Defaults;
        m_Output.nodeState = m_State;
    }
    void TearDown() override
    {
        // Every node made by the fixture is in this list, so each is released singly, last made
        // first. A recursive destroy here would reach connected children a second time.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
        {
            (*it)->DeallocateResources();
            (*it)->Destroy(m_Alloc);
        }
        // The node state and the defaults were both built from the value constant, which is
        // therefore released last.
        kinetra::animation::DestroyAnimationNodeState(m_State, m_Alloc);
        kinetra::DestroyValueArray(m_Defaults, m_Alloc);
        kinetra::DestroyValueArrayConstant(m_Constant, m_Alloc);
    }
    template<typename T>
    T* Make()
    {
        T* node = AnimationPlayable::Create<T>(m_Alloc);
        m_Nodes.push_back(node);
        return node;
    }
    SourcePlayable* Source(float a, float b, float c)
    {
        SourcePlayable* node = Make<SourcePlayable>();
        node->values[0] = a;
        node->values[1] = b;
        node->values[2] = c;
        return node;
    }
    static void Connect(AnimationPlayable* source, AnimationPlayable* destination, float weight)
    {
        // Port -1 appends a slot, which is why the weight goes to the last input. A failing ASSERT
        // returns from this helper only; the calling test runs on.
        ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(source, destination, 0, -1));
        destination->SetInputWeight(destination->GetInputCount() - 1, weight);
    }
    // One frame of the owner: allocate, pre-process, then evaluate between
    // the frame edges.
    void Evaluate(AnimationPlayable* root)
    {
        root->AnimationPlayableAllocateRecursive(m_Frame);
        AnimationPlayableEvaluationInput input;
        // No state is handed over for capture here, so a pose node has to be given its pose by the
        // test beforehand.
        root->PreProcessAnimation(m_Frame, nullptr);
        AnimationPlayableEvaluateBegin(m_Frame, input, m_Output);
        root->ProcessAnimation(m_Frame, input, m_Output);
        // Fills the unwritten slots from the defaults and turns the mask's meaning round: a slot
        // that a source wrote reads false afterwards. Value and Defaulted are meant to be read
        // after this call.
        AnimationPlayableEvaluateEnd(m_Frame, input, m_Output);
    }
    float Value(int i) const { return m_State->m_Values->m_FloatValues[i]; }
    // After the frame end a set flag means "filled from the defaults".
    bool Defaulted(int i) const { return m_State->m_ValuesMask->m_FloatValues[i]; }

    kinetra::memory::KinetraAllocator m_Alloc{kMemAnimation};
    kinetra::ValueArrayConstant* m_Constant = nullptr;
    kinetra::ValueArray* m_Defaults = nullptr;
    AnimationNodeState* m_State = nullptr;
    AnimationPlayableEvaluationConstant m_Frame;
    AnimationPlayableEvaluationOutput m_Output;
    std::vector<AnimationPlayable*> m_Nodes;
};

// --- The base node ----------------------------------------------------------

TEST_F(AnimationPlayables, ARootWithoutInputsEndsTheFrameWithEveryDefault)
{
    AnimationPlayable* root = Make<AnimationPlayable>();
    // None of the defaults is -1, so finding them afterwards shows that the frame end wrote them
    // and that they were not just lying in the buffer.
    for (int i = 0; i < kFloats; ++i)
        m_State->m_Values->m_FloatValues[i] = -1.0f;
    Evaluate(root);
    for (int i = 0; i < kFloats; ++i)
    {
        EXPECT_EQ(Value(i), m_Defaults->m_FloatValues[i]) << i;
        EXPECT_TRUE(Defaulted(i)) << i;
    }
}

TEST_F(AnimationPlayables, ParameterResultsAreOrCombinedOverTheInputs)
{
    AnimationPlayable* root = Make<AnimationPlayable>();
    EXPECT_EQ(root->SetFloat(5, 1.0f), 1) << "a node without inputs answers success";
    SourcePlayable* mismatch = Source(0, 0, 0);
    SourcePlayable* missing = Source(0, 0, 0);
    mismatch->parameterResult = 2;
    missing->parameterResult = 4;
    // The empty slot goes between the two sources, so the walk must step over it and still reach
    // the last one.
    Connect(mismatch, root, 1.0f);
    ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(nullptr, root, 0, -1)) << "an empty slot is skipped";
    Connect(missing, root, 1.0f);
    // The result is 7. Both sources had their answer replaced, by 2 and 4, so the 1 comes from the
    // root's own success value.
    EXPECT_EQ(root->SetFloat(5, 1.0f), 1 | 2 | 4);
}

TEST_F(AnimationPlayables, OnlyTheOrdinaryConnectionPathAsksForABindingRebuild)
{
    AnimationPlayable* root = Make<AnimationPlayable>();
    AnimationPlayable* child = Make<AnimationPlayable>();
    AnimationPlayable* grandchild = Make<AnimationPlayable>();

    EXPECT_FALSE(root->SetInputConnection(child, 3)) << "port beyond the list";
    EXPECT_TRUE(root->NeedsBindingRebuilded()) << "set even when the connection is refused";
    EXPECT_TRUE(root->ComputeNeedsBindingRebuilded());

    // Besides connecting, this call clears the flag that the refused connection above left on the
    // root.
    ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(child, root, 0, -1));
    EXPECT_FALSE(root->NeedsBindingRebuilded());
    EXPECT_FALSE(root->ComputeNeedsBindingRebuilded());

    // The ordinary path deep in the graph is seen from the root.
    ASSERT_TRUE(Playable::Connect(grandchild, child, 0, -1));
    EXPECT_TRUE(child->NeedsBindingRebuilded());
    // The root was not touched by this connection; the walk over its inputs finds the child's
    // flag.
    EXPECT_TRUE(root->ComputeNeedsBindingRebuilded());
    root->PreProcessAnimation(m_Frame, nullptr);
    EXPECT_FALSE(root->ComputeNeedsBindingRebuilded()) << "pre-processing clears the whole graph";

    // A null source takes an empty slot and clears only the destination.
    ASSERT_TRUE(Playable::Connect(nullptr, grandchild, 0, -1));
    grandchild->SetInputConnection(nullptr, -1);
    // The child has a single input, so port 5 is out of range and the call serves to raise its
    // flag. That flag must survive the next connection, which clears the grandchild's alone.
    child->SetInputConnection(nullptr, 5);
    ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(nullptr, grandchild, 0, -1));
    EXPECT_FALSE(grandchild->NeedsBindingRebuilded());
    EXPECT_TRUE(child->NeedsBindingRebuilded());
    // Three calls appended an empty slot: Connect, SetInputConnection with port -1, and
    // ConnectNoTopologyChange.
    EXPECT_EQ(grandchild->GetInputCount(), 3);
    // A slot appended without a source starts at full weight.
    EXPECT_EQ(grandchild->GetInputWeight(2), 1.0f);

    AnimationPlayable::DisconnectNoTopologyChange(root, 0);
    EXPECT_EQ(root->GetInput(0), nullptr);
    EXPECT_EQ(root->GetInputCount(), 1) << "the emptied slot stays";
}

TEST_F(AnimationPlayables, AllocationRunsOncePerNodeAndDestructionIsPostOrder)
{
    std::vector<std::string> destroyed;
    // The graph is created directly, not through Make, because this test destroys it itself;
    // TearDown would otherwise release the same nodes again.
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    SourcePlayable* root = AnimationPlayable::Create<SourcePlayable>(alloc);
    SourcePlayable* left = AnimationPlayable::Create<SourcePlayable>(alloc);
    SourcePlayable* right = AnimationPlayable::Create<SourcePlayable>(alloc);
    SourcePlayable* leaf = AnimationPlayable::Create<SourcePlayable>(alloc);
    root->name = "root";
    left->name = "left";
    right->name = "right";
    leaf->name = "leaf";
    for (SourcePlayable* node : {root, left, right, leaf})
        node->destroyed = &destroyed;
    Connect(left, root, 1.0f);
    Connect(leaf, left, 1.0f);
    Connect(right, root, 1.0f);

    root->AnimationPlayableAllocateRecursive(m_Frame);
    // The second walk is the point of the test: it must find every node allocated and leave the
    // counts at 1.
    root->AnimationPlayableAllocateRecursive(m_Frame);
    for (SourcePlayable* node : {root, left, right, leaf})
    {
        EXPECT_EQ(node->allocations, 1) << node->name;
        EXPECT_TRUE(node->IsAllocated());
    }
    // Resources are given back before the nodes are destroyed, the same order TearDown keeps for
    // each node.
    root->DeallocateResourcesRecursive();
    for (SourcePlayable* node : {root, left, right, leaf})
        EXPECT_FALSE(node->IsAllocated()) << node->name;

    root->DestroyRecursive(alloc);
    // Inputs come before their owner and in slot order: leaf is the input of left, left sits in
    // slot 0 of root and right in slot 1.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"leaf", "left", "right", "root"}));
}

TEST_F(AnimationPlayables, EventWeightsMultiplyDownTheGraph)
{
    struct EventProbe : public AnimationPlayable
    {
        // Starts at a value that the weights used here cannot produce, so a leaf that the walk
        // never reached is noticed.
        float seen = -1.0f;
        void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>&) override { seen = weight; }
    };
    AnimationPlayable* root = Make<AnimationPlayable>();
    AnimationPlayable* mid = Make<AnimationPlayable>();
    EventProbe* leaf = Make<EventProbe>();
    Connect(mid, root, 0.5f);
    Connect(leaf, mid, 0.25f);
    dynamic_array<AnimationClipEventInfo> events(kMemTempAlloc);
    root->PrepareAnimationEvents(1.0f, events);
    // 1.0 * 0.5 * 0.25 is exact in binary floating point, so no tolerance is needed.
    EXPECT_EQ(leaf->seen, 0.125f);
}

// --- Mixer ------------------------------------------------------------------

TEST_F(AnimationPlayables, MixerBlendsByConnectionWeightsTowardsTheDefaults)
{
    struct Case
    {
        std::vector<float> weights;
    };
    // The sums cover exactly one, below one, above one, and one with an input of weight 0. For
    // value 0 with weights 0.25 and 0.5, the result is 0.5 - 1.5 + 0.25 * 10 = 1.5.
    const Case cases[] = {{{1.0f}}, {{0.5f}}, {{0.25f, 0.5f}}, {{0.75f, 0.75f}}, {{0.0f, 1.0f}}};
    const float inputs[2][kFloats] = {{2.0f, 4.0f, 6.0f}, {-3.0f, 5.0f, 100.0f}};
    for (const Case& c : cases)
    {
        AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
        std::vector<SourcePlayable*> sources;
        for (size_t k = 0; k < c.weights.size(); ++k)
        {
            sources.push_back(Source(inputs[k][0], inputs[k][1], inputs[k][2]));
            Connect(sources.back(), mixer, c.weights[k]);
        }
        Evaluate(mixer);
        for (int i = 0; i < kFloats; ++i)
        {
            double sum = 0.0, weight = 0.0;
            for (size_t k = 0; k < c.weights.size(); ++k)
            {
                sum += double(c.weights[k]) * inputs[k][i];
                weight += c.weights[k];
            }
            // Only a shortfall is topped up from the defaults; a sum above one is not scaled back.
            // Weights 0.75 and 0.75 give 1.5 - 2.25 = -0.75 for value 0.
            if (weight < 1.0)
                sum += (1.0 - weight) * m_Defaults->m_FloatValues[i];
            EXPECT_NEAR(Value(i), sum, 1e-5) << "weights " << c.weights.size() << " value " << i;
            EXPECT_FALSE(Defaulted(i));
        }
        for (SourcePlayable* source : sources)
            EXPECT_EQ(source->processed, 1) << "weight 0 inputs are still evaluated";
        // The sources all write the identity rotation, so a plain weighted sum would have length
        // 1.5 in the 0.75 and 0.75 case. The mixer has to hand out a unit quaternion whatever the
        // weights add up to.
        const math::float4 q = m_State->m_Values->m_QuaternionValues[0];
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-5);
    }
}

TEST_F(AnimationPlayables, MixerWithoutInputsLeavesEverythingToTheDefaults)
{
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    // The mixer now has one slot but no source in it, which must count the same as having no
    // inputs.
    ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(nullptr, mixer, 0, -1));
    Evaluate(mixer);
    for (int i = 0; i < kFloats; ++i)
    {
        EXPECT_EQ(Value(i), m_Defaults->m_FloatValues[i]);
        EXPECT_TRUE(Defaulted(i));
    }
}

TEST_F(AnimationPlayables, MixerBlendsOnlyWhatItsInputsWrite)
{
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    SourcePlayable* a = Source(2.0f, 4.0f, 6.0f);
    SourcePlayable* b = Source(8.0f, 8.0f, 8.0f);
    // Both sources write value 0, only `a` writes value 1, and neither writes value 2. The blends
    // are 0.5 * 2 + 0.5 * 8 = 5, then 2 + 10 = 12, then the untouched default 30.
    a->writes[2] = false;
    b->writes[1] = false;
    b->writes[2] = false;
    Connect(a, mixer, 0.5f);
    Connect(b, mixer, 0.5f);
    Evaluate(mixer);
    EXPECT_NEAR(Value(0), 5.0, 1e-6);
    EXPECT_NEAR(Value(1), 0.5 * 4.0 + 0.5 * 20.0, 1e-6) << "the missing half comes from the default";
    EXPECT_EQ(Value(2), 30.0f);
    EXPECT_TRUE(Defaulted(2)) << "no input wrote it";
}

TEST_F(AnimationPlayables, AMixerBlendsTheSameBeforeItsOwnerAllocatedIt)
{
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    Connect(Source(2.0f, 4.0f, 6.0f), mixer, 0.25f);
    Connect(Source(-2.0f, 0.0f, 1.0f), mixer, 0.5f);
    AnimationPlayableEvaluationInput input;
    // The frame is run by hand, without the allocation and pre-processing steps of Evaluate, so
    // the mixer has to blend before it has been allocated.
    AnimationPlayableEvaluateBegin(m_Frame, input, m_Output);
    mixer->ProcessAnimation(m_Frame, input, m_Output);
    AnimationPlayableEvaluateEnd(m_Frame, input, m_Output);
    ASSERT_FALSE(mixer->IsAllocated());
    // Copied out because the Evaluate below writes into the same node state.
    float unallocated[kFloats];
    for (int i = 0; i < kFloats; ++i)
        unallocated[i] = Value(i);
    Evaluate(mixer);
    ASSERT_TRUE(mixer->IsAllocated());
    // Compared exactly: both ways of evaluating must do the same arithmetic, not merely come
    // close.
    for (int i = 0; i < kFloats; ++i)
        EXPECT_EQ(Value(i), unallocated[i]) << i;
    // Guards against both results being equally wrong: 0.5 - 1.0 + 2.5 = 2.0.
    EXPECT_NEAR(Value(0), 0.25 * 2.0 - 0.5 * 2.0 + 0.25 * 10.0, 1e-6);
}

// --- Layer mixer ------------------------------------------------------------

TEST_F(AnimationPlayables, LayerMixerStacksLayersBottomUp)
{
    struct Case
    {
        const char* name;
        float weight;
        bool additive;
        bool evaluated;
    };
    // For value 0, base 1 and top 5, "override half" gives 0.5 + 2.5 = 3 and "additive" gives 1 +
    // 2.5 = 3.5. With a zero, negative or NaN weight the top layer must not even be evaluated.
    const Case cases[] = {
        {"override half", 0.5f, false, true},
        {"override full", 1.0f, false, true},
        {"additive", 0.5f, true, true},
        {"weight zero", 0.0f, false, false},
        {"negative weight", -1.0f, false, false},
        {"NaN weight", std::numeric_limits<float>::quiet_NaN(), false, false},
    };
    for (const Case& c : cases)
    {
        AnimationLayerMixerPlayable* layers = Make<AnimationLayerMixerPlayable>();
        SourcePlayable* base = Source(1.0f, 2.0f, 3.0f);
        SourcePlayable* top = Source(5.0f, 7.0f, 9.0f);
        // Value 2 is left to the base layer, so it stays 3 in every case and does not count as
        // defaulted.
        top->writes[2] = false;
        Connect(base, layers, 1.0f);
        Connect(top, layers, 1.0f);
        ASSERT_NE(layers->GetParameters(1), nullptr);
        EXPECT_EQ(layers->GetParameters(1)->weight, 0.0f) << "a new layer starts invisible";
        // The connection weights are 1 for both layers; how much a layer contributes is set here,
        // in its parameters.
        layers->GetParameters(0)->weight = 1.0f;
        layers->GetParameters(1)->weight = c.weight;
        layers->GetParameters(1)->additive = c.additive;
        Evaluate(layers);
        EXPECT_EQ(top->processed, c.evaluated ? 1 : 0) << c.name;
        // This also holds for the skipped cases because they are not additive. A skipped case
        // marked additive would fail here, since its source never sees the flag.
        EXPECT_EQ(top->sawAdditive, c.additive) << c.name;
        for (int i = 0; i < kFloats; ++i)
        {
            double expected = base->values[i];
            // The test for `evaluated` also keeps the NaN weight out of the expected value, which
            // no comparison could match.
            if (c.evaluated && top->writes[i])
                expected = c.additive ? expected + c.weight * top->values[i] : (1.0 - c.weight) * expected + c.weight * top->values[i];
            EXPECT_NEAR(Value(i), expected, 1e-5) << c.name << " value " << i;
            EXPECT_FALSE(Defaulted(i)) << c.name;
        }
    }
}

TEST_F(AnimationPlayables, OneLayerIgnoresItsWeightButNotItsMask)
{
    kinetra::ValueArrayMask* mask = kinetra::CreateValueArrayMask(m_Constant, m_Alloc);
    // Everything is opened first so that value 1 is the only slot the mask shuts.
    kinetra::SetValueMask(*mask, true);
    mask->m_FloatValues[1] = false;
    AnimationLayerMixerPlayable* layers = Make<AnimationLayerMixerPlayable>();
    SourcePlayable* base = Source(1.0f, 2.0f, 3.0f);
    Connect(base, layers, 1.0f);
    // Value 0 must still come out as the full 1.0, whereas weight 0 on an upper layer of a stack
    // removes that layer.
    layers->GetParameters(0)->weight = 0.0f;
    layers->GetParameters(0)->valueMask = mask;
    Evaluate(layers);
    EXPECT_EQ(Value(0), 1.0f);
    EXPECT_EQ(Value(1), 20.0f) << "masked out: the default";
    EXPECT_TRUE(Defaulted(1));
    EXPECT_EQ(Value(2), 3.0f);
    const AnimationNodeState* kept = layers->GetLayerNodeState(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_Values->m_FloatValues[2], 3.0f) << "the layer's output is kept for the next frame";
    // The test owns the mask and the layer merely points to it, so the layer must not be evaluated
    // again after this.
    kinetra::DestroyValueArrayMask(mask, m_Alloc);
}

TEST_F(AnimationPlayables, LayerWeightsThatAreNotFiniteAreRefused)
{
    AnimationLayerMixerPlayable* layers = Make<AnimationLayerMixerPlayable>();
    Connect(Source(0, 0, 0), layers, 1.0f);
    // An accepted weight is stored first, so the loop can check that a refused one leaves it in
    // place.
    ASSERT_TRUE(layers->SetLayerWeight(0, 0.75f));
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // A fresh capture per pass, so the message logged for NaN cannot satisfy the check for
        // infinity.
        LogCapture log;
        EXPECT_FALSE(layers->SetLayerWeight(0, bad));
        EXPECT_TRUE(log.Contains("not a finite number"));
        EXPECT_EQ(layers->GetParameters(0)->weight, 0.75f);
    }
    EXPECT_FALSE(layers->SetLayerWeight(1, 0.5f)) << "no such layer";
    EXPECT_EQ(layers->GetParameters(-1), nullptr);
}

// --- Pose -------------------------------------------------------------------

TEST_F(AnimationPlayables, PoseNodeReplaysThePoseItCapturedOnce)
{
    AnimationPosePlayable* pose = Make<AnimationPosePlayable>();
    // Pre-processing is called directly below, ahead of the allocation inside Evaluate, so the
    // node is allocated here.
    pose->AnimationPlayableAllocate(m_Frame);
    AnimationNodeState* captured = kinetra::animation::CreateAnimationNodeState(*m_Constant, m_Alloc);
    for (int i = 0; i < kFloats; ++i)
    {
        captured->m_Values->m_FloatValues[i] = 0.5f + i;
        // The capture holds 0.5, 1.5 and 2.5, with the middle one marked unwritten; its 1.5 must
        // not show up in the result.
        captured->m_ValuesMask->m_FloatValues[i] = i != 1;
    }
    pose->SetCapturePose(true);
    // The request is good for one capture: the node takes the pose and drops the flag by itself.
    pose->PreProcessAnimation(m_Frame, captured);
    EXPECT_FALSE(pose->GetCapturePose());
    // Later frames hand it other states: it keeps the first.
    captured->m_Values->m_FloatValues[0] = 99.0f;
    pose->PreProcessAnimation(m_Frame, captured);
    // Allocates again and pre-processes with a null state; neither may disturb the pose already
    // held. Value 0 reads 0.5, not 99, so the node keeps its own copy.
    Evaluate(pose);
    EXPECT_EQ(Value(0), 0.5f);
    EXPECT_EQ(Value(1), 20.0f) << "unwritten in the capture: the default";
    EXPECT_EQ(Value(2), 2.5f);
    kinetra::animation::DestroyAnimationNodeState(captured, m_Alloc);
}

// --- Evaluation on job workers --------------------------------------------

// Graphs of different Animators evaluated at once, one job each, as the
// Animators' evaluation runs them: every worker count gives the same bits as
// evaluating them one after the other on this thread.
TEST_F(AnimationPlayables, GraphsGiveTheSamePoseBitsWithAnyNumberOfWorkers)
{
    constexpr int kGraphs = 24;
    struct Graph
    {
        AnimationLayerMixerPlayable* root;
        AnimationNodeState* output;
    };
    struct Work
    {
        const AnimationPlayableEvaluationConstant* frame;
        std::vector<Graph>* graphs;
    };
    std::vector<Graph> graphs;
    for (int g = 0; g < kGraphs; ++g)
    {
        AnimationLayerMixerPlayable* root = Make<AnimationLayerMixerPlayable>();
        for (int l = 0; l < 3; ++l)
        {
            AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
            Connect(mixer, root, 1.0f);
            // The layers get weight 1, then 0.3 as an override, then 0.6 as an additive layer, so
            // both kinds of blending are covered.
            root->GetParameters(l)->weight = l == 0 ? 1.0f : 0.3f * l;
            root->GetParameters(l)->additive = l == 2;
            for (int p = 0; p < 2; ++p)
            {
                // The values depend on the graph's index, so a job that wrote into another graph's
                // output would change the bits.
                SourcePlayable* source = Source(0.1f * g + l, 1.7f * p - g, 0.03f * g * l);
                source->rotation = kinetra::valuemath::QuatNormalize(math::float4Make(0.1f * g, 0.2f * l, 0.3f * p, 1.0f));
                Connect(source, mixer, 0.35f + 0.3f * p);
            }
        }
        // Allocation is done here, one graph after another, because the job body only
        // pre-processes and evaluates.
        root->AnimationPlayableAllocateRecursive(m_Frame);
        // Each graph needs an output state of its own; jobs running at once could not share the
        // fixture's single one.
        graphs.push_back({root, kinetra::animation::CreateAnimationNodeState(*m_Constant, m_Alloc)});
    }
    // Captures nothing and gets all it needs through `data`. Each index touches only its own graph
    // and output, while the frame constant is shared and read through a const pointer.
    const auto evaluate = [](void* data, unsigned index) {
        Work& work = *static_cast<Work*>(data);
        Graph& graph = (*work.graphs)[index];
        AnimationPlayableEvaluationInput input;
        AnimationPlayableEvaluationOutput output;
        output.nodeState = graph.output;
        graph.root->PreProcessAnimation(*work.frame, nullptr);
        AnimationPlayableEvaluateBegin(*work.frame, input, output);
        graph.root->ProcessAnimation(*work.frame, input, output);
        AnimationPlayableEvaluateEnd(*work.frame, input, output);
    };
    // Collects raw words instead of floats, so that 0 and -0 count as different and equal NaN bits
    // as the same. Three floats and four rotation components make 7 words a graph, 168 in all.
    const auto bits = [&graphs]() {
        std::vector<uint32_t> words;
        for (const Graph& graph : graphs)
        {
            const kinetra::ValueArray& v = *graph.output->m_Values;
            for (uint32_t i = 0; i < v.m_FloatCount; ++i)
                words.push_back(reinterpret_cast<const uint32_t&>(v.m_FloatValues[i]));
            const math::float4 q = v.m_QuaternionValues[0];
            for (float c : {q.x, q.y, q.z, q.w})
                words.push_back(reinterpret_cast<const uint32_t&>(c));
        }
        return words;
    };
    Work work{&m_Frame, &graphs};
    ASSERT_EQ(GetJobQueue(), nullptr) << "this test owns the job system";
    for (int g = 0; g < kGraphs; ++g)
        evaluate(&work, g);
    // The reference for every later run. The same graphs are evaluated again each time, so state
    // kept from an earlier frame must not alter the result either.
    const std::vector<uint32_t> serial = bits();
    for (int workers : {0, 1, 4})
    {
        // The serial frame cleared the flags of the slots that were written. Setting them all
        // gives each run a different starting mask, which must not influence the pose.
        for (Graph& graph : graphs)
            kinetra::SetValueMask(*graph.output->m_ValuesMask, true);
        CreateJobQueue(workers);
        JobFence fence;
        ScheduleJobForEachInternal(fence, evaluate, &work, kGraphs, nullptr);
        // All jobs have to be finished before the queue is destroyed and the outputs are read;
        // `work` and the graphs live on this stack frame and must outlast them too.
        CompleteFenceInternal(fence);
        DestroyJobQueue();
        EXPECT_EQ(bits(), serial) << workers << " workers";
    }
    // Only the nodes were registered with the fixture; the extra output states are released here.
    for (Graph& graph : graphs)
        kinetra::animation::DestroyAnimationNodeState(graph.output, m_Alloc);
}
}  // namespace
