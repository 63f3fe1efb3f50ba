// The sender of state machine messages to the behaviour scripts of a
// controller's states and sub-state machines.
//
// The controller playable holds one player by value and answers its sender
// interface: the behaviour instances it made for itself (clones, or the
// controller's own instance of a shared class) and the controller's index
// from a state of a layer to the range of its behaviours. The state
// machines send the sub-state-machine messages while they advance; the
// Animator sends the state messages after each evaluation.
//
// Main thread only. Every call runs managed code that may change the
// Animator, its controller or its graph: the loop works on indices and asks
// the sender again before each behaviour.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class Object;
class Playable;
class ScriptingArguments;
struct AnimatorStateInfo;
struct StateKey;
struct StateRange;
struct StateMachineBehaviourVectorDescription;

// What the player reads of its controller playable, in this order.
class IStateMachineBehaviourSender
{
public:
    virtual ~IStateMachineBehaviourSender() {}
    // The controller memory exists: false once a behaviour took the
    // controller away.
    virtual bool IsInitialized() const = 0;
    virtual bool HasStateMachineBehaviour() const = 0;
    virtual const StateMachineBehaviourVector& GetStateMachineBehaviours() const = 0;
    // Null without a controller.
    virtual const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const = 0;
};

// The state machines reach it through their own interface (the base), the
// Animator through FireStateBehaviour.
class StateMachineBehaviourPlayer : public kinetra::statemachine::StateMachineBehaviourPlayer
{
public:
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender);

    // The object sent as first argument (the Animator) and the playable whose
    // managed object a method may take as last argument.
    void Setup(Object* owner, Playable* controllerPlayable);
    Object* GetOwner() const { return m_Owner; }

    bool IsSenderEnabled() const override;
    // The range of the key in the controller's index, (0, 0) when it has none.
    StateRange FindStateBehavioursRange(const StateKey& key) const;

    // One message (1 enter, 2 exit, 4 update, 8 move, 16 IK) to the
    // behaviours of the state; true when at least one method ran without a
    // managed exception.
    bool FireStateBehaviour(const AnimatorStateInfo& info, int layerIndex, int message);
    // 32 or 64 to the behaviours of a sub-state machine, by its path hash.
    bool FireStateMachineBehaviour(uint32_t fullPathID, int32_t layerIndex, kinetra::statemachine::StateMachineMessage message) override;

private:
    bool FireBehaviour(const StateKey& key, const ScriptingArguments& arguments, int message, bool stateMessage);

    Object* m_Owner = nullptr;
    Playable* m_ControllerPlayable = nullptr;
    IStateMachineBehaviourSender* m_Sender;
};
