#include "Runtime/Animator/AnimatorControllerPlayable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/AnimationRuntime/Memory/InPlaceAllocator.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimationSetMemory.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"

using kinetra::animation::AnimationNodeState;
using kinetra::statemachine::StateClipPlayable;
using kinetra::statemachine::StatePlayable;

namespace
{
bool IsBoolType(uint32_t type)
{
    return type == kinetra::kBoolType || type == kinetra::kTriggerType;
}

// The position of the parameter in the constant's value list; -1 when none.
int32_t ParameterPosition(const kinetra::ValueArrayConstant* values, int id)
{
    return kinetra::FindValueIndex(values, static_cast<uint32_t>(id));
}

void WarningWithContext(const std::string& message, int context)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kWarning, context);
}
}  // namespace

// ---------------------------------------------------------------------------
// Memories

void AnimatorControllerPlayable::Memory::Reset(kinetra::memory::Allocator& alloc)
{
    kinetra::animation::DestroyControllerInput(m_ControllerInput, alloc);
    if (m_ControllerMemorySize != 0)
        alloc.Deallocate(m_ControllerMemory);
    else
        kinetra::animation::DestroyControllerMemory(m_ControllerMemory, alloc);
    kinetra::animation::DestroyControllerWorkspace(m_ControllerWorkspace, alloc);
    m_ControllerConstant = nullptr;
    m_ControllerInput = nullptr;
    m_ControllerMemory = nullptr;
    m_ControllerWorkspace = nullptr;
    m_ControllerMemorySize = 0;
}

AnimatorControllerPlayable::AnimatorControllerPlayable() : m_BehaviourPlayer(this)
{
    SetInitialValues();
}

AnimatorControllerPlayable::AnimatorControllerPlayable(MonoObject* instance) : AnimationPlayable(instance), m_BehaviourPlayer(this)
{
    SetInitialValues();
}

void AnimatorControllerPlayable::SetInitialValues()
{
    m_StateMachineMixers = nullptr;
    m_StateMachineMixerCount = 0;
    m_LastFrameID = std::numeric_limits<int32_t>::max();
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // A node destroyed while it still holds its memories (a script graph's
    // node released without its owner's teardown) must not leak them.
    DestroyScratch();
    ReleaseMixerTable();
    m_Memory.Reset(m_Allocator);
}

void AnimatorControllerPlayable::Destroy(kinetra::memory::Allocator& alloc)
{
    ReleaseMixerTable();
    AnimationPlayable::Destroy(alloc);
}

RuntimeAnimatorController* AnimatorControllerPlayable::GetAnimatorController() const
{
    return m_Controller;
}

Object* AnimatorControllerPlayable::GetAsset()
{
    return GetAnimatorController();
}

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    RebuildMemory();
}

void AnimatorControllerPlayable::SetOverrideController(RuntimeAnimatorController* controller)
{
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    GenerateGraph();
}

void AnimatorControllerPlayable::ReleaseMixerTable()
{
    for (uint32_t i = 0; i < m_StateMachineMixerCount; ++i)
    {
        MixerTableEntry& entry = m_StateMachineMixers[i];
        for (uint32_t k = 0; k < entry.count; ++k)
            StatePlayable::DestroyRecursive(entry.mixers[k], m_Allocator);
        m_Allocator.Deallocate(entry.mixers);
    }
    m_Allocator.Deallocate(m_StateMachineMixers);
    m_StateMachineMixers = nullptr;
    m_StateMachineMixerCount = 0;
}

void AnimatorControllerPlayable::ClearMemory()
{
    m_Memory.Reset(m_Allocator);
    ReleaseMixerTable();
}

void AnimatorControllerPlayable::RebuildMemory()
{
    // The behaviour instances belong to the controller they were made for:
    // kept past a change of controller, they would stop the next one's from
    // being set up and take its messages by its indices. (The Animator
    // unbinds its playable before it switches controllers, so its own
    // clean-up does not reach them.)
    if (!m_StateMachineBehaviours.empty() && m_Controller.GetInstanceID() != m_BehavioursControllerID)
        CleanupStateMachineBehaviours();
    ClearMemory();
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (controller != nullptr)
    {
        const kinetra::animation::ControllerConstant* constant = controller->GetAsset();
        m_Memory.m_ControllerConstant = const_cast<kinetra::animation::ControllerConstant*>(constant);
        if (constant == nullptr)
            return;
        m_Memory.m_ControllerInput = kinetra::animation::CreateControllerInput(constant, m_Allocator);
        m_Memory.m_ControllerMemory = kinetra::animation::CreateControllerMemory(constant, m_Allocator);
        m_Memory.m_ControllerWorkspace = kinetra::animation::CreateControllerWorkspace(constant, m_Allocator);
        if (m_Memory.m_ControllerInput == nullptr || m_Memory.m_ControllerMemory == nullptr || m_Memory.m_ControllerWorkspace == nullptr)
        {
            m_Memory.Reset(m_Allocator);
            return;
        }
    }
    GenerateGraph();
}

void AnimatorControllerPlayable::TearDownGraph()
{
    m_LayerMixer = nullptr;
    for (int port = GetInputCount() - 1; port >= 0; --port)
    {
        AnimationPlayable* node = GetAnimationInput(port);
        if (node == nullptr)
            continue;
        DisconnectNoTopologyChange(this, port);
        node->DeallocateResources();
        node->DestroyRecursive(m_Allocator);
    }
}

void AnimatorControllerPlayable::GenerateGraph()
{
    TearDownGraph();
    RuntimeAnimatorController* controller = GetAnimatorController();
    const kinetra::animation::ControllerConstant* constant = controller != nullptr ? controller->GetAsset() : nullptr;
    if (constant == nullptr)
        return;
    AnimationLayerMixerPlayable* mixer = AnimationPlayable::Create<AnimationLayerMixerPlayable>(m_Allocator);
    if (mixer == nullptr)
        return;
    ConnectNoTopologyChange(mixer, this, 0, GetInputCount() > 0 ? 0 : -1);
    m_LayerMixer = mixer;

    if (m_StateMachineMixers == nullptr && constant->m_StateMachineCount > 0)
    {
        const uint32_t count = constant->m_StateMachineCount;
        m_StateMachineMixers = static_cast<MixerTableEntry*>(m_Allocator.Allocate(sizeof(MixerTableEntry) * count, alignof(MixerTableEntry)));
        if (m_StateMachineMixers == nullptr)
            return;
        for (uint32_t i = 0; i < count; ++i)
            m_StateMachineMixers[i] = MixerTableEntry{nullptr, 0};
        m_StateMachineMixerCount = count;
    }
    for (uint32_t i = 0; i < m_StateMachineMixerCount; ++i)
    {
        MixerTableEntry& entry = m_StateMachineMixers[i];
        for (uint32_t k = 0; k < entry.count; ++k)
            StatePlayable::DestroyRecursive(entry.mixers[k], m_Allocator);
        m_Allocator.Deallocate(entry.mixers);
        entry = MixerTableEntry{nullptr, 0};
        const kinetra::statemachine::StateMachineConstant* machine = constant->m_StateMachineArray.Get()[i].Get();
        const uint32_t motionSets = machine != nullptr ? machine->m_MotionSetCount : 0;
        if (motionSets == 0)
            continue;
        entry.mixers = static_cast<StatePlayable**>(m_Allocator.Allocate(sizeof(StatePlayable*) * motionSets, alignof(StatePlayable*)));
        if (entry.mixers == nullptr)
            continue;
        std::fill(entry.mixers, entry.mixers + motionSets, nullptr);
        entry.count = motionSets;
    }
    for (uint32_t layer = 0; layer < constant->m_LayerCount; ++layer)
    {
        mixer->SetInputConnection(nullptr, -1);
        const kinetra::animation::LayerConstant* layerConstant = constant->m_LayerArray.Get()[layer].Get();
        if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= m_StateMachineMixerCount)
            continue;
        MixerTableEntry& entry = m_StateMachineMixers[layerConstant->m_StateMachineIndex];
        const uint32_t motionSet = layerConstant->m_StateMachineMotionSetIndex;
        if (motionSet >= entry.count || entry.mixers[motionSet] != nullptr)
            continue;
        kinetra::statemachine::StateMixerPlayable* motionSetMixer = kinetra::statemachine::StateMixerPlayable::Create(m_Allocator);
        if (motionSetMixer == nullptr)
            continue;
        motionSetMixer->Connect(nullptr, -1);
        motionSetMixer->Connect(nullptr, -1);
        motionSetMixer->SetInputWeight(0, 1.0f);
        motionSetMixer->SetInputWeight(1, 1.0f);
        entry.mixers[motionSet] = motionSetMixer;
    }
    mixer->ClearNeedsBindingRebuilded();
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    if (GetInputCount() == 0)
        return nullptr;
    // The mixer made with the graph, found without a cast while it still
    // feeds input 0 (the evaluation asks for it several times per frame).
    if (m_LayerMixer != nullptr && GetInput(0) == static_cast<Playable*>(m_LayerMixer))
        return m_LayerMixer;
    return dynamic_cast<AnimationLayerMixerPlayable*>(GetAnimationInput(0));
}

StatePlayable* AnimatorControllerPlayable::GetStateMachineMixer(int layer) const
{
    const kinetra::animation::LayerConstant* layerConstant = GetLayerConstant(layer);
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= m_StateMachineMixerCount)
        return nullptr;
    const MixerTableEntry& entry = m_StateMachineMixers[layerConstant->m_StateMachineIndex];
    return layerConstant->m_StateMachineMotionSetIndex < entry.count ? entry.mixers[layerConstant->m_StateMachineMotionSetIndex] : nullptr;
}

const kinetra::animation::LayerConstant* AnimatorControllerPlayable::GetLayerConstant(int layer) const
{
    const kinetra::animation::ControllerConstant* constant = m_Memory.m_ControllerConstant;
    if (constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= constant->m_LayerCount)
        return nullptr;
    return constant->m_LayerArray.Get()[layer].Get();
}

// ---------------------------------------------------------------------------
// Frames

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame, Playable* parent)
{
    PrepareFrame(frame, parent, false);
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame, Playable*, bool force)
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (controller == nullptr || GetInputCount() == 0 || GetInput(0) == nullptr || m_Memory.m_ControllerMemory == nullptr)
        return;
    if (controller->GetAsset() != m_Memory.m_ControllerConstant)
    {
        RebuildMemory();
        if (m_Memory.m_ControllerMemory == nullptr)
            return;
    }
    kinetra::animation::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    if (!force && memory.m_InPlayback)
        return;
    const float delta = static_cast<float>(frame.m_Time - frame.m_LastTime);
    if (memory.m_FirstEval == 0 && delta != 0.0f)
        memory.m_FirstEval = 1;
    UpdateGraph(delta);
    m_LastFrameID = static_cast<int32_t>(frame.m_FrameID);
}

void AnimatorControllerPlayable::UpdateGraph(float deltaTime)
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    const kinetra::animation::ControllerConstant* constant = controller != nullptr ? controller->GetAsset() : nullptr;
    if (constant == nullptr || m_Memory.m_ControllerMemory == nullptr || constant != m_Memory.m_ControllerConstant)
        return;
    kinetra::animation::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    kinetra::animation::ControllerWorkspace& workspace = *m_Memory.m_ControllerWorkspace;
    kinetra::animation::ControllerInput& controllerInput = *m_Memory.m_ControllerInput;
    const kinetra::ValueArrayConstant* values = constant->m_Values.Get();
    kinetra::ValueArray* parameters = memory.m_Values.Get();
    VezodEngine::Animation::AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    if (workspace.m_ParameterFlagCount > 0)
        std::memset(workspace.m_ParameterFlags, 0, workspace.m_ParameterFlagCount);
    workspace.m_IKOnFeet = false;

    for (uint32_t i = 0; i < constant->m_StateMachineCount && i < workspace.m_MachineCount; ++i)
    {
        const kinetra::statemachine::StateMachineConstant* machine = constant->m_StateMachineArray.Get()[i].Get();
        if (machine == nullptr || workspace.m_MachineOutputs[i] == nullptr || workspace.m_MachineWorkspaces[i] == nullptr)
            continue;
        float* timing = workspace.m_MotionSetScratch;
        for (uint32_t k = 0; k < workspace.m_MotionSetCount; ++k)
            timing[k] = 0.0f;
        int32_t ownLayer = -1;
        kinetra::statemachine::GotoStateInfo* request = nullptr;
        for (uint32_t h = 0; h < constant->m_LayerCount; ++h)
        {
            const kinetra::animation::LayerConstant* layer = constant->m_LayerArray.Get()[h].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != i || layer->m_StateMachineMotionSetIndex >= workspace.m_MotionSetCount)
                continue;
            if (layer->m_StateMachineMotionSetIndex == 0)
            {
                timing[0] = 1.0f;
                ownLayer = static_cast<int32_t>(h);
                request = h < controllerInput.m_LayerCount ? &controllerInput.m_GotoRequests.Get()[h] : nullptr;
            }
            else
            {
                const float weight = h < memory.m_LayerCount ? memory.m_LayerWeights.Get()[h] : 0.0f;
                timing[layer->m_StateMachineMotionSetIndex] = layer->m_SyncedLayerAffectsTiming ? weight : 0.0f;
            }
        }
        kinetra::statemachine::StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_ClipOverrides = nullptr;
        input.m_AnimationSet = bindings != nullptr ? bindings->animationSet : nullptr;
        input.m_SpeedMultiplier = controllerInput.m_Speed;
        input.m_Values = parameters;
        input.m_MotionSetWeights = timing;
        input.m_GotoStateInfo = request;
        input.m_FirstEvaluation = memory.m_FirstEval;
        input.m_BehaviourPlayer = &m_BehaviourPlayer;
        input.m_LayerIndex = ownLayer;
        input.m_Allocator = &m_Allocator;
        kinetra::statemachine::StateMachineWorkspace& machineWorkspace = *workspace.m_MachineWorkspaces[i];
        machineWorkspace.m_ValuesConstant = values;
        machineWorkspace.m_TriggerResetFlags = reinterpret_cast<bool*>(workspace.m_ParameterFlags);
        kinetra::statemachine::StateMachineOutput& output = *workspace.m_MachineOutputs[i];
        output.m_MotionSetMixers = i < m_StateMachineMixerCount ? m_StateMachineMixers[i].mixers : nullptr;
        kinetra::statemachine::StateMachineMemory& machineMemory = *memory.m_StateMachineMemory.Get()[i].Get();
        kinetra::statemachine::EvaluateStateMachine(*machine, input, output, machineMemory, machineWorkspace);
        // A behaviour that took the Animator's controller away ends the frame:
        // what follows would write into memories about to go.
        if (kinetra::statemachine::IsDisabled(input))
            return;
        workspace.m_IKOnFeet = output.m_IKOnFeet;
    }

    // Triggers a transition consumed go back to false.
    if (values != nullptr && parameters != nullptr)
        for (uint32_t v = 0; v < values->m_Count; ++v)
        {
            const kinetra::ValueConstant& value = values->m_ValueArray[v];
            if (IsBoolType(value.m_Type) && value.m_Index < workspace.m_ParameterFlagCount && value.m_Index < parameters->m_BoolCount &&
                workspace.m_ParameterFlags[value.m_Index] != 0)
                parameters->m_BoolValues[value.m_Index] = false;
        }

    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    for (uint32_t h = 0; mixer != nullptr && h < constant->m_LayerCount; ++h)
    {
        AnimationLayerMixerPlayable::LayerParameters* parameters = mixer->GetParameters(static_cast<int>(h));
        const kinetra::animation::LayerConstant* layer = constant->m_LayerArray.Get()[h].Get();
        if (parameters == nullptr || layer == nullptr)
            continue;
        float weight = 1.0f;
        if (h != 0)
        {
            const kinetra::statemachine::StateMachineMemory* machine =
                layer->m_StateMachineIndex < memory.m_StateMachineCount ? memory.m_StateMachineMemory.Get()[layer->m_StateMachineIndex].Get() : nullptr;
            const float motionSetWeight = machine != nullptr && layer->m_StateMachineMotionSetIndex < machine->m_MotionSetCount
                                              ? machine->m_MotionSetAutoWeightArray.Get()[layer->m_StateMachineMotionSetIndex]
                                              : 0.0f;
            weight = motionSetWeight * (h < memory.m_LayerCount ? memory.m_LayerWeights.Get()[h] : 0.0f);
        }
        parameters->weight = weight;
        parameters->additive = layer->m_LayerBlendingMode == 1;
    }
}

void AnimatorControllerPlayable::ClearFirstEvaluationFlag()
{
    if (GetAnimatorController() != nullptr && m_Memory.m_ControllerMemory != nullptr && m_Memory.m_ControllerMemory->m_FirstEval == 1)
        m_Memory.m_ControllerMemory->m_FirstEval = 2;
}

// ---------------------------------------------------------------------------
// State machine behaviours

void AnimatorControllerPlayable::SetupStateMachineBehaviours(Object* owner)
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (controller == nullptr || !m_StateMachineBehaviours.empty())
        return;
    const StateMachineBehaviourVector& references = controller->GetBehaviours();
    m_StateMachineBehaviours.reserve(references.size());
    m_BehavioursControllerID = controller->GetInstanceID();
    m_BehaviourPlayer.Setup(owner, this);
    for (size_t i = 0; i < references.size(); ++i)
    {
        MonoBehaviour* behaviour = references[i];
        if (behaviour == nullptr || behaviour->GetClass() == nullptr)
            continue;
        if (behaviour->IsSharedBetweenAnimators())
        {
            m_StateMachineBehaviours.push_back(references[i]);
            continue;
        }
        Object* clone = CloneObject(*behaviour);
        MonoBehaviour* cloned = clone != nullptr && clone->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(clone) : nullptr;
        m_StateMachineBehaviours.push_back(PPtr<MonoBehaviour>(cloned));
        if (clone != nullptr)
            clone->SetHideFlags(61);
    }
    AnimationPlayable::SetupStateMachineBehaviours(owner);
}

void AnimatorControllerPlayable::CleanupStateMachineBehaviours()
{
    // Taken out of the member first: destroying a clone runs its script's
    // OnDestroy, which may reach this playable again.
    StateMachineBehaviourVector behaviours(kMemAnimation);
    behaviours.swap(m_StateMachineBehaviours);
    for (size_t i = 0; i < behaviours.size(); ++i)
    {
        MonoBehaviour* behaviour = behaviours[i];
        if (behaviour != nullptr && behaviour->GetClass() != nullptr && !behaviour->IsSharedBetweenAnimators())
            DestroyObjectHighLevel(behaviour);
    }
    behaviours.clear_dealloc();
}

MonoBehaviour* AnimatorControllerPlayable::GetBehaviour(MonoClass* klass) const
{
    for (size_t i = 0; i < m_StateMachineBehaviours.size(); ++i)
    {
        MonoBehaviour* behaviour = m_StateMachineBehaviours[i];
        if (behaviour != nullptr && behaviour->GetClass() != nullptr && scripting_class_is_subclass_of(behaviour->GetClass(), klass))
            return behaviour;
    }
    return nullptr;
}

StateMachineBehaviourVector AnimatorControllerPlayable::GetBehaviours(MonoClass* klass) const
{
    StateMachineBehaviourVector found(kMemAnimation);
    for (size_t i = 0; i < m_StateMachineBehaviours.size(); ++i)
    {
        MonoBehaviour* behaviour = m_StateMachineBehaviours[i];
        if (behaviour != nullptr && behaviour->GetClass() != nullptr && scripting_class_is_subclass_of(behaviour->GetClass(), klass))
            found.push_back(m_StateMachineBehaviours[i]);
    }
    return found;
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription() const
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    return controller != nullptr ? &controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

bool AnimatorControllerPlayable::FireStateBehaviour(const AnimatorStateInfo& info, int layer, int message)
{
    return m_BehaviourPlayer.FireStateBehaviour(info, layer, message);
}

// ---------------------------------------------------------------------------
// Evaluation

void AnimatorControllerPlayable::DestroyScratch()
{
    for (AnimationNodeState* state : m_Scratch.kept)
        kinetra::animation::DestroyAnimationNodeState(state, m_Allocator);
    m_Scratch.kept.clear_dealloc();
    kinetra::animation::DestroyAnimationNodeState(m_Scratch.layer, m_Allocator);
    kinetra::animation::DestroyAnimationNodeState(m_Scratch.state, m_Allocator);
    kinetra::animation::DestroyAnimationNodeState(m_Scratch.clip, m_Allocator);
    kinetra::DestroyValueArrayWeight(m_Scratch.layerWeights, m_Allocator);
    kinetra::DestroyValueArrayWeight(m_Scratch.stateWeights, m_Allocator);
    kinetra::DestroyValueArray(m_Scratch.start, m_Allocator);
    kinetra::DestroyValueArray(m_Scratch.stop, m_Allocator);
    m_Scratch.layer = m_Scratch.state = m_Scratch.clip = nullptr;
    m_Scratch.layerWeights = m_Scratch.stateWeights = nullptr;
    m_Scratch.start = m_Scratch.stop = nullptr;
}

void AnimatorControllerPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_Allocated && constant.valuesConstant != nullptr)
    {
        const kinetra::ValueArrayConstant& layout = *constant.valuesConstant;
        const bool motion = constant.genericRootMotion || constant.human;
        const bool human = constant.human;
        m_Scratch.motion = motion;
        m_Scratch.human = human;
        const uint32_t layers = m_Memory.m_ControllerConstant != nullptr ? m_Memory.m_ControllerConstant->m_LayerCount : 0;
        bool ok = m_Scratch.kept.reserve(layers);
        for (uint32_t i = 0; ok && i < layers; ++i)
        {
            AnimationNodeState* state = kinetra::animation::CreateAnimationNodeState(layout, motion, human, false, m_Allocator);
            ok = state != nullptr;
            if (ok)
            {
                if (constant.defaultValues != nullptr)
                    kinetra::ValueArrayCopy(*constant.defaultValues, *state->m_Values);
                m_Scratch.kept.push_back(state);
            }
        }
        m_Scratch.layer = kinetra::animation::CreateAnimationNodeState(layout, motion, human, false, m_Allocator);
        m_Scratch.state = kinetra::animation::CreateAnimationNodeState(layout, motion, human, false, m_Allocator);
        m_Scratch.clip = kinetra::animation::CreateAnimationNodeState(layout, motion, human, false, m_Allocator);
        m_Scratch.layerWeights = kinetra::CreateValueArrayWeight(&layout, m_Allocator);
        m_Scratch.stateWeights = kinetra::CreateValueArrayWeight(&layout, m_Allocator);
        m_Scratch.start = kinetra::CreateValueArray(&layout, m_Allocator);
        m_Scratch.stop = kinetra::CreateValueArray(&layout, m_Allocator);
        if (!ok || m_Scratch.layer == nullptr || m_Scratch.state == nullptr || m_Scratch.clip == nullptr || m_Scratch.layerWeights == nullptr ||
            m_Scratch.stateWeights == nullptr || m_Scratch.start == nullptr || m_Scratch.stop == nullptr)
            DestroyScratch();
    }
    m_Allocated = true;
}

void AnimatorControllerPlayable::ResetEvaluation()
{
    DestroyScratch();
    m_Allocated = false;
}

void AnimatorControllerPlayable::DeallocateResources()
{
    DestroyScratch();
    if (m_Allocated && GetAnimatorController() != nullptr)
    {
        m_Controller = PPtr<RuntimeAnimatorController>();
        RebuildMemory();
    }
    AnimationPlayable::DeallocateResources();
}

void AnimatorControllerPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, AnimationNodeState* state)
{
    m_NeedsBindingRebuilded = false;
    if (AnimationLayerMixerPlayable* mixer = GetLayerMixer())
        mixer->PreProcessAnimation(constant, state);
}

namespace
{
// Blends one more input into an accumulator: values by their masks, the
// motion and the human pose by the weight.
void BlendNode(AnimationNodeState& accumulator, kinetra::ValueArrayWeight& weights, const AnimationNodeState& input, float weight, bool motion,
               bool human)
{
    kinetra::ValueArrayBlendNode(*accumulator.m_Values, weights, *accumulator.m_ValuesMask, *input.m_Values, *input.m_ValuesMask, weight);
    static const kinetra::human::HumanPoseMask kFull = kinetra::human::FullBodyMask();
    if (accumulator.m_Motion != nullptr && input.m_Motion != nullptr)
        kinetra::animation::MotionOutputBlendNode(*accumulator.m_Motion, *input.m_Motion, weight, motion, human, kFull);
    if (human && accumulator.m_HumanPose != nullptr && input.m_HumanPose != nullptr)
        kinetra::human::HumanPoseBlendNode(*accumulator.m_HumanPose, *input.m_HumanPose, weight);
}

void BlendBegin(AnimationNodeState& accumulator, kinetra::ValueArrayWeight& weights, bool motion, bool human)
{
    kinetra::ValueArrayBlendBegin(*accumulator.m_ValuesMask);
    kinetra::SetValueWeight(weights, 0.0f);
    if (accumulator.m_Motion != nullptr)
        kinetra::animation::MotionOutputBlendBegin(*accumulator.m_Motion, motion, human);
    if (human && accumulator.m_HumanPose != nullptr)
        kinetra::human::HumanPoseBlendBegin(*accumulator.m_HumanPose);
}

void BlendEnd(AnimationNodeState& accumulator, const kinetra::ValueArrayWeight& weights, float weightSum, const kinetra::ValueArray* defaults,
              bool motion, bool human)
{
    kinetra::ValueArrayBlendEnd(*accumulator.m_Values, *accumulator.m_ValuesMask, weights, defaults);
    static const kinetra::human::HumanPoseMask kFull = kinetra::human::FullBodyMask();
    if (accumulator.m_Motion != nullptr)
        kinetra::animation::MotionOutputBlendEnd(*accumulator.m_Motion, motion, human, kFull, weightSum);
    if (human && accumulator.m_HumanPose != nullptr)
        kinetra::human::HumanPoseBlendEnd(*accumulator.m_HumanPose, weightSum);
}
}  // namespace

void AnimatorControllerPlayable::EvaluateClip(const StateClipPlayable& clip, int layer, const AnimationPlayableEvaluationConstant& constant,
                                              const AnimationPlayableEvaluationInput& input, AnimationNodeState& out)
{
    kinetra::SetValueMask(*out.m_ValuesMask, false);
    if (out.m_Motion != nullptr)
        kinetra::animation::MotionOutputClear(*out.m_Motion);
    if (out.m_HumanPose != nullptr)
        kinetra::human::HumanPoseClear(*out.m_HumanPose);
    const kinetra::animation::AnimationSetClip* entry = clip.GetClip();
    const int32_t index = kinetra::animation::FindClipIndex(constant.animationSet, entry);
    kinetra::animation::AnimationSetMemory* setMemory = constant.animationSetMemory;
    if (index < 0 || setMemory == nullptr || static_cast<uint32_t>(index) >= setMemory->m_ClipCount || entry->m_Clip == nullptr)
        return;
    kinetra::animation::ClipMemory* clipMemory = setMemory->m_ClipMemory[index];
    const kinetra::animation::ClipMuscleConstant* muscle = entry->m_Clip->GetRuntimeAsset();
    if (clipMemory == nullptr || muscle == nullptr || muscle->m_Clip.IsNull() || setMemory->m_ClipOutput == nullptr)
        return;

    // The state machine gives the clip's times in seconds of its average
    // duration; the clip functions take them in cycles.
    const float length = entry->m_AverageDuration;
    kinetra::animation::ClipMuscleInput muscleInput;
    muscleInput.m_Time = length != 0.0f ? clip.GetClipTime() / length : 0.0f;
    muscleInput.m_PreviousTime = length != 0.0f ? clip.GetPreviousClipTime() / length : 0.0f;
    if (const kinetra::animation::AvatarInput* avatarInput = input.avatarInput)
    {
        muscleInput.m_TargetIndex = std::min(std::max(avatarInput->m_TargetIndex, 0), 5);
        muscleInput.m_TargetTime = avatarInput->m_TargetTime;
    }
    muscleInput.m_Speed = clip.m_Speed;
    muscleInput.m_Mirror = clip.m_Mirror;
    muscleInput.m_CycleOffset = clip.m_CycleOffset;

    float position = 0.0f;
    float cycles = 0.0f;
    const float clipTime = kinetra::animation::ComputeClipTime(muscleInput.m_Time, muscle->m_StartTime, muscle->m_StopTime,
                                                               muscle->m_CycleOffset + clip.m_CycleOffset, muscle->m_LoopTime, clip.m_Speed,
                                                               position, cycles, muscleInput.m_Time < 0.0f);
    kinetra::animation::ClipInput clipInput;
    clipInput.m_Time = clipTime;
    kinetra::animation::ClipOutput& sampled = *setMemory->m_ClipOutput;
    kinetra::animation::EvaluateClip(*muscle->m_Clip.Get(), clipInput, *clipMemory, sampled);

    if (constant.defaultValues != nullptr && constant.animationSet != nullptr)
    {
        kinetra::animation::ValuesFromClip(*constant.defaultValues, *muscle, sampled, entry->m_Bindings, constant.animationSet->m_IntegerStride,
                                           *out.m_Values, *out.m_ValuesMask, false);
        if (!clip.m_WriteDefaultValues)
        {
            // A state that writes no defaults keeps the layer's last values
            // where its clips animate nothing.
            if (static_cast<size_t>(layer) < m_Scratch.kept.size())
                kinetra::ValueArrayCopyInverseMask(*m_Scratch.kept[layer]->m_Values, *out.m_Values, *out.m_ValuesMask);
            kinetra::SetValueMask(*out.m_ValuesMask, true);
        }
        const bool loopBlend = muscle->m_LoopTime && muscle->m_LoopBlend;
        if ((input.additive || loopBlend) && m_Scratch.start != nullptr)
        {
            kinetra::animation::DeltasFromClip(*muscle, entry->m_Bindings, *out.m_ValuesMask, *m_Scratch.start, *m_Scratch.stop);
            if (input.additive)
                kinetra::ValueArraySub(*m_Scratch.start, *out.m_Values, *out.m_ValuesMask);
            if (loopBlend)
                kinetra::ValueArrayLoop(*m_Scratch.start, *m_Scratch.stop, *out.m_Values, position, *out.m_ValuesMask);
        }
    }
    if (constant.human && out.m_Motion != nullptr && out.m_HumanPose != nullptr)
    {
        kinetra::animation::EvaluateClipMusclePrevTime(*muscle, muscleInput, *out.m_Motion, *clipMemory);
        kinetra::animation::EvaluateClipMuscle(*muscle, muscleInput, sampled, *out.m_Motion, *out.m_HumanPose, *clipMemory);
    }
    else if (constant.genericRootMotion && out.m_Motion != nullptr)
        kinetra::animation::EvaluateClipRootMotionDeltaX(*muscle, muscleInput, *out.m_Motion, *clipMemory);
}

void AnimatorControllerPlayable::EvaluateState(const StatePlayable& state, int layer, const AnimationPlayableEvaluationConstant& constant,
                                               const AnimationPlayableEvaluationInput& input, AnimationNodeState& out)
{
    using kinetra::statemachine::kStateClipPlayable;
    using kinetra::statemachine::kStatePosePlayable;
    if (state.GetKind() == kStatePosePlayable)
    {
        // Nothing to play and no defaults to write: the layer's last pose.
        if (static_cast<size_t>(layer) < m_Scratch.kept.size())
            kinetra::animation::CopyAnimationNodeState(*m_Scratch.kept[layer], out);
        else
            kinetra::SetValueMask(*out.m_ValuesMask, false);
        return;
    }
    if (state.GetKind() == kStateClipPlayable)
    {
        EvaluateClip(static_cast<const StateClipPlayable&>(state), layer, constant, input, out);
        return;
    }
    // A state's mixer: one input per leaf of its tree, weighted by the tree.
    const uint32_t count = state.GetInputCount();
    int present = 0;
    uint32_t only = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (state.GetInput(i) != nullptr && state.GetInputWeight(i) > 0.0f)
        {
            ++present;
            only = i;
        }
    if (present == 0)
    {
        kinetra::SetValueMask(*out.m_ValuesMask, false);
        if (out.m_Motion != nullptr)
            kinetra::animation::MotionOutputClear(*out.m_Motion);
        if (out.m_HumanPose != nullptr)
            kinetra::human::HumanPoseClear(*out.m_HumanPose);
        return;
    }
    if (present == 1 && state.GetInputWeight(only) == 1.0f)
    {
        EvaluateState(*state.GetInput(only), layer, constant, input, out);
        return;
    }
    BlendBegin(out, *m_Scratch.stateWeights, m_Scratch.motion, m_Scratch.human);
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const StatePlayable* child = state.GetInput(i);
        const float weight = state.GetInputWeight(i);
        if (child == nullptr || !(weight > 0.0f))
            continue;
        EvaluateState(*child, layer, constant, input, *m_Scratch.clip);
        BlendNode(out, *m_Scratch.stateWeights, *m_Scratch.clip, weight, m_Scratch.motion, m_Scratch.human);
        sum += weight;
    }
    BlendEnd(out, *m_Scratch.stateWeights, sum, constant.defaultValues, m_Scratch.motion, m_Scratch.human);
}

void AnimatorControllerPlayable::EvaluateLayer(int layer, const AnimationPlayableEvaluationConstant& constant,
                                               const AnimationPlayableEvaluationInput& input, AnimationNodeState& out)
{
    const StatePlayable* mixer = GetStateMachineMixer(layer);
    const uint32_t count = mixer != nullptr ? mixer->GetInputCount() : 0;
    int present = 0;
    uint32_t only = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (mixer->GetInput(i) != nullptr && mixer->GetInputWeight(i) > 0.0f)
        {
            ++present;
            only = i;
        }
    if (present == 0)
    {
        kinetra::SetValueMask(*out.m_ValuesMask, false);
        if (out.m_Motion != nullptr)
            kinetra::animation::MotionOutputClear(*out.m_Motion);
        if (out.m_HumanPose != nullptr)
            kinetra::human::HumanPoseClear(*out.m_HumanPose);
        return;
    }
    if (present == 1 && mixer->GetInputWeight(only) == 1.0f)
    {
        EvaluateState(*mixer->GetInput(only), layer, constant, input, out);
        return;
    }
    // A transition: the current and the next state by their weights. The
    // state level's scratch is taken by each state in turn, so the states
    // are evaluated into the clip level's and blended here.
    AnimationNodeState& blended = *m_Scratch.state;
    kinetra::ValueArrayBlendBegin(*out.m_ValuesMask);
    kinetra::SetValueWeight(*m_Scratch.layerWeights, 0.0f);
    if (out.m_Motion != nullptr)
        kinetra::animation::MotionOutputBlendBegin(*out.m_Motion, m_Scratch.motion, m_Scratch.human);
    if (m_Scratch.human && out.m_HumanPose != nullptr)
        kinetra::human::HumanPoseBlendBegin(*out.m_HumanPose);
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const StatePlayable* state = mixer->GetInput(i);
        const float weight = mixer->GetInputWeight(i);
        if (state == nullptr || !(weight > 0.0f))
            continue;
        EvaluateState(*state, layer, constant, input, blended);
        BlendNode(out, *m_Scratch.layerWeights, blended, weight, m_Scratch.motion, m_Scratch.human);
        sum += weight;
    }
    BlendEnd(out, *m_Scratch.layerWeights, sum, constant.defaultValues, m_Scratch.motion, m_Scratch.human);
}

void AnimatorControllerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                                  const AnimationPlayableEvaluationInput& input,
                                                  const AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.nodeState;
    const kinetra::animation::ControllerConstant* controller = m_Memory.m_ControllerConstant;
    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    if (controller == nullptr || m_Memory.m_ControllerMemory == nullptr || mixer == nullptr || m_Scratch.layer == nullptr ||
        constant.defaultValues == nullptr || m_Scratch.kept.size() < controller->m_LayerCount)
        return;
    const bool motion = m_Scratch.motion;
    const bool human = m_Scratch.human;
    // In this pass a set output flag means "not written yet".
    kinetra::SetValueMask(*out.m_ValuesMask, true);
    bool first = true;
    for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
    {
        const AnimationLayerMixerPlayable::LayerParameters* parameters = mixer->GetParameters(static_cast<int>(i));
        const kinetra::animation::LayerConstant* layer = controller->m_LayerArray.Get()[i].Get();
        if (parameters == nullptr || layer == nullptr)
            continue;
        const float weight = i == 0 ? 1.0f : parameters->weight;
        // The negated test also skips a NaN weight.
        if (!(weight > 0.0f))
            continue;
        AnimationPlayableEvaluationInput layerInput = input;
        layerInput.additive = parameters->additive;
        AnimationNodeState& layerState = *m_Scratch.layer;
        EvaluateLayer(static_cast<int>(i), constant, layerInput, layerState);
        kinetra::animation::CopyAnimationNodeState(layerState, *m_Scratch.kept[i]);
        if (parameters->valueMask != nullptr)
            kinetra::AndValueMask(*layerState.m_ValuesMask, *parameters->valueMask);
        kinetra::ValueArrayAdd(*constant.defaultValues, *layerState.m_Values, *layerState.m_ValuesMask, weight, parameters->additive,
                               *out.m_Values, *out.m_ValuesMask);
        const kinetra::human::HumanPoseMask& bodyMask = layer->m_BodyMask;
        if (first)
        {
            if (out.m_Motion != nullptr && layerState.m_Motion != nullptr)
                *out.m_Motion = *layerState.m_Motion;
            if (human && out.m_HumanPose != nullptr)
                *out.m_HumanPose = *layerState.m_HumanPose;
            if (human && out.m_BaseHumanPose != nullptr)
                *out.m_BaseHumanPose = *layerState.m_HumanPose;
            first = false;
            continue;
        }
        if (out.m_Motion != nullptr && layerState.m_Motion != nullptr && (parameters->rootMotion || human))
            kinetra::animation::MotionAddOverrideLayer(*out.m_Motion, *layerState.m_Motion, weight, motion && parameters->rootMotion, human,
                                                       bodyMask);
        if (human && out.m_HumanPose != nullptr)
        {
            if (parameters->additive)
                kinetra::human::HumanPoseAddAdditiveLayer(*out.m_HumanPose, *layerState.m_HumanPose, weight, bodyMask);
            else
                kinetra::human::HumanPoseAddOverrideLayer(*out.m_HumanPose, *layerState.m_HumanPose, weight, bodyMask);
            // Only layers that move the body's root place it, unless every
            // layer is to (then no base pose is kept).
            if (out.m_BaseHumanPose != nullptr && bodyMask.test(0))
            {
                if (parameters->additive)
                    kinetra::human::HumanPoseAddAdditiveLayer(*out.m_BaseHumanPose, *layerState.m_HumanPose, weight, bodyMask);
                else
                    kinetra::human::HumanPoseAddOverrideLayer(*out.m_BaseHumanPose, *layerState.m_HumanPose, weight, bodyMask);
            }
        }
    }
    kinetra::InvertValueMask(*out.m_ValuesMask);
}

namespace
{
// The clip's window of the frame in seconds within the clip, as the clip
// playable gives it: an entered state's window opens just before its start.
void ClipEventWindow(const StateClipPlayable& clip, const kinetra::animation::ClipMuscleConstant* muscle, float length, AnimationClip& source,
                     float& time, float& lastTime)
{
    float start = 0.0f;
    float stop = source.GetLength();
    float cycleOffset = clip.m_CycleOffset;
    bool loop = false;
    if (muscle != nullptr)
    {
        start = muscle->m_StartTime;
        stop = muscle->m_StopTime;
        cycleOffset += muscle->m_CycleOffset;
        loop = muscle->m_LoopTime;
    }
    const float n = length != 0.0f ? clip.GetClipTime() / length : 0.0f;
    const float p = length != 0.0f ? clip.GetPreviousClipTime() / length : 0.0f;
    float u = 0.0f;
    float whole = 0.0f;
    time = kinetra::animation::ComputeClipTime(n, start, stop, cycleOffset, loop, clip.m_Speed, u, whole, n < 0.0f);
    lastTime = kinetra::animation::ComputeClipTime(p, start, stop, cycleOffset, loop, clip.m_Speed, u, whole, n < 0.0f);
    if ((clip.GetStateMachineMessage() & kinetra::statemachine::kOnStateEnter) != 0 && (time == start || lastTime == start))
        lastTime = start - 1e-6f;
}

void CollectStateEvents(const StatePlayable& state, float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    if (state.GetKind() == kinetra::statemachine::kStateClipPlayable)
    {
        const StateClipPlayable& clip = static_cast<const StateClipPlayable&>(state);
        const kinetra::animation::AnimationSetClip* entry = clip.GetClip();
        AnimationClip* source = entry != nullptr ? entry->m_Clip : nullptr;
        if (source == nullptr || source->GetEvents().empty() || !(weight > 0.0f))
            return;
        AnimationClipEventInfo info;
        info.clip = source;
        info.stateInfo.nameHash = static_cast<int32_t>(clip.m_StateNameID);
        info.stateInfo.pathHash = static_cast<int32_t>(clip.m_StatePathID);
        info.stateInfo.fullPathHash = static_cast<int32_t>(clip.m_StateFullPathID);
        info.stateInfo.normalizedTime = clip.m_NormalizedStateTime;
        info.stateInfo.length = clip.m_StateDuration;
        info.stateInfo.speed = clip.m_StateSpeed;
        info.stateInfo.speedMultiplier = clip.m_StateSpeedModifier;
        info.stateInfo.tagHash = static_cast<int32_t>(clip.m_StateTagID);
        info.stateInfo.loop = clip.m_Loop ? 1 : 0;
        info.clipInfo.clipInstanceID = source->GetInstanceID();
        info.clipInfo.weight = weight;
        info.speed = clip.m_Speed * clip.m_StateSpeedModifier;
        ClipEventWindow(clip, source->GetRuntimeAsset(), entry->m_AverageDuration, *source, info.time, info.lastTime);
        events.push_back(info);
        return;
    }
    for (uint32_t i = 0; i < state.GetInputCount(); ++i)
        if (const StatePlayable* child = state.GetInput(i))
            CollectStateEvents(*child, weight * state.GetInputWeight(i), events);
}
}  // namespace

void AnimatorControllerPlayable::PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    const kinetra::animation::ControllerConstant* controller = m_Memory.m_ControllerConstant;
    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    if (controller == nullptr || mixer == nullptr || m_Memory.m_ControllerMemory == nullptr)
        return;
    for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
    {
        const AnimationLayerMixerPlayable::LayerParameters* parameters = mixer->GetParameters(static_cast<int>(i));
        const float layerWeight = i == 0 ? 1.0f : (parameters != nullptr ? parameters->weight : 0.0f);
        if (const StatePlayable* motionSetMixer = GetStateMachineMixer(static_cast<int>(i)))
            CollectStateEvents(*motionSetMixer, weight * layerWeight, events);
    }
}

void AnimatorControllerPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (controller == nullptr || m_Memory.m_ControllerMemory == nullptr)
        return;
    for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
        clips.push_back(static_cast<AnimationClip*>(clip));
}

void AnimatorControllerPlayable::CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectAnimatorControllerPlayables(playables);
}

void AnimatorControllerPlayable::AddObjectUser(UserList& users)
{
    if (RuntimeAnimatorController* controller = GetAnimatorController())
        controller->GetObjectUsers().AddUser(users);
    AnimationPlayable::AddObjectUser(users);
}

// ---------------------------------------------------------------------------
// Parameters

int AnimatorControllerPlayable::SetValue(int id, uint32_t type, float f, int i, bool b)
{
    if (!IsInitialized())
        return kGetSetNotInitialized;
    const kinetra::ValueArrayConstant* values = m_Memory.m_ControllerConstant->m_Values.Get();
    const int32_t position = ParameterPosition(values, id);
    if (position < 0)
        return kGetSetParameterMissing;
    if (ParameterControlledByCurve(id) == kGetSetParameterControlledByCurve)
        return kGetSetParameterControlledByCurve;
    const kinetra::ValueConstant& parameter = values->m_ValueArray[position];
    const bool matches = type == kinetra::kBoolType ? IsBoolType(parameter.m_Type) : parameter.m_Type == type;
    if (!matches)
        return kGetSetTypeMismatch;
    kinetra::ValueArray& array = *m_Memory.m_ControllerMemory->m_Values.Get();
    switch (type)
    {
        case kinetra::kFloatType:
            if (parameter.m_Index < array.m_FloatCount)
                array.m_FloatValues[parameter.m_Index] = f;
            break;
        case kinetra::kInt32Type:
            if (parameter.m_Index < array.m_IntCount)
                array.m_IntValues[parameter.m_Index] = i;
            break;
        default:
            if (parameter.m_Index < array.m_BoolCount)
                array.m_BoolValues[parameter.m_Index] = b;
            break;
    }
    return kGetSetSuccess;
}

int AnimatorControllerPlayable::GetValue(int id, uint32_t type, float* f, int* i, bool* b) const
{
    if (f != nullptr)
        *f = 0.0f;
    if (i != nullptr)
        *i = 0;
    if (b != nullptr)
        *b = false;
    if (!IsInitialized())
        return kGetSetNotInitialized;
    const kinetra::ValueArrayConstant* values = m_Memory.m_ControllerConstant->m_Values.Get();
    const int32_t position = ParameterPosition(values, id);
    if (position < 0)
        return kGetSetParameterMissing;
    const kinetra::ValueConstant& parameter = values->m_ValueArray[position];
    const bool matches = type == kinetra::kBoolType ? IsBoolType(parameter.m_Type) : parameter.m_Type == type;
    if (!matches)
        return kGetSetTypeMismatch;
    const kinetra::ValueArray& array = *m_Memory.m_ControllerMemory->m_Values.Get();
    if (f != nullptr && parameter.m_Index < array.m_FloatCount)
        *f = array.m_FloatValues[parameter.m_Index];
    if (i != nullptr && parameter.m_Index < array.m_IntCount)
        *i = array.m_IntValues[parameter.m_Index];
    if (b != nullptr && parameter.m_Index < array.m_BoolCount)
        *b = array.m_BoolValues[parameter.m_Index];
    return kGetSetSuccess;
}

int AnimatorControllerPlayable::SetFloat(int id, float value)
{
    return SetValue(id, kinetra::kFloatType, value, 0, false);
}
int AnimatorControllerPlayable::GetFloat(int id, float& value)
{
    return GetValue(id, kinetra::kFloatType, &value, nullptr, nullptr);
}
int AnimatorControllerPlayable::SetInteger(int id, int value)
{
    return SetValue(id, kinetra::kInt32Type, 0.0f, value, false);
}
int AnimatorControllerPlayable::GetInteger(int id, int& value)
{
    return GetValue(id, kinetra::kInt32Type, nullptr, &value, nullptr);
}
int AnimatorControllerPlayable::SetBool(int id, bool value)
{
    return SetValue(id, kinetra::kBoolType, 0.0f, 0, value);
}
int AnimatorControllerPlayable::GetBool(int id, bool& value)
{
    return GetValue(id, kinetra::kBoolType, nullptr, nullptr, &value);
}
int AnimatorControllerPlayable::SetTrigger(int id)
{
    return SetValue(id, kinetra::kBoolType, 0.0f, 0, true);
}
int AnimatorControllerPlayable::ResetTrigger(int id)
{
    return SetValue(id, kinetra::kBoolType, 0.0f, 0, false);
}

bool AnimatorControllerPlayable::HasParameter(int id) const
{
    return IsInitialized() && ParameterPosition(m_Memory.m_ControllerConstant->m_Values.Get(), id) >= 0;
}

int AnimatorControllerPlayable::ParameterControlledByCurve(int id) const
{
    if (!IsInitialized())
        return kGetSetNotInitialized;
    const int32_t position = ParameterPosition(m_Memory.m_ControllerConstant->m_Values.Get(), id);
    if (position < 0)
        return kGetSetParameterMissing;
    RuntimeAnimatorController* controller = GetAnimatorController();
    VezodEngine::Animation::AnimationSetBindings* bindings = controller != nullptr ? controller->GetAnimationSetBindings() : nullptr;
    const kinetra::animation::AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    if (set != nullptr && static_cast<uint32_t>(position) < set->m_ParameterCount && set->m_ParameterCurveIndex[position] != -1)
        return kGetSetParameterControlledByCurve;
    return kGetSetSuccess;
}

dynamic_array<AnimatorControllerParameter> AnimatorControllerPlayable::GetParameters() const
{
    dynamic_array<AnimatorControllerParameter> parameters(kMemTempAlloc);
    if (!IsInitialized())
        return parameters;
    const kinetra::ValueArrayConstant* values = m_Memory.m_ControllerConstant->m_Values.Get();
    const kinetra::ValueArray* defaults = m_Memory.m_ControllerConstant->m_DefaultValues.Get();
    RuntimeAnimatorController* controller = GetAnimatorController();
    for (uint32_t v = 0; values != nullptr && v < values->m_Count; ++v)
    {
        const kinetra::ValueConstant& value = values->m_ValueArray[v];
        AnimatorControllerParameter parameter;
        parameter.m_Name = controller != nullptr ? controller->StringFromID(value.m_ID) : std::string();
        parameter.m_Type = static_cast<int32_t>(value.m_Type);
        if (defaults != nullptr)
        {
            if (value.m_Type == kinetra::kFloatType && value.m_Index < defaults->m_FloatCount)
                parameter.m_DefaultFloat = defaults->m_FloatValues[value.m_Index];
            else if (value.m_Type == kinetra::kInt32Type && value.m_Index < defaults->m_IntCount)
                parameter.m_DefaultInt = defaults->m_IntValues[value.m_Index];
            else if (value.m_Type == kinetra::kBoolType && value.m_Index < defaults->m_BoolCount)
                parameter.m_DefaultBool = defaults->m_BoolValues[value.m_Index];
        }
        parameters.push_back(parameter);
    }
    return parameters;
}

void AnimatorControllerPlayable::ValidateParameterString(int result, const std::string& name) const
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    const int context = controller != nullptr ? controller->GetInstanceID() : 0;
    if (result & kGetSetTypeMismatch)
        WarningWithContext(Format("Parameter type '%s' does not match.", name.c_str()).c_str(), context);
    if (result & kGetSetParameterMissing)
        WarningWithContext(Format("Parameter '%s' does not exist.", name.c_str()).c_str(), context);
    if (result & kGetSetNotInitialized)
        WarningWithContext("Animator has not been initialized.", context);
    if (result & kGetSetParameterControlledByCurve)
        WarningWithContext(Format("Parameter '%s' is controlled by a curve.", name.c_str()).c_str(), context);
}

void AnimatorControllerPlayable::ValidateParameterID(int result, int id) const
{
    ValidateParameterString(result, Format("Hash %d", id));
}

// ---------------------------------------------------------------------------
// Layers

int AnimatorControllerPlayable::GetLayerCount() const
{
    return IsInitialized() ? static_cast<int>(m_Memory.m_ControllerConstant->m_LayerCount) : 0;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int layer) const
{
    if (!IsInitialized())
        return false;
    if (layer >= 0 && layer < GetLayerCount())
        return true;
    RuntimeAnimatorController* controller = GetAnimatorController();
    WarningWithContext(Format("Invalid Layer Index '%d'", layer).c_str(), controller != nullptr ? controller->GetInstanceID() : 0);
    return false;
}

std::string AnimatorControllerPlayable::GetLayerName(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return std::string();
    RuntimeAnimatorController* controller = GetAnimatorController();
    return controller != nullptr ? controller->StringFromID(GetLayerConstant(layer)->m_Binding) : std::string();
}

int AnimatorControllerPlayable::GetLayerIndex(const std::string& name) const
{
    const size_t length = std::min<size_t>(name.size(), 127);
    const uint32_t id = CRCDone(CRCFeed(CRCBegin(), name.data(), length));
    for (int layer = 0; layer < GetLayerCount(); ++layer)
        if (const kinetra::animation::LayerConstant* constant = GetLayerConstant(layer))
            if (constant->m_Binding == id)
                return layer;
    return -1;
}

float AnimatorControllerPlayable::GetLayerWeight(int layer) const
{
    if (!ValidateLayerIndex(layer) || static_cast<uint32_t>(layer) >= m_Memory.m_ControllerMemory->m_LayerCount)
        return layer == 0 ? 1.0f : 0.0f;
    return m_Memory.m_ControllerMemory->m_LayerWeights.Get()[layer];
}

void AnimatorControllerPlayable::SetLayerWeight(int layer, float weight)
{
    if (!ValidateLayerIndex(layer) || static_cast<uint32_t>(layer) >= m_Memory.m_ControllerMemory->m_LayerCount)
        return;
    m_Memory.m_ControllerMemory->m_LayerWeights.Get()[layer] = weight;
}

// ---------------------------------------------------------------------------
// States

const kinetra::statemachine::StateMachineConstant* AnimatorControllerPlayable::GetStateMachineConstant(int layer) const
{
    const kinetra::animation::LayerConstant* constant = GetLayerConstant(layer);
    if (constant == nullptr || constant->m_StateMachineIndex >= m_Memory.m_ControllerConstant->m_StateMachineCount)
        return nullptr;
    return m_Memory.m_ControllerConstant->m_StateMachineArray.Get()[constant->m_StateMachineIndex].Get();
}

kinetra::statemachine::StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(int layer) const
{
    const kinetra::animation::LayerConstant* constant = GetLayerConstant(layer);
    if (constant == nullptr || m_Memory.m_ControllerMemory == nullptr ||
        constant->m_StateMachineIndex >= m_Memory.m_ControllerMemory->m_StateMachineCount)
        return nullptr;
    return m_Memory.m_ControllerMemory->m_StateMachineMemory.Get()[constant->m_StateMachineIndex].Get();
}

bool AnimatorControllerPlayable::IsInTransitionInternal(int layer) const
{
    const kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::IsInTransition(int layer) const
{
    return ValidateLayerIndex(layer) && IsInTransitionInternal(layer);
}

bool AnimatorControllerPlayable::GetAnimatorStateInfoFromStateIndex(int layer, int stateIndex, AnimatorStateInfo& info) const
{
    const kinetra::statemachine::StateMachineConstant* machine = GetStateMachineConstant(layer);
    const kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr || stateIndex < 0 || static_cast<uint32_t>(stateIndex) >= machine->m_StateConstantCount)
        return false;
    const kinetra::statemachine::StateConstant& state = machine->State(static_cast<uint32_t>(stateIndex));
    const uint32_t index = static_cast<uint32_t>(stateIndex);
    info.nameHash = static_cast<int32_t>(state.m_NameID);
    info.pathHash = static_cast<int32_t>(state.m_PathID);
    info.fullPathHash = static_cast<int32_t>(state.m_FullPathID);
    info.speed = state.m_Speed;
    info.tagHash = static_cast<int32_t>(state.m_TagID);
    info.loop = state.m_Loop ? 1 : 0;
    if (index == memory->m_CurrentStateIndex)
    {
        info.normalizedTime = memory->m_CurrentStatePreviousTime;
        info.length = memory->m_CurrentStateDuration;
        info.speedMultiplier = memory->m_CurrentStateSpeedModifier;
    }
    else if (index == memory->m_NextStateIndex)
    {
        info.normalizedTime = memory->m_NextStatePreviousTime;
        info.length = memory->m_NextStateDuration;
        info.speedMultiplier = memory->m_NextStateSpeedModifier;
    }
    else
    {
        info.normalizedTime = 1.0f;
        info.length = memory->m_ExitStateDuration;
        info.speedMultiplier = memory->m_ExitStateSpeedModifier;
    }
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (memory == nullptr)
        return false;
    int index = -1;
    if (which == kCurrentState)
        index = static_cast<int>(memory->m_CurrentStateIndex);
    else if (which == kNextState)
        index = memory->m_InTransition ? static_cast<int>(memory->m_NextStateIndex) : -1;
    else
        index = static_cast<int>(memory->m_ExitStateIndex);
    return GetAnimatorStateInfoFromStateIndex(layer, index, info);
}

bool AnimatorControllerPlayable::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    if (!ValidateLayerIndex(layer) || !IsInTransitionInternal(layer))
        return false;
    const kinetra::statemachine::StateMachineConstant* machine = GetStateMachineConstant(layer);
    const kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr)
        return false;
    info = AnimatorTransitionInfo();
    info.normalizedTime = memory->m_TransitionTime;
    if (const kinetra::statemachine::TransitionConstant* transition = kinetra::statemachine::GetTransitionConstant(*machine, *memory))
    {
        info.fullPathHash = static_cast<int32_t>(transition->m_FullPathID);
        info.userNameHash = static_cast<int32_t>(transition->m_UserID);
        info.nameHash = static_cast<int32_t>(transition->m_ID);
        info.anyState = kinetra::statemachine::IsCurrentTransitionAnyState(*memory);
        info.transitionType = static_cast<int32_t>(memory->m_TransitionType);
    }
    else
        info.anyState = true;
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorClipInfo(int layer, bool current, dynamic_array<AnimatorClipInfo>& clips) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StatePlayable* mixer = GetStateMachineMixer(layer);
    if (mixer == nullptr)
        return false;
    const kinetra::animation::LayerConstant* constant = GetLayerConstant(layer);
    const kinetra::animation::ControllerWorkspace* workspace = m_Memory.m_ControllerWorkspace;
    int32_t currentMessage = kinetra::statemachine::kNoMessage;
    if (workspace != nullptr && constant->m_StateMachineIndex < workspace->m_MachineCount && workspace->m_MachineOutputs[constant->m_StateMachineIndex])
        currentMessage = workspace->m_MachineOutputs[constant->m_StateMachineIndex]->m_CurrentStateMessage;
    const bool readCurrent = current && (currentMessage & kinetra::statemachine::kOnStateExit) == 0;
    const uint32_t slot = readCurrent ? 0 : 1;
    const float w0 = mixer->GetInputWeight(0);
    const float factor = readCurrent ? w0 : 1.0f - w0;
    if (slot >= mixer->GetInputCount() || mixer->GetInput(slot) == nullptr)
        return false;
    const StatePlayable& state = *mixer->GetInput(slot);
    clips.reserve(clips.size() + state.GetInputCount());
    for (uint32_t i = 0; i < state.GetInputCount(); ++i)
    {
        const StatePlayable* input = state.GetInput(i);
        const float weight = state.GetInputWeight(i);
        if (input == nullptr || input->GetKind() != kinetra::statemachine::kStateClipPlayable || weight == 0.0f)
            continue;
        const kinetra::animation::AnimationSetClip* entry = static_cast<const StateClipPlayable*>(input)->GetClip();
        AnimatorClipInfo info;
        info.clipInstanceID = entry != nullptr && entry->m_Clip != nullptr ? entry->m_Clip->GetInstanceID() : 0;
        info.weight = weight * factor;
        clips.push_back(info);
    }
    return true;
}

bool AnimatorControllerPlayable::HasState(int layer, int stateID) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const kinetra::statemachine::StateMachineConstant* machine = GetStateMachineConstant(layer);
    for (uint32_t i = 0; machine != nullptr && i < machine->m_StateConstantCount; ++i)
    {
        const kinetra::statemachine::StateConstant& state = machine->State(i);
        const uint32_t id = static_cast<uint32_t>(stateID);
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return true;
    }
    return false;
}

std::string AnimatorControllerPlayable::GetAnimatorStateName(int layer, bool current) const
{
    if (!ValidateLayerIndex(layer))
        return std::string();
    const kinetra::statemachine::StateMachineConstant* machine = GetStateMachineConstant(layer);
    const kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (machine == nullptr || memory == nullptr || controller == nullptr)
        return std::string();
    uint32_t index = 0;
    if (current)
        index = memory->m_CurrentStateIndex;
    else if (memory->m_InTransition)
        index = memory->m_NextStateIndex;
    else
        return std::string();
    if (index >= machine->m_StateConstantCount)
        return std::string();
    return controller->StringFromID(machine->State(index).m_PathID);
}

std::string AnimatorControllerPlayable::ResolveHash(int hash) const
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    return controller != nullptr ? controller->StringFromID(static_cast<uint32_t>(hash)) : std::string();
}

bool AnimatorControllerPlayable::ValidateGoToState(int& layer, int stateID) const
{
    if (!IsInitialized())
        return false;
    const kinetra::animation::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    if (layer == -1)
    {
        if (stateID == 0)
            layer = 0;
        else
        {
            for (uint32_t i = 0; i < constant.m_LayerCount && layer == -1; ++i)
            {
                const kinetra::animation::LayerConstant* candidate = constant.m_LayerArray.Get()[i].Get();
                if (candidate == nullptr || candidate->m_StateMachineMotionSetIndex != 0 || candidate->m_StateMachineIndex >= constant.m_StateMachineCount)
                    continue;
                const kinetra::statemachine::StateMachineConstant* machine = constant.m_StateMachineArray.Get()[candidate->m_StateMachineIndex].Get();
                if (machine != nullptr && kinetra::statemachine::GetStateIndex(*machine, static_cast<uint32_t>(stateID)) != -1)
                    layer = static_cast<int>(i);
            }
            if (layer == -1)
                WarningString("Animator.GotoState: State could not be found");
        }
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const kinetra::animation::LayerConstant& target = *GetLayerConstant(layer);
    if (target.m_StateMachineIndex == 0xFFFFFFFFu)
        return false;
    if (target.m_StateMachineIndex >= constant.m_StateMachineCount)
    {
        WarningString("Animator.GotoState: Cannot find statemachine");
        return false;
    }
    if (target.m_StateMachineMotionSetIndex > 0)
    {
        WarningString("Calling Animator.GotoState on Synchronize layer");
        return false;
    }
    return true;
}

void AnimatorControllerPlayable::GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime)
{
    if (!ValidateGoToState(layer, stateID))
        return;
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo info;
        if (GetAnimatorStateInfo(layer, kCurrentState, info) &&
            (stateID == info.fullPathHash || stateID == info.pathHash || stateID == info.nameHash))
            return;
        normalizedTime = 0.0f;
    }
    kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (memory == nullptr || static_cast<uint32_t>(layer) >= m_Memory.m_ControllerInput->m_LayerCount)
        return;
    memory->m_ActiveGotoState = true;
    kinetra::statemachine::GotoStateInfo& request = m_Memory.m_ControllerInput->m_GotoRequests.Get()[layer];
    request.m_StateID = static_cast<uint32_t>(stateID);
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}

void AnimatorControllerPlayable::GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration,
                                                      float transitionTime)
{
    if (!ValidateGoToState(layer, stateID))
        return;
    kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (memory == nullptr || static_cast<uint32_t>(layer) >= m_Memory.m_ControllerInput->m_LayerCount)
        return;
    memory->m_ActiveGotoState = true;
    kinetra::statemachine::GotoStateInfo& request = m_Memory.m_ControllerInput->m_GotoRequests.Get()[layer];
    request.m_StateID = static_cast<uint32_t>(stateID);
    request.m_NormalizedTime = 0.0f;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    request.m_DenormalizedTimeOffset = fixedTime == -std::numeric_limits<float>::infinity() ? 0.0f : fixedTime;
    request.m_FixedDuration = true;
}

// ---------------------------------------------------------------------------
// Recording

void AnimatorControllerPlayable::PrepareForPlayback(kinetra::memory::Allocator& alloc)
{
    if (m_Memory.m_ControllerMemory == nullptr || m_Memory.m_ControllerMemorySize != 0)
        return;
    uint32_t size = 0;
    kinetra::animation::ControllerMemory* copy = kinetra::CopyBlob(*m_Memory.m_ControllerMemory, alloc, size);
    if (copy == nullptr)
        return;
    kinetra::animation::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
    m_Memory.m_ControllerMemory = copy;
    m_Memory.m_ControllerMemorySize = size;
}

void AnimatorControllerPlayable::SetRecorderData(kinetra::animation::ControllerMemory* recorded, kinetra::memory::Allocator& alloc)
{
    if (recorded == nullptr || m_Memory.m_ControllerMemory == nullptr)
        return;
    uint32_t needed = 0;
    kinetra::animation::ControllerMemory* copy = nullptr;
    if (m_Memory.m_ControllerMemorySize != 0)
    {
        kinetra::memory::InPlaceAllocator inPlace(m_Memory.m_ControllerMemory, m_Memory.m_ControllerMemorySize);
        copy = kinetra::CopyBlob(*recorded, inPlace, needed);
    }
    if (copy == nullptr)
    {
        if (m_Memory.m_ControllerMemorySize != 0)
            alloc.Deallocate(m_Memory.m_ControllerMemory);
        else
            kinetra::animation::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
        m_Memory.m_ControllerMemory = nullptr;
        m_Memory.m_ControllerMemorySize = 0;
        copy = kinetra::CopyBlob(*recorded, alloc, needed);
        if (copy == nullptr)
            return;
    }
    m_Memory.m_ControllerMemory = copy;
    m_Memory.m_ControllerMemorySize = needed;
    copy->m_InPlayback = true;
    for (uint32_t i = 0; i < m_StateMachineMixerCount; ++i)
    {
        MixerTableEntry& entry = m_StateMachineMixers[i];
        for (uint32_t k = 0; k < entry.count; ++k)
        {
            StatePlayable* mixer = entry.mixers[k];
            if (mixer == nullptr)
                continue;
            if (mixer->GetInputCount() > 1 && mixer->GetInput(1) != nullptr)
                StatePlayable::DestroyRecursive(mixer->Disconnect(1), m_Allocator);
            if (mixer->GetInputCount() > 0 && mixer->GetInput(0) != nullptr)
                StatePlayable::DestroyRecursive(mixer->Disconnect(0), m_Allocator);
        }
    }
}
