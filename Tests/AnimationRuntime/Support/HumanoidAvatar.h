// An avatar around the reference humanoid, shaped as a character model is:
// the avatar root, an "Armature" node that carries the human's root (turned
// and raised against the root, so the hips sit under a node that is not the
// avatar's root), every body and finger bone below it, and a "Prop" under
// the right hand that no human bone maps. Node ids are the CRC-32 of each
// node's path below the root, name ids the CRC-32 of its last name, as a
// model's Transforms would give; the human skeleton takes the same ids, so
// the avatar maps every human node.
#pragma once

#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace kinetratest
{
inline uint32_t PathHash(const std::string& path)
{
    return path.empty() ? 0u : CRCDone(CRCFeed(CRCBegin(), path.data(), path.size()));
}

struct HumanoidAvatar
{
    kinetra::memory::Allocator& alloc;
    ReferenceHumanoid rig;
    // Per avatar node: its path below the root, its last name and its parent.
    std::vector<std::string> paths;
    std::vector<std::string> names;
    uint32_t nodeCount = 0;
    int32_t armatureNode = 1;
    int32_t propNode = -1;
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    kinetra::skeleton::SkeletonPose* bindPose = nullptr;
    kinetra::skeleton::SkeletonPose* defaultPose = nullptr;
    std::vector<uint32_t> nameIDs;
    kinetra::animation::AvatarConstant* avatar = nullptr;

    // Avatar node of human node i: one past it (the avatar root comes first).
    static int32_t AvatarNodeOfHumanNode(int32_t i) { return i + 1; }
    int32_t AvatarNodeOfBone(int32_t bone) const { return AvatarNodeOfHumanNode(rig.human->m_HumanBoneIndex[bone]); }

    explicit HumanoidAvatar(kinetra::memory::Allocator& allocator) : alloc(allocator), rig(allocator)
    {
        using namespace kinetra;
        const uint32_t humanNodes = rig.skeleton->m_Count;
        nodeCount = humanNodes + 2;
        propNode = int32_t(nodeCount) - 1;
        paths.resize(nodeCount);
        names.resize(nodeCount);
        std::vector<int32_t> parents(nodeCount, -1);
        names[1] = "Armature";
        parents[1] = 0;
        for (uint32_t i = 1; i < humanNodes; ++i)
        {
            const int32_t bone = BoneOfNode(int32_t(i));
            names[i + 1] = bone >= 0 ? human::BoneName(uint32_t(bone)) : FingerName(int32_t(i));
            parents[i + 1] = AvatarNodeOfHumanNode(rig.skeleton->m_Node[i].m_ParentId);
        }
        names[size_t(propNode)] = "Prop";
        parents[size_t(propNode)] = AvatarNodeOfBone(human::kRightHand);
        for (uint32_t j = 1; j < nodeCount; ++j)
            paths[j] = parents[j] == 0 ? names[j] : paths[size_t(parents[j])] + "/" + names[j];

        skeleton = skeleton::CreateSkeleton(nodeCount, 0, alloc);
        bindPose = skeleton::CreateSkeletonPose(skeleton, alloc);
        defaultPose = skeleton::CreateSkeletonPose(skeleton, alloc);
        nameIDs.resize(nodeCount);
        for (uint32_t j = 0; j < nodeCount; ++j)
        {
            skeleton->m_Node[j].m_ParentId = parents[j];
            skeleton->m_ID[j] = PathHash(paths[j]);
            nameIDs[j] = PathHash(names[j]);
        }
        for (uint32_t i = 0; i < humanNodes; ++i)
            rig.skeleton->m_ID[i] = skeleton->m_ID[size_t(AvatarNodeOfHumanNode(int32_t(i)))];

        math::xform& armature = bindPose->m_X[1];
        armature.t = math::float4Make(0.0f, 0.05f, 0.1f, 0.0f);
        armature.q = math::float4Make(0.0f, 0.25881905f, 0.0f, 0.96592583f);  // 30 degrees about y
        for (uint32_t i = 1; i < humanNodes; ++i)
            bindPose->m_X[size_t(AvatarNodeOfHumanNode(int32_t(i)))] = rig.setup->m_X[i];
        bindPose->m_X[size_t(propNode)].t = math::float4Make(0.1f, 0.0f, 0.0f, 0.0f);
        skeleton::SkeletonPoseCopy(bindPose, defaultPose);

        avatar = animation::CreateAvatarConstant(skeleton, bindPose, defaultPose, rig.human, nullptr, -1, math::xform(), alloc);
        avatar->m_SkeletonNameIDCount = nodeCount;
        avatar->m_SkeletonNameIDArray.Set(nameIDs.data());
    }
    ~HumanoidAvatar()
    {
        kinetra::animation::DestroyAvatarConstant(avatar, alloc);
        kinetra::skeleton::DestroySkeletonPose(defaultPose, alloc);
        kinetra::skeleton::DestroySkeletonPose(bindPose, alloc);
        kinetra::skeleton::DestroySkeleton(skeleton, alloc);
    }
    HumanoidAvatar(const HumanoidAvatar&) = delete;
    HumanoidAvatar& operator=(const HumanoidAvatar&) = delete;

private:
    int32_t BoneOfNode(int32_t node) const
    {
        for (int32_t b = 0; b < kinetra::human::kLastBone; ++b)
            if (rig.human->m_HumanBoneIndex[b] == node)
                return b;
        return -1;
    }
    static std::string FingerName(int32_t node)
    {
        const int32_t k = node - ReferenceHumanoid::kBodyNodes;
        return std::string(k < kinetra::hand::kLastBone ? "Left" : "Right") + "Finger" + std::to_string(k % kinetra::hand::kLastBone);
    }
};
}  // namespace kinetratest
