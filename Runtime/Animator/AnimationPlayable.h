// The node of an animation graph. It is a director Playable (ports, play state,
// bound managed object) with what evaluating a pose needs: an allocator on the
// animation label for the node's evaluation memory, an allocated state, and a
// flag telling the graph's owner that a connection made through the ordinary
// path changed what its bindings must cover.
//
// The owner drives a frame in this order: on the main thread it rewires the
// graph and calls AnimationPlayableAllocateRecursive; in one job it calls the
// root's PreProcessAnimation, then AnimationPlayableEvaluateBegin, the root's
// ProcessAnimation and AnimationPlayableEvaluateEnd into its output state; back
// on the main thread it gathers events. Every walk visits the non-empty inputs
// in port order.
//
// Nodes made by native graph code come from an allocator and go back to it
// through Destroy or DestroyRecursive, never the global delete.
#pragma once

#include <cstdint>
#include <new>

#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/Animator/AnimationNodeState.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Director/Playable.h"

class AnimationClip;
class AnimatorControllerPlayable;
namespace kinetra
{
namespace statemachine
{
class StatePlayable;
}
namespace animation
{
struct AnimationSet;
struct AnimationSetMemory;
struct AvatarConstant;
struct AvatarInput;
}  // namespace animation
}  // namespace kinetra
class Object;
class UserList;

// One entry of the Animator's clip table: the clip, the number of curves its
// bindings cover, and its bindings in the animation set (per value of each
// kind of the Animator's layout the clip's first curve for it, -1 none; a
// null table binds nothing of the kind), with the set's integer stride.
struct AnimationPlayableClipBinding
{
    AnimationClip* m_Clip = nullptr;
    uint32_t m_CurveCount = 0;
    kinetra::animation::ClipBindings m_Bindings;
    int32_t m_IntegerStride = 4;
};

// Built once per Animator whenever its bindings change, passed down unchanged.
struct AnimationPlayableEvaluationConstant
{
    const kinetra::ValueArrayConstant* valuesConstant = nullptr;
    // Written wherever no node wrote a value.
    const kinetra::ValueArray* defaultValues = nullptr;
    const AnimationPlayableClipBinding* clipBindings = nullptr;
    uint32_t clipCount = 0;
    // A clip's sampling memory is sized by the curve count of its table entry
    // rather than by the clip's own count.
    bool useBoundCurveCount = false;

    // The Animator's avatar, and its table of clips with one sampling memory
    // per clip (the memories are the Animator's own and only its evaluation
    // job touches them).
    const kinetra::animation::AvatarConstant* avatarConstant = nullptr;
    const kinetra::animation::AnimationSet* animationSet = nullptr;
    kinetra::animation::AnimationSetMemory* animationSetMemory = nullptr;
    // Every transform is bound and constant curves are left out of sampling.
    bool constantClip = false;
    // A generic avatar whose clips move its root.
    bool genericRootMotion = false;
    bool human = false;
    // Every layer places the body, not only those whose mask has the root.
    bool layersAffectMassCenter = false;
};

// Copied by value into each child call that changes it.
struct AnimationPlayableEvaluationInput
{
    // The subtree is evaluated for an additive layer.
    bool additive = false;
    // What a clip without defaults and without a clip copies into its output:
    // the layer's values of the previous frame. Null when there are none.
    const kinetra::ValueArray* keepValues = nullptr;
    // The body parts a humanoid's subtree may write (a layer's body mask);
    // null for the whole body.
    const kinetra::human::HumanPoseMask* humanMask = nullptr;
    // The evaluating Animator's input (its step, the match target); null
    // for graphs evaluated without an Animator.
    const kinetra::animation::AvatarInput* avatarInput = nullptr;
};

struct AnimationPlayableEvaluationOutput
{
    kinetra::animation::AnimationNodeState* nodeState = nullptr;
};

// One clip's event window of the frame, gathered for the Animator to fire.
struct AnimationClipEventInfo
{
    AnimationClip* clip = nullptr;
    // Seconds within the clip: now and at the previous evaluation (or the
    // adjusted start of an entered state's window).
    float time = 0.0f;
    float lastTime = 0.0f;
    AnimatorStateInfo stateInfo;
    AnimatorClipInfo clipInfo;
    // Negative for backward playback.
    float speed = 1.0f;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    explicit AnimationPlayable(MonoObject* instance);
    ~AnimationPlayable() override;

    // The animation slots, in order after the Playable's.
    void DeallocateResources() override;
    bool SetInputConnection(Playable* source, int port) override;
    virtual void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant);
    virtual void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                  const AnimationPlayableEvaluationOutput& output);
    virtual void GetAnimationClips(dynamic_array<AnimationClip*>& clips);
    virtual void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, kinetra::animation::AnimationNodeState* state);
    virtual void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events);
    virtual void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables);
    virtual void SetupStateMachineBehaviours(Object* owner);
    virtual void CleanupStateMachineBehaviours();
    virtual bool ComputeNeedsBindingRebuilded();
    virtual void ClearBindings();
    virtual void AddObjectUser(UserList& users);
    virtual int SetFloat(int id, float value);
    virtual int GetFloat(int id, float& value);
    virtual int SetInteger(int id, int value);
    virtual int GetInteger(int id, int& value);
    virtual int SetBool(int id, bool value);
    virtual int GetBool(int id, bool& value);
    virtual int ResetTrigger(int id);
    virtual int SetTrigger(int id);
    // The asset the node plays (a clip, a controller); null for the others.
    virtual Object* GetAsset();
    virtual void SetStateMachineMessage(int message);
    virtual void DestroyRecursive(kinetra::memory::Allocator& alloc);
    virtual void Destroy(kinetra::memory::Allocator& alloc);

    // Calls the node's own AnimationPlayableAllocate, then each non-empty
    // input's, in port order.
    void AnimationPlayableAllocateRecursive(const AnimationPlayableEvaluationConstant& constant);
    void DeallocateResourcesRecursive();

    // Connect and disconnect for a node's own rewiring, which never asks the
    // owner to rebuild its bindings.
    static bool ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int sourceOutputPort,
                                        int destinationInputPort);
    static void DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort);

    // Allocates a node of type T from alloc and constructs it (null when the
    // allocator fails). Destroy gives it back.
    template<typename T>
    static T* Create(kinetra::memory::Allocator& alloc)
    {
        void* block = alloc.Allocate(sizeof(T), alignof(T));
        return block != nullptr ? new (block) T() : nullptr;
    }

    // The non-empty input at the port, as an animation node; null otherwise.
    AnimationPlayable* GetAnimationInput(int port) const;

    // The node's state machine face; null for nodes without one.
    kinetra::statemachine::StatePlayable* GetStatePlayable() const { return m_StatePlayable; }

    bool IsAllocated() const { return m_Allocated; }
    bool NeedsBindingRebuilded() const { return m_NeedsBindingRebuilded; }
    void ClearNeedsBindingRebuilded() { m_NeedsBindingRebuilded = false; }
    kinetra::memory::KinetraAllocator& GetAllocator() { return m_Allocator; }

protected:
    bool m_NeedsBindingRebuilded;
    kinetra::memory::KinetraAllocator m_Allocator;
    bool m_Allocated;
    // Set by the nodes that have the face: the state machine asks for it on
    // every port it looks at, each frame, so it is not found by a cast.
    kinetra::statemachine::StatePlayable* m_StatePlayable = nullptr;
};

// Nothing written: no value in the mask, no motion, neutral human poses (the
// state a node leaves when it has nothing to give).
void ClearAnimationNodeState(kinetra::animation::AnimationNodeState& state);

// Frame edges of an evaluation into the owner's output state. Begin clears
// the written mask, the motion and the human poses; End fills every value no node wrote from the defaults
// (the mask is left inverted: set for the values filled).
void AnimationPlayableEvaluateBegin(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                    const AnimationPlayableEvaluationOutput& output);
void AnimationPlayableEvaluateEnd(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                  const AnimationPlayableEvaluationOutput& output);
