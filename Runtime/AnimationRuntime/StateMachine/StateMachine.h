// State machines: the immutable constants of one machine (states,
// transitions, conditions, entry and exit selectors), the per-animator memory
// of where it is, and the input, output and workspace of one evaluation,
// with their construction, lookups and the frame evaluation.
//
// State indices are positions in the state array; a destination of 30000 or
// more names the selector destination - 30000; kNoneID names nothing.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Runtime/AnimationRuntime/StateMachine/StatePlayables.h"

namespace kinetra
{
namespace statemachine
{
using animation::kNoneID;
// Splits one number range in two: 4 is state 4 and 30002 is selector 2. The state array must
// therefore stay below 30000 entries, or its last positions would read as selectors.
constexpr uint32_t kSelectorStateEncoding = 30000;

// Held as a plain uint32_t in ConditionConstant, so the compiler does not check the value.
// Numbering starts at 1, which leaves 0 without a meaning.
enum ConditionMode
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeExitTime = 5,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

// Chosen per transition in m_InterruptionSource. These values are not those of TransitionSource
// below, though both travel as uint32_t: 3 and 4 stand for a pair of lists and have no counterpart
// there.
enum TransitionInterruptionSource
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4
};

// Which list of transitions is searched.
enum TransitionSource
{
    kAnyStateTransitions = 0,
    kSourceStateTransitions = 1,
    kDestinationStateTransitions = 2
};

// One test on one parameter. The event id is the parameter id passed to CreateConditionConstant,
// and the threshold is the number that the comparing modes need.
struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionModeIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    // CreateConditionConstant has no argument for this field; the exit time passed to
    // CreateTransitionConstant belongs to the transition.
    float m_ExitTime = 0.0f;
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    // An array of offset pointers, each leading to its own condition, so reading one takes two
    // resolutions. Condition() wraps both.
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // A state position or an encoded selector. The default 0 is a real target, the first state,
    // and does not mean "none".
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    uint32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    // No range check: i must be below m_ConditionConstantCount, and a transition without
    // conditions must not be asked for one. The accessors in the structs below follow the same
    // rule with their own counts.
    const ConditionConstant& Condition(uint32_t i) const { return *m_ConditionConstantArray.Get()[i].Get(); }
};

// A transition out of a selector has a destination and conditions but no duration, offset or exit
// time: it only routes to another place and takes no time of its own.
struct SelectorTransitionConstant
{
    // Uses the same encoding as a state transition's destination, so one selector can lead to
    // another.
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    const ConditionConstant& Condition(uint32_t i) const { return *m_ConditionConstantArray.Get()[i].Get(); }
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    const SelectorTransitionConstant& Transition(uint32_t i) const { return *m_TransitionConstantArray.Get()[i].Get(); }
};

// Everything fixed about one state. Speed, mirror and cycle offset each come as a literal value
// plus a parameter id; looping has only the literal.
struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    // Links motion sets to trees by position in m_BlendTreeConstantArray. The two arrays have
    // separate counts, so a loop over one must not use the count of the other.
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<animation::BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    // Older stored states call this field m_ID. StateConstantInitializeClass registers that
    // rename, so changing the name here means changing the registration as well.
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    const TransitionConstant& Transition(uint32_t i) const { return *m_TransitionConstantArray.Get()[i].Get(); }
};

// Holds no per-animator data, so several animators can run on one constant, each with its own
// StateMachineMemory. The any-state transitions are kept apart from those of the single states and
// form their own list, kAnyStateTransitions.
struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    // Sets the size of everything that exists once per motion set, such as the weights in the
    // memory and the mixers in the output. These must be made for the same constant they are used
    // with.
    uint32_t m_MotionSetCount = 0;

    const StateConstant& State(uint32_t i) const { return *m_StateConstantArray.Get()[i].Get(); }
    const TransitionConstant& AnyStateTransition(uint32_t i) const { return *m_AnyStateTransitionConstantArray.Get()[i].Get(); }
    // Takes the decoded position: for a destination of 30002, pass 2.
    const SelectorStateConstant& Selector(uint32_t i) const { return *m_SelectorStateConstantArray.Get()[i].Get(); }
};

// The values are separate bits, so they can be combined in m_TransitionType; entry and exit
// together would be 6.
enum TransitionType
{
    kTransitionTypeNormal = 1,
    kTransitionTypeEntry = 2,
    kTransitionTypeExit = 4
};

// Where one animator stands in one machine. State fields come in sets for the current, next and
// exit state, but a previous time is kept only for current and next. The field order is part of
// the stored layout, as the size check below shows.
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    // Signed, unlike the state indices above, so that -1 can stand for no transition. Position 0
    // would be the first entry of a list.
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = kTransitionTypeNormal;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    // Not stored: set when a transition completes, so that the next
    // evaluation moves the next state's mixers into the current slot. It
    // sits in the padding of the blob record.
    bool m_EndOfTransition = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The count is transferred together with its array and gets no line of its own. The calls
        // below must keep their order and names, since stored data is read by them.
        TransferBlobCountedArray(m_MotionSetAutoWeightArray, m_MotionSetCount, "m_MotionSetCount", "m_MotionSetAutoWeightArray",
                                 transfer);
        transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
        transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        transfer.Transfer(m_TransitionType, "m_TransitionType");
        transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
        transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        transfer.Transfer(m_TransitionTime, "m_TransitionTime");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        transfer.Transfer(m_InTransition, "m_InTransition");
        transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        transfer.Transfer(m_FixedTransition, "m_FixedTransition");
        // Five one-byte flags precede this point, so the stream is padded before whatever follows.
        transfer.Align();
    }
};
// The sum is 4 for the count, 8 for the offset pointer, 24 for the six index and type fields, 48
// for twelve floats and 8 for the flags. Six bools use six of those last 8 bytes, so two more
// would still fit; any larger field changes the size and fails here.
static_assert(sizeof(StateMachineMemory) == 92, "the state machine memory has the size of the player's blob layout");

// One layer's request to play or cross-fade to a state; a target id of 0 is
// the start request of a fired transition.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_DenormalizedTimeOffset = 0.0f;
    bool m_FixedDuration = false;
};

// Runs the behaviours of sub-state machines for the enter and exit messages
// and tells whether the animator is still enabled (a behaviour can disable
// it). The behaviour player of the controller implements it.
class StateMachineBehaviourPlayer
{
public:
    virtual ~StateMachineBehaviourPlayer() {}
    // The result has to be checked after each call, as the behaviour that just ran may have
    // disabled the animator and the rest of the step should not carry on as before.
    virtual bool FireStateMachineBehaviour(uint32_t fullPathID, int32_t layerIndex, StateMachineMessage message) = 0;
    // Asks the same question without running a behaviour.
    virtual bool IsSenderEnabled() const = 0;
};

// Borrows everything it points at; nothing here is freed through it. The pointers default to null,
// so the caller must fill in those its evaluation needs.
struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const animation::ClipOverrideList* m_ClipOverrides = nullptr;
    const animation::AnimationSet* m_AnimationSet = nullptr;
    float m_SpeedMultiplier = 1.0f;
    const ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr;
    // Not const, unlike the other request data: even a const StateMachineInput lets the evaluation
    // write to the request, for instance to mark it as handled.
    GotoStateInfo* m_GotoStateInfo = nullptr;
    int32_t m_FirstEvaluation = 0;
    StateMachineBehaviourPlayer* m_BehaviourPlayer = nullptr;
    int32_t m_LayerIndex = 0;
    memory::Allocator* m_Allocator = nullptr;
    // Makes the state mixers, clips and pose holders; without one no state
    // is built.
    StatePlayableFactory* m_Playables = nullptr;
};

// The messages start as kNoMessage, and the current and the next state have separate slots because
// both can be active during a transition.
struct StateMachineOutput
{
    bool m_IKOnFeet = false;
    int32_t m_CurrentStateMessage = kNoMessage;
    int32_t m_NextStateMessage = kNoMessage;
    // One mixer per motion set, supplied by the controller: input 0 the
    // current state, input 1 the next.
    StatePlayable** m_MotionSetMixers = nullptr;
    bool m_Interrupted = false;
};

struct StateOutput
{
    // Held by pointer, so a message written by the evaluation of a state lands directly in the
    // slot it was aimed at. The type matches the two message fields of StateMachineOutput.
    int32_t* m_MessageSet = nullptr;
    StatePlayable** m_MotionSetMixers = nullptr;
};

// Scratch memory for blend trees, with one input, output and workspace per motion set. Nothing in
// it describes a particular state, so the states of a machine can take turns with it.
struct StateWorkspace
{
    uint32_t m_MotionSetCount = 0;
    animation::BlendTreeInput** m_BlendTreeInputs = nullptr;
    animation::BlendTreeOutput** m_BlendTreeOutputs = nullptr;
    animation::BlendTreeWorkspace** m_BlendTreeWorkspaces = nullptr;
};

struct StateMachineWorkspace
{
    StateWorkspace* m_StateWorkspace = nullptr;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    // One flag per bool slot of the parameters, owned by the controller: a
    // flag set here resets that trigger after every layer has run.
    bool* m_TriggerResetFlags = nullptr;
};

// --- Construction ---------------------------------------------------------
// Each Create returns null when the allocator fails; each Destroy frees what
// its Create allocated, not the sub-constants it points at, and takes null.

ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t parameterID, float threshold, memory::Allocator& alloc);
// Pass the allocator that was used for the matching Create. As sub-constants survive their parent,
// collect their pointers before destroying the parent: the array that leads to them goes with it.
void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& alloc);
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t count, uint32_t destination, float duration,
                                             float offset, float exitTime, bool hasExitTime, bool hasFixedDuration,
                                             uint32_t interruptionSource, bool orderedInterruption, bool canTransitionToSelf,
                                             uint32_t fullPathID, uint32_t id, uint32_t userID, memory::Allocator& alloc);
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& alloc);
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant* const* conditions, uint32_t count, uint32_t destination,
                                                             memory::Allocator& alloc);
void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& alloc);
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t count, uint32_t fullPathID,
                                                   bool isEntry, memory::Allocator& alloc);
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& alloc);
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t count, float speed, uint32_t speedParamID, bool ikOnFeet,
                                   bool writeDefaultValues, bool mirror, uint32_t mirrorParamID, float cycleOffset,
                                   uint32_t cycleOffsetParamID, animation::BlendTreeConstant* const* blendTrees, uint32_t motionSetCount,
                                   uint32_t nameID, uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& alloc);
void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc);
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyStateCount,
                                                 SelectorStateConstant* const* selectors, uint32_t selectorCount, uint32_t motionSetCount,
                                                 memory::Allocator& alloc);
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& alloc);

// Built from a constant because the weight array needs one float per motion set. Use the memory
// with that constant only, since its indices are positions in that constant's arrays.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& alloc);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc);
// maxNodeCount should cover the largest tree the workspace will meet, which is what
// GetMaxTreeNodeCount reports for a whole machine. Sizing it for one state would be too small for
// a state with a bigger tree.
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t maxNodeCount, uint32_t outputEntryCount, memory::Allocator& alloc);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& alloc);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t outputEntryCount,
                                                   memory::Allocator& alloc);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t count, memory::Allocator& alloc);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc);
StateOutput* CreateStateOutput(const StateConstant& state, memory::Allocator& alloc);
void DestroyStateOutput(StateOutput* output, memory::Allocator& alloc);
// The largest node count over every tree of every state.
uint32_t GetMaxTreeNodeCount(const StateMachineConstant& constant);

// Registers the rename older stored states need ("m_ID" is read as
// "m_PathID").
void StateConstantInitializeClass();

// --- Lookups --------------------------------------------------------------

int32_t GetStateIndex(const StateMachineConstant& constant, uint32_t id);
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSet);
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory);
bool IsCurrentTransitionAnyState(const StateMachineMemory& memory);
// Takes a TransitionInterruptionSource. Together with GetTransitionSource it turns that setting
// into a loop: for each position below the count, GetTransitionSource names a list, and
// GetTransitionArray and GetTransitionCount give its contents.
uint32_t GetTransitionInterruptionSourceCount(uint32_t source);
uint32_t GetTransitionSource(uint32_t source, uint32_t position);
int32_t GetTransitionSourceStateIndex(uint32_t list, const StateMachineMemory& memory);
// Here list is a TransitionSource, not an interruption source. Both are uint32_t, so mixing them
// up compiles without a warning. Use the count for the same list and the same memory, as the
// source and destination lists depend on where the machine is.
const OffsetPtr<TransitionConstant>* GetTransitionArray(uint32_t list, const StateMachineConstant& constant,
                                                        const StateMachineMemory& memory);
uint32_t GetTransitionCount(uint32_t list, const StateMachineConstant& constant, const StateMachineMemory& memory);
inline float GetMirrorOffset(bool mirror)
{
    // Half a cycle: in a walk, the mirrored step comes half a cycle after the plain one, so this
    // offset keeps the feet in phase.
    return mirror ? 0.5f : 0.0f;
}
bool IsDisabled(const StateMachineInput& input);
// The flag current picks the mixer input, 0 for the current state and 1 for the next.
// SetMessageOnChildStates, StartState and EvaluateState use it with the same meaning.
uint32_t GetActiveChildCount(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, bool current);
// Has only the output to work from, so the weight comes from there and not from the times in the
// memory.
float GetTransitionWeight(const StateMachineOutput& output);
// Only marks triggers through the workspace; the parameter values are not changed here. A trigger
// that fired a transition in one layer is thus still set when later layers test it in the same
// frame.
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant& values,
                            StateMachineWorkspace& workspace);

// --- Evaluation -----------------------------------------------------------

struct TransitionInput
{
    const ValueArray* m_Values = nullptr;
    float m_CurrentTime = 0.0f;
    float m_PreviousTime = 0.0f;
};

struct TransitionOutput
{
    bool m_DoTransition = false;
    float m_OvershootTime = 0.0f;
};

// Context for testing transitions, not lasting state: a pointer to the parameter descriptions and
// whether a transition is already running.
struct TransitionMemory
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    bool m_InTransition = false;
};

// Needs both arguments: values describes the parameters, which is where the condition's id is
// looked up, and valueArray holds their present numbers.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* values, const ValueArray* valueArray);
// Decides only. Its memory is const and it sees neither the machine's memory nor its output, so
// testing a transition cannot start it. EvaluateTransitions receives those as writable and can act
// on the answer.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const TransitionMemory& memory);
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* values,
                                const ValueArray* valueArray);
// Reaching a state can take several hops: destination 30002 names selector 2, and if its
// transition leads to 4, the target is state 4.
uint32_t EvaluateSelectors(const StateMachineConstant& constant, const ValueArrayConstant* values, const ValueArray* valueArray,
                           uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory,
                           StateMachineWorkspace& workspace);
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, const TransitionInput& transitionInput,
                         TransitionOutput& transitionOutput, TransitionMemory& transitionMemory, const StateMachineConstant& constant,
                         const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                         StateMachineWorkspace& workspace, int32_t sourceStateIndex);
void SetMessageOnChildStates(int32_t messageSet, const StateMachineMemory& memory, const StateMachineOutput& output, bool current);
// Entry point for one step of one layer. The constant and the input are read, the memory carries
// over to the next frame, and the workspace holds only what this step needs, apart from the
// trigger flags that the controller reads later.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);

// --- State playback -------------------------------------------------------

StatePlayable* CreateStateMixer(const StateConstant& state, const StateMachineInput& input, uint32_t motionSet,
                                const animation::ClipOverrideList* overrides, const animation::AnimationSet* animationSet);
// Takes the input to reach the playable factory, so it must be given one that refers to the same
// factory as at creation.
void DestroyStateMixer(const StateMachineInput& input, StatePlayable* mixer);
void StartState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                StateMachineMemory& memory, bool current);
// Gets no constant, so whatever it needs about the two states must already be in the memory and
// the mixers.
void EndTransition(const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory);
void EvaluateState(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input,
                   StateMachineOutput& output, StateMachineMemory& memory, StateOutput& stateOutput, StateWorkspace& stateWorkspace,
                   bool current, bool start);
// Receives no StateMachineMemory, so it cannot move the machine on; its caller has to put the
// returned value to use.
float DoBlendTreeEvaluation(const StateConstant& state, StateOutput& stateOutput, StateWorkspace& stateWorkspace,
                            const ValueArrayConstant* values, const StateMachineInput& input, bool current);
}  // namespace statemachine
}  // namespace kinetra
