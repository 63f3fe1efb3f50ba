/*
 * Gives animation graph nodes their default behaviour, which is to pass each call on to the
 * animation inputs in port order, so a derived node overrides only what it does itself. Inputs
 * that are not animation nodes are skipped by these walks. Rewiring through the ordinary
 * connection path raises a flag that the owner collects with ComputeNeedsBindingRebuilded, and
 * PreProcessAnimation lowers it again. The free functions at the end frame an evaluation: the mask
 * is cleared first, nodes mark what they write, and the defaults fill the rest.
 */
#include "Runtime/Animator/AnimationPlayable.h"

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"

AnimationPlayable::AnimationPlayable()
    : Playable(static_cast<MonoObject*>(nullptr)), m_NeedsBindingRebuilded(false), m_Allocator(kMemAnimation), m_Allocated(false)
{
    // GetAnimationInput relies on this mark before it casts a Playable down to this class, so
    // every constructor has to set it.
    m_AnimationNode = true;
}

AnimationPlayable::AnimationPlayable(MonoObject* instance)
    : Playable(instance), m_NeedsBindingRebuilded(false), m_Allocator(kMemAnimation), m_Allocated(false)
{
    m_AnimationNode = true;
}

AnimationPlayable::~AnimationPlayable() = default;

// An out-of-range port gives null rather than an error, which lets the walks treat it like an
// empty one.
AnimationPlayable* AnimationPlayable::GetAnimationInput(int port) const
{
    if (port < 0 || port >= GetInputCount())
        return nullptr;
    Playable* input = GetInput(port);
    // A director graph may feed script playables into an animation node; they
    // take no part in the pose.
    return IsPlayableNode(input) && input->IsAnimationNode() ? static_cast<AnimationPlayable*>(input) : nullptr;
}

void AnimationPlayable::DeallocateResources()
{
    // Only the mark and the base resources are handled here; a node that allocates evaluation
    // memory has to release it in its own override.
    m_Allocated = false;
    Playable::DeallocateResources();
}

bool AnimationPlayable::SetInputConnection(Playable* source, int port)
{
    const bool connected = Playable::SetInputConnection(source, port);
    // Set even when refused: the caller asked for a topology change and the
    // owner's bindings are rebuilt at no worse cost than a missed change.
    m_NeedsBindingRebuilded = true;
    return connected;
}

void AnimationPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant&)
{
    m_Allocated = true;
}

// All inputs receive the same output state, so with several inputs a later port can write over
// what an earlier one left. Nodes that blend need their own override.
void AnimationPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                         const AnimationPlayableEvaluationOutput& output)
{
    // The only walk that fixes the count first: evaluation never rewires.
    const int count = GetInputCount();
    for (int port = 0; port < count; ++port)
        if (AnimationPlayable* child = GetAnimationInput(port))
            child->ProcessAnimation(constant, input, output);
}

// The other walks read the input list again after each child call, so a child
// that rewires its parent (a behaviour changing the controller) leaves the
// walk on the current list.
#define FOR_EACH_ANIMATION_INPUT(child) \
    for (int port_ = 0; port_ < GetInputCount(); ++port_) \
        if (AnimationPlayable* child = GetAnimationInput(port_))

void AnimationPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    FOR_EACH_ANIMATION_INPUT(child)
    child->GetAnimationClips(clips);
}

void AnimationPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, kinetra::animation::AnimationNodeState* state)
{
    // Lowers the flag on the way down, so the owner has to ask ComputeNeedsBindingRebuilded before
    // this walk or the request is lost.
    m_NeedsBindingRebuilded = false;
    FOR_EACH_ANIMATION_INPUT(child)
    child->PreProcessAnimation(constant, state);
}

void AnimationPlayable::PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    for (int port = 0; port < GetInputCount(); ++port)
        if (AnimationPlayable* child = GetAnimationInput(port))
            child->PrepareAnimationEvents(weight * GetInputWeight(port), events);
}

void AnimationPlayable::CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    FOR_EACH_ANIMATION_INPUT(child)
    child->CollectAnimatorControllerPlayables(playables);
}

void AnimationPlayable::SetupStateMachineBehaviours(Object* owner)
{
    FOR_EACH_ANIMATION_INPUT(child)
    child->SetupStateMachineBehaviours(owner);
}

void AnimationPlayable::CleanupStateMachineBehaviours()
{
    FOR_EACH_ANIMATION_INPUT(child)
    child->CleanupStateMachineBehaviours();
}

bool AnimationPlayable::ComputeNeedsBindingRebuilded()
{
    bool needed = m_NeedsBindingRebuilded;
    // Every input is asked even once the answer is known.
    FOR_EACH_ANIMATION_INPUT(child)
    needed = child->ComputeNeedsBindingRebuilded() || needed;
    return needed;
}

void AnimationPlayable::ClearBindings()
{
    FOR_EACH_ANIMATION_INPUT(child)
    child->ClearBindings();
}

void AnimationPlayable::AddObjectUser(UserList& users)
{
    FOR_EACH_ANIMATION_INPUT(child)
    child->AddObjectUser(users);
}

// Parameter operations answer 1 (success) OR-ed with every input's answer, so
// a graph of several controllers reports every kind of failure it met.
#define FORWARD_PARAMETER(call) \
    int result = 1; \
    FOR_EACH_ANIMATION_INPUT(child) \
    result |= child->call; \
    return result

int AnimationPlayable::SetFloat(int id, float value)
{
    // The answers are combined as bits: inputs answering 1 and 4 give 1 | 1 | 4 = 5. Callers
    // should therefore test bits rather than compare with 1. Without inputs the result is 1.
    FORWARD_PARAMETER(SetFloat(id, value));
}
int AnimationPlayable::GetFloat(int id, float& value)
{
    // Every input gets the same reference, so the last one in port order that writes it decides
    // the value. With no inputs the value stays as the caller passed it, although the answer is
    // still 1.
    FORWARD_PARAMETER(GetFloat(id, value));
}
int AnimationPlayable::SetInteger(int id, int value)
{
    FORWARD_PARAMETER(SetInteger(id, value));
}
int AnimationPlayable::GetInteger(int id, int& value)
{
    FORWARD_PARAMETER(GetInteger(id, value));
}
int AnimationPlayable::SetBool(int id, bool value)
{
    FORWARD_PARAMETER(SetBool(id, value));
}
int AnimationPlayable::GetBool(int id, bool& value)
{
    FORWARD_PARAMETER(GetBool(id, value));
}
int AnimationPlayable::ResetTrigger(int id)
{
    FORWARD_PARAMETER(ResetTrigger(id));
}
int AnimationPlayable::SetTrigger(int id)
{
    FORWARD_PARAMETER(SetTrigger(id));
}

#undef FORWARD_PARAMETER

Object* AnimationPlayable::GetAsset()
{
    return nullptr;
}

// Ignored here and, unlike most calls, not passed on to the inputs.
void AnimationPlayable::SetStateMachineMessage(int)
{
}

// Each node of the subtree must be reachable by one path only, since a node shared by two parents
// would be destroyed twice. Inputs that are not animation nodes are left alone.
void AnimationPlayable::DestroyRecursive(kinetra::memory::Allocator& alloc)
{
    // A subtree goes as a whole: connections are not undone first.
    for (int port = 0; port < GetInputCount(); ++port)
        if (AnimationPlayable* child = GetAnimationInput(port))
            child->DestroyRecursive(alloc);
    // Has to come last: the input list belongs to this node, and no member may be touched
    // afterwards.
    Destroy(alloc);
}

// Takes the allocator the node was created from. It cannot be the node's own m_Allocator, because
// that member ends with the destructor before the block is given back.
void AnimationPlayable::Destroy(kinetra::memory::Allocator& alloc)
{
    this->~AnimationPlayable();
    alloc.Deallocate(this);
}

void AnimationPlayable::AnimationPlayableAllocateRecursive(const AnimationPlayableEvaluationConstant& constant)
{
    // The node allocates before its inputs, whereas release runs the other way, inputs first.
    AnimationPlayableAllocate(constant);
    FOR_EACH_ANIMATION_INPUT(child)
    child->AnimationPlayableAllocateRecursive(constant);
}

void AnimationPlayable::DeallocateResourcesRecursive()
{
    FOR_EACH_ANIMATION_INPUT(child)
    child->DeallocateResourcesRecursive();
    DeallocateResources();
}

#undef FOR_EACH_ANIMATION_INPUT

// Both ends may be null as far as the flags are concerned. The flags are lowered even when the
// connection is refused, because SetInputConnection raises its flag in that case too.
bool AnimationPlayable::ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int sourceOutputPort,
                                                int destinationInputPort)
{
    const bool connected = Playable::Connect(source, destination, sourceOutputPort, destinationInputPort);
    // Must follow the connect, since lowering the flag earlier would let SetInputConnection raise
    // it again.
    if (source != nullptr)
        source->m_NeedsBindingRebuilded = false;
    if (destination != nullptr)
        destination->m_NeedsBindingRebuilded = false;
    return connected;
}

void AnimationPlayable::DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort)
{
    Playable::Disconnect(playable, inputPort);
    if (playable != nullptr)
        playable->m_NeedsBindingRebuilded = false;
}

void ClearAnimationNodeState(kinetra::animation::AnimationNodeState& state)
{
    // The values themselves keep their old numbers. Only the mask says which are valid, so a
    // reader has to check it before using a value.
    kinetra::SetValueMask(*state.m_ValuesMask, false);
    if (state.m_Motion != nullptr)
        kinetra::animation::MotionOutputClear(*state.m_Motion);
    if (state.m_HumanPose != nullptr)
        kinetra::human::HumanPoseClear(*state.m_HumanPose);
    if (state.m_BaseHumanPose != nullptr)
        kinetra::human::HumanPoseClear(*state.m_BaseHumanPose);
}

void AnimationPlayableEvaluateBegin(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                                    const AnimationPlayableEvaluationOutput& output)
{
    // Needs a node state with a mask; neither pointer is checked here or at the end of the
    // evaluation.
    ClearAnimationNodeState(*output.nodeState);
}

void AnimationPlayableEvaluateEnd(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput&,
                                  const AnimationPlayableEvaluationOutput& output)
{
    kinetra::ValueArrayMask& mask = *output.nodeState->m_ValuesMask;
    // Turns the written mask into a mask of the gaps: with values 0 and 2 of three written, 1 0 1
    // becomes 0 1 0 and only value 1 takes its default. The inversion happens even without
    // defaults, so after this call a set bit no longer means that a node wrote the value.
    kinetra::InvertValueMask(mask);
    if (constant.defaultValues != nullptr)
        kinetra::ValueArrayCopy(*constant.defaultValues, *output.nodeState->m_Values, mask);
}
