// The run-time objects of one Animator's controller: the controller constant
// assembled at run time (its layers, state machines, parameters and their
// default values, all the caller's), and per Animator an input (speed and one
// pending state request per layer), a memory (ControllerMemory.h: state
// machine memories, layer weights, parameter values) and a workspace (the
// scratch of one update). Create* take the allocator to use and return null
// when it fails; Destroy* take null and free only what the object owns.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Controller/ControllerMemory.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace kinetra
{
namespace animation
{
struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    human::HumanPoseMask m_BodyMask;
    OffsetPtr<skeleton::SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    // Constructed values are those a file lacking the field reads as.
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<statemachine::StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    // Registers the renames of fields older controllers stored
    // ("m_HumanLayerCount", "m_HumanLayerArray").
    static void InitializeClass();
};

struct ControllerInput
{
    float m_Speed = 1.0f;
    uint32_t m_LayerCount = 0;
    // One pending state request per layer, cleared at creation.
    OffsetPtr<statemachine::GotoStateInfo> m_GotoRequests;
};

struct ControllerWorkspace
{
    uint32_t m_MachineCount = 0;
    statemachine::StateMachineWorkspace** m_MachineWorkspaces = nullptr;
    statemachine::StateMachineOutput** m_MachineOutputs = nullptr;
    // One byte per bool or trigger parameter.
    uint32_t m_ParameterFlagCount = 0;
    uint8_t* m_ParameterFlags = nullptr;
    // One float per motion set of the state machine with the most of them.
    uint32_t m_MotionSetCount = 0;
    float* m_MotionSetScratch = nullptr;
    bool m_IKOnFeet = false;
};

// Null arrays of the caller stay null: a constant of no layers and no state
// machines has two empty arrays.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             statemachine::StateMachineConstant** machines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& alloc);
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& alloc);

// A layer playing the state machine's motion set: no body or skeleton mask,
// binding 0 and full weight (a layer built at run time has no stored weight
// to start from), IK pass on.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& alloc);
void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& alloc);

ControllerInput* CreateControllerInput(const ControllerConstant* constant, memory::Allocator& alloc);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc);

// State machines at their default states, every layer at its default weight
// and every parameter at its default value.
ControllerMemory* CreateControllerMemory(const ControllerConstant* constant, memory::Allocator& alloc);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc);

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* constant, memory::Allocator& alloc);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc);
}  // namespace animation
}  // namespace kinetra
