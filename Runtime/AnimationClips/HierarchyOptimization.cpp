/*
 * Converts a character between a full bone hierarchy and a reduced one, with the avatar skeleton
 * as the link between the two forms. Optimising detaches the skinned renderers from their bones,
 * flattens the skeleton Transforms under the avatar root and destroys those that nothing keeps.
 * De-optimising walks the skeleton nodes in index order, finds or creates a Transform for each,
 * and then resolves the bone hashes of each mesh to those Transforms. Both test the Animator's
 * hierarchy flag on entry and change it as their last step, so a second call in a row does
 * nothing.
 */
#include "Runtime/AnimationClips/HierarchyOptimization.h"

#include <map>

#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationClips/HumanDescription.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace
{
void CollectSkinnedMeshRenderers(Vezod::GameObject& object, dynamic_array<Vezod::Component*>& out)
{
    GetComponentsInChildren(object, true, kSkinnedMeshRendererClassID, out);
}

// Hashes a whole path in one go, which gives the same value as feeding its names and separators
// one by one. An empty path leaves the register fresh, so its hash is 0, the id of the root
// itself.
uint32_t PathHash(const std::string& path)
{
    kinetra::crc32 crc;
    crc.process_bytes(path.data(), path.size());
    return crc.checksum();
}
}  // namespace

void GetNonSkeletonTransformsRecursive(const kinetra::skeleton::Skeleton& skeleton, const Transform& root, const Transform& transform,
                                       std::vector<const Transform*>& out)
{
    // The hash covers the full path from root, so a Transform that merely shares a bone's name
    // elsewhere does not match. The descent stops at the first miss: if "Hips/Sword" is no
    // skeleton path, Sword is recorded and its children are not visited.
    if (kinetra::skeleton::SkeletonFindNode(&skeleton, PathHash(CalculateTransformPath(&transform, &root))) == -1)
    {
        out.push_back(&transform);
        return;
    }
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
        GetNonSkeletonTransformsRecursive(skeleton, root, transform.GetChild(c), out);
}

// The transform passed in must not be root itself. Moving a child of root to root would not
// shorten the list, and the loop, which advances only past kept children, would not end.
void FlattenSkeletonTransformHierarchyRecurse(const std::vector<const Transform*>& nonSkeleton, Transform& root, Transform& transform)
{
    for (int i = 0; i < transform.GetChildrenCount();)
    {
        Transform& child = transform.GetChild(i);
        bool keep = false;
        for (const Transform* t : nonSkeleton)
            keep = keep || t == &child;
        if (keep)
        {
            ++i;
            continue;
        }
        // Leaving transform's list makes index i name the next child.
        child.SetParent(&root, Transform::kKeepWorldPose);
        // The child's own children are still attached after the move, so the recursion lifts them
        // too: a chain Hips/Spine/Head below root ends as three siblings under root.
        FlattenSkeletonTransformHierarchyRecurse(nonSkeleton, root, child);
    }
}

// Works in two phases: first everything worth keeping is marked, then whatever is unmarked is
// destroyed. The map holds just the Transforms collected here, and the count checks below keep a
// Transform from outside the object from being added to it.
void RemoveUnnecessaryTransforms(Vezod::GameObject& object, const HumanDescription* description, const std::string* exposedPaths,
                                 size_t count, bool keepSkinBones)
{
    Transform* root = QueryTransform(object);
    if (root == nullptr)
        return;
    dynamic_array<Vezod::Component*> components(kMemTempAlloc);
    GetComponentsInChildren(object, true, kTransformClassID, components);
    std::vector<Transform*> transforms;
    std::map<Transform*, bool> keep;
    for (Vezod::Component* component : components)
    {
        Transform* t = static_cast<Transform*>(component);
        transforms.push_back(t);
        // The Transform itself counts as one component, so a count above 1 means that the object
        // carries something else as well.
        keep[t] = t->GetGameObject().GetComponentCount() > 1;
    }
    if (description != nullptr)
        for (Transform* t : transforms)
        {
            // Bones are matched by name alone, not by path, so every Transform with a listed name
            // is kept when the name occurs more than once.
            const std::string name = t->GetName();
            for (const HumanBone& bone : description->human)
                if (bone.boneName == name)
                    keep[t] = true;
            if (!description->rootMotionBoneName.empty() && description->rootMotionBoneName == name)
                keep[t] = true;
        }
    for (size_t p = 0; p < count; ++p)
    {
        // A path that leads nowhere is skipped, so a stale exposed path does not stop the rest.
        Transform* t = FindRelativeTransformWithPath(*root, exposedPaths[p].c_str(), false);
        if (t != nullptr && keep.count(t) != 0)
            keep[t] = true;
    }
    if (keepSkinBones)
    {
        dynamic_array<Vezod::Component*> renderers(kMemTempAlloc);
        CollectSkinnedMeshRenderers(object, renderers);
        for (Vezod::Component* component : renderers)
            for (const PPtr<Transform>& bone : static_cast<SkinnedMeshRenderer*>(component)->GetBones())
            {
                Transform* t = bone;
                if (t != nullptr && keep.count(t) != 0)
                    keep[t] = true;
            }
    }
    // Carries the marks up to the ancestors in a single pass, which relies on the list naming
    // parents before their children. With A/B/C and only C marked, C marks B and then B marks A.
    // The test against root keeps the pass from marking a parent outside the object.
    for (size_t i = transforms.size(); i-- > 0;)
    {
        Transform* t = transforms[i];
        if (keep[t] && t != root && t->GetParent() != nullptr)
            keep[t->GetParent()] = true;
    }
    // After the pass above an unmarked Transform has no marked descendant, so no kept one goes
    // down with it. Running from the end reaches descendants before their ancestors, so the list
    // is not read for a Transform whose parent has already been destroyed.
    for (size_t i = transforms.size(); i-- > 0;)
        if (!keep[transforms[i]])
            DestroyObjectHighLevel(&transforms[i]->GetGameObject(), false);
}

void OptimizeTransformHierarchy(Vezod::GameObject& object, const std::string* exposedTransforms, size_t count)
{
    // All the conditions are checked before the first change, so an object that does not qualify
    // is left untouched.
    AnimatorAccess* animator = FindAnimator(object);
    if (animator == nullptr || !animator->IsOptimizable() || !animator->HasTransformHierarchy())
        return;
    Transform* avatarRoot = animator->GetAvatarRoot();
    const kinetra::animation::AvatarConstant* avatar = animator->GetAvatarConstant();
    if (avatarRoot == nullptr || avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return;
    const kinetra::skeleton::Skeleton& skeleton = *avatar->m_AvatarSkeleton.Get();

    dynamic_array<Vezod::Component*> renderers(kMemTempAlloc);
    CollectSkinnedMeshRenderers(avatarRoot->GetGameObject(), renderers);
    for (Vezod::Component* component : renderers)
    {
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(component);
        Transform* rootBone = renderer.GetRootBone();
        // The renderer's own Transform takes over the position and rotation of the root bone. This
        // has to happen while the reference is still set and the bone still exists, as the steps
        // below clear the one and may destroy the other.
        if (rootBone != nullptr)
            QueryTransform(renderer.GetGameObject())->SetPositionAndRotation(rootBone->GetPosition(), rootBone->GetRotation());
        renderer.SetRootBone(PPtr<Transform>());
        renderer.SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    }

    // Has to run before any reparenting, because skeleton membership is decided by path. Once
    // "Hips/Spine" has moved up, its path is "Spine" and its hash no longer finds the node.
    std::vector<const Transform*> nonSkeleton;
    GetNonSkeletonTransformsRecursive(skeleton, *avatarRoot, *avatarRoot, nonSkeleton);
    // The children are copied first because flattening adds new children to the avatar root while
    // the loop runs.
    std::vector<Transform*> children;
    for (int c = 0; c < avatarRoot->GetChildrenCount(); ++c)
        children.push_back(&avatarRoot->GetChild(c));
    for (Transform* child : children)
        FlattenSkeletonTransformHierarchyRecurse(nonSkeleton, *avatarRoot, *child);

    // Flattening has shortened the paths of the bones, so the exposed ones are looked up by their
    // last name: "Hips/Spine/Head" becomes "Head".
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(GetLastPathNameComponent(exposedTransforms[i]));
    // No description is passed and skin bones are not asked for, so a bone survives only if it
    // carries another component, is exposed or has a kept descendant.
    RemoveUnnecessaryTransforms(object, nullptr, names.empty() ? nullptr : names.data(), names.size(), false);
    animator->SetHasTransformHierarchy(false);
}

void DeoptimizeTransformHierarchy(Vezod::GameObject& object)
{
    AnimatorAccess* animator = FindAnimator(object);
    if (animator == nullptr || !animator->IsOptimizable() || animator->HasTransformHierarchy())
        return;
    Transform* avatarRoot = animator->GetAvatarRoot();
    const kinetra::animation::AvatarConstant* avatar = animator->GetAvatarConstant();
    if (avatarRoot == nullptr || avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return;
    Transform& root = *QueryTransform(avatarRoot->GetGameObject());
    const kinetra::skeleton::Skeleton& skeleton = *avatar->m_AvatarSkeleton.Get();
    // A validated avatar's default pose is empty or covers every node.
    const kinetra::skeleton::SkeletonPose* pose = avatar->m_DefaultPose.Get();
    const bool hasPose = pose != nullptr && pose->m_Count >= skeleton.m_Count;
    const AvatarTOS* tos = animator->GetTOS();
    // Holds one path per skeleton node, under the same index. A node whose id is not in the table
    // keeps an empty path.
    std::vector<std::string> paths(skeleton.m_Count);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (tos != nullptr)
        {
            const AvatarTOS::const_iterator found = tos->find(skeleton.m_ID[i]);
            if (found != tos->end())
                paths[i] = found->second;
        }

    // Node 0 is the avatar root, which already exists, so the walk starts at 1. Parents come
    // before children in a validated skeleton, so a parent is in place by the time its child looks
    // it up by path.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const std::string name = GetLastPathNameComponent(paths[i]);
        // The first Transform with the name is reused, as stored rigs expect:
        // with repeated bone names one Transform serves (and is moved by)
        // each of them in turn.
        Transform* t = FindTransformWithName(&root, name.c_str());
        if (t == nullptr)
        {
            Vezod::GameObject* created = CreateGameObjectWithHideFlags(name.c_str(), true, 0, "Transform", nullptr);
            t = created != nullptr ? QueryTransform(*created) : nullptr;
            if (t == nullptr)
                continue;
        }
        // For "Hips/Spine/Head" the parent path is "Hips/Spine"; for a single name such as "Hips"
        // it is empty and the parent is the root.
        const std::string parentPath = DeleteLastPathNameComponent(paths[i]);
        Transform* parent = parentPath.empty() ? &root : FindRelativeTransformWithPath(root, parentPath.c_str(), false);
        t->SetParent(parent, Transform::kKeepWorldPose);
        if (hasPose)
        {
            // These setters send no notification, so the cache is marked dirty and the change mask
            // is added by hand. Without a default pose the Transform stays where the reparenting
            // left it.
            const math::xform& x = pose->m_X[i];
            t->SetLocalPositionOnCompareWithoutNotification(Vector3f(x.t.x, x.t.y, x.t.z));
            t->SetLocalRotationOnCompareWithoutNotification(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
            t->SetLocalScaleOnCompareWithoutNotification(Vector3f(x.s.x, x.s.y, x.s.z));
            t->SetCacheDirty();
        }
        t->AddPendingChangeMask(Transform::kChangePositionRotationScale);
        t->RecalculateTransformType();
    }

    dynamic_array<Vezod::Component*> renderers(kMemTempAlloc);
    CollectSkinnedMeshRenderers(avatarRoot->GetGameObject(), renderers);
    for (Vezod::Component* component : renderers)
    {
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(component);
        Mesh* mesh = renderer.GetMesh();
        Transform* rootBone = nullptr;
        // A hash of 0 stands for no root bone here, and a hash that is not in the skeleton leaves
        // the pointer null as well.
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
        {
            const int32_t node = kinetra::skeleton::SkeletonFindNode(&skeleton, mesh->GetRootBoneNameHash());
            if (node != -1)
                rootBone = FindRelativeTransformWithPath(root, paths[node].c_str(), false);
        }
        if (rootBone != QueryTransform(renderer.GetGameObject()))
            renderer.SetRootBone(PPtr<Transform>(rootBone));
        if (mesh != nullptr)
        {
            dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
            // Each hash adds one entry, null when its node is unknown, so that bone i still
            // belongs to hash i of the mesh.
            for (uint32_t hash : mesh->GetBoneNameHashes())
            {
                const int32_t node = kinetra::skeleton::SkeletonFindNode(&skeleton, hash);
                bones.push_back(PPtr<Transform>(node != -1 ? FindRelativeTransformWithPath(root, paths[node].c_str(), false) : nullptr));
            }
            renderer.SetBones(bones);
        }
    }
    animator->SetHasTransformHierarchy(true);
}
