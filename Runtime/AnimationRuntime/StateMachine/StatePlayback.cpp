// One state's playback: its mixers (one clip per leaf of each motion set's
// tree), their weights and settings from the trees, and its speed, duration
// and normalised time.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"

namespace kinetra
{
namespace statemachine
{
namespace
{
// Gives null for id 0, which stands for no parameter, for an id that isn't found, and for a value
// of another type, so callers fall back to the state's own constant.
const ValueConstant* FindParameter(const ValueArrayConstant* values, uint32_t id, uint32_t type)
{
    if (id == 0)
        return nullptr;
    const int32_t index = FindValueIndex(values, id);
    if (index < 0 || values->m_ValueArray[index].m_Type != type)
        return nullptr;
    return &values->m_ValueArray[index];
}

float FloatParameter(const ValueArrayConstant* values, const ValueArray* valueArray, uint32_t id, float fallback)
{
    const ValueConstant* p = FindParameter(values, id, kFloatType);
    // m_Index counts within the array of its own type, so it is checked against m_FloatCount
    // before the read; a missing parameter, missing values or an index past the end all give the
    // fallback.
    return p != nullptr && valueArray != nullptr && p->m_Index < valueArray->m_FloatCount ? valueArray->m_FloatValues[p->m_Index] : fallback;
}

bool BoolParameter(const ValueArrayConstant* values, const ValueArray* valueArray, uint32_t id, bool fallback)
{
    const ValueConstant* p = FindParameter(values, id, kBoolType);
    return p != nullptr && valueArray != nullptr && p->m_Index < valueArray->m_BoolCount ? valueArray->m_BoolValues[p->m_Index] : fallback;
}

const animation::AnimationSetClip* ResolveClip(const animation::AnimationSetClip* clip, const animation::ClipOverrideList* overrides)
{
    if (clip == nullptr || overrides == nullptr)
        return clip;
    for (uint32_t i = 0; i < overrides->m_Count; ++i)
    {
        const animation::ClipOverride& entry = overrides->m_Overrides[i];
        // The first entry for this clip decides and the search ends there. An entry with a zero
        // override ID or a null override keeps the original clip, even if a later entry names the
        // same source.
        if (entry.m_SourceInstanceID == clip->m_InstanceID)
            return entry.m_OverrideInstanceID != 0 && entry.m_Override != nullptr ? entry.m_Override : clip;
    }
    return clip;
}

// Each motion set's mixer holds the current state's mixer at input 0 and the next state's at input
// 1. StartState and EndTransition rely on the same layout.
StatePlayable* SlotMixer(const StateOutput& output, uint32_t motionSet, bool current)
{
    if (output.m_MotionSetMixers == nullptr || output.m_MotionSetMixers[motionSet] == nullptr)
        return nullptr;
    return output.m_MotionSetMixers[motionSet]->GetStateInput(current ? 0 : 1);
}

StateClipPlayable* AsClip(StatePlayable* playable)
{
    return playable != nullptr && playable->GetStateKind() == kStateClipPlayable ? static_cast<StateClipPlayable*>(playable) : nullptr;
}
}  // namespace

// The caller owns the returned mixer and must connect it or pass it to DestroyStateMixer. Null
// means there is no factory or the mixer could not be made. A state without a tree for this motion
// set still gets a mixer, with no inputs, which EvaluateState can later fill with a pose node.
StatePlayable* CreateStateMixer(const StateConstant& state, const StateMachineInput& input, uint32_t motionSet,
                                const animation::ClipOverrideList* overrides, const animation::AnimationSet* animationSet)
{
    StatePlayableFactory* factory = input.m_Playables;
    StatePlayable* mixer = factory != nullptr ? factory->CreateStateMixer() : nullptr;
    if (mixer == nullptr)
        return nullptr;
    const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, motionSet);
    if (tree == nullptr)
        return mixer;
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
    {
        const animation::BlendTreeNodeConstant& node = *tree->Node(i);
        if (!node.IsLeaf())
            continue;
        // Input j plays leaf j: a leaf without a clip keeps an empty input so
        // that the leaves after it still meet their own inputs.
        const animation::AnimationSetClip* clip = ResolveClip(animation::GetClip(animationSet, node.m_ClipID), overrides);
        StatePlayable* playable = clip != nullptr ? factory->CreateStateClip(clip) : nullptr;
        // -1 appends, so inputs follow the order of the leaves in the node array. A refused clip
        // has no other owner and is destroyed here; null is fine for both calls.
        if (!mixer->ConnectState(playable, -1))
            factory->DestroyStatePlayable(playable);
    }
    return mixer;
}

void DestroyStateMixer(const StateMachineInput& input, StatePlayable* mixer)
{
    if (input.m_Playables != nullptr)
        input.m_Playables->DestroyStatePlayable(mixer);
}

// Builds fresh mixers for the current or next state in every motion set that has a mixer,
// replacing whatever the slot held. It reads the state index from memory, so that index must be
// set before the call.
void StartState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                StateMachineMemory& memory, bool current)
{
    if (input.m_Playables == nullptr || output.m_MotionSetMixers == nullptr)
        return;
    const StateConstant& state = constant.State(current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
    {
        StatePlayable* motionSetMixer = output.m_MotionSetMixers[i];
        if (motionSetMixer == nullptr)
            continue;
        StatePlayable* mixer = CreateStateMixer(state, input, i, input.m_ClipOverrides, input.m_AnimationSet);
        const uint32_t slot = current ? 0 : 1;
        // The old mixer is detached before it is destroyed, so the motion set's mixer never points
        // at a freed node.
        DestroyStateMixer(input, motionSetMixer->DisconnectState(slot));
        if (!motionSetMixer->ConnectState(mixer, int32_t(slot)))
            DestroyStateMixer(input, mixer);
    }
}

// Promotes the next state's mixer from input 1 to input 0 and destroys the outgoing one. Call it
// once per finished transition: on a second call input 1 is already empty, so the promoted mixer
// would be destroyed and replaced with nothing.
void EndTransition(const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory)
{
    for (uint32_t i = 0; i < memory.m_MotionSetCount && output.m_MotionSetMixers != nullptr; ++i)
    {
        StatePlayable* motionSetMixer = output.m_MotionSetMixers[i];
        if (motionSetMixer == nullptr || motionSetMixer->GetStateInputCount() <= 1)
            continue;
        StatePlayable* next = motionSetMixer->DisconnectState(1);
        DestroyStateMixer(input, motionSetMixer->DisconnectState(0));
        motionSetMixer->ConnectState(next, 0);
    }
    memory.m_EndOfTransition = false;
}

// Evaluates the state's tree for each motion set, passes weights and leaf settings to the clips,
// and returns the blended duration before any state speed is applied. It returns 0 when there are
// no motion sets or no trees, which EvaluateState turns into 1.
float DoBlendTreeEvaluation(const StateConstant& state, StateOutput& stateOutput, StateWorkspace& stateWorkspace,
                            const ValueArrayConstant* values, const StateMachineInput& input, bool current)
{
    const bool mirror = state.m_MirrorParamID != 0 ? BoolParameter(values, input.m_Values, state.m_MirrorParamID, state.m_Mirror) : state.m_Mirror;
    const float cycleOffset = FloatParameter(values, input.m_Values, state.m_CycleOffsetParamID, state.m_CycleOffset);
    const uint32_t motionSets = stateWorkspace.m_MotionSetCount;
    if (motionSets == 0)
        return 0.0f;
    const float mirrorOffset = GetMirrorOffset(mirror);
    const float clampedOffset = std::max(0.0f, std::min(cycleOffset, 1.0f));
    float duration = 0.0f;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, i);
        if (tree == nullptr)
            continue;
        StatePlayable* mixer = SlotMixer(stateOutput, i, current);
        // The loop over the tree's entries sets weights only for the leaves it lists, so all are
        // cleared first; otherwise a leaf that dropped out of the blend would keep its weight from
        // the last evaluation.
        if (mixer != nullptr)
            for (uint32_t j = 0; j < mixer->GetStateInputCount(); ++j)
                mixer->SetStateInputWeight(j, 0.0f);
        animation::BlendTreeInput& treeInput = *stateWorkspace.m_BlendTreeInputs[i];
        treeInput.m_Values = input.m_Values;
        treeInput.m_ValuesConstant = values;
        animation::BlendTreeOutput& treeOutput = *stateWorkspace.m_BlendTreeOutputs[i];
        animation::EvaluateBlendTree(*tree, treeInput, treeOutput, *stateWorkspace.m_BlendTreeWorkspaces[i], input.m_AnimationSet);
        // The entry list ends at m_EntryCount or at the first entry whose clip index is kNoneID,
        // whichever comes first.
        for (uint32_t e = 0; e < treeOutput.m_EntryCount && treeOutput.m_Entries[e].m_ClipIndex != kNoneID && mixer != nullptr; ++e)
        {
            const animation::BlendEntry& entry = treeOutput.m_Entries[e];
            // The leaf ordinal serves directly as the mixer input, which holds because
            // CreateStateMixer adds an input even for a leaf without a clip.
            const uint32_t input0 = uint32_t(entry.m_LeafOrdinal);
            mixer->SetStateInputWeight(input0, entry.m_Weight);
            StateClipPlayable* clip = AsClip(mixer->GetStateInput(input0));
            if (clip == nullptr)
                continue;
            StateClipLeaf leaf;
            leaf.speed = entry.m_TimeScale * state.m_Speed;
            // Two mirrors cancel out: a mirrored entry in a mirrored state plays unmirrored.
            leaf.mirror = mirror != entry.m_Mirror;
            // Only the state's own offset is clamped to 0..1, so the sum can exceed 1.
            leaf.cycleOffset = entry.m_CycleOffset + clampedOffset + mirrorOffset;
            leaf.stateNameID = state.m_NameID;
            leaf.statePathID = state.m_PathID;
            leaf.stateFullPathID = state.m_FullPathID;
            leaf.stateTagID = state.m_TagID;
            leaf.loop = state.m_Loop;
            clip->SetStateLeaf(leaf);
        }
        // Later synchronised layers override earlier ones: this motion set
        // keeps what the later ones leave of it.
        const float weight = input.m_MotionSetWeights ? input.m_MotionSetWeights[i] : 1.0f;
        // With weights 1 and 0.25 and durations 2 and 4, the first set gives 2 * 1 * 0.75 = 1.5
        // and the second 4 * 0.25 = 1, for a total of 2.5. Later sets without a tree take no
        // share. Without a weight array every weight is 1, so the last set that has a tree decides
        // the duration alone.
        float share = 1.0f;
        for (uint32_t k = i + 1; k < motionSets; ++k)
            if (GetBlendTreeConstant(state, k) != nullptr)
                share *= 1.0f - (input.m_MotionSetWeights ? input.m_MotionSetWeights[k] : 1.0f);
        duration += treeOutput.m_Duration * weight * share;
    }
    return duration;
}

// Advances one state by a frame: the trees give the duration, the duration and speeds give the
// normalised time, and that time goes to every clip. The state's mixers should already be in place
// from StartState; a motion set without one is skipped, though its tree still counts towards the
// duration.
void EvaluateState(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input,
                   StateMachineOutput&, StateMachineMemory& memory, StateOutput& stateOutput, StateWorkspace& stateWorkspace,
                   bool current, bool start)
{
    float d = DoBlendTreeEvaluation(state, stateOutput, stateWorkspace, values, input, current);
    // Keeps the division for the advance defined when no tree gives a duration.
    if (d == 0.0f)
        d = 1.0f;
    const float q = FloatParameter(values, input.m_Values, state.m_SpeedParamID, 1.0f);
    // These are references into memory, so assigning to them updates the stored record of the
    // current or next state.
    float& previous = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    float& slotDuration = current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = q;

    // The sign of m_Speed is dropped here because it already reaches the clips through the leaf
    // speed. The parameter and the multiplier keep theirs, so a negative one moves normalised time
    // backward.
    const float v = std::fabs(state.m_Speed) * q * input.m_SpeedMultiplier;
    // With d = 2, m_Speed = -1, q = 0.5 and a multiplier of 1, v is 0.5 and the state lasts 4
    // seconds; a 0.1 second frame then advances it by 0.025. A stopped state lasts forever, and
    // dividing a finite offset in seconds by that infinity gives 0.
    slotDuration = v == 0.0f ? std::numeric_limits<float>::infinity() : d / std::fabs(v);
    const float advance = v * input.m_DeltaTime / d;

    GotoStateInfo* request = input.m_GotoStateInfo;
    float n;
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
    {
        // A fired transition's start: its offset plus the overshoot carried
        // over in seconds.
        n = request->m_DenormalizedTimeOffset / slotDuration + request->m_NormalizedTime;
        // Placing the previous time one advance back gives the first frame a normal-sized interval
        // instead of one reaching back to an unrelated old time.
        previous = n - advance;
        memory.m_ActiveGotoState = false;
        // The offset and the flag are used up here, so the next evaluation advances from the
        // stored time instead of starting again.
        request->m_DenormalizedTimeOffset = 0.0f;
    }
    else if (start && request != nullptr)
    {
        n = request->m_DenormalizedTimeOffset / slotDuration + memory.m_NextStatePreviousTime;
        previous = n - advance;
        request->m_DenormalizedTimeOffset = 0.0f;
    }
    else
    {
        // Normalised time isn't wrapped: a state that keeps playing goes past 1, and the whole
        // part counts completed cycles.
        n = previous + advance;
    }

    const int32_t message = input.m_FirstEvaluation == 1 ? kEnterMessages : kUpdateMessages;
    for (uint32_t i = 0; i < stateWorkspace.m_MotionSetCount; ++i)
    {
        StatePlayable* mixer = SlotMixer(stateOutput, i, current);
        if (mixer == nullptr)
            continue;
        if (GetBlendTreeConstant(state, i) != nullptr)
        {
            for (uint32_t j = 0; j < mixer->GetStateInputCount(); ++j)
            {
                StateClipPlayable* clip = AsClip(mixer->GetStateInput(j));
                if (clip == nullptr || clip->GetStateClip() == nullptr)
                    continue;
                // Only a clip still at kNoMessage or above takes this frame's default; a smaller
                // set, given earlier, is left alone.
                if (clip->GetStateMessage() >= kNoMessage)
                    clip->SetStateMessage(message);
                const float length = clip->GetStateClip()->m_AverageDuration;
                StateClipFrame frame;
                // Each clip scales the shared normalised time by its own average duration, so
                // clips of different lengths stay in phase: at n = 1.5, a 2 second clip is at 3
                // seconds and a 4 second clip at 6.
                frame.time = length * n;
                frame.previousTime = length * previous;
                frame.stateMachineMemory = &memory;
                frame.writeDefaultValues = state.m_WriteDefaultValues;
                frame.normalizedTime = n;
                frame.duration = slotDuration;
                frame.speed = state.m_Speed;
                frame.speedMultiplier = q;
                clip->SetStateFrame(frame);
            }
        }
        // Once connected, the pose node counts as an input, so later frames don't create another.
        // It isn't a clip, so AsClip passes over it in the loop above.
        if (mixer->GetStateInputCount() == 0 && !state.m_WriteDefaultValues && input.m_Playables != nullptr)
        {
            // Nothing to play and no defaults to write: hold the last pose.
            StatePlayable* pose = input.m_Playables->CreateStatePose();
            if (pose != nullptr && !mixer->ConnectState(pose, -1))
                input.m_Playables->DestroyStatePlayable(pose);
        }
        if (stateOutput.m_MessageSet != nullptr && *stateOutput.m_MessageSet >= kNoMessage)
            *stateOutput.m_MessageSet = message;
    }
    // Stored last, because the clips above still needed the old value for their previous time; the
    // next evaluation advances from here.
    previous = n;
}
}  // namespace statemachine
}  // namespace kinetra
