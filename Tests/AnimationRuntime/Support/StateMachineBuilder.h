// Builds state machines from plain descriptions (for tests, benchmarks and
// the vezod-statemachine tool) and runs them frame by frame the way the
// controller does: one mixer per motion set, the parameter values, the goto
// record and the trigger-reset flags, with consumed triggers reset after the
// frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Tests/AnimationRuntime/Support/TreeBuilder.h"

namespace kinetratest
{
// One test on a parameter. The values go unchanged to CreateConditionConstant, except that the
// parameter's text is replaced by its NameID.
struct ConditionSpec
{
    uint32_t mode;
    std::string parameter;
    float threshold = 0.0f;
};

// Used for transitions out of a state and for any-state transitions alike. The source is not
// stored here: it follows from the list that holds the spec, and the builder only uses it to form
// the path.
struct TransitionSpec
{
    // A state index, or kinetra::statemachine::kSelectorStateEncoding + a
    // selector index.
    uint32_t destination = 0;
    std::vector<ConditionSpec> conditions;
    float duration = 0.25f;
    float offset = 0.0f;
    float exitTime = 0.9f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    uint32_t interruptionSource = 0;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
    // Hashed twice: alone, and at the end of the path. A transition "go" in state "Idle" gets the
    // path "Base.Idle -> go", or "Any -> go" in the any-state list.
    std::string name;
};

struct StateSpec
{
    // The bare name, without a path. The builder hashes three forms of it: "Idle", "Base.Idle" and
    // "Base Layer.Base.Idle".
    std::string name;
    // Per motion set: the tree's nodes, or an empty function for none.
    std::vector<std::function<void(TreeNodes&)>> trees;
    std::vector<TransitionSpec> transitions;
    float speed = 1.0f;
    // Parameter names, where an empty string means no name and is passed on as ID 0.
    std::string speedParameter, mirrorParameter, cycleOffsetParameter;
    bool ikOnFeet = false;
    bool writeDefaultValues = true;
    bool mirror = false;
    float cycleOffset = 0.0f;
    bool loop = true;
    std::string tag;
};

struct SelectorSpec
{
    // Hashed exactly as given. Unlike a state's name it gets no "Base." or layer prefix, so write
    // the whole path here.
    std::string fullPath;
    bool isEntry = true;
    // Destination first, then the conditions that lead to it. The list order is kept in the
    // constant.
    std::vector<std::pair<uint32_t, std::vector<ConditionSpec>>> transitions;
};

// States and selectors are referred to by their position in these lists, so inserting one before
// others shifts the destinations and the defaultState that point past it.
struct MachineSpec
{
    std::vector<StateSpec> states;
    std::vector<TransitionSpec> anyState;
    std::vector<SelectorSpec> selectors;
    uint32_t defaultState = 0;
    // Decides how many tree entries every state gets, whatever the length of its trees list. Trees
    // beyond this count are not built.
    uint32_t motionSets = 1;
};

// A tree of one clip.
inline std::function<void(TreeNodes&)> ClipTree(uint32_t clip)
{
    // Captures clip by value, so the function can be stored in a StateSpec and called long after
    // ClipTree has returned.
    return [clip](TreeNodes& nodes) { nodes.Leaf(clip); };
}

// Names meet only as hashes: a condition finds its parameter because Parameters hashes the same
// text with the same CRC. Spelling and case must therefore match exactly.
inline uint32_t NameID(const std::string& name)
{
    return name.empty() ? 0 : kinetra::processCRC32(name.c_str());
}

// The constant and every record it points at, destroyed together.
class BuiltMachine
{
public:
    // Builds from the inside out, because each Create call takes pointers to records that must
    // already exist: conditions, then transitions and trees, then states and selectors, then the
    // machine. Every record is also put in a member list, which is what the destructor works from.
    BuiltMachine(const MachineSpec& spec, kinetra::memory::Allocator& alloc) : m_Alloc(alloc)
    {
        using namespace kinetra::statemachine;
        std::vector<StateConstant*> states;
        for (const StateSpec& s : spec.states)
        {
            std::vector<TransitionConstant*> transitions;
            for (const TransitionSpec& t : s.transitions)
                transitions.push_back(Transition(t, "Base." + s.name + " -> " + t.name));
            std::vector<kinetra::animation::BlendTreeConstant*> trees;
            for (uint32_t m = 0; m < spec.motionSets; ++m)
            {
                kinetra::animation::BlendTreeConstant* tree = nullptr;
                // Keeps the entry number equal to the motion set number. With motionSets 2 and a
                // single tree, the state gets {tree, nullptr}; an empty function also gives a null
                // entry.
                if (m < s.trees.size() && s.trees[m])
                {
                    // A fresh node list for each tree, so child indices start again from 0.
                    TreeNodes nodes(alloc);
                    s.trees[m](nodes);
                    tree = nodes.Tree();
                    // Only trees that were really made are listed for destruction; the null
                    // entries go into the state's own array alone.
                    m_Trees.push_back(tree);
                }
                trees.push_back(tree);
            }
            // spec.motionSets is a valid count for trees because the loop above pushed exactly one
            // entry, null or not, per motion set.
            StateConstant* state = CreateStateConstant(
                transitions.data(), uint32_t(transitions.size()), s.speed, NameID(s.speedParameter), s.ikOnFeet, s.writeDefaultValues,
                s.mirror, NameID(s.mirrorParameter), s.cycleOffset, NameID(s.cycleOffsetParameter), trees.data(), spec.motionSets,
                NameID(s.name), NameID("Base." + s.name), NameID("Base Layer.Base." + s.name), NameID(s.tag), s.loop, alloc);
            m_States.push_back(state);
            states.push_back(state);
        }
        std::vector<TransitionConstant*> any;
        for (const TransitionSpec& t : spec.anyState)
            any.push_back(Transition(t, "Any -> " + t.name));
        std::vector<SelectorStateConstant*> selectors;
        for (const SelectorSpec& s : spec.selectors)
        {
            std::vector<SelectorTransitionConstant*> transitions;
            for (const auto& t : s.transitions)
            {
                std::vector<ConditionConstant*> conditions = Conditions(t.second);
                SelectorTransitionConstant* transition =
                    CreateSelectorTransitionConstant(conditions.data(), uint32_t(conditions.size()), t.first, alloc);
                m_SelectorTransitions.push_back(transition);
                transitions.push_back(transition);
            }
            SelectorStateConstant* selector =
                CreateSelectorStateConstant(transitions.data(), uint32_t(transitions.size()), NameID(s.fullPath), s.isEntry, alloc);
            m_Selectors.push_back(selector);
            selectors.push_back(selector);
        }
        m_Constant = CreateStateMachineConstant(states.data(), uint32_t(states.size()), spec.defaultState, any.data(), uint32_t(any.size()),
                                                selectors.data(), uint32_t(selectors.size()), spec.motionSets, alloc);
    }
    // Runs from the machine down to the conditions, so no record is destroyed before another that
    // was built from it. A new kind of record needs its own list and a place in this order after
    // its users.
    ~BuiltMachine()
    {
        using namespace kinetra::statemachine;
        DestroyStateMachineConstant(m_Constant, m_Alloc);
        for (StateConstant* s : m_States)
            DestroyStateConstant(s, m_Alloc);
        for (auto* t : m_Trees)
            kinetra::animation::DestroyBlendTreeConstant(t, m_Alloc);
        for (TransitionConstant* t : m_Transitions)
            DestroyTransitionConstant(t, m_Alloc);
        for (SelectorStateConstant* s : m_Selectors)
            DestroySelectorStateConstant(s, m_Alloc);
        for (SelectorTransitionConstant* t : m_SelectorTransitions)
            DestroySelectorTransitionConstant(t, m_Alloc);
        for (ConditionConstant* c : m_Conditions)
            DestroyConditionConstant(c, m_Alloc);
    }
    // A copy would hold the same raw pointers and destroy each record a second time.
    BuiltMachine(const BuiltMachine&) = delete;
    BuiltMachine& operator=(const BuiltMachine&) = delete;

    kinetra::statemachine::StateMachineConstant* m_Constant = nullptr;

private:
    // Makes the conditions in spec order and records them in m_Conditions. The returned pointers
    // are only for passing on to a Create call; the caller must not destroy them.
    std::vector<kinetra::statemachine::ConditionConstant*> Conditions(const std::vector<ConditionSpec>& specs)
    {
        std::vector<kinetra::statemachine::ConditionConstant*> conditions;
        for (const ConditionSpec& c : specs)
        {
            conditions.push_back(kinetra::statemachine::CreateConditionConstant(c.mode, NameID(c.parameter), c.threshold, m_Alloc));
            m_Conditions.push_back(conditions.back());
        }
        return conditions;
    }
    // path serves only to make the path ID. The transition is registered in m_Transitions here, so
    // callers just place the pointer in their own list.
    kinetra::statemachine::TransitionConstant* Transition(const TransitionSpec& t, const std::string& path)
    {
        std::vector<kinetra::statemachine::ConditionConstant*> conditions = Conditions(t.conditions);
        kinetra::statemachine::TransitionConstant* transition = kinetra::statemachine::CreateTransitionConstant(
            conditions.data(), uint32_t(conditions.size()), t.destination, t.duration, t.offset, t.exitTime, t.hasExitTime, t.fixedDuration,
            t.interruptionSource, t.orderedInterruption, t.canTransitionToSelf, NameID(path), NameID(t.name), 0, m_Alloc);
        m_Transitions.push_back(transition);
        return transition;
    }

    // Used again in the destructor, so the allocator has to outlive this object.
    kinetra::memory::Allocator& m_Alloc;
    std::vector<kinetra::statemachine::StateConstant*> m_States;
    std::vector<kinetra::animation::BlendTreeConstant*> m_Trees;
    std::vector<kinetra::statemachine::TransitionConstant*> m_Transitions;
    std::vector<kinetra::statemachine::SelectorStateConstant*> m_Selectors;
    std::vector<kinetra::statemachine::SelectorTransitionConstant*> m_SelectorTransitions;
    std::vector<kinetra::statemachine::ConditionConstant*> m_Conditions;
};

// Runs one machine frame by frame with its own memory, workspace, output
// and motion-set mixers: the graph's own mixer, clip and pose nodes, made by
// the factory a controller gives its state machines.
class MachineRunner
{
public:
    // Parameters and clips are held by reference and must outlive the runner. m_Machine is
    // declared before the memory, workspace and output because the body sizes all three from its
    // constant.
    MachineRunner(const MachineSpec& spec, kinetra::memory::Allocator& alloc, Parameters& parameters, const ClipTable& clips)
        : m_Alloc(alloc), m_Parameters(parameters), m_Clips(clips), m_Machine(spec, alloc), m_Factory(alloc)
    {
        using namespace kinetra::statemachine;
        const StateMachineConstant& constant = *m_Machine.m_Constant;
        m_Memory = CreateStateMachineMemory(constant, alloc);
        m_Workspace = CreateStateMachineWorkspace(constant, GetMaxTreeNodeCount(constant) + 1, alloc);
        m_Output = CreateStateMachineOutput(constant, 0, alloc);
        // One flag per bool slot and one more, so data() points at a real element even when the
        // layout has no bools. Three bool slots give four flags.
        m_TriggerFlags.assign(parameters.m_Values->m_BoolCount + 1, 0);
        for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
        {
            // Two inputs, as a controller makes them: the current state and
            // the next.
            AnimationMixerPlayable* mixer = AnimationPlayable::Create<AnimationMixerPlayable>(alloc);
            mixer->SetInputConnection(nullptr, -1);
            mixer->SetInputConnection(nullptr, -1);
            m_Mixers.push_back(mixer);
            // The same mixer is held twice: by its own type in m_Mixers and by its base type in
            // m_Faces. In both lists the index is the motion set.
            m_Faces.push_back(mixer);
        }
        m_MotionSetWeights.assign(constant.m_MotionSetCount, 1.0f);
        // The output keeps a raw pointer into m_Faces, so the vector must not grow after this
        // point: a reallocation would leave the pointer dangling.
        m_Output->m_MotionSetMixers = m_Faces.data();
    }
    // The body releases the runtime blocks first. m_Machine is a member and goes after the body,
    // so the constant is still alive while they are destroyed.
    ~MachineRunner()
    {
        using namespace kinetra::statemachine;
        // Walks m_Faces only; m_Mixers names the same objects, and destroying those too would free
        // them twice.
        for (StatePlayable* mixer : m_Faces)
            m_Factory.DestroyStatePlayable(mixer);
        DestroyStateMachineOutput(m_Output, m_Alloc);
        DestroyStateMachineWorkspace(m_Workspace, m_Alloc);
        DestroyStateMachineMemory(m_Memory, m_Alloc);
    }
    MachineRunner(const MachineRunner&) = delete;
    MachineRunner& operator=(const MachineRunner&) = delete;

    // One frame; returns the names of the triggers it consumed.
    std::vector<uint32_t> Step(float deltaTime)
    {
        using namespace kinetra::statemachine;
        // Cleared before every evaluation, so the returned list covers this frame alone.
        std::fill(m_TriggerFlags.begin(), m_TriggerFlags.end(), 0);
        m_Workspace->m_ValuesConstant = m_Parameters.m_Constant;
        // The flags are bytes rather than a std::vector<bool>, which packs its bits and has no
        // array of bool to point at.
        m_Workspace->m_TriggerResetFlags = reinterpret_cast<bool*>(m_TriggerFlags.data());
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_AnimationSet = m_Clips.Set();
        input.m_ClipOverrides = m_Overrides;
        input.m_SpeedMultiplier = m_SpeedMultiplier;
        input.m_Values = m_Parameters.m_Values;
        input.m_MotionSetWeights = m_MotionSetWeights.data();
        input.m_GotoStateInfo = &m_Goto;
        // Depends on m_Frame being raised only after the evaluation: the first Step passes 1,
        // later ones pass 2.
        input.m_FirstEvaluation = m_Frame == 0 ? 1 : 2;
        input.m_BehaviourPlayer = m_BehaviourPlayer;
        input.m_Allocator = &m_Alloc;
        input.m_Playables = &m_Factory;
        EvaluateStateMachine(*m_Machine.m_Constant, input, *m_Output, *m_Memory, *m_Workspace);
        ++m_Frame;
        std::vector<uint32_t> consumed;
        const kinetra::ValueArrayConstant& values = *m_Parameters.m_Constant;
        for (uint32_t i = 0; i < values.m_Count; ++i)
        {
            const kinetra::ValueConstant& v = values.m_ValueArray[i];
            // The type test has to come first. m_Index counts within one storage kind, so a float
            // with index 0 would otherwise read the flag of the first bool or trigger.
            if ((v.m_Type == kinetra::kTriggerType || v.m_Type == kinetra::kBoolType) && m_TriggerFlags[v.m_Index])
            {
                // Reset after the evaluation, so the whole frame sees the trigger as set and the
                // next frame sees it cleared.
                m_Parameters.m_Values->m_BoolValues[v.m_Index] = false;
                consumed.push_back(v.m_ID);
            }
        }
        return consumed;
    }

    // A script's request to cross-fade to a state.
    void CrossFade(const std::string& state, float duration, float normalizedTime = 0.0f)
    {
        // Starts from a fresh record so that nothing of an earlier request is left in fields not
        // set below.
        m_Goto = kinetra::statemachine::GotoStateInfo();
        m_Goto.m_StateID = NameID(state);
        m_Goto.m_NormalizedTime = normalizedTime;
        m_Goto.m_TransitionDuration = duration;
        // The record alone is not enough: this flag in the machine's memory marks the request as
        // active. Both are read by the next Step.
        m_Memory->m_ActiveGotoState = true;
    }

    // Slot 0 is the current state and slot 1 the next. motionSet is not checked and must be below
    // the machine's motion set count.
    kinetra::statemachine::StatePlayable* Slot(uint32_t motionSet, uint32_t slot) const { return m_Faces[motionSet]->GetStateInput(slot); }
    AnimationClipPlayable* Clip(uint32_t motionSet, uint32_t slot, uint32_t input) const
    {
        // Returns null when the slot or input is empty or holds something other than a clip, such
        // as a nested mixer. The kind check is what makes the static_cast valid.
        kinetra::statemachine::StatePlayable* mixer = Slot(motionSet, slot);
        kinetra::statemachine::StatePlayable* p = mixer ? mixer->GetStateInput(input) : nullptr;
        return p && p->GetStateKind() == kinetra::statemachine::kStateClipPlayable ? static_cast<AnimationClipPlayable*>(p) : nullptr;
    }

    kinetra::memory::Allocator& m_Alloc;
    Parameters& m_Parameters;
    const ClipTable& m_Clips;
    BuiltMachine m_Machine;
    kinetra::statemachine::StateMachineMemory* m_Memory = nullptr;
    kinetra::statemachine::StateMachineWorkspace* m_Workspace = nullptr;
    kinetra::statemachine::StateMachineOutput* m_Output = nullptr;
    AnimationStatePlayableFactory m_Factory;
    std::vector<AnimationMixerPlayable*> m_Mixers;
    std::vector<kinetra::statemachine::StatePlayable*> m_Faces;
    std::vector<float> m_MotionSetWeights;
    std::vector<uint8_t> m_TriggerFlags;
    kinetra::statemachine::GotoStateInfo m_Goto;
    // This pointer, the overrides and the speed multiplier are read anew in each Step, so a caller
    // can change them between frames.
    kinetra::statemachine::StateMachineBehaviourPlayer* m_BehaviourPlayer = nullptr;
    const kinetra::animation::ClipOverrideList* m_Overrides = nullptr;
    float m_SpeedMultiplier = 1.0f;
    uint32_t m_Frame = 0;
};
}  // namespace kinetratest
