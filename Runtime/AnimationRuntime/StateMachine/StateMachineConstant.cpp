/*
 * Allocates and frees the records a state machine runs on, and answers the index and list
 * questions asked while it is evaluated. Constants are built from the bottom up, conditions before
 * transitions, transitions before states and states before the machine, because a parent stores
 * pointers to records the caller has already made. Memory and workspaces are sized from the
 * finished machine constant, so that has to exist first. A creator whose allocation fails tears
 * down what it has built and returns null. The lookups turn the indices, list codes and -1 markers
 * kept in the memory into transitions and lists.
 */
#include <algorithm>

#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"

namespace kinetra
{
namespace statemachine
{
namespace
{
using memory::DeleteRecord;
using memory::FreeArray;
using memory::NewArray;
using memory::NewDefaultArray;
using memory::NewRecord;

// An array of offset pointers to the given records.
template<typename T>
bool NewPointerArray(T* const* items, uint32_t count, uint32_t& storedCount, OffsetPtr<OffsetPtr<T>>& pointer, memory::Allocator& alloc)
{
    // A failure is only reported here; the caller destroys the record that holds the array.
    if (!NewDefaultArray(count, storedCount, pointer, alloc))
        return false;
    // The slots point at the caller's own records, so those have to live as long as the array is
    // used.
    for (uint32_t i = 0; i < count; ++i)
        pointer.Get()[i].Set(items[i]);
    return true;
}

// Lets a creator give up in one statement: it destroys the half-built record and yields a null of
// the right type. The destroy function must therefore cope with a record whose later fields still
// hold their defaults.
template<typename T>
T* Fail(T* record, memory::Allocator& alloc, void (*destroy)(T*, memory::Allocator&))
{
    destroy(record, alloc);
    return nullptr;
}
}  // namespace

// Keeps just the operands that the mode reads. A greater-than condition stores both parameter and
// threshold, a plain "if" stores the parameter alone, and a mode outside both tests below stores
// neither.
ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t parameterID, float threshold, memory::Allocator& alloc)
{
    ConditionConstant* condition = NewRecord<ConditionConstant>(alloc);
    if (condition == nullptr)
        return nullptr;
    condition->m_ConditionMode = mode;
    // The range test depends on the numeric order of the modes from kConditionModeIf to
    // kConditionModeLess; a mode inserted between them would count as using a parameter.
    const bool usesParameter = (mode >= kConditionModeIf && mode <= kConditionModeLess) || mode == kConditionModeEquals ||
                               mode == kConditionModeNotEqual;
    const bool usesThreshold = mode == kConditionModeGreater || mode == kConditionModeLess || mode == kConditionModeEquals ||
                               mode == kConditionModeNotEqual;
    // An operand the mode does not use keeps the record's default, whatever the caller passed for
    // it.
    if (usesParameter)
        condition->m_EventID = parameterID;
    if (usesThreshold)
        condition->m_EventThreshold = threshold;
    return condition;
}

void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& alloc)
{
    DeleteRecord(condition, alloc);
}

// The order of the conditions is kept, and EvaluateTransition requires all of them to hold. The
// destination is either a state index or a selector code, which EvaluateSelectors tells apart by
// kSelectorStateEncoding.
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t count, uint32_t destination, float duration,
                                             float offset, float exitTime, bool hasExitTime, bool hasFixedDuration,
                                             uint32_t interruptionSource, bool orderedInterruption, bool canTransitionToSelf,
                                             uint32_t fullPathID, uint32_t id, uint32_t userID, memory::Allocator& alloc)
{
    TransitionConstant* transition = NewRecord<TransitionConstant>(alloc);
    if (transition == nullptr)
        return nullptr;
    // The array is the one step here that can fail after the record exists, so it comes before the
    // plain fields.
    if (!NewPointerArray(conditions, count, transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, alloc))
        return Fail(transition, alloc, DestroyTransitionConstant);
    transition->m_DestinationState = destination;
    transition->m_TransitionDuration = duration;
    transition->m_TransitionOffset = offset;
    transition->m_ExitTime = exitTime;
    transition->m_HasExitTime = hasExitTime;
    transition->m_HasFixedDuration = hasFixedDuration;
    transition->m_InterruptionSource = interruptionSource;
    transition->m_OrderedInterruption = orderedInterruption;
    transition->m_CanTransitionToSelf = canTransitionToSelf;
    transition->m_FullPathID = fullPathID;
    transition->m_ID = id;
    transition->m_UserID = userID;
    return transition;
}

// Accepts null. It makes no destroy call for the conditions, so whoever created them has to
// destroy them separately.
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& alloc)
{
    if (transition == nullptr)
        return;
    // The array goes first because its count and pointer are stored in the record that is deleted
    // next.
    FreeArray(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, alloc);
    DeleteRecord(transition, alloc);
}

// Unlike a state transition it has no timing, just conditions and a destination. The destination
// may be another selector: kSelectorStateEncoding + 2 leads to selector 2, while a plain 2 leads
// to state 2.
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant* const* conditions, uint32_t count, uint32_t destination,
                                                             memory::Allocator& alloc)
{
    SelectorTransitionConstant* transition = NewRecord<SelectorTransitionConstant>(alloc);
    if (transition == nullptr)
        return nullptr;
    if (!NewPointerArray(conditions, count, transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, alloc))
        return Fail(transition, alloc, DestroySelectorTransitionConstant);
    transition->m_Destination = destination;
    return transition;
}

void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& alloc)
{
    if (transition == nullptr)
        return;
    FreeArray(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, alloc);
    DeleteRecord(transition, alloc);
}

// The order of the transitions is their priority, since EvaluateSelectors follows the first one
// whose conditions hold. isEntry decides whether passing through is announced as entering or
// leaving a state machine.
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t count, uint32_t fullPathID,
                                                   bool isEntry, memory::Allocator& alloc)
{
    SelectorStateConstant* selector = NewRecord<SelectorStateConstant>(alloc);
    if (selector == nullptr)
        return nullptr;
    if (!NewPointerArray(transitions, count, selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, alloc))
        return Fail(selector, alloc, DestroySelectorStateConstant);
    selector->m_FullPathID = fullPathID;
    selector->m_IsEntry = isEntry;
    return selector;
}

void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& alloc)
{
    if (selector == nullptr)
        return;
    FreeArray(selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, alloc);
    DeleteRecord(selector, alloc);
}

// blendTrees has one entry for each motion set, and an entry may be null when the state has no
// motion there. The trees are stored without gaps, next to an index array that maps a motion set
// to its tree. For {A, null, B} the index array becomes {0, -1, 1} and the tree array {A, B}.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t count, float speed, uint32_t speedParamID, bool ikOnFeet,
                                   bool writeDefaultValues, bool mirror, uint32_t mirrorParamID, float cycleOffset,
                                   uint32_t cycleOffsetParamID, animation::BlendTreeConstant* const* blendTrees, uint32_t motionSetCount,
                                   uint32_t nameID, uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& alloc)
{
    StateConstant* state = NewRecord<StateConstant>(alloc);
    if (state == nullptr)
        return nullptr;
    // The tree array is sized to the non-null entries, so they have to be counted before it is
    // allocated.
    uint32_t treeCount = 0;
    for (uint32_t i = 0; i < motionSetCount; ++i)
        treeCount += blendTrees[i] != nullptr ? 1 : 0;
    // The first failure skips the remaining allocations, and DestroyStateConstant then frees
    // whichever arrays were made.
    if (!NewPointerArray(transitions, count, state->m_TransitionConstantCount, state->m_TransitionConstantArray, alloc) ||
        !NewDefaultArray(motionSetCount, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, alloc) ||
        !NewDefaultArray(treeCount, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, alloc))
        return Fail(state, alloc, DestroyStateConstant);
    // Serves both as the next free tree slot and as the index written for that tree. It ends equal
    // to treeCount because both loops apply the same null test.
    uint32_t next = 0;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        if (blendTrees[i] == nullptr)
        {
            // GetBlendTreeConstant reads any negative index as "no tree for this motion set".
            state->m_BlendTreeConstantIndexArray[i] = -1;
            continue;
        }
        state->m_BlendTreeConstantIndexArray[i] = int32_t(next);
        state->m_BlendTreeConstantArray[next++].Set(blendTrees[i]);
    }
    state->m_Speed = speed;
    state->m_SpeedParamID = speedParamID;
    state->m_IKOnFeet = ikOnFeet;
    state->m_WriteDefaultValues = writeDefaultValues;
    state->m_Mirror = mirror;
    state->m_MirrorParamID = mirrorParamID;
    state->m_CycleOffset = cycleOffset;
    state->m_CycleOffsetParamID = cycleOffsetParamID;
    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_FullPathID = fullPathID;
    state->m_TagID = tagID;
    state->m_Loop = loop;
    return state;
}

// Releases the three arrays and the record; no destroy call is made for the transitions and blend
// trees they point at.
void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc)
{
    if (state == nullptr)
        return;
    FreeArray(state->m_TransitionConstantCount, state->m_TransitionConstantArray, alloc);
    FreeArray(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, alloc);
    FreeArray(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, alloc);
    DeleteRecord(state, alloc);
}

// The position of a state in the array is the index that defaultState and transition destinations
// refer to, and the position of a selector is what is added to kSelectorStateEncoding. Reordering
// either array therefore changes where transitions lead. motionSetCount later sizes the memory and
// the workspace.
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyStateCount,
                                                 SelectorStateConstant* const* selectors, uint32_t selectorCount, uint32_t motionSetCount,
                                                 memory::Allocator& alloc)
{
    StateMachineConstant* constant = NewRecord<StateMachineConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    if (!NewPointerArray(states, stateCount, constant->m_StateConstantCount, constant->m_StateConstantArray, alloc) ||
        !NewPointerArray(anyStateTransitions, anyStateCount, constant->m_AnyStateTransitionConstantCount,
                         constant->m_AnyStateTransitionConstantArray, alloc) ||
        !NewPointerArray(selectors, selectorCount, constant->m_SelectorStateConstantCount, constant->m_SelectorStateConstantArray, alloc))
        return Fail(constant, alloc, DestroyStateMachineConstant);
    constant->m_DefaultState = defaultState;
    constant->m_MotionSetCount = motionSetCount;
    return constant;
}

// Frees the pointer arrays and the record, with no destroy call for the states, transitions and
// selectors themselves.
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    FreeArray(constant->m_StateConstantCount, constant->m_StateConstantArray, alloc);
    FreeArray(constant->m_AnyStateTransitionConstantCount, constant->m_AnyStateTransitionConstantArray, alloc);
    FreeArray(constant->m_SelectorStateConstantCount, constant->m_SelectorStateConstantArray, alloc);
    DeleteRecord(constant, alloc);
}

// Creates the mutable part of one running machine, which starts in the default state with a weight
// of 0 for each motion set.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& alloc)
{
    StateMachineMemory* memory = NewRecord<StateMachineMemory>(alloc);
    if (memory == nullptr)
        return nullptr;
    // Without motion sets there are no weights to store, so no allocation of zero bytes is
    // requested.
    if (constant.m_MotionSetCount != 0)
    {
        float* weights = static_cast<float*>(alloc.Allocate(sizeof(float) * constant.m_MotionSetCount, 4));
        if (weights == nullptr)
            return Fail(memory, alloc, DestroyStateMachineMemory);
        // The block comes straight from the allocator, so the weights are given a defined start
        // value here.
        std::fill(weights, weights + constant.m_MotionSetCount, 0.0f);
        memory->m_MotionSetAutoWeightArray.Set(weights);
    }
    // The memory keeps its own count, which EvaluateStateMachine uses to bound its loops over the
    // weights.
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    // The index is taken over as it is; EvaluateStateMachine checks the range and restarts in
    // state 0 if it does not fit.
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    return memory;
}

// The weights are released through a pointer that lives in the record, so they have to go before
// it.
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    alloc.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    DeleteRecord(memory, alloc);
}

// Makes three parallel arrays with one blend tree input, output and workspace for each motion set.
// maxNodeCount has to cover the largest tree that will be evaluated with this workspace.
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t maxNodeCount, uint32_t outputEntryCount, memory::Allocator& alloc)
{
    StateWorkspace* workspace = NewRecord<StateWorkspace>(alloc);
    // Zero motion sets is a success that returns an empty workspace, so a null result means only
    // that the allocation failed.
    if (workspace == nullptr || motionSetCount == 0)
        return workspace;
    const size_t bytes = sizeof(void*) * motionSetCount;
    workspace->m_BlendTreeInputs = static_cast<animation::BlendTreeInput**>(alloc.Allocate(bytes, alignof(void*)));
    workspace->m_BlendTreeOutputs = static_cast<animation::BlendTreeOutput**>(alloc.Allocate(bytes, alignof(void*)));
    workspace->m_BlendTreeWorkspaces = static_cast<animation::BlendTreeWorkspace**>(alloc.Allocate(bytes, alignof(void*)));
    if (!workspace->m_BlendTreeInputs || !workspace->m_BlendTreeOutputs || !workspace->m_BlendTreeWorkspaces)
        return Fail(workspace, alloc, DestroyStateWorkspace);
    // If a creation in the loop below fails, DestroyStateWorkspace still visits every entry. The
    // ones not reached yet must then hold null and not leftover bytes.
    std::fill(workspace->m_BlendTreeInputs, workspace->m_BlendTreeInputs + motionSetCount, nullptr);
    std::fill(workspace->m_BlendTreeOutputs, workspace->m_BlendTreeOutputs + motionSetCount, nullptr);
    std::fill(workspace->m_BlendTreeWorkspaces, workspace->m_BlendTreeWorkspaces + motionSetCount, nullptr);
    // The count is set once all three arrays exist and are filled, because DestroyStateWorkspace
    // indexes each of them up to it.
    workspace->m_MotionSetCount = motionSetCount;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        workspace->m_BlendTreeInputs[i] = animation::CreateBlendTreeInput(alloc);
        workspace->m_BlendTreeOutputs[i] = animation::CreateBlendTreeOutput(outputEntryCount, alloc);
        workspace->m_BlendTreeWorkspaces[i] = animation::CreateBlendTreeWorkspace(maxNodeCount, alloc);
        // With three motion sets and a failure at i = 1, entry 0 is complete, entry 1 may be
        // partial and entry 2 is still null when the workspace is destroyed.
        if (!workspace->m_BlendTreeInputs[i] || !workspace->m_BlendTreeOutputs[i] || !workspace->m_BlendTreeWorkspaces[i])
            return Fail(workspace, alloc, DestroyStateWorkspace);
    }
    return workspace;
}

// Works from the inside out: the objects of each motion set, then the arrays that hold them, then
// the record.
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_MotionSetCount; ++i)
    {
        animation::DestroyBlendTreeInput(workspace->m_BlendTreeInputs[i], alloc);
        animation::DestroyBlendTreeOutput(workspace->m_BlendTreeOutputs[i], alloc);
        animation::DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaces[i], alloc);
    }
    alloc.Deallocate(workspace->m_BlendTreeInputs);
    alloc.Deallocate(workspace->m_BlendTreeOutputs);
    alloc.Deallocate(workspace->m_BlendTreeWorkspaces);
    DeleteRecord(workspace, alloc);
}

// Gives the size a workspace needs so that any state's trees fit in it. Trees of 4, 9 and 7 nodes
// give 9, and a machine without trees gives 0.
uint32_t GetMaxTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant& state = constant.State(s);
        // The dense tree array is walked instead of the index array, as a motion set without a
        // tree has no slot in it.
        for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
            if (const animation::BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get())
                largest = std::max(largest, tree->m_NodeCount);
    }
    return largest;
}

// One StateWorkspace serves the whole machine: EvaluateStateMachine hands it first to the current
// state and then to the next one. That is why it is sized by the largest tree of all states.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t outputEntryCount, memory::Allocator& alloc)
{
    StateMachineWorkspace* workspace = NewRecord<StateMachineWorkspace>(alloc);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_StateWorkspace = CreateStateWorkspace(constant.m_MotionSetCount, GetMaxTreeNodeCount(constant), outputEntryCount, alloc);
    if (workspace->m_StateWorkspace == nullptr)
        return Fail(workspace, alloc, DestroyStateMachineWorkspace);
    // m_ValuesConstant and m_TriggerResetFlags are not filled in here. Evaluation tests both for
    // null before it flags a trigger for reset.
    return workspace;
}

// The inner workspace can be null when creation failed half way, which DestroyStateWorkspace
// accepts.
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    DestroyStateWorkspace(workspace->m_StateWorkspace, alloc);
    DeleteRecord(workspace, alloc);
}

// The output's size does not depend on the constant or the count. The motion set mixers are not
// created here, so readers test m_MotionSetMixers for null first.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant&, uint32_t, memory::Allocator& alloc)
{
    return NewRecord<StateMachineOutput>(alloc);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc)
{
    DeleteRecord(output, alloc);
}

StateOutput* CreateStateOutput(const StateConstant&, memory::Allocator& alloc)
{
    return NewRecord<StateOutput>(alloc);
}

void DestroyStateOutput(StateOutput* output, memory::Allocator& alloc)
{
    DeleteRecord(output, alloc);
}

// The field names are given as strings, so the compiler will not notice if m_PathID is renamed and
// this call is not.
void StateConstantInitializeClass()
{
    RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID");
}

// --- Lookups --------------------------------------------------------------

int32_t GetStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    // The ID may be that of the short name, the path or the full path. States are tried in order,
    // so if states 1 and 3 share a short name, that name finds state 1. An unknown ID gives -1.
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant& state = constant.State(i);
        if (state.m_NameID == id || state.m_PathID == id || state.m_FullPathID == id)
            return int32_t(i);
    }
    return -1;
}

// Goes from motion set to tree through the index array built by CreateStateConstant. With indices
// {0, -1, 1}, motion set 2 yields tree 1, and motion set 1 yields null.
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// Finds the running transition again from the two indices in the memory. A negative transition
// index means there is none, as after completion or during a script's request. A negative source
// means the any-state list, and any other source selects that state's own list.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    if (memory.m_TransitionSourceStateIndex < 0)
        return index < constant.m_AnyStateTransitionConstantCount ? &constant.AnyStateTransition(index) : nullptr;
    if (uint32_t(memory.m_TransitionSourceStateIndex) >= constant.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = constant.State(uint32_t(memory.m_TransitionSourceStateIndex));
    return index < state.m_TransitionConstantCount ? &state.Transition(index) : nullptr;
}

bool IsCurrentTransitionAnyState(const StateMachineMemory& memory)
{
    // CompleteTransition and a script's request store -1 here as well, so the answer says
    // something about a transition only while m_TransitionIndex is not negative.
    return memory.m_TransitionSourceStateIndex == -1;
}

uint32_t GetTransitionInterruptionSourceCount(uint32_t source)
{
    // The counts include the any-state list: source 1 gives 2 lists and source 3 gives 3. The
    // table is indexed by the numeric mode, so it has to follow the order of the enum. An unknown
    // mode gives 0, which lets nothing interrupt.
    static const uint32_t kCounts[] = {0, 2, 2, 3, 3};
    return source < 5 ? kCounts[source] : 0;
}

// Gives the list to search at a position below GetTransitionInterruptionSourceCount. The any-state
// list comes first, so it takes priority over the states' own lists.
uint32_t GetTransitionSource(uint32_t source, uint32_t position)
{
    if (position == 0)
        return kAnyStateTransitions;
    switch (source)
    {
        case kInterruptionNone:
        case kInterruptionSource:
        // The mode itself is returned as the list code, so these modes must keep the same numeric
        // values as the matching list codes.
        case kInterruptionDestination: return source;
        // Position 1 is the source state and position 2 the destination; the case below swaps
        // them. OwnListPosition relies on the same order.
        case kInterruptionSourceThenDestination: return position == 1 ? kSourceStateTransitions : kDestinationStateTransitions;
        case kInterruptionDestinationThenSource: return position == 1 ? kDestinationStateTransitions : kSourceStateTransitions;
        default: return kAnyStateTransitions;
    }
}

// Uses the same convention as m_TransitionSourceStateIndex, where -1 stands for the any-state
// list.
int32_t GetTransitionSourceStateIndex(uint32_t list, const StateMachineMemory& memory)
{
    if (list == kSourceStateTransitions)
        return int32_t(memory.m_CurrentStateIndex);
    if (list == kDestinationStateTransitions)
        return int32_t(memory.m_NextStateIndex);
    return -1;
}

// Must resolve a list exactly as GetTransitionCount does, since callers combine the pointer from
// one with the count from the other.
const OffsetPtr<TransitionConstant>* GetTransitionArray(uint32_t list, const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    const int32_t state = GetTransitionSourceStateIndex(list, memory);
    if (state < 0)
        return constant.m_AnyStateTransitionConstantArray.Get();
    return uint32_t(state) < constant.m_StateConstantCount ? constant.State(uint32_t(state)).m_TransitionConstantArray.Get() : nullptr;
}

// A state index out of range gives 0 here and null in GetTransitionArray, so the two agree that
// there is nothing to search.
uint32_t GetTransitionCount(uint32_t list, const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    const int32_t state = GetTransitionSourceStateIndex(list, memory);
    if (state < 0)
        return constant.m_AnyStateTransitionConstantCount;
    return uint32_t(state) < constant.m_StateConstantCount ? constant.State(uint32_t(state)).m_TransitionConstantCount : 0;
}

// Without a behaviour player nothing can disable the machine. The answer can change whenever a
// behaviour is fired, so it is asked again after each such call.
bool IsDisabled(const StateMachineInput& input)
{
    return input.m_BehaviourPlayer != nullptr && !input.m_BehaviourPlayer->IsSenderEnabled();
}

// Counts the inputs that contribute to the current state (slot 0) or the next state (slot 1).
// motionSet must be a valid index into the mixers.
uint32_t GetActiveChildCount(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, bool current)
{
    // After an interruption slot 0 stands for a single frozen pose, not a mixer of clips.
    if (current && memory.m_InInterruptedTransition)
        return 1;
    if (output.m_MotionSetMixers == nullptr || output.m_MotionSetMixers[motionSet] == nullptr)
        return 0;
    const StatePlayable* mixer = output.m_MotionSetMixers[motionSet]->GetStateInput(current ? 0 : 1);
    if (mixer == nullptr)
        return 0;
    // Weights of 0.5, 0 and 0.5 count as 2.
    uint32_t count = 0;
    for (uint32_t i = 0; i < mixer->GetStateInputCount(); ++i)
        count += mixer->GetStateInputWeight(i) != 0.0f ? 1 : 0;
    return count;
}

// Reads the progress back from motion set 0: a current state at weight 0.7 means the transition
// has a weight of 0.3.
float GetTransitionWeight(const StateMachineOutput& output)
{
    if (output.m_MotionSetMixers == nullptr || output.m_MotionSetMixers[0] == nullptr)
        return 0.0f;
    return 1.0f - output.m_MotionSetMixers[0]->GetStateInputWeight(0);
}

// Marks the triggers that a taken transition used up. The values themselves are not changed here,
// so the same trigger can still be read for the rest of the evaluation.
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant& values,
                            StateMachineWorkspace& workspace)
{
    if (workspace.m_TriggerResetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i].Get();
        if (condition.m_ConditionMode != kConditionModeIf)
            continue;
        const int32_t index = FindValueIndex(&values, condition.m_EventID);
        // The flags are indexed by the slot among the bool values, not by the position of the
        // descriptor that was found.
        if (index >= 0 && values.m_ValueArray[index].m_Type == kTriggerType)
            workspace.m_TriggerResetFlags[values.m_ValueArray[index].m_Index] = true;
    }
}
}  // namespace statemachine
}  // namespace kinetra
