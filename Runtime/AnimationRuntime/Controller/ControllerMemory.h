// The per-Animator state of a controller: one state machine memory per state
// machine, one weight per layer and the parameter values. A position-
// independent blob like the avatar memory, so that the recorder keeps a frame
// of it as one byte copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/AnimationRuntime/Blob/BlobArrays.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace kinetra
{
namespace animation
{
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<statemachine::StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    static const char* GetTypeString() { return "ControllerMemory"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobCountedArray(m_StateMachineMemory, m_StateMachineCount, "m_StateMachineCount", "m_StateMachineMemory", transfer);
        TransferBlobCountedArray(m_LayerWeights, m_LayerCount, "m_LayerCount", "m_LayerWeights", transfer);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};

static_assert(sizeof(ControllerMemory) == 40 && offsetof(ControllerMemory, m_Values) == 24 &&
                  offsetof(ControllerMemory, m_InPlayback) == 36,
              "the controller memory has the player's blob layout");
static_assert(sizeof(ValueArray) == 72 && offsetof(ValueArray, m_ScaleValues) == 64, "a value array has the player's blob layout");
static_assert(offsetof(statemachine::StateMachineMemory, m_TransitionOffset) == 80 &&
                  offsetof(statemachine::StateMachineMemory, m_FixedTransition) == 88,
              "the state machine memory has the player's blob layout");
}  // namespace animation
}  // namespace kinetra
