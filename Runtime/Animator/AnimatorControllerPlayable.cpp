/*
 * Plays an animator controller as one node of the animation graph. RebuildMemory turns the
 * controller's constant into input, memory and workspace blocks, and GenerateGraph builds the
 * subgraph: a layer mixer below this node and motion-set mixers below that. On a frame,
 * PrepareFrame calls UpdateGraph, which runs the state machines on those blocks, clears consumed
 * triggers and writes the layer weights into the mixer. Parameter setters and goto calls only
 * write into the blocks, so they take effect at the next update. The mixer table links both sides:
 * it gives each state machine the mixers that its states plug into.
 */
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
// Triggers live in the same bool array as plain bools, so SetValue, GetValue and the trigger reset
// in UpdateGraph treat both types alike.
bool IsBoolType(uint32_t type)
{
    return type == kinetra::kBoolType || type == kinetra::kTriggerType;
}

// The position of the parameter in the constant's value list; -1 when none.
int32_t ParameterPosition(const kinetra::ValueArrayConstant* values, int id)
{
    return kinetra::FindValueIndex(values, static_cast<uint32_t>(id));
}

// The file and line passed on are those of this helper, not of its caller, so a warning is told
// apart by its text and by the context, which callers here fill with the controller's instance ID,
// or 0 without a controller.
void WarningWithContext(const std::string& message, int context)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kWarning, context);
}
}  // namespace

// ---------------------------------------------------------------------------
// Memories

void AnimatorControllerPlayable::Memory::Reset(kinetra::memory::Allocator& alloc)
{
    // This also runs over a half-built set: RebuildMemory calls it when one of the three creations
    // returned null, so the destroy functions can be handed null pointers.
    kinetra::animation::DestroyControllerInput(m_ControllerInput, alloc);
    // A nonzero size marks a memory that CopyBlob wrote as one block for playback, which a single
    // Deallocate frees. Size 0 marks the form CreateControllerMemory makes, which must go through
    // its own destroy function. The size and the pointer therefore have to change together.
    if (m_ControllerMemorySize != 0)
        alloc.Deallocate(m_ControllerMemory);
    else
        kinetra::animation::DestroyControllerMemory(m_ControllerMemory, alloc);
    kinetra::animation::DestroyControllerWorkspace(m_ControllerWorkspace, alloc);
    // The constant is only forgotten, not freed: it came from the controller's GetAsset and was
    // never this node's to release.
    m_ControllerConstant = nullptr;
    m_ControllerInput = nullptr;
    m_ControllerMemory = nullptr;
    m_ControllerWorkspace = nullptr;
    m_ControllerMemorySize = 0;
}

// The factory works on this node's own allocator, the one GenerateGraph also takes the mixers
// from, and the behaviour player points back at this node.
AnimatorControllerPlayable::AnimatorControllerPlayable() : m_BehaviourPlayer(this), m_PlayableFactory(m_Allocator)
{
    SetInitialValues();
}

AnimatorControllerPlayable::AnimatorControllerPlayable(MonoObject* instance)
    : AnimationPlayable(instance), m_BehaviourPlayer(this), m_PlayableFactory(m_Allocator)
{
    SetInitialValues();
}

void AnimatorControllerPlayable::SetInitialValues()
{
    // ReleaseMixerTable walks the count and frees the table, so both need a value before any path,
    // the destructor included, can reach it.
    m_StateMachineMixers = nullptr;
    m_StateMachineMixerCount = 0;
    // Holds the largest int32 until PrepareFrame stores the ID of a frame it has really updated.
    m_LastFrameID = std::numeric_limits<int32_t>::max();
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // Done first, while the node is still whole: the test for an orphan walks the input list,
    // which belongs to the base class and is gone after its destructor.
    DestroyOrphanedLayerMixer();
    // A node destroyed while it still holds its memories (a script graph's
    // node released without its owner's teardown) must not leak them.
    ReleaseMixerTable();
    m_Memory.Reset(m_Allocator);
}

// The table is freed here, before the base takes the node apart. ReleaseMixerTable leaves a count
// of 0, so when the destructor calls it again there are no entries left to walk.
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

// Compares instance IDs, so setting the same controller again returns early and keeps the
// parameter values and the current states. A real change goes through RebuildMemory and starts
// from new memory. Null counts as ID 0, so passing it clears a controller that was set.
void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    RebuildMemory();
}

// Rebuilds the graph only and keeps the controller blocks, so parameters and state progress
// survive the swap. That lasts as long as the new controller hands out the same constant; if it
// does not, PrepareFrame sees the difference and rebuilds the memory too.
void AnimatorControllerPlayable::SetOverrideController(RuntimeAnimatorController* controller)
{
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    GenerateGraph();
}

// The pointer arrays are reachable only through the table, so they go before it. Clearing the
// pointer afterwards is what tells GenerateGraph to allocate a new table.
void AnimatorControllerPlayable::ReleaseMixerTable()
{
    // The mixers themselves are the subgraph's: the graph's teardown
    // destroys them.
    for (uint32_t i = 0; i < m_StateMachineMixerCount; ++i)
        m_Allocator.Deallocate(m_StateMachineMixers[i].mixers);
    m_Allocator.Deallocate(m_StateMachineMixers);
    m_StateMachineMixers = nullptr;
    m_StateMachineMixerCount = 0;
}

// Drops the blocks and the table but does not touch the nodes; those stay connected until
// GenerateGraph tears them down.
void AnimatorControllerPlayable::ClearMemory()
{
    m_Memory.Reset(m_Allocator);
    ReleaseMixerTable();
}

// Replaces what was derived from the controller in this order: behaviours, blocks and table, then
// the graph. With a null controller it only clears, and GenerateGraph just removes the old
// subgraph. When there is no constant, or a block cannot be created, it returns before
// GenerateGraph and the node is left without memories, which PrepareFrame and ProcessAnimation
// check for.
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
        // PrepareFrame and UpdateGraph compare this pointer with GetAsset() to notice that the
        // blocks no longer match the controller's data.
        m_Memory.m_ControllerConstant = const_cast<kinetra::animation::ControllerConstant*>(constant);
        if (constant == nullptr)
            return;
        m_Memory.m_ControllerInput = kinetra::animation::CreateControllerInput(constant, m_Allocator);
        m_Memory.m_ControllerMemory = kinetra::animation::CreateControllerMemory(constant, m_Allocator);
        m_Memory.m_ControllerWorkspace = kinetra::animation::CreateControllerWorkspace(constant, m_Allocator);
        // The blocks are used as a set: UpdateGraph tests only the memory and then dereferences
        // all three. A partial set is therefore thrown away whole.
        if (m_Memory.m_ControllerInput == nullptr || m_Memory.m_ControllerMemory == nullptr || m_Memory.m_ControllerWorkspace == nullptr)
        {
            m_Memory.Reset(m_Allocator);
            return;
        }
    }
    GenerateGraph();
}

// Deals with a layer mixer that was cut off from this node while still owned by it. A mixer that
// is still an input is left to the normal teardown, one that feeds another node is merely
// forgotten, and otherwise its resources are released and the whole subtree is destroyed.
void AnimatorControllerPlayable::DestroyOrphanedLayerMixer()
{
    // The director disconnects a node it destroys from its neighbours before
    // it frees it, which takes the layer mixer (and every state below it)
    // out of the input list a teardown walks; this node still owns them.
    // While the mixer is among the inputs, the walk (or a recursive destroy)
    // takes it; only its pointer is compared, as it may be gone already.
    if (m_LayerMixer == nullptr)
        return;
    for (int port = 0; port < GetInputCount(); ++port)
        if (GetInput(port) == static_cast<Playable*>(m_LayerMixer))
            return;
    AnimationLayerMixerPlayable* orphan = m_LayerMixer;
    // Cleared before the destroy calls, so that no later teardown can find a pointer to a node
    // that is already gone.
    m_LayerMixer = nullptr;
    // Connected elsewhere since: it is no longer this node's to destroy.
    if (orphan->GetOutputCount() > 0 && orphan->GetOutput(0) != nullptr)
        return;
    orphan->DeallocateResources();
    orphan->DestroyRecursive(m_Allocator);
}

void AnimatorControllerPlayable::TearDownGraph()
{
    // This must come before the loop. Once the loop has disconnected and destroyed the mixer, it
    // would no longer be among the inputs, would look like an orphan and would be destroyed a
    // second time. For the same reason m_LayerMixer is cleared before the inputs go.
    DestroyOrphanedLayerMixer();
    m_LayerMixer = nullptr;
    // Goes from the last port down, so removing one input cannot shift the ports still to be
    // visited.
    for (int port = GetInputCount() - 1; port >= 0; --port)
    {
        AnimationPlayable* node = GetAnimationInput(port);
        if (node == nullptr)
            continue;
        // Disconnected first, so that this node never has an input pointing at a node being
        // destroyed.
        DisconnectNoTopologyChange(this, port);
        node->DeallocateResources();
        node->DestroyRecursive(m_Allocator);
    }
}

// Makes the mixers but no states: those come with the state machine evaluation, which is given the
// table and the factory. For example, two layers on one machine with motion sets 0 and 1 give a
// layer mixer with two inputs, and the machine's table entry holds both motion-set mixers, at
// positions 0 and 1.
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
    // A port left from an earlier graph is used again; without one, -1 asks for a new port. Either
    // way the layer mixer ends up at port 0, where GetLayerMixer and PrepareFrame look for it.
    ConnectNoTopologyChange(mixer, this, 0, GetInputCount() > 0 ? 0 : -1);
    m_LayerMixer = mixer;

    // After RebuildMemory the table is gone and is made here. After SetOverrideController it still
    // exists, and only its entries are renewed in the loop below.
    if (m_StateMachineMixers == nullptr && constant->m_StateMachineCount > 0)
    {
        const uint32_t count = constant->m_StateMachineCount;
        m_StateMachineMixers = static_cast<MixerTableEntry*>(m_Allocator.Allocate(sizeof(MixerTableEntry) * count, alignof(MixerTableEntry)));
        if (m_StateMachineMixers == nullptr)
            return;
        for (uint32_t i = 0; i < count; ++i)
            m_StateMachineMixers[i] = MixerTableEntry{nullptr, 0};
        // Set only once the entries are filled, because ReleaseMixerTable frees whatever pointers
        // the counted entries hold.
        m_StateMachineMixerCount = count;
    }
    for (uint32_t i = 0; i < m_StateMachineMixerCount; ++i)
    {
        MixerTableEntry& entry = m_StateMachineMixers[i];
        m_Allocator.Deallocate(entry.mixers);
        // Reset straight after the free, so that each early continue below leaves a null pointer
        // with count 0 instead of a stale array. A count above 0 thus implies an allocated array,
        // which the lookups rely on.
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
        // Every layer takes its input, so that input h is layer h even past
        // a layer that cannot play.
        const kinetra::animation::LayerConstant* layerConstant = constant->m_LayerArray.Get()[layer].Get();
        // The machine index is checked against the table, not the constant, as the table's count
        // stays 0 when its allocation failed.
        MixerTableEntry* entry = layerConstant != nullptr && layerConstant->m_StateMachineIndex < m_StateMachineMixerCount
                                     ? &m_StateMachineMixers[layerConstant->m_StateMachineIndex]
                                     : nullptr;
        const uint32_t motionSet = layerConstant != nullptr ? layerConstant->m_StateMachineMotionSetIndex : 0;
        AnimationMixerPlayable* motionSetMixer = nullptr;
        // The first layer that names a machine and motion set gets the mixer. A later layer naming
        // the same pair finds the slot taken, keeps a null mixer and plays nothing.
        if (entry != nullptr && motionSet < entry->count && entry->mixers[motionSet] == nullptr)
            motionSetMixer = AnimationPlayable::Create<AnimationMixerPlayable>(m_Allocator);
        ConnectNoTopologyChange(motionSetMixer, mixer, 0, -1);
        // bodyMask points into the controller's constant rather than at a copy, so it can be used
        // only as long as that constant lives.
        if (AnimationLayerMixerPlayable::LayerParameters* parameters = mixer->GetParameters(static_cast<int>(layer)))
            parameters->bodyMask = layerConstant != nullptr ? &layerConstant->m_BodyMask : nullptr;
        if (motionSetMixer == nullptr)
            continue;
        // Input 0 the current state, input 1 the next one in a transition.
        motionSetMixer->SetInputConnection(nullptr, -1);
        motionSetMixer->SetInputConnection(nullptr, -1);
        motionSetMixer->ClearNeedsBindingRebuilded();
        // From here the state machine reaches the mixer through m_MotionSetMixers. A slot left
        // null stands for a motion set that no layer plays, and readers of the table have to test
        // for it.
        entry->mixers[motionSet] = motionSetMixer;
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
    // Covers an input 0 that is not the mixer GenerateGraph made; the cast gives null when it is
    // some other kind of node.
    return dynamic_cast<AnimationLayerMixerPlayable*>(GetAnimationInput(0));
}

// Looks up in two steps, layer to machine, then motion set within the machine. If layer 2 is
// synced to machine 0 with motion set 1, the result is m_StateMachineMixers[0].mixers[1]. The slot
// itself may be null, so callers must test the result.
AnimationMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(int layer) const
{
    const kinetra::animation::LayerConstant* layerConstant = GetLayerConstant(layer);
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= m_StateMachineMixerCount)
        return nullptr;
    const MixerTableEntry& entry = m_StateMachineMixers[layerConstant->m_StateMachineIndex];
    // Every entry is a motion-set mixer GenerateGraph made.
    return layerConstant->m_StateMachineMotionSetIndex < entry.count
               ? static_cast<AnimationMixerPlayable*>(entry.mixers[layerConstant->m_StateMachineMotionSetIndex])
               : nullptr;
}

// The one range check behind the layer lookups: a negative index, an index past the end and an
// absent constant all give null. A caller that gets a pointer back therefore knows that
// m_ControllerConstant is set.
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

// Brings the blocks up to date with the controller, then runs one update. While recorded data is
// shown, m_InPlayback stops the update so that the recorded memory is not advanced; force
// overrides that.
void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame, Playable*, bool force)
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (controller == nullptr || GetInputCount() == 0 || GetInput(0) == nullptr || m_Memory.m_ControllerMemory == nullptr)
        return;
    // The same controller can hand out a different constant. The blocks were sized and indexed by
    // the old one, so they are made again, which also resets parameters and states.
    if (controller->GetAsset() != m_Memory.m_ControllerConstant)
    {
        RebuildMemory();
        if (m_Memory.m_ControllerMemory == nullptr)
            return;
    }
    // Bound only now, because RebuildMemory above replaces the memory and would leave an earlier
    // reference dangling.
    kinetra::animation::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    if (!force && memory.m_InPlayback)
        return;
    // The difference is taken in the clock's own type and only then narrowed to float.
    const float delta = static_cast<float>(frame.m_Time - frame.m_LastTime);
    // m_FirstEval moves from 0 to 1 on the first update in which time passes, and
    // ClearFirstEvaluationFlag then moves it to 2. Updates with a delta of 0 leave it at 0, so
    // they do not use up the first evaluation.
    if (memory.m_FirstEval == 0 && delta != 0.0f)
        memory.m_FirstEval = 1;
    UpdateGraph(delta);
    m_LastFrameID = static_cast<int32_t>(frame.m_FrameID);
}

// Runs in three passes: evaluate the state machines, reset the consumed triggers, then set the
// layer weights. The weights come last because they read the motion-set weights kept in the
// machine memories, which the evaluation has just worked on.
void AnimatorControllerPlayable::UpdateGraph(float deltaTime)
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    const kinetra::animation::ControllerConstant* constant = controller != nullptr ? controller->GetAsset() : nullptr;
    // The workspace and memory are indexed by the constant they were created from, so an update
    // with any other constant is refused.
    if (constant == nullptr || m_Memory.m_ControllerMemory == nullptr || constant != m_Memory.m_ControllerConstant)
        return;
    kinetra::animation::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    kinetra::animation::ControllerWorkspace& workspace = *m_Memory.m_ControllerWorkspace;
    kinetra::animation::ControllerInput& controllerInput = *m_Memory.m_ControllerInput;
    const kinetra::ValueArrayConstant* values = constant->m_Values.Get();
    kinetra::ValueArray* parameters = memory.m_Values.Get();
    VezodEngine::Animation::AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    // Cleared on every update, or a trigger consumed in an earlier frame would wipe one that has
    // been set again since.
    if (workspace.m_ParameterFlagCount > 0)
        std::memset(workspace.m_ParameterFlags, 0, workspace.m_ParameterFlagCount);
    workspace.m_IKOnFeet = false;

    for (uint32_t i = 0; i < constant->m_StateMachineCount && i < workspace.m_MachineCount; ++i)
    {
        const kinetra::statemachine::StateMachineConstant* machine = constant->m_StateMachineArray.Get()[i].Get();
        if (machine == nullptr || workspace.m_MachineOutputs[i] == nullptr || workspace.m_MachineWorkspaces[i] == nullptr)
            continue;
        // The scratch array is shared by all machines, so it is zeroed for each one; otherwise
        // weights from the previous machine would leak into motion sets that this machine's layers
        // do not fill.
        float* timing = workspace.m_MotionSetScratch;
        for (uint32_t k = 0; k < workspace.m_MotionSetCount; ++k)
            timing[k] = 0.0f;
        int32_t ownLayer = -1;
        kinetra::statemachine::GotoStateInfo* request = nullptr;
        // Collects how much each motion set counts for the machine's timing. Suppose layer 0 owns
        // the machine and layer 1 is synced to it with motion set 1 and weight 0.4. If layer 1
        // affects timing the result is {1, 0.4}, otherwise {1, 0}.
        for (uint32_t h = 0; h < constant->m_LayerCount; ++h)
        {
            const kinetra::animation::LayerConstant* layer = constant->m_LayerArray.Get()[h].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != i || layer->m_StateMachineMotionSetIndex >= workspace.m_MotionSetCount)
                continue;
            // The layer with motion set 0 is the machine's own layer. Its index is passed on as
            // the layer index, and its goto slot is the only one the machine is given, which is
            // why ValidateGoToState turns away synced layers.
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
        input.m_Playables = &m_PlayableFactory;
        kinetra::statemachine::StateMachineWorkspace& machineWorkspace = *workspace.m_MachineWorkspaces[i];
        // The flags belong to the controller's workspace and are shared by its machines. They are
        // acted on only after the loop, so this method does not clear a trigger between one
        // machine's evaluation and the next.
        machineWorkspace.m_ValuesConstant = values;
        machineWorkspace.m_TriggerResetFlags = reinterpret_cast<bool*>(workspace.m_ParameterFlags);
        kinetra::statemachine::StateMachineOutput& output = *workspace.m_MachineOutputs[i];
        // The machine gets the table row itself, not a copy; a null row means no motion set of
        // this machine has a mixer array.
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
            // Plain bools pass the type test too, but only values whose flag was raised are
            // cleared. The same m_Index addresses the flag and the bool, so it is checked against
            // both counts.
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
        // Layer 0 mixes at full weight whatever SetLayerWeight stored for it. Any other layer gets
        // the product of the machine's weight for its motion set and the layer's own weight, so
        // 0.5 and 0.8 give 0.4. A layer whose machine or motion set cannot be found gets 0 and
        // stays silent.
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

// Ends the first evaluation by turning 1 into 2. A flag still at 0 is left alone, so a controller
// that has seen only zero deltas still has its first evaluation ahead.
void AnimatorControllerPlayable::ClearFirstEvaluationFlag()
{
    // The flag first: the controller's reference costs a lookup, and after
    // the first frame the flag is never 1.
    if (m_Memory.m_ControllerMemory != nullptr && m_Memory.m_ControllerMemory->m_FirstEval == 1 && GetAnimatorController() != nullptr)
        m_Memory.m_ControllerMemory->m_FirstEval = 2;
}

// ---------------------------------------------------------------------------
// State machine behaviours

void AnimatorControllerPlayable::SetupStateMachineBehaviours(Object* owner)
{
    // A filled list means that setup has already run, and going on would clone the behaviours a
    // second time. CleanupStateMachineBehaviours empties the list and so allows a new setup.
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (controller == nullptr || !m_StateMachineBehaviours.empty())
        return;
    const StateMachineBehaviourVector& references = controller->GetBehaviours();
    m_StateMachineBehaviours.reserve(references.size());
    // Remembered so that RebuildMemory can tell whether these instances belong to the controller
    // now set.
    m_BehavioursControllerID = controller->GetInstanceID();
    m_BehaviourPlayer.Setup(owner, this);
    for (size_t i = 0; i < references.size(); ++i)
    {
        MonoBehaviour* behaviour = references[i];
        if (behaviour == nullptr || behaviour->GetClass() == nullptr)
            continue;
        // A shared behaviour goes in as the controller's own object. Any other is cloned, so that
        // this playable has its own instance whose fields no other animator changes.
        if (behaviour->IsSharedBetweenAnimators())
        {
            m_StateMachineBehaviours.push_back(references[i]);
            continue;
        }
        Object* clone = CloneObject(*behaviour);
        // CloneObject returns a general Object, so the type is tested before the cast; a clone of
        // another type, or none at all, is stored as a null reference that later loops skip.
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
        // Only the clones are this playable's to destroy. A shared behaviour is the controller's
        // object and may be in use by other animators, so it is only dropped from the list.
        MonoBehaviour* behaviour = behaviours[i];
        if (behaviour != nullptr && behaviour->GetClass() != nullptr && !behaviour->IsSharedBetweenAnimators())
            DestroyObjectHighLevel(behaviour);
    }
    behaviours.clear_dealloc();
}

// The first hit in list order wins, so with several behaviours of one class the order of the
// controller's list decides. GetBehaviours returns all of them.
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

// The result is borrowed from the controller, not copied, and must not be kept beyond the
// controller's life. It is null without a controller.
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

void AnimatorControllerPlayable::ResetEvaluation()
{
    // The subgraph's evaluation memory was made for the old value layout;
    // the next allocation makes it again and binds the clips anew.
    for (int port = 0; port < GetInputCount(); ++port)
        if (AnimationPlayable* node = GetAnimationInput(port))
            node->DeallocateResourcesRecursive();
    // With the flag down, DeallocateResources does not drop the controller either, since it does
    // that only for an allocated node.
    m_Allocated = false;
}

// For an allocated node this lets go of the controller as well. Emptying the reference first makes
// RebuildMemory clean up the behaviours, free the blocks and the table and tear down the subgraph
// without building a new one. A controller has to be set again before the node can play.
void AnimatorControllerPlayable::DeallocateResources()
{
    if (m_Allocated && GetAnimatorController() != nullptr)
    {
        m_Controller = PPtr<RuntimeAnimatorController>();
        RebuildMemory();
    }
    AnimationPlayable::DeallocateResources();
}

void AnimatorControllerPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, AnimationNodeState*)
{
    // The node state passed in is not used: each layer has a state of its own in the layer mixer,
    // and that is what its subtree receives.
    if (GetAnimatorController() == nullptr || GetInputCount() == 0 || GetInput(0) == nullptr)
        return;
    m_NeedsBindingRebuilded = false;
    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    if (mixer == nullptr)
        return;
    mixer->ClearNeedsBindingRebuilded();
    // Each layer's subtree is handed its layer's last output, so that a
    // pose node made this frame holds what the layer showed. The walk reads
    // the ports again after each call: nothing below rewires this level, but
    // a copy of the list costs a temporary allocation per frame for nothing.
    for (int port = 0; port < mixer->GetInputCount(); ++port)
        if (AnimationPlayable* layer = mixer->GetAnimationInput(port))
            layer->PreProcessAnimation(constant, mixer->GetLayerNodeState(port));
}

void AnimatorControllerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                                  const AnimationPlayableEvaluationInput& input,
                                                  const AnimationPlayableEvaluationOutput& output)
{
    // A controller whose constant went away keeps its last subgraph
    // connected; without memories nothing drives it, so it is not played.
    if (m_Memory.m_ControllerMemory == nullptr)
        return;
    AnimationPlayable::ProcessAnimation(constant, input, output);
}

// Guarded like ProcessAnimation: a subgraph that nothing drives any more must not raise events
// from the clips still connected in it.
void AnimatorControllerPlayable::PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    if (m_Memory.m_ControllerMemory == nullptr)
        return;
    AnimationPlayable::PrepareAnimationEvents(weight, events);
}

// Appends to the caller's list without clearing it. The memory is tested as well, so a controller
// that could not be set up reports no clips.
void AnimatorControllerPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    RuntimeAnimatorController* controller = GetAnimatorController();
    if (controller == nullptr || m_Memory.m_ControllerMemory == nullptr)
        return;
    for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
        clips.push_back(static_cast<AnimationClip*>(clip));
}

// Adds itself before the base call, so it stands in the list ahead of whatever that call collects.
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
    // The checks run in a fixed order: initialized, known, not driven by a curve, right type. The
    // first one that fails decides the result, and in that case nothing is written.
    if (!IsInitialized())
        return kGetSetNotInitialized;
    const kinetra::ValueArrayConstant* values = m_Memory.m_ControllerConstant->m_Values.Get();
    const int32_t position = ParameterPosition(values, id);
    if (position < 0)
        return kGetSetParameterMissing;
    // A parameter driven by an animation curve refuses values from the setters. GetValue has no
    // such test, so it can still be read.
    if (ParameterControlledByCurve(id) == kGetSetParameterControlledByCurve)
        return kGetSetParameterControlledByCurve;
    const kinetra::ValueConstant& parameter = values->m_ValueArray[position];
    // Asking for a bool also accepts a trigger, which is how SetTrigger and ResetTrigger get
    // through. Float and int need the exact type: setting an int parameter through SetFloat is a
    // mismatch, not a conversion.
    const bool matches = type == kinetra::kBoolType ? IsBoolType(parameter.m_Type) : parameter.m_Type == type;
    if (!matches)
        return kGetSetTypeMismatch;
    kinetra::ValueArray& array = *m_Memory.m_ControllerMemory->m_Values.Get();
    // m_Index counts within the array of the parameter's own type, not within the value list: the
    // third parameter in the list can be number 0 among the floats. Each case therefore checks it
    // against its own array's count.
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
    // Cleared before the first check, so that on any failure the caller finds 0 or false instead
    // of whatever the variable held.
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
// A trigger is a bool set to true. It stays set over any number of updates until a transition
// consumes it and UpdateGraph clears it, or until ResetTrigger does.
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
    // The order matters: IsInitialized has to hold before the constant may be dereferenced.
    return IsInitialized() && ParameterPosition(m_Memory.m_ControllerConstant->m_Values.Get(), id) >= 0;
}

// The parameter's position in the value list also indexes m_ParameterCurveIndex, where -1 means no
// curve. With {-1, 3, -1} only position 1 is controlled. Without an animation set no parameter
// counts as controlled, and the result is success.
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

// Describes the parameters as authored: the values come from the constant's defaults, not from the
// current memory. Before initialization the list is empty.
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
            // Only the field that fits the type is filled; the others keep what the parameter
            // object starts with. The bool case asks for kBoolType exactly, so a trigger gets no
            // default from here.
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

// Tests the result as a set of flags, so a value that combines several would log one warning for
// each. The controller's ID goes along as the log context.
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

// For callers that have only the hash: the hash takes the name's place in the text, so ID 42
// appears as 'Hash 42'.
void AnimatorControllerPlayable::ValidateParameterID(int result, int id) const
{
    ValidateParameterString(result, Format("Hash %d", id));
}

// ---------------------------------------------------------------------------
// Layers

int AnimatorControllerPlayable::GetLayerCount() const
{
    // Reports 0 before initialization, so loops over the layers simply do not run.
    return IsInitialized() ? static_cast<int>(m_Memory.m_ControllerConstant->m_LayerCount) : 0;
}

// An uninitialized playable is refused silently, while a wrong index on a working one is logged.
// With three layers, 0 to 2 pass, and -1 or 3 give the warning.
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
    // Only the first 127 bytes enter the CRC, and the layers are matched by that hash alone,
    // without comparing strings. Names that agree in their first 127 bytes therefore lead to the
    // same layer.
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
    // When no weight is stored the answer follows what UpdateGraph does: full weight for layer 0,
    // nothing for the others.
    if (!ValidateLayerIndex(layer) || static_cast<uint32_t>(layer) >= m_Memory.m_ControllerMemory->m_LayerCount)
        return layer == 0 ? 1.0f : 0.0f;
    return m_Memory.m_ControllerMemory->m_LayerWeights.Get()[layer];
}

// Stores the weight as given, without clamping it. For layers above 0 the next UpdateGraph
// multiplies it into the mix, and for a synced layer that affects timing it also becomes the
// timing weight.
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
    // GetLayerConstant returns a layer only when m_ControllerConstant is set, so the dereferences
    // after the null test need no check of their own.
    const kinetra::animation::LayerConstant* constant = GetLayerConstant(layer);
    if (constant == nullptr || constant->m_StateMachineIndex >= m_Memory.m_ControllerConstant->m_StateMachineCount)
        return nullptr;
    return m_Memory.m_ControllerConstant->m_StateMachineArray.Get()[constant->m_StateMachineIndex].Get();
}

// Layers synced to one machine name the same index and so share a single memory: their current
// state, next state and transition are always the same.
kinetra::statemachine::StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(int layer) const
{
    const kinetra::animation::LayerConstant* constant = GetLayerConstant(layer);
    if (constant == nullptr || m_Memory.m_ControllerMemory == nullptr ||
        constant->m_StateMachineIndex >= m_Memory.m_ControllerMemory->m_StateMachineCount)
        return nullptr;
    return m_Memory.m_ControllerMemory->m_StateMachineMemory.Get()[constant->m_StateMachineIndex].Get();
}

// The quiet form, for callers that have validated the layer already; IsInTransition logs a warning
// for an index out of range.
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
    // The sign is tested before the cast: GetAnimatorStateInfo passes -1 for 'no such state',
    // which becomes a huge unsigned number once cast.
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
    // The fixed data above comes from the constant, the running times from the memory. The index
    // is compared with the current state first, then the next, so a state that is both is reported
    // with its current times.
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
        // Neither current nor next, so the state is treated as the one just left: its time is
        // reported as 1, the end of the state, with the duration and speed kept for the exit
        // state.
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
    // Stays -1 when the next state is asked for outside a transition, which makes the final call
    // return false. m_NextStateIndex is not consulted then, as it describes a next state only
    // during a transition.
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
    // Reset first, so that fields not filled below hold their defaults and nothing from the
    // caller's earlier use.
    info = AnimatorTransitionInfo();
    info.normalizedTime = memory->m_TransitionTime;
    // A transition without a constant behind it can report only its time; its hashes keep their
    // defaults and it counts as coming from any state.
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

// Reads the clips from the graph itself: the layer's motion-set mixer holds the current state at
// input 0 and the next at input 1, and the clips are the inputs of the chosen state. Results are
// appended to the list, which is not cleared. False means that there was no such state, not that
// it had no clips.
bool AnimatorControllerPlayable::GetAnimatorClipInfo(int layer, bool current, dynamic_array<AnimatorClipInfo>& clips) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StatePlayable* mixer = GetStateMachineMixer(layer);
    if (mixer == nullptr)
        return false;
    // Cannot be null here: GetStateMachineMixer found the mixer through this same layer constant.
    const kinetra::animation::LayerConstant* constant = GetLayerConstant(layer);
    const kinetra::animation::ControllerWorkspace* workspace = m_Memory.m_ControllerWorkspace;
    int32_t currentMessage = kinetra::statemachine::kNoMessage;
    if (workspace != nullptr && constant->m_StateMachineIndex < workspace->m_MachineCount && workspace->m_MachineOutputs[constant->m_StateMachineIndex])
        currentMessage = workspace->m_MachineOutputs[constant->m_StateMachineIndex]->m_CurrentStateMessage;
    // Once the machine has flagged the exit of its current state, a request for the current clips
    // is answered from input 1 instead of the state being left.
    const bool readCurrent = current && (currentMessage & kinetra::statemachine::kOnStateExit) == 0;
    const uint32_t slot = readCurrent ? 0 : 1;
    // The clip weight is scaled by the state's share of the mix. With w0 at 0.7, a clip of weight
    // 0.5 counts 0.35 when read from input 0, and one of the same weight counts 0.5 * 0.3 = 0.15
    // when read from input 1.
    const float w0 = mixer->GetStateInputWeight(0);
    const float factor = readCurrent ? w0 : 1.0f - w0;
    const StatePlayable* state = mixer->GetStateInput(slot);
    if (state == nullptr)
        return false;
    // An upper bound only, since the loop leaves out empty inputs, inputs that are not clips and
    // clips with zero weight.
    clips.reserve(clips.size() + state->GetStateInputCount());
    for (uint32_t i = 0; i < state->GetStateInputCount(); ++i)
    {
        const StatePlayable* input = state->GetStateInput(i);
        const float weight = state->GetStateInputWeight(i);
        if (input == nullptr || input->GetStateKind() != kinetra::statemachine::kStateClipPlayable || weight == 0.0f)
            continue;
        // The static_cast depends on the kind test just above. An entry without a clip is still
        // listed, with ID 0, so its weight is not lost.
        const kinetra::animation::AnimationSetClip* entry = static_cast<const StateClipPlayable*>(input)->GetStateClip();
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
        // The ID may be the hash of the full path, the path or the plain name; any of the three
        // counts as a match.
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
    // For the next state there is an answer only during a transition; otherwise the name is empty.
    // The text is resolved from the path hash, not from the plain name hash.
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

// Checks the target of a goto and, when layer comes in as -1, writes the chosen layer back. An
// explicit layer is checked only for being usable; whether it has the state is not tested here.
bool AnimatorControllerPlayable::ValidateGoToState(int& layer, int stateID) const
{
    if (!IsInitialized())
        return false;
    const kinetra::animation::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    if (layer == -1)
    {
        // State 0 names no particular state, so there is nothing to search for and the first layer
        // is taken.
        if (stateID == 0)
            layer = 0;
        else
        {
            // Takes the first layer whose machine knows the state; the loop ends as soon as layer
            // is set. If two layers both have the state, the lower one wins.
            for (uint32_t i = 0; i < constant.m_LayerCount && layer == -1; ++i)
            {
                const kinetra::animation::LayerConstant* candidate = constant.m_LayerArray.Get()[i].Get();
                // Synced layers are passed over, because their goto slot is never handed to a
                // machine. The index test keeps the lookup below inside the machine array.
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
    // This one index is refused without a warning, while any other index past the machine count is
    // logged below.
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

// Only records a request; the state changes when the next UpdateGraph hands the slot to the
// layer's machine. There is one slot per layer, so a second call before that update replaces the
// first.
void AnimatorControllerPlayable::GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime)
{
    if (!ValidateGoToState(layer, stateID))
        return;
    // Minus infinity means that no start time was given. If the layer is already in the requested
    // state, by any of its three hashes, the call does nothing; otherwise the state starts at 0.
    // An explicit time, even 0, skips this test and restarts the state.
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
    // Set together with the request below, and only after the checks, so that the flag is never
    // raised without a slot to go with it.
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
    // Unlike GotoState, this does not check whether the state is already current, so a request is
    // recorded in that case too.
    if (!ValidateGoToState(layer, stateID))
        return;
    kinetra::statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (memory == nullptr || static_cast<uint32_t>(layer) >= m_Memory.m_ControllerInput->m_LayerCount)
        return;
    memory->m_ActiveGotoState = true;
    kinetra::statemachine::GotoStateInfo& request = m_Memory.m_ControllerInput->m_GotoRequests.Get()[layer];
    request.m_StateID = static_cast<uint32_t>(stateID);
    // The start is not known as a fraction here, so it is given as 0 and the offset travels
    // separately in m_DenormalizedTimeOffset. For a start at 1.5 the request holds 0 and 1.5, with
    // m_FixedDuration telling the machine how to read it. Minus infinity, for no time given,
    // becomes an offset of 0.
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
    // A nonzero size means that the memory is a single block already, so a second call changes
    // nothing.
    if (m_Memory.m_ControllerMemory == nullptr || m_Memory.m_ControllerMemorySize != 0)
        return;
    uint32_t size = 0;
    kinetra::animation::ControllerMemory* copy = kinetra::CopyBlob(*m_Memory.m_ControllerMemory, alloc, size);
    if (copy == nullptr)
        return;
    // The original goes only after the copy has succeeded; on failure the playable keeps working
    // with the memory it had. The size is stored with the pointer, as Reset uses it to choose how
    // to free the block.
    kinetra::animation::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
    m_Memory.m_ControllerMemory = copy;
    m_Memory.m_ControllerMemorySize = size;
}

// Replaces the controller memory with a copy of a recorded one and marks it as playback. The
// recorded data itself stays the caller's. It first tries to write over the block in use, which
// saves an allocation for each recorded frame shown.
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
    // Reached when the memory was not a block yet or the copy in place failed. The old memory is
    // released in the way its size calls for and is not kept as a fallback.
    if (copy == nullptr)
    {
        if (m_Memory.m_ControllerMemorySize != 0)
            alloc.Deallocate(m_Memory.m_ControllerMemory);
        else
            kinetra::animation::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
        // Cleared before the new copy is tried: if that fails, the early return leaves no pointer
        // to freed memory, and PrepareFrame and ProcessAnimation stop at the null.
        m_Memory.m_ControllerMemory = nullptr;
        m_Memory.m_ControllerMemorySize = 0;
        copy = kinetra::CopyBlob(*recorded, alloc, needed);
        if (copy == nullptr)
            return;
    }
    m_Memory.m_ControllerMemory = copy;
    m_Memory.m_ControllerMemorySize = needed;
    // Set on the copy, whatever the recording held, so that an ordinary PrepareFrame does not
    // advance the restored state.
    copy->m_InPlayback = true;
    // The states still plugged into the mixers were made for the memory just replaced, so they are
    // taken out and destroyed. The mixers and the table stay, ready for the states that the
    // restored memory calls for.
    for (uint32_t i = 0; i < m_StateMachineMixerCount; ++i)
    {
        MixerTableEntry& entry = m_StateMachineMixers[i];
        for (uint32_t k = 0; k < entry.count; ++k)
        {
            StatePlayable* mixer = entry.mixers[k];
            if (mixer == nullptr)
                continue;
            // DisconnectState hands the state back and the factory destroys it, so each one is
            // detached from the mixer before it is freed.
            if (mixer->GetStateInputCount() > 1)
                m_PlayableFactory.DestroyStatePlayable(mixer->DisconnectState(1));
            if (mixer->GetStateInputCount() > 0)
                m_PlayableFactory.DestroyStatePlayable(mixer->DisconnectState(0));
        }
    }
}
