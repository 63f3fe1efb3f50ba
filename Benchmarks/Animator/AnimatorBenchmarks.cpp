// Animation playables beside their anchor in the same run: one frame of 100
// graphs, each a layer mixer of three layers (an override layer of weight 1,
// an override layer of 0.5 and an additive layer of 0.25), every layer a
// mixer of two pose nodes at 0.4 and 0.6, over 64 floats, 32 positions and
// 32 rotations; against the same steps (copies, blend, layer add, frame
// edges) called directly on the same node states with scratch made once.
// And the per-frame allocation walk over those already allocated graphs,
// against a plain depth-first walk of the same nodes through their ports.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Animator/AnimationPlayable.h"

namespace
{
using kinetra::animation::AnimationNodeState;

// The counts and weights here are read both by the constructor that builds the graphs and by the
// direct loop in BM_DirectEvaluation. Changing one here changes both sides together; a weight
// written as a literal on one side would make the output comparison fail.
constexpr int kAnimators = 100;
constexpr int kLayers = 3;
constexpr float kLayerWeights[kLayers] = {1.0f, 0.5f, 0.25f};
constexpr bool kLayerAdditive[kLayers] = {false, false, true};
constexpr float kPoseWeights[2] = {0.4f, 0.6f};

// Owns the graphs and all they read: layout, default values and one output state per root. These
// are plain pointers released by hand in the destructor, whose body runs while alloc is still
// alive. Each benchmark builds its own instance before its timed loop.
struct Animators
{
    kinetra::memory::KinetraAllocator alloc{kMemAnimation};
    kinetra::ValueArrayConstant* layout = nullptr;
    kinetra::ValueArray* defaults = nullptr;
    // Refers to layout and defaults without owning them, so it may be used only while both exist.
    AnimationPlayableEvaluationConstant constant;
    std::vector<AnimationLayerMixerPlayable*> roots;
    std::vector<AnimationNodeState*> outputs;
    // The held pose of every pose node, per Animator, layer and input.
    std::vector<AnimationNodeState*> poses;

    // The layout has 64 + 32 + 32 = 128 values. One captured state serves as the staging buffer
    // for all 600 pose nodes (100 Animators, 3 layers, 2 inputs): it is refilled for each node and
    // destroyed at the end, so nothing may read it after construction.
    Animators()
    {
        std::vector<uint32_t> types;
        types.insert(types.end(), 64, kinetra::kFloatType);
        types.insert(types.end(), 32, kinetra::kPositionType);
        types.insert(types.end(), 32, kinetra::kQuaternionType);
        layout = kinetra::CreateValueArrayConstant(types.data(), static_cast<uint32_t>(types.size()), alloc);
        defaults = kinetra::CreateValueArray(layout, alloc);
        constant.valuesConstant = layout;
        constant.defaultValues = defaults;
        AnimationNodeState* captured = kinetra::animation::CreateAnimationNodeState(*layout, alloc);
        kinetra::SetValueMask(*captured->m_ValuesMask, true);
        for (int a = 0; a < kAnimators; ++a)
        {
            AnimationLayerMixerPlayable* root = AnimationPlayable::Create<AnimationLayerMixerPlayable>(alloc);
            for (int l = 0; l < kLayers; ++l)
            {
                AnimationMixerPlayable* mixer = AnimationPlayable::Create<AnimationMixerPlayable>(alloc);
                // The next lines address this mixer as input l, and the direct loop later reaches
                // it through GetInput(l), so connections have to land in loop order: layer 0
                // first, then 1, then 2.
                AnimationPlayable::ConnectNoTopologyChange(mixer, root, 0, -1);
                root->GetParameters(l)->weight = kLayerWeights[l];
                root->GetParameters(l)->additive = kLayerAdditive[l];
                for (int p = 0; p < 2; ++p)
                {
                    AnimationPosePlayable* pose = AnimationPlayable::Create<AnimationPosePlayable>(alloc);
                    AnimationPlayable::ConnectNoTopologyChange(pose, mixer, 0, -1);
                    mixer->SetInputWeight(p, kPoseWeights[p]);
                    // The pose node is allocated here, ahead of the recursive call on the root,
                    // because the capture a few lines down already needs its state.
                    pose->AnimationPlayableAllocate(constant);
                    // The six poses of one Animator get the offsets 0, 3, 7, 10, 14 and 17, so no
                    // two are alike and swapped layers or inputs would change the result. For a =
                    // 2, l = 1, p = 1 the base is 2 + 7 + 3 = 12, which gives floats 12.00 to
                    // 12.63 and the position (12, 1, -12).
                    const float base = static_cast<float>(a + l * 7 + p * 3);
                    for (uint32_t i = 0; i < captured->m_Values->m_FloatCount; ++i)
                        captured->m_Values->m_FloatValues[i] = base + 0.01f * static_cast<float>(i);
                    for (uint32_t i = 0; i < captured->m_Values->m_PositionCount; ++i)
                        captured->m_Values->m_PositionValues[i] = math::float4Make(base, 1.0f, -base, 0.0f);
                    // The x part grows with base, so the raw value is not of unit length and must
                    // be normalised: base 12 gives (1.2, 0.2, 0, 1), about (0.762, 0.127, 0,
                    // 0.635) afterwards.
                    for (uint32_t i = 0; i < captured->m_Values->m_QuaternionCount; ++i)
                        captured->m_Values->m_QuaternionValues[i] =
                            kinetra::valuemath::QuatNormalize(math::float4Make(0.1f * base, 0.2f, 0.0f, 1.0f));
                    // The flag has to be set before the next call, the one place where a captured
                    // state is handed to the node. The frames in EvaluateGraphs pass null instead
                    // and rely on the pose held from here.
                    pose->SetCapturePose(true);
                    pose->PreProcessAnimation(constant, captured);
                }
            }
            // Allocates the mixers and the root as well. The direct loop needs this for the layer
            // states it borrows, and BM_AllocateAllocatedGraphs needs it so that its own calls
            // find the graphs already allocated.
            root->AnimationPlayableAllocateRecursive(constant);
            roots.push_back(root);
            outputs.push_back(kinetra::animation::CreateAnimationNodeState(*layout, alloc));
        }
        kinetra::animation::DestroyAnimationNodeState(captured, alloc);
    }
    // Node resources go before the nodes that hold them. The layout goes last, since the defaults
    // and the output states were created from it.
    ~Animators()
    {
        for (AnimationLayerMixerPlayable* root : roots)
        {
            root->DeallocateResourcesRecursive();
            root->DestroyRecursive(alloc);
        }
        for (AnimationNodeState* output : outputs)
            kinetra::animation::DestroyAnimationNodeState(output, alloc);
        kinetra::DestroyValueArray(defaults, alloc);
        kinetra::DestroyValueArrayConstant(layout, alloc);
    }
};

// Runs one frame per graph: preprocess, begin, process, end. The begin and end calls bracket the
// processing and work on the same output, so the order is fixed. Results stay in outputs until the
// next evaluation overwrites them, whichever side runs it.
void EvaluateGraphs(Animators& animators)
{
    AnimationPlayableEvaluationInput input;
    for (int a = 0; a < kAnimators; ++a)
    {
        AnimationPlayableEvaluationOutput output;
        output.nodeState = animators.outputs[a];
        animators.roots[a]->PreProcessAnimation(animators.constant, nullptr);
        AnimationPlayableEvaluateBegin(animators.constant, input, output);
        animators.roots[a]->ProcessAnimation(animators.constant, input, output);
        AnimationPlayableEvaluateEnd(animators.constant, input, output);
        benchmark::DoNotOptimize(output.nodeState->m_Values->m_FloatValues[0]);
    }
}

// Flattens the outputs in Animator order so that two evaluations can be compared with one vector
// comparison. Each Animator gives 64 floats plus x and w of 32 rotations, 128 numbers, or 12,800
// in all.
std::vector<float> OutputFloats(const Animators& animators)
{
    std::vector<float> floats;
    for (const AnimationNodeState* output : animators.outputs)
    {
        const kinetra::ValueArray& v = *output->m_Values;
        floats.insert(floats.end(), v.m_FloatValues.Get(), v.m_FloatValues.Get() + v.m_FloatCount);
        for (uint32_t i = 0; i < v.m_QuaternionCount; ++i)
            floats.insert(floats.end(), {v.m_QuaternionValues[i].x, v.m_QuaternionValues[i].w});
    }
    return floats;
}

void BM_PlayableGraphs(benchmark::State& state)
{
    Animators animators;
    for (auto _ : state)
        EvaluateGraphs(animators);
}
BENCHMARK(BM_PlayableGraphs);

// The anchor: the same node states (the graphs' own kept layer states and
// held poses), the same value-array steps in the same order, no graph.
void BM_DirectEvaluation(benchmark::State& state)
{
    Animators animators;
    const AnimationPlayableEvaluationConstant& constant = animators.constant;
    // The layer pointers are borrowed from the graph, while the poses are copies made for this
    // benchmark and destroyed at its end.
    struct Direct
    {
        AnimationNodeState* layer[kLayers];
        const AnimationNodeState* pose[kLayers][2];
    };
    std::vector<Direct> direct(kAnimators);
    for (int a = 0; a < kAnimators; ++a)
        for (int l = 0; l < kLayers; ++l)
        {
            // The const is cast away because the direct loop writes its blends into the graph's
            // own layer states, so both sides touch the same memory for them.
            direct[a].layer[l] = const_cast<AnimationNodeState*>(animators.roots[a]->GetLayerNodeState(l));
            // The held poses are read by evaluating each pose node once into a
            // state of the anchor's own.
            for (int p = 0; p < 2; ++p)
            {
                AnimationNodeState* copy = kinetra::animation::CreateAnimationNodeState(*animators.layout, animators.alloc);
                AnimationPlayableEvaluationOutput output;
                output.nodeState = copy;
                static_cast<AnimationPlayable*>(animators.roots[a]->GetInput(l))->GetAnimationInput(p)->ProcessAnimation(
                    constant, AnimationPlayableEvaluationInput(), output);
                direct[a].pose[l][p] = copy;
            }
        }
    AnimationNodeState* scratch = kinetra::animation::CreateAnimationNodeState(*animators.layout, animators.alloc);
    kinetra::ValueArrayWeight* weights = kinetra::CreateValueArrayWeight(animators.layout, animators.alloc);
    const auto evaluate = [&]() {
        for (int a = 0; a < kAnimators; ++a)
        {
            AnimationNodeState& out = *animators.outputs[a];
            // After both calls every bit is set, so the first leaves no trace in the result.
            // Removing it would keep the output equal but change the measured work.
            kinetra::SetValueMask(*out.m_ValuesMask, false);
            kinetra::SetValueMask(*out.m_ValuesMask, true);
            for (int l = 0; l < kLayers; ++l)
            {
                AnimationNodeState& layer = *direct[a].layer[l];
                kinetra::SetValueMask(*layer.m_ValuesMask, false);
                kinetra::ValueArrayBlendBegin(*layer.m_ValuesMask);
                for (int p = 0; p < 2; ++p)
                {
                    // One scratch state serves every pose, so its mask is cleared before each copy
                    // to keep bits of the previous pose out of the blend.
                    kinetra::SetValueMask(*scratch->m_ValuesMask, false);
                    kinetra::animation::CopyAnimationNodeState(*direct[a].pose[l][p], *scratch);
                    kinetra::ValueArrayBlendNode(*layer.m_Values, *weights, *layer.m_ValuesMask, *scratch->m_Values,
                                                 *scratch->m_ValuesMask, kPoseWeights[p]);
                }
                // Closes the blend opened by ValueArrayBlendBegin, once both poses are in. For
                // Animator 0, layer 0 the bases are 0 and 3, so float 0 becomes 0.4 * 0 + 0.6 * 3
                // = 1.8.
                kinetra::ValueArrayBlendEnd(*layer.m_Values, *layer.m_ValuesMask, *weights, constant.defaultValues);
                // Layers are applied to out in ascending order, and the order matters: the
                // override at 0.5 mixes with what the full-weight layer left there.
                kinetra::ValueArrayAdd(*constant.defaultValues, *layer.m_Values, *layer.m_ValuesMask, kLayerWeights[l], kLayerAdditive[l],
                                       *out.m_Values, *out.m_ValuesMask);
            }
            // Two inversions restore the mask they began with, so the copy below sees it as the
            // layers left it.
            kinetra::InvertValueMask(*out.m_ValuesMask);
            kinetra::InvertValueMask(*out.m_ValuesMask);
            kinetra::ValueArrayCopy(*constant.defaultValues, *out.m_Values, *out.m_ValuesMask);
            benchmark::DoNotOptimize(out.m_Values->m_FloatValues[0]);
        }
    };
    // The anchor must do the graph's work: the same output bits.
    EvaluateGraphs(animators);
    // Copied out before the direct run, because both sides write the same output states.
    const std::vector<float> graph = OutputFloats(animators);
    evaluate();
    // There is no return after the error: the timed loop then runs zero times and the cleanup
    // below still happens.
    if (OutputFloats(animators) != graph)
        state.SkipWithError("the direct evaluation does not give the graph's output");
    for (auto _ : state)
        evaluate();
    kinetra::DestroyValueArrayWeight(weights, animators.alloc);
    kinetra::animation::DestroyAnimationNodeState(scratch, animators.alloc);
    // Only the pose copies are destroyed here; the layer states belong to the graphs and go with
    // the Animators instance.
    for (Direct& d : direct)
        for (auto& layer : d.pose)
            for (const AnimationNodeState* pose : layer)
                kinetra::animation::DestroyAnimationNodeState(const_cast<AnimationNodeState*>(pose), animators.alloc);
}
BENCHMARK(BM_DirectEvaluation);

// Each graph has 1 root, 3 mixers and 6 pose nodes, so one iteration covers 1,000 nodes.
void BM_AllocateAllocatedGraphs(benchmark::State& state)
{
    Animators animators;
    for (auto _ : state)
        for (AnimationLayerMixerPlayable* root : animators.roots)
            root->AnimationPlayableAllocateRecursive(animators.constant);
}
BENCHMARK(BM_AllocateAllocatedGraphs);

// The anchor: visiting every node once through the same ports, asking each
// for its allocated state.
void PlainWalk(const AnimationPlayable* node, int& allocated)
{
    allocated += node->IsAllocated() ? 1 : 0;
    // A port may yield no animation node, and such a port is skipped. Recursion is three levels
    // deep for these graphs.
    for (int port = 0; port < node->GetInputCount(); ++port)
        if (const AnimationPlayable* child = node->GetAnimationInput(port))
            PlainWalk(child, allocated);
}

void BM_PlainNodeWalk(benchmark::State& state)
{
    Animators animators;
    for (auto _ : state)
    {
        int allocated = 0;
        for (const AnimationLayerMixerPlayable* root : animators.roots)
            PlainWalk(root, allocated);
        // The count is handed to the benchmark library so that the compiler cannot drop the walk
        // as unused.
        benchmark::DoNotOptimize(allocated);
    }
}
BENCHMARK(BM_PlainNodeWalk);
}  // namespace
