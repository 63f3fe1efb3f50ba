// What clip sampling and hierarchy optimisation read and change of an
// object's Animator: sampling a clip through it, its avatar and avatar root,
// and whether its Transform hierarchy is present. The Animator component
// implements it and registers the lookup that finds it on a game object;
// until it does, objects have none and the legacy paths run.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Jobs/JobTypes.h"

class AnimationClip;
class Object;
class Transform;
namespace Vezod
{
class GameObject;
}
namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
namespace skeleton
{
struct SkeletonPose;
}
}

// Path hash below the avatar root -> the path.
typedef std::map<uint32_t, std::string> AvatarTOS;

class AnimatorAccess
{
public:
    virtual ~AnimatorAccess() {}
    // True when the clip was sampled through the Animator (at the unwrapped
    // time); false when the legacy path is to run instead.
    virtual bool Sample(AnimationClip& clip, float time) = 0;
    virtual bool HasTransformHierarchy() const = 0;
    // Changes the flag; the Animator rebuilds its bindings when it changed.
    virtual void SetHasTransformHierarchy(bool value) = 0;
    // The Animator has an avatar and that avatar is valid.
    virtual bool IsOptimizable() const = 0;
    virtual const kinetra::animation::AvatarConstant* GetAvatarConstant() const = 0;
    // The best match of the avatar skeleton under the object, or the
    // Animator's own Transform.
    virtual Transform* GetAvatarRoot() = 0;
    // The avatar's path table, or null.
    virtual const AvatarTOS* GetTOS() const = 0;
    // The Avatar asset that errors name; null when there is none.
    virtual Object* GetAvatarObject() const { return nullptr; }
    // The global pose of every avatar skeleton node, or null when the
    // Animator has none. A pose made for the call is handed back through
    // temporary, to be freed with FreeGlobalSpaceSkeletonPose.
    virtual const kinetra::skeleton::SkeletonPose* GetGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose*& temporary)
    {
        temporary = nullptr;
        return nullptr;
    }
    virtual void FreeGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose* temporary) { (void)temporary; }
    // The fence of the job that writes the global skeleton pose.
    JobFence& GetGlobalSpaceSkeletonPoseFence() { return m_GlobalSpaceSkeletonPoseFence; }

private:
    JobFence m_GlobalSpaceSkeletonPoseFence{};
};

typedef AnimatorAccess* (*AnimatorLookup)(Vezod::GameObject& object);
// Null restores "no Animator anywhere".
void SetAnimatorLookup(AnimatorLookup lookup);
AnimatorAccess* FindAnimator(Vezod::GameObject& object);
