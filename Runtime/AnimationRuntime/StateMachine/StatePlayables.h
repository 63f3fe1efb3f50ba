// The state machine's face of the playables it drives: a mixer per state
// (one clip input per leaf of the state's tree), the clips with the settings
// and times the state machine writes each frame, and the pose holder that
// freezes an interrupted blend.
//
// Seam: these are the state machine's own records until the playable graph's
// Playable and the animation mixer, clip and pose playables built on it take
// their place; the graph's nodes then carry these fields and the state
// machine keeps calling the same operations (connect, disconnect, input
// weights, settings, message sets, recursive destruction). Evaluation of the
// pose stays with those playables; nothing here samples or blends.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
namespace statemachine
{
struct StateMachineMemory;

// Message sets given to clips and outputs (bit sets of behaviour messages).
enum StateMachineMessage
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
    kNoMessage = 128,
    kEnterMessages = kOnStateEnter | kOnStateMove | kOnStateIK,
    kExitMessages = kOnStateExit | kOnStateMove | kOnStateIK,
    kUpdateMessages = kOnStateUpdate | kOnStateMove | kOnStateIK
};

enum StatePlayableKind
{
    kStateMixerPlayable,
    kStateClipPlayable,
    kStatePosePlayable
};

class StatePlayable
{
public:
    virtual ~StatePlayable();
    StatePlayable(const StatePlayable&) = delete;
    StatePlayable& operator=(const StatePlayable&) = delete;

    StatePlayableKind GetKind() const { return m_Kind; }

    uint32_t GetInputCount() const { return m_InputCount; }
    StatePlayable* GetInput(uint32_t input) const { return input < m_InputCount ? m_Inputs[input].playable : nullptr; }
    float GetInputWeight(uint32_t input) const { return input < m_InputCount ? m_Inputs[input].weight : 0.0f; }
    void SetInputWeight(uint32_t input, float weight);
    // Connects source at the input (-1 for a new input after the last),
    // growing the input list as needed; false when the allocator fails.
    bool Connect(StatePlayable* source, int32_t input);
    // Empties the input (the list keeps its length) and returns what was
    // there.
    StatePlayable* Disconnect(uint32_t input);

    int32_t GetStateMachineMessage() const { return m_MessageSet; }
    void SetStateMachineMessage(int32_t messageSet) { m_MessageSet = messageSet; }

    // Destroys the playable and everything connected below it.
    static void DestroyRecursive(StatePlayable* playable, memory::Allocator& alloc);

protected:
    StatePlayable(StatePlayableKind kind, memory::Allocator& alloc) : m_Kind(kind), m_Alloc(alloc) {}

private:
    struct Input
    {
        StatePlayable* playable;
        float weight;
    };
    bool Reserve(uint32_t count);

    StatePlayableKind m_Kind;
    memory::Allocator& m_Alloc;
    Input* m_Inputs = nullptr;
    uint32_t m_InputCount = 0;
    uint32_t m_InputCapacity = 0;
    int32_t m_MessageSet = kNoMessage;
};

class StateMixerPlayable : public StatePlayable
{
public:
    static StateMixerPlayable* Create(memory::Allocator& alloc);

private:
    friend class StatePlayable;
    explicit StateMixerPlayable(memory::Allocator& alloc) : StatePlayable(kStateMixerPlayable, alloc) {}
};

class StateClipPlayable : public StatePlayable
{
public:
    static StateClipPlayable* Create(memory::Allocator& alloc);

    const animation::AnimationSetClip* GetClip() const { return m_Clip; }
    void SetClip(const animation::AnimationSetClip* clip) { m_Clip = clip; }
    // 0 paused (the state machine sets the times), 1 playing.
    int32_t GetPlayState() const { return m_PlayState; }
    void SetPlayState(int32_t state) { m_PlayState = state; }

    // Times in seconds. A time that is not finite is taken as 0: the clip's
    // sampling memory would otherwise keep it and freeze its curves.
    void SetClipTime(float seconds) { m_Time = Finite(seconds); }
    void SetPreviousClipTime(float seconds) { m_PreviousTime = Finite(seconds); }
    float GetClipTime() const { return m_Time; }
    float GetPreviousClipTime() const { return m_PreviousTime; }

    // Settings from the blend tree entries.
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    uint32_t m_StateNameID = 0;
    uint32_t m_StatePathID = 0;
    uint32_t m_StateFullPathID = 0;
    uint32_t m_StateTagID = 0;
    bool m_Loop = false;
    // Settings from the state's evaluation.
    const StateMachineMemory* m_StateMachineMemory = nullptr;
    bool m_WriteDefaultValues = false;
    float m_NormalizedStateTime = 0.0f;
    float m_StateDuration = 0.0f;
    float m_StateSpeed = 1.0f;
    float m_StateSpeedModifier = 1.0f;

private:
    explicit StateClipPlayable(memory::Allocator& alloc) : StatePlayable(kStateClipPlayable, alloc) {}
    static float Finite(float value);

    const animation::AnimationSetClip* m_Clip = nullptr;
    int32_t m_PlayState = 1;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
};

class StatePosePlayable : public StatePlayable
{
public:
    static StatePosePlayable* Create(memory::Allocator& alloc);
    bool m_HoldPose = false;

private:
    explicit StatePosePlayable(memory::Allocator& alloc) : StatePlayable(kStatePosePlayable, alloc) {}
};
}  // namespace statemachine
}  // namespace kinetra
