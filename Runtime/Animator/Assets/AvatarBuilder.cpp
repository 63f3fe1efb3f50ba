/*
 * Turns a Transform hierarchy and a human description into an avatar blob and hands it to an
 * Avatar. BuildAvatar drives the work: GenerateAvatarMap validates the description and lists the
 * Transforms, BuildAvatarSkeleton makes one node per listed Transform, and then BuildHuman or
 * BuildRootMotion adds its part. List order is node order throughout, so an index into the list is
 * also an avatar node number. Failures travel as error texts, an empty one meaning success, and
 * the target avatar changes only at the very end. The remaining functions search, prune or compare
 * such lists, or deal with path hashes and names.
 */
#include "Runtime/Animator/Assets/AvatarBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Hand/Hand.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace AvatarBuilder
{
namespace
{
// The blob is built here and copied into the avatar, so one generous block
// holds the whole build of a typical character.
const uint32_t kBuildBlockSize = 30720;
const float kBuilderDegreesToRadians = 0.017453292f;

// Declared apart from its definition to carry the attribute, which makes the compiler check the
// arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass consumes its argument list, so it works on a copy and leaves args intact
    // for the writing pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // vsnprintf reports a negative length on failure, which gives an empty text here. Otherwise
    // the string is sized exactly, and the second pass puts its terminator in the string's own
    // terminator slot.
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], size_t(length) + 1, format, args);
    va_end(args);
    return text;
}

// Every HumanTrait bone name in bone order (independent of the name tables'
// lifetime).
const std::vector<std::string>& AllBoneNames()
{
    // Built once, on first use. The position is the bone number: body bones come first, then the
    // two finger groups, so finger 2 of the second group stands at kBodyBoneCount +
    // kFingerBoneCount + 2. GetTransform depends on this order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int b = 0; b < HumanTrait::kBodyBoneCount; ++b)
            all.push_back(HumanTrait::Body::GetBoneName(b));
        for (int b = 0; b < HumanTrait::kFingerBoneCount; ++b)
            all.push_back(HumanTrait::GetFingerName(b, true));
        for (int b = 0; b < HumanTrait::kFingerBoneCount; ++b)
            all.push_back(HumanTrait::GetFingerName(b, false));
        return all;
    }();
    return names;
}

// An exact, case-sensitive match where the first entry wins. The pointer goes into
// description.human and holds until that vector changes.
const HumanBone* FindHumanBone(const HumanDescription& description, const std::string& humanName)
{
    for (const HumanBone& bone : description.human)
        if (bone.humanName == humanName)
            return &bone;
    return nullptr;
}

// Matches the bare name, not the path, so of two Transforms with the same name the one listed
// earlier is found.
const NamedTransform* FindNamed(const NamedTransforms& list, const std::string& name)
{
    for (const NamedTransform& entry : list)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Compares identity, so equal names do not confuse it. A null transform, such as the parent of a
// root, matches no entry and gives -1, the value that marks a root node.
int FindListed(const NamedTransforms& list, const Transform* transform)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].transform == transform)
            return int(i);
    return -1;
}

// An empty filter lets every name through, so asking for a filter but supplying no names lists the
// whole hierarchy.
bool InFilter(const std::vector<std::string>& filter, const char* name)
{
    return filter.empty() || std::find(filter.begin(), filter.end(), name) != filter.end();
}

const Transform* HierarchyRoot(const Transform& transform)
{
    const Transform* root = &transform;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    return root;
}

// Walks depth first and adds a Transform before its children, so a listed parent has a lower index
// than its descendants. The skeleton code depends on that order.
void ListFrom(Transform& transform, std::string& path, NamedTransforms& list, const std::vector<std::string>& filter)
{
    if (InFilter(filter, transform.GetName()))
    {
        NamedTransform entry;
        entry.name = transform.GetName();
        entry.path = path;
        entry.transform = &transform;
        list.push_back(entry);
    }
    // Children are visited even when the Transform itself was filtered out, so a listed node can
    // have an unlisted parent.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        // One path buffer serves the whole walk: it grows for the child and is cut back
        // afterwards. From "Hips" it becomes "Hips/Spine" for the child, then returns to 4
        // characters for the next sibling.
        const size_t length = path.size();
        AppendTransformPath(path, child.GetName());
        ListFrom(child, path, list, filter);
        path.resize(length);
    }
}

math::xform LocalTransform(const Transform& transform)
{
    const Vector3f& t = transform.GetLocalPosition();
    const Quaternionf& q = transform.GetLocalRotation();
    const Vector3f& s = transform.GetLocalScale();
    math::xform x;
    x.t = math::float4Make(t.x, t.y, t.z, 0.0f);
    x.q = math::float4Make(q.x, q.y, q.z, q.w);
    x.s = math::float4Make(s.x, s.y, s.z, 1.0f);
    return x;
}

math::xform BoneTransform(const SkeletonBone& bone)
{
    math::xform x;
    x.t = math::float4Make(bone.position.x, bone.position.y, bone.position.z, 0.0f);
    x.q = math::float4Make(bone.rotation.x, bone.rotation.y, bone.rotation.z, bone.rotation.w);
    x.s = math::float4Make(bone.scale.x, bone.scale.y, bone.scale.z, 1.0f);
    return x;
}

// Hashes the last name alone, unlike ProccessString, which hashes the full path: for "Hips/Spine"
// this hashes "Spine". A path without a slash is hashed whole.
uint32_t LastComponentID(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return kinetra::processCRC32(name.c_str());
}

// Which bone of which group each avatar node plays (-1 for none).
struct BoneNodes
{
    // All three run parallel to the Transform list. Finger numbers start at 0 for each hand, so
    // they are indices into that hand and not HumanTrait bone numbers.
    std::vector<int> body, left, right;
    int hips = -1;
    bool hasLeft = false, hasRight = false;

    bool IsBoneNode(size_t node) const { return body[node] != -1 || left[node] != -1 || right[node] != -1; }
};

// Goes from human name to Transform name to nodes. Bones missing from the description are skipped,
// every node bearing the Transform's name is marked, and a later bone overwrites an earlier one on
// the same node.
void MarkGroup(const HumanDescription& description, const NamedTransforms& list, int count, std::string (*name)(int),
               std::vector<int>& nodes)
{
    for (int bone = 0; bone < count; ++bone)
    {
        const HumanBone* human = FindHumanBone(description, name(bone));
        if (human == nullptr)
            continue;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == human->boneName)
                nodes[i] = bone;
    }
}

BoneNodes FindBoneNodes(const HumanDescription& description, const NamedTransforms& list)
{
    BoneNodes nodes;
    nodes.body.assign(list.size(), -1);
    nodes.left.assign(list.size(), -1);
    nodes.right.assign(list.size(), -1);
    MarkGroup(description, list, HumanTrait::kBodyBoneCount, &HumanTrait::Body::GetBoneName, nodes.body);
    MarkGroup(description, list, HumanTrait::kFingerBoneCount, &HumanTrait::LeftFinger::GetBoneName, nodes.left);
    MarkGroup(description, list, HumanTrait::kFingerBoneCount, &HumanTrait::RightFinger::GetBoneName, nodes.right);
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Should several nodes bear the hips' name, the last one is kept; hips stays -1 when none
        // does.
        if (nodes.body[i] == kinetra::human::kHips)
            nodes.hips = int(i);
        nodes.hasLeft = nodes.hasLeft || nodes.left[i] != -1;
        nodes.hasRight = nodes.hasRight || nodes.right[i] != -1;
    }
    return nodes;
}

// Everything built for the blob, in the temporary allocator.
struct Build
{
    // Owns everything the pointers below refer to, so they all die with this struct and the
    // finished constant has to be copied out before then.
    kinetra::memory::ChainedAllocator alloc{kBuildBlockSize};
    TOS tos;
    kinetra::skeleton::Skeleton* avatarSkeleton = nullptr;
    kinetra::skeleton::SkeletonPose* local = nullptr;
    kinetra::skeleton::SkeletonPose* global = nullptr;
    kinetra::skeleton::SkeletonPose* defaultPose = nullptr;
    kinetra::human::Human* human = nullptr;
    kinetra::skeleton::Skeleton* rootMotionSkeleton = nullptr;
    kinetra::skeleton::SkeletonPose* rootMotionPose = nullptr;
    // Stays -1, meaning no root motion bone, unless BuildRootMotion finds one.
    int32_t rootMotionIndex = -1;
    math::xform rootMotionX;
};

bool BuildAvatarSkeleton(Build& build, const NamedTransforms& list, const HumanDescription& description, const Options& options)
{
    const uint32_t count = uint32_t(list.size());
    build.avatarSkeleton = kinetra::skeleton::CreateSkeleton(count, 0, build.alloc);
    if (build.avatarSkeleton == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A parent that is not in the list gives -1, which turns the node into a root.
        build.avatarSkeleton->m_Node[i].m_ParentId = FindListed(list, list[i].transform->GetParent());
        // The identifier is the hash of the full path, and the same call records hash and path in
        // the table that later goes into the avatar.
        build.avatarSkeleton->m_ID[i] = ProccessString(build.tos, list[i].path);
    }
    build.local = kinetra::skeleton::CreateSkeletonPose(build.avatarSkeleton, build.alloc);
    build.global = kinetra::skeleton::CreateSkeletonPose(build.avatarSkeleton, build.alloc);
    build.defaultPose = kinetra::skeleton::CreateSkeletonPose(build.avatarSkeleton, build.alloc);
    if (build.local == nullptr || build.global == nullptr || build.defaultPose == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const math::xform x = LocalTransform(*list[i].transform);
        // Without readLocalTransform the node starts from a default-constructed xform and keeps it
        // unless the description names the node. The default pose takes the hierarchy's values
        // either way.
        build.local->m_X[i] = options.readLocalTransform ? x : math::xform();
        build.defaultPose->m_X[i] = x;
    }
    // The description's skeleton overrides the pose: its first bone only ever
    // names node 0, the others are found among the nodes after it.
    const std::vector<SkeletonBone>& bones = description.skeleton;
    if (!bones.empty() && count > 0 && bones[0].name == list[0].name)
        build.local->m_X[0] = BoneTransform(bones[0]);
    for (size_t k = 1; k < bones.size(); ++k)
        for (uint32_t i = 1; i < count; ++i)
            if (list[i].name == bones[k].name)
            {
                build.local->m_X[i] = BoneTransform(bones[k]);
                break;
            }
    // Computed after the description's overrides, because both the human's reference pose and the
    // root motion transform are read from the global pose.
    kinetra::skeleton::SkeletonPoseComputeGlobal(build.avatarSkeleton, build.local, build.global);
    return true;
}

// Only limits marked as modified replace those already in the axes. Degrees become radians, so a
// min.x of -90 is stored as about -1.571. Bones without a node or without axes are left alone.
void ApplyLimits(const HumanDescription& description, const kinetra::human::Human& human, int count, const int32_t* boneIndex,
                 std::string (*name)(int))
{
    // The human hands out its skeleton as const, but here it is still the builder's own and may be
    // written.
    kinetra::skeleton::Skeleton* skeleton = const_cast<kinetra::skeleton::Skeleton*>(human.m_Skeleton.Get());
    for (int bone = 0; bone < count; ++bone)
    {
        const HumanBone* described = FindHumanBone(description, name(bone));
        const int32_t node = boneIndex[bone];
        if (described == nullptr || !described->limit.modified || node < 0)
            continue;
        const int32_t axes = skeleton->m_Node[node].m_AxesId;
        if (axes < 0)
            continue;
        const SkeletonBoneLimit& limit = described->limit;
        math::Limit& target = skeleton->m_AxesArray[axes].m_Limit;
        target.m_Min = math::float4Make(limit.min.x * kBuilderDegreesToRadians, limit.min.y * kBuilderDegreesToRadians,
                                        limit.min.z * kBuilderDegreesToRadians, 0.0f);
        target.m_Max = math::float4Make(limit.max.x * kBuilderDegreesToRadians, limit.max.y * kBuilderDegreesToRadians,
                                        limit.max.z * kBuilderDegreesToRadians, 0.0f);
    }
}

// The human skeleton, the human with its hands, set up from the reference
// pose; an error text when the set-up pose cannot carry a human.
std::string BuildHuman(Build& build, const NamedTransforms& list, const HumanDescription& description)
{
    using namespace kinetra;
    const BoneNodes bones = FindBoneNodes(description, list);
    // Without hips there is no end point for the walks up the hierarchy and no root to hang the
    // human from.
    if (bones.hips < 0)
        return "no listed Transform plays the hips";
    const skeleton::Skeleton* avatar = build.avatarSkeleton;
    const uint32_t count = avatar->m_Count;
    // Bone nodes and every node between one and the hips.
    std::vector<bool> chosen(count, false);
    // Counts one axes record per bone node; nodes that merely lie in between get none.
    uint32_t axesCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!bones.IsBoneNode(i))
            continue;
        ++axesCount;
        // Take a chain of hips, spine, an extra node and chest, with the extra node playing no
        // bone. The walk from the chest chooses all four nodes, while axesCount ends at 3.
        for (int32_t n = int32_t(i); n != -1; n = avatar->m_Node[n].m_ParentId)
        {
            chosen[n] = true;
            if (n == bones.hips)
                break;
        }
    }
    // The added 1 is the root placed above the hips, so the four chosen nodes of that chain give
    // five human nodes.
    const uint32_t humanCount = 1 + uint32_t(std::count(chosen.begin(), chosen.end(), true));
    skeleton::Skeleton* humanSkeleton = skeleton::CreateSkeleton(humanCount, axesCount, build.alloc);
    if (humanSkeleton == nullptr)
        return "out of memory";
    const int32_t hipsParent = avatar->m_Node[bones.hips].m_ParentId;
    // The root borrows the identifier of the hips' parent, so the parent search below finds node 0
    // when it reaches the hips.
    humanSkeleton->m_ID[0] = hipsParent >= 0 ? avatar->m_ID[hipsParent] : 0;
    // Each chosen avatar node's human node.
    std::vector<int32_t> humanNode(count, -1);
    // Node 0 is already taken by the root, so the chosen nodes are numbered from 1.
    uint32_t next = 1, nextAxes = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!chosen[i])
            continue;
        humanSkeleton->m_ID[next] = avatar->m_ID[i];
        const int32_t parent = avatar->m_Node[i].m_ParentId;
        // Parents come first in both skeletons; a parent outside the human
        // (only the hips' own) is the human's root.
        int32_t humanParent = parent >= 0 ? skeleton::SkeletonFindNode(humanSkeleton, avatar->m_ID[parent]) : -1;
        // Nodes from next onwards are not filled in yet, so a match there is no real parent. Such
        // a match, or none, falls back to the root.
        if (humanParent < 0 || uint32_t(humanParent) >= next)
            humanParent = 0;
        humanSkeleton->m_Node[next].m_ParentId = humanParent;
        // Axes are numbered in node order: the chain above gets 0 and 1 for hips and spine, -1 for
        // the extra node and 2 for the chest.
        humanSkeleton->m_Node[next].m_AxesId = bones.IsBoneNode(i) ? int32_t(nextAxes++) : -1;
        humanNode[i] = int32_t(next++);
    }

    skeleton::SkeletonPose* humanPose = skeleton::CreateSkeletonPose(humanSkeleton, build.alloc);
    human::Human* human = humanPose != nullptr ? human::CreateHuman(humanSkeleton, humanPose, 0, axesCount, build.alloc) : nullptr;
    if (human == nullptr)
        return "out of memory";
    // A hand is created as soon as one of its fingers is mapped, which is what lets the finger
    // loop below write through leftHand and rightHand without a null test.
    hand::Hand* leftHand = bones.hasLeft ? hand::CreateHand(build.alloc) : nullptr;
    hand::Hand* rightHand = bones.hasRight ? hand::CreateHand(build.alloc) : nullptr;
    if ((bones.hasLeft && leftHand == nullptr) || (bones.hasRight && rightHand == nullptr))
        return "out of memory";
    human->m_LeftHand.Set(leftHand);
    human->m_RightHand.Set(rightHand);
    human->m_HasLeftHand = leftHand != nullptr;
    human->m_HasRightHand = rightHand != nullptr;
    // Every slot starts at -1, so body bones the description leaves out read as absent.
    for (int b = 0; b < human::kLastBone; ++b)
        human->m_HumanBoneIndex[b] = -1;
    // Translates avatar nodes into human nodes. Every bone node was chosen above, so humanNode
    // holds a real index wherever one of these tests succeeds.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (bones.body[i] != -1)
            human->m_HumanBoneIndex[bones.body[i]] = humanNode[i];
        if (bones.left[i] != -1)
            leftHand->m_HandBoneIndex[bones.left[i]] = humanNode[i];
        if (bones.right[i] != -1)
            rightHand->m_HandBoneIndex[bones.right[i]] = humanNode[i];
    }
    human->m_ArmTwist = description.armTwist;
    human->m_ForeArmTwist = description.foreArmTwist;
    human->m_UpperLegTwist = description.upperLegTwist;
    human->m_LegTwist = description.legTwist;
    human->m_ArmStretch = description.armStretch;
    human->m_LegStretch = description.legStretch;
    human->m_FeetSpacing = description.feetSpacing;
    human->m_HasTDoF = description.hasTranslationDoF;

    // The reference pose: the avatar's global pose by node identifiers, the
    // human's root at the origin.
    skeleton::SkeletonPose* reference = skeleton::CreateSkeletonPose(humanSkeleton, build.alloc);
    if (reference == nullptr)
        return "out of memory";
    // Nodes are matched by identifier because the two skeletons number them differently.
    skeleton::SkeletonPoseCopy(avatar, build.global, humanSkeleton, reference);
    reference->m_X[0] = math::xform();
    human::HumanAdjustMass(human);
    // The check that follows reads the scale before the collider and the hands are set up. Writing
    // it as "not greater than zero" makes NaN fail along with zero and negative heights.
    human::HumanSetupAxes(human, reference);
    // The human's scale is the height of its centre of mass, by which every
    // muscle clip and the pose match divide: a set-up pose whose hips stand at
    // or below the origin cannot carry a human.
    if (!(human->m_Scale > 0.0f) || !std::isfinite(human->m_Scale))
        return Format("the set-up pose puts the centre of mass at height %f; it must stand above y = 0", double(human->m_Scale));
    human::HumanSetupCollider(human, reference);
    if (leftHand != nullptr)
        hand::HandSetupAxes(leftHand, reference, humanSkeleton, true);
    if (rightHand != nullptr)
        hand::HandSetupAxes(rightHand, reference, humanSkeleton, false);

    // The described limits go in after all the axes have been set up, so no later step of the
    // build writes over them.
    ApplyLimits(description, *human, HumanTrait::kBodyBoneCount, human->m_HumanBoneIndex, &HumanTrait::Body::GetBoneName);
    if (leftHand != nullptr)
        ApplyLimits(description, *human, HumanTrait::kFingerBoneCount, leftHand->m_HandBoneIndex,
                    &HumanTrait::LeftFinger::GetBoneName);
    if (rightHand != nullptr)
        ApplyLimits(description, *human, HumanTrait::kFingerBoneCount, rightHand->m_HandBoneIndex,
                    &HumanTrait::RightFinger::GetBoneName);
    // Set only once everything has succeeded; build.human stays null on each error path.
    build.human = human;
    return std::string();
}

// A bone name that is not in the list counts as success and leaves rootMotionIndex at -1. False
// means an allocation failed.
bool BuildRootMotion(Build& build, const NamedTransforms& list, const HumanDescription& description)
{
    using namespace kinetra;
    const NamedTransform* found = FindNamed(list, description.rootMotionBoneName);
    if (found == nullptr)
        return true;
    // The distance from the start of the list is the node number, since nodes were created in list
    // order.
    const int32_t r = int32_t(found - list.data());
    const skeleton::Skeleton* avatar = build.avatarSkeleton;
    // The bone and its ancestors, root first.
    std::vector<int32_t> chain;
    // The walk runs upwards and is then reversed, because a skeleton needs parents before
    // children. For bone 4 with parent 2 and grandparent 0 the chain becomes 0, 2, 4.
    for (int32_t n = r; n != -1; n = avatar->m_Node[n].m_ParentId)
        chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    build.rootMotionSkeleton = skeleton::CreateSkeleton(uint32_t(chain.size()), 0, build.alloc);
    build.rootMotionPose = build.rootMotionSkeleton != nullptr ? skeleton::CreateSkeletonPose(build.rootMotionSkeleton, build.alloc) : nullptr;
    if (build.rootMotionPose == nullptr)
        return false;
    for (size_t k = 0; k < chain.size(); ++k)
    {
        build.rootMotionSkeleton->m_ID[k] = avatar->m_ID[chain[k]];
        // The chain is a single line, so the parent is the previous entry and the first gets -1.
        // Chain 0, 2, 4 has parents -1, 0, 1.
        build.rootMotionSkeleton->m_Node[k].m_ParentId = int32_t(k) - 1;
        build.rootMotionPose->m_X[k] = build.local->m_X[chain[k]];
    }
    // Refers to the avatar skeleton, not to the short chain built above.
    build.rootMotionIndex = r;
    build.rootMotionX = build.global->m_X[r];
    return true;
}
}  // namespace

// Appends to the list without clearing it, starting with the Transform itself. Paths are counted
// from the top of the hierarchy even when the walk starts lower down.
void GetAllChildren(Transform& transform, NamedTransforms& list, const std::vector<std::string>& filter)
{
    std::string path = CalculateTransformPath(&transform, HierarchyRoot(transform));
    ListFrom(transform, path, list, filter);
}

// Gathers the ancestors upwards and appends them in reverse, so the topmost one comes first and
// parents precede children as in GetAllChildren.
void GetAllParent(Transform& transform, NamedTransforms& list, const std::vector<std::string>& filter, bool includeSelf)
{
    std::vector<Transform*> chain;
    for (Transform* t = includeSelf ? &transform : transform.GetParent(); t != nullptr; t = t->GetParent())
        chain.push_back(t);
    const Transform* root = HierarchyRoot(transform);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (InFilter(filter, (*it)->GetName()))
        {
            NamedTransform entry;
            entry.name = (*it)->GetName();
            entry.path = CalculateTransformPath(*it, root);
            entry.transform = *it;
            list.push_back(entry);
        }
}

// Resolves bone number to human name, then to the described Transform name, then to the first
// listed Transform with that name. A number out of range or a miss on the way gives null.
// boneNames must be in bone order.
Transform* GetTransform(int bone, const HumanDescription& description, const NamedTransforms& list, const std::vector<std::string>& boneNames)
{
    if (bone < 0 || size_t(bone) >= boneNames.size())
        return nullptr;
    const HumanBone* human = FindHumanBone(description, boneNames[size_t(bone)]);
    const NamedTransform* entry = human != nullptr ? FindNamed(list, human->boneName) : nullptr;
    return entry != nullptr ? entry->transform : nullptr;
}

// Uses kHips as an index into the names, so the body part of HumanTrait's numbering has to agree
// with the human's own bone numbers.
Transform* GetHipsNode(const HumanDescription& description, const NamedTransforms& list)
{
    return GetTransform(kinetra::human::kHips, description, list, AllBoneNames());
}

Transform* GetRootMotionNode(const HumanDescription& description, const NamedTransforms& list)
{
    const NamedTransform* entry = FindNamed(list, description.rootMotionBoneName);
    return entry != nullptr ? entry->transform : nullptr;
}

// Looks at the description alone, so it can run before any Transform is touched. The first problem
// found ends the check, and error is written only on failure.
bool IsValidHumanDescription(const HumanDescription& description, std::string& error)
{
    for (int bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
        if (HumanTrait::RequiredBone(bone) && FindHumanBone(description, HumanTrait::Body::GetBoneName(bone)) == nullptr)
        {
            error = Format("Required human bone '%s' not found", HumanTrait::Body::GetBoneName(bone).c_str());
            return false;
        }
    const std::vector<HumanBone>& human = description.human;
    // Rejects one human bone mapped to two Transforms. Entries with an empty boneName are unmapped
    // and do not count, and starting j at i + 1 compares each pair once.
    for (size_t i = 0; i < human.size(); ++i)
    {
        if (human[i].boneName.empty())
            continue;
        for (size_t j = i + 1; j < human.size(); ++j)
            if (!human[j].boneName.empty() && human[j].humanName == human[i].humanName)
            {
                error = Format("Found duplicate human bone '%s' with transform '%s' and '%s'", human[i].humanName.c_str(),
                               human[j].boneName.c_str(), human[i].boneName.c_str());
                return false;
            }
    }
    // The reverse case: one Transform name given to two human bones, for example "B" for both the
    // spine and the chest. It would leave a node with only the last of the two.
    for (size_t i = 0; i < human.size(); ++i)
    {
        if (human[i].boneName.empty())
            continue;
        for (size_t j = i + 1; j < human.size(); ++j)
            if (human[j].boneName == human[i].boneName)
            {
                error = Format("Found duplicate transform '%s' for human bone '%s' and '%s'", human[i].boneName.c_str(),
                               human[j].humanName.c_str(), human[i].humanName.c_str());
                return false;
            }
    }
    return true;
}

// Checks the description against the listed Transforms: first the required bones, then the hips'
// parent, then the order of ancestors, and last that the list has no gaps.
bool IsValidHuman(const HumanDescription& description, const NamedTransforms& list, const Transform& root, std::string& error)
{
    const std::vector<std::string>& names = AllBoneNames();
    for (int bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
    {
        if (!HumanTrait::RequiredBone(bone))
            continue;
        const HumanBone* human = FindHumanBone(description, names[size_t(bone)]);
        if (human == nullptr)
        {
            error = Format("Required human bone '%s' not found", names[size_t(bone)].c_str());
            return false;
        }
        if (FindNamed(list, human->boneName) == nullptr)
        {
            error = Format("Transform '%s' for human bone '%s' not found", human->boneName.c_str(), names[size_t(bone)].c_str());
            return false;
        }
    }
    // The hips' parent lends its identifier to the human's root, so it must exist and be listed.
    if (const Transform* hips = GetHipsNode(description, list))
    {
        const Transform* parent = hips->GetParent();
        if (parent == nullptr)
        {
            error = Format("Hips bone '%s' must have a parent", hips->GetName());
            return false;
        }
        if (FindNamed(list, parent->GetName()) == nullptr)
        {
            error = Format("Hips bone parent '%s' must be included in the HumanDescription Skeleton", parent->GetName());
            return false;
        }
    }
    // Runs over body and finger bones alike; a bone with no listed Transform has no position to
    // check.
    for (int bone = 0; bone < HumanTrait::kBoneCount; ++bone)
    {
        const Transform* transform = GetTransform(bone, description, list, names);
        if (transform == nullptr)
            continue;
        // Climbs past optional bones, which may be unmapped, to the nearest required one. That
        // bone's Transform must lie above this bone's Transform or be the same one.
        int ancestor = HumanTrait::GetParent(bone);
        while (ancestor != -1 && !HumanTrait::RequiredBone(ancestor))
            ancestor = HumanTrait::GetParent(ancestor);
        if (ancestor == -1)
            continue;
        const Transform* required = GetTransform(ancestor, description, list, names);
        if (required != nullptr && !IsChildOrSameTransform(*transform, *required))
        {
            error = Format("Transform '%s' is not an ancestor of '%s'", required->GetName(), transform->GetName());
            return false;
        }
    }
    // An unlisted parent would make the node an extra root in BuildAvatarSkeleton. The root and
    // its direct children are exempt, so a filter may leave the root itself out.
    for (const NamedTransform& entry : list)
    {
        const Transform* parent = entry.transform->GetParent();
        if (entry.transform == &root || parent == &root)
            continue;
        if (FindListed(list, parent) == -1)
        {
            error = Format("Transform '%s' parent '%s' must be included in the HumanDescription Skeleton", entry.name.c_str(),
                           parent != nullptr ? parent->GetName() : "");
            return false;
        }
    }
    return true;
}

// Fills the list that fixes the node order of the whole build and returns an error text, empty on
// success. Entries are appended, so the caller passes an empty list, and a late failure can leave
// it filled.
std::string GenerateAvatarMap(Vezod::GameObject& root, NamedTransforms& list, const HumanDescription& description, int avatarType,
                              bool skeletonFilter)
{
    std::string error;
    const bool humanoid = avatarType == kAvatarTypeHuman;
    // A faulty description is reported before the hierarchy is walked at all.
    if (humanoid && !IsValidHumanDescription(description, error))
        return error;
    Transform* rootTransform = QueryTransform(root);
    if (rootTransform == nullptr)
        return "the root game object has no Transform";
    // An unfiltered list, used to tell whether a named Transform exists in the hierarchy at all,
    // whatever the skeleton filter would drop.
    NamedTransforms all;
    GetAllChildren(*rootTransform, all, std::vector<std::string>());
    if (!humanoid)
    {
        // An empty root motion name is accepted and simply means no root motion; only a name that
        // matches nothing is an error.
        if (avatarType == kAvatarTypeGeneric && !description.rootMotionBoneName.empty() && GetRootMotionNode(description, all) == nullptr)
            return Format("Cannot find root motion transform '%s'", description.rootMotionBoneName.c_str());
    }
    else if (GetHipsNode(description, all) == nullptr)
    {
        const HumanBone* hips = FindHumanBone(description, HumanTrait::Body::GetBoneName(kinetra::human::kHips));
        return Format("Transform '%s' for human bone '%s' not found", hips != nullptr ? hips->boneName.c_str() : "", "Hips");
    }
    std::vector<std::string> filter;
    // The filter keeps the Transforms named in the description's skeleton. It is matched by name,
    // so every Transform sharing a listed name stays.
    if (skeletonFilter)
        for (const SkeletonBone& bone : description.skeleton)
            filter.push_back(bone.name);
    GetAllChildren(*rootTransform, list, filter);
    // Runs on the filtered list, because that is the one the skeleton is built from.
    if (humanoid && !IsValidHuman(description, list, *rootTransform, error))
        return error;
    return std::string();
}

// Each step runs only while the error text is empty, so the first failure is the one reported and
// the avatar keeps its old content. The returned text carries the root object's name.
std::string BuildAvatar(Avatar& avatar, Vezod::GameObject& root, const HumanDescription& description, const Options& options)
{
    NamedTransforms list;
    std::string error = GenerateAvatarMap(root, list, description, options.avatarType, options.useSkeletonFilter);
    Build build;
    if (error.empty() && list.empty())
        error = "no Transform is listed";
    if (error.empty() && !BuildAvatarSkeleton(build, list, description, options))
        error = "out of memory";
    if (error.empty())
    {
        if (options.avatarType == kAvatarTypeHuman)
            error = BuildHuman(build, list, description);
        else if (!BuildRootMotion(build, list, description))
            error = "out of memory";
    }
    kinetra::animation::AvatarConstant* constant = nullptr;
    if (error.empty())
    {
        // The human and the root motion skeleton are alternatives here: whichever branch did not
        // run leaves its pointers null.
        constant = kinetra::animation::CreateAvatarConstant(build.avatarSkeleton, build.local, build.defaultPose, build.human,
                                                            build.rootMotionSkeleton, build.rootMotionIndex, build.rootMotionX,
                                                            build.alloc);
        // One hash per node, allocated next to the rest of the blob. A null here covers a failed
        // constant as well as a failed array.
        uint32_t* names = constant != nullptr ? static_cast<uint32_t*>(build.alloc.Allocate(sizeof(uint32_t) * list.size(), 4)) : nullptr;
        if (names == nullptr)
            error = "out of memory";
        else
        {
            // Entry i belongs to skeleton node i, because both follow the list.
            for (size_t i = 0; i < list.size(); ++i)
                names[i] = LastComponentID(list[i].path);
            constant->m_SkeletonNameIDArray.Set(names);
            constant->m_SkeletonNameIDCount = uint32_t(list.size());
            constant->m_RootMotionSkeletonPose.Set(build.rootMotionPose);
        }
    }
    if (!error.empty())
        return Format("AvatarBuilder '%s': %s", root.GetName(), error.c_str());
    // Must happen before build goes out of scope: SetAsset copies the blob and the path table into
    // the avatar and tells its users. It also asserts that this is the main thread.
    avatar.SetAsset(constant, build.tos);
    return std::string();
}

// Drops entries that play no human bone and have no listed child. Returns whether something was
// dropped, so a caller can repeat it until it returns false.
bool RemoveAllNoneHumanLeaf(NamedTransforms& list, const HumanDescription& description)
{
    // Judged against the list as it was on entry, so one call strips one layer. If the hand
    // carries A and A carries B, neither playing a bone, the first call removes B and the second
    // removes A.
    const NamedTransforms before = list;
    NamedTransforms kept;
    for (const NamedTransform& entry : before)
    {
        bool hasListedChild = false;
        // Only direct children are looked at, and they are matched by name, so a child counts as
        // listed when some entry has its name.
        for (int i = 0; i < entry.transform->GetChildrenCount() && !hasListedChild; ++i)
            hasListedChild = FindNamed(before, entry.transform->GetChild(i).GetName()) != nullptr;
        bool playsBone = false;
        for (const HumanBone& bone : description.human)
            playsBone = playsBone || bone.boneName == entry.name;
        if (hasListedChild || playsBone)
            kept.push_back(entry);
    }
    const bool removed = kept.size() != list.size();
    list.swap(kept);
    return removed;
}

// Compares the Transforms' current local pose with the one stored in the human. Differences are
// appended to the two reports, which are not cleared first. True also means there was nothing to
// compare: no human, a missing part, or too short a list.
bool TPoseMatch(const kinetra::animation::AvatarConstant& avatar, const NamedTransforms& list, std::string& positionReport,
                std::string& rotationReport)
{
    using namespace kinetra;
    using math::operator-;
    const human::Human* human = avatar.m_Human.Get();
    if (human == nullptr)
        return true;
    const skeleton::Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    const skeleton::SkeletonPose* reference = human->m_SkeletonPose.Get();
    // The list must be in the same order the avatar was built from, since entry i is read as node
    // i; this tests only its length.
    if (avatarSkeleton == nullptr || humanSkeleton == nullptr || reference == nullptr || avatarSkeleton->m_Count > list.size())
        return true;
    memory::ChainedAllocator alloc(kBuildBlockSize);
    skeleton::SkeletonPose* a = skeleton::CreateSkeletonPose(avatarSkeleton, alloc);
    skeleton::SkeletonPose* b = skeleton::CreateSkeletonPose(humanSkeleton, alloc);
    if (a == nullptr || b == nullptr)
        return true;
    for (uint32_t i = 0; i < avatarSkeleton->m_Count; ++i)
        a->m_X[i] = LocalTransform(*list[i].transform);
    // Brings the current pose onto the human skeleton's nodes, so that a and the stored reference
    // can be compared index by index.
    skeleton::SkeletonPoseCopy(avatarSkeleton, a, humanSkeleton, b);

    // Bones of the body and hands carry their rotations as muscles; only the
    // nodes between them must keep theirs.
    std::vector<bool> isBone(humanSkeleton->m_Count, false);
    for (int i = 0; i < human::kLastBone; ++i)
        if (human->m_HumanBoneIndex[i] >= 0)
            isBone[size_t(human->m_HumanBoneIndex[i])] = true;
    // Either hand may be null, which the inner loop's condition tests before it reads.
    const hand::Hand* hands[2] = {human->m_LeftHand.Get(), human->m_RightHand.Get()};
    for (const hand::Hand* hand : hands)
        for (int i = 0; hand != nullptr && i < hand::kLastBone; ++i)
            if (hand->m_HandBoneIndex[i] >= 0)
                isBone[size_t(hand->m_HandBoneIndex[i])] = true;

    bool match = true;
    // Nodes before the left upper leg, such as the root and the hips, are skipped; without a
    // mapped leg the comparison starts at node 0.
    const int32_t first = human->m_HumanBoneIndex[human::kLeftUpperLeg];
    for (int32_t i = first < 0 ? 0 : first; uint32_t(i) < humanSkeleton->m_Count; ++i)
    {
        // Maps the human node back to an avatar node purely to name it in the report; an unmapped
        // node gets an empty name.
        const int32_t node = uint32_t(i) < avatar.m_HumanSkeletonIndexCount ? avatar.m_HumanSkeletonIndexArray.Get()[i] : -1;
        const char* name = node >= 0 && size_t(node) < list.size() ? list[size_t(node)].name.c_str() : "";
        const math::float4 d = reference->m_X[i].t - b->m_X[i].t;
        // Divided by the human's scale, so large and small characters are held to the same
        // tolerance. At scale 1 an offset of 0.002 gives 2.0 and is reported, while 0.0005 gives
        // 0.5 and passes.
        const float position = std::sqrt(math::dot3(d, d)) / human->m_Scale * 1000.0f;
        if (position > 1.0f)
        {
            positionReport += Format("\t'%s' : position error = %f mm\n", name, double(position));
            match = false;
        }
        // Comes after the position test, so bones are excused from the rotation test only.
        if (isBone[size_t(i)])
            continue;
        // The rotation that leads from the reference to the current pose; equal rotations leave a
        // vector part of zero.
        const math::float4 q = math::quatNormalize(math::quatMul(math::quatConj(reference->m_X[i].q), b->m_X[i].q));
        // The vector part's length is the sine of half the angle. Rounding can push it just above
        // 1, where asin would return NaN, hence the cap.
        const float sine = std::min(1.0f, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z));
        // Twice the arcsine gives the angle, converted to degrees. A length of 0.001 is about
        // 0.115 degrees, above the 0.05 allowed.
        const float rotation = 2.0f * std::asin(sine) * 57.29578f;
        if (rotation > 0.05f)
        {
            rotationReport += Format("\t'%s' : rotation error = %f deg\n", name, double(rotation));
            match = false;
        }
    }
    return match;
}
}  // namespace AvatarBuilder

// Returns the path's hash and remembers the path under it. insert does not overwrite, so if two
// paths ever share a hash the first stays in the table, while the hash is returned either way.
uint32_t ProccessString(AvatarBuilder::TOS& tos, const std::string& path)
{
    const uint32_t crc = kinetra::processCRC32(path.c_str());
    tos.insert(std::make_pair(crc, path));
    return crc;
}

// An unknown hash gives an empty string, the same answer as for a stored path that is empty.
std::string FindString(const AvatarBuilder::TOS& tos, uint32_t crc)
{
    AvatarBuilder::TOS::const_iterator found = tos.find(crc);
    return found != tos.end() ? found->second : std::string();
}

// An empty source reads as "Entry" and an empty destination as "Exit": "" and "Idle" give "Entry
// -> Idle", "Run" and "" give "Run -> Exit".
std::string BuildTransitionName(const std::string& source, const std::string& destination)
{
    return (source.empty() ? std::string("Entry") : source) + " -> " + (destination.empty() ? std::string("Exit") : destination);
}

// Backslashes are turned into slashes on a copy first, so paths written with either separator are
// split the same way.
std::string FileName(const std::string& path)
{
    std::string forward = path;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    return GetLastPathNameComponent(StandardizePathName(forward));
}

// The extension is removed after the folders are gone, so a dot in a folder name cannot be taken
// for the start of one.
std::string FileNameNoExt(const std::string& path)
{
    return DeletePathNameExtension(FileName(path));
}
