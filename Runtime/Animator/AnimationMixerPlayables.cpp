/*
 * Combines the poses of an animation graph's inputs into one node state: generic values with their
 * mask, root motion, and a humanoid's poses. A parent passes its output state down through
 * ProcessAnimation. Blending and layering evaluate an input into a scratch state and merge it
 * before the next input overwrites that scratch, while a lone input can write straight into the
 * output. Allocation comes before evaluation and makes the lasting states once; without them the
 * two mixers borrow temporary memory, and the pose node clears its output. Layers can also keep
 * their last result, which their subtree reads back in the next evaluation.
 */
#include "Runtime/Animator/AnimationMixerPlayables.h"

#include <cassert>
#include <cmath>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

using kinetra::animation::AnimationNodeState;
using kinetra::animation::CreateAnimationNodeState;
using kinetra::animation::DestroyAnimationNodeState;

namespace
{
// Root motion is carried for a generic avatar that has one and for every
// humanoid.
bool HasMotion(const AnimationPlayableEvaluationConstant& constant)
{
    // The same test sizes the node states when they are created and picks what is blended or
    // copied later, so both sides agree on whether there is motion to handle.
    return constant.genericRootMotion || constant.human;
}

// The mask is built on the first call and lives until the program ends, which lets HumanMaskOf
// hand out a reference to it.
const kinetra::human::HumanPoseMask& FullBody()
{
    static const kinetra::human::HumanPoseMask kFullBody = kinetra::human::FullBodyMask();
    return kFullBody;
}

// No mask in the input means the whole body. The result refers to the mask the input points at, so
// it must not outlive that mask.
const kinetra::human::HumanPoseMask& HumanMaskOf(const AnimationPlayableEvaluationInput& input)
{
    return input.humanMask != nullptr ? *input.humanMask : FullBody();
}

// A hand the avatar lacks has no muscles to move, so a layer's hand bit is
// kept only where the hand exists; a layer that names it would otherwise lay
// the layer's zero hand values over the hand of the layers below.
kinetra::human::HumanPoseMask HandsOfTheAvatar(const kinetra::human::HumanPoseMask& mask, const AnimationPlayableEvaluationConstant& constant)
{
    // Without an avatar constant or a human in it, neither hand counts as present and both hand
    // bits are cleared. With a left hand only, a mask naming both hands comes back with just the
    // left one.
    const kinetra::human::Human* human = constant.avatarConstant != nullptr ? constant.avatarConstant->m_Human.Get() : nullptr;
    kinetra::human::HumanPoseMask result = mask;
    if (human == nullptr || !human->m_HasLeftHand)
        result.reset(kinetra::human::kMaskLeftHand);
    if (human == nullptr || !human->m_HasRightHand)
        result.reset(kinetra::human::kMaskRightHand);
    return result;
}
}  // namespace

// ---------------------------------------------------------------------------
// Mixer

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    DestroyScratch();
}

// Runs more than once in a node's life: after a half-failed allocation, on deallocation and again
// in the destructor. Setting both pointers to null is what keeps a later run from destroying the
// same memory twice.
void AnimationMixerPlayable::DestroyScratch()
{
    DestroyAnimationNodeState(m_Scratch, m_Allocator);
    kinetra::DestroyValueArrayWeight(m_Weights, m_Allocator);
    m_Scratch = nullptr;
    m_Weights = nullptr;
}

// The node counts as allocated even when the scratch could not be made or there was no value
// layout. Creation is then not tried again while m_Allocated stays set, and ProcessAnimation takes
// its temporary path instead.
void AnimationMixerPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_Allocated && constant.valuesConstant != nullptr)
    {
        m_Scratch = CreateAnimationNodeState(*constant.valuesConstant, HasMotion(constant), constant.human, false, m_Allocator);
        m_Weights = kinetra::CreateValueArrayWeight(constant.valuesConstant, m_Allocator);
        // Both or neither: ProcessAnimation uses the lasting scratch only when it has the state
        // and the weights, so one without the other would be memory held for nothing.
        if (m_Scratch == nullptr || m_Weights == nullptr)
            DestroyScratch();
    }
    m_Allocated = true;
}

void AnimationMixerPlayable::DeallocateResources()
{
    DestroyScratch();
    AnimationPlayable::DeallocateResources();
}

void AnimationMixerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                              const AnimationPlayableEvaluationInput& input,
                                              const AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.nodeState;
    // Counts the connected inputs and remembers the last one found. The remembered port means
    // something only when the count is 1: with ports empty, A, empty, the count is 1 and the port
    // is 1.
    int present = 0;
    int only = -1;
    const int count = GetInputCount();
    for (int port = 0; port < count; ++port)
        if (GetAnimationInput(port) != nullptr)
        {
            ++present;
            only = port;
        }
    // With nothing connected the output is cleared, since the state passed in may still hold what
    // an earlier evaluation wrote.
    if (present == 0)
    {
        ClearAnimationNodeState(out);
        return;
    }
    // The comparison is exact on purpose: a single input of weight 0.5 must go through Blend,
    // where its weight takes effect. At 1 the child gets the caller's output itself, so its
    // values, mask and poses arrive unchanged and no scratch is touched.
    if (present == 1 && GetInputWeight(only) == 1.0f)
    {
        GetAnimationInput(only)->ProcessAnimation(constant, input, output);
        return;
    }
    if (m_Scratch != nullptr && m_Weights != nullptr)
    {
        Blend(constant, input, out, *m_Scratch, *m_Weights);
        return;
    }
    // Not allocated (a graph evaluated before its owner allocated it): the
    // scratch of this one blend comes from the temporary allocator.
    kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
    kinetra::ValueArrayWeight* weights = kinetra::CreateValueArrayWeight(constant.valuesConstant, temp);
    AnimationNodeState* scratch =
        constant.valuesConstant != nullptr ? CreateAnimationNodeState(*constant.valuesConstant, HasMotion(constant), constant.human, false, temp)
                                           : nullptr;
    if (weights != nullptr && scratch != nullptr)
        Blend(constant, input, out, *scratch, *weights);
    else
        // No scratch memory: write nothing rather than half a blend.
        ClearAnimationNodeState(out);
    // Both calls are made whichever of the two creations failed, so the one that succeeded is
    // still returned to the temporary allocator.
    DestroyAnimationNodeState(scratch, temp);
    kinetra::DestroyValueArrayWeight(weights, temp);
}

// Values, motion and poses each follow the same order: begin once on the output, add one node per
// connected input, end once after the last. The output is not a finished pose until the end calls
// have run.
void AnimationMixerPlayable::Blend(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                   AnimationNodeState& out, AnimationNodeState& scratch, kinetra::ValueArrayWeight& weights)
{
    const kinetra::human::HumanPoseMask& humanMask = HumanMaskOf(input);
    const bool motion = HasMotion(constant);
    const bool human = constant.human;
    // The motion is blended only where both states hold one, because the begin, node and end steps
    // dereference both.
    const bool blendMotion = out.m_Motion != nullptr && scratch.m_Motion != nullptr;
    const bool blendPose = human && out.m_HumanPose != nullptr && scratch.m_HumanPose != nullptr;
    // The second pose (the layers that place the body) blends alike; a
    // scratch without one gives its pose.
    const bool blendBase = blendPose && out.m_BaseHumanPose != nullptr;
    // Chosen once before the loop, which works because every child is evaluated into this same
    // scratch state. It is used only under blendBase, and there the scratch is known to have a
    // human pose to fall back on.
    const kinetra::human::HumanPose* scratchBase = scratch.m_BaseHumanPose != nullptr ? scratch.m_BaseHumanPose : scratch.m_HumanPose;
    kinetra::ValueArrayBlendBegin(*out.m_ValuesMask);
    // The weights normally live in m_Weights from one evaluation to the next, so the totals of the
    // last blend must be wiped before this one adds its own.
    kinetra::SetValueWeight(weights, 0.0f);
    if (blendMotion)
        kinetra::animation::MotionOutputBlendBegin(*out.m_Motion, motion, human);
    if (blendPose)
        kinetra::human::HumanPoseBlendBegin(*out.m_HumanPose);
    if (blendBase)
        kinetra::human::HumanPoseBlendBegin(*out.m_BaseHumanPose);
    AnimationPlayableEvaluationOutput scratchOutput;
    scratchOutput.nodeState = &scratch;
    // Total weight of the connected inputs, needed by the end steps of motion and poses. Inputs of
    // 0.5 and 0.25 give 0.75, and an empty port adds nothing whatever weight it has. The generic
    // values are finished from their own weights and the default values instead.
    float sum = 0.0f;
    const int count = GetInputCount();
    for (int port = 0; port < count; ++port)
    {
        AnimationPlayable* child = GetAnimationInput(port);
        if (child == nullptr)
            continue;
        const float weight = GetInputWeight(port);
        sum += weight;
        // A child that writes no mask of its own (a plain node) must not
        // inherit the previous child's.
        kinetra::SetValueMask(*scratch.m_ValuesMask, false);
        // The result must be blended into the output within this same pass of the loop, since the
        // next child writes over the scratch.
        child->ProcessAnimation(constant, input, scratchOutput);
        kinetra::ValueArrayBlendNode(*out.m_Values, weights, *out.m_ValuesMask, *scratch.m_Values, *scratch.m_ValuesMask, weight);
        if (blendMotion)
            kinetra::animation::MotionOutputBlendNode(*out.m_Motion, *scratch.m_Motion, weight, motion, human, humanMask);
        if (blendPose)
            kinetra::human::HumanPoseBlendNode(*out.m_HumanPose, *scratch.m_HumanPose, weight);
        if (blendBase)
            kinetra::human::HumanPoseBlendNode(*out.m_BaseHumanPose, *scratchBase, weight);
    }
    kinetra::ValueArrayBlendEnd(*out.m_Values, *out.m_ValuesMask, weights, constant.defaultValues);
    if (blendMotion)
        kinetra::animation::MotionOutputBlendEnd(*out.m_Motion, motion, human, humanMask, sum);
    if (blendPose)
        kinetra::human::HumanPoseBlendEnd(*out.m_HumanPose, sum);
    if (blendBase)
        kinetra::human::HumanPoseBlendEnd(*out.m_BaseHumanPose, sum);
}

// ---------------------------------------------------------------------------
// Layer mixer

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    // DeallocateResources normally took the node states already; a node
    // destroyed while allocated must not leak them.
    DestroyNodeStateArray();
    m_LayerParameters.clear_dealloc();
}

// The base connects first, because the number of inputs read afterwards may have grown. Records
// are only added, so existing layers keep their settings: 3 inputs with 1 record gain 2 default
// ones. A default record has weight 0, so among several layers a new one stays silent until it is
// given a weight. Growing the array can move it, so a pointer from GetParameters must not be kept
// across this call.
bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int port)
{
    if (!AnimationPlayable::SetInputConnection(source, port))
        return false;
    const size_t slots = static_cast<size_t>(GetInputCount());
    if (m_LayerParameters.size() < slots)
        m_LayerParameters.resize_initialized(slots, LayerParameters());
    return true;
}

AnimationLayerMixerPlayable::LayerParameters* AnimationLayerMixerPlayable::GetParameters(int input)
{
    return input >= 0 && static_cast<size_t>(input) < m_LayerParameters.size() ? &m_LayerParameters[input] : nullptr;
}

const AnimationLayerMixerPlayable::LayerParameters* AnimationLayerMixerPlayable::GetParameters(int input) const
{
    return input >= 0 && static_cast<size_t>(input) < m_LayerParameters.size() ? &m_LayerParameters[input] : nullptr;
}

// Any finite weight is stored as given, negative ones and those above 1 included. A missing layer
// returns false without a warning. The weight of a sole layer is stored too, but evaluation and
// events ignore it.
bool AnimationLayerMixerPlayable::SetLayerWeight(int input, float weight)
{
    LayerParameters* parameters = GetParameters(input);
    if (parameters == nullptr)
        return false;
    if (!std::isfinite(weight))
    {
        WarningString(Format("Layer %d: a weight that is not a finite number is ignored", input).c_str());
        return false;
    }
    parameters->weight = weight;
    return true;
}

// The state stays owned by this node and is gone after deallocation or when the array is rebuilt
// for another number of inputs, so callers should fetch it again and not hold on to it.
AnimationNodeState* AnimationLayerMixerPlayable::GetLayerNodeState(int input) const
{
    return input >= 0 && static_cast<size_t>(input) < m_LayerNodeStates.size() ? m_LayerNodeStates[input] : nullptr;
}

// An array that already has the right length is reused with its contents. Any other length is
// rebuilt from nothing, so the kept values of all layers are lost. The caller must have checked
// that there is a value layout. After a failure the array is empty, which ProcessAnimation reads
// as keeping nothing.
void AnimationLayerMixerPlayable::CreateNodeStateArray(uint32_t count, const AnimationPlayableEvaluationConstant& constant)
{
    if (count == m_LayerNodeStates.size())
        return;
    DestroyNodeStateArray();
    if (count == 0 || !m_LayerNodeStates.reserve(count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        AnimationNodeState* state = CreateAnimationNodeState(*constant.valuesConstant, HasMotion(constant), constant.human, false, m_Allocator);
        if (state == nullptr)
        {
            // All or none: a partial array would leave later layers without
            // a state to evaluate into.
            DestroyNodeStateArray();
            return;
        }
        m_LayerNodeStates.push_back(state);
    }
}

// Takes the layer scratch along with the kept states, and leaves an empty array and a null pointer
// so that it can be called again, as the destructor does after DeallocateResources.
void AnimationLayerMixerPlayable::DestroyNodeStateArray()
{
    for (AnimationNodeState* state : m_LayerNodeStates)
        DestroyAnimationNodeState(state, m_Allocator);
    m_LayerNodeStates.clear_dealloc();
    DestroyAnimationNodeState(m_LayerScratch, m_Allocator);
    m_LayerScratch = nullptr;
}

void AnimationLayerMixerPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_Allocated && constant.valuesConstant != nullptr)
    {
        if (m_KeepLayerNodeStates)
        {
            CreateNodeStateArray(static_cast<uint32_t>(GetInputCount()), constant);
            // The kept values are handed to a layer's subtree as early as its first evaluation,
            // before anything was copied into them, so they have to start out as the defaults.
            if (constant.defaultValues != nullptr)
                for (AnimationNodeState* state : m_LayerNodeStates)
                    kinetra::ValueArrayCopy(*constant.defaultValues, *state->m_Values);
        }
        // Must follow CreateNodeStateArray, which destroys the scratch whenever it rebuilds the
        // array.
        if (m_LayerScratch == nullptr)
            m_LayerScratch = CreateAnimationNodeState(*constant.valuesConstant, HasMotion(constant), constant.human, false, m_Allocator);
    }
    m_Allocated = true;
}

// The layer records are left alone, so weights, flags and masks survive until the node is
// allocated again.
void AnimationLayerMixerPlayable::DeallocateResources()
{
    if (m_Allocated)
        DestroyNodeStateArray();
    AnimationPlayable::DeallocateResources();
}

void AnimationLayerMixerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                                   const AnimationPlayableEvaluationInput& input,
                                                   const AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.nodeState;
    const int count = GetInputCount();
    // Keeping is all or nothing. If inputs were connected after allocation, say 3 inputs with 2
    // states, no layer keeps its values, and the indexing by layer below stays within the array.
    const bool kept = m_KeepLayerNodeStates && m_LayerNodeStates.size() >= static_cast<size_t>(count) && count > 0;
    const bool motion = HasMotion(constant);
    const bool human = constant.human;
    // A copy, so that the additive flag, body mask and kept values can be set for a layer without
    // changing the caller's input; the other fields pass through unchanged.
    AnimationPlayableEvaluationInput layerInput = input;

    if (count == 1)
    {
        // One layer: its weight does not apply, its masks do.
        AnimationPlayable* child = GetAnimationInput(0);
        const LayerParameters* parameters = GetParameters(0);
        if (child == nullptr || parameters == nullptr)
            return;
        layerInput.additive = parameters->additive;
        layerInput.humanMask = parameters->bodyMask != nullptr ? parameters->bodyMask : input.humanMask;
        // Holds the layer's values of the previous evaluation. The child writes into the output
        // and not into this state, so it can read the old values until the copy further down
        // replaces them.
        layerInput.keepValues = kept ? m_LayerNodeStates[0]->m_Values : nullptr;
        child->ProcessAnimation(constant, layerInput, output);
        // The value mask is applied after the child ran because the child sets the flags itself;
        // the mask can only take flags away.
        if (parameters->valueMask != nullptr)
            kinetra::AndValueMask(*out.m_ValuesMask, *parameters->valueMask);
        const kinetra::human::HumanPoseMask& bodyMask = HumanMaskOf(layerInput);
        // The parts the layer may not move stand in the neutral pose.
        if (human && out.m_HumanPose != nullptr)
            kinetra::human::HumanPoseClear(*out.m_HumanPose, bodyMask);
        if (kept)
            kinetra::animation::CopyAnimationNodeState(out, *m_LayerNodeStates[0], motion, human, bodyMask);
        return;
    }

    // In this pass a set output flag means "not written yet".
    kinetra::SetValueMask(*out.m_ValuesMask, true);
    if (out.m_Motion != nullptr)
        kinetra::animation::MotionOutputClear(*out.m_Motion);
    if (out.m_HumanPose != nullptr)
        kinetra::human::HumanPoseClear(*out.m_HumanPose);
    if (out.m_BaseHumanPose != nullptr)
        kinetra::human::HumanPoseClear(*out.m_BaseHumanPose);
    kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
    AnimationNodeState* scratch = m_LayerScratch;
    AnimationNodeState* ownScratch = nullptr;
    // A second pointer remembers a temporary scratch, so that the final destroy frees that one and
    // never the node's own m_LayerScratch. If no scratch can be had, the loop does not run and the
    // output stays neutral.
    if (scratch == nullptr && constant.valuesConstant != nullptr)
        scratch = ownScratch = CreateAnimationNodeState(*constant.valuesConstant, motion, human, false, temp);
    // Layers are laid down in ascending port order, so the order of the inputs decides which layer
    // lies over which. A skipped layer is not evaluated, and its kept state stays as it was.
    for (int i = 0; scratch != nullptr && i < count; ++i)
    {
        const LayerParameters* parameters = GetParameters(i);
        AnimationPlayable* child = GetAnimationInput(i);
        // The negated test also skips a NaN weight.
        if (parameters == nullptr || !(parameters->weight > 0.0f) || child == nullptr || constant.defaultValues == nullptr)
            continue;
        const float weight = parameters->weight;
        layerInput.additive = parameters->additive;
        layerInput.humanMask = parameters->bodyMask != nullptr ? parameters->bodyMask : input.humanMask;
        layerInput.keepValues = kept ? m_LayerNodeStates[i]->m_Values : nullptr;
        AnimationPlayableEvaluationOutput layerOutput;
        layerOutput.nodeState = scratch;
        // All layers share the scratch, so flags left by the previous layer would pass for values
        // of this one.
        kinetra::SetValueMask(*scratch->m_ValuesMask, false);
        child->ProcessAnimation(constant, layerInput, layerOutput);
        // Copied before the value mask is applied, so with several layers the kept state holds
        // what the layer itself produced, without its value mask or weight. It is what the layer's
        // subtree receives as kept values next time.
        if (kept)
            kinetra::animation::CopyAnimationNodeState(*scratch, *m_LayerNodeStates[i]);
        if (parameters->valueMask != nullptr)
            kinetra::AndValueMask(*scratch->m_ValuesMask, *parameters->valueMask);
        kinetra::ValueArrayAdd(*constant.defaultValues, *scratch->m_Values, *scratch->m_ValuesMask, weight, parameters->additive,
                               *out.m_Values, *out.m_ValuesMask);
        const kinetra::human::HumanPoseMask& bodyMask = HumanMaskOf(layerInput);
        // Every layer, the lowest too, is laid over the cleared output, so a
        // part no layer may move stays neutral. An additive layer never
        // carries root motion. A humanoid's root-motion layer brings its
        // motion transforms as well, as its mixers blend them (the muscle
        // queries read the transform of the frame).
        if (!parameters->additive && motion && out.m_Motion != nullptr && scratch->m_Motion != nullptr)
            kinetra::animation::MotionAddOverrideLayer(*out.m_Motion, *scratch->m_Motion, weight, parameters->rootMotion, human, bodyMask);
        if (human && out.m_HumanPose != nullptr && scratch->m_HumanPose != nullptr)
        {
            // The reduced mask is for the human poses alone; the motion above uses the layer's
            // body mask as it is.
            const kinetra::human::HumanPoseMask mask = HandsOfTheAvatar(bodyMask, constant);
            if (parameters->additive)
                kinetra::human::HumanPoseAddAdditiveLayer(*out.m_HumanPose, *scratch->m_HumanPose, weight, mask);
            else
                kinetra::human::HumanPoseAddOverrideLayer(*out.m_HumanPose, *scratch->m_HumanPose, weight, mask);
            // The base pose places the body: only layers that may move its
            // root go into it (it is absent when every layer places the body).
            const kinetra::human::HumanPose* layerBase =
                scratch->m_BaseHumanPose != nullptr ? scratch->m_BaseHumanPose : scratch->m_HumanPose;
            if (out.m_BaseHumanPose != nullptr && mask.test(kinetra::human::kMaskRootIndex))
            {
                if (parameters->additive)
                    kinetra::human::HumanPoseAddAdditiveLayer(*out.m_BaseHumanPose, *layerBase, weight, mask);
                else
                    kinetra::human::HumanPoseAddOverrideLayer(*out.m_BaseHumanPose, *layerBase, weight, mask);
            }
        }
    }
    // Frees the temporary scratch only; the pointer is null when the node's own one was used.
    DestroyAnimationNodeState(ownScratch, temp);
    // Turns the flags back to their usual meaning, set for written. With three values of which
    // layers wrote the first and the last, the flags go from 1 1 1 to 0 1 0 and end as 1 0 1. With
    // no layer evaluated, all end unset.
    kinetra::InvertValueMask(*out.m_ValuesMask);
}

// Passes events down with the weights multiplied: an incoming 0.5 and a layer weight of 0.5 reach
// the child as 0.25. The same test on the layer weight as in ProcessAnimation, which a NaN also
// fails, decides whether a layer takes part.
void AnimationLayerMixerPlayable::PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    const int count = GetInputCount();
    for (int i = 0; i < count; ++i)
    {
        AnimationPlayable* child = GetAnimationInput(i);
        const LayerParameters* parameters = GetParameters(i);
        if (child == nullptr || parameters == nullptr)
            continue;
        // One layer is evaluated whatever its weight.
        const float layerWeight = count == 1 ? 1.0f : parameters->weight;
        if (layerWeight > 0.0f)
            child->PrepareAnimationEvents(weight * layerWeight, events);
    }
}

// ---------------------------------------------------------------------------
// Pose

AnimationPosePlayable::~AnimationPosePlayable()
{
    // Normally taken by DeallocateResources already.
    DestroyAnimationNodeState(m_NodeState, m_Allocator);
}

// Only makes room for a pose; the pose itself arrives when PreProcessAnimation captures one.
void AnimationPosePlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_Allocated && constant.valuesConstant != nullptr)
        m_NodeState = CreateAnimationNodeState(*constant.valuesConstant, HasMotion(constant), constant.human, false, m_Allocator);
    m_Allocated = true;
}

// The captured pose is lost here, so a new capture has to be requested after the next allocation.
// The null pointer keeps the destructor from destroying the state again.
void AnimationPosePlayable::DeallocateResources()
{
    if (m_Allocated)
    {
        DestroyAnimationNodeState(m_NodeState, m_Allocator);
        m_NodeState = nullptr;
    }
    AnimationPlayable::DeallocateResources();
}

// The pose is stored whole and narrowed only here by the human mask of the current input, so one
// capture can serve different masks.
void AnimationPosePlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                             const AnimationPlayableEvaluationOutput& output)
{
    if (m_NodeState != nullptr)
        kinetra::animation::CopyAnimationNodeState(*m_NodeState, *output.nodeState, HasMotion(constant), constant.human, HumanMaskOf(input));
    else
        ClearAnimationNodeState(*output.nodeState);
}

// The request is dropped only once a copy was made. Without a state to copy from or into, it stays
// pending for a later call. After the capture the pose stays frozen until SetCapturePose asks
// again.
void AnimationPosePlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, AnimationNodeState* state)
{
    if (m_CapturePose && state != nullptr && m_NodeState != nullptr)
    {
        kinetra::animation::CopyAnimationNodeState(*state, *m_NodeState);
        m_CapturePose = false;
    }
    AnimationPlayable::PreProcessAnimation(constant, state);
}
