// One Animator's bindings of its set's values to real objects: the avatar
// binding constant (the Transform of each avatar skeleton node, or, for an
// optimised hierarchy, the flattened list of exposed Transforms) and the
// generic binding constant (one bound target per transform, float and object
// reference value, the root slots and the runtime's controller binding
// constant); and the writers that put evaluated values back into Transforms,
// fields and custom targets.
//
// Every bound object carries a destroy callback that clears what points at
// it, so no binding outlives its target. Creation, destruction, callbacks and
// the main-thread writers run on the main thread; SetHumanTransformPropertyValues
// and SetGenericTransformPropertyValues may run in an Animator's job: they only
// store local values and pending bits of that Animator's own Transforms, and
// SetTransformPropertyApplyMainThread sends the notifications afterwards.
#pragma once

#include <cstdint>

#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Transform;

namespace VezodEngine
{
namespace Animation
{
struct BoundTransform
{
    uint32_t pathHash;
    Transform* transform;
    int skeletonIndex;
};
typedef dynamic_array<BoundTransform> TransformBindingMap;

struct FlattenedSkeletonTransform
{
    Transform* transform;
    int skeletonIndex;
    int poseIndex;
};

struct AvatarBindingConstant
{
    int skeletonBindingsCount = 0;
    Transform** skeletonBindings = nullptr;
    uint32_t transformChangedMask = 0;
    int rootGameObject = 0;
    int flattenedSkeletonCount = 0;
    FlattenedSkeletonTransform* flattenedSkeleton = nullptr;
    kinetra::skeleton::SkeletonPose* skeletonPose = nullptr;
};

struct AnimatorGenericBindingConstant
{
    int transformBindingsCount = 0;
    BoundCurve* transformBindings = nullptr;
    int genericBindingsCount = 0;
    BoundCurve* genericBindings = nullptr;
    int genericPPtrBindingsCount = 0;
    BoundCurve* genericPPtrBindings = nullptr;
    bool* flattenedScaleMask = nullptr;
    uint32_t transformChangedMask = 0;
    bool hasRectTransform = false;
    kinetra::animation::ControllerBindingConstant* controllerBindingConstant = nullptr;
    bool compactClipSampling = false;
    int rootPositionIndex = -1;
    int rootRotationIndex = -1;
    int rootScaleIndex = -1;
};

// The transform binding map: depth-first pre-order from root; path hashes are
// CRC-32 of the path below root (root 0); skeleton index by node id
// (useSkeletonIds) or by name id.
void GenerateTransformBindingMapRecursive(Transform& transform, uint32_t crcRegister, TransformBindingMap& map,
                                          const kinetra::animation::AvatarConstant* avatar, bool useSkeletonIds);
int FindTransformBindingIndexByBindingHash(const TransformBindingMap& map, uint32_t hash);
int FindTransformBindingIndexBySkeletonIndex(const TransformBindingMap& map, int index);
int SkeletonFindNodeIndexByNameID(const kinetra::animation::AvatarConstant* avatar, uint32_t id);

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                   kinetra::memory::Allocator& alloc);
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                      kinetra::memory::Allocator& alloc);
void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, kinetra::memory::Allocator& alloc);

AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const kinetra::animation::AvatarConstant* avatar,
                                                              const kinetra::animation::ControllerConstant* controller,
                                                              bool allowConstantClipSamplingOptimization, kinetra::memory::Allocator& alloc);
AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const kinetra::animation::AvatarConstant* avatar,
                                                                 const kinetra::animation::ControllerConstant* controller,
                                                                 const AvatarBindingConstant& avatarBinding,
                                                                 bool allowConstantClipSamplingOptimization, kinetra::memory::Allocator& alloc);
void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* constant, kinetra::memory::Allocator& alloc);

kinetra::animation::ControllerBindingConstant* CreateControllerBindingConstant(const kinetra::animation::ControllerConstant* controller,
                                                                               const kinetra::animation::AnimationSet* set,
                                                                               const kinetra::ValueArrayConstant* values, uint32_t valueCount,
                                                                               const kinetra::animation::AvatarConstant* avatar,
                                                                               kinetra::memory::Allocator& alloc);
void DestroyControllerBindingConstant(kinetra::animation::ControllerBindingConstant* constant, kinetra::memory::Allocator& alloc);

// The retained transform bindings: every varying one and each constant one
// up to the last whose value is not already in place (within 0.00001).
int CalculateTransformBindingSizeBasedOnConstantOptimization(const AnimationSetBindings& set, const TransformBindingMap& map, const int* mapIndex,
                                                             const kinetra::animation::AvatarConstant* avatar, bool useCurrentTransforms);
void InitializeDefaultValues(AnimatorGenericBindingConstant& constant, const kinetra::animation::AvatarConstant* avatar, bool useCurrentTransforms);

// Writers.
void SetHumanTransformPropertyValues(const AvatarBindingConstant& constant, const kinetra::skeleton::SkeletonPose& localPose, bool skipRoot);
void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values, Transform* skip);
void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant& generic, const AvatarBindingConstant& avatar);
void SetFlattenedSkeletonTransformsMainThread(const AvatarBindingConstant& avatar, const AnimatorGenericBindingConstant& generic,
                                              const kinetra::skeleton::SkeletonPose& globalPose);
void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values);
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values);
bool HasGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, bool rootMotionApplied);
void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values, Transform& root,
                                           bool rootMotionApplied);

// Destroy callbacks.
void RegisterAvatarBindingObjects(AvatarBindingConstant& constant);
void UnregisterAvatarBindingObjects(AvatarBindingConstant& constant);
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant& constant);
void InvalidateAvatarBindingObject(AvatarBindingConstant& constant, Object* object);
}  // namespace Animation
}  // namespace VezodEngine
