/*
 * Brings avatars stored at older versions up to date and decides whether an avatar's indices may
 * be used. The upgrade derives its arrays from the avatar skeleton and the forward human index.
 * Validation takes a skeleton first, because its node count is the limit for the poses, name ids,
 * bones and maps checked after it, and stops at the first fault with a message.
 * CheckAvatarConstant acts on the result: it logs the message and empties the constant, so later
 * code finds nothing to evaluate.
 */
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"

namespace kinetra
{
namespace animation
{
void AvatarConstant::InitializeClass()
{
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

namespace
{
// Both callers keep a count of 0 away from here, so for them null means a failed allocation and
// not an empty array.
int32_t* NewIndexBlock(uint32_t count, memory::Allocator& alloc)
{
    void* block = alloc.Allocate(sizeof(int32_t) * count, 4);
    if (block != nullptr)
        std::memset(block, 0, sizeof(int32_t) * count);
    return static_cast<int32_t*>(block);
}
}  // namespace

// The steps add up: version 1 passes both version tests and can get the root-motion copy as well
// as the reverse index, version 2 only the reverse index. A failed allocation skips just the
// fields that depend on it, and each new count is set together with its array.
void UpgradeAvatarConstant(AvatarConstant& constant, int storedVersion, memory::Allocator& alloc)
{
    const skeleton::Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    if (storedVersion <= 1 && constant.m_RootMotionBoneIndex != -1 && avatarSkeleton != nullptr)
    {
        skeleton::Skeleton* rootSkeleton = skeleton::CreateSkeleton(avatarSkeleton->m_Count, avatarSkeleton->m_AxesCount, alloc);
        if (rootSkeleton != nullptr)
        {
            skeleton::SkeletonCopy(avatarSkeleton, rootSkeleton);
            constant.m_RootMotionSkeleton.Set(rootSkeleton);
            skeleton::SkeletonPose* rootPose = skeleton::CreateSkeletonPose(rootSkeleton, alloc);
            if (rootPose != nullptr)
            {
                if (const skeleton::SkeletonPose* avatarPose = constant.m_AvatarSkeletonPose.Get())
                    skeleton::SkeletonPoseCopy(avatarPose, rootPose);
                constant.m_RootMotionSkeletonPose.Set(rootPose);
            }
            const uint32_t count = avatarSkeleton->m_Count;
            // Zero nodes need no block, so null is a failure only for a count above 0, and the
            // test below lets the empty case through.
            int32_t* identity = count > 0 ? NewIndexBlock(count, alloc) : nullptr;
            if (identity != nullptr || count == 0)
            {
                // The root-motion skeleton is a node-for-node copy here, so node i maps to avatar
                // node i: three nodes give 0, 1, 2.
                for (uint32_t i = 0; i < count; ++i)
                    identity[i] = int32_t(i);
                constant.m_RootMotionSkeletonIndexArray.Set(identity);
                constant.m_RootMotionSkeletonIndexCount = count;
            }
        }
    }
    if (storedVersion <= 2 && constant.IsHuman() && avatarSkeleton != nullptr)
    {
        // IsHuman has shown that the human and its skeleton exist, so neither pointer is tested
        // again.
        const skeleton::Skeleton* humanSkeleton = constant.m_Human.Get()->m_Skeleton.Get();
        const uint32_t count = avatarSkeleton->m_Count;
        int32_t* reverse = count > 0 ? NewIndexBlock(count, alloc) : nullptr;
        if (reverse != nullptr || count == 0)
        {
            // Built by hand rather than through the skeleton's builder: the
            // forward index comes from the data, so each entry is range-checked
            // before it addresses the reverse array.
            for (uint32_t k = 0; k < count; ++k)
                reverse[k] = -1;
            const int32_t* index = constant.m_HumanSkeletonIndexArray.Get();
            // The smaller count bounds the loop: the stored index may be shorter than the human
            // skeleton, and an entry past the skeleton's end would put a human node that does not
            // exist into the reverse array.
            const uint32_t humanCount = humanSkeleton->m_Count < constant.m_HumanSkeletonIndexCount ? humanSkeleton->m_Count
                                                                                                    : constant.m_HumanSkeletonIndexCount;
            // Turns the map around. With four avatar nodes, a forward index of 2, 0, -1 gives 1,
            // -1, 0, -1: human node 0 lands in slot 2, node 1 in slot 0, and node 2 has no avatar
            // node. When two human nodes name the same avatar node, the later one stays.
            for (uint32_t i = 0; index != nullptr && i < humanCount; ++i)
                if (index[i] >= 0 && uint32_t(index[i]) < count)
                    reverse[index[i]] = int32_t(i);
            constant.m_HumanSkeletonReverseIndexArray.Set(reverse);
            constant.m_HumanSkeletonReverseIndexCount = count;
        }
    }
}

namespace
{
// The limit is exclusive, the first value already too large: "human bone", 3, 40 and 25 read
// "human bone 3 is 40 (limit 25)".
std::string Describe(const char* what, uint32_t at, int64_t value, uint64_t limit)
{
    return std::string(what) + " " + std::to_string(at) + " is " + std::to_string(value) + " (limit " + std::to_string(limit) + ")";
}

// A skeleton's nodes and ids are present for its count, every parent is -1 or
// an earlier node (so no node parents itself and there is no cycle), every
// axes index is -1 or one of its axes.
bool ValidateSkeleton(const skeleton::Skeleton& skeleton, const char* name, std::string& problem)
{
    if (skeleton.m_Count > 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
    {
        problem = std::string(name) + " has " + std::to_string(skeleton.m_Count) + " nodes but no node or id array";
        return false;
    }
    if (skeleton.m_AxesCount > 0 && skeleton.m_AxesArray.IsNull())
    {
        problem = std::string(name) + " has axes but no axes array";
        return false;
    }
    const skeleton::Node* nodes = skeleton.m_Node.Get();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = nodes[i].m_ParentId;
        // The bound is i, not the node count: node 2 may have parent -1, 0 or 1, and node 0 only
        // -1. A pass in rising order therefore meets a parent before its children. The sign is
        // tested before the cast, which would turn a negative number into a huge one.
        if (parent < -1 || (parent >= 0 && uint32_t(parent) >= i))
        {
            problem = std::string(name) + ": the parent of node " + std::to_string(i) + " is " + std::to_string(parent) +
                      ", not an earlier node";
            return false;
        }
        const int32_t axes = nodes[i].m_AxesId;
        if (axes < -1 || (axes >= 0 && uint32_t(axes) >= skeleton.m_AxesCount))
        {
            problem = std::string(name) + ": " + Describe("the axes of node", i, axes, skeleton.m_AxesCount);
            return false;
        }
    }
    return true;
}

// A pose or id list that belongs to a skeleton is either empty or covers
// every node.
bool CoversNodes(uint32_t count, bool present, uint32_t nodes, const char* name, std::string& problem)
{
    // More entries than nodes are accepted, fewer are not: for 4 nodes, counts of 0, 4 and 5 pass
    // and 3 fails. A count above 0 also needs its array.
    if (count == 0 || (present && count >= nodes))
        return true;
    problem = std::string(name) + " has " + std::to_string(count) + " entries for " + std::to_string(nodes) + " nodes";
    return false;
}

// Accepts -1 as no entry and otherwise values from 0 to limit - 1; a limit of 0 leaves only -1. A
// null pointer passes with a count of 0.
bool ValidateIndexArray(const int32_t* entries, uint32_t count, uint32_t limit, const char* name, std::string& problem)
{
    if (count > 0 && entries == nullptr)
    {
        problem = std::string(name) + " has a count but no entries";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] < -1 || (entries[i] >= 0 && uint32_t(entries[i]) >= limit))
        {
            problem = Describe(name, i, entries[i], limit);
            return false;
        }
    return true;
}

// Needs avatarNodes from an avatar skeleton that has already been checked, since the forward map
// is held against it.
bool ValidateHuman(const human::Human& human, uint32_t avatarNodes, const AvatarConstant& constant, std::string& problem)
{
    const skeleton::Skeleton* skeleton = human.m_Skeleton.Get();
    // A human without a skeleton counts as having 0 nodes, so its bones and hand bones must all be
    // -1.
    const uint32_t nodes = skeleton != nullptr ? skeleton->m_Count : 0;
    if (skeleton != nullptr && !ValidateSkeleton(*skeleton, "the human skeleton", problem))
        return false;
    if (const skeleton::SkeletonPose* pose = human.m_SkeletonPose.Get())
        if (!CoversNodes(pose->m_Count, !pose->m_X.IsNull(), nodes, "the human skeleton pose", problem))
            return false;
    for (int i = 0; i < human::kLastBone; ++i)
    {
        if (human.m_HumanBoneIndex[i] < -1 || (human.m_HumanBoneIndex[i] >= 0 && uint32_t(human.m_HumanBoneIndex[i]) >= nodes))
        {
            problem = Describe("human bone", i, human.m_HumanBoneIndex[i], nodes);
            return false;
        }
        if (human.m_ColliderIndex[i] < -1 || (human.m_ColliderIndex[i] >= 0 && uint32_t(human.m_ColliderIndex[i]) >= human.m_ColliderCount))
        {
            problem = Describe("the collider of human bone", i, human.m_ColliderIndex[i], human.m_ColliderCount);
            return false;
        }
    }
    // The collider indices were held against a count above; here the count itself must have an
    // array behind it.
    if ((human.m_HandlesCount > 0 && human.m_Handles.IsNull()) || (human.m_ColliderCount > 0 && human.m_ColliderArray.IsNull()))
    {
        problem = "the human has handles or colliders counted but not stored";
        return false;
    }
    const hand::Hand* hands[2] = {human.m_LeftHand.Get(), human.m_RightHand.Get()};
    for (int side = 0; side < 2; ++side)
        if (hands[side] != nullptr && !ValidateIndexArray(hands[side]->m_HandBoneIndex, hand::kLastBone, nodes,
                                                          side == 0 ? "left hand bone" : "right hand bone", problem))
            return false;
    if (nodes == 0)
        return true;
    // A humanoid: its skeleton maps onto the avatar's, and its root node is
    // one of the avatar's (the evaluation re-expresses the hips under it).
    if (constant.m_HumanSkeletonIndexCount != nodes)
    {
        problem = "the human index has " + std::to_string(constant.m_HumanSkeletonIndexCount) + " entries for " + std::to_string(nodes) +
                  " human nodes";
        return false;
    }
    if (!ValidateIndexArray(constant.m_HumanSkeletonIndexArray.Get(), nodes, avatarNodes, "human index entry", problem))
        return false;
    // Entry 0 can be read here: the count equals nodes, which is above 0, and ValidateIndexArray
    // has refused a null array.
    if (constant.m_HumanSkeletonIndexArray.Get()[0] < 0)
    {
        problem = "the human root node is no node of the avatar skeleton";
        return false;
    }
    // The reverse index may be missing altogether, but a partial one is refused, because it is
    // looked up by avatar node.
    if (constant.m_HumanSkeletonReverseIndexCount != 0 && constant.m_HumanSkeletonReverseIndexCount != avatarNodes)
    {
        problem = "the reverse human index has " + std::to_string(constant.m_HumanSkeletonReverseIndexCount) + " entries for " +
                  std::to_string(avatarNodes) + " avatar nodes";
        return false;
    }
    // The limit is now the human node count, since these entries lead from avatar nodes to human
    // nodes.
    return ValidateIndexArray(constant.m_HumanSkeletonReverseIndexArray.Get(), constant.m_HumanSkeletonReverseIndexCount, nodes,
                              "reverse human index entry", problem);
}
}  // namespace

// Leaves the constant unchanged and writes problem only on failure. A null skeleton counts as 0
// nodes, so a constant with no arrays, zero counts and a root-motion bone of -1 passes.
// CheckAvatarConstant leaves that state behind, so a refused avatar can be checked again without a
// second error.
bool ValidateAvatarConstant(const AvatarConstant& constant, std::string& problem)
{
    const skeleton::Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    const uint32_t nodes = avatarSkeleton != nullptr ? avatarSkeleton->m_Count : 0;
    if (avatarSkeleton != nullptr && !ValidateSkeleton(*avatarSkeleton, "the avatar skeleton", problem))
        return false;
    const skeleton::SkeletonPose* poses[2] = {constant.m_AvatarSkeletonPose.Get(), constant.m_DefaultPose.Get()};
    const char* poseNames[2] = {"the avatar skeleton pose", "the default pose"};
    for (int i = 0; i < 2; ++i)
        if (poses[i] != nullptr && !CoversNodes(poses[i]->m_Count, !poses[i]->m_X.IsNull(), nodes, poseNames[i], problem))
            return false;
    if (!CoversNodes(constant.m_SkeletonNameIDCount, !constant.m_SkeletonNameIDArray.IsNull(), nodes, "the skeleton name ids", problem))
        return false;
    if (const human::Human* human = constant.m_Human.Get())
    {
        if (!ValidateHuman(*human, nodes, constant, problem))
            return false;
    }
    else if (constant.m_HumanSkeletonIndexCount != 0 || constant.m_HumanSkeletonReverseIndexCount != 0)
    {
        problem = "human index arrays without a human";
        return false;
    }
    if (constant.m_RootMotionBoneIndex < -1 || (constant.m_RootMotionBoneIndex >= 0 && uint32_t(constant.m_RootMotionBoneIndex) >= nodes))
    {
        problem = "the root-motion bone " + std::to_string(constant.m_RootMotionBoneIndex) + " is no node of the avatar skeleton";
        return false;
    }
    // The root-motion skeleton has its own node count, which bounds its pose and the length of its
    // index, while the entries of that index name avatar nodes and are held against nodes.
    const skeleton::Skeleton* rootSkeleton = constant.m_RootMotionSkeleton.Get();
    const uint32_t rootNodes = rootSkeleton != nullptr ? rootSkeleton->m_Count : 0;
    if (rootSkeleton != nullptr && !ValidateSkeleton(*rootSkeleton, "the root-motion skeleton", problem))
        return false;
    if (const skeleton::SkeletonPose* rootPose = constant.m_RootMotionSkeletonPose.Get())
        if (!CoversNodes(rootPose->m_Count, !rootPose->m_X.IsNull(), rootNodes, "the root-motion skeleton pose", problem))
            return false;
    if (constant.m_RootMotionSkeletonIndexCount != 0 && constant.m_RootMotionSkeletonIndexCount != rootNodes)
    {
        problem = "the root-motion index has " + std::to_string(constant.m_RootMotionSkeletonIndexCount) + " entries for " +
                  std::to_string(rootNodes) + " root-motion nodes";
        return false;
    }
    return ValidateIndexArray(constant.m_RootMotionSkeletonIndexArray.Get(), constant.m_RootMotionSkeletonIndexCount, nodes,
                              "root-motion index entry", problem);
}

bool CheckAvatarConstant(AvatarConstant& constant, const char* avatarName)
{
    std::string problem;
    if (ValidateAvatarConstant(constant, problem))
        return true;
    // A null name is printed as an empty one, since a string must not be built from a null
    // pointer.
    const std::string message = std::string("Avatar '") + (avatarName != nullptr ? avatarName : "") + "' is invalid and is not used: " + problem;
    ErrorString(message.c_str());
    // Refused: no skeleton, no human, no root motion. The arrays stay in
    // the allocator that holds the avatar; nothing here frees them.
    constant.m_AvatarSkeleton.Set(nullptr);
    constant.m_AvatarSkeletonPose.Set(nullptr);
    constant.m_DefaultPose.Set(nullptr);
    // Each count goes to 0 with its array, so no loop bounded by a count can reach a null array.
    constant.m_SkeletonNameIDCount = 0;
    constant.m_SkeletonNameIDArray.Set(nullptr);
    constant.m_Human.Set(nullptr);
    constant.m_HumanSkeletonIndexCount = 0;
    constant.m_HumanSkeletonIndexArray.Set(nullptr);
    constant.m_HumanSkeletonReverseIndexCount = 0;
    constant.m_HumanSkeletonReverseIndexArray.Set(nullptr);
    // This is -1 and not 0, which would name the first node and make HasRootMotion true.
    constant.m_RootMotionBoneIndex = -1;
    constant.m_RootMotionSkeleton.Set(nullptr);
    constant.m_RootMotionSkeletonPose.Set(nullptr);
    constant.m_RootMotionSkeletonIndexCount = 0;
    constant.m_RootMotionSkeletonIndexArray.Set(nullptr);
    return false;
}
}  // namespace animation
}  // namespace kinetra
