// One frame of a state machine: conditions, exit times, interruptions,
// selectors and script requests start transitions; the running transition
// advances and cross-fades the two state mixers of every motion set, and
// completes into the next state.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace kinetra
{
namespace statemachine
{
namespace
{
// Marks a running transition whose own list is not searched. It has to be tested before ownList is
// compared with a position.
constexpr uint32_t kNoList = 0xFFFFFFFFu;

// True when at least one input has a weight other than 0. An empty mixer counts as inactive, just
// like a missing one.
bool IsActive(const StatePlayable* mixer)
{
    if (mixer == nullptr)
        return false;
    for (uint32_t i = 0; i < mixer->GetStateInputCount(); ++i)
        if (mixer->GetStateInputWeight(i) != 0.0f)
            return true;
    return false;
}

// Folds a missing array and a missing mixer into one null, so callers need a single test.
StatePlayable* MotionSetMixer(const StateMachineOutput& output, uint32_t motionSet)
{
    return output.m_MotionSetMixers != nullptr ? output.m_MotionSetMixers[motionSet] : nullptr;
}

// Where the running transition's own list sits among the searched lists.
uint32_t OwnListPosition(const TransitionConstant& running, uint32_t origin)
{
    // An origin of 0 is the any-state list, 1 the current state and 2 another state. The positions
    // have to match GetTransitionSource: with destination before source, a transition that came
    // from the current state sits at position 2.
    if (origin == 0)
        return 0;
    switch (running.m_InterruptionSource)
    {
        case kInterruptionSource: return origin == 1 ? 1 : kNoList;
        case kInterruptionDestination: return origin == 1 ? kNoList : 1;
        case kInterruptionSourceThenDestination: return origin == 1 ? 1 : 2;
        case kInterruptionDestinationThenSource: return origin == 2 ? 1 : 2;
        default: return kNoList;
    }
}

// The interrupted blend is frozen into a pose that becomes the source of the
// new transition.
void FreezeInterruptedBlend(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output)
{
    for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
    {
        StatePlayable* mixer = MotionSetMixer(output, i);
        if (mixer == nullptr || input.m_Playables == nullptr)
            continue;
        // Slot 0 has to be emptied before the pose can take it, and the old state mixer is
        // destroyed because nothing holds it once it is disconnected.
        DestroyStateMixer(input, mixer->DisconnectState(0));
        StatePlayable* pose = input.m_Playables->CreateStatePose();
        // A pose that could not be connected has no mixer to belong to, so it is destroyed here.
        if (pose != nullptr && !mixer->ConnectState(pose, 0))
            input.m_Playables->DestroyStatePlayable(pose);
    }
}

// Turns the progress into weights for the two slots of each motion set. When both states have
// motion in a set, a progress of 0.25 gives 0.75 and 0.25. When just one has, it plays at full
// weight and the set's auto weight does the fading.
void CrossFade(const StateMachineConstant& constant, StateMachineOutput& output, StateMachineMemory& memory)
{
    // The progress can pass 1 in its last step, for example 1.3, and must not produce a negative
    // weight for the current state.
    const float t = std::max(0.0f, std::min(memory.m_TransitionTime, 1.0f));
    const bool interrupted = memory.m_InInterruptedTransition;
    for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
    {
        StatePlayable* mixer = MotionSetMixer(output, i);
        StatePlayable* first = MotionSetMixer(output, 0);
        // For the later motion sets this is the weight the loop has just given to motion set 0, so
        // set 0 has to be handled first.
        const float a0 = first != nullptr ? first->GetStateInputWeight(0) : 0.0f;
        if (mixer == nullptr)
            continue;
        const bool current = IsActive(mixer->GetStateInput(0));
        const bool next = IsActive(mixer->GetStateInput(1));
        float w0 = 1.0f - t, w1 = t;
        // Only the next state has motion in this set. If set 0 has its current state at 0.75, this
        // set's auto weight becomes 0.25 and grows as the transition advances.
        if (!interrupted && !current && next)
        {
            w0 = 0.0f;
            w1 = 1.0f;
            memory.m_MotionSetAutoWeightArray[i] = 1.0f - a0;
        }
        else if (!next && (current || interrupted))
        {
            // The mirror case, in which the set fades out along with set 0's current state. A
            // frozen pose counts as motion here even though IsActive may not see any inputs in it.
            w0 = 1.0f;
            w1 = 0.0f;
            memory.m_MotionSetAutoWeightArray[i] = a0;
        }
        mixer->SetStateInputWeight(0, w0);
        mixer->SetStateInputWeight(1, w1);
    }
}

// Makes the next state the current one, in the memory only. The mixers still sit in their old
// slots until EndTransition moves them in the following frame.
void CompleteTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    // The exit values are saved before the current ones are overwritten below.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    output.m_CurrentStateMessage = kExitMessages;
    // Slot 0 still holds the state being left, so its clips are the ones that get the exit
    // message.
    SetMessageOnChildStates(kExitMessages, memory, output, true);
    memory.m_InTransition = false;
    memory.m_InInterruptedTransition = false;
    memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionOffset = 0.0f;
    // With -1 here GetTransitionConstant reports no running transition, and the next search uses
    // the normal lists.
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    // Tells the next evaluation to move the mixers, which has to happen before the new current
    // state is evaluated.
    memory.m_EndOfTransition = true;
}
}  // namespace

// Finds the parameter by ID and compares it as its type allows. A missing parameter, a missing
// value or a mode that does not suit the type gives false. This holds for the negated modes too:
// "if not" on an unknown parameter is false, not true.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* values, const ValueArray* valueArray)
{
    const uint32_t mode = condition.m_ConditionMode;
    if (mode < kConditionModeIf || mode > kConditionModeNotEqual || mode == kConditionModeExitTime || valueArray == nullptr)
        return false;
    const int32_t index = FindValueIndex(values, condition.m_EventID);
    if (index < 0)
        return false;
    // The descriptor's m_Index counts within the array of its own type, so it is not the same
    // number as index.
    const ValueConstant& descriptor = values->m_ValueArray[index];
    const float t = condition.m_EventThreshold;
    switch (descriptor.m_Type)
    {
        case kBoolType:
        case kTriggerType:
        {
            if (descriptor.m_Index >= valueArray->m_BoolCount)
                return false;
            const bool v = valueArray->m_BoolValues[descriptor.m_Index];
            // Triggers read like bools here; using them up is left to ResetTriggerConditions once
            // a transition is taken.
            return mode == kConditionModeIf ? v : (mode == kConditionModeIfNot ? !v : false);
        }
        case kInt32Type:
        {
            if (descriptor.m_Index >= valueArray->m_IntCount)
                return false;
            // The integer is compared as a float, which is exact up to 16777216; 16777217 already
            // rounds to that same value.
            const float v = float(valueArray->m_IntValues[descriptor.m_Index]);
            switch (mode)
            {
                case kConditionModeEquals: return v == t;
                case kConditionModeNotEqual: return !(v == t);
                case kConditionModeGreater: return v > t;
                case kConditionModeLess: return v < t;
                default: return false;
            }
        }
        case kFloatType:
        {
            if (descriptor.m_Index >= valueArray->m_FloatCount)
                return false;
            const float v = valueArray->m_FloatValues[descriptor.m_Index];
            // Floats support only the two strict comparisons, so a value equal to the threshold
            // satisfies neither of them.
            return mode == kConditionModeGreater ? v > t : (mode == kConditionModeLess ? v < t : false);
        }
        default: return false;
    }
}

// Decides whether one transition may start, and by how much its exit time was passed. With an exit
// time, that point must be reached and every condition must hold. Without one the conditions
// decide alone.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const TransitionMemory& memory)
{
    // A transition with neither conditions nor an exit time therefore does not start here.
    output.m_DoTransition = transition.m_ConditionConstantCount > 0;
    output.m_OvershootTime = 0.0f;
    if (transition.m_HasExitTime)
    {
        const float e = transition.m_ExitTime;
        // The frame covers the times after p up to and including c. Since the next frame begins
        // where this one ended, a point on the border is not met twice.
        const float p = input.m_PreviousTime, c = input.m_CurrentTime;
        bool reached = false;
        if (e <= 1.0f)
        {
            // Exit times up to 1 repeat every loop: only the fractions count.
            const float pf = p - std::trunc(p), cf = c - std::trunc(c);
            // From 0.9 to 1.2 the fractions are 0.9 and 0.2, so the loop wrapped and cl is 1.2. An
            // exit time of 0.1 is met after the wrap with an overshoot of 0.1, and one of 0.95
            // before it with an overshoot of 0.25.
            const bool looped = pf > cf;
            const float cl = looped ? cf + 1.0f : cf;
            if ((looped ? e > pf - 1.0f : e > pf) && e <= cf)
            {
                reached = true;
                output.m_OvershootTime = cf - e;
            }
            else if (e > pf && e <= cl)
            {
                reached = true;
                output.m_OvershootTime = cl - e;
            }
        }
        else if (p < e && e <= c)
        {
            // Exit times above 1 are compared with the whole time and so do not repeat. For 2.5, a
            // frame from 2.4 to 2.6 reaches it with an overshoot of 0.1.
            reached = true;
            output.m_OvershootTime = c - e;
        }
        // Replaces the value based on the condition count, so an exit time is enough without any
        // conditions.
        output.m_DoTransition = reached;
    }
    // The overshoot stays even when a condition then fails.
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount && output.m_DoTransition; ++i)
        output.m_DoTransition = EvaluateCondition(transition.Condition(i), memory.m_ValuesConstant, input.m_Values);
}

// An empty condition list is true here, the opposite of EvaluateTransition, so a selector
// transition without conditions works as the fallback behind those listed before it.
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* values, const ValueArray* valueArray)
{
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
        if (!EvaluateCondition(transition.Condition(i), values, valueArray))
            return false;
    return true;
}

// Follows selectors until the destination is a real state and returns its index. On the way it
// adds type flags to the memory, fires behaviours and flags used triggers. A destination of
// selector 1 whose matching transition leads to 4 returns 4.
uint32_t EvaluateSelectors(const StateMachineConstant& constant, const ValueArrayConstant* values, const ValueArray* valueArray,
                           uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory,
                           StateMachineWorkspace& workspace)
{
    // Selectors may chain; a chain longer than there are selectors has come
    // back to one it passed and would never end.
    for (uint32_t visited = 0;; ++visited)
    {
        // 0 is also a valid state, so a caller has to ask IsDisabled again to tell the two apart.
        if (IsDisabled(input) || destination == kNoneID)
            return 0;
        // Values below the encoding base are plain state indices; the rest are selector numbers
        // with the base added.
        if (destination < kSelectorStateEncoding)
        {
            if (destination < constant.m_StateConstantCount)
                return destination;
            ErrorString("State machine transition leads to a state that does not exist; state 0 is used instead");
            return 0;
        }
        const uint32_t s = destination - kSelectorStateEncoding;
        if (s >= constant.m_SelectorStateConstantCount)
        {
            ErrorString("State machine transition leads to a sub-state machine node that does not exist; state 0 is used instead");
            return 0;
        }
        // With two selectors, two may be passed and a third one ends the search. A chain that uses
        // every selector once and then reaches a state is not affected.
        if (visited >= constant.m_SelectorStateConstantCount)
        {
            ErrorString("State machine entry and exit nodes lead to each other without end; state 0 is used instead");
            return 0;
        }
        const SelectorStateConstant& selector = constant.Selector(s);
        // The flags add up, so leaving one state machine and entering another in a single
        // transition records both.
        memory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        if (input.m_BehaviourPlayer != nullptr)
        {
            input.m_BehaviourPlayer->FireStateMachineBehaviour(selector.m_FullPathID, input.m_LayerIndex,
                                                               selector.m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit);
            // The behaviour just fired may have disabled the sender, so this is checked before the
            // selector's transitions are evaluated.
            if (IsDisabled(input))
                return 0;
        }
        bool matched = false;
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount && !matched; ++t)
        {
            const SelectorTransitionConstant& transition = selector.Transition(t);
            if (!EvaluateSelectorTransition(transition, values, valueArray))
                continue;
            // Triggers used by a selector are consumed in the same way as those of the transition
            // that led to it.
            if (values != nullptr)
                ResetTriggerConditions(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, *values, workspace);
            destination = transition.m_Destination;
            matched = true;
        }
        // When no transition of the selector applies, the machine falls back to state 0.
        if (!matched)
            return 0;
    }
}

// Starts the first transition in the list that may run, writes it into the memory and returns
// true. The list order is thus the priority. transitionOutput keeps the result of the last
// transition tried, whose overshoot the caller uses for the first step.
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, const TransitionInput& transitionInput,
                         TransitionOutput& transitionOutput, TransitionMemory& transitionMemory, const StateMachineConstant& constant,
                         const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                         StateMachineWorkspace& workspace, int32_t sourceStateIndex)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *transitions[i].Get();
        transitionMemory.m_InTransition = memory.m_InTransition;
        EvaluateTransition(transition, transitionInput, transitionOutput, transitionMemory);
        if (!transitionOutput.m_DoTransition)
            continue;
        // The self test applies only while no transition is running. It compares the destination
        // as stored, before any selector is followed.
        if (transition.m_DestinationState == memory.m_CurrentStateIndex && !memory.m_InTransition && !transition.m_CanTransitionToSelf)
        {
            transitionOutput.m_DoTransition = false;
            continue;
        }
        // Only the transition that is taken uses up its triggers; those tested and skipped leave
        // theirs alone.
        if (workspace.m_ValuesConstant != nullptr)
            ResetTriggerConditions(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, *workspace.m_ValuesConstant,
                                   workspace);
        // Has to read m_InTransition before the next line sets it.
        memory.m_InInterruptedTransition = memory.m_InTransition;
        memory.m_InTransition = true;
        memory.m_TransitionType = kTransitionTypeNormal;
        // A sub-state machine's behaviour may take the controller, and this
        // memory with it, away: nothing is written before that is known.
        const uint32_t next = EvaluateSelectors(constant, workspace.m_ValuesConstant, transitionInput.m_Values, transition.m_DestinationState,
                                                input, memory, workspace);
        if (IsDisabled(input))
            return false;
        memory.m_NextStateIndex = next;
        memory.m_TransitionIndex = int32_t(i);
        memory.m_TransitionSourceStateIndex = sourceStateIndex;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : transitionInput.m_CurrentTime;
        // Lets a script's request through again; step 9 clears the flag when it accepts one.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition.m_HasFixedDuration;
        if (GotoStateInfo* request = input.m_GotoStateInfo)
        {
            // An ID of 0 drops a pending script request, and the record is reused to pass on where
            // the next state starts. An overshoot of 0.1 in a state lasting 2 seconds becomes 0.2
            // seconds. An infinite duration gives 0, as multiplying by it would yield infinity or
            // NaN.
            request->m_StateID = 0;
            request->m_NormalizedTime = transition.m_TransitionOffset;
            request->m_DenormalizedTimeOffset =
                std::isinf(memory.m_CurrentStateDuration) ? 0.0f : transitionOutput.m_OvershootTime * memory.m_CurrentStateDuration;
        }
        output.m_NextStateMessage = kEnterMessages;
        return true;
    }
    return false;
}

// Reaches the clips by way of motion set, slot and state mixer. current selects the slot: 0 for
// the current state, 1 for the next.
void SetMessageOnChildStates(int32_t messageSet, const StateMachineMemory& memory, const StateMachineOutput& output, bool current)
{
    const uint32_t slot = current ? 0 : 1;
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        const StatePlayable* mixer = MotionSetMixer(output, i);
        if (mixer == nullptr || slot >= mixer->GetStateInputCount())
            return;
        StatePlayable* stateMixer = mixer->GetStateInput(slot);
        if (stateMixer == nullptr)
            continue;
        for (uint32_t j = 0; j < stateMixer->GetStateInputCount(); ++j)
        {
            StatePlayable* clip = stateMixer->GetStateInput(j);
            // The kind is checked first because the cast itself does not check; a frozen pose has
            // no message to set.
            if (clip != nullptr && clip->GetStateKind() == kStateClipPlayable)
                static_cast<StateClipPlayable*>(clip)->SetStateMessage(messageSet);
        }
    }
}

// The order of the steps matters. The current state advances first, so the search can look for
// exit times within the time it has just played. A transition found there is built, advanced and
// blended in the same frame. The memory carries everything from one frame to the next.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t motionSets = constant.m_MotionSetCount;
    // 1. Nothing to run without states.
    output.m_Interrupted = false;
    if (constant.m_StateConstantCount == 0)
    {
        // With no state to play, no motion set may keep the weight of an earlier frame.
        std::fill(memory.m_MotionSetAutoWeightArray.Get(), memory.m_MotionSetAutoWeightArray.Get() + memory.m_MotionSetCount, 0.0f);
        return;
    }
    // Both indices are used to look up states further down, so the next one is checked even when
    // no transition is running.
    if (memory.m_CurrentStateIndex >= constant.m_StateConstantCount || memory.m_NextStateIndex >= constant.m_StateConstantCount)
    {
        ErrorString("State machine memory names a state that does not exist; it restarts in state 0");
        // Everything but the motion-set weights goes back to the defaults.
        const uint32_t motionSetCount = memory.m_MotionSetCount;
        // Read before the record is constructed anew, because that would lose the only pointer to
        // the weights.
        float* weights = memory.m_MotionSetAutoWeightArray.Get();
        new (&memory) StateMachineMemory();
        memory.m_MotionSetCount = motionSetCount;
        memory.m_MotionSetAutoWeightArray.Set(weights);
    }
    const float dts = input.m_DeltaTime * input.m_SpeedMultiplier;

    // 2. Messages start as none.
    output.m_CurrentStateMessage = kNoMessage;
    output.m_NextStateMessage = kNoMessage;
    // Both slots are cleared so that an enter or exit message lasts for one evaluation.
    SetMessageOnChildStates(kNoMessage, memory, output, true);
    SetMessageOnChildStates(kNoMessage, memory, output, false);

    // 3-5. The mixers: move a completed transition's next state into the
    // current slot; build the current state's on the first evaluation.
    if (memory.m_EndOfTransition)
        EndTransition(input, output, memory);
    // Motion set 0 stands for all sets when deciding whether state mixers have to be built.
    StatePlayable* first = MotionSetMixer(output, 0);
    if (first != nullptr && first->GetStateInput(0) == nullptr)
        StartState(constant, input, output, memory, true);
    // Undoes the last frame's fade on slot 0. While a transition runs, CrossFade replaces this
    // weight at the end.
    for (uint32_t i = 0; i < motionSets; ++i)
        if (StatePlayable* mixer = MotionSetMixer(output, i))
            mixer->SetStateInputWeight(0, 1.0f);

    // 6-7. The current state plays on (unless it is a frozen pose).
    StateOutput currentOutput{&output.m_CurrentStateMessage, output.m_MotionSetMixers};
    StateOutput nextOutput{&output.m_NextStateMessage, output.m_MotionSetMixers};
    // Taken before the state advances, so that step 11 has both ends of the time played. With a
    // frozen pose the two ends are equal and no exit time of the current state is crossed.
    const float previousTime = memory.m_CurrentStatePreviousTime;
    const StateConstant& current = constant.State(memory.m_CurrentStateIndex);
    if (!memory.m_InInterruptedTransition)
        EvaluateState(workspace.m_ValuesConstant, current, input, output, memory, currentOutput, *workspace.m_StateWorkspace, true, false);
    output.m_IKOnFeet = current.m_IKOnFeet;

    // 8. Motion-set auto weights.
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        const StatePlayable* mixer = i < motionSets ? MotionSetMixer(output, i) : nullptr;
        // These are the weights without a fade: 1 for a set in which the current state or the
        // frozen pose plays, otherwise 0. CrossFade overwrites them where just one side has
        // motion.
        memory.m_MotionSetAutoWeightArray[i] =
            memory.m_InInterruptedTransition || (mixer != nullptr && IsActive(mixer->GetStateInput(0))) ? 1.0f : 0.0f;
    }
    // Remembered now because both the request and the search below change m_InTransition.
    const bool wasInTransition = memory.m_InTransition;

    // 9. A script's request to play or cross-fade to a state.
    bool started = false, requestStarted = false;
    GotoStateInfo* request = input.m_GotoStateInfo;
    // A state ID of 0 means that nothing is requested.
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID != 0)
    {
        const int32_t target = GetStateIndex(constant, request->m_StateID);
        // An ID that matches no state changes nothing, and the flag stays set.
        if (target >= 0)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = uint32_t(target);
            // A request has no TransitionConstant behind it, so both indices say "none" and
            // GetTransitionConstant returns null.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            memory.m_TransitionTime = request->m_TransitionTime;
            memory.m_FixedTransition = request->m_FixedDuration;
            // A request that begins at progress 0.25 with a start offset of 0.5 puts the next
            // state at 0.75.
            memory.m_NextStatePreviousTime = request->m_TransitionTime + request->m_NormalizedTime;
            memory.m_InInterruptedTransition = wasInTransition;
            output.m_Interrupted = wasInTransition;
            output.m_NextStateMessage = kEnterMessages;
            started = requestStarted = true;
        }
    }

    // 10. Which lists may start a transition now: both without one running,
    // else those the running transition lets interrupt it.
    const TransitionConstant* running = GetTransitionConstant(constant, memory);
    const uint32_t listCount = running ? GetTransitionInterruptionSourceCount(running->m_InterruptionSource) : 2;
    uint32_t origin = 0, ownList = kNoList;
    if (running != nullptr)
    {
        // The source is compared with the current state. Any other source means that the
        // transition was taken from the next state while an earlier transition was running.
        origin = memory.m_TransitionSourceStateIndex == -1 ? 0
                 : uint32_t(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1
                                                                                                : 2;
        ownList = OwnListPosition(*running, origin);
    }

    // 11. Search them in order until one starts.
    TransitionOutput transitionOutput;
    TransitionMemory transitionMemory;
    transitionMemory.m_ValuesConstant = workspace.m_ValuesConstant;
    // A transition started by a script is not interrupted by conditions; only another request can
    // replace it.
    if (!memory.m_InDynamicTransition)
    {
        for (uint32_t i = 0; i < listCount && !started; ++i)
        {
            // Without a running transition, the any-state list is tried before the current state's
            // own list.
            const uint32_t list = running ? GetTransitionSource(running->m_InterruptionSource, i)
                                          : (i == 0 ? uint32_t(kAnyStateTransitions) : uint32_t(kSourceStateTransitions));
            uint32_t count = GetTransitionCount(list, constant, memory);
            // If the running transition is number 3 in the list at position 1, the list at
            // position 0 is searched whole, the one at position 1 only through entries 0 to 2, and
            // later ones not at all.
            if (wasInTransition && running != nullptr && running->m_OrderedInterruption && ownList != kNoList)
            {
                // Ordered interruption: only transitions before the running
                // one in its own list, none in the lists after it.
                if (i > ownList)
                    count = 0;
                else if (i == ownList && origin != 2)
                    count = std::min(count, uint32_t(memory.m_TransitionIndex));
            }
            TransitionInput transitionInput;
            transitionInput.m_Values = input.m_Values;
            int32_t source;
            if (list == kDestinationStateTransitions)
            {
                // The next state is not advanced until step 15, so its stored time is the end of
                // the last frame's play. The start is worked out by going back one frame: 0.1
                // seconds in a state of 2 seconds is 0.05, so 0.6 gives 0.55.
                transitionInput.m_CurrentTime = memory.m_NextStatePreviousTime;
                const float advance = memory.m_NextStateDuration != 0.0f ? dts / memory.m_NextStateDuration : 0.0f;
                transitionInput.m_PreviousTime = transitionInput.m_CurrentTime - advance;
                source = int32_t(memory.m_NextStateIndex);
            }
            else
            {
                transitionInput.m_CurrentTime = memory.m_CurrentStatePreviousTime;
                transitionInput.m_PreviousTime = previousTime;
                source = list == kAnyStateTransitions ? -1 : int32_t(memory.m_CurrentStateIndex);
            }
            const OffsetPtr<TransitionConstant>* transitions = GetTransitionArray(list, constant, memory);
            // A null array, as for a state index out of range, counts as nothing started.
            started = transitions != nullptr && EvaluateTransitions(transitions, count, transitionInput, transitionOutput, transitionMemory,
                                                                    constant, input, output, memory, workspace, source);
            // A behaviour fired during the search may have taken the memory away, so nothing more
            // may be touched.
            if (IsDisabled(input))
                return;
            // The loop ends once a transition starts, so the last pass decides this value. For a
            // script's request the loop is skipped and the value from step 9 stands.
            output.m_Interrupted = wasInTransition && started;
            if (output.m_Interrupted)
                FreezeInterruptedBlend(constant, input, output);
        }
    }

    // 12-13. Without a transition the frame is done; a new one builds the
    // next state's mixers.
    if (!memory.m_InTransition)
        return;
    // An interruption finds the old next state still in slot 1, so an empty slot alone would not
    // be enough to tell that new mixers are needed.
    if (first != nullptr && (started || first->GetStateInput(1) == nullptr))
    {
        StartState(constant, input, output, memory, false);
        // The clips have just been built, after step 2 and the start of the transition set their
        // messages, so they have to be told here.
        SetMessageOnChildStates(kEnterMessages, memory, output, false);
    }

    // 14. Progress, in normalised time of the source or in seconds.
    const bool fixed = memory.m_FixedTransition || (running != nullptr && running->m_HasFixedDuration);
    // A fixed transition is measured in seconds, any other as a share of the current state's
    // length. With 0.1 seconds elapsed, a state of 2 seconds and a transition duration of 0.25,
    // the step is 0.4 if fixed and 0.2 if not. A length of 0 is replaced by 1 to avoid dividing by
    // it.
    const float duration = fixed ? 1.0f : (memory.m_CurrentStateDuration == 0.0f ? 1.0f : memory.m_CurrentStateDuration);
    // The overshoot is a share of the state's length, so a fixed transition has to convert it to
    // seconds.
    const float factor = fixed ? memory.m_CurrentStateDuration : 1.0f;
    // A state at speed 0 has an infinite duration; it cannot overshoot, and 0
    // times infinity must not turn the progress into NaN.
    const float overshoot = transitionOutput.m_OvershootTime != 0.0f ? transitionOutput.m_OvershootTime * factor : 0.0f;
    // A duration of 0 completes in this frame. On the frame a transition starts, only the time
    // past its exit point counts, since the rest was played before the transition began.
    const float step = memory.m_TransitionDuration == 0.0f
                           ? 1.0f
                           : ((transitionOutput.m_DoTransition ? 0.0f : dts / duration) + overshoot) / memory.m_TransitionDuration;
    memory.m_TransitionTime += step;

    // 15. The next state plays.
    const StateConstant& next = constant.State(memory.m_NextStateIndex);
    EvaluateState(workspace.m_ValuesConstant, next, input, output, memory, nextOutput, *workspace.m_StateWorkspace, false, requestStarted);
    // During a transition it is enough that one of the two states asks for foot IK.
    output.m_IKOnFeet = output.m_IKOnFeet || next.m_IKOnFeet;

    // 16-17. Cross-fade, and complete.
    CrossFade(constant, output, memory);
    // Comes after the cross-fade, which still needs the interrupted flag and the progress that
    // CompleteTransition resets.
    if (memory.m_TransitionTime >= 1.0f)
        CompleteTransition(output, memory);
}
}  // namespace statemachine
}  // namespace kinetra
