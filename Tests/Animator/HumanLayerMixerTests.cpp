// The layer mixer of a humanoid Animator: two layers, each a mixer over leaf
// poses, stacked with body masks that leave out the hands or the body, on
// avatars with and without hands. Every pose, base pose and motion is held
// against the human pose and motion functions of the animation runtime
// called directly on the same leaf poses, and the graphs give the same bits
// with 0, 1 and 4 workers.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Human/HumanPose.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
using kinetra::animation::AnimationNodeState;
using kinetra::animation::MotionOutput;
using kinetra::human::HumanPose;
using kinetra::human::HumanPoseMask;

// A leaf as a humanoid clip writes: its pose, the same pose as the base pose,
// its motion and one generic value.
class PoseSource : public AnimationPlayable
{
public:
    HumanPose pose;
    MotionOutput motion;
    // Build sets the pose, the motion and this value once. Evaluation only reads them, so a graph
    // can be evaluated again with the same result.
    float value = 0.0f;

    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                          const AnimationPlayableEvaluationOutput& output) override
    {
        AnimationNodeState& state = *output.nodeState;
        // The mask entry marks the value as written by this leaf. Index 0 is the one float that
        // SetUp declares.
        state.m_ValuesMask->m_FloatValues[0] = true;
        state.m_Values->m_FloatValues[0] = value;
        *state.m_HumanPose = pose;
        // A node state may come without a base pose, so it is written only where there is one.
        if (state.m_BaseHumanPose != nullptr)
            *state.m_BaseHumanPose = pose;
        *state.m_Motion = motion;
    }
};

// The w of 1 before normalising keeps the quaternion's length away from zero and its w positive,
// so the rotations made here lie in one hemisphere. Seed 1 gives the translation (0.3, -0.2, 1.1),
// and the z scale falls with the seed, to 0.52 at seed 24.
math::xform MakeX(float seed)
{
    math::xform x;
    x.t = math::float4Make(0.3f * seed, -0.2f * seed, 0.1f + seed, 0.0f);
    x.q = kinetra::valuemath::QuatNormalize(math::float4Make(0.1f * seed, 0.7f - 0.2f * seed, 0.05f * seed, 1.0f));
    x.s = math::float4Make(1.0f + 0.01f * seed, 1.0f, 1.0f - 0.02f * seed, 1.0f);
    return x;
}

// Every part of the pose set, distinct per seed.
HumanPose MakePose(float seed)
{
    HumanPose pose;
    pose.m_RootX = MakeX(seed);
    pose.m_LookAtPosition = math::float4Make(seed, 2.0f * seed, -seed, 0.0f);
    pose.m_LookAtWeight = math::float4Make(0.25f * seed, 0.5f, 0.125f, 0.0f);
    for (int g = 0; g < kinetra::human::kLastGoal; ++g)
    {
        // The goal's index is added to the seed, so the goals of one pose differ from each other
        // and a mix-up between them would show.
        pose.m_GoalArray[g].m_X = MakeX(seed + g);
        pose.m_GoalArray[g].m_WeightT = 0.1f * (g + 1);
        pose.m_GoalArray[g].m_WeightR = 0.05f * seed;
    }
    // Both hands follow the same sine but are shifted by 0.5 in opposite directions. The same
    // finger is thus 1 apart between left and right, and swapped hands cannot go unnoticed.
    for (kinetra::hand::HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
        for (int d = 0; d < kinetra::hand::kLastDoF; ++d)
            hand->m_DoFArray[d] = std::sin(seed + 0.1f * d) + (hand == &pose.m_LeftHandPose ? 0.5f : -0.5f);
    for (int d = 0; d < kinetra::human::kLastDoF; ++d)
        pose.m_DoFArray[d] = std::cos(seed * 0.7f + 0.13f * d);
    for (int d = 0; d < kinetra::human::kLastTDoF; ++d)
        pose.m_TDoFArray[d] = math::float4Make(0.01f * d * seed, 0.02f, -0.03f * seed, 0.0f);
    return pose;
}

MotionOutput MakeMotion(float seed)
{
    MotionOutput motion;
    // The clear comes first so that the fields not set below hold neutral values and not whatever
    // was in memory.
    kinetra::animation::MotionOutputClear(motion);
    motion.m_DeltaTime = 1.0f / 30.0f;
    motion.m_Velocity = math::float4Make(seed, 0.0f, 2.0f * seed, 0.0f);
    motion.m_MotionX = MakeX(seed);
    motion.m_GravityWeight = 0.1f * seed;
    motion.m_RootXZWeight = 0.2f * seed;
    return motion;
}

void AddX(std::vector<float>& out, const math::xform& x)
{
    for (const math::float4& v : {x.t, x.q, x.s})
        out.insert(out.end(), {v.x, v.y, v.z, v.w});
}

// The pose's parts, without the padding between them.
std::vector<float> Flatten(const HumanPose& pose)
{
    // The order fixes what an index in a failure message means: 0 to 11 are the root, 12 to 19 the
    // look-at position and weight, and from 20 on come the goals with 18 numbers each, 12 for the
    // transform and 6 for weights and hint.
    std::vector<float> out;
    AddX(out, pose.m_RootX);
    for (const math::float4& v : {pose.m_LookAtPosition, pose.m_LookAtWeight})
        out.insert(out.end(), {v.x, v.y, v.z, v.w});
    for (const kinetra::human::HumanGoal& goal : pose.m_GoalArray)
    {
        AddX(out, goal.m_X);
        out.insert(out.end(), {goal.m_WeightT, goal.m_WeightR, goal.m_HintT.x, goal.m_HintT.y, goal.m_HintT.z, goal.m_HintWeightT});
    }
    for (const kinetra::hand::HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        AddX(out, hand->m_GrabX);
        out.insert(out.end(), hand->m_DoFArray, hand->m_DoFArray + kinetra::hand::kLastDoF);
        out.insert(out.end(), {hand->m_Override, hand->m_CloseOpen, hand->m_InOut, hand->m_Grab});
    }
    out.insert(out.end(), pose.m_DoFArray, pose.m_DoFArray + kinetra::human::kLastDoF);
    // The w of a translation muscle is left out, so a difference there is not reported.
    for (const math::float4& v : pose.m_TDoFArray)
        out.insert(out.end(), {v.x, v.y, v.z});
    return out;
}

std::vector<float> Flatten(const MotionOutput& motion)
{
    // The delta time is not part of the comparison. Indices 0 to 2 are the velocity, 3 and 4 the
    // two weights, and the twelve numbers from 5 on are the motion transform.
    std::vector<float> out{motion.m_Velocity.x, motion.m_Velocity.y, motion.m_Velocity.z, motion.m_GravityWeight, motion.m_RootXZWeight};
    AddX(out, motion.m_MotionX);
    return out;
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    // Differing sizes end the helper here, since the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // Mismatches are counted and only the first five are printed. The comparison is written as a
    // negated "within tolerance", so a NaN on either side also counts as a mismatch.
    int off = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= 1e-6f) && off++ < 5)
            ADD_FAILURE() << what << " [" << i << "]: " << actual[i] << ", expected " << expected[i];
}

enum class Mask
{
    Full,
    NoHands,
    NoBody,
};

// NoBody clears the root and the bits after it up to the first goal, and leaves the goals and the
// hands in. The test of a bodiless upper layer depends on that, since it expects the hands to come
// from that layer.
HumanPoseMask MakeMask(Mask kind)
{
    HumanPoseMask mask = kinetra::human::FullBodyMask();
    if (kind == Mask::NoHands)
    {
        mask.reset(kinetra::human::kMaskLeftHand);
        mask.reset(kinetra::human::kMaskRightHand);
    }
    if (kind == Mask::NoBody)
        for (int bit = kinetra::human::kMaskRootIndex; bit < kinetra::human::kMaskGoalStartIndex; ++bit)
            mask.reset(size_t(bit));
    return mask;
}

// With one layer, mask1, weight1 and additive1 are not read. Layer 0 gets weight 1 and is never
// additive, so it needs no such fields.
struct LayerCase
{
    const char* name;
    bool hasLeftHand;
    bool hasRightHand;
    int layers;  // 1 or 2
    Mask mask0;
    Mask mask1;
    float weight1;
    bool additive1;
};

// The tests also pick rows by position: 0 for the missing hand, 2 for the bodiless upper layer and
// 3 for the additive one. A new row belongs at the end, or those indices have to move with it.
const LayerCase kCases[] = {
    {"an avatar without a left hand ignores the layers' left-hand bit", false, true, 2, Mask::Full, Mask::Full, 0.6f, false},
    {"an upper layer that leaves out the hands keeps the base layer's", true, true, 2, Mask::Full, Mask::NoHands, 0.75f, false},
    {"an upper layer that leaves out the body stays out of the base pose", true, true, 2, Mask::Full, Mask::NoBody, 1.0f, false},
    {"a base layer that leaves out the body under an additive layer", true, false, 2, Mask::NoBody, Mask::Full, 0.5f, true},
    {"one layer that leaves out the hands clears them", true, true, 1, Mask::NoHands, Mask::Full, 0.0f, false},
    {"one layer that leaves out the body", false, false, 1, Mask::NoBody, Mask::Full, 0.0f, false},
};

// The avatar's human as the layer mixer reads it: only its hands matter.
struct alignas(16) AvatarWithHuman
{
    kinetra::animation::AvatarConstant avatar;
    kinetra::human::Human human;
};

class HumanLayerMixer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const uint32_t types[] = {kinetra::kFloatType};
        // The constant gives the layout for the default values here and for the node states made
        // later, so it is made first and released last.
        m_Constant = kinetra::CreateValueArrayConstant(types, 1, m_Alloc);
        m_Defaults = kinetra::CreateValueArray(m_Constant, m_Alloc);
        m_Defaults->m_FloatValues[0] = 7.0f;
        m_Avatar.avatar.m_Human.Set(&m_Avatar.human);
        m_Frame.valuesConstant = m_Constant;
        m_Frame.defaultValues = m_Defaults;
        m_Frame.avatarConstant = &m_Avatar.avatar;
        // The frame marks the evaluation as humanoid, with the avatar's human linked in above.
        m_Frame.human = true;
    }
    void TearDown() override
    {
        // Nodes are released in the reverse order of their making. Build makes the root first and
        // the leaves last, so a node's inputs go before the node that reads them.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
        {
            (*it)->DeallocateResources();
            (*it)->Destroy(m_Alloc);
        }
        for (AnimationNodeState* state : m_States)
            kinetra::animation::DestroyAnimationNodeState(state, m_Alloc);
        kinetra::DestroyValueArray(m_Defaults, m_Alloc);
        kinetra::DestroyValueArrayConstant(m_Constant, m_Alloc);
    }
    template<typename T>
    T* Make()
    {
        // A node is recorded as soon as it is made, which leaves its release to TearDown. Callers
        // must not destroy it themselves.
        T* node = AnimationPlayable::Create<T>(m_Alloc);
        m_Nodes.push_back(node);
        return node;
    }
    AnimationNodeState* MakeState()
    {
        m_States.push_back(kinetra::animation::CreateAnimationNodeState(*m_Constant, true, true, false, m_Alloc));
        return m_States.back();
    }
    static void Connect(AnimationPlayable* source, AnimationPlayable* destination, float weight)
    {
        // The new input is appended at the end, which is why the weight is set on the last index.
        // The fatal check needs a function returning void.
        ASSERT_TRUE(AnimationPlayable::ConnectNoTopologyChange(source, destination, 0, -1));
        destination->SetInputWeight(destination->GetInputCount() - 1, weight);
    }

public:
    // One layer of the graph: a mixer over two leaves blended 0.7 / 0.3
    // (the upper layer) or one leaf of weight 1 (the base layer).
    struct Layer
    {
        // The weights run parallel to the sources. They are kept beside the graph so that
        // BlendLayer can repeat the blend without asking the mixer.
        std::vector<PoseSource*> sources;
        std::vector<float> weights;
        HumanPoseMask mask;
    };
    struct Graph
    {
        // These pointers do not own anything: the fixture keeps the nodes and states. A Graph can
        // therefore be copied into a vector and still name the same nodes.
        AnimationLayerMixerPlayable* root = nullptr;
        Layer layers[2];
        AnimationNodeState* output = nullptr;
    };

protected:
    Graph Build(const LayerCase& c, float seed)
    {
        Graph graph;
        graph.root = Make<AnimationLayerMixerPlayable>();
        for (int l = 0; l < c.layers; ++l)
        {
            Layer& layer = graph.layers[l];
            layer.mask = MakeMask(l == 0 ? c.mask0 : c.mask1);
            AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
            // The mixer is connected before the parameters of layer l are fetched, because this
            // connection is what gives the root its input l. The leaves are connected to the mixer
            // and not to the root, so the reference taken below is not disturbed by them.
            Connect(mixer, graph.root, 1.0f);
            AnimationLayerMixerPlayable::LayerParameters& parameters = *graph.root->GetParameters(l);
            parameters.weight = l == 0 ? 1.0f : c.weight1;
            parameters.additive = l == 1 && c.additive1;
            // The base layer drives root motion, the upper one does not.
            parameters.rootMotion = l == 0;
            // The record points at the mask: it must outlive the graph.
            m_Masks.push_back(layer.mask);
            // The masks are kept in a deque because adding to its end leaves the addresses of
            // earlier elements valid. In a vector a later graph's mask could move the ones that
            // earlier layers point at.
            parameters.bodyMask = &m_Masks.back();
            const int leaves = l == 0 ? 1 : 2;
            for (int p = 0; p < leaves; ++p)
            {
                PoseSource* source = Make<PoseSource>();
                // For seed 0 the base leaf gets pose seed 1 and the two upper leaves 3 and 4. The
                // motions get 1, 2 and 2.5, so no two leaves of a graph agree.
                source->pose = MakePose(seed + 1.0f + 2.0f * l + p);
                source->motion = MakeMotion(seed + 1.0f + l + 0.5f * p);
                source->value = seed + l + p;
                const float weight = leaves == 1 ? 1.0f : (p == 0 ? 0.7f : 0.3f);
                Connect(source, mixer, weight);
                layer.sources.push_back(source);
                layer.weights.push_back(weight);
            }
        }
        // Allocation walks down from the root, so it comes after the last connection. Otherwise a
        // node connected later would be left without its buffers.
        graph.root->AnimationPlayableAllocateRecursive(m_Frame);
        // The output state belongs to this graph alone, so several graphs can be evaluated at the
        // same time without writing to a common place.
        graph.output = MakeState();
        return graph;
    }
public:
    // The method is const and keeps its input and output on the stack. What it writes lies in the
    // graph, and the frame it shares with other calls is passed on as a constant, which the test
    // with workers depends on.
    void Evaluate(const Graph& graph) const
    {
        AnimationPlayableEvaluationInput input;
        AnimationPlayableEvaluationOutput output;
        output.nodeState = graph.output;
        graph.root->PreProcessAnimation(m_Frame, nullptr);
        AnimationPlayableEvaluateBegin(m_Frame, input, output);
        graph.root->ProcessAnimation(m_Frame, input, output);
        AnimationPlayableEvaluateEnd(m_Frame, input, output);
    }

protected:
    kinetra::memory::KinetraAllocator m_Alloc{kMemAnimation};
    kinetra::ValueArrayConstant* m_Constant = nullptr;
    kinetra::ValueArray* m_Defaults = nullptr;
    AvatarWithHuman m_Avatar;
    AnimationPlayableEvaluationConstant m_Frame;
    std::vector<AnimationPlayable*> m_Nodes;
    std::vector<AnimationNodeState*> m_States;
    std::deque<HumanPoseMask> m_Masks;
};

// What a layer's mixer gives: its leaves blended as the runtime blends poses
// and motions (one leaf of weight 1 passes unchanged).
void BlendLayer(const HumanLayerMixer::Layer& layer, HumanPose& pose, MotionOutput& motion)
{
    if (layer.sources.size() == 1)
    {
        // The leaf is copied and not blended with weight 1, since the blend's arithmetic could
        // change the last bits.
        pose = layer.sources[0]->pose;
        motion = layer.sources[0]->motion;
        return;
    }
    // The blend is begun, fed one leaf at a time and then ended with the sum of the weights. For
    // the upper layer that is 0.7 + 0.3.
    kinetra::human::HumanPoseBlendBegin(pose);
    kinetra::animation::MotionOutputBlendBegin(motion, true, true);
    float sum = 0.0f;
    for (size_t i = 0; i < layer.sources.size(); ++i)
    {
        sum += layer.weights[i];
        kinetra::human::HumanPoseBlendNode(pose, layer.sources[i]->pose, layer.weights[i]);
        // The motion is blended under the layer's mask but the pose is not: masking of poses
        // happens later, when the layers are stacked or the single layer is cleared.
        kinetra::animation::MotionOutputBlendNode(motion, layer.sources[i]->motion, layer.weights[i], true, true, layer.mask);
    }
    kinetra::human::HumanPoseBlendEnd(pose, sum);
    kinetra::animation::MotionOutputBlendEnd(motion, true, true, layer.mask, sum);
}

TEST_F(HumanLayerMixer, LayersStackAsTheRuntimesHumanPoseFunctionsOnTheSamePoses)
{
    for (const LayerCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The fixture has one avatar for all its graphs, so the flags are set anew for each case
        // before its graph is built and evaluated.
        m_Avatar.human.m_HasLeftHand = c.hasLeftHand;
        m_Avatar.human.m_HasRightHand = c.hasRightHand;
        const Graph graph = Build(c, 0.0f);
        Evaluate(graph);

        HumanPose pose, base, layerPose[2];
        MotionOutput motion, layerMotion[2];
        for (int l = 0; l < c.layers; ++l)
            BlendLayer(graph.layers[l], layerPose[l], layerMotion[l]);
        if (c.layers == 1)
        {
            // One layer passes through; the parts its mask leaves out are
            // neutral, and its base pose is the one it wrote.
            pose = layerPose[0];
            kinetra::human::HumanPoseClear(pose, graph.layers[0].mask);
            // The base pose is copied from the layer and not from the cleared pose, so the mask
            // has no effect on it. The avatar's missing hands are not considered on this path
            // either.
            base = layerPose[0];
            motion = layerMotion[0];
        }
        else
        {
            kinetra::human::HumanPoseClear(pose);
            kinetra::human::HumanPoseClear(base);
            kinetra::animation::MotionOutputClear(motion);
            for (int l = 0; l < 2; ++l)
            {
                const float weight = l == 0 ? 1.0f : c.weight1;
                const bool additive = l == 1 && c.additive1;
                // The hand bits are dropped from a copy. The motion below still gets the layer's
                // original mask, and only the pose functions see the reduced one.
                HumanPoseMask mask = graph.layers[l].mask;
                if (!c.hasLeftHand)
                    mask.reset(kinetra::human::kMaskLeftHand);
                if (!c.hasRightHand)
                    mask.reset(kinetra::human::kMaskRightHand);
                // An additive layer adds nothing to the motion. The l == 0 argument repeats the
                // rootMotion setting that Build gives the layers.
                if (!additive)
                    kinetra::animation::MotionAddOverrideLayer(motion, layerMotion[l], weight, l == 0, true, graph.layers[l].mask);
                // The override and the additive function take the same arguments, so one pointer
                // serves both the pose and the base pose.
                auto add = additive ? kinetra::human::HumanPoseAddAdditiveLayer : kinetra::human::HumanPoseAddOverrideLayer;
                add(pose, layerPose[l], weight, mask);
                // In the case of a bodiless base under an additive layer, layer 0 is skipped here,
                // and the base pose is the neutral pose plus half of the additive layer.
                if (mask.test(kinetra::human::kMaskRootIndex))
                    add(base, layerPose[l], weight, mask);
            }
        }
        ExpectNear(Flatten(*graph.output->m_HumanPose), Flatten(pose), "pose");
        ExpectNear(Flatten(*graph.output->m_BaseHumanPose), Flatten(base), "base pose");
        ExpectNear(Flatten(*graph.output->m_Motion), Flatten(motion), "motion");
    }
}

TEST_F(HumanLayerMixer, WhatAMaskLeavesOutIsNeutralOrTheLowerLayers)
{
    // The facts the comparison above rests on, stated plainly so that a
    // reference that drifted with the code would still be caught.
    m_Avatar.human.m_HasLeftHand = false;
    m_Avatar.human.m_HasRightHand = true;
    const Graph handless = Build(kCases[0], 0.0f);
    Evaluate(handless);
    // The neutral pose is computed and not written out as numbers, so the check holds whatever
    // values the runtime regards as neutral.
    const HumanPose neutral = [] {
        HumanPose p;
        kinetra::human::HumanPoseClear(p);
        return p;
    }();
    // No layer moves a missing hand; the right one comes from the layers.
    EXPECT_EQ(handless.output->m_HumanPose->m_LeftHandPose.m_DoFArray[3], neutral.m_LeftHandPose.m_DoFArray[3]);
    // This keeps the check above from passing by accident: had the layers not been applied at all,
    // the right hand would be neutral too.
    EXPECT_NE(handless.output->m_HumanPose->m_RightHandPose.m_DoFArray[3], neutral.m_RightHandPose.m_DoFArray[3]);

    m_Avatar.human.m_HasLeftHand = true;
    // The right hand is still switched on from above, so this avatar has both. With seed 10 the
    // base leaf is made from seed 11 and the upper leaves from 13 and 14.
    const Graph bodiless = Build(kCases[2], 10.0f);
    Evaluate(bodiless);
    // An upper layer of weight 1 without the body: the pose's root and the
    // base pose are the base layer's alone, its hands the upper layer's.
    const HumanPose& lower = bodiless.layers[0].sources[0]->pose;
    // The base leaf's z is 0.1 + 11 = 11.1. Had the upper layer placed the root at its weight of
    // 1, z would be near 13.4.
    EXPECT_FLOAT_EQ(bodiless.output->m_HumanPose->m_RootX.t.z, lower.m_RootX.t.z);
    EXPECT_FLOAT_EQ(bodiless.output->m_BaseHumanPose->m_DoFArray[5], lower.m_DoFArray[5]);
    EXPECT_NE(bodiless.output->m_HumanPose->m_LeftHandPose.m_DoFArray[0], lower.m_LeftHandPose.m_DoFArray[0]);

    // Only the motion is checked for this graph, so it does not matter that the avatar keeps its
    // right hand, which the case itself would take away.
    const Graph additive = Build(kCases[3], 20.0f);
    Evaluate(additive);
    // The additive layer brings no motion: the motion is the base layer's.
    EXPECT_EQ(additive.output->m_Motion->m_Velocity.x, additive.layers[0].sources[0]->motion.m_Velocity.x);
    // The comparison is exact: the base layer's single leaf has weight 1, so its motion has to
    // come through without a change in any bit.
    EXPECT_EQ(additive.output->m_Motion->m_MotionX.t.x, additive.layers[0].sources[0]->motion.m_MotionX.t.x);
}

TEST_F(HumanLayerMixer, GraphsGiveTheSamePoseBitsWithAnyNumberOfWorkers)
{
    // The hands are set once for the whole test because the graphs share the avatar. The hand
    // flags of the cases are not used here.
    m_Avatar.human.m_HasLeftHand = true;
    m_Avatar.human.m_HasRightHand = false;
    std::vector<Graph> graphs;
    // The 24 graphs go through the six cases four times, with seeds from 0 to 5.75, so repeats of
    // a case still hold different poses.
    for (int g = 0; g < 24; ++g)
        graphs.push_back(Build(kCases[g % (sizeof(kCases) / sizeof(kCases[0]))], 0.25f * g));
    struct Work
    {
        const HumanLayerMixer* test;
        std::vector<Graph>* graphs;
    } work{this, &graphs};
    // The function captures nothing and gets what it needs through the data pointer. An index
    // touches only its own graph, so the calls may run in any order and at the same time.
    const auto evaluate = [](void* data, unsigned index) {
        Work& w = *static_cast<Work*>(data);
        w.test->Evaluate((*w.graphs)[index]);
    };
    // The floats are compared by their bits and without a tolerance, so a different order of
    // additions shows even when the values are almost equal.
    const auto bits = [&graphs] {
        std::vector<uint32_t> words;
        for (const Graph& graph : graphs)
            for (const std::vector<float>& part :
                 {Flatten(*graph.output->m_HumanPose), Flatten(*graph.output->m_BaseHumanPose), Flatten(*graph.output->m_Motion)})
                for (float f : part)
                    words.push_back(reinterpret_cast<const uint32_t&>(f));
        return words;
    };
    // The test creates and destroys the queue for each worker count, so one left over from
    // elsewhere would be in its way.
    ASSERT_EQ(GetJobQueue(), nullptr) << "this test owns the job system";
    for (unsigned g = 0; g < graphs.size(); ++g)
        evaluate(&work, g);
    // The reference is made with plain calls before any queue exists. The runs below have to
    // reproduce it exactly.
    const std::vector<uint32_t> serial = bits();
    for (int workers : {0, 1, 4})
    {
        // The poses still hold the result of the run before. Clearing them makes a graph that was
        // not evaluated show up as a difference.
        for (Graph& graph : graphs)
            kinetra::human::HumanPoseClear(*graph.output->m_HumanPose);
        CreateJobQueue(workers);
        JobFence fence;
        ScheduleJobForEachInternal(fence, evaluate, &work, static_cast<unsigned>(graphs.size()), nullptr);
        // The fence is waited for before the queue goes away and before the results are read. With
        // 0 workers there is no other thread to do the work, so it has to be finished on this one.
        CompleteFenceInternal(fence);
        DestroyJobQueue();
        EXPECT_EQ(bits(), serial) << workers << " workers";
    }
}
}  // namespace
