/*
 * Converts between graph nodes and the interface the state machine sees, and creates and destroys
 * nodes on its behalf. Creation hands out the interface, and destruction turns it back into the
 * node to free its subtree with the same allocator.
 */
#include "Runtime/Animator/AnimationStatePlayables.h"

#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"

using kinetra::statemachine::StateClipPlayable;
using kinetra::statemachine::StatePlayable;

StatePlayable* StatePlayableOf(AnimationPlayable* node)
{
    return node != nullptr ? node->GetStatePlayable() : nullptr;
}

// The kind selects the cast from interface to node, so each node class must report its own kind;
// another kind gives null.
AnimationPlayable* AnimationPlayableOf(StatePlayable* playable)
{
    // Only these three nodes carry the face.
    if (playable == nullptr)
        return nullptr;
    switch (playable->GetStateKind())
    {
        case kinetra::statemachine::kStateMixerPlayable: return static_cast<AnimationMixerPlayable*>(playable);
        case kinetra::statemachine::kStateClipPlayable: return static_cast<AnimationClipPlayable*>(playable);
        case kinetra::statemachine::kStatePosePlayable: return static_cast<AnimationPosePlayable*>(playable);
    }
    return nullptr;
}

StatePlayable* AnimationStatePlayableFactory::CreateStateMixer()
{
    return AnimationPlayable::Create<AnimationMixerPlayable>(m_Alloc);
}

// Null when the node cannot be allocated.
StateClipPlayable* AnimationStatePlayableFactory::CreateStateClip(const kinetra::animation::AnimationSetClip* clip)
{
    AnimationClipPlayable* node = AnimationPlayable::Create<AnimationClipPlayable>(m_Alloc);
    if (node == nullptr)
        return nullptr;
    node->SetStateClip(clip);
    // The state machine sets its times; a director's tick must not advance
    // them as well.
    node->SetPlayState(kPlayStatePaused);
    return node;
}

// Capturing is switched on before the state machine receives the node.
StatePlayable* AnimationStatePlayableFactory::CreateStatePose()
{
    AnimationPosePlayable* node = AnimationPlayable::Create<AnimationPosePlayable>(m_Alloc);
    if (node != nullptr)
        node->SetCapturePose(true);
    return node;
}

void AnimationStatePlayableFactory::DestroyStatePlayable(StatePlayable* playable)
{
    AnimationPlayable* node = AnimationPlayableOf(playable);
    if (node == nullptr)
        return;
    // Resources are released while the node still exists; after the next call the pointer is dead.
    node->DeallocateResources();
    node->DestroyRecursive(m_Alloc);
}
