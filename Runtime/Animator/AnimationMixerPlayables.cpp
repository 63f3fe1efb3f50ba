#include "Runtime/Animator/AnimationMixerPlayables.h"

#include <cassert>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

using kinetra::animation::AnimationNodeState;
using kinetra::animation::CreateAnimationNodeState;
using kinetra::animation::DestroyAnimationNodeState;

// ---------------------------------------------------------------------------
// Mixer

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    DestroyScratch();
}

void AnimationMixerPlayable::DestroyScratch()
{
    DestroyAnimationNodeState(m_Scratch, m_Allocator);
    kinetra::DestroyValueArrayWeight(m_Weights, m_Allocator);
    m_Scratch = nullptr;
    m_Weights = nullptr;
}

void AnimationMixerPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_Allocated && constant.valuesConstant != nullptr)
    {
        m_Scratch = CreateAnimationNodeState(*constant.valuesConstant, m_Allocator);
        m_Weights = kinetra::CreateValueArrayWeight(constant.valuesConstant, m_Allocator);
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
    int present = 0;
    int only = -1;
    const int count = GetInputCount();
    for (int port = 0; port < count; ++port)
        if (GetAnimationInput(port) != nullptr)
        {
            ++present;
            only = port;
        }
    if (present == 0)
    {
        kinetra::SetValueMask(*out.m_ValuesMask, false);
        return;
    }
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
    AnimationNodeState* scratch = constant.valuesConstant != nullptr ? CreateAnimationNodeState(*constant.valuesConstant, temp) : nullptr;
    if (weights != nullptr && scratch != nullptr)
        Blend(constant, input, out, *scratch, *weights);
    else
        // No scratch memory: write nothing rather than half a blend.
        kinetra::SetValueMask(*out.m_ValuesMask, false);
    DestroyAnimationNodeState(scratch, temp);
    kinetra::DestroyValueArrayWeight(weights, temp);
}

void AnimationMixerPlayable::Blend(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                   AnimationNodeState& out, AnimationNodeState& scratch, kinetra::ValueArrayWeight& weights)
{
    kinetra::ValueArrayBlendBegin(*out.m_ValuesMask);
    AnimationPlayableEvaluationOutput scratchOutput;
    scratchOutput.nodeState = &scratch;
    const int count = GetInputCount();
    for (int port = 0; port < count; ++port)
    {
        AnimationPlayable* child = GetAnimationInput(port);
        if (child == nullptr)
            continue;
        // A child that writes no mask of its own (a plain node) must not
        // inherit the previous child's.
        kinetra::SetValueMask(*scratch.m_ValuesMask, false);
        child->ProcessAnimation(constant, input, scratchOutput);
        kinetra::ValueArrayBlendNode(*out.m_Values, weights, *out.m_ValuesMask, *scratch.m_Values, *scratch.m_ValuesMask,
                                     GetInputWeight(port));
    }
    kinetra::ValueArrayBlendEnd(*out.m_Values, *out.m_ValuesMask, weights, constant.defaultValues);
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

const AnimationNodeState* AnimationLayerMixerPlayable::GetLayerNodeState(int input) const
{
    return input >= 0 && static_cast<size_t>(input) < m_LayerNodeStates.size() ? m_LayerNodeStates[input] : nullptr;
}

void AnimationLayerMixerPlayable::CreateNodeStateArray(uint32_t count, const kinetra::ValueArrayConstant& constant)
{
    if (count == m_LayerNodeStates.size())
        return;
    DestroyNodeStateArray();
    if (count == 0 || !m_LayerNodeStates.reserve(count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        AnimationNodeState* state = CreateAnimationNodeState(constant, m_Allocator);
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

void AnimationLayerMixerPlayable::DestroyNodeStateArray()
{
    for (AnimationNodeState* state : m_LayerNodeStates)
        DestroyAnimationNodeState(state, m_Allocator);
    m_LayerNodeStates.clear_dealloc();
}

void AnimationLayerMixerPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (m_KeepLayerNodeStates && !m_Allocated && constant.valuesConstant != nullptr)
    {
        CreateNodeStateArray(static_cast<uint32_t>(GetInputCount()), *constant.valuesConstant);
        if (constant.defaultValues != nullptr)
            for (AnimationNodeState* state : m_LayerNodeStates)
                kinetra::ValueArrayCopy(*constant.defaultValues, *state->m_Values);
    }
    m_Allocated = true;
}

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
    const bool kept = m_KeepLayerNodeStates && !m_LayerNodeStates.empty();
    const int count = GetInputCount();
    AnimationPlayableEvaluationInput layerInput = input;
    layerInput.keepValues = kept ? m_LayerNodeStates[0]->m_Values : nullptr;

    if (count == 1)
    {
        // One layer: its weight does not apply, its masks do.
        AnimationPlayable* child = GetAnimationInput(0);
        const LayerParameters* parameters = GetParameters(0);
        if (child == nullptr || parameters == nullptr)
            return;
        layerInput.additive = parameters->additive;
        child->ProcessAnimation(constant, layerInput, output);
        if (parameters->valueMask != nullptr)
            kinetra::AndValueMask(*out.m_ValuesMask, *parameters->valueMask);
        if (kept)
            kinetra::animation::CopyAnimationNodeState(out, *m_LayerNodeStates[0]);
        return;
    }

    // In this pass a set output flag means "not written yet".
    kinetra::SetValueMask(*out.m_ValuesMask, true);
    kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
    AnimationNodeState* scratch = nullptr;
    if (!kept && constant.valuesConstant != nullptr)
        scratch = CreateAnimationNodeState(*constant.valuesConstant, temp);
    for (int i = 0; i < count; ++i)
    {
        const LayerParameters* parameters = GetParameters(i);
        AnimationPlayable* child = GetAnimationInput(i);
        // The negated test also skips a NaN weight.
        if (parameters == nullptr || !(parameters->weight > 0.0f) || child == nullptr)
            continue;
        AnimationNodeState* layerState = kept && static_cast<size_t>(i) < m_LayerNodeStates.size() ? m_LayerNodeStates[i] : scratch;
        if (layerState == nullptr || constant.defaultValues == nullptr)
            continue;
        layerInput.additive = parameters->additive;
        AnimationPlayableEvaluationOutput layerOutput;
        layerOutput.nodeState = layerState;
        kinetra::SetValueMask(*layerState->m_ValuesMask, false);
        child->ProcessAnimation(constant, layerInput, layerOutput);
        if (parameters->valueMask != nullptr)
            kinetra::AndValueMask(*layerState->m_ValuesMask, *parameters->valueMask);
        kinetra::ValueArrayAdd(*constant.defaultValues, *layerState->m_Values, *layerState->m_ValuesMask, parameters->weight,
                               parameters->additive, *out.m_Values, *out.m_ValuesMask);
    }
    DestroyAnimationNodeState(scratch, temp);
    kinetra::InvertValueMask(*out.m_ValuesMask);
}

// ---------------------------------------------------------------------------
// Pose

AnimationPosePlayable::~AnimationPosePlayable()
{
    // Normally taken by DeallocateResources already.
    DestroyAnimationNodeState(m_NodeState, m_Allocator);
}

void AnimationPosePlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_Allocated && constant.valuesConstant != nullptr)
        m_NodeState = CreateAnimationNodeState(*constant.valuesConstant, m_Allocator);
    m_Allocated = true;
}

void AnimationPosePlayable::DeallocateResources()
{
    if (m_Allocated)
    {
        DestroyAnimationNodeState(m_NodeState, m_Allocator);
        m_NodeState = nullptr;
    }
    AnimationPlayable::DeallocateResources();
}

void AnimationPosePlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                                             const AnimationPlayableEvaluationOutput& output)
{
    if (m_NodeState != nullptr)
        kinetra::animation::CopyAnimationNodeState(*m_NodeState, *output.nodeState);
    else
        kinetra::SetValueMask(*output.nodeState->m_ValuesMask, false);
}

void AnimationPosePlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, AnimationNodeState* state)
{
    if (m_CapturePose && state != nullptr && m_NodeState != nullptr)
    {
        kinetra::animation::CopyAnimationNodeState(*state, *m_NodeState);
        m_CapturePose = false;
    }
    AnimationPlayable::PreProcessAnimation(constant, state);
}
