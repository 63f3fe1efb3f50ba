// The node that runs one controller asset (an AnimatorController or an
// override of one) for an Animator or a script's graph: it owns the run-time
// memories of the controller's state machines (input, memory, workspace),
// keeps a layer mixer as its input whose per-layer records (weight, additive
// and root-motion flags, value mask) the owner and the frame update fill,
// advances the state machines once per frame and evaluates the result.
//
// Its subgraph: the layer mixer, one motion-set mixer per layer with two
// inputs (the current state and, in a transition, the next), and below them
// the states' subtrees, which the state machines make, rewire and weight
// every frame through the nodes' state machine face: a mixer per state with
// one clip node per leaf of its tree, or a pose node that holds the layer's
// last pose. The nodes evaluate the pose themselves.
//
// It also answers the parameter, layer and state queries of a running
// controller and takes requests to jump to a state. Everything but
// ProcessAnimation and PreProcessAnimation runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Animator/Animator/AnimatorControllerParameter.h"
#include "Runtime/Animator/StateMachineBehaviourPlayer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"

// GetSetValueResult: the result bits of a parameter access.
enum GetSetValueResult
{
    kGetSetSuccess = 1,
    kGetSetTypeMismatch = 2,
    kGetSetParameterMissing = 4,
    kGetSetNotInitialized = 8,
    kGetSetParameterControlledByCurve = 16,
    kGetSetNoPlayable = 64
};

enum StateInfoIndex
{
    kCurrentState = 0,
    kNextState = 1,
    kExitState = 2
};

struct AnimatorTransitionInfo
{
    int32_t fullPathHash = 0;
    int32_t userNameHash = 0;
    int32_t nameHash = 0;
    float normalizedTime = 0.0f;
    bool anyState = false;
    int32_t transitionType = 0;
};

// The second base is what its behaviour player reads of it: whether the
// memory still exists, the behaviour instances and the controller's index
// from states to behaviours.
class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    struct Memory
    {
        kinetra::animation::ControllerConstant* m_ControllerConstant = nullptr;
        kinetra::animation::ControllerInput* m_ControllerInput = nullptr;
        kinetra::animation::ControllerMemory* m_ControllerMemory = nullptr;
        kinetra::animation::ControllerWorkspace* m_ControllerWorkspace = nullptr;
        // 0 while the memory is made of separate blocks; else the bytes of
        // the one block a playback copy holds it in.
        uint32_t m_ControllerMemorySize = 0;
        void Reset(kinetra::memory::Allocator& alloc);
    };

    AnimatorControllerPlayable();
    explicit AnimatorControllerPlayable(MonoObject* instance);
    ~AnimatorControllerPlayable() override;

    // ---- The controller and its memories ----
    // The same controller again does nothing; another rebuilds everything.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    // An override of the controller played: the memories stay.
    void SetOverrideController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetAnimatorController() const;
    void RebuildMemory();
    void GenerateGraph();
    void ClearMemory();
    bool IsInitialized() const override { return m_Memory.m_ControllerMemory != nullptr; }

    const kinetra::animation::ControllerConstant* GetControllerConstant() const { return m_Memory.m_ControllerConstant; }
    kinetra::animation::ControllerInput* GetControllerInput() const { return m_Memory.m_ControllerInput; }
    kinetra::animation::ControllerMemory* GetControllerMemory() const { return m_Memory.m_ControllerMemory; }
    kinetra::animation::ControllerWorkspace* GetControllerWorkspace() const { return m_Memory.m_ControllerWorkspace; }
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    // The motion-set mixer of a layer; null for a layer that does not exist
    // or has none.
    AnimationMixerPlayable* GetStateMachineMixer(int layer) const;

    // ---- Frames ----
    // The director's tick: the state machines advance by the frame's step,
    // not while a recording plays back (unless forced).
    void PrepareFrame(const FrameData& frame, Playable* parent) override;
    void PrepareFrame(const FrameData& frame, Playable* parent, bool force);
    void UpdateGraph(float deltaTime);
    // 1 (the first evaluation ran) becomes 2; 0 and 2 stay.
    void ClearFirstEvaluationFlag();

    // ---- The animation node ----
    void DeallocateResources() override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          const AnimationPlayableEvaluationOutput& output) override;
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, kinetra::animation::AnimationNodeState* state) override;
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events) override;
    void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables) override;
    void AddObjectUser(UserList& users) override;
    Object* GetAsset() override;
    void Destroy(kinetra::memory::Allocator& alloc) override;
    // Drops the subgraph's evaluation memory (kept layer states, blend
    // scratch, clip bindings) and the allocated state, keeping the memories
    // and the states: the next allocation makes them again for a new value
    // layout.
    void ResetEvaluation();

    // ---- Parameters ----
    int SetFloat(int id, float value) override;
    int GetFloat(int id, float& value) override;
    int SetInteger(int id, int value) override;
    int GetInteger(int id, int& value) override;
    int SetBool(int id, bool value) override;
    int GetBool(int id, bool& value) override;
    int ResetTrigger(int id) override;
    int SetTrigger(int id) override;
    bool HasParameter(int id) const;
    int ParameterControlledByCurve(int id) const;
    dynamic_array<AnimatorControllerParameter> GetParameters() const;
    // Logs, for each bit of the result in the order 2, 4, 8, 16, its warning.
    void ValidateParameterString(int result, const std::string& name) const;
    void ValidateParameterID(int result, int id) const;

    // ---- Layers ----
    int GetLayerCount() const;
    bool ValidateLayerIndex(int layer) const;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(const std::string& name) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    const kinetra::animation::LayerConstant* GetLayerConstant(int layer) const;

    // ---- States ----
    bool IsInTransition(int layer) const;
    bool IsInTransitionInternal(int layer) const;
    bool GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const;
    bool GetAnimatorStateInfoFromStateIndex(int layer, int stateIndex, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    bool GetAnimatorClipInfo(int layer, bool current, dynamic_array<AnimatorClipInfo>& clips) const;
    bool HasState(int layer, int stateID) const;
    std::string GetAnimatorStateName(int layer, bool current) const;
    std::string ResolveHash(int hash) const;
    const kinetra::statemachine::StateMachineConstant* GetStateMachineConstant(int layer) const;
    kinetra::statemachine::StateMachineMemory* GetStateMachineMemory(int layer) const;
    void GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime);
    void GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration, float transitionTime);

    // ---- State machine behaviours ----
    // Once per controller: the owner's own instances of the controller's
    // behaviours (a clone each, hide flags 61, or the controller's instance
    // of a class shared between Animators), then the inputs'.
    void SetupStateMachineBehaviours(Object* owner) override;
    // Destroys the clones (shared instances stay) and empties the list.
    void CleanupStateMachineBehaviours() override;
    // The first behaviour, in list order, of the class or a subclass; null
    // when none.
    MonoBehaviour* GetBehaviour(MonoClass* klass) const;
    StateMachineBehaviourVector GetBehaviours(MonoClass* klass) const;
    bool HasStateMachineBehaviour() const override { return !m_StateMachineBehaviours.empty(); }
    const StateMachineBehaviourVector& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override;
    // One state message to the behaviours of the state on the layer.
    bool FireStateBehaviour(const AnimatorStateInfo& info, int layer, int message);

    // ---- Recording ----
    // Turns the memory into one block (once) from the allocator.
    void PrepareForPlayback(kinetra::memory::Allocator& alloc);
    // Installs a recorded memory and tears the states down; the next
    // evaluation rebuilds them from it.
    void SetRecorderData(kinetra::animation::ControllerMemory* recorded, kinetra::memory::Allocator& alloc);
    kinetra::animation::ControllerMemory* GetRecorderData() const { return m_Memory.m_ControllerMemory; }

private:
    // The layer mixer GenerateGraph made (null once torn down).
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    struct MixerTableEntry
    {
        kinetra::statemachine::StatePlayable** mixers;
        uint32_t count;
    };
    void SetInitialValues();
    void ReleaseMixerTable();
    void TearDownGraph();
    void DestroyOrphanedLayerMixer();
    int SetValue(int id, uint32_t type, float f, int i, bool b);
    int GetValue(int id, uint32_t type, float* f, int* i, bool* b) const;
    bool ValidateGoToState(int& layer, int stateID) const;

    PPtr<RuntimeAnimatorController> m_Controller;
    Memory m_Memory;
    MixerTableEntry* m_StateMachineMixers;
    uint32_t m_StateMachineMixerCount;
    int32_t m_LastFrameID;
    StateMachineBehaviourVector m_StateMachineBehaviours{kMemAnimation};
    // The controller the behaviour instances were made for.
    int32_t m_BehavioursControllerID = 0;
    StateMachineBehaviourPlayer m_BehaviourPlayer;
    // Makes the states' nodes from this node's allocator.
    AnimationStatePlayableFactory m_PlayableFactory;
};
