// The Animator's class, stored form, lifecycle and data sets, the avatar
// transform it keeps, and Sample.
#include "Runtime/Animator/Animator/Animator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/AnimationRuntime/Human/HumanRetarget.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimationSetMemory.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Animator/AnimatorMath.h"
#include "Runtime/Animator/Animator/AnimatorStoredForm.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"

// Ties the component to the engine and owns the teardown of its runtime objects. Loading, enabling
// and a first request for the avatar constant lead to CreateObject, while asset messages,
// deactivation and removal lead to ClearObject. The avatar output borrows three pointers from the
// bindings data set, so the two are unhooked from each other whenever either is freed. The
// avatar's world transform is a copy in the avatar memory, refreshed by transform messages. Sample
// works in a third data set, so posing a clip leaves the live state alone.
VEZOD_IMPLEMENT_OBJECT_CLASS(Animator, kObjectClassFlagsNone)

using namespace animatormath;

namespace
{
// Hands the Animator out as its AnimatorAccess base; the implicit conversion adjusts the pointer,
// since Animator has two bases, and keeps null as null.
AnimatorAccess* LookupAnimator(Vezod::GameObject& object)
{
    return FindAnimatorComponent(object);
}

Animator& Receiver(void* receiver)
{
    // The two casts matter: the pointer is taken as an Object first, so the step down to Animator
    // applies the right base offset. A handler must therefore be given a pointer that started as
    // an Object.
    return *static_cast<Animator*>(static_cast<Object*>(receiver));
}

void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    Receiver(receiver).TransformChanged(data.GetInt());
}

void OnClearMessage(void* receiver, int, MessageData&)
{
    Receiver(receiver).ClearObject();
}

void OnDidAddComponentMessage(void* receiver, int, MessageData& data)
{
    Vezod::Component* added = data.GetPointer<Vezod::Component>();
    // A null payload is ignored, and so is a component that is not a renderer, because the culling
    // setup depends on the renderers alone.
    if (added != nullptr && added->IsDerivedFrom(kRendererClassID))
        Receiver(receiver).InitializeVisibilityCulling();
}
}  // namespace

void RegisterClass_Animator()
{
    RegisterInitializeClassCallback(kAnimatorClassID, &Animator::RegisterClass, &Animator::InitializeClass, nullptr, &Animator::CleanupClass);
}

Animator* FindAnimatorComponent(Vezod::GameObject& object)
{
    // The query matches the exact class, which is what makes the unchecked downcast valid; a
    // component of a derived class is not found.
    return static_cast<Animator*>(object.QueryComponentExactTypeImplementation(kAnimatorClassID));
}

void Animator::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kAnimatorClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    // This and the next three messages share one handler. It drops the runtime objects and does
    // not rebuild them; that waits for the next CreateObject, for instance from AddToManager,
    // Rebind or GetAvatarConstantBuilt.
    Vezod::GameObject::RegisterMessageHandler(kAnimatorClassID, kDidModifyAnimatorController, &OnClearMessage, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kAnimatorClassID, kDidModifyMotion, &OnClearMessage, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kAnimatorClassID, kDidDeleteMotion, &OnClearMessage, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kAnimatorClassID, kDidModifyAvatar, &OnClearMessage, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kAnimatorClassID, kDidAddComponent, &OnDidAddComponentMessage, kComponentClassID);
    // The runtime's shared tables: read by every clip, avatar and controller
    // an Animator binds, so they exist before the first one loads.
    kinetra::animation::ControllerConstant::InitializeClass();
    kinetra::animation::AvatarConstant::InitializeClass();
    kinetra::statemachine::StateConstantInitializeClass();
    kinetra::animation::InitializeMuscleClipTables();
    HumanTrait::InitializeClass();
    // Installed last, so that no Animator is handed out through the lookup before the shared
    // tables above exist. CleanupClass goes the other way and removes the lookup first.
    SetAnimatorLookup(&LookupAnimator);
}

void Animator::CleanupClass()
{
    SetAnimatorLookup(nullptr);
    HumanTrait::CleanupClass();
}

// ---------------------------------------------------------------------------
// Data sets

void Animator::AvatarDataSet::Reset()
{
    // The constant normally belongs to the Avatar asset, which other Animators may be using, so it
    // is freed only when it was made for this data set.
    if (m_OwnsAvatarConstant)
        kinetra::animation::DestroyAvatarConstant(m_AvatarConstant, m_Allocator);
    kinetra::animation::DestroyAvatarInput(m_AvatarInput, m_Allocator);
    if (m_AvatarOutput != nullptr)
    {
        // The values, their mask and the motion are the bindings data set's.
        m_AvatarOutput->m_Values = nullptr;
        m_AvatarOutput->m_ValuesMask = nullptr;
        m_AvatarOutput->m_Motion = nullptr;
    }
    kinetra::animation::DestroyAvatarOutput(m_AvatarOutput, m_Allocator);
    // A memory turned into one playback block goes back as that block.
    if (m_AvatarMemoryBlobSize == 0)
        kinetra::animation::DestroyAvatarMemory(m_AvatarMemory, m_Allocator);
    else
        m_Allocator.Deallocate(m_AvatarMemory);
    kinetra::animation::DestroyAvatarWorkspace(m_AvatarWorkspace, m_Allocator);
    VezodEngine::Animation::DestroyAvatarBindingConstant(m_AvatarBindingConstant, m_Allocator);
    // Clearing every field lets Reset run again on an empty set, as happens when ClearObject has
    // run and the destructor follows. The destroy calls above then get null pointers, which this
    // relies on them to accept.
    m_AvatarConstant = nullptr;
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarWorkspace = nullptr;
    m_AvatarBindingConstant = nullptr;
    m_AvatarMemoryBlobSize = 0;
    m_OwnsAvatarConstant = false;
    m_IsValid = false;
}

void Animator::BindingsDataSet::Reset()
{
    kinetra::animation::DestroyAnimationSetMemory(m_AnimationSetMemory, m_Allocator);
    VezodEngine::Animation::DestroyAnimatorGenericBindings(m_GenericBindings, m_Allocator);
    // Only the owned set bindings are freed. m_AnimationSetBindings merely points at the bindings
    // in use, which may belong to the controller or to the sampling allocator, so it is just
    // nulled below.
    VezodEngine::Animation::DestroyAnimationSetBindings(m_OwnedAnimationSetBindings, m_Allocator);
    m_Allocator.Deallocate(m_ClipBindings);
    kinetra::DestroyValueArray(m_Values, m_Allocator);
    kinetra::DestroyValueArrayMask(m_ValuesMask, m_Allocator);
    // The object sits in memory from m_Allocator, so its destructor is run by hand and the block
    // goes back to that allocator; a plain delete would use the wrong heap.
    if (m_Motion != nullptr)
    {
        m_Motion->~MotionOutput();
        m_Allocator.Deallocate(m_Motion);
    }
    m_GenericBindings = nullptr;
    m_AnimationSetBindings = nullptr;
    m_AnimationSetMemory = nullptr;
    m_OwnedAnimationSetBindings = nullptr;
    m_ClipBindings = nullptr;
    m_ClipBindingCount = 0;
    m_Values = nullptr;
    m_ValuesMask = nullptr;
    m_Motion = nullptr;
}

void Animator::AutoKinetraDataSet::Reset()
{
    // Resetting the avatar set first loses nothing: it only lets go of the borrowed values, mask
    // and motion, and the bindings set still has its own pointers to free them by.
    m_AvatarDataSet.Reset();
    m_BindingsDataSet.Reset();
    // The custom controller, its memory and its set bindings all come from
    // the allocator below and go back with it as a whole.
    m_ControllerConstant = nullptr;
    m_ControllerMemory = nullptr;
    m_AnimationSetBindings = nullptr;
    // Must stay last. The bindings data set refers to the controller and set bindings that live in
    // this allocator, so both data sets have to be taken down while those records still exist.
    m_CustomControllerAllocator.Release();
}

void Animator::ResetBindingsDataSet(BindingsDataSet& set, AvatarDataSet& avatarSet)
{
    if (avatarSet.m_AvatarOutput != nullptr)
    {
        // A pointer is cleared only if it is this set's own, so an output already pointing
        // elsewhere is left as it is. Without this step a rebinding, which keeps the avatar data
        // set, would leave the output pointing at freed arrays.
        if (avatarSet.m_AvatarOutput->m_Values == set.m_Values)
            avatarSet.m_AvatarOutput->m_Values = nullptr;
        if (avatarSet.m_AvatarOutput->m_ValuesMask == set.m_ValuesMask)
            avatarSet.m_AvatarOutput->m_ValuesMask = nullptr;
        if (avatarSet.m_AvatarOutput->m_Motion == set.m_Motion)
            avatarSet.m_AvatarOutput->m_Motion = nullptr;
    }
    set.Reset();
}

// ---------------------------------------------------------------------------
// Construction

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_Visible(false),
      m_CullingMode(kCullingNone),
      m_UpdateMode(kUpdateNormal),
      m_Flags(0),
      m_Allocator(kMemAnimation),
      m_DeltaPosition(0.0f, 0.0f, 0.0f),
      m_DeltaRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_Velocity(0.0f, 0.0f, 0.0f),
      m_AngularVelocity(0.0f, 0.0f, 0.0f),
      m_PivotPosition(0.0f, 0.0f, 0.0f),
      m_TargetPosition(0.0f, 0.0f, 0.0f),
      m_TargetRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_MatchStartTime(-1.0f),
      m_MatchStateID(-1),
      m_MatchPosition(0.0f, 0.0f, 0.0f),
      m_MatchRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_MatchComplete(false),
      m_ApplyRootMotion(false),
      m_LinearVelocityBlending(false),
      m_Speed(1.0f),
      m_LogWarnings(true),
      m_FireEvents(true),
      m_ContainedRenderers(kMemAnimation),
      m_AnimatedRenderers(kMemAnimation),
      m_AvatarUser(this),
      m_ControllerUsers(this, kMemAnimation),
      m_Recorder(label),
      m_RecorderMode(kRecorderOffline),
      m_PlaybackDeltaTime(0.0f),
      m_PlaybackTime(0.0f),
      m_AllowConstantClipSamplingOptimization(true),
      m_HasTransformHierarchy(true),
      // These two are filled by the Animator's own jobs; they live as long as
      // the Animator, so they take its label rather than a frame's.
      m_AnimationEvents(kMemAnimation),
      m_ControllerPlayables(kMemAnimation),
      m_AnimationClips(kMemAnimation),
      m_ControllerPlayable(nullptr),
      m_BoundPlayable(nullptr)
{
}

Animator::~Animator()
{
    // Normally taken by MainThreadCleanup already.
    ReleaseControllerPlayable();
    // The bindings go first, while the avatar output they must be unhooked from still exists. The
    // sampling data set needs no call here, because its own destructor resets it.
    ResetBindingsDataSet(m_BindingsDataSet, m_AvatarDataSet);
    m_AvatarDataSet.Reset();
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A setting is saved only if it is passed here. Speed, log warnings and event firing are not,
    // so a loaded Animator starts with the constructor's 1.0, true and true.
    TransferAnimatorFields(transfer, m_Avatar, m_Controller, m_CullingMode, m_UpdateMode, m_ApplyRootMotion, m_LinearVelocityBlending,
                           m_HasTransformHierarchy, m_AllowConstantClipSamplingOptimization);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Animator)

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullingNone;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

// Gives null while the component has no game object; TransformChanged and Sample both test for
// that before they use the result.
Transform* Animator::GetTransformPtr() const
{
    Vezod::GameObject* object = GetGameObjectPtr();
    return object != nullptr ? QueryTransform(*object) : nullptr;
}

void Animator::ReleaseControllerPlayable()
{
    // Makes a second call harmless, since both MainThreadCleanup and the destructor come through
    // here.
    if (m_ControllerPlayable == nullptr)
        return;
    // The director must not follow the node after it is gone.
    if (m_PlayableController != nullptr)
        m_PlayableController->ForgetPlayable(m_ControllerPlayable);
    // The bound playable is often this same node and would dangle once it is destroyed. A node
    // bound from another graph is a different pointer and stays bound.
    if (m_BoundPlayable == m_ControllerPlayable)
        m_BoundPlayable = nullptr;
    m_ControllerPlayable->DeallocateResources();
    m_ControllerPlayable->DestroyRecursive(m_Allocator);
    m_ControllerPlayable = nullptr;
}

void Animator::MainThreadCleanup()
{
    m_AvatarUser.Clear();
    m_ControllerUsers.Clear();
    // Has to come before the playable is released: it takes the node's resources and controller
    // away through m_ControllerPlayable, which is null afterwards.
    ClearObject();
    ReleaseControllerPlayable();
    ClearContainedRenderers();
    m_AnimatedRenderers.clear_dealloc();
    m_SamplingDataSet.Reset();
    m_Recorder.Clear();
    Super::MainThreadCleanup();
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebind();
}

void Animator::Rebind()
{
    // Forgets the bound node without destroying it, so CreateObject starts with nothing bound. A
    // playable set from a graph must be set again after a rebind.
    m_BoundPlayable = nullptr;
    CreateObject();
    InitializeVisibilityCulling();
}

void Animator::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Runs while m_AnimatedRenderers still lists the renderers concerned; the next line empties
    // that list and gives its memory back.
    ClearRelatedPropertyBlocks();
    m_AnimatedRenderers.clear_dealloc();
    ClearObject();
    ClearContainedRenderers();
    m_ContainedRenderers.clear_dealloc();
}

void Animator::AddToManager()
{
    Super::AddToManager();
    CreateObject();
}

void Animator::RemoveFromManager()
{
    // The base call goes first because ClearObject asks IsAddedToManager to decide whether to stop
    // the player.
    Super::RemoveFromManager();
    ClearObject();
}

void Animator::CompletePoseFence()
{
    JobFence& fence = GetPoseFence();
    // Skips the wait when no job was handed to the fence, so clearing an idle Animator costs no
    // synchronisation.
    if (fence.HoldsWork())
        CompleteFenceInternal(fence);
}

void Animator::ClearObject()
{
    // Listeners are told first, while the data sets they may have pointers into still exist.
    InvokeEvent(kAnimatorClearedEvent);
    // Jobs may still be reading the global pose, so they have to finish before the memory they
    // read is freed just below.
    CompletePoseFence();
    ResetBindingsDataSet(m_BindingsDataSet, m_AvatarDataSet);
    m_AvatarDataSet.Reset();
    m_SamplingDataSet.Reset();
    m_AnimationClips.clear_dealloc();
    m_EvaluationConstant = AnimationPlayableEvaluationConstant();
    m_ControllerPlayables.clear_dealloc();
    m_AnimationEvents.clear_dealloc();
    ClearPlayableMemory();
    // The bound node loses its behaviours, but the pointer to it is not cleared here, so a later
    // CreateObject can find the same node still bound.
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->CleanupStateMachineBehaviours();
    // An Animator that is still enabled, for example one cleared because its controller was
    // edited, is not stopped; one that has been removed is.
    if (!IsAddedToManager())
        Stop();
    m_ControllerUsers.Clear();
    m_AvatarUser.Clear();
}

void Animator::ClearPlayableMemory()
{
    // The Animator's own node gives up its resources and its controller but is itself kept for the
    // next build; only ReleaseControllerPlayable destroys it. A node that belongs to a graph is
    // not the Animator's to empty, so it only drops its bindings.
    if (m_ControllerPlayable != nullptr)
    {
        m_ControllerPlayable->DeallocateResources();
        m_ControllerPlayable->SetAnimatorController(nullptr);
    }
    else if (m_BoundPlayable != nullptr)
        m_BoundPlayable->ClearBindings();
}

void Animator::ClearBindings()
{
    m_AnimationClips.clear_dealloc();
    // The avatar data set stays, so the avatar transform and the avatar input settings survive,
    // unlike with ClearObject.
    ResetBindingsDataSet(m_BindingsDataSet, m_AvatarDataSet);
}

void Animator::CreateStateMachineBehaviours()
{
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->SetupStateMachineBehaviours(this);
}

void Animator::ClearStateMachineBehaviours()
{
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->CleanupStateMachineBehaviours();
}

size_t Animator::GetRuntimeMemorySize() const
{
    // The records and arrays the Animator owns; the clip memories' streamed
    // caches are counted by their pointers only.
    size_t bytes = sizeof(*this);
    // Capacities are counted rather than sizes, because reserved but unused slots take memory too.
    bytes += m_ContainedRenderers.capacity() * sizeof(Renderer*) + m_AnimatedRenderers.capacity() * sizeof(Renderer*);
    bytes += m_AnimationEvents.capacity() * sizeof(AnimationClipEventInfo) + m_AnimationClips.capacity() * sizeof(AnimationClip*);
    bytes += m_ControllerPlayables.capacity() * sizeof(AnimatorControllerPlayable*);
    const AvatarDataSet& avatar = m_AvatarDataSet;
    if (avatar.m_IsValid)
    {
        bytes += sizeof(kinetra::animation::AvatarInput) + sizeof(kinetra::animation::AvatarMemory) + sizeof(kinetra::animation::AvatarOutput) +
                 sizeof(kinetra::animation::AvatarWorkspace);
        // Counts a pose as its header plus one xform per node, and a missing pose as nothing.
        const auto pose = [](const kinetra::skeleton::SkeletonPose* p) {
            return p != nullptr ? sizeof(*p) + p->m_Count * sizeof(math::xform) : 0;
        };
        if (const kinetra::animation::AvatarWorkspace* w = avatar.m_AvatarWorkspace)
            bytes += pose(w->m_HumanSkeletonLocal) + pose(w->m_HumanSkeletonGlobal) + pose(w->m_HumanSkeletonScratch);
        if (const kinetra::animation::AvatarOutput* o = avatar.m_AvatarOutput)
        {
            bytes += pose(o->m_SkeletonPose);
            if (o->m_HumanPose != nullptr)
                bytes += 2 * sizeof(kinetra::human::HumanPose);
        }
        if (const VezodEngine::Animation::AvatarBindingConstant* b = avatar.m_AvatarBindingConstant)
            bytes += sizeof(*b) + size_t(b->skeletonBindingsCount) * sizeof(Transform*) +
                     size_t(b->flattenedSkeletonCount) * sizeof(VezodEngine::Animation::FlattenedSkeletonTransform);
        // An Avatar asset's constant is not the Animator's memory, so only one made here is added,
        // and only by its top record.
        if (avatar.m_OwnsAvatarConstant)
            bytes += sizeof(kinetra::animation::AvatarConstant);
    }
    const BindingsDataSet& bindings = m_BindingsDataSet;
    // A bool takes one byte, an int or float four, and a position, quaternion or scale a whole
    // float4 of 16. With 3 bools, 2 ints, 5 floats, 1 position and 1 quaternion the contents are 3
    // + 8 + 20 + 32 = 63 bytes; with the header added, the sum is then doubled.
    if (const kinetra::ValueArray* v = bindings.m_Values)
        bytes += 2 * (sizeof(*v) + v->m_BoolCount + v->m_IntCount * 4 + v->m_FloatCount * 4 +
                      (v->m_PositionCount + v->m_QuaternionCount + v->m_ScaleCount) * sizeof(math::float4));
    if (bindings.m_Motion != nullptr)
        bytes += sizeof(kinetra::animation::MotionOutput);
    if (const VezodEngine::Animation::AnimatorGenericBindingConstant* g = bindings.m_GenericBindings)
        bytes += sizeof(*g) + size_t(g->transformBindingsCount + g->genericBindingsCount + g->genericPPtrBindingsCount) *
                                  sizeof(VezodEngine::Animation::BoundCurve);
    if (const kinetra::animation::AnimationSetMemory* m = bindings.m_AnimationSetMemory)
        bytes += sizeof(*m) + m->m_ClipCount * sizeof(void*) + (m->m_ClipOutput != nullptr ? m->m_ClipOutput->m_Count * sizeof(float) : 0);
    bytes += bindings.m_ClipBindingCount * sizeof(AnimationPlayableClipBinding);
    if (m_ControllerPlayable != nullptr)
        bytes += sizeof(AnimatorControllerPlayable);
    bytes += m_Recorder.GetMemorySize();
    return bytes;
}

// ---------------------------------------------------------------------------
// Settings

Avatar* Animator::GetAvatar() const
{
    return m_Avatar;
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller;
}

AnimatorController* Animator::GetAnimatorController() const
{
    RuntimeAnimatorController* controller = m_Controller;
    // The class test guards the downcast. An override controller gives null here and is found
    // through GetAnimatorOverrideController instead.
    return controller != nullptr && controller->IsDerivedFrom(kAnimatorControllerClassID) ? static_cast<AnimatorController*>(controller) : nullptr;
}

AnimatorOverrideController* Animator::GetAnimatorOverrideController() const
{
    RuntimeAnimatorController* controller = m_Controller;
    return controller != nullptr && controller->IsDerivedFrom(kAnimatorOverrideControllerClassID)
               ? static_cast<AnimatorOverrideController*>(controller)
               : nullptr;
}

bool Animator::HasAnimatorController() const
{
    // Looks at the instance ID of the reference rather than at the object, and also wants the
    // node, so an assigned controller does not count until its playable has been made.
    return m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr;
}

// Like the three accessors after it, this asks the Animator's own node and not the bound one, so
// it gives null when only a graph's playable is bound.
kinetra::animation::ControllerInput* Animator::GetControllerInput() const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetControllerInput() : nullptr;
}

kinetra::animation::ControllerMemory* Animator::GetControllerMemory() const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetControllerMemory() : nullptr;
}

kinetra::animation::ControllerWorkspace* Animator::GetControllerWorkspace() const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetControllerWorkspace() : nullptr;
}

const kinetra::animation::ControllerConstant* Animator::GetControllerConstant() const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetControllerConstant() : nullptr;
}

const StateMachineBehaviourVector* Animator::GetStateMachineBehaviours() const
{
    // Points into the node itself, so the result must not be kept past ReleaseControllerPlayable.
    return m_ControllerPlayable != nullptr ? &m_ControllerPlayable->GetStateMachineBehaviours() : nullptr;
}

// ---------------------------------------------------------------------------
// The avatar transform

void Animator::TransformChanged(int changeMask)
{
    // Without an avatar memory there is no copy to keep in step, and the message is dropped.
    if (!m_AvatarDataSet.m_IsValid || m_AvatarDataSet.m_AvatarMemory == nullptr)
        return;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    math::xform& x = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
    const bool position = (changeMask & kPositionChanged) != 0;
    const bool rotation = (changeMask & kRotationChanged) != 0;
    // Both together are read in one call instead of two separate queries of the hierarchy. Only
    // the parts named by the mask are written: with position and scale set, x.t and x.s change and
    // x.q keeps its old value.
    if (position && rotation)
    {
        Vector3f p;
        Quaternionf q;
        transform->GetPositionAndRotation(p, q);
        x.t = ToFloat4(p, 0.0f);
        x.q = ToFloat4(q);
    }
    else if (position)
        x.t = ToFloat4(transform->GetPosition(), 0.0f);
    else if (rotation)
        x.q = ToFloat4(transform->GetRotation());
    // Stands outside the chain above because a scale change can come with any of its cases. The
    // fourth component is 1 here, where a position has 0.
    if ((changeMask & kScaleChanged) != 0)
        x.s = ToFloat4(transform->GetWorldScaleLossy(), 1.0f);
}

void Animator::SetAvatarPosition(const Vector3f& position)
{
    // Changes only the copy in the avatar memory and leaves the Transform alone; the next position
    // change message overwrites it. With no valid avatar data set the call does nothing.
    if (m_AvatarDataSet.m_IsValid)
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.t = ToFloat4(position, 0.0f);
}

void Animator::SetAvatarRotation(const Quaternionf& rotation)
{
    if (m_AvatarDataSet.m_IsValid)
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.q = ToFloat4(rotation);
}

void Animator::SetAvatarScale(const Vector3f& scale)
{
    if (m_AvatarDataSet.m_IsValid)
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.s = ToFloat4(scale, 1.0f);
}

Vector3f Animator::GetAvatarPosition() const
{
    return m_AvatarDataSet.m_IsValid ? ToVector3(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Animator::GetAvatarRotation() const
{
    // The setter stores what it is given, so the value is normalised on the way out to give
    // callers a unit rotation. Without a valid set they get the identity.
    return m_AvatarDataSet.m_IsValid ? ToQuaternion(math::quatNormalize(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.q))
                                     : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3f Animator::GetAvatarScale() const
{
    return m_AvatarDataSet.m_IsValid ? ToVector3(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.s) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Animator::SetLayersAffectMassCenter(bool value)
{
    // The setting lives in the avatar input, so it lasts only as long as the avatar data set and a
    // call made while that is not valid is ignored. The feet settings below work the same way.
    if (m_AvatarDataSet.m_IsValid)
        m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter = value;
}

bool Animator::GetLayersAffectMassCenter() const
{
    return m_AvatarDataSet.m_IsValid && m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter;
}

void Animator::SetStabilizeFeet(bool value)
{
    if (m_AvatarDataSet.m_IsValid)
        m_AvatarDataSet.m_AvatarInput->m_StabilizeFeet = value;
}

bool Animator::GetStabilizeFeet() const
{
    return m_AvatarDataSet.m_IsValid && m_AvatarDataSet.m_AvatarInput->m_StabilizeFeet;
}

void Animator::SetFeetPivotActive(float value)
{
    if (m_AvatarDataSet.m_IsValid)
        m_AvatarDataSet.m_AvatarInput->m_FeetPivotActive = value;
}

float Animator::GetFeetPivotActive() const
{
    return m_AvatarDataSet.m_IsValid ? m_AvatarDataSet.m_AvatarInput->m_FeetPivotActive : 0.0f;
}

// ---------------------------------------------------------------------------
// What sampling and hierarchy optimisation read

void Animator::SetHasTransformHierarchy(bool value)
{
    // An unchanged value must not cost a teardown. A real change drops all runtime objects, since
    // what gets bound and written depends on whether there are Transforms below the root.
    if (value == m_HasTransformHierarchy)
        return;
    m_HasTransformHierarchy = value;
    ClearObject();
}

const kinetra::animation::AvatarConstant* Animator::GetAvatarConstant() const
{
    // The interface is const, but this call may build the data sets on first use, so it counts as
    // a change to the Animator and belongs on the main thread.
    return const_cast<Animator*>(this)->GetAvatarConstantBuilt();
}

const kinetra::animation::AvatarConstant* Animator::GetAvatarConstantBuilt()
{
    // Builds on demand. The result can still be null if CreateObject could not make a valid set,
    // so callers have to test it.
    if (!m_AvatarDataSet.m_IsValid)
        CreateObject();
    return m_AvatarDataSet.m_AvatarConstant;
}

const AvatarTOS* Animator::GetTOS() const
{
    Avatar* avatar = GetAvatar();
    return avatar != nullptr ? &avatar->GetTOS() : nullptr;
}

Object* Animator::GetAvatarObject() const
{
    return GetAvatar();
}

// ---------------------------------------------------------------------------
// Sample

bool Animator::Sample(AnimationClip& clip, float time)
{
    // Poses the hierarchy by wrapping the clip in a one-clip controller, binding that in the
    // sampling data set, evaluating the clip once and writing the values straight to the objects.
    // The result is true only when clip data was written.
    RuntimeAnimatorController* controller = m_Controller;
    if (clip.IsLegacy() || controller == nullptr)
        return false;
    const kinetra::animation::ControllerConstant* base = controller->GetAsset();
    Transform* root = GetTransformPtr();
    if (base == nullptr || root == nullptr)
        return false;

    AutoKinetraDataSet& sampling = m_SamplingDataSet;
    // The last sample's objects are kept after the call returns and freed here or by ClearObject.
    // That is also why the early returns below can leave a half-built set behind.
    sampling.Reset();
    Avatar* avatar = GetAvatar();
    SetupAvatarDataSet(avatar != nullptr ? avatar->GetAsset() : nullptr, sampling.m_AvatarDataSet);
    AvatarDataSet& avatarSet = sampling.m_AvatarDataSet;
    if (!avatarSet.m_IsValid)
        return false;

    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(&clip);
    kinetra::memory::Allocator& alloc = sampling.m_CustomControllerAllocator;
    // Everything made from alloc shares one lifetime and is released together by the reset, so
    // nothing is freed piece by piece on failure.
    sampling.m_ControllerConstant = RuntimeAnimatorController::BuildCustomController(clip, *base, alloc);
    if (sampling.m_ControllerConstant == nullptr)
        return false;
    sampling.m_ControllerMemory = kinetra::animation::CreateControllerMemory(sampling.m_ControllerConstant, alloc);
    sampling.m_AnimationSetBindings = VezodEngine::Animation::CreateAnimationSetBindings(sampling.m_ControllerConstant, clips, alloc);
    if (sampling.m_AnimationSetBindings == nullptr || sampling.m_ControllerMemory == nullptr)
        return false;
    SetupBindingsDataSet(sampling.m_ControllerConstant, sampling.m_AnimationSetBindings, sampling.m_BindingsDataSet, avatarSet);
    BindingsDataSet& bindings = sampling.m_BindingsDataSet;
    if (bindings.m_GenericBindings == nullptr)
        return false;

    const kinetra::animation::AvatarConstant* constant = avatarSet.m_AvatarConstant;
    kinetra::animation::AvatarOutput& output = *avatarSet.m_AvatarOutput;
    const bool human = constant->IsHuman() && output.m_HumanPose != nullptr;
    const VezodEngine::Animation::AnimatorGenericBindingConstant& generic = *bindings.m_GenericBindings;
    const kinetra::animation::ControllerBindingConstant& binding = *generic.controllerBindingConstant;
    const kinetra::animation::ClipMuscleConstant* muscle = clip.GetRuntimeAsset();
    kinetra::animation::AnimationSetMemory* setMemory = bindings.m_AnimationSetMemory;
    const kinetra::animation::AnimationSet* set = bindings.m_AnimationSetBindings->animationSet;
    // Checks the whole chain for entry 0, the only one read below, because the controller was
    // built from a single clip.
    const bool canSample = muscle != nullptr && !muscle->m_Clip.IsNull() && setMemory != nullptr && setMemory->m_ClipCount > 0 &&
                           setMemory->m_ClipMemory[0] != nullptr && set != nullptr && set->m_ClipCount > 0 && output.m_Values != nullptr;
    if (canSample)
    {
        kinetra::animation::ClipInput input;
        input.m_Time = time;
        kinetra::animation::EvaluateClip(*muscle->m_Clip.Get(), input, *setMemory->m_ClipMemory[0], *setMemory->m_ClipOutput);
        // The mask starts all false, so that after the next call it marks only what this clip
        // supplied and not leftovers.
        kinetra::SetValueMask(*output.m_ValuesMask, false);
        kinetra::animation::ValuesFromClip(*binding.m_DynamicValuesDefault, *muscle, *setMemory->m_ClipOutput, set->m_ClipTable[0]->m_Bindings,
                                           set->m_IntegerStride, *output.m_Values, *output.m_ValuesMask, false);
        // A humanoid clip holds muscle values, not bone transforms. They become a human pose,
        // which is copied into the output because the local one ends with this block, and the
        // retarget and end steps then work from that copy.
        if (human)
        {
            kinetra::human::HumanPose pose;
            kinetra::animation::GetHumanPose(*muscle, setMemory->m_ClipOutput->m_Values, setMemory->m_ClipOutput->m_Count, pose);
            kinetra::human::HumanPoseCopy(*output.m_HumanPose, pose, false);
            kinetra::animation::EvaluateAvatarRetarget(constant, avatarSet.m_AvatarInput, &output, avatarSet.m_AvatarMemory,
                                                       avatarSet.m_AvatarWorkspace, true);
            kinetra::animation::EvaluateAvatarEnd(constant, avatarSet.m_AvatarInput, &output, avatarSet.m_AvatarMemory, avatarSet.m_AvatarWorkspace);
        }
        kinetra::animation::EvaluateAvatarAdditionalValues(&binding, avatarSet.m_AvatarInput, avatarSet.m_AvatarMemory, sampling.m_ControllerMemory,
                                                           avatarSet.m_AvatarWorkspace, &output);
        // Float and object reference properties are written even for an optimised hierarchy; only
        // the transform writes below need real Transforms.
        VezodEngine::Animation::SetGenericFloatPropertyValues(generic, *output.m_Values);
        VezodEngine::Animation::SetGenericPPtrPropertyValues(generic, *output.m_Values);
        if (m_HasTransformHierarchy && avatarSet.m_AvatarBindingConstant != nullptr)
        {
            // The retargeted skeleton is set first and the generic curves after it, and then one
            // call from the root applies both to the Transforms.
            if (human && output.m_SkeletonPose != nullptr)
                VezodEngine::Animation::SetHumanTransformPropertyValues(*avatarSet.m_AvatarBindingConstant, *output.m_SkeletonPose, true);
            VezodEngine::Animation::SetGenericTransformPropertyValues(generic, *output.m_Values, nullptr);
            VezodEngine::Animation::SetTransformPropertyApplyMainThread(*root, generic, *avatarSet.m_AvatarBindingConstant);
        }
        return true;
    }
    if (human && m_HasTransformHierarchy && avatarSet.m_AvatarBindingConstant != nullptr)
    {
        // No clip data: the humanoid stands in its neutral pose.
        kinetra::human::HumanPoseClear(*output.m_HumanPose);
        // The base pose is cleared along with the output pose, so the retarget starts from neutral
        // in both.
        kinetra::human::HumanPoseClear(*output.m_BaseHumanPose);
        kinetra::animation::EvaluateAvatarRetarget(constant, avatarSet.m_AvatarInput, &output, avatarSet.m_AvatarMemory,
                                                   avatarSet.m_AvatarWorkspace, true);
        kinetra::animation::EvaluateAvatarEnd(constant, avatarSet.m_AvatarInput, &output, avatarSet.m_AvatarMemory, avatarSet.m_AvatarWorkspace);
        if (output.m_SkeletonPose != nullptr)
            VezodEngine::Animation::SetHumanTransformPropertyValues(*avatarSet.m_AvatarBindingConstant, *output.m_SkeletonPose, true);
        VezodEngine::Animation::SetTransformPropertyApplyMainThread(*root, generic, *avatarSet.m_AvatarBindingConstant);
    }
    // False also follows the neutral pose written just above, so a caller cannot take it to mean
    // that the hierarchy was left untouched.
    return false;
}
