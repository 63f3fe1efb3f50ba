/*
 * Presents a base controller with some of its clips replaced. The blob, names and behaviours are
 * answered by the base, while the clip list is the base's list with the pairs in m_Clips applied.
 * The bindings for that mix belong to this object: they are built when first asked for and dropped
 * whenever the base, a pair or a clip changes. A base may itself be an override controller, so
 * access to it goes through GetBase, which gives none for a chain that loops. Each change clears
 * the bindings first and notifies the users afterwards, so that a user asking again gets new ones.
 */
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"

#include <cstring>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Assets/OverrideControllerStoredForm.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AnimatorOverrideController, kObjectClassFlagsNone)

void RegisterClass_AnimatorOverrideController()
{
    RegisterInitializeClassCallback(kAnimatorOverrideControllerClassID, &AnimatorOverrideController::RegisterClass,
                                    &AnimatorOverrideController::InitializeClass, nullptr, &AnimatorOverrideController::CleanupClass);
}

namespace
{
// The getters return references, so without a base they need an object that outlives the call.
// This one and the two below are shared, constant and empty.
const AnimationClipVector& EmptyClips()
{
    static const AnimationClipVector empty(kMemDynamicArray);
    return empty;
}

const StateMachineBehaviourVector& EmptyBehaviours()
{
    static const StateMachineBehaviourVector empty(kMemDynamicArray);
    return empty;
}

const StateMachineBehaviourVectorDescription& EmptyDescription()
{
    static const StateMachineBehaviourVectorDescription empty;
    return empty;
}

// The base of an override controller as stored (resolved, loaded if needed).
RuntimeAnimatorController* StoredBase(RuntimeAnimatorController* controller, bool& isOverride)
{
    // A null controller also fails the cast and counts as the end of a chain.
    AnimatorOverrideController* over = dynamic_cast<AnimatorOverrideController*>(controller);
    // Tells two null results apart: an override controller whose base is missing (true) and an
    // ordinary controller that ends the chain (false).
    isOverride = over != nullptr;
    return over != nullptr ? static_cast<RuntimeAnimatorController*>(over->m_Controller) : nullptr;
}

// Whether the chain from start reaches self (start itself counts); looped is
// set for any chain that comes back on itself.
bool ChainReaches(RuntimeAnimatorController* start, const RuntimeAnimatorController* self, bool& looped)
{
    bool reached = false;
    OverrideControllerStoredForm::FollowBases(
        start,
        [&](RuntimeAnimatorController* controller, bool& isOverride) -> RuntimeAnimatorController* {
            // Self is reported as an ordinary controller without a base, so there is nothing to
            // follow past it. With A built on B and B on A, the walk from B for A visits B, then
            // A, and reports it as reached.
            if (controller == self)
            {
                reached = true;
                isOverride = false;
                return nullptr;
            }
            return StoredBase(controller, isOverride);
        },
        looped);
    return reached;
}

// An original clip matches a name only when it can be found or loaded.
bool HasName(const PPtr<AnimationClip>& clip, const std::string& name)
{
    // The conversion resolves the reference, so comparing names may load the clip.
    const AnimationClip* object = clip;
    return object != nullptr && std::strcmp(object->GetName(), name.c_str()) == 0;
}

bool Exists(const PPtr<AnimationClip>& clip)
{
    // A set id is not enough, because the object behind it may be missing.
    return clip.GetInstanceID() != 0 && !clip.IsNull();
}

PPtr<AnimationClip> EffectiveClip(const AnimationClipOverride& pair)
{
    // A pair with an empty or missing override clip acts as if it were not there.
    return Exists(pair.m_OverrideClip) ? pair.m_OverrideClip : pair.m_OriginalClip;
}

const AnimationClipOverride* FindPair(const AnimationClipOverrideVector& pairs, const PPtr<AnimationClip>& original)
{
    // Compares ids, so no clip has to be resolved. The first matching pair wins, and the returned
    // pointer is valid only until the vector changes.
    for (const AnimationClipOverride& pair : pairs)
        if (pair.m_OriginalClip.GetInstanceID() == original.GetInstanceID())
            return &pair;
    return nullptr;
}

AnimatorOverrideController& OverrideReceiver(void* receiver)
{
    return *static_cast<AnimatorOverrideController*>(static_cast<Object*>(receiver));
}

void OnChangeMessage(void* receiver, int, MessageData&)
{
    // A change of the base and a change of a clip are treated alike, as the bindings depend on
    // both.
    OverrideReceiver(receiver).OnInvalidateAnimatorController();
}
}  // namespace

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode),
      m_Clips(kMemDynamicArray),
      m_AnimationSetBindings(nullptr),
      m_BindingsAllocator(label),
      m_ControllerNode(this),
      m_EffectiveClips(kMemDynamicArray),
      m_Relaying(false)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // Must run in the body, while m_BindingsAllocator still exists, because the bindings are
    // returned to it.
    ClearAsset();
    // Takes this object off the base's user list, so the base does not notify a destroyed user.
    m_ControllerNode.Clear();
    m_EffectiveClips.clear_dealloc();
    m_Clips.clear_dealloc();
}

void AnimatorOverrideController::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kAnimatorOverrideControllerClassID, kDidModifyAnimatorController, &OnChangeMessage,
                                              kDidModifyAnimatorController.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kAnimatorOverrideControllerClassID, kDidModifyMotion, &OnChangeMessage,
                                              kDidModifyMotion.parameterClassId);
}

RuntimeAnimatorController* AnimatorOverrideController::GetBase() const
{
    RuntimeAnimatorController* base = m_Controller;
    if (base == nullptr)
        return nullptr;
    // A chain that comes back here or loops further down (only stored files
    // make one; awake cuts the loops through each controller) answers as no
    // base rather than recursing for ever.
    bool looped = false;
    // Both results are needed. If this controller is built on B, B on C and C on B, the walk never
    // reaches this one but does loop, and following it would not end.
    const bool reached = ChainReaches(base, this, looped);
    return reached || looped ? nullptr : base;
}

// Keeps at most one link, to the current base. It asks GetBase, so a controller on a looping chain
// stays unlinked and gets no messages from it.
void AnimatorOverrideController::LinkToBase()
{
    m_ControllerNode.Clear();
    if (RuntimeAnimatorController* base = GetBase())
        base->GetObjectUsers().AddUser(m_ControllerNode);
}

void AnimatorOverrideController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    bool looped = false;
    // The id is tested first, so an empty reference is not walked. Only a loop through this
    // controller clears the base here; one further down leaves m_Controller set, and GetBase
    // answers null for it.
    if (m_Controller.GetInstanceID() != 0 && ChainReaches(m_Controller, this, looped))
    {
        const std::string message = std::string("AnimatorOverrideController '") + GetName() +
                                    "' is built on a chain of override controllers that comes back to it; its base controller is cleared";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        m_Controller = PPtr<RuntimeAnimatorController>();
    }
    // Comes after the check, so the link is made to the base that remains.
    LinkToBase();
    // No bindings are built here. Users are told to ask again, and GetAnimationSetBindings builds
    // them then.
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorOverrideController::MainThreadCleanup()
{
    // Cuts the link to the base before the base class cleans up. The bindings are left for the
    // destructor.
    m_ControllerNode.Clear();
    Super::MainThreadCleanup();
}

const kinetra::animation::ControllerConstant* AnimatorOverrideController::GetAsset()
{
    // The blob is shared, not copied: it stays in the allocator of the controller at the end of
    // the chain and is valid only as long as that controller keeps it.
    RuntimeAnimatorController* base = GetBase();
    return base != nullptr ? base->GetAsset() : nullptr;
}

std::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    const RuntimeAnimatorController* base = GetBase();
    return base != nullptr ? base->StringFromID(id) : std::string();
}

const StateMachineBehaviourVector& AnimatorOverrideController::GetBehaviours() const
{
    const RuntimeAnimatorController* base = GetBase();
    return base != nullptr ? base->GetBehaviours() : EmptyBehaviours();
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    const RuntimeAnimatorController* base = GetBase();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription() : EmptyDescription();
}

const AnimationClipVector& AnimatorOverrideController::GetOriginalClips() const
{
    const RuntimeAnimatorController* base = GetBase();
    return base != nullptr ? base->GetAnimationClips() : EmptyClips();
}

// The result has the length and order of the base's list, because the blob refers to clips by
// position. With originals Walk and Run and a pair from Run to Sprint, it gives Walk and Sprint.
// The returned reference is to m_EffectiveClips, which each call fills anew, so a caller that
// needs a stable list must copy it.
const AnimationClipVector& AnimatorOverrideController::GetAnimationClips() const
{
    const AnimationClipVector& originals = GetOriginalClips();
    AnimationClipVector effective(kMemDynamicArray);
    effective.reserve(originals.size());
    for (const PPtr<AnimationClip>& original : originals)
    {
        const AnimationClipOverride* pair = FindPair(m_Clips, original);
        effective.push_back(pair != nullptr ? EffectiveClip(*pair) : original);
    }
    m_EffectiveClips = effective;
    return m_EffectiveClips;
}

AnimationClipVector AnimatorOverrideController::GetOverrideClips() const
{
    AnimationClipVector result(kMemDynamicArray);
    for (const PPtr<AnimationClip>& original : GetOriginalClips())
    {
        const AnimationClipOverride* pair = FindPair(m_Clips, original);
        // Unlike GetAnimationClips, this gives the override as set, even when it is empty. For
        // Walk and Run with a pair from Run to nothing, the result is Walk and an empty reference.
        result.push_back(pair != nullptr ? pair->m_OverrideClip : original);
    }
    return result;
}

PPtr<AnimationClip> AnimatorOverrideController::GetOriginalClip(const std::string& name) const
{
    // Names need not be unique in the list; the first clip with the name is taken. No match gives
    // an empty reference.
    for (const PPtr<AnimationClip>& original : GetOriginalClips())
        if (HasName(original, name))
            return original;
    return PPtr<AnimationClip>();
}

// Finds the original by name, then its pair. With effective set, an empty or missing override
// falls back to the original; otherwise the override is returned as it stands. A clip without a
// pair is its own answer in both cases.
PPtr<AnimationClip> AnimatorOverrideController::GetClip(const std::string& name, bool effective) const
{
    const PPtr<AnimationClip> original = GetOriginalClip(name);
    if (!Exists(original))
        return PPtr<AnimationClip>();
    const AnimationClipOverride* pair = FindPair(m_Clips, original);
    if (pair == nullptr)
        return original;
    return effective ? EffectiveClip(*pair) : pair->m_OverrideClip;
}

PPtr<AnimationClip> AnimatorOverrideController::GetClip(const PPtr<AnimationClip>& clip, bool effective) const
{
    // Only the name of the clip is used, so a clip that is not in the base's list still matches an
    // original of the same name.
    const AnimationClip* object = clip;
    return object != nullptr ? GetClip(std::string(object->GetName()), effective) : PPtr<AnimationClip>();
}

void AnimatorOverrideController::SetClip(const std::string& name, const PPtr<AnimationClip>& overrideClip)
{
    // The name is looked up among the base's clips, so a name the base does not have, or a
    // controller without a base, changes nothing and sends no message.
    const PPtr<AnimationClip> original = GetOriginalClip(name);
    if (!Exists(original))
        return;
    bool replaced = false;
    for (AnimationClipOverride& pair : m_Clips)
        if (pair.m_OriginalClip.GetInstanceID() == original.GetInstanceID())
        {
            // Replaced in place, which keeps one pair for an original. Setting an empty clip keeps
            // the pair but makes the original effective again.
            pair.m_OverrideClip = overrideClip;
            replaced = true;
            break;
        }
    if (!replaced)
    {
        AnimationClipOverride pair;
        pair.m_OriginalClip = original;
        pair.m_OverrideClip = overrideClip;
        m_Clips.push_back(pair);
    }
    // The bindings were built for the old clip. They go before the message, since a user may ask
    // for new ones while it is handled.
    ClearAsset();
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorOverrideController::SetClip(const PPtr<AnimationClip>& original, const PPtr<AnimationClip>& overrideClip)
{
    const AnimationClip* object = original;
    if (object != nullptr)
        SetClip(std::string(object->GetName()), overrideClip);
}

bool AnimatorOverrideController::SetAnimatorController(RuntimeAnimatorController* controller)
{
    // Setting the same base again, or null when there is none, is a success without a rebuild or a
    // message.
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return true;
    // Walking from the new base must never come back here.
    bool loopsElsewhere = false;
    // If A is built on B, setting A as the base of B walks from A to B and is refused, leaving B
    // as it was. A loop that does not pass through this controller is not refused here; GetBase
    // then answers null.
    if (ChainReaches(controller, this, loopsElsewhere))
    {
        const std::string message = std::string("AnimatorOverrideController '") + GetName() + "' cannot be built on '" +
                                    controller->GetName() + "': that controller is built on this one";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    m_ControllerNode.Clear();
    m_Controller = controller;
    // Must follow the assignment, because it reads the new base. The pairs are kept: those whose
    // originals are not in the new base's list are simply not found by lookups.
    LinkToBase();
    ClearAsset();
    NotifyObjectUsers(kDidModifyAnimatorController);
    return true;
}

void AnimatorOverrideController::PerformOverrideClipListCleanup()
{
    const AnimationClipVector& originals = GetOriginalClips();
    // Pairs to drop are collected first and erased afterwards, so the loop over m_Clips is not
    // disturbed by erasing.
    AnimationClipOverrideVector removed(kMemTempAlloc);
    for (const AnimationClipOverride& pair : m_Clips)
    {
        // A pair stays only if both clips exist and the base has a clip with the original's name.
        // The match is by name, not by id.
        bool keep = Exists(pair.m_OriginalClip) && Exists(pair.m_OverrideClip);
        if (keep)
        {
            const AnimationClip* original = pair.m_OriginalClip;
            const std::string name = original->GetName();
            keep = false;
            for (const PPtr<AnimationClip>& candidate : originals)
                keep = keep || HasName(candidate, name);
        }
        if (!keep)
            removed.push_back(pair);
    }
    for (const AnimationClipOverride& pair : removed)
        for (size_t i = 0; i < m_Clips.size(); ++i)
            if (m_Clips[i].m_OriginalClip.GetInstanceID() == pair.m_OriginalClip.GetInstanceID())
            {
                m_Clips.erase(m_Clips.begin() + i);
                break;
            }
    // The bindings are dropped only when a pair went away, but the message below is sent either
    // way.
    if (!removed.empty())
        ClearAsset();
    NotifyObjectUsers(kDidModifyAnimatorController);
}

VezodEngine::Animation::AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    // Built on first use after a change. Without a base blob the result stays null, and each
    // further call tries again.
    if (m_AnimationSetBindings == nullptr)
        BuildAsset();
    return m_AnimationSetBindings;
}

void AnimatorOverrideController::BuildAsset()
{
    ClearAsset();
    RuntimeAnimatorController* base = GetBase();
    const kinetra::animation::ControllerConstant* constant = base != nullptr ? base->GetAsset() : nullptr;
    if (constant == nullptr)
    {
        // Asking for bindings while there is no base blob also empties the override list, so the
        // pairs must be set again once a base is there.
        m_Clips.clear_dealloc();
        return;
    }
    // Done before the bindings are created, in the same order as when an ordinary controller
    // awakes.
    RegisterAnimationClips();
    // Combines the base's blob with this controller's own clips. The memory comes from this
    // object's allocator, since the blob's belongs to another asset.
    m_AnimationSetBindings = VezodEngine::Animation::CreateAnimationSetBindings(constant, GetAnimationClips(), m_BindingsAllocator);
}

void AnimatorOverrideController::ClearAsset()
{
    // Also reached when nothing has been built, with a null pointer. The pairs and the base link
    // are not touched, and no message is sent.
    VezodEngine::Animation::DestroyAnimationSetBindings(m_AnimationSetBindings, m_BindingsAllocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::OnInvalidateAnimatorController()
{
    ClearAsset();
    // A message that comes back while this one is being passed on still drops the bindings above,
    // but is not sent again, so the notification cannot recurse without end.
    if (m_Relaying)
        return;
    m_Relaying = true;
    NotifyObjectUsers(kDidModifyAnimatorController);
    m_Relaying = false;
}

RuntimeAnimatorController* AnimatorOverrideController::GetEffectiveController(RuntimeAnimatorController* controller)
{
    bool looped = false;
    // Uses the same step as the loop checks. Whether the chain looped is not reported to the
    // caller.
    return OverrideControllerStoredForm::FollowBases(controller, &StoredBase, looped);
}

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    // The base fields come first in the stored layout; the object itself then serves as the record
    // for the override fields.
    Super::Transfer(transfer);
    OverrideControllerStoredForm::TransferOverrideFields(transfer, *this);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)
