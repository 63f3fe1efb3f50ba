// Building and rebuilding the Animator's runtime objects (the avatar data
// set, the bindings data set, the controller playable and the evaluation
// constant), the renderers whose visibility culls it, and its statistics.
#include <algorithm>
#include <cassert>
#include <new>

#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimationSetMemory.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorMath.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"

using namespace animatormath;
using VezodEngine::Animation::AnimationSetBindings;

// ---------------------------------------------------------------------------
// Building

void Animator::CreateObject()
{
    // A missing or inactive GameObject returns ahead of ClearObject, so whatever was built earlier
    // stays as it is.
    Vezod::GameObject* object = GetGameObjectPtr();
    if (object == nullptr || !object->IsActive())
        return;
    // The order below is fixed: the avatar data set has to be valid before SetupBindingsDataSet
    // will build anything, the playables take their layer settings from the generic bindings, and
    // the renderers are collected from those same bindings.
    ClearObject();
    const kinetra::animation::AvatarConstant* constant = nullptr;
    if (Avatar* avatar = GetAvatar())
    {
        constant = avatar->GetAsset();
        avatar->GetObjectUsers().AddUser(m_AvatarUser);
    }
    SetupAvatarDataSet(constant, m_AvatarDataSet);
    CreateBindings();
    CreatePlayableMemory();
    CollectAnimatedRenderers(m_BindingsDataSet);
}

Transform* Animator::GetAvatarRoot()
{
    // Null comes back only when the Animator itself has no Transform; a missing Avatar, an empty
    // skeleton or a failed search all fall back to the Animator's own Transform.
    Transform* own = GetTransformPtr();
    if (own == nullptr)
        return nullptr;
    Avatar* avatar = GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    const kinetra::skeleton::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return own;
    Transform* found = FindAvatarRoot(skeleton, constant->m_SkeletonNameIDArray.Get(), *own, m_HasTransformHierarchy);
    return found != nullptr ? found : own;
}

void Animator::SetupAvatarDataSet(const kinetra::animation::AvatarConstant* constant, AvatarDataSet& set)
{
    kinetra::memory::Allocator& alloc = set.m_Allocator;
    // The cast is there because the field can also hold a constant built below. Only that one is
    // marked as owned; the Avatar's constant is borrowed from the asset.
    set.m_AvatarConstant = const_cast<kinetra::animation::AvatarConstant*>(constant);
    if (constant == nullptr)
    {
        // No Avatar: an empty one, so generic animation still runs.
        set.m_OwnsAvatarConstant = true;
        set.m_AvatarConstant = kinetra::animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), alloc);
        if (set.m_AvatarConstant == nullptr)
        {
            set.Reset();
            return;
        }
    }
    set.m_AvatarMemoryBlobSize = 0;
    // The four allocations are not checked one by one; a single test further down covers them all
    // together with the root.
    set.m_AvatarMemory = kinetra::animation::CreateAvatarMemory(set.m_AvatarConstant, alloc);
    set.m_AvatarInput = kinetra::animation::CreateAvatarInput(set.m_AvatarConstant, alloc);
    set.m_AvatarWorkspace = kinetra::animation::CreateAvatarWorkspace(set.m_AvatarConstant, alloc);
    set.m_AvatarOutput = kinetra::animation::CreateAvatarOutput(set.m_AvatarConstant, m_HasTransformHierarchy, alloc);
    Transform* root = GetAvatarRoot();
    if (set.m_AvatarMemory == nullptr || set.m_AvatarInput == nullptr || set.m_AvatarWorkspace == nullptr || set.m_AvatarOutput == nullptr ||
        root == nullptr)
    {
        // The set is usable as a whole or not at all: this leaves before m_IsValid is set, and the
        // bindings code tests that flag before it touches any member.
        set.Reset();
        return;
    }
    // The result is not checked here. SetupBindingsDataSet tests it before the route without a
    // Transform hierarchy, the only one there that reads it.
    set.m_AvatarBindingConstant = m_HasTransformHierarchy
                                      ? VezodEngine::Animation::CreateAvatarBindingConstant(*root, set.m_AvatarConstant, alloc)
                                      : VezodEngine::Animation::CreateAvatarBindingConstantOpt(*root, set.m_AvatarConstant, alloc);
    // Dereferencing is fine because GetAvatarRoot returned a Transform, which it does only when
    // the Animator has one of its own.
    Transform& own = *GetTransformPtr();
    Vector3f position;
    Quaternionf rotation;
    own.GetPositionAndRotation(position, rotation);
    // The starting pose comes from the Animator's own Transform, not from the avatar root found
    // above, which may be a different Transform.
    math::xform& x = set.m_AvatarMemory->m_AvatarX;
    x.t = ToFloat4(position, 0.0f);
    x.q = ToFloat4(rotation);
    x.s = ToFloat4(own.GetWorldScaleLossy(), 1.0f);
    // Set last, so that a true flag means memory, input, workspace and output all exist.
    set.m_IsValid = true;
}

void Animator::SetupAnimationClipsCache()
{
    // A graph bound by a script decides the clips, even if a controller is assigned too. The
    // controller's own playable is excluded here because its clips come from the controller asset
    // below. With neither source the list is left untouched.
    if (m_BoundPlayable != nullptr && m_BoundPlayable != m_ControllerPlayable)
    {
        m_BoundPlayable->GetAnimationClips(m_AnimationClips);
        return;
    }
    if (RuntimeAnimatorController* controller = GetRuntimeAnimatorController())
    {
        const AnimationClipVector& clips = controller->GetAnimationClips();
        // The copy keeps the controller's indices and any null entries, which is why the loops
        // over this list test each clip.
        m_AnimationClips.resize_initialized(clips.size(), nullptr);
        for (size_t i = 0; i < clips.size(); ++i)
            m_AnimationClips[i] = clips[i];
    }
}

void Animator::CreateBindings()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // The cache is emptied first because the clips may now come from another source; the callers
    // of SetupAnimationClipsCache here all reach it with an empty list or have just found it
    // empty.
    m_AnimationClips.clear();
    SetupAnimationClipsCache();
    const kinetra::animation::ControllerConstant* controllerConstant = nullptr;
    AnimationSetBindings* bindings = nullptr;
    AnimationSetBindings* owned = nullptr;
    // The test is on the ID and not on the pointer. A controller that is assigned but cannot be
    // resolved ends the build here, instead of falling into the graph branch and binding clips
    // that belong to something else.
    if (m_Controller.GetInstanceID() != 0)
    {
        if (controller == nullptr)
            return;
        controllerConstant = controller->GetAsset();
        controller->GetObjectUsers().AddUser(m_ControllerUsers);
        // These bindings belong to the controller, so owned stays null and the data set will not
        // free them.
        bindings = controller->GetAnimationSetBindings();
    }
    else
    {
        // With no controller and no graph there are no clips to bind, and the bindings data set
        // keeps its present state.
        if (m_BoundPlayable == nullptr)
            return;
        if (m_AnimationClips.empty())
            SetupAnimationClipsCache();
        // These bindings are this Animator's alone: its bindings data set
        // keeps them and frees them when it is reset.
        owned = VezodEngine::Animation::CreateAnimationSetBindings(m_AnimationClips, m_BindingsDataSet.m_Allocator);
        bindings = owned;
        m_BoundPlayable->AddObjectUser(m_ControllerUsers);
        // The graph and each of its clips register the same user list as the controller does in
        // the other branch, so both kinds of source are tracked through m_ControllerUsers.
        for (AnimationClip* clip : m_AnimationClips)
            if (clip != nullptr)
                clip->AddObjectUser(m_ControllerUsers);
    }
    if (bindings == nullptr)
        return;
    ResetBindingsDataSet(m_BindingsDataSet, m_AvatarDataSet);
    // Stored only after the reset. The reset frees the owned bindings it finds in the set, so
    // storing the new ones earlier would free them before their first use.
    m_BindingsDataSet.m_OwnedAnimationSetBindings = owned;
    // The controller constant is null for a script's graph; the binding builders are then given
    // only the clips and the avatar.
    SetupBindingsDataSet(controllerConstant, bindings, m_BindingsDataSet, m_AvatarDataSet);
    SetupPlayableConstant();
}

void Animator::SetupBindingsDataSet(const kinetra::animation::ControllerConstant* controller, AnimationSetBindings* bindings, BindingsDataSet& set,
                                    AvatarDataSet& avatarSet)
{
    // Recorded before the checks, so the set can hold animation bindings while its generic
    // bindings are absent. Code that needs the latter has to test m_GenericBindings itself.
    set.m_AnimationSetBindings = bindings;
    Transform* root = GetAvatarRoot();
    if (!avatarSet.m_IsValid || bindings == nullptr || root == nullptr)
        return;
    const kinetra::animation::AvatarConstant* avatar = avatarSet.m_AvatarConstant;
    kinetra::memory::Allocator& alloc = set.m_Allocator;
    // If there is no hierarchy and no avatar binding constant either, neither builder runs and the
    // null test below ends the setup.
    if (m_HasTransformHierarchy)
        set.m_GenericBindings = VezodEngine::Animation::CreateAnimatorGenericBindings(*bindings, *root, avatar, controller,
                                                                                     m_AllowConstantClipSamplingOptimization, alloc);
    else if (avatarSet.m_AvatarBindingConstant != nullptr)
        set.m_GenericBindings = VezodEngine::Animation::CreateAnimatorGenericBindingsOpt(*bindings, *root, avatar, controller,
                                                                                        *avatarSet.m_AvatarBindingConstant,
                                                                                        m_AllowConstantClipSamplingOptimization, alloc);
    if (set.m_GenericBindings == nullptr || set.m_GenericBindings->controllerBindingConstant == nullptr)
    {
        ResetBindingsDataSet(set, avatarSet);
        return;
    }
    // Whether clips are sampled compactly is decided while the generic bindings are built, so it
    // can be read only now. The animation memory has to be made with the same flag that
    // SetupPlayableConstant later hands to the nodes as constantClip.
    const bool compact = set.m_GenericBindings->compactClipSampling;
    set.m_AnimationSetMemory = kinetra::animation::CreateAnimationSetMemory(bindings->animationSet, compact, alloc);
    const kinetra::animation::AnimationSet* animationSet = bindings->animationSet;
    const bool rootCurves = animationSet != nullptr && animationSet->m_HasRootMotion;
    kinetra::animation::AvatarOutput& output = *avatarSet.m_AvatarOutput;
    // Motion output exists only when something can drive the root: a human avatar, a root motion
    // bone, or clips with root motion. A generic avatar with bone index -1 and a set without root
    // motion allocates nothing here.
    if (avatar->IsHuman() || avatar->m_RootMotionBoneIndex != -1 || rootCurves)
    {
        void* block = alloc.Allocate(sizeof(kinetra::animation::MotionOutput), 16);
        // A failed allocation here does not stop the build, unlike the value arrays below, so
        // users of m_Motion have to expect null.
        if (block != nullptr)
        {
            set.m_Motion = new (block) kinetra::animation::MotionOutput();
            kinetra::animation::MotionOutputClear(*set.m_Motion);
        }
    }
    // The avatar output only borrows m_Motion, m_Values and m_ValuesMask; their memory belongs to
    // the bindings data set. That is why the reset is given both sets: freeing one without the
    // other would leave the output pointing at released memory.
    output.m_Motion = set.m_Motion;
    const kinetra::animation::ControllerBindingConstant& binding = *set.m_GenericBindings->controllerBindingConstant;
    // Values and mask are made from the same constant, so an index means the same value in both.
    set.m_Values = kinetra::CreateValueArray(binding.m_DynamicValuesConstant, alloc);
    set.m_ValuesMask = kinetra::CreateValueArrayMask(binding.m_DynamicValuesConstant, alloc);
    if (set.m_Values == nullptr || set.m_ValuesMask == nullptr || set.m_AnimationSetMemory == nullptr)
    {
        ResetBindingsDataSet(set, avatarSet);
        return;
    }
    // The values start from the bound defaults, so a value no clip writes still has a defined
    // content at the first evaluation.
    if (binding.m_DynamicValuesDefault != nullptr)
        kinetra::ValueArrayCopy(*binding.m_DynamicValuesDefault, *set.m_Values);
    output.m_Values = set.m_Values;
    output.m_ValuesMask = set.m_ValuesMask;
}

void Animator::SetupPlayableConstant()
{
    // Cleared before the checks: if the bindings are gone, the nodes get an empty constant and not
    // one that still points into a set already reset.
    m_EvaluationConstant = AnimationPlayableEvaluationConstant();
    const BindingsDataSet& set = m_BindingsDataSet;
    if (set.m_GenericBindings == nullptr || set.m_GenericBindings->controllerBindingConstant == nullptr || !m_AvatarDataSet.m_IsValid)
        return;
    const kinetra::animation::ControllerBindingConstant& binding = *set.m_GenericBindings->controllerBindingConstant;
    const kinetra::animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
    const kinetra::animation::AnimationSet* animationSet = set.m_AnimationSetBindings != nullptr ? set.m_AnimationSetBindings->animationSet : nullptr;
    AnimationPlayableEvaluationConstant& constant = m_EvaluationConstant;
    constant.valuesConstant = binding.m_DynamicValuesConstant;
    constant.defaultValues = binding.m_DynamicValuesDefault;
    constant.avatarConstant = avatar;
    constant.animationSet = animationSet;
    constant.animationSetMemory = set.m_AnimationSetMemory;
    constant.constantClip = set.m_GenericBindings->compactClipSampling;
    constant.human = avatar != nullptr && avatar->IsHuman();
    // Human and generic root motion exclude each other. A non-human avatar with bone index -1
    // still gets true when its clips carry root motion, while a human avatar with bone index 3
    // gets false.
    constant.genericRootMotion =
        !constant.human && avatar != nullptr && (avatar->m_RootMotionBoneIndex != -1 || (animationSet != nullptr && animationSet->m_HasRootMotion));
    // m_AvatarInput needs no test, since m_IsValid is set only after it was found to exist.
    constant.layersAffectMassCenter = m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter;

    // The clip nodes of a graph find their clip's curves by clip.
    if (animationSet != nullptr && animationSet->m_ClipCount > 0)
    {
        BindingsDataSet& owned = m_BindingsDataSet;
        // One build can come through here twice, from CreateBindings and from
        // CreatePlayableMemory. The table is allocated on the first pass and only refilled on the
        // second.
        if (owned.m_ClipBindings == nullptr)
        {
            owned.m_ClipBindings = static_cast<AnimationPlayableClipBinding*>(
                owned.m_Allocator.Allocate(sizeof(AnimationPlayableClipBinding) * animationSet->m_ClipCount, alignof(AnimationPlayableClipBinding)));
            // A failed allocation gives a count of 0, so the loop below does not run and the nodes
            // see an empty table.
            owned.m_ClipBindingCount = owned.m_ClipBindings != nullptr ? animationSet->m_ClipCount : 0;
        }
        for (uint32_t i = 0; i < owned.m_ClipBindingCount; ++i)
        {
            // The allocator returns raw memory, so each entry is constructed in place. This also
            // puts an entry back to its defaults on a refill, and a null clip keeps such a default
            // entry so that the indices still match m_ClipTable.
            AnimationPlayableClipBinding& entry = *new (&owned.m_ClipBindings[i]) AnimationPlayableClipBinding();
            const kinetra::animation::AnimationSetClip* clip = animationSet->m_ClipTable[i];
            if (clip == nullptr)
                continue;
            entry.m_Clip = clip->m_Clip;
            const kinetra::animation::ClipMuscleConstant* muscle = clip->m_Clip != nullptr ? clip->m_Clip->GetRuntimeAsset() : nullptr;
            // The count has to match the way the clip is sampled: the compact count for compact
            // sampling, otherwise the full count from the clip's runtime asset, or 0 when the clip
            // or that asset is absent.
            entry.m_CurveCount = constant.constantClip ? clip->m_CompactCurveCount
                                                       : (muscle != nullptr ? static_cast<uint32_t>(kinetra::animation::GetClipCurveCount(*muscle)) : 0);
            entry.m_Bindings = clip->m_Bindings;
            entry.m_IntegerStride = animationSet->m_IntegerStride;
        }
        constant.clipBindings = owned.m_ClipBindings;
        constant.clipCount = owned.m_ClipBindingCount;
        constant.useBoundCurveCount = constant.constantClip;
    }
}

void Animator::CreatePlayableMemory()
{
    if (RuntimeAnimatorController* controller = GetRuntimeAnimatorController())
    {
        // The playable is created once and reused by later rebuilds, which only hand it the
        // controller again.
        if (m_ControllerPlayable == nullptr)
            m_ControllerPlayable = AnimationPlayable::Create<AnimatorControllerPlayable>(m_Allocator);
        if (m_ControllerPlayable != nullptr)
        {
            m_ControllerPlayable->SetAnimatorController(controller);
            // The graph bound now is the controller's; a graph a script bound
            // before gives way to it only here, on a rebuild.
            m_BoundPlayable = m_ControllerPlayable;
            // Playing counts only if the first playable of the director's graph is this very node;
            // a graph that is playing something else is replaced by the Play call below.
            const bool playing = m_PlayableController != nullptr && m_PlayableController->IsPlaying() &&
                                 !m_PlayableController->GetPlayables().empty() && m_PlayableController->GetPlayables()[0] == m_ControllerPlayable;
            // The node is already bound at this point, so a SetPlayable call made with it in the
            // course of playing returns at once and does not clear the objects being built.
            if (IsAddedToManager() && !playing)
                Play(m_ControllerPlayable, nullptr);
        }
    }
    AnimationLayerMixerPlayable* mixer = m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerMixer() : nullptr;
    const VezodEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindings;
    if (mixer != nullptr && generic != nullptr && generic->controllerBindingConstant != nullptr)
    {
        const kinetra::animation::ControllerBindingConstant& binding = *generic->controllerBindingConstant;
        // No null test is needed for m_AnimationSetBindings, because SetupBindingsDataSet makes
        // generic bindings only from bindings that are not null.
        const kinetra::animation::AnimationSet* set = m_BindingsDataSet.m_AnimationSetBindings->animationSet;
        // The mixer may have more inputs than the controller has layers. With 3 inputs and 2
        // layers, inputs 0 and 1 read the root motion mask and input 2 gets false without reading
        // past its end. The value masks are bounded in the same way by their own layer count.
        const uint32_t layers = binding.m_ControllerConstant != nullptr ? binding.m_ControllerConstant->m_LayerCount : 0;
        for (int i = 0; i < mixer->GetInputCount(); ++i)
        {
            AnimationLayerMixerPlayable::LayerParameters* parameters = mixer->GetParameters(i);
            if (parameters == nullptr)
                continue;
            parameters->rootMotion = binding.m_RootMotionLayerMask != nullptr && static_cast<uint32_t>(i) < layers && binding.m_RootMotionLayerMask[i];
            parameters->valueMask =
                set != nullptr && set->m_LayerValueMasks != nullptr && static_cast<uint32_t>(i) < set->m_LayerCount ? set->m_LayerValueMasks[i] : nullptr;
        }
    }
    // CreateBindings can return before it reaches its own call to this, so the constant is made
    // again here, before any node allocates memory from it.
    SetupPlayableConstant();
    if (m_BoundPlayable != nullptr)
    {
        m_BoundPlayable->SetupStateMachineBehaviours(this);
        m_BoundPlayable->AnimationPlayableAllocateRecursive(m_EvaluationConstant);
    }
}

void Animator::SetAvatar(Avatar* avatar)
{
    // A null Avatar counts as ID 0, so clearing an Avatar that is already empty does nothing.
    if (m_Avatar.GetInstanceID() == (avatar != nullptr ? avatar->GetInstanceID() : 0))
        return;
    m_Avatar = PPtr<Avatar>(avatar);
    // Unbinding makes the rebuild take its clips from the controller, whose playable
    // CreatePlayableMemory then binds. Without a controller, CreateBindings stops early because no
    // graph is bound.
    m_BoundPlayable = nullptr;
    CreateObject();
    InitializeVisibilityCulling();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    const int id = controller != nullptr ? controller->GetInstanceID() : 0;
    if (m_Controller.GetInstanceID() == id)
        return;
    // Only an override controller can take the short way, and only while an initialized playable
    // has state worth keeping; anything else goes through the full rebuild below.
    if (controller != nullptr && controller->IsDerivedFrom(kAnimatorOverrideControllerClassID) && m_ControllerPlayable != nullptr &&
        m_ControllerPlayable->IsInitialized())
    {
        RuntimeAnimatorController* effective = AnimatorOverrideController::GetEffectiveController(controller);
        RuntimeAnimatorController* current = AnimatorOverrideController::GetEffectiveController(GetRuntimeAnimatorController());
        // With controller A running, an override of A resolves to A on both sides and keeps the
        // state machines. An override of B resolves differently and falls through to the full
        // rebuild.
        if (effective != nullptr && effective == current)
        {
            // The same state machines under other clips: they keep running.
            m_Controller = PPtr<RuntimeAnimatorController>(controller);
            m_ControllerPlayable->SetOverrideController(controller);
            // The override's clips may lay the values out differently.
            m_ControllerPlayable->ResetEvaluation();
            // m_Controller already names the override here, so the bindings are made from the
            // override's clips.
            CreateBindings();
            CreatePlayableMemory();
            if (m_BoundPlayable != nullptr)
                m_BoundPlayable->AnimationPlayableAllocateRecursive(m_EvaluationConstant);
            return;
        }
    }
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // As in SetAvatar, a graph that a script had bound is dropped so that the new controller
    // decides the clips.
    m_BoundPlayable = nullptr;
    CreateObject();
    InitializeVisibilityCulling();
}

void Animator::SetCullingMode(int mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    // The renderers are registered again because the mode decides whether any are watched at all.
    InitializeVisibilityCulling();
}

void Animator::SetPlayable(Playable* playable)
{
    if (playable == m_BoundPlayable)
        return;
    if (playable == nullptr)
    {
        // The graph's node is gone (the director clears the jobs of a
        // destroyed node): nothing may follow the old pointer.
        if (m_BoundPlayable != m_ControllerPlayable)
        {
            // Only a foreign graph is dropped. The controller's playable is this Animator's own
            // member and stays bound through a null call.
            m_BoundPlayable = nullptr;
            ClearObject();
        }
        return;
    }
    // Only animation nodes are evaluated; a script playable played on an
    // Animator is prepared by the director and left at that.
    AnimationPlayable* animation = IsPlayableNode(playable) ? dynamic_cast<AnimationPlayable*>(playable) : nullptr;
    if (animation == nullptr)
        return;
    Object* asset = animation->GetAsset();
    // The graph now plays the same controller through a node of its own. Clearing m_Controller
    // makes CreateBindings take the graph branch, and keeps CreatePlayableMemory from binding
    // m_ControllerPlayable over the node that was just set.
    if (asset != nullptr && asset->GetInstanceID() == m_Controller.GetInstanceID() && animation != m_ControllerPlayable)
        m_Controller = PPtr<RuntimeAnimatorController>();
    m_BoundPlayable = animation;
    // Nothing is rebuilt here; the old objects were made for the previous graph, and a later build
    // works from the node bound above.
    ClearObject();
}

AnimatorController* Animator::GetEffectiveAnimatorController()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (m_BoundPlayable != nullptr)
    {
        // The list is gathered on first use and then kept, and FindAnimatorControllerPlayable
        // shares it.
        if (m_ControllerPlayables.empty())
            m_BoundPlayable->CollectAnimatorControllerPlayables(m_ControllerPlayables);
        // The first controller playable of the graph takes precedence over the assigned
        // controller, provided it has a controller.
        if (!m_ControllerPlayables.empty() && m_ControllerPlayables[0]->GetAnimatorController() != nullptr)
            controller = m_ControllerPlayables[0]->GetAnimatorController();
    }
    // Overrides can wrap overrides, so they are peeled off one by one. The limit of 64 ends a
    // chain that loops back on itself; what remains is then still an override, and the type test
    // below turns it into null.
    for (int hops = 0; controller != nullptr && controller->IsDerivedFrom(kAnimatorOverrideControllerClassID) && hops < 64; ++hops)
        controller = static_cast<AnimatorOverrideController*>(controller)->GetAnimatorController();
    return controller != nullptr && controller->IsDerivedFrom(kAnimatorControllerClassID) ? static_cast<AnimatorController*>(controller) : nullptr;
}

AnimatorControllerPlayable* Animator::FindAnimatorControllerPlayable(AnimatorController* controller)
{
    // The Animator's own assigned controller also gives null, so a null result does not mean that
    // the controller is unused.
    if (m_BoundPlayable == nullptr || controller == nullptr || controller->GetInstanceID() == m_Controller.GetInstanceID())
        return nullptr;
    if (m_ControllerPlayables.empty())
        m_BoundPlayable->CollectAnimatorControllerPlayables(m_ControllerPlayables);
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->GetAnimatorController() == controller)
            return playable;
    return nullptr;
}

const dynamic_array<AnimationClip*>& Animator::GetAnimationClips()
{
    if (m_AnimationClips.empty())
        SetupAnimationClipsCache();
    // This is the cache itself and not a copy. CreateBindings clears and refills it, so the
    // reference should not be kept across a rebuild.
    return m_AnimationClips;
}

AnimationSetBindings* Animator::GetAnimationSetBindings() const
{
    // Only a controller's shared bindings are returned. For a script's graph without a controller
    // the result is null, even though the bindings data set holds bindings of its own.
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    return controller != nullptr ? controller->GetAnimationSetBindings() : nullptr;
}

bool Animator::IsHuman() const
{
    Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman();
}

bool Animator::IsOptimizableAvatar() const
{
    // Validity of the Avatar is the whole test; the hierarchy and the skeleton are not looked at.
    Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsValid();
}

bool Animator::HasRootMotion() const
{
    Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->HasRootMotion();
}

float Animator::GetHumanScale() const
{
    Avatar* avatar = GetAvatar();
    // Without an Avatar the scale is the neutral 1, so multiplying by it changes nothing.
    return avatar != nullptr ? avatar->GetHumanScale() : 1.0f;
}

void Animator::PostProcessTopologyChangeMultithreaded(const FrameData&, Playable* playable, int)
{
    // The director's graph is no longer the one bound (a script played
    // another, or released the one played, which the director has already
    // destroyed): the binding step of the next pass rebinds, and nothing may
    // follow the old pointer before it.
    if (playable != m_BoundPlayable)
        return;
    // The controller's playable is bound but has no controller, so there is nothing to build
    // bindings from.
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetAnimatorController() == nullptr && m_BoundPlayable == m_ControllerPlayable)
        return;
    if (m_BoundPlayable == nullptr)
        return;
    // A rebuild is due when a node asks for it or when either data set is unusable; otherwise the
    // existing bindings are kept and only the allocation at the end runs.
    if (m_BoundPlayable->ComputeNeedsBindingRebuilded() || !m_AvatarDataSet.m_IsValid || m_BindingsDataSet.m_GenericBindings == nullptr)
    {
        // The defaults are written while the old bindings still exist; after the reset below there
        // would be no record of which properties they had animated.
        WriteDefaultValuesNoDirty();
        m_AnimationClips.clear_dealloc();
        ResetBindingsDataSet(m_BindingsDataSet, m_AvatarDataSet);
        ClearPlayableMemory();
        CreateBindings();
        CreatePlayableMemory();
    }
    // Tested again because the rebuild may have changed the bound node. This also runs without a
    // rebuild, so that nodes brought in by the change get their memory.
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->AnimationPlayableAllocateRecursive(m_EvaluationConstant);
}

// ---------------------------------------------------------------------------
// Culling

void Animator::ClearContainedRenderers()
{
    // Each registration made in RecomputeContainedRenderersRecurse is undone with the same
    // callback and pointer. A renderer left registered could later call back into an Animator that
    // no longer lists it, or no longer exists.
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->RemoveEvent(&AnimatorVisibilityCallback, this);
    m_ContainedRenderers.clear();
}

void Animator::RecomputeContainedRenderersRecurse(Transform& transform)
{
    // At most one renderer is taken per GameObject. The walk covers the whole subtree and tests
    // neither active state nor other Animators below, so one renderer can report to several
    // Animators.
    if (Vezod::GameObject* object = transform.GetGameObjectPtr())
        if (Vezod::Component* component = object->QueryComponentImplementation(kRendererClassID))
        {
            Renderer* renderer = static_cast<Renderer*>(component);
            m_ContainedRenderers.push_back(renderer);
            renderer->AddEvent(&AnimatorVisibilityCallback, this);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        RecomputeContainedRenderersRecurse(transform.GetChild(i));
}

void Animator::InitializeVisibilityCulling()
{
    Vezod::GameObject* object = GetGameObjectPtr();
    if (object == nullptr || !object->IsActive())
        return;
    // The old registrations go before the mode is looked at, so switching to kCullingNone leaves
    // no callback behind that could change m_Visible again.
    ClearContainedRenderers();
    if (m_CullingMode == kCullingNone)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = GetTransformPtr())
        RecomputeContainedRenderersRecurse(*transform);
    // Counted from the renderers now: a value kept from culling mode 0 would
    // stay true until a renderer that was never seen is seen and lost again.
    m_Visible = IsAnyRendererVisible();
}

void Animator::RemoveContainedRenderer(Renderer* renderer)
{
    for (size_t i = 0; i < m_ContainedRenderers.size(); ++i)
        if (m_ContainedRenderers[i] == renderer)
        {
            // The last entry fills the gap, so the order is not kept: removing A from A, B, C
            // leaves C, B. Nothing here relies on the order.
            m_ContainedRenderers[i] = m_ContainedRenderers.back();
            m_ContainedRenderers.pop_back();
            return;
        }
}

bool Animator::IsAnyRendererVisible() const
{
    // An empty list gives false, so in the modes that cull, an Animator with no renderers below it
    // counts as invisible.
    for (Renderer* renderer : m_ContainedRenderers)
        if (renderer->IsInScene() && renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::AnimatorVisibilityCallback(void* userData, Object* sender, int event)
{
    // userData is the Animator that was passed to AddEvent, so the cast holds only while
    // registrations go through RecomputeContainedRenderersRecurse.
    Animator& animator = *static_cast<Animator*>(userData);
    switch (event)
    {
        case kBecameVisibleEvent:
            // One visible renderer is enough, so the others need not be asked.
            animator.SetVisibleRenderers(true);
            break;
        case kBecameInvisibleEvent:
            // Another renderer may still be in view, so losing one does not settle the answer.
            animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
            break;
        case kWillDestroyEvent:
            // Taken off the list before the count, so that a renderer about to be destroyed is not
            // asked whether it is visible.
            animator.RemoveContainedRenderer(static_cast<Renderer*>(sender));
            animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
            break;
        default:
            break;
    }
}

void Animator::SetVisibleRenderers(bool visible)
{
    // The change has to be worked out before m_Visible is overwritten on the next line.
    const bool becameVisible = !m_Visible && visible;
    m_Visible = visible;
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Only the step from invisible to visible poses the Animator at once, and only in a playing
    // world where time has advanced; in the other cases just the flag changes.
    if (!becameVisible || !IsWorldPlaying() || m_PlayableController == nullptr || delta == 0.0f)
        return;
    // The renderer scene sends its visibility notices from the main thread
    // once the culling jobs that read Transforms are done (only the node
    // preparation, which reads no Transform, may still run): posing here
    // writes nothing a running job reads.
    assert(CurrentThread::IsMainThread() && "an Animator became visible off the main thread");
    if (!IsInitialized())
        CreateObject();
    if (kinetra::animation::ControllerInput* input = GetControllerInput())
        input->m_Speed = m_Speed;
    // CreateObject may have built nothing, for example on an inactive GameObject, and the avatar
    // memory used below exists only after a successful build.
    if (!IsInitialized())
        return;
    // Must be read before the next line sets m_FirstEval to 1, or it would come out true in every
    // culling mode.
    const bool forward = m_CullingMode == kCullingAll || m_AvatarDataSet.m_AvatarMemory->m_FirstEval != 0;
    m_AvatarDataSet.m_AvatarMemory->m_FirstEval = 1;
    m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady = 0;
    if (m_PlayableController == nullptr || m_ControllerPlayable == nullptr)
        return;
    // The graph is advanced by this frame's delta before the single job below evaluates it, so the
    // pose belongs to the current time and not to the moment the Animator was last evaluated.
    m_PlayableController->Tick(delta);
    dynamic_array<DirectorJob> jobs(kMemTempAlloc);
    jobs.push_back({m_PlayableController, this, -1, m_ControllerPlayable, 0});
    UpdateAvatars(jobs, forward, true, true);
}

void Animator::CollectAnimatedRenderers(const BindingsDataSet& set)
{
    const VezodEngine::Animation::AnimatorGenericBindingConstant* generic = set.m_GenericBindings;
    if (generic == nullptr)
        return;
    const Object* previous = nullptr;
    for (int i = 0; i < generic->genericBindingsCount; ++i)
    {
        const VezodEngine::Animation::BoundCurve& bound = generic->genericBindings[i];
        // Entries of this type have their target cast to Renderer below without a check, so the
        // test and the cast have to stay in step.
        if (bound.targetType != 22)
            continue;
        // Only neighbouring repeats are dropped, which covers several curves in a row on one
        // renderer. Targets A, A, B, A are stored as A, B, A.
        if (bound.targetObject != previous)
            m_AnimatedRenderers.push_back(static_cast<Renderer*>(bound.targetObject));
        previous = bound.targetObject;
    }
}

void Animator::ClearRelatedPropertyBlocks()
{
    for (Renderer* renderer : m_AnimatedRenderers)
        if (renderer != nullptr)
            renderer->ClearPropertyBlock();
    // Emptied because CollectAnimatedRenderers only appends; the next build would otherwise add to
    // the old entries.
    m_AnimatedRenderers.clear();
}

// ---------------------------------------------------------------------------
// Statistics

AnimationClipStats Animator::GetClipStats()
{
    AnimationClipStats total;
    if (!IsInitialized())
        return total;
    const dynamic_array<AnimationClip*>& clips = GetAnimationClips();
    // The sum runs over list entries, so a clip listed twice is counted twice, and null entries
    // add nothing.
    for (AnimationClip* clip : clips)
    {
        if (clip == nullptr)
            continue;
        AnimationClipStats stats;
        clip->GetStats(stats);
        total.muscleClipSize += stats.muscleClipSize;
        total.positionCurveCount += stats.positionCurveCount;
        total.rotationCurveCount += stats.rotationCurveCount;
        total.scaleCurveCount += stats.scaleCurveCount;
        total.muscleCurveCount += stats.muscleCurveCount;
        total.genericCurveCount += stats.genericCurveCount;
        total.objectReferenceCurveCount += stats.objectReferenceCurveCount;
        total.totalCurveCount += stats.totalCurveCount;
        total.constantCurveCount += stats.constantCurveCount;
        total.denseCurveCount += stats.denseCurveCount;
        total.streamedCurveCount += stats.streamedCurveCount;
    }
    return total;
}

std::string Animator::GetStats()
{
    // Asking for statistics can itself build the Animator's objects; the second test below catches
    // the case where that did not succeed.
    if (!IsInitialized())
        CreateObject();
    if (kinetra::animation::ControllerInput* input = GetControllerInput())
        input->m_Speed = m_Speed;
    if (!IsInitialized())
        return "Not initialized";
    const AnimationClipStats stats = GetClipStats();
    float constant = 0.0f, dense = 0.0f, stream = 0.0f;
    // Guards the division: with no curves the shares stay at 0. With 200 curves of which 50 are
    // constant, the constant share is 50 / 200 * 100 = 25.0%.
    if (stats.totalCurveCount >= 1)
    {
        const float total = static_cast<float>(stats.totalCurveCount);
        constant = static_cast<float>(stats.constantCurveCount) / total * 100.0f;
        dense = static_cast<float>(stats.denseCurveCount) / total * 100.0f;
        stream = static_cast<float>(stats.streamedCurveCount) / total * 100.0f;
    }
    // This is the length of the list, null entries included, while the curve totals skip them.
    std::string text = Format("Clip Count: %d\n", static_cast<int>(GetAnimationClips().size()));
    text += Format("Curves Pos: %d Rot: %d Scale: %d Muscles: %d Generic: %d PPtr: %d\n", stats.positionCurveCount, stats.rotationCurveCount,
                   stats.scaleCurveCount, stats.muscleCurveCount, stats.genericCurveCount, stats.objectReferenceCurveCount);
    text += Format("Curves Count: %d Constant: %d (%.1f%%) Dense: %d (%.1f%%) Stream: %d (%.1f%%)\n", stats.totalCurveCount,
                   stats.constantCurveCount, constant, stats.denseCurveCount, dense, stats.streamedCurveCount, stream);
    return text;
}

std::string Animator::GetPerformanceHints()
{
    // Unlike GetStats, this builds nothing and only reports on what already exists.
    if (m_BindingsDataSet.m_GenericBindings == nullptr)
        return "Not initialized";
    std::string text = "Instance memory: " + FormatBytes(static_cast<int64_t>(GetRuntimeMemorySize()));
    // A recording without a frame limit grows for as long as it runs.
    if (m_Recorder.GetMemorySize() != 0)
        text += "\nRecording memory: " + FormatBytes(static_cast<int64_t>(m_Recorder.GetMemorySize()));
    return text;
}
