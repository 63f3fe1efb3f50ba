/*
 * Answers calls from other modules about Animators and legacy Animation components, through
 * objects that are placed in global slots at initialisation and taken out at clean-up. Calls for
 * an Animator first resolve the component to its AnimatorAccess and give a harmless answer, false
 * or an empty fence, when there is none. The network calls address animation states by list index,
 * so both peers must hold their states in the same order. The two pairs of initialise and clean-up
 * functions are independent of each other, and the static pointers they share are not locked.
 */
#include "Runtime/Animator/AnimationModuleInterfaces.h"

#include <cassert>
#include <new>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationManager.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Animator/AnimatorSkinMatrices.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Non-null only between initialisation and clean-up, which is also how a repeated initialisation
// knows that the object already exists. The global slots hold the same addresses, so a slot has to
// be emptied before its object is destroyed.
KinetraAnimation* s_Animation = nullptr;
AnimationStateNetworkProvider* s_NetworkProvider = nullptr;

AnimatorAccess* AnimatorOf(Vezod::Component* animator)
{
    // GetGameObject is reached only after the pointer form is known to be non-null, so a component
    // not attached to an object gives null here.
    if (animator == nullptr || animator->GetGameObjectPtr() == nullptr)
        return nullptr;
    return FindAnimator(animator->GetGameObject());
}
}  // namespace

// Looks up each path hash in the avatar's skeleton and writes the node index to the same position
// of outIndices, which must have room for count entries. A count of 0 succeeds without writing,
// provided the Animator has no Transforms and has a skeleton. The first unknown hash ends the
// loop.
bool KinetraAnimation::PathHashesToIndices(Vezod::Component& animator, const uint32_t* pathHashes, unsigned long count, uint16_t* outIndices)
{
    AnimatorAccess* access = AnimatorOf(&animator);
    // With its Transforms present, bones are found as Transforms.
    if (access == nullptr || access->HasTransformHierarchy())
        return false;
    const kinetra::animation::AvatarConstant* avatar = access->GetAvatarConstant();
    // A missing avatar and an avatar without a skeleton fold into one null, so a single test
    // covers both.
    const kinetra::skeleton::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    for (unsigned long i = 0; i < count; ++i)
    {
        const int32_t node = kinetra::skeleton::SkeletonFindNode(skeleton, pathHashes[i]);
        // Stored before the check, so an unknown hash leaves 65535 (-1 cut to 16 bits) in its
        // entry, with the later entries untouched. With three hashes and the second unknown, entry
        // 0 is valid, entry 1 is 65535 and entry 2 keeps its old content. Use the array only when
        // the result is true.
        outIndices[i] = static_cast<uint16_t>(node);
        if (node == -1)
        {
            Object* asset = access->GetAvatarObject();
            const char* name = asset != nullptr ? asset->GetName() : "NULL";
            DebugStringToFile(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in "
                                     "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                     name)
                                  .c_str(),
                              0, __FILE__, __LINE__, kError, asset != nullptr ? asset->GetInstanceID() : 0);
            return false;
        }
    }
    return true;
}

void KinetraAnimation::RegisterIAnimationBinding(int classID, int customType, VezodEngine::Animation::IAnimationBinding* binding)
{
    VezodEngine::Animation::GetGenericAnimationBindingCache().RegisterIAnimationBinding(classID, customType, binding);
}

JobFence& KinetraAnimation::GetReadWriteGlobalSpaceSkeletonPoseFence(Vezod::Component* animator)
{
    AnimatorAccess* access = AnimatorOf(animator);
    // Callers ask only for Animators they bound to; one without its stand-in
    // gets a fence that holds no work, which waits for nothing.
    static JobFence s_NoWork{};
    if (access == nullptr)
    {
        // The fence is handed out by writable reference, so an earlier caller may have stored work
        // in it. Resetting it on each call keeps that work from reaching the next caller.
        s_NoWork = JobFence{};
        return s_NoWork;
    }
    return access->GetGlobalSpaceSkeletonPoseFence();
}

int AnimationStateNetworkProvider::GetNetworkAnimationStateCount(Animation& animation)
{
    return animation.GetStateCount();
}

// Fills exactly count entries, so out must have that much room. An index without a state is
// written as disabled with zero weight and time, which leaves no entry uninitialised.
void AnimationStateNetworkProvider::GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = animation.GetStateAtIndex(i);
        if (state == nullptr)
        {
            out[i] = AnimationStateForNetwork{false, 0.0f, 0.0f};
            continue;
        }
        out[i].enabled = state->GetEnabled();
        out[i].weight = state->GetWeight();
        // The state's time is narrowed to float for the network, so a long-running state loses
        // precision in transit.
        out[i].time = static_cast<float>(state->GetTime());
    }
}

void AnimationStateNetworkProvider::SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in, int count)
{
    // Checked only where assertions are compiled in; with NDEBUG the null test in the loop is what
    // remains.
    assert(count <= animation.GetStateCount() && "more network states than the component holds");
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = animation.GetStateAtIndex(i);
        // A peer that holds more states than this side: the extra ones are
        // dropped rather than written past the list.
        if (state == nullptr)
            return;
        state->SetEnabled(in[i].enabled);
        state->SetWeight(in[i].weight);
        state->SetTime(in[i].time);
    }
}

void InitializeAnimationStateNetworkProvider()
{
    if (s_NetworkProvider != nullptr)
        return;
    s_NetworkProvider = VEZOD_NEW(AnimationStateNetworkProvider, kMemAnimation)();
    SetIAnimationStateNetworkProvider(s_NetworkProvider);
}

void CleanupAnimationStateNetworkProvider()
{
    if (s_NetworkProvider == nullptr)
        return;
    // The slot is emptied only if it still holds this provider, so one registered later by someone
    // else stays in place. This comes before the destruction so that the slot never points to
    // freed memory.
    if (GetIAnimationStateNetworkProvider() == s_NetworkProvider)
        SetIAnimationStateNetworkProvider(nullptr);
    s_NetworkProvider->~AnimationStateNetworkProvider();
    VEZOD_FREE(kMemAnimation, s_NetworkProvider);
    s_NetworkProvider = nullptr;
}

namespace
{
// The skin matrices of optimised Animators, from their skeleton poses.
class AnimatorSkinMatrices : public IAnimatorSkinMatrices
{
public:
    void CalculateSkinMatrices(CalculateSkinMatricesTask* task) override { DoCalculateAnimatorSkinMatrices(task); }
};
// A static object without data, so registering it needs no allocation and clean-up only has to
// clear the hook.
AnimatorSkinMatrices s_SkinMatrices;
}  // namespace

void InitializeAnimationModuleInterfaces()
{
    SetAnimatorSkinMatrices(&s_SkinMatrices);
    // A second call keeps the existing object and just registers it again.
    if (s_Animation == nullptr)
        s_Animation = VEZOD_NEW(KinetraAnimation, kMemAnimation)();
    SetIAnimation(s_Animation);
}

void CleanupAnimationModuleInterfaces()
{
    if (GetAnimatorSkinMatrices() == &s_SkinMatrices)
        SetAnimatorSkinMatrices(nullptr);
    VezodEngine::Animation::GetGenericAnimationBindingCache().ClearCustomBindings();
    // As with the skin matrix hook, a replacement registered by other code is left alone.
    // Unregistering must stay ahead of the delete, or GetIAnimation would hand out a dead object.
    if (GetIAnimation() == s_Animation)
        SetIAnimation(nullptr);
    if (s_Animation != nullptr)
        VEZOD_DELETE(s_Animation, kMemAnimation);
    s_Animation = nullptr;
}
