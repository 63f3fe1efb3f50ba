/*
 * Builds and frees a controller's run-time records: the constant that links the caller's layers,
 * state machines and parameters, and the input, memory and workspace sized from it. A Create
 * function allocates the record first, then its arrays, and on failure hands the half-built record
 * to its own Destroy function and returns null. For that to work, counts that Destroy loops over
 * are set after the arrays they describe exist, and entries not yet filled are zero. Create and
 * Destroy must be given the same allocator.
 */
#include "Runtime/AnimationRuntime/Controller/Controller.h"

#include <algorithm>
#include <cstring>

#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"

namespace kinetra
{
namespace animation
{
using memory::DeleteRecord;
using memory::NewRecord;

// The first name of a pair is the stored one, the second the field that receives it. Count and
// array are registered together, since an older controller would otherwise load one without the
// other.
void ControllerConstant::InitializeClass()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

namespace
{
// count zero-filled elements of T, or null for none (and on failure, which
// ok reports).
template<typename T>
T* NewZeroed(uint32_t count, size_t alignment, memory::Allocator& alloc, bool& ok)
{
    // Null with ok untouched means an empty array, so callers test ok and not the pointer. ok is
    // never set back to true here, which lets several calls share one flag.
    if (count == 0)
        return nullptr;
    void* block = alloc.Allocate(sizeof(T) * count, alignment);
    if (block == nullptr)
    {
        ok = false;
        return nullptr;
    }
    std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// Copies the caller's pointers into a new block; the source array may go afterwards, the objects
// it points to may not. A null source gives count null entries. On failure the field keeps its
// value, null in a new record.
template<typename T>
bool LinkPointers(uint32_t count, T** sources, OffsetPtr<OffsetPtr<T>>& array, memory::Allocator& alloc)
{
    bool ok = true;
    OffsetPtr<T>* pointers = NewZeroed<OffsetPtr<T>>(count, 4, alloc, ok);
    if (!ok)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        pointers[i].Set(sources != nullptr ? sources[i] : nullptr);
    array.Set(pointers);
    return true;
}
}  // namespace

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             statemachine::StateMachineConstant** machines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& alloc)
{
    ControllerConstant* constant = NewRecord<ControllerConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    if (!LinkPointers(layerCount, layers, constant->m_LayerArray, alloc) ||
        !LinkPointers(stateMachineCount, machines, constant->m_StateMachineArray, alloc))
    {
        DestroyControllerConstant(constant, alloc);
        return nullptr;
    }
    constant->m_LayerCount = layerCount;
    constant->m_StateMachineCount = stateMachineCount;
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(defaultValues);
    return constant;
}

// Frees the two pointer arrays and the record. The layers, state machines and values they refer to
// stay with the caller, so no entry is visited.
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    alloc.Deallocate(constant->m_LayerArray.Get());
    alloc.Deallocate(constant->m_StateMachineArray.Get());
    DeleteRecord(constant, alloc);
}

LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& alloc)
{
    LayerConstant* layer = NewRecord<LayerConstant>(alloc);
    if (layer == nullptr)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    // The one-clip controller gives its layer neither a binding nor a
    // weight: it plays at full weight from the first binding.
    layer->m_Binding = 0;
    // A new record starts at weight 0, and CreateControllerMemory copies this field into the
    // layer's weight, so without the assignment the layer would start at no weight.
    layer->m_DefaultWeight = 1.0f;
    return layer;
}

void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& alloc)
{
    DeleteRecord(layer, alloc);
}

ControllerInput* CreateControllerInput(const ControllerConstant* constant, memory::Allocator& alloc)
{
    ControllerInput* input = NewRecord<ControllerInput>(alloc);
    if (input == nullptr)
        return nullptr;
    // A null constant counts as one with no layers, so the input is still created, with an empty
    // request array.
    const uint32_t layers = constant != nullptr ? constant->m_LayerCount : 0;
    if (!memory::NewDefaultArray(layers, input->m_LayerCount, input->m_GotoRequests, alloc))
    {
        DestroyControllerInput(input, alloc);
        return nullptr;
    }
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc)
{
    if (input == nullptr)
        return;
    memory::FreeArray(input->m_LayerCount, input->m_GotoRequests, alloc);
    DeleteRecord(input, alloc);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant* constant, memory::Allocator& alloc)
{
    ControllerMemory* memory = NewRecord<ControllerMemory>(alloc);
    // One test serves two cases: a failed allocation returns null, while a null constant returns a
    // memory with no machines, layers or values.
    if (memory == nullptr || constant == nullptr)
        return memory;
    bool ok = true;
    OffsetPtr<statemachine::StateMachineMemory>* machines =
        NewZeroed<OffsetPtr<statemachine::StateMachineMemory>>(constant->m_StateMachineCount, 4, alloc, ok);
    float* weights = NewZeroed<float>(constant->m_LayerCount, 4, alloc, ok);
    memory->m_StateMachineMemory.Set(machines);
    memory->m_LayerWeights.Set(weights);
    // The counts stay 0 until both blocks exist, since DestroyControllerMemory walks the machine
    // array by its count and would otherwise read through a null array.
    if (ok)
    {
        memory->m_StateMachineCount = constant->m_StateMachineCount;
        memory->m_LayerCount = constant->m_LayerCount;
    }
    if (ok && !constant->m_Values.IsNull())
    {
        ValueArray* values = CreateValueArray(constant->m_Values.Get(), alloc);
        memory->m_Values.Set(values);
        if (values == nullptr)
            ok = false;
        else if (const ValueArray* defaults = constant->m_DefaultValues.Get())
            ValueArrayCopy(*defaults, *values);
    }
    // Default weights of 1, 0.5 and 0 on three layers become those three floats; a null layer
    // entry leaves its weight at 0.
    for (uint32_t i = 0; ok && i < memory->m_LayerCount; ++i)
        if (const LayerConstant* layer = constant->m_LayerArray.Get()[i].Get())
            weights[i] = layer->m_DefaultWeight;
    for (uint32_t i = 0; ok && i < memory->m_StateMachineCount; ++i)
        if (const statemachine::StateMachineConstant* machine = constant->m_StateMachineArray.Get()[i].Get())
        {
            statemachine::StateMachineMemory* state = statemachine::CreateStateMachineMemory(*machine, alloc);
            // The pointer is stored before it is tested, so after a failure the machines built
            // earlier can be reached from the memory and freed by the clean-up below.
            machines[i].Set(state);
            ok = state != nullptr;
        }
    if (!ok)
    {
        DestroyControllerMemory(memory, alloc);
        return nullptr;
    }
    memory->m_FirstEval = 0;
    memory->m_InPlayback = false;
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        statemachine::DestroyStateMachineMemory(memory->m_StateMachineMemory.Get()[i].Get(), alloc);
    DestroyValueArray(memory->m_Values.Get(), alloc);
    alloc.Deallocate(memory->m_LayerWeights.Get());
    alloc.Deallocate(memory->m_StateMachineMemory.Get());
    DeleteRecord(memory, alloc);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* constant, memory::Allocator& alloc)
{
    ControllerWorkspace* workspace = NewRecord<ControllerWorkspace>(alloc);
    if (workspace == nullptr || constant == nullptr)
        return workspace;
    bool ok = true;
    const uint32_t machines = constant->m_StateMachineCount;
    workspace->m_MachineWorkspaces = NewZeroed<statemachine::StateMachineWorkspace*>(machines, alignof(void*), alloc, ok);
    workspace->m_MachineOutputs = NewZeroed<statemachine::StateMachineOutput*>(machines, alignof(void*), alloc, ok);
    if (ok)
        workspace->m_MachineCount = machines;
    // One scratch array serves all machines, so it is sized for the largest: machines with 1, 3
    // and 2 motion sets need 3 floats, not 6.
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < machines; ++i)
        if (const statemachine::StateMachineConstant* machine = constant->m_StateMachineArray.Get()[i].Get())
            motionSets = std::max(motionSets, machine->m_MotionSetCount);
    workspace->m_MotionSetScratch = NewZeroed<float>(motionSets, 4, alloc, ok);
    if (ok)
        workspace->m_MotionSetCount = motionSets;
    for (uint32_t i = 0; ok && i < workspace->m_MachineCount; ++i)
        if (const statemachine::StateMachineConstant* machine = constant->m_StateMachineArray.Get()[i].Get())
        {
            const uint32_t nodes = statemachine::GetMaxTreeNodeCount(*machine);
            workspace->m_MachineOutputs[i] = statemachine::CreateStateMachineOutput(*machine, nodes, alloc);
            workspace->m_MachineWorkspaces[i] = statemachine::CreateStateMachineWorkspace(*machine, nodes, alloc);
            // Both results are stored before either is tested, and the machine count already
            // covers entry i, so if one of the two fails the other is still freed.
            ok = workspace->m_MachineOutputs[i] != nullptr && workspace->m_MachineWorkspaces[i] != nullptr;
        }
    // Float, bool, int and trigger parameters, one of each, give 2 flags.
    uint32_t flags = 0;
    if (const ValueArrayConstant* values = constant->m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_ValueArray.Get()[i].m_Type == kBoolType || values->m_ValueArray.Get()[i].m_Type == kTriggerType)
                ++flags;
    workspace->m_ParameterFlags = NewZeroed<uint8_t>(flags, 1, alloc, ok);
    if (ok)
        workspace->m_ParameterFlagCount = flags;
    if (!ok)
    {
        DestroyControllerWorkspace(workspace, alloc);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    // The count is 0 when either pointer array could not be allocated, so the loop never indexes a
    // null array. The arrays are freed after the objects reached through them.
    for (uint32_t i = 0; i < workspace->m_MachineCount; ++i)
    {
        statemachine::DestroyStateMachineOutput(workspace->m_MachineOutputs[i], alloc);
        statemachine::DestroyStateMachineWorkspace(workspace->m_MachineWorkspaces[i], alloc);
    }
    alloc.Deallocate(workspace->m_MotionSetScratch);
    alloc.Deallocate(workspace->m_ParameterFlags);
    alloc.Deallocate(workspace->m_MachineWorkspaces);
    alloc.Deallocate(workspace->m_MachineOutputs);
    DeleteRecord(workspace, alloc);
}
}  // namespace animation
}  // namespace kinetra
