// The state machine's face of the playables it drives: a mixer per state
// (one clip input per leaf of the state's tree), the clips with the settings
// and times the state machine writes each frame, and the pose holder that
// freezes an interrupted blend or a state with nothing to play.
//
// The nodes themselves are the animation graph's (the Animator library's
// mixer, clip and pose nodes), which this library cannot name: the owner of
// the graph hands the evaluation a factory that makes and destroys them, and
// each node answers these interfaces. The state machine only connects,
// weights and configures them; sampling and blending stay with the nodes.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"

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
    virtual StatePlayableKind GetStateKind() const = 0;
    virtual uint32_t GetStateInputCount() const = 0;
    // Null for an empty input or one beyond the list.
    virtual StatePlayable* GetStateInput(uint32_t input) const = 0;
    // 0 beyond the list.
    virtual float GetStateInputWeight(uint32_t input) const = 0;
    virtual void SetStateInputWeight(uint32_t input, float weight) = 0;
    // Connects source (null for an empty input) at an existing input, or
    // after the last one for -1, without asking the graph's owner to rebuild
    // its bindings; false when refused (an input beyond the list).
    virtual bool ConnectState(StatePlayable* source, int32_t input) = 0;
    // Empties the input (the list keeps its length and the weight) and
    // returns what was there.
    virtual StatePlayable* DisconnectState(uint32_t input) = 0;

protected:
    ~StatePlayable() = default;
};

// What a blend tree's leaf gives its clip, once per evaluation of the tree.
struct StateClipLeaf
{
    // The leaf's time scale times the state's speed; its sign plays the clip
    // backward.
    float speed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    uint32_t stateNameID = 0;
    uint32_t statePathID = 0;
    uint32_t stateFullPathID = 0;
    uint32_t stateTagID = 0;
    bool loop = false;
};

// What the state's evaluation gives each of its clips every frame.
struct StateClipFrame
{
    // Seconds: the clip's average duration times the state's normalized
    // times.
    float time = 0.0f;
    float previousTime = 0.0f;
    const StateMachineMemory* stateMachineMemory = nullptr;
    bool writeDefaultValues = true;
    float normalizedTime = 0.0f;
    float duration = 0.0f;
    float speed = 1.0f;
    float speedMultiplier = 1.0f;
};

class StateClipPlayable : public StatePlayable
{
public:
    virtual const animation::AnimationSetClip* GetStateClip() const = 0;
    virtual int32_t GetStateMessage() const = 0;
    virtual void SetStateMessage(int32_t messageSet) = 0;
    virtual void SetStateLeaf(const StateClipLeaf& leaf) = 0;
    virtual void SetStateFrame(const StateClipFrame& frame) = 0;

protected:
    ~StateClipPlayable() = default;
};

// Makes and destroys the nodes; the graph's owner implements it with the
// allocator its graph lives in.
class StatePlayableFactory
{
public:
    virtual ~StatePlayableFactory() {}
    // Each returns null when the allocator fails.
    virtual StatePlayable* CreateStateMixer() = 0;
    virtual StateClipPlayable* CreateStateClip(const animation::AnimationSetClip* clip) = 0;
    // A node that holds the last pose of its layer from its first
    // evaluation on.
    virtual StatePlayable* CreateStatePose() = 0;
    // Releases the node and everything connected below it; takes null.
    virtual void DestroyStatePlayable(StatePlayable* playable) = 0;
};
}  // namespace statemachine
}  // namespace kinetra
