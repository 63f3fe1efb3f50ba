/*
 * Checks the state machine runtime in two ways: constants, conditions and transitions are called
 * directly, and whole machines are stepped frame by frame. For the frame tests a MachineSpec,
 * mostly put together with State and On, goes into a runner; the test sets parameters, calls Step
 * with a delta in seconds, then reads the memory, the mixer slots and the clips. Slot 0 holds the
 * current state and slot 1 the next one during a transition. Everything carries over between
 * steps, so the order of parameter changes and Step calls decides which transition fires. Exit
 * times and offsets count in lengths of a state, clip times in seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Tests/AnimationRuntime/Support/StateMachineBuilder.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"
#include "Tests/Support/LogCapture.h"

namespace statemachinetests
{
using namespace kinetra;
using namespace kinetra::statemachine;
using kinetratest::ClipTable;
using kinetratest::ClipTree;
using kinetratest::MachineRunner;
using kinetratest::MachineSpec;
using kinetratest::NameID;
using kinetratest::Parameters;
using kinetratest::StateSpec;
using kinetratest::TestAllocator;
using kinetratest::TransitionSpec;
using kinetratest::TreeNodes;

// --- Constants and lookups ------------------------------------------------

TEST(StateMachineConstants, ConditionsKeepOnlyWhatTheirModeUses)
{
    TestAllocator alloc;
    struct Case
    {
        uint32_t mode;
        uint32_t expectedID;
        float expectedThreshold;
    };
    // Each row is mode, expected ID, expected threshold, and each is created from ID 9 and
    // threshold 2.5. Modes 1 and 2 drop the threshold, 5 and 8 drop both values, and 3, 4, 6 and 7
    // keep both.
    const Case cases[] = {{1, 9, 0}, {2, 9, 0}, {3, 9, 2.5f}, {4, 9, 2.5f}, {5, 0, 0}, {6, 9, 2.5f}, {7, 9, 2.5f}, {8, 0, 0}};
    for (const Case& c : cases)
    {
        ConditionConstant* condition = CreateConditionConstant(c.mode, 9, 2.5f, alloc);
        EXPECT_EQ(condition->m_ConditionMode, c.mode);
        EXPECT_EQ(condition->m_EventID, c.expectedID) << c.mode;
        EXPECT_EQ(condition->m_EventThreshold, c.expectedThreshold) << c.mode;
        DestroyConditionConstant(condition, alloc);
    }
}

TEST(StateMachineConstants, StatesPackTheirTreesAndLookupsFindTheFirstMatch)
{
    TestAllocator alloc;
    animation::BlendTreeConstant* t0 = animation::CreateBlendTreeConstant(0u, alloc);
    animation::BlendTreeConstant* t2 = animation::CreateBlendTreeConstant(2u, alloc);
    // The null in the middle separates a motion set's index from a tree's index: the trees pack to
    // 0 and 1, and the empty set maps to -1.
    animation::BlendTreeConstant* trees[] = {t0, nullptr, t2};
    std::vector<StateConstant*> states;
    for (uint32_t i = 0; i < 6; ++i)
        states.push_back(CreateStateConstant(nullptr, 0, 1, 0, false, true, false, 0, 0, 0, trees, 3, 100 + i, 200 + i, 300 + i, 0, true, alloc));
    // The same ID now sits in two different fields of two states. A lookup of 77 must give state
    // 3, the lower index, although state 5 matches by its name ID.
    states[3]->m_PathID = 77;
    states[5]->m_NameID = 77;
    EXPECT_EQ(states[0]->m_BlendTreeConstantIndexArray[0], 0);
    EXPECT_EQ(states[0]->m_BlendTreeConstantIndexArray[1], -1);
    EXPECT_EQ(states[0]->m_BlendTreeConstantIndexArray[2], 1);
    EXPECT_EQ(states[0]->m_BlendTreeConstantCount, 2u);
    EXPECT_EQ(GetBlendTreeConstant(*states[0], 2), t2);
    EXPECT_EQ(GetBlendTreeConstant(*states[0], 1), nullptr);
    // Motion set 7 lies beyond the three the state was created with and gives null like an empty
    // set, so callers need not check the range first.
    EXPECT_EQ(GetBlendTreeConstant(*states[0], 7), nullptr);

    StateMachineConstant* constant = CreateStateMachineConstant(states.data(), 6, 4, nullptr, 0, nullptr, 0, 3, alloc);
    EXPECT_EQ(GetStateIndex(*constant, 77), 3);
    // States carry 300 + i as a third ID besides name and path, so 302 finds state 2. An ID that
    // no state carries, such as 5, gives -1.
    EXPECT_EQ(GetStateIndex(*constant, 302), 2);
    EXPECT_EQ(GetStateIndex(*constant, 5), -1);
    EXPECT_EQ(GetMaxTreeNodeCount(*constant), 1u);

    StateMachineMemory* memory = CreateStateMachineMemory(*constant, alloc);
    EXPECT_EQ(memory->m_CurrentStateIndex, 4u);
    EXPECT_EQ(memory->m_MotionSetCount, 3u);
    EXPECT_EQ(memory->m_TransitionType, 1u);
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(GetTransitionConstant(*constant, *memory), nullptr);
    // The any-state query already answers true on fresh memory, where the index is -1 and no
    // transition constant exists. Its answer therefore means something only once a transition is
    // running.
    EXPECT_TRUE(IsCurrentTransitionAnyState(*memory));
    EXPECT_FALSE(memory->m_InTransition || memory->m_ActiveGotoState || memory->m_EndOfTransition);

    // Teardown runs from user to used: memory, machine constant, states, trees. The machine
    // constant does not take its states with it, and each tree is shared by all six states, so the
    // test destroys every one itself, once.
    DestroyStateMachineMemory(memory, alloc);
    DestroyStateMachineConstant(constant, alloc);
    for (StateConstant* s : states)
        DestroyStateConstant(s, alloc);
    animation::DestroyBlendTreeConstant(t0, alloc);
    animation::DestroyBlendTreeConstant(t2, alloc);
}

TEST(StateMachineConstants, InterruptionSourcesNameTheirLists)
{
    // Sources 5 and 6 lie past the last row with a list and count 0, so an out-of-range source
    // searches nothing.
    const uint32_t counts[] = {0, 2, 2, 3, 3, 0, 0};
    for (uint32_t source = 0; source < 7; ++source)
        EXPECT_EQ(GetTransitionInterruptionSourceCount(source), counts[source]) << source;
    // Rows: source 0..5; columns: positions 0..2.
    const uint32_t lists[6][3] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 1, 2}, {0, 2, 1}, {0, 0, 0}};
    // This also asks for positions past the count. Sources 1 and 2 have two lists, and their
    // position 2 repeats position 1; sources 0 and 5 have none and answer 0 throughout.
    for (uint32_t source = 0; source < 6; ++source)
        for (uint32_t position = 0; position < 3; ++position)
            EXPECT_EQ(GetTransitionSource(source, position), lists[source][position]) << source << "/" << position;
}

TEST(StateMachineConstants, OlderStatesReadTheirStoredIdAsThePathId)
{
    // The old name is looked up in a global table, so the class has to register its conversions
    // before the query below.
    StateConstantInitializeClass();
    const AllowNameConversions::OldNames* old = GetAllowNameConversions(GetGlobalAllowNameConversions(), "StateConstant", "m_PathID");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->count("m_ID"), 1u);
}

// --- Conditions and exit times ----------------------------------------------

TEST(StateMachineTransitions, ConditionsCompareByParameterType)
{
    TestAllocator alloc;
    // The trigger "t" is never set, which is why mode 1 on it expects false and mode 2 expects
    // true.
    Parameters p(alloc, {{"i", kInt32Type}, {"f", kFloatType}, {"b", kBoolType}, {"t", kTriggerType}});
    p.SetInt("i", 3);
    p.SetFloat("f", 3.0f);
    p.SetBool("b", true);
    struct Case
    {
        uint32_t mode;
        const char* parameter;
        float threshold;
        bool expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A mode that does not suit the parameter's type is false, not an error: mode 6 fails on the
    // float although 3.0 equals 3.0, and mode 3 fails on a bool. A missing parameter and modes 0,
    // 5 and 8 are false too. Mode 7 with a NaN threshold is true, since no number equals NaN.
    const Case cases[] = {
        {6, "i", 3.0f, true},  {6, "f", 3.0f, false}, {7, "i", 3.0f, false}, {7, "i", nan, true},   {3, "i", 2.5f, true},
        {4, "i", 3.0f, false}, {3, "f", 3.0f, false}, {4, "f", 3.5f, true},  {1, "b", 0, true},     {2, "b", 0, false},
        {1, "t", 0, false},    {2, "t", 0, true},     {1, "f", 0, false},    {3, "b", 0, false},    {5, "i", 3.0f, false},
        {0, "b", 0, false},    {8, "b", 0, false},    {1, "missing", 0, false},
    };
    for (const Case& c : cases)
    {
        // Filled by hand instead of through CreateConditionConstant, which would zero the ID for
        // modes 5 and 8. This way they reach the evaluation with a parameter that exists, and the
        // false result comes from the mode.
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = NameID(c.parameter);
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(condition, p.m_Constant, p.m_Values), c.expected) << "mode " << c.mode << " on " << c.parameter;
    }
}

TEST(StateMachineTransitions, ExitTimesRepeatEveryLoopUpToOneAndFireOnceAboveIt)
{
    TestAllocator alloc;
    Parameters p(alloc, {{"go", kBoolType}});
    struct Case
    {
        float exitTime, previous, current;
        bool withCondition, conditionHolds;
        bool fired;
        float overshoot;
    };
    // Up to 1, the exit time recurs in each loop. In the first row 0.9 comes round at 1.9, between
    // 1.85 and 2.05, and the overshoot is 2.05 - 1.9 = 0.15. In the fourth row 0.02 comes round at
    // 1.02, so stopping at 1.05 leaves 0.03.
    const Case cases[] = {
        {0.9f, 1.85f, 2.05f, false, false, true, 0.15f},  // looped this frame
        {0.9f, 0.95f, 1.02f, false, false, false, 0.0f},  // fractions 0.95 and 0.02 bracket nothing
        {0.9f, 0.8f, 0.95f, false, false, true, 0.05f},
        {0.02f, 0.95f, 1.05f, false, false, true, 0.03f},
        {1.5f, 1.4f, 1.6f, false, false, true, 0.1f},
        {1.5f, 2.4f, 2.6f, false, false, false, 0.0f},  // once, never in later loops
        {0.9f, 0.8f, 0.95f, true, false, false, 0.05f},  // the overshoot stays when a condition fails
        {0.9f, 0.8f, 0.95f, true, true, true, 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.exitTime << " from " << c.previous << " to " << c.current);
        p.SetBool("go", c.conditionHolds);
        // The mode stays at its default, which the last two rows rely on to mean "true while the
        // bool is set".
        ConditionConstant condition;
        condition.m_EventID = NameID("go");
        // The array is passed in every row and the count alone switches the condition on, so rows
        // without it ignore the value of "go".
        ConditionConstant* conditions[] = {&condition};
        TransitionConstant* transition = CreateTransitionConstant(conditions, c.withCondition ? 1 : 0, 1, 0.25f, 0, c.exitTime, true, false,
                                                                  0, true, false, 0, 0, 0, alloc);
        TransitionInput input;
        input.m_Values = p.m_Values;
        input.m_PreviousTime = c.previous;
        input.m_CurrentTime = c.current;
        TransitionOutput output;
        TransitionMemory memory;
        // A condition stores only the parameter's ID; the values constant is what turns that ID
        // into a position in m_Values.
        memory.m_ValuesConstant = p.m_Constant;
        EvaluateTransition(*transition, input, output, memory);
        EXPECT_EQ(output.m_DoTransition, c.fired);
        EXPECT_NEAR(output.m_OvershootTime, c.overshoot, 1e-5);
        DestroyTransitionConstant(transition, alloc);
    }
    // Neither exit time nor conditions: never.
    TransitionConstant bare;
    TransitionInput input;
    input.m_CurrentTime = 5.0f;
    TransitionOutput output;
    EvaluateTransition(bare, input, output, TransitionMemory());
    EXPECT_FALSE(output.m_DoTransition);
}

// --- The frame --------------------------------------------------------------

// Two states of one clip each (lengths 1 and 2 seconds), parameters for
// conditions.
struct Machine
{
    // Declared first because the parameters and the runner are built with it. Members are
    // destroyed in reverse order, so the allocator outlives them.
    TestAllocator alloc;
    Parameters parameters;
    ClipTable clips;
    std::unique_ptr<MachineRunner> runner;

    // The default lengths serve clips 0, 1 and 2, which the tests give to Idle, Run and Walk.
    // Run's 2 seconds make normalised time and seconds differ, so a mix-up of the two shows in its
    // clip times.
    explicit Machine(const MachineSpec& spec, std::vector<float> lengths = {1.0f, 2.0f, 1.0f})
        : parameters(alloc, {{"go", kBoolType}, {"jump", kTriggerType}, {"speed", kFloatType}, {"x", kFloatType}, {"flip", kBoolType},
                             {"other", kTriggerType}}),
          clips(lengths)
    {
        // Built in the body, after the parameters and clips it works on are complete. Later
        // changes to them are seen by the next Step.
        runner.reset(new MachineRunner(spec, alloc, parameters, clips));
    }
    ~Machine() { runner.reset(); }
    StateMachineMemory& Memory() { return *runner->m_Memory; }
    // Slot 0 is the current state's input and slot 1 the next state's, so during a cross fade the
    // two weights add up to 1.
    float Weight(uint32_t slot, uint32_t motionSet = 0) { return runner->m_Mixers[motionSet]->GetInputWeight(slot); }
};

StateSpec State(const std::string& name, uint32_t clip, std::vector<TransitionSpec> transitions = {})
{
    StateSpec s;
    s.name = name;
    // One tree means one motion set; tests with more sets fill in the trees themselves. The clip
    // argument is an index into the ClipTable.
    s.trees = {ClipTree(clip)};
    s.transitions = std::move(transitions);
    return s;
}

TransitionSpec On(uint32_t destination, const char* parameter, float duration = 0.5f, uint32_t mode = kConditionModeIf)
{
    TransitionSpec t;
    t.destination = destination;
    // The threshold is always 0 here, so callers that compare against another value have to
    // overwrite conditions[0].threshold afterwards. There is no exit time either: the transition
    // fires in the first frame its condition holds.
    t.conditions = {{mode, parameter, 0.0f}};
    t.duration = duration;
    t.name = std::string("on ") + parameter;
    return t;
}

TEST(StateMachineFrame, ATransitionCrossFadesCompletesAndMovesTheNextStateIntoTheCurrentSlot)
{
    MachineSpec spec;
    spec.states = {State("Idle", 0, {On(1, "jump", 0.5f)}), State("Run", 1)};
    Machine m(spec);
    m.runner->Step(0.1f);
    ASSERT_NE(m.runner->Clip(0, 0, 0), nullptr);
    EXPECT_EQ(m.runner->Clip(0, 0, 0)->GetStateMachineMessage(), kEnterMessages) << "first evaluation";
    EXPECT_NEAR(m.runner->Clip(0, 0, 0)->GetTime(), 0.1f, 1e-6);
    EXPECT_EQ(m.runner->Clip(0, 0, 0)->GetPlayState(), 0);
    m.runner->Step(0.1f);
    EXPECT_EQ(m.runner->Clip(0, 0, 0)->GetStateMachineMessage(), kUpdateMessages);

    // Triggers are set through the same call as bools. What sets them apart is that the transition
    // using one resets it, as the checks after the step show.
    m.parameters.SetBool("jump", true);
    // Step returns the IDs of the triggers used up in that frame, and only those: bools that made
    // a transition fire are not listed.
    std::vector<uint32_t> consumed = m.runner->Step(0.1f);
    EXPECT_EQ(consumed, std::vector<uint32_t>{NameID("jump")});
    EXPECT_FALSE(m.parameters.GetBool("jump"));
    EXPECT_TRUE(m.Memory().m_InTransition);
    EXPECT_EQ(m.Memory().m_NextStateIndex, 1u);
    EXPECT_EQ(m.runner->m_Output->m_NextStateMessage, kEnterMessages);
    ASSERT_NE(m.runner->Clip(0, 1, 0), nullptr);
    EXPECT_EQ(m.runner->Clip(0, 1, 0)->GetStateClip(), &m.clips.Clip(1));
    // Fired on conditions alone: no progress in the frame it fires.
    EXPECT_FLOAT_EQ(m.Memory().m_TransitionTime, 0.0f);
    EXPECT_FLOAT_EQ(m.Weight(0), 1.0f);
    // Idle lasts 1 s, the transition 0.5 of it: 0.2 per frame of 0.1 s.
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (float t : expected)
    {
        m.runner->Step(0.1f);
        EXPECT_NEAR(m.Memory().m_TransitionTime, t, 1e-5);
        EXPECT_NEAR(m.Weight(0), 1.0f - t, 1e-5);
        EXPECT_NEAR(m.Weight(1), t, 1e-5);
    }
    // The fifth frame brings the progress to 5 * 0.2 = 1 and completes the transition. The current
    // index already names Run, but slot 0 still holds Idle's mixer for this frame, so that Idle's
    // clip can receive its exit message.
    m.runner->Step(0.1f);
    EXPECT_FALSE(m.Memory().m_InTransition);
    EXPECT_EQ(m.Memory().m_CurrentStateIndex, 1u);
    EXPECT_EQ(m.Memory().m_ExitStateIndex, 0u);
    EXPECT_EQ(m.runner->m_Output->m_CurrentStateMessage, kExitMessages);
    EXPECT_EQ(m.runner->Clip(0, 0, 0)->GetStateMachineMessage(), kExitMessages);
    EXPECT_TRUE(m.Memory().m_EndOfTransition);
    // Fetched before the next step, because that step moves the mixer from slot 1 to slot 0.
    // Comparing the pointers proves that the playable itself moves and is not built anew, so its
    // clips keep their progress.
    StatePlayable* runMixer = m.runner->Slot(0, 1);
    m.runner->Step(0.1f);
    EXPECT_EQ(m.runner->Slot(0, 0), runMixer);
    EXPECT_EQ(m.runner->Slot(0, 1), nullptr);
    EXPECT_FALSE(m.Memory().m_EndOfTransition);
    EXPECT_EQ(m.Memory().m_MotionSetAutoWeightArray[0], 1.0f);
}

TEST(StateMachineFrame, ZeroDurationCompletesAtOnceAndSelfTransitionsOnlyFireWithinATransition)
{
    {
        MachineSpec spec;
        spec.states = {State("Idle", 0, {On(1, "go", 0.0f)}), State("Run", 1)};
        Machine m(spec);
        m.parameters.SetBool("go", true);
        // One step covers both firing and completion: with a duration of 0 the machine is never
        // seen in a transition, and the exit state is recorded all the same.
        m.runner->Step(0.1f);
        EXPECT_EQ(m.Memory().m_CurrentStateIndex, 1u);
        EXPECT_FALSE(m.Memory().m_InTransition);
        EXPECT_EQ(m.Memory().m_ExitStateIndex, 0u);
    }
    {
        // Idle -> Idle on "go" without permission, and Idle -> Run on "jump".
        // Interruption by the source lets Idle's list run during Idle -> Run.
        MachineSpec spec;
        // The order in Idle's list matters for the checks below: the self transition is index 0,
        // the one to Run index 1.
        TransitionSpec self = On(0, "go", 0.5f);
        TransitionSpec toRun = On(1, "jump", 0.5f);
        toRun.interruptionSource = kInterruptionSource;
        toRun.orderedInterruption = false;
        spec.states = {State("Idle", 0, {self, toRun}), State("Run", 1)};
        Machine m(spec);
        m.parameters.SetBool("go", true);
        m.runner->Step(0.1f);
        EXPECT_FALSE(m.Memory().m_InTransition) << "a self transition is skipped outside transitions";
        // Cleared so that the next frame starts only Idle to Run. Were "go" still set, the self
        // transition could interrupt before the test has looked at the first transition.
        m.parameters.SetBool("go", false);
        m.parameters.SetBool("jump", true);
        m.runner->Step(0.1f);
        ASSERT_TRUE(m.Memory().m_InTransition);
        m.parameters.SetBool("go", true);
        m.runner->Step(0.1f);
        EXPECT_TRUE(m.Memory().m_InTransition);
        EXPECT_EQ(m.Memory().m_TransitionIndex, 0) << "the self transition interrupted";
        EXPECT_EQ(m.Memory().m_NextStateIndex, 0u);
        EXPECT_TRUE(m.Memory().m_InInterruptedTransition);
        EXPECT_TRUE(m.runner->m_Output->m_Interrupted);
        // After the interruption slot 0 no longer holds Idle's mixer but a pose playable. The new
        // transition fades from that captured pose, so the picture does not jump back to Idle.
        ASSERT_NE(m.runner->Slot(0, 0), nullptr);
        EXPECT_EQ(m.runner->Slot(0, 0)->GetStateKind(), kStatePosePlayable) << "the interrupted blend is frozen";
        EXPECT_TRUE(static_cast<AnimationPosePlayable*>(m.runner->Slot(0, 0))->GetCapturePose()) << "it holds the blend's last pose";
    }
}

TEST(StateMachineFrame, InterruptionRulesChooseTheListsSearched)
{
    // Idle's list: 0 on "other", 1 on "x" > 0.5, 2 on "go" (the one that
    // runs), 3 on "x" > 0.5 again. The any-state list: to Walk on "flip".
    auto spec = [](uint32_t source, bool ordered) {
        MachineSpec s;
        // t3 is copied from t1 before either has its threshold, so the next line has to set both.
        TransitionSpec t0 = On(2, "other"), t1 = On(2, "x", 0.5f, kConditionModeGreater), t2 = On(1, "go"), t3 = t1;
        t1.conditions[0].threshold = t3.conditions[0].threshold = 0.5f;
        t3.destination = 1;
        // Run is already the next state while transition 2 runs. Allowing self transitions here
        // leaves the position after 2 as what keeps transition 3 out in the ordered case.
        t3.canTransitionToSelf = true;
        t2.interruptionSource = source;
        t2.orderedInterruption = ordered;
        TransitionSpec any = On(2, "flip");
        any.canTransitionToSelf = true;
        s.states = {State("Idle", 0, {t0, t1, t2, t3}), State("Run", 1), State("Walk", 2)};
        s.anyState = {any};
        return s;
    };
    struct Case
    {
        const char* name;
        uint32_t source;
        bool ordered;
        const char* set;
        bool interrupted;
        int32_t transitionIndex;
    };
    // The last column is an index within the list that fired: 0 in the second row is the any-state
    // transition, not Idle's first. An index of 2 means the running transition carried on. With
    // "x" set, transitions 1 and 3 both match and the earlier one wins.
    const Case cases[] = {
        {"source 0 searches nothing, not even any state", kInterruptionNone, true, "flip", false, 2},
        {"ordered source: the any-state list whole", kInterruptionSource, true, "flip", true, 0},
        {"ordered source: index 1, before the running one", kInterruptionSource, true, "x", true, 1},
        {"unordered source: index 1 as well", kInterruptionSource, false, "x", true, 1},
        {"destination only: Idle's list is not searched", kInterruptionDestination, true, "x", false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m(spec(c.source, c.ordered));
        m.parameters.SetBool("go", true);
        m.runner->Step(0.1f);
        ASSERT_TRUE(m.Memory().m_InTransition);
        ASSERT_EQ(m.Memory().m_TransitionIndex, 2);
        // With "go" off, transition 2 no longer matches, so only the parameter set below can cause
        // an interruption.
        m.parameters.SetBool("go", false);
        if (std::string(c.set) == "x")
            m.parameters.SetFloat("x", 1.0f);
        else
            m.parameters.SetBool(c.set, true);
        m.runner->Step(0.1f);
        EXPECT_EQ(m.runner->m_Output->m_Interrupted, c.interrupted);
        EXPECT_EQ(m.Memory().m_TransitionIndex, c.transitionIndex);
    }
    // Ordered with only transition 3 (after the running one) matching:
    // nothing interrupts.
    MachineSpec s = spec(kInterruptionSource, true);
    // Transition 1 now waits on a trigger that is never set, which leaves transition 3 as the only
    // match for "x".
    s.states[0].transitions[1].conditions[0].parameter = "other";
    Machine m(s);
    m.parameters.SetBool("go", true);
    m.runner->Step(0.1f);
    m.parameters.SetFloat("x", 1.0f);
    m.runner->Step(0.1f);
    EXPECT_FALSE(m.runner->m_Output->m_Interrupted);
    EXPECT_EQ(m.Memory().m_TransitionIndex, 2);
}

TEST(StateMachineFrame, ExitTimeOvershootCarriesIntoTheNextStateAndTheProgress)
{
    // Idle (1 s) leaves at exit time 0.9 for Run (2 s) with offset 0.25.
    MachineSpec spec;
    // No condition is added, so the exit time alone decides when this transition fires.
    TransitionSpec exit;
    exit.destination = 1;
    exit.hasExitTime = true;
    exit.exitTime = 0.9f;
    exit.offset = 0.25f;
    exit.duration = 0.5f;
    spec.states = {State("Idle", 0, {exit}), State("Run", 1)};
    Machine m(spec);
    // Nine frames of 0.095 s on a 1 s clip give 0.855, just short of 0.9. The larger step after
    // the loop then passes the exit time by an exact 0.1.
    for (int i = 0; i < 9; ++i)
        m.runner->Step(0.095f);
    EXPECT_FALSE(m.Memory().m_InTransition) << "0.855 has not reached 0.9";
    m.runner->Step(0.145f);  // Idle reaches 1.0: 0.1 past the exit time
    ASSERT_TRUE(m.Memory().m_InTransition);
    // The start is recorded at the exit time itself, not at 1.0, where the frame ended.
    EXPECT_NEAR(m.Memory().m_TransitionStartTime, 0.9f, 1e-6);
    // The overshoot of 0.1 s starts Run at 0.25 + 0.1 / 2 = 0.3 and
    // advances the transition by 0.1 / 0.5.
    EXPECT_NEAR(m.Memory().m_NextStatePreviousTime, 0.3f, 1e-5);
    EXPECT_NEAR(m.Memory().m_TransitionTime, 0.2f, 1e-5);
    // The clip runs in seconds: 0.3 of Run's 2 s is 0.6.
    EXPECT_NEAR(m.runner->Clip(0, 1, 0)->GetTime(), 0.6f, 1e-5);
}

TEST(StateMachineFrame, ScriptRequestsStartOnlyForAStateThatExists)
{
    MachineSpec spec;
    spec.states = {State("Idle", 0), State("Run", 1)};
    Machine m(spec);
    m.runner->Step(0.1f);
    // A request for an unknown state neither fails nor is dropped. It stays in the memory until a
    // later request replaces it, while the current state plays on.
    m.runner->CrossFade("Nowhere", 0.25f);
    m.runner->Step(0.1f);
    EXPECT_TRUE(m.Memory().m_ActiveGotoState) << "stays pending";
    EXPECT_FALSE(m.Memory().m_InTransition);
    EXPECT_EQ(m.Memory().m_CurrentStateIndex, 0u);

    // Takes the place of the pending request. The transition is marked as dynamic because it comes
    // from the request and not from a list; neither state has any transitions.
    m.runner->CrossFade("Run", 0.25f, 0.5f);
    m.runner->Step(0.1f);
    EXPECT_FALSE(m.Memory().m_ActiveGotoState);
    EXPECT_TRUE(m.Memory().m_InTransition);
    EXPECT_TRUE(m.Memory().m_InDynamicTransition);
    EXPECT_EQ(m.Memory().m_NextStateIndex, 1u);
    // Starts at the requested normalised time; the frame's advance lies
    // behind it, in the previous clip time.
    EXPECT_NEAR(m.Memory().m_NextStatePreviousTime, 0.5f, 1e-6);
    EXPECT_NEAR(m.runner->Clip(0, 1, 0)->GetTime(), 1.0f, 1e-6);
    // A frame of 0.1 s is 0.05 of Run's 2 s. The previous time is therefore (0.5 - 0.05) * 2 = 0.9
    // s, and the clip covers 0.9 to 1.0 in its first frame.
    EXPECT_NEAR(m.runner->Clip(0, 1, 0)->GetPreviousTime(), (0.5f - 0.05f) * 2.0f, 1e-6);
    m.runner->Step(0.1f);
    EXPECT_NEAR(m.Memory().m_NextStatePreviousTime, 0.55f, 1e-6);
}

// Records the sub-state machine messages it is asked to fire and can
// disable the animator from one.
class BehaviourPlayerDouble : public StateMachineBehaviourPlayer
{
public:
    bool FireStateMachineBehaviour(uint32_t fullPathID, int32_t layer, StateMachineMessage message) override
    {
        m_Fired.push_back({fullPathID, message});
        EXPECT_EQ(layer, 0);
        // The message is recorded before the sender goes off, so the one that disables is counted
        // too. The return value stays true either way: the machine learns of the change through
        // IsSenderEnabled.
        if (fullPathID == m_DisableOn)
            m_Enabled = false;
        return true;
    }
    bool IsSenderEnabled() const override { return m_Enabled; }

    std::vector<std::pair<uint32_t, StateMachineMessage>> m_Fired;
    uint32_t m_DisableOn = 0;
    bool m_Enabled = true;
};

TEST(StateMachineSelectors, EntryAndExitNodesResolveChainsAndFallBackToStateZero)
{
    // Selector 0 (entry of "Sub"): to selector 1 on "flip", else to state 2.
    // Selector 1 (exit of "Sub"): to state 1 on "other" (a trigger).
    auto spec = [](bool loop) {
        MachineSpec s;
        // A destination at or above kSelectorStateEncoding names a selector, and the rest is its
        // index. Such a destination must be resolved to a real state before the transition can
        // start.
        TransitionSpec in = On(kSelectorStateEncoding + 0, "go", 0.5f);
        s.states = {State("Idle", 0, {in}), State("Run", 1), State("Walk", 2)};
        kinetratest::SelectorSpec entry, exit;
        entry.fullPath = "Base.Sub";
        // The order counts: the branch without conditions always matches, so it has to come last
        // or "flip" would never be looked at.
        entry.transitions = {{kSelectorStateEncoding + 1, {{kConditionModeIf, "flip"}}}, {2, {}}};
        exit.fullPath = "Base.Sub.Exit";
        exit.isEntry = false;
        exit.transitions = {{1, {{kConditionModeIf, "other"}}}};
        // With "flip" set and "other" not, the entry node leads to the exit node and this branch
        // leads straight back, so following the nodes would never reach a state.
        if (loop)
            exit.transitions.push_back({kSelectorStateEncoding + 0, {}});
        s.selectors = {entry, exit};
        return s;
    };
    {
        SCOPED_TRACE("the unconditional entry branch");
        Machine m(spec(false));
        BehaviourPlayerDouble player;
        m.runner->m_BehaviourPlayer = &player;
        m.parameters.SetBool("go", true);
        m.runner->Step(0.1f);
        EXPECT_EQ(m.Memory().m_NextStateIndex, 2u);
        // The type gathers a bit for each kind of node passed on the way; the chain below, which
        // also goes through the exit node, adds kTransitionTypeExit.
        EXPECT_EQ(m.Memory().m_TransitionType, uint32_t(kTransitionTypeNormal | kTransitionTypeEntry));
        ASSERT_EQ(player.m_Fired.size(), 1u);
        EXPECT_EQ(player.m_Fired[0].first, NameID("Base.Sub"));
        EXPECT_EQ(player.m_Fired[0].second, kOnStateMachineEnter);
    }
    {
        SCOPED_TRACE("a chain through the exit node consumes its trigger");
        Machine m(spec(false));
        m.parameters.SetBool("go", true);
        m.parameters.SetBool("flip", true);
        m.parameters.SetBool("other", true);
        std::vector<uint32_t> consumed = m.runner->Step(0.1f);
        EXPECT_EQ(m.Memory().m_NextStateIndex, 1u);
        EXPECT_EQ(m.Memory().m_TransitionType, uint32_t(kTransitionTypeNormal | kTransitionTypeEntry | kTransitionTypeExit));
        // The trigger belongs to the exit node's branch, not to the transition that started, and
        // is consumed all the same. "go" and "flip" are bools and stay set.
        EXPECT_EQ(consumed, std::vector<uint32_t>{NameID("other")});
    }
    {
        SCOPED_TRACE("an exit node that matches nothing gives state 0");
        Machine m(spec(false));
        m.parameters.SetBool("go", true);
        m.parameters.SetBool("flip", true);
        m.runner->Step(0.1f);
        EXPECT_EQ(m.Memory().m_NextStateIndex, 0u);
    }
    {
        SCOPED_TRACE("nodes leading to each other end at state 0 with one error");
        Machine m(spec(true));
        m.parameters.SetBool("go", true);
        m.parameters.SetBool("flip", true);
        // Has to exist before the step whose error it is to catch.
        LogCapture log;
        m.runner->Step(0.1f);
        EXPECT_EQ(m.Memory().m_NextStateIndex, 0u);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("without end"), std::string::npos);
        m.runner->Step(0.1f);
        EXPECT_TRUE(m.Memory().m_InTransition) << "the machine keeps running";
    }
    {
        SCOPED_TRACE("a behaviour that disables the animator stops the frame");
        Machine m(spec(false));
        BehaviourPlayerDouble player;
        // "Base.Sub" gets its enter message while the destination is still being resolved, so the
        // animator goes off before the transition has begun. The index then stays at -1.
        player.m_DisableOn = NameID("Base.Sub");
        m.runner->m_BehaviourPlayer = &player;
        m.parameters.SetBool("go", true);
        m.runner->Step(0.1f);
        EXPECT_EQ(m.Memory().m_TransitionIndex, -1);
        EXPECT_EQ(m.runner->Slot(0, 1), nullptr) << "no next state was built";
    }
}

// --- State playback -----------------------------------------------------------

TEST(StatePlayback, SpeedMirrorAndCycleOffsetReachTheClips)
{
    struct Case
    {
        const char* name;
        float speed;
        const char* speedParameter;
        float parameterSpeed;
        float expectedTime;  // normalised, after one frame of 0.1 s on a 1 s clip
    };
    // The sign counts only when it comes from the parameter. A state speed of -2 plays forwards at
    // 2, giving 0.2, while a state speed of 1 times a parameter of -1 gives -0.1.
    const Case cases[] = {
        {"the absolute speed is used", -2.0f, "", 0.0f, 0.2f},
        {"a speed parameter of -1 plays backwards", 1.0f, "speed", -1.0f, -0.1f},
        {"a speed of 0 stands still", 0.0f, "", 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MachineSpec spec;
        StateSpec s = State("Idle", 0);
        s.speed = c.speed;
        s.speedParameter = c.speedParameter;
        spec.states = {s};
        Machine m(spec);
        m.parameters.SetFloat("speed", c.parameterSpeed);
        m.runner->Step(0.1f);
        // Despite its name, this field holds the time reached by the frame just run, ready for the
        // next one. On a clip of 1 s it equals the clip's time in seconds.
        EXPECT_NEAR(m.Memory().m_CurrentStatePreviousTime, c.expectedTime, 1e-6);
        EXPECT_NEAR(m.runner->Clip(0, 0, 0)->GetTime(), c.expectedTime, 1e-6);
        // The duration is the length divided by the speed, so a speed of 0 makes it infinite. Code
        // that divides by it or multiplies with it has to expect that.
        EXPECT_EQ(std::isinf(m.Memory().m_CurrentStateDuration), c.speed == 0.0f);
    }

    MachineSpec spec;
    StateSpec s;
    s.name = "Mirrored";
    s.mirror = true;
    s.cycleOffsetParameter = "x";
    s.trees = {[](TreeNodes& nodes) { nodes.Leaf(0, 1.0f, true, 0.1f); }};
    spec.states = {s};
    Machine m(spec);
    m.parameters.SetFloat("x", 1.7f);
    m.runner->Step(0.1f);
    const AnimationClipPlayable* clip = m.runner->Clip(0, 0, 0);
    EXPECT_FALSE(clip->m_Mirror) << "mirrored twice";
    // The sum is 1.6 and is not wrapped into 0 to 1. The half cycle is added even though the two
    // mirrors cancel out in m_Mirror.
    EXPECT_NEAR(clip->m_CycleOffset, 0.1f + 1.0f + 0.5f, 1e-6) << "the parameter is clamped to 1, the mirror adds 0.5";
    EXPECT_EQ(uint32_t(clip->m_StateInfo.nameHash), NameID("Mirrored"));
    EXPECT_EQ(uint32_t(clip->m_StateInfo.fullPathHash), NameID("Base Layer.Base.Mirrored"));
}

TEST(StatePlayback, SynchronisedMotionSetsShareTheDurationAndEmptySetsHoldAPose)
{
    MachineSpec spec;
    spec.motionSets = 3;
    StateSpec s;
    s.name = "Layered";
    s.writeDefaultValues = false;
    // Motion set 0 plays the 2 s clip, set 1 nothing, set 2 the 4 s clip.
    s.trees = {ClipTree(0), nullptr, ClipTree(1)};
    spec.states = {s};
    Machine m(spec, {2.0f, 4.0f});
    // Set 1 has full weight but no tree. It must not count towards the duration, nor take away
    // from set 0's share, or the 3 seconds below would not come out.
    m.runner->m_MotionSetWeights = {1.0f, 1.0f, 0.5f};
    m.runner->Step(0.1f);
    // 2 * 1 * (1 - 0.5) + 4 * 0.5 * 1 = 3 seconds.
    EXPECT_NEAR(m.Memory().m_CurrentStateDuration, 3.0f, 1e-5);
    const StatePlayable* empty = m.runner->Slot(1, 0);
    ASSERT_EQ(empty->GetStateInputCount(), 1u);
    EXPECT_EQ(empty->GetStateInput(0)->GetStateKind(), kStatePosePlayable);
    m.runner->Step(0.1f);
    // The pose made in the first frame is reused; adding one per frame would make the mixer grow
    // without limit.
    EXPECT_EQ(empty->GetStateInputCount(), 1u) << "one pose, not one per frame";

    spec.states[0].writeDefaultValues = true;
    Machine writes(spec, {2.0f, 4.0f});
    writes.runner->Step(0.1f);
    // A state that writes default values needs no held pose, so its empty set stays without
    // inputs.
    EXPECT_EQ(writes.runner->Slot(1, 0)->GetStateInputCount(), 0u);
}

TEST(StatePlayback, AMissingClipKeepsItsInputSoLaterLeavesMeetTheirOwn)
{
    MachineSpec spec;
    StateSpec s;
    s.name = "Blend";
    // Node 0 blends nodes 1 to 3 at the positions 0, 1 and 2. At x = 1.75 the first leaf gets 0,
    // the second 0.25 and the third 0.75.
    s.trees = {[](TreeNodes& nodes) { nodes.OneD("x", {1, 2, 3}, {0, 1, 2}).Leaf(0).Leaf(1).Leaf(2); }};
    spec.states = {s};
    // Put together without the Machine fixture, whose constructor builds the runner at once: here
    // clip 1 has to be gone before the runner is made.
    TestAllocator alloc;
    Parameters parameters(alloc, {{"x", kFloatType}});
    ClipTable clips({1.0f, 1.0f, 1.0f});
    clips.Remove(1);
    MachineRunner runner(spec, alloc, parameters, clips);
    parameters.SetFloat("x", 1.75f);
    runner.Step(0.1f);
    const StatePlayable* mixer = runner.Slot(0, 0);
    // The missing clip leaves a null input in its place. Closing the gap would shift the third
    // leaf to input 1, where it would meet the second leaf's weight.
    ASSERT_EQ(mixer->GetStateInputCount(), 3u);
    EXPECT_EQ(mixer->GetStateInput(1), nullptr);
    ASSERT_NE(runner.Clip(0, 0, 2), nullptr);
    EXPECT_EQ(runner.Clip(0, 0, 2)->GetStateClip(), &clips.Clip(2));
    EXPECT_NEAR(mixer->GetStateInputWeight(2), 0.75f, 1e-6);
    // The weight of the missing leaf stays on its empty input and is not shared out among the
    // others.
    EXPECT_NEAR(mixer->GetStateInputWeight(1), 0.25f, 1e-6);
}

TEST(StatePlayback, OverridesReplaceClipsByInstanceAndBadTimesNeverReachAClip)
{
    MachineSpec spec;
    spec.states = {State("Idle", 0)};
    Machine m(spec);
    kinetra::animation::AnimationSetClip replacement;
    replacement.m_InstanceID = 50;
    replacement.m_AverageDuration = 3.0f;
    // Matching goes by instance ID: 1 is the ID of the clip that Idle plays, 50 that of its
    // replacement.
    kinetra::animation::ClipOverride entries[] = {{1, 50, &replacement}};
    kinetra::animation::ClipOverrideList overrides{1, entries};
    m.runner->m_Overrides = &overrides;
    // The NaN arrives in the very first frame, so the clip playable has to be created, with its
    // override, although the time is unusable.
    m.runner->Step(std::numeric_limits<float>::quiet_NaN());
    ASSERT_NE(m.runner->Clip(0, 0, 0), nullptr);
    EXPECT_EQ(m.runner->Clip(0, 0, 0)->GetStateClip(), &replacement);
    EXPECT_EQ(m.runner->Clip(0, 0, 0)->GetTime(), 0.0f) << "a NaN time is refused";
    m.runner->Step(std::numeric_limits<float>::infinity());
    // Only a finite time is promised after an infinite step; its value is left open.
    EXPECT_TRUE(std::isfinite(m.runner->Clip(0, 0, 0)->GetTime()));
}

TEST(StateMachineFrame, AMemoryNamingAStateThatDoesNotExistRestartsInStateZero)
{
    MachineSpec spec;
    spec.states = {State("Idle", 0), State("Run", 1)};
    Machine m(spec);
    m.runner->Step(0.1f);
    // The machine has two states, so 7 is out of range, as in a memory that belongs to another
    // machine.
    m.Memory().m_CurrentStateIndex = 7;
    LogCapture log;
    m.runner->Step(0.1f);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(m.Memory().m_CurrentStateIndex, 0u);
    // Idle starts over at 0 and then advances by this frame. Had the time of the first step been
    // kept, this would be 0.2.
    EXPECT_NEAR(m.Memory().m_CurrentStatePreviousTime, 0.1f, 1e-6);
    m.runner->Step(0.1f);
    // The memory was repaired in the frame before, so the error is logged once and not in every
    // frame.
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(StateMachineFrame, AMachineWithoutStatesOnlyClearsItsWeights)
{
    MachineSpec spec;
    Machine m(spec);
    // Set to 1 beforehand, so that the 0 after the step proves the machine cleared it.
    m.Memory().m_MotionSetAutoWeightArray[0] = 1.0f;
    m.runner->Step(0.1f);
    EXPECT_EQ(m.Memory().m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(m.runner->Slot(0, 0), nullptr);
}
}  // namespace statemachinetests
