// What the state machine sees of the graph's mixer, clip and pose nodes, and
// the factory that makes them for it. The state machine runtime sits below
// this library and cannot name the nodes; it reaches them only through
// these interfaces, so a state's subtree is made of the same nodes that
// evaluate it.
#pragma once

#include "Runtime/AnimationRuntime/StateMachine/StatePlayables.h"
#include "Runtime/Animator/AnimationPlayable.h"

// Null for a node without the state machine's face (a script's node).
kinetra::statemachine::StatePlayable* StatePlayableOf(AnimationPlayable* node);
AnimationPlayable* AnimationPlayableOf(kinetra::statemachine::StatePlayable* playable);

// The inputs of the face on the node's own ports. Connections never ask the
// owner to rebuild its bindings: the state machine rewires every frame.
template<class Node, class Face>
class AnimationStateFace : public Face
{
public:
    uint32_t GetStateInputCount() const override { return static_cast<uint32_t>(Self().GetInputCount()); }
    kinetra::statemachine::StatePlayable* GetStateInput(uint32_t input) const override
    {
        return input < GetStateInputCount() ? StatePlayableOf(Self().GetAnimationInput(static_cast<int>(input))) : nullptr;
    }
    float GetStateInputWeight(uint32_t input) const override
    {
        return input < GetStateInputCount() ? Self().GetInputWeight(static_cast<int>(input)) : 0.0f;
    }
    void SetStateInputWeight(uint32_t input, float weight) override { Self().SetInputWeight(static_cast<int>(input), weight); }
    bool ConnectState(kinetra::statemachine::StatePlayable* source, int32_t input) override
    {
        return AnimationPlayable::ConnectNoTopologyChange(AnimationPlayableOf(source), &Self(), 0, input);
    }
    kinetra::statemachine::StatePlayable* DisconnectState(uint32_t input) override
    {
        if (input >= GetStateInputCount())
            return nullptr;
        kinetra::statemachine::StatePlayable* was = GetStateInput(input);
        AnimationPlayable::DisconnectNoTopologyChange(&Self(), static_cast<int>(input));
        return was;
    }

private:
    Node& Self() { return static_cast<Node&>(*this); }
    const Node& Self() const { return static_cast<const Node&>(*this); }
};

// Makes the nodes from the allocator of the graph they join and destroys
// whole subtrees back into it.
class AnimationStatePlayableFactory : public kinetra::statemachine::StatePlayableFactory
{
public:
    explicit AnimationStatePlayableFactory(kinetra::memory::Allocator& alloc) : m_Alloc(alloc) {}

    kinetra::statemachine::StatePlayable* CreateStateMixer() override;
    kinetra::statemachine::StateClipPlayable* CreateStateClip(const kinetra::animation::AnimationSetClip* clip) override;
    kinetra::statemachine::StatePlayable* CreateStatePose() override;
    void DestroyStatePlayable(kinetra::statemachine::StatePlayable* playable) override;

private:
    kinetra::memory::Allocator& m_Alloc;
};
