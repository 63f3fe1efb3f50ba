/*
 * Binds the curves of an animation set to the Transforms and objects below a root, and later
 * writes evaluated values to them. Creation maps path hashes to Transforms, resolves the targets,
 * sizes the value arrays and fills in defaults. Writers then walk the curves in the same order,
 * since a curve's value is found by counting the curves of its kind before it. The Opt functions
 * serve hierarchies whose skeleton pose is written to a few exposed Transforms. Bound objects
 * carry a destroy event pointing at the constant, so it must be unregistered before it is freed.
 */
#include "Runtime/Animator/AnimatorBindingConstants.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace VezodEngine
{
namespace Animation
{
namespace
{
// Pending change bits of a Transform written without notification.
constexpr int kPositionChanged = 1;
constexpr int kRotationChanged = 2;
constexpr int kScaleChanged = 8;
// The tolerance is absolute and applies to each component: against a reference of 1.0, a constant
// of 1.000005 counts as equal and 1.0001 does not.
constexpr float kConstantTolerance = 0.00001f;

template<class T>
T* AllocateBindingArray(kinetra::memory::Allocator& alloc, size_t count)
{
    // An empty array and a failed allocation both give null, so a caller that must tell them apart
    // has to look at its count.
    if (count == 0)
        return nullptr;
    void* block = alloc.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (block == nullptr)
        return nullptr;
    T* array = static_cast<T*>(block);
    // Elements are value-initialised, so pointers start null and flags false, and code that fills
    // only some entries relies on this. The arrays are later released without running element
    // destructors, so T must not need one.
    for (size_t i = 0; i < count; ++i)
        new (&array[i]) T();
    return array;
}

template<class T>
T* AllocateBindingRecord(kinetra::memory::Allocator& alloc)
{
    // The record is built by placement new in allocator memory. Whoever frees it has to call the
    // destructor by hand before Deallocate, as the Destroy functions here do.
    void* block = alloc.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return block != nullptr ? new (block) T() : nullptr;
}

const kinetra::skeleton::Skeleton* AvatarSkeleton(const kinetra::animation::AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// The human skeleton's node count, 0 for a generic avatar.
bool IsHumanoid(const kinetra::animation::AvatarConstant* avatar)
{
    const kinetra::human::Human* human = avatar != nullptr ? avatar->m_Human.Get() : nullptr;
    const kinetra::skeleton::Skeleton* skeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    // A human whose skeleton is absent or has no nodes counts as generic.
    return skeleton != nullptr && skeleton->m_Count > 0;
}

// The node is an index into the avatar's skeleton, and the reverse array holds -1 where that node
// has no human counterpart. A negative node, or one past the end of the array, is simply no human
// bone.
bool IsHumanBone(const kinetra::animation::AvatarConstant* avatar, int node)
{
    if (!IsHumanoid(avatar) || node < 0 || static_cast<uint32_t>(node) >= avatar->m_HumanSkeletonReverseIndexCount)
        return false;
    return avatar->m_HumanSkeletonReverseIndexArray[node] != -1;
}

bool IsRectTransform(const Transform* transform)
{
    return transform != nullptr && transform->IsDerivedFrom(kRectTransformClassID);
}

// Local members written in place: the Animator's hot path stores without the
// setters' compare and notification, and one pass sends the pending bits.
Vector3f& LocalPosition(Transform& t)
{
    return const_cast<Vector3f&>(t.GetLocalPosition());
}
Quaternionf& LocalRotation(Transform& t)
{
    return const_cast<Quaternionf&>(t.GetLocalRotation());
}
// A write through this reference needs the pending scale bit and also RecalculateTransformType
// afterwards, which position and rotation writes do without.
Vector3f& LocalScale(Transform& t)
{
    return const_cast<Vector3f&>(t.GetLocalScale());
}

// Pose and value-array quaternions are taken as they come, so they are brought to unit length here
// before a Transform stores them.
Quaternionf Normalized(const math::float4& q)
{
    const math::float4 n = math::quatNormalize(q);
    return Quaternionf(n.x, n.y, n.z, n.w);
}

// The user data is the constant given at registration, so it has to stay alive for as long as any
// of its Transforms still has the event.
void AvatarBindingCallback(void* userData, Object* sender, int eventType)
{
    if (eventType == kWillDestroyEvent)
        InvalidateAvatarBindingObject(*static_cast<AvatarBindingConstant*>(userData), sender);
}

void ClearCurvesOf(BoundCurve* curves, int count, Object* object)
{
    // The scan goes on after a match because one object can be the target of several curves, such
    // as the position and the rotation of one Transform.
    for (int i = 0; curves != nullptr && i < count; ++i)
        if (curves[i].targetObject == object)
            curves[i] = BoundCurve();
}

void GenericBindingCallback(void* userData, Object* sender, int eventType)
{
    if (eventType != kWillDestroyEvent)
        return;
    AnimatorGenericBindingConstant& constant = *static_cast<AnimatorGenericBindingConstant*>(userData);
    // The three arrays are all searched, since the same object may be bound in more than one of
    // them.
    ClearCurvesOf(constant.transformBindings, constant.transformBindingsCount, sender);
    ClearCurvesOf(constant.genericBindings, constant.genericBindingsCount, sender);
    ClearCurvesOf(constant.genericPPtrBindings, constant.genericPPtrBindingsCount, sender);
}

void AddGenericCallback(AnimatorGenericBindingConstant& constant, Object* object)
{
    // The position, rotation and scale curves of a Transform share one registration per constant.
    // The test keeps it single, so that one RemoveEvent is enough to detach the object.
    if (object != nullptr && !object->HasEvent(&GenericBindingCallback, &constant))
        object->AddEvent(&GenericBindingCallback, &constant);
}

void RemoveGenericCallbacks(BoundCurve* curves, int count, AnimatorGenericBindingConstant& constant)
{
    // The event is tested again before removal, because an earlier curve with the same target may
    // already have taken it off.
    for (int i = 0; curves != nullptr && i < count; ++i)
        if (curves[i].targetObject != nullptr && curves[i].targetObject->HasEvent(&GenericBindingCallback, &constant))
            curves[i].targetObject->RemoveEvent(&GenericBindingCallback, &constant);
}

// Float and object-reference bindings resolved through the cache on the
// Transform find gives; unresolved ones stay cleared.
template<class Find>
void BindGenericCurves(const AnimationSetBindings& set, AnimatorGenericBindingConstant& constant, Find find)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    // Binding i fills slot i even when earlier bindings stay unresolved. The slot number is
    // therefore also the index of the float value, and for object references that of the integer
    // value, and no separate index has to be kept.
    for (int i = 0; i < constant.genericBindingsCount; ++i)
        if (Transform* transform = find(set.genericBindings[i]))
            cache.BindGeneric(set.genericBindings[i], *transform, constant.genericBindings[i]);
    for (int i = 0; i < constant.genericPPtrBindingsCount; ++i)
        if (Transform* transform = find(set.genericPPtrBindings[i]))
            cache.BindPPtrGeneric(set.genericPPtrBindings[i], *transform, constant.genericPPtrBindings[i]);
}

// This reads the target pointers, so it has to run after the curves of all three arrays have been
// bound.
void AddCallbacksToTargets(AnimatorGenericBindingConstant& constant)
{
    for (int i = 0; i < constant.transformBindingsCount; ++i)
        AddGenericCallback(constant, constant.transformBindings[i].targetObject);
    for (int i = 0; i < constant.genericBindingsCount; ++i)
        AddGenericCallback(constant, constant.genericBindings[i].targetObject);
    for (int i = 0; i < constant.genericPPtrBindingsCount; ++i)
        AddGenericCallback(constant, constant.genericPPtrBindings[i].targetObject);
}

// The running value index of each kind for the retained bindings.
int KindSlot(int attribute)
{
    // Position, rotation and scale become 0, 1 and 2, the places of their counters in the
    // three-element arrays of the callers. Any other attribute gives -1 and takes part in no
    // count.
    return attribute >= kBindTransformPosition && attribute <= kBindTransformScale ? attribute - 1 : -1;
}

// Only the transform array may be shorter than the one in the set; the float and reference arrays
// keep the full counts because their slot numbers serve as value indices. With 0 retained the
// transform array is null.
AnimatorGenericBindingConstant* AllocateGenericConstant(const AnimationSetBindings& set, int retained, kinetra::memory::Allocator& alloc)
{
    AnimatorGenericBindingConstant* constant = AllocateBindingRecord<AnimatorGenericBindingConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    constant->transformBindingsCount = retained;
    constant->transformBindings = AllocateBindingArray<BoundCurve>(alloc, size_t(retained));
    constant->genericBindingsCount = set.genericBindingsCount;
    constant->genericBindings = AllocateBindingArray<BoundCurve>(alloc, size_t(set.genericBindingsCount));
    constant->genericPPtrBindingsCount = set.genericPPtrBindingsCount;
    constant->genericPPtrBindings = AllocateBindingArray<BoundCurve>(alloc, size_t(set.genericPPtrBindingsCount));
    return constant;
}

// The set's value count without the dropped trailing transform bindings.
uint32_t RetainedValueCount(const AnimationSetBindings& set, int retained)
{
    // The result limits how many leading values are copied, so it works only because the dropped
    // bindings stand at the end. With 4 floats, 1 reference and 10 of 12 transform bindings
    // retained it is 15.
    return uint32_t(set.genericBindingsCount + set.genericPPtrBindingsCount + retained);
}
}  // namespace

// ---------------------------------------------------------------------------
// The transform binding map

void GenerateTransformBindingMapRecursive(Transform& transform, uint32_t crcRegister, TransformBindingMap& map,
                                          const kinetra::animation::AvatarConstant* avatar, bool useSkeletonIds)
{
    // The register is passed down unfinished and only the stored hash gets the final inversion. A
    // child can so continue its parent's CRC instead of hashing the whole path again; feeding it
    // the finished hash would give wrong values.
    const uint32_t hash = crcRegister ^ 0xFFFFFFFFu;
    int skeletonIndex = -1;
    // The flag chooses what the hash is compared with: the IDs of the skeleton itself, or the
    // avatar's separate list of name IDs. A Transform found in neither keeps -1 but still enters
    // the map, so it can be bound by its path.
    if (useSkeletonIds)
    {
        const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
        skeletonIndex = skeleton != nullptr ? kinetra::skeleton::SkeletonFindNode(skeleton, hash) : -1;
    }
    else
        skeletonIndex = SkeletonFindNodeIndexByNameID(avatar, hash);
    // A parent is added before its children, so the root is entry 0 and the linear searches below
    // prefer what comes first in this order.
    map.push_back({hash, &transform, skeletonIndex});
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        uint32_t reg = crcRegister;
        // While the register still has its start value the path is empty, and no separator is fed.
        // A child of the root is hashed as "Hips" and its own child as "Hips/Spine", without a
        // leading slash.
        if (reg != CRCBegin())
            reg = CRCFeed(reg, "/", 1);
        const char* name = child.GetName();
        reg = CRCFeed(reg, name, std::strlen(name));
        GenerateTransformBindingMapRecursive(child, reg, map, avatar, useSkeletonIds);
    }
}

// The first match wins. If two siblings have the same name, and so the same path, the earlier one
// is bound and the later one is ignored.
int FindTransformBindingIndexByBindingHash(const TransformBindingMap& map, uint32_t hash)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].pathHash == hash)
            return static_cast<int>(i);
    return -1;
}

// An index of -1 is not rejected: it matches the first entry that has no skeleton node.
int FindTransformBindingIndexBySkeletonIndex(const TransformBindingMap& map, int index)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].skeletonIndex == index)
            return static_cast<int>(i);
    return -1;
}

// The position in the ID list is what callers use as the skeleton node index, so the list must
// follow the order of the nodes.
int SkeletonFindNodeIndexByNameID(const kinetra::animation::AvatarConstant* avatar, uint32_t id)
{
    if (avatar == nullptr || avatar->m_SkeletonNameIDArray.Get() == nullptr)
        return -1;
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == id)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Avatar binding constant

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                   kinetra::memory::Allocator& alloc)
{
    AvatarBindingConstant* constant = AllocateBindingRecord<AvatarBindingConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    TransformBindingMap map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, CRCBegin(), map, avatar, true);
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const int nodes = skeleton != nullptr ? static_cast<int>(skeleton->m_Count) : 0;
    // The object is remembered by its instance ID instead of by pointer, with 0 standing for a
    // root without a GameObject.
    constant->rootGameObject = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    constant->skeletonBindingsCount = nodes;
    // There is one entry per skeleton node, found by node index. Nodes that get no Transform keep
    // their null, which the writers skip.
    constant->skeletonBindings = AllocateBindingArray<Transform*>(alloc, size_t(nodes));
    if (nodes > 0 && constant->skeletonBindings != nullptr)
    {
        constant->skeletonPose = kinetra::skeleton::CreateSkeletonPose(skeleton, alloc);
        // Only the human's bones (the first with its ancestors) are bound: a
        // generic avatar marks nothing.
        std::vector<bool> marked(size_t(nodes), false);
        const int32_t* human = avatar->m_HumanSkeletonIndexArray.Get();
        for (uint32_t i = 0; human != nullptr && i < avatar->m_HumanSkeletonIndexCount; ++i)
        {
            int node = human[i];
            if (node < 0 || node >= nodes)
                continue;
            // The walk to the root is made for the first human bone only. If that bone is node 2
            // with parents 1 and 0, nodes 2, 1 and 0 are marked, while a later bone at node 5
            // marks just itself. The walk ends at a negative parent or at a node already marked.
            if (i == 0)
                for (int up = node; up >= 0 && up < nodes && !marked[size_t(up)]; up = skeleton->m_Node[up].m_ParentId)
                    marked[size_t(up)] = true;
            else
                marked[size_t(node)] = true;
        }
        for (const BoundTransform& entry : map)
        {
            // The entry already taken is tested as well, so when two Transforms resolve to one
            // node the first in map order keeps it.
            if (entry.skeletonIndex < 0 || entry.skeletonIndex >= nodes || !marked[size_t(entry.skeletonIndex)] ||
                constant->skeletonBindings[entry.skeletonIndex] != nullptr)
                continue;
            constant->skeletonBindings[entry.skeletonIndex] = entry.transform;
            // The mask is set only once something has been bound; a constant without bones reports
            // no changes.
            constant->transformChangedMask = kPositionChanged | kRotationChanged;
            if (constant->skeletonPose != nullptr)
            {
                // The pose takes over the current local position and rotation of the bound nodes.
                // Scales, and nodes without a Transform, stay as CreateSkeletonPose left them.
                const Vector3f p = entry.transform->GetLocalPosition();
                const Quaternionf q = entry.transform->GetLocalRotation();
                constant->skeletonPose->m_X[entry.skeletonIndex].t = math::float4Make(p.x, p.y, p.z, 0.0f);
                constant->skeletonPose->m_X[entry.skeletonIndex].q = math::float4Make(q.x, q.y, q.z, q.w);
            }
        }
    }
    // Registration reads the finished binding array, so it comes after the last Transform has been
    // entered.
    RegisterAvatarBindingObjects(*constant);
    return constant;
}

// Builds the list of exposed Transforms, each with the pose node it follows. The list is gathered
// in a vector first because its length is known only after the skinned meshes have been looked up,
// and is then copied into memory of the given allocator.
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                      kinetra::memory::Allocator& alloc)
{
    AvatarBindingConstant* constant = AllocateBindingRecord<AvatarBindingConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    TransformBindingMap map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, CRCBegin(), map, avatar, false);
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    std::vector<FlattenedSkeletonTransform> flattened;
    for (const BoundTransform& entry : map)
    {
        // Only direct children of the root are candidates. A Transform deeper down is left out
        // even if it has a skeleton node.
        if (entry.transform->GetParent() != &root)
            continue;
        // Both indices begin as the same node. The first stays the Transform's own node and
        // decides about scale; the second, the node whose pose is written, may be replaced below.
        FlattenedSkeletonTransform item{entry.transform, entry.skeletonIndex, entry.skeletonIndex};
        // A skinned mesh stands at its root bone.
        Vezod::GameObject* object = entry.transform->GetGameObjectPtr();
        SkinnedMeshRenderer* skin = object != nullptr ? static_cast<SkinnedMeshRenderer*>(object->QueryComponentImplementation(kSkinnedMeshRendererClassID))
                                                      : nullptr;
        Mesh* mesh = skin != nullptr ? skin->GetMesh() : nullptr;
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0 && skeleton != nullptr)
        {
            // For a mesh object that is no skeleton node itself, skeletonIndex is -1. If the
            // mesh's root bone is found at node 3, poseIndex becomes 3 and the object is kept; if
            // it is not found, poseIndex stays -1 and the object is dropped.
            const int node = kinetra::skeleton::SkeletonFindNode(skeleton, mesh->GetRootBoneNameHash());
            if (node != -1)
                item.poseIndex = node;
        }
        if (item.poseIndex != -1)
            flattened.push_back(item);
    }
    constant->flattenedSkeletonCount = static_cast<int>(flattened.size());
    constant->flattenedSkeleton = AllocateBindingArray<FlattenedSkeletonTransform>(alloc, flattened.size());
    for (size_t i = 0; constant->flattenedSkeleton != nullptr && i < flattened.size(); ++i)
        constant->flattenedSkeleton[i] = flattened[i];
    // With the count back at 0 after a failed allocation, loops over the count need no test of the
    // pointer.
    if (constant->flattenedSkeleton == nullptr)
        constant->flattenedSkeletonCount = 0;
    RegisterAvatarBindingObjects(*constant);
    return constant;
}

void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, kinetra::memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // This has to come first, because it walks the two arrays that are freed next and because an
    // event left behind would call back with a freed constant.
    UnregisterAvatarBindingObjects(*constant);
    alloc.Deallocate(constant->skeletonBindings);
    alloc.Deallocate(constant->flattenedSkeleton);
    kinetra::skeleton::DestroySkeletonPose(constant->skeletonPose, alloc);
    constant->~AvatarBindingConstant();
    alloc.Deallocate(constant);
}

void RegisterAvatarBindingObjects(AvatarBindingConstant& constant)
{
    auto add = [&constant](Transform* transform) {
        // A Transform can stand in both arrays, and the function can be called again for the same
        // constant; the test keeps the event single in both cases.
        if (transform != nullptr && !transform->HasEvent(&AvatarBindingCallback, &constant))
            transform->AddEvent(&AvatarBindingCallback, &constant);
    };
    for (int i = 0; constant.skeletonBindings != nullptr && i < constant.skeletonBindingsCount; ++i)
        add(constant.skeletonBindings[i]);
    for (int i = 0; constant.flattenedSkeleton != nullptr && i < constant.flattenedSkeletonCount; ++i)
        add(constant.flattenedSkeleton[i].transform);
}

void UnregisterAvatarBindingObjects(AvatarBindingConstant& constant)
{
    auto remove = [&constant](Transform* transform) {
        if (transform != nullptr && transform->HasEvent(&AvatarBindingCallback, &constant))
            transform->RemoveEvent(&AvatarBindingCallback, &constant);
    };
    // Entries cleared by a destroyed Transform are null and are passed over.
    for (int i = 0; constant.skeletonBindings != nullptr && i < constant.skeletonBindingsCount; ++i)
        remove(constant.skeletonBindings[i]);
    for (int i = 0; constant.flattenedSkeleton != nullptr && i < constant.flattenedSkeletonCount; ++i)
        remove(constant.flattenedSkeleton[i].transform);
}

void InvalidateAvatarBindingObject(AvatarBindingConstant& constant, Object* object)
{
    // The slot is cleared but not removed. Later bones keep their place, which is needed because
    // the array position is the node index, and for the flattened list the index into the scale
    // mask.
    for (int i = 0; constant.skeletonBindings != nullptr && i < constant.skeletonBindingsCount; ++i)
        if (constant.skeletonBindings[i] == object)
            constant.skeletonBindings[i] = nullptr;
    for (int i = 0; constant.flattenedSkeleton != nullptr && i < constant.flattenedSkeletonCount; ++i)
        if (constant.flattenedSkeleton[i].transform == object)
            constant.flattenedSkeleton[i].transform = nullptr;
}

// ---------------------------------------------------------------------------
// Generic binding constant

int CalculateTransformBindingSizeBasedOnConstantOptimization(const AnimationSetBindings& set, const TransformBindingMap& map, const int* mapIndex,
                                                             const kinetra::animation::AvatarConstant* avatar, bool useCurrentTransforms)
{
    // Constant bindings stand behind the others, and only a tail that matches its reference can be
    // cut. The result is one past the last constant binding that differs. With 4 non-constant
    // bindings and constants at 4, 5 and 6, of which only 5 differs, it is 6: binding 4 stays
    // although it matches, and 6 goes.
    int result = set.transformBindingsNonConstantCount;
    int offset = 0;
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const kinetra::skeleton::SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    for (int i = set.transformBindingsNonConstantCount; i < set.transformBindingsCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const int count = GetCurveCountForBindingType(uint32_t(binding.attribute));
        float reference[4] = {};
        bool found = false;
        // The reference is either the Transform's present value or the avatar's stored pose. A
        // binding with no reference, such as one without a Transform, does not raise the result
        // and is dropped unless a later one differs.
        if (useCurrentTransforms)
        {
            const int entry = mapIndex != nullptr ? mapIndex[i] : -1;
            if (entry >= 0)
            {
                Transform& t = *map[size_t(entry)].transform;
                found = true;
                if (binding.attribute == kBindTransformPosition)
                    std::memcpy(reference, &t.GetLocalPosition(), sizeof(float) * 3);
                else if (binding.attribute == kBindTransformRotation)
                {
                    const Quaternionf q = t.GetLocalRotation();
                    const float values[4] = {q.x, q.y, q.z, q.w};
                    std::memcpy(reference, values, sizeof(values));
                }
                else if (binding.attribute == kBindTransformScale)
                    std::memcpy(reference, &t.GetLocalScale(), sizeof(float) * 3);
                else
                    found = false;
            }
        }
        else if (skeleton != nullptr && pose != nullptr)
        {
            const int node = kinetra::skeleton::SkeletonFindNode(skeleton, binding.path);
            if (node >= 0 && static_cast<uint32_t>(node) < pose->m_Count)
            {
                const math::xform& x = pose->m_X[node];
                const math::float4& v = binding.attribute == kBindTransformPosition ? x.t : binding.attribute == kBindTransformRotation ? x.q : x.s;
                const float values[4] = {v.x, v.y, v.z, v.w};
                std::memcpy(reference, values, sizeof(values));
                // The selection above falls through to the scale for any attribute that is neither
                // position nor rotation, so the kind is checked here before the value counts as a
                // reference.
                found = KindSlot(binding.attribute) >= 0;
            }
        }
        // The test on the value count keeps the comparison within the constant array; a binding
        // whose values would run past its end counts as matching.
        if (found && offset + count <= set.constantCurveValueCount)
            for (int c = 0; c < count; ++c)
                if (std::fabs(set.constantCurveValues[offset + c] - reference[c]) > kConstantTolerance)
                {
                    // Later bindings overwrite this with a larger number, so the last difference
                    // decides. The break leaves only the component loop.
                    result = i + 1;
                    break;
                }
        // The constants of all bindings lie one after the other, so the offset moves on even for a
        // binding that was not compared. Otherwise each later binding would be held against the
        // wrong values.
        offset += count;
    }
    return result;
}

kinetra::animation::ControllerBindingConstant* CreateControllerBindingConstant(const kinetra::animation::ControllerConstant* controller,
                                                                               const kinetra::animation::AnimationSet* set,
                                                                               const kinetra::ValueArrayConstant* values, uint32_t valueCount,
                                                                               const kinetra::animation::AvatarConstant* avatar,
                                                                               kinetra::memory::Allocator& alloc)
{
    using namespace kinetra::animation;
    ControllerBindingConstant* constant = AllocateBindingRecord<ControllerBindingConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    // These three pointers are borrowed. DestroyControllerBindingConstant does not free them, so
    // what they point to must outlive the constant.
    constant->m_AvatarConstant = avatar;
    constant->m_ControllerConstant = controller;
    constant->m_AnimationSet = set;
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    // The map is indexed by skeleton node and tells which position, rotation and scale value
    // belongs to it. It is only allocated here; the callers fill in the indices, since they know
    // how the bindings are counted.
    if (skeleton != nullptr && skeleton->m_Count > 0)
        constant->m_SkeletonTQSMap = AllocateBindingArray<SkeletonTQSMap>(alloc, skeleton->m_Count);
    // The requested count is limited to what the set describes, so the copy cannot read past the
    // end of the source.
    const uint32_t count = values != nullptr && valueCount > values->m_Count ? values->m_Count : valueCount;
    if (values != nullptr)
        constant->m_DynamicValuesConstant = kinetra::CreateValueArrayConstantCopy(values, count, alloc);
    // The default values are laid out after the shortened copy, not after the full set, so their
    // arrays have room only for the retained values.
    if (constant->m_DynamicValuesConstant != nullptr)
        constant->m_DynamicValuesDefault = kinetra::CreateValueArray(constant->m_DynamicValuesConstant, alloc);
    if (controller != nullptr && controller->m_LayerCount > 0)
    {
        constant->m_RootMotionLayerMask = AllocateBindingArray<bool>(alloc, controller->m_LayerCount);
        // The ID stays 0 when there is no valid root motion bone, and the masks are then searched
        // for a path hash of 0.
        uint32_t rootId = 0;
        if (skeleton != nullptr && avatar->m_RootMotionBoneIndex >= 0 && static_cast<uint32_t>(avatar->m_RootMotionBoneIndex) < skeleton->m_Count)
            rootId = skeleton->m_ID[avatar->m_RootMotionBoneIndex];
        for (uint32_t layer = 0; constant->m_RootMotionLayerMask != nullptr && layer < controller->m_LayerCount; ++layer)
        {
            const LayerConstant* layerConstant = controller->m_LayerArray.Get() != nullptr ? controller->m_LayerArray[layer].Get() : nullptr;
            const kinetra::skeleton::SkeletonMask* mask = layerConstant != nullptr ? layerConstant->m_SkeletonMask.Get() : nullptr;
            // A layer without a mask, or with an empty one, lets root motion through. Otherwise
            // the root bone must be listed with a weight above zero; a mask that does not list it
            // blocks the layer.
            bool pass = mask == nullptr || mask->m_Count == 0;
            // Testing pass first also guards the pointer: a null mask has already set it, so mask
            // is not read.
            for (uint32_t e = 0; !pass && e < mask->m_Count; ++e)
                if (mask->m_Data[e].m_PathHash == rootId)
                {
                    pass = mask->m_Data[e].m_Weight > 0.0f;
                    break;
                }
            constant->m_RootMotionLayerMask[layer] = pass;
        }
    }
    return constant;
}

void DestroyControllerBindingConstant(kinetra::animation::ControllerBindingConstant* constant, kinetra::memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // The values go before the description they were created from, the reverse of the order of
    // creation.
    kinetra::DestroyValueArray(constant->m_DynamicValuesDefault, alloc);
    kinetra::DestroyValueArrayConstant(constant->m_DynamicValuesConstant, alloc);
    alloc.Deallocate(constant->m_SkeletonTQSMap);
    alloc.Deallocate(constant->m_RootMotionLayerMask);
    constant->~ControllerBindingConstant();
    alloc.Deallocate(constant);
}

// Resolves the bindings against the live hierarchy. The order matters: the map gives the targets,
// the targets decide how many bindings are retained, and that number sizes the curve and value
// arrays. Defaults come last because they are read through the finished bindings.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const kinetra::animation::AvatarConstant* avatar,
                                                              const kinetra::animation::ControllerConstant* controller,
                                                              bool allowConstantClipSamplingOptimization, kinetra::memory::Allocator& alloc)
{
    TransformBindingMap map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, CRCBegin(), map, avatar, true);
    // For each transform binding this holds its entry in the map, or -1 if it has none. The size
    // calculation, the curve loop and the skeleton map below share it, so they agree on the
    // targets.
    dynamic_array<int> mapIndex(size_t(set.transformBindingsCount), -1, kMemTempAlloc);
    for (int i = 0; i < set.transformBindingsCount; ++i)
    {
        const int entry = FindTransformBindingIndexByBindingHash(map, set.transformBindings[i].path);
        // Humanoid bones are written from the humanoid pose only.
        mapIndex[size_t(i)] = entry >= 0 && IsHumanBone(avatar, map[size_t(entry)].skeletonIndex) ? -1 : entry;
    }
    const int retained = allowConstantClipSamplingOptimization
                             ? CalculateTransformBindingSizeBasedOnConstantOptimization(set, map, mapIndex.data(), avatar, true)
                             : set.transformBindingsCount;
    AnimatorGenericBindingConstant* constant = AllocateGenericConstant(set, retained, alloc);
    if (constant == nullptr)
        return nullptr;
    // Compact sampling is allowed only if each constant transform binding could be dropped. One
    // that differs from its Transform keeps part of the tail and turns it off.
    constant->compactClipSampling = allowConstantClipSamplingOptimization && retained == set.transformBindingsNonConstantCount;
    // The root counts even if no curve targets it, because the separate root writer uses this flag
    // too.
    constant->hasRectTransform = IsRectTransform(&root);
    int running[3] = {};
    for (int i = 0; constant->transformBindings != nullptr && i < retained; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const int slot = KindSlot(binding.attribute);
        BoundCurve& bound = constant->transformBindings[i];
        bound.targetType = binding.attribute;
        Transform* transform = mapIndex[size_t(i)] >= 0 ? map[size_t(mapIndex[size_t(i)])].transform : nullptr;
        bound.targetObject = transform;
        if (transform != nullptr)
        {
            constant->hasRectTransform = constant->hasRectTransform || IsRectTransform(transform);
            // Position and rotation bits are set together for any target, even if it only has a
            // scale curve. The scale bit is added only when a scale is really bound.
            constant->transformChangedMask |= kPositionChanged | kRotationChanged;
            if (binding.attribute == kBindTransformScale)
                constant->transformChangedMask |= kScaleChanged;
            // The value indices of the root's curves are kept aside, so
            // SetGenericRootTransformPropertyValues can write the root alone without searching the
            // curves.
            if (transform == &root && slot >= 0)
                (slot == 0 ? constant->rootPositionIndex : slot == 1 ? constant->rootRotationIndex : constant->rootScaleIndex) = running[slot];
        }
        // The count moves on for bindings without a Transform as well, since they still have a
        // value. With positions for A, a missing path and B, in that order, B reads position 2;
        // counting only resolved targets would hand it the value of the missing one.
        if (slot >= 0)
            ++running[slot];
    }
    BindGenericCurves(set, *constant, [&map](const GenericBinding& binding) -> Transform* {
        const int entry = FindTransformBindingIndexByBindingHash(map, binding.path);
        return entry >= 0 ? map[size_t(entry)].transform : nullptr;
    });
    // The set's animationSet is read without a test, so it must not be null. The retained count
    // has to be the one the curve array was made with.
    constant->controllerBindingConstant = CreateControllerBindingConstant(controller, set.animationSet, set.animationSet->m_ValuesConstant,
                                                                          RetainedValueCount(set, retained), avatar, alloc);
    kinetra::animation::SkeletonTQSMap* tqs = constant->controllerBindingConstant != nullptr ? constant->controllerBindingConstant->m_SkeletonTQSMap
                                                                                            : nullptr;
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    int tqsRunning[3] = {};
    // The counters repeat the rule of the curve loop, so both give the same index for a binding.
    // Here the index is filed under the skeleton node; a human bone, whose map index was set to
    // -1, is counted but gets no entry.
    for (int i = 0; tqs != nullptr && i < retained; ++i)
    {
        const int slot = KindSlot(set.transformBindings[i].attribute);
        if (slot < 0)
            continue;
        const int entry = mapIndex[size_t(i)];
        const int node = entry >= 0 ? map[size_t(entry)].skeletonIndex : -1;
        if (node >= 0 && static_cast<uint32_t>(node) < skeleton->m_Count)
            (slot == 0 ? tqs[node].m_TIndex : slot == 1 ? tqs[node].m_QIndex : tqs[node].m_SIndex) = tqsRunning[slot];
        ++tqsRunning[slot];
    }
    AddCallbacksToTargets(*constant);
    // This needs the bound curves for the current values and the controller constant for the
    // arrays that receive them, so it cannot move further up.
    InitializeDefaultValues(*constant, avatar, true);
    return constant;
}

AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const kinetra::animation::AvatarConstant* avatar,
                                                                 const kinetra::animation::ControllerConstant* controller,
                                                                 const AvatarBindingConstant& avatarBinding,
                                                                 bool allowConstantClipSamplingOptimization, kinetra::memory::Allocator& alloc)
{
    TransformBindingMap map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, CRCBegin(), map, avatar, false);
    // No map indices are passed because the constants are compared with the avatar's pose, not
    // with Transforms. In an optimised hierarchy many nodes may have none.
    const int retained = allowConstantClipSamplingOptimization
                             ? CalculateTransformBindingSizeBasedOnConstantOptimization(set, map, nullptr, avatar, false)
                             : set.transformBindingsCount;
    // No transform curves of their own: the skeleton pose reaches the
    // exposed Transforms.
    AnimatorGenericBindingConstant* constant = AllocateGenericConstant(set, 0, alloc);
    if (constant == nullptr)
        return nullptr;
    constant->compactClipSampling = allowConstantClipSamplingOptimization && retained == set.transformBindingsNonConstantCount;
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const int nodes = skeleton != nullptr ? static_cast<int>(skeleton->m_Count) : 0;

    if (avatarBinding.flattenedSkeletonCount > 0 && nodes > 0)
    {
        // The flags are first set for nodes with a scale curve of their own and then spread to
        // their descendants, as a node's global scale also depends on those above it.
        std::vector<bool> scaled(size_t(nodes), false);
        for (int i = 0; i < set.transformBindingsCount; ++i)
            if (set.transformBindings[i].attribute == kBindTransformScale)
            {
                const int node = kinetra::skeleton::SkeletonFindNode(skeleton, set.transformBindings[i].path);
                if (node >= 0)
                    scaled[size_t(node)] = true;
            }
        // One pass is enough where parents stand before their children, and the test on the parent
        // index demands this. With a scale curve on node 2 and the chain 2, 3, 4, all three end up
        // scaled. If 3 is a human bone it is reset, and 4 inherits nothing through it. Node 0 has
        // no parent and is left as set.
        for (int node = 1; node < nodes; ++node)
        {
            const int parent = skeleton->m_Node[node].m_ParentId;
            if (IsHumanBone(avatar, node))
                scaled[size_t(node)] = false;
            else if (parent >= 0 && parent < node && scaled[size_t(parent)])
                scaled[size_t(node)] = true;
        }
        constant->flattenedScaleMask = AllocateBindingArray<bool>(alloc, size_t(avatarBinding.flattenedSkeletonCount));
        for (int k = 0; constant->flattenedScaleMask != nullptr && k < avatarBinding.flattenedSkeletonCount; ++k)
        {
            const int node = avatarBinding.flattenedSkeleton[k].skeletonIndex;
            // The mask runs parallel to the flattened list. It uses the Transform's own node and
            // not its pose node, so a mesh object that only follows a root bone gets no scale.
            constant->flattenedScaleMask[k] = node >= 0 && node < nodes && scaled[size_t(node)];
        }
    }

    BindGenericCurves(set, *constant, [&map, skeleton](const GenericBinding& binding) -> Transform* {
        // A path outside the skeleton gives -1: the first Transform that is
        // no skeleton node.
        const int node = skeleton != nullptr ? kinetra::skeleton::SkeletonFindNode(skeleton, binding.path) : -1;
        const int entry = FindTransformBindingIndexBySkeletonIndex(map, node);
        return entry >= 0 ? map[size_t(entry)].transform : nullptr;
    });
    constant->controllerBindingConstant = CreateControllerBindingConstant(controller, set.animationSet, set.animationSet->m_ValuesConstant,
                                                                          RetainedValueCount(set, retained), avatar, alloc);
    kinetra::animation::SkeletonTQSMap* tqs = constant->controllerBindingConstant != nullptr ? constant->controllerBindingConstant->m_SkeletonTQSMap
                                                                                            : nullptr;
    int tqsRunning[3] = {};
    // A map exists only for a skeleton with nodes, so testing it also covers the skeleton pointer
    // used inside the loop.
    for (int i = 0; tqs != nullptr && i < retained; ++i)
    {
        const int slot = KindSlot(set.transformBindings[i].attribute);
        if (slot < 0)
            continue;
        // Nodes are looked up in the skeleton directly, so those without a Transform get their
        // value indices too, and the pose can be filled for the whole skeleton.
        const int node = kinetra::skeleton::SkeletonFindNode(skeleton, set.transformBindings[i].path);
        if (node >= 0)
            (slot == 0 ? tqs[node].m_TIndex : slot == 1 ? tqs[node].m_QIndex : tqs[node].m_SIndex) = tqsRunning[slot];
        ++tqsRunning[slot];
    }
    AddCallbacksToTargets(*constant);
    // No transform curves exist to read from, so the transform defaults come from the avatar's
    // pose.
    InitializeDefaultValues(*constant, avatar, false);
    return constant;
}

void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* constant, kinetra::memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // The callbacks have to be removed while the curve arrays still exist, since the arrays are
    // the only record of which objects carry them.
    UnregisterGenericBindingObjects(*constant);
    DestroyControllerBindingConstant(constant->controllerBindingConstant, alloc);
    alloc.Deallocate(constant->transformBindings);
    alloc.Deallocate(constant->genericBindings);
    alloc.Deallocate(constant->genericPPtrBindings);
    alloc.Deallocate(constant->flattenedScaleMask);
    constant->~AnimatorGenericBindingConstant();
    alloc.Deallocate(constant);
}

// The curves keep their targets. A second call finds no events and changes nothing, which lets a
// caller detach the objects before the constant is destroyed.
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant& constant)
{
    RemoveGenericCallbacks(constant.transformBindings, constant.transformBindingsCount, constant);
    RemoveGenericCallbacks(constant.genericBindings, constant.genericBindingsCount, constant);
    RemoveGenericCallbacks(constant.genericPPtrBindings, constant.genericPPtrBindingsCount, constant);
}

void InitializeDefaultValues(AnimatorGenericBindingConstant& constant, const kinetra::animation::AvatarConstant* avatar, bool useCurrentTransforms)
{
    kinetra::animation::ControllerBindingConstant* binding = constant.controllerBindingConstant;
    kinetra::ValueArray* defaults = binding != nullptr ? binding->m_DynamicValuesDefault : nullptr;
    // Without a controller constant or a default array there is nowhere to store values, and the
    // call does nothing.
    if (defaults == nullptr)
        return;
    if (useCurrentTransforms)
    {
        uint32_t running[3] = {};
        for (int i = 0; i < constant.transformBindingsCount; ++i)
        {
            const BoundCurve& bound = constant.transformBindings[i];
            const int slot = KindSlot(bound.targetType);
            if (slot < 0)
                continue;
            // The index is taken before the target is tested, so a curve without a Transform uses
            // up its place and leaves the default there as it was. This must match the counting at
            // creation and in WriteTransformValues.
            const uint32_t index = running[slot]++;
            const Transform* t = static_cast<const Transform*>(bound.targetObject);
            if (t == nullptr)
                continue;
            if (slot == 0 && index < defaults->m_PositionCount)
            {
                const Vector3f p = t->GetLocalPosition();
                defaults->m_PositionValues[index] = math::float4Make(p.x, p.y, p.z, 0.0f);
            }
            else if (slot == 1 && index < defaults->m_QuaternionCount)
            {
                const Quaternionf q = t->GetLocalRotation();
                defaults->m_QuaternionValues[index] = math::float4Make(q.x, q.y, q.z, q.w);
            }
            else if (slot == 2 && index < defaults->m_ScaleCount)
            {
                const Vector3f s = t->GetLocalScale();
                defaults->m_ScaleValues[index] = math::float4Make(s.x, s.y, s.z, 1.0f);
            }
        }
    }
    else if (const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar))
    {
        // The pose is spread over the value arrays through the node map, so the map must have been
        // filled before this call.
        if (const kinetra::skeleton::SkeletonPose* pose = avatar->m_AvatarSkeletonPose.Get())
            kinetra::animation::ValueFromSkeletonPose(*skeleton, *pose, binding->m_SkeletonTQSMap, *defaults);
    }
    // The present value of the bound property becomes its default. Unbound slots are left alone
    // but still keep their index, so the following values do not shift.
    for (int i = 0; i < constant.genericBindingsCount && uint32_t(i) < defaults->m_FloatCount; ++i)
        if (constant.genericBindings[i].targetType != kBindTypeUnbound)
            defaults->m_FloatValues[i] = GetBoundCurveFloatValue(constant.genericBindings[i]);
    for (int i = 0; i < constant.genericPPtrBindingsCount && uint32_t(i) < defaults->m_IntCount; ++i)
        if (constant.genericPPtrBindings[i].targetType != kBindTypeUnbound)
            defaults->m_IntValues[i] = GetBoundCurveIntValue(constant.genericPPtrBindings[i]);
    const kinetra::animation::ControllerConstant* controller = binding->m_ControllerConstant;
    const kinetra::animation::AnimationSet* set = binding->m_AnimationSet;
    // This step comes last so that, where the parameter index links a controller value to a curve,
    // the controller's default replaces the value just read from the object.
    if (controller != nullptr && set != nullptr && set->m_ParameterCurveIndex != nullptr && controller->m_Values.Get() != nullptr &&
        controller->m_DefaultValues.Get() != nullptr && binding->m_DynamicValuesConstant != nullptr)
        kinetra::ValueArrayReverseCopy(*controller->m_Values.Get(), *controller->m_DefaultValues.Get(), *binding->m_DynamicValuesConstant, *defaults,
                                       set->m_ParameterCurveIndex);
}

// ---------------------------------------------------------------------------
// Writers

void SetHumanTransformPropertyValues(const AvatarBindingConstant& constant, const kinetra::skeleton::SkeletonPose& localPose, bool skipRoot)
{
    // The smaller of both counts is used, so neither the bindings nor the pose is read past its
    // end if they were built for different skeletons.
    const int count = constant.skeletonBindingsCount < int(localPose.m_Count) ? constant.skeletonBindingsCount : int(localPose.m_Count);
    // Node 0 is the root of the skeleton; skipRoot leaves its Transform untouched.
    for (int i = skipRoot ? 1 : 0; i < count; ++i)
    {
        Transform* t = constant.skeletonBindings[i];
        if (t == nullptr)
            continue;
        const math::xform& x = localPose.m_X[i];
        LocalPosition(*t) = Vector3f(x.t.x, x.t.y, x.t.z);
        LocalRotation(*t) = Normalized(x.q);
        t->AddPendingChangeMask(kPositionChanged | kRotationChanged);
    }
}

namespace
{
// Everything the loop reads of the constant and the values is copied into
// locals first: the pending-bit stores are byte stores, which may alias any
// object, and would otherwise force a reload of each field per binding.
template<bool kCompare>
void WriteTransformValues(const BoundCurve* curves, int count, const kinetra::ValueArray& values, Transform* skip)
{
    const math::float4* positions = values.m_PositionValues.Get();
    const math::float4* rotations = values.m_QuaternionValues.Get();
    const math::float4* scales = values.m_ScaleValues.Get();
    const uint32_t positionCount = values.m_PositionCount;
    const uint32_t rotationCount = values.m_QuaternionCount;
    const uint32_t scaleCount = values.m_ScaleCount;
    uint32_t position = 0, rotation = 0, scale = 0;
    bool scaled = false;
    for (int i = 0; i < count; ++i)
    {
        // The cast needs no check because transform curves are bound to nothing but Transforms.
        Transform* t = static_cast<Transform*>(curves[i].targetObject);
        switch (curves[i].targetType)
        {
            case kBindTransformPositionType:
            {
                // The index moves on before any test, so a skipped or missing Transform still uses
                // up its value. Moving the increment below the test would give later curves their
                // predecessor's value.
                const uint32_t index = position++;
                if (t == nullptr || t == skip || index >= positionCount)
                    break;
                const math::float4& v = positions[index];
                // The setter compares for itself and is relied on for its own bookkeeping. The
                // other branch stores in every case and has to add the pending bit by hand.
                if (kCompare)
                    t->SetLocalPositionOnCompareWithoutNotification(Vector3f(v.x, v.y, v.z));
                else
                {
                    LocalPosition(*t) = Vector3f(v.x, v.y, v.z);
                    t->AddPendingChangeMask(kPositionChanged);
                }
                break;
            }
            case kBindTransformRotationType:
            {
                const uint32_t index = rotation++;
                if (t == nullptr || t == skip || index >= rotationCount)
                    break;
                // Normalised in place rather than through Normalized(): the
                // call it compiles to cost this loop a fifth of its time.
                const math::float4 n = math::quatNormalize(rotations[index]);
                const Quaternionf q(n.x, n.y, n.z, n.w);
                if (kCompare)
                    t->SetLocalRotationOnCompareWithoutNotification(q);
                else
                {
                    LocalRotation(*t) = q;
                    t->AddPendingChangeMask(kRotationChanged);
                }
                break;
            }
            case kBindTransformScaleType:
            {
                const uint32_t index = scale++;
                if (t == nullptr || t == skip || index >= scaleCount)
                    break;
                const math::float4& v = scales[index];
                if (kCompare)
                    t->SetLocalScaleOnCompareWithoutNotification(Vector3f(v.x, v.y, v.z));
                else
                {
                    LocalScale(*t) = Vector3f(v.x, v.y, v.z);
                    t->AddPendingChangeMask(kScaleChanged);
                    scaled = true;
                }
                break;
            }
            default:
                break;
        }
    }
    // The transform types of scaled Transforms are recomputed after the
    // loop: a call inside it would keep the running indices in memory, and
    // nothing reads the type before the writer returns.
    if (!kCompare && scaled)
    {
        // The counter restarts so that this pass numbers the scale curves like the first one and
        // picks exactly the Transforms that were written.
        scale = 0;
        for (int i = 0; i < count; ++i)
        {
            if (curves[i].targetType != kBindTransformScaleType)
                continue;
            Transform* t = static_cast<Transform*>(curves[i].targetObject);
            // The increment stands in the first operand, so it happens even if the later tests
            // fail. Placed after the null test it would lose count at the first missing target.
            if (scale++ < scaleCount && t != nullptr && t != skip)
                t->RecalculateTransformType();
        }
    }
}
}  // namespace

// Passing the root as skip leaves its curves to SetGenericRootTransformPropertyValues, for example
// when root motion drives it. With null no Transform is left out.
void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values, Transform* skip)
{
    // A RectTransform's layout reacts to every change: compare before writing.
    if (constant.hasRectTransform)
        WriteTransformValues<true>(constant.transformBindings, constant.transformBindingsCount, values, skip);
    else
        WriteTransformValues<false>(constant.transformBindings, constant.transformBindingsCount, values, skip);
}

void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant& generic, const AvatarBindingConstant& avatar)
{
    (void)generic;
    (void)avatar;
    // The in-place writers leave only pending bits, so this must run after them; until then nobody
    // has been told of the new values.
    root.SendTransformChangedToModifiedTransforms();
}

void SetFlattenedSkeletonTransformsMainThread(const AvatarBindingConstant& avatar, const AnimatorGenericBindingConstant& generic,
                                              const kinetra::skeleton::SkeletonPose& globalPose)
{
    for (int k = 0; k < avatar.flattenedSkeletonCount; ++k)
    {
        const FlattenedSkeletonTransform& entry = avatar.flattenedSkeleton[k];
        // The Transform is null once its object has been destroyed. The pose is checked separately
        // because its node count need not be that of the skeleton used for binding.
        if (entry.transform == nullptr || entry.poseIndex < 0 || static_cast<uint32_t>(entry.poseIndex) >= globalPose.m_Count)
            continue;
        const math::xform& x = globalPose.m_X[entry.poseIndex];
        entry.transform->SetPositionAndRotationSafe(Vector3f(x.t.x, x.t.y, x.t.z), Normalized(x.q));
        // The mask is read with the index of the flattened list, so the generic constant must have
        // been created with this same avatar constant.
        if (generic.flattenedScaleMask == nullptr || !generic.flattenedScaleMask[k])
            continue;
        // A zero component of the parent's scale leaves the pose's component
        // as it is: dividing would store an infinity.
        const Transform* parent = entry.transform->GetParent();
        const Vector3f parentScale = parent != nullptr ? parent->GetLocalScale() : Vector3f(1, 1, 1);
        const float ps[3] = {parentScale.x, parentScale.y, parentScale.z};
        const float s[3] = {x.s.x, x.s.y, x.s.z};
        float out[3];
        for (int c = 0; c < 3; ++c)
            out[c] = ps[c] != 0.0f ? s[c] / ps[c] : s[c];
        entry.transform->SetLocalScale(Vector3f(out[0], out[1], out[2]));
    }
}

void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values)
{
    Object* awake = nullptr;
    const int count = constant.genericBindingsCount < int(values.m_FloatCount) ? constant.genericBindingsCount : int(values.m_FloatCount);
    for (int i = 0; i < count; ++i)
    {
        const BoundCurve& bound = constant.genericBindings[i];
        if (bound.targetType == kBindTypeUnbound)
            continue;
        // A value that was not applied does not count as a change, and its object is not awoken
        // for it.
        if (!SetBoundCurveFloatValue(bound, values.m_FloatValues[i]))
            continue;
        // A changed property of a RectTransform can affect where it stands, so its position is
        // marked as pending in addition to the awake call.
        if (bound.targetObject != nullptr && bound.targetObject->IsDerivedFrom(kRectTransformClassID))
            static_cast<Transform*>(bound.targetObject)->AddPendingChangeMask(kPositionChanged);
        // A run of changes to one component awakes it once.
        if (awake != nullptr && awake != bound.targetObject)
            BoundCurveValueAwakeGeneric(*awake);
        // The call waits until the target changes. Changes to A, A, B and A awake A, B and A: the
        // curves of one component should lie side by side, as only neighbours are merged.
        awake = bound.targetObject;
    }
    // The last run has no following target to trigger it, so it is finished here.
    if (awake != nullptr)
        BoundCurveValueAwakeGeneric(*awake);
}

void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values)
{
    Object* awake = nullptr;
    const int count = constant.genericPPtrBindingsCount < int(values.m_IntCount) ? constant.genericPPtrBindingsCount : int(values.m_IntCount);
    for (int i = 0; i < count; ++i)
    {
        const BoundCurve& bound = constant.genericPPtrBindings[i];
        // Unbound slots and unchanged values are passed over together, and neither ends the run of
        // the component before them.
        if (bound.targetType == kBindTypeUnbound || !SetBoundCurveIntValue(bound, values.m_IntValues[i]))
            continue;
        if (awake != nullptr && awake != bound.targetObject)
            BoundCurveValueAwakeGeneric(*awake);
        awake = bound.targetObject;
    }
    if (awake != nullptr)
        BoundCurveValueAwakeGeneric(*awake);
}

// Tells in advance whether the root writer has anything to write. With root motion applied only a
// scale curve counts, because position and rotation are then left out there as well; the two
// functions have to keep the same rule.
bool HasGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, bool rootMotionApplied)
{
    if (rootMotionApplied)
        return constant.rootScaleIndex != -1;
    return constant.rootPositionIndex != -1 || constant.rootRotationIndex != -1 || constant.rootScaleIndex != -1;
}

void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values, Transform& root,
                                           bool rootMotionApplied)
{
    // Root motion has already moved the root, and writing the curves here would undo that. The
    // scale below is not part of the motion and is written in both cases.
    if (!rootMotionApplied)
    {
        // An index of -1 means the root has no such curve. The upper bound is tested too, since
        // the values may hold fewer entries than were bound.
        if (constant.rootPositionIndex >= 0 && uint32_t(constant.rootPositionIndex) < values.m_PositionCount)
        {
            const math::float4& v = values.m_PositionValues[constant.rootPositionIndex];
            // The same choice as in the general writer: a hierarchy with a RectTransform goes
            // through the comparing setters, so an unchanged root causes no new layout.
            if (constant.hasRectTransform)
                root.SetLocalPositionOnCompareWithoutNotification(Vector3f(v.x, v.y, v.z));
            else
            {
                LocalPosition(root) = Vector3f(v.x, v.y, v.z);
                root.AddPendingChangeMask(kPositionChanged);
            }
        }
        if (constant.rootRotationIndex >= 0 && uint32_t(constant.rootRotationIndex) < values.m_QuaternionCount)
        {
            const Quaternionf q = Normalized(values.m_QuaternionValues[constant.rootRotationIndex]);
            if (constant.hasRectTransform)
                root.SetLocalRotationOnCompareWithoutNotification(q);
            else
            {
                LocalRotation(root) = q;
                root.AddPendingChangeMask(kRotationChanged);
            }
        }
    }
    if (constant.rootScaleIndex >= 0 && uint32_t(constant.rootScaleIndex) < values.m_ScaleCount)
    {
        const math::float4& v = values.m_ScaleValues[constant.rootScaleIndex];
        if (constant.hasRectTransform)
            root.SetLocalScaleOnCompareWithoutNotification(Vector3f(v.x, v.y, v.z));
        else
        {
            LocalScale(root) = Vector3f(v.x, v.y, v.z);
            root.AddPendingChangeMask(kScaleChanged);
            // A single Transform is written, so its type can be recomputed at once instead of in a
            // second pass.
            root.RecalculateTransformType();
        }
    }
    // Pending bits are sent even if nothing was written here, so changes left by earlier writers
    // below the root go out with this call.
    root.SendTransformChangedToModifiedTransforms();
}
}  // namespace Animation
}  // namespace VezodEngine
