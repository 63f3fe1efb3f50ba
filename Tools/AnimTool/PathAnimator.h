// An Animator stand-in for the avatar tool and the tests: what sampling and
// hierarchy optimisation read of an Animator, over an avatar made from the
// paths of Transforms below the object (node ids their path hashes, name ids
// their last names, default pose their local poses at construction, and the
// path table), with the avatar root found as the Animator finds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace animtool
{
inline uint32_t Hash(const std::string& text)
{
    return CRCDone(CRCFeed(CRCBegin(), text.data(), text.size()));
}

inline std::string LastName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An Animator stand-in over an avatar built from paths below the object: node
// ids the path hashes, name ids the last names, default pose the local
// poses found there now, and the path table.
class PathAnimator : public AnimatorAccess
{
public:
    PathAnimator(Vezod::GameObject& object, const std::vector<std::string>& paths) : m_Object(object)
    {
        using namespace kinetra;
        const uint32_t n = uint32_t(paths.size());
        m_Skeleton = skeleton::CreateSkeleton(n, 0, m_Alloc);
        m_Pose = skeleton::CreateSkeletonPose(m_Skeleton, m_Alloc);
        m_Names.resize(n);
        Transform& root = *QueryTransform(object);
        for (uint32_t i = 0; i < n; ++i)
        {
            m_Skeleton->m_ID[i] = Hash(paths[i]);
            m_Names[i] = Hash(LastName(paths[i]));
            m_TOS[Hash(paths[i])] = paths[i];
            const std::string parent = paths[i].find('/') == std::string::npos ? "" : paths[i].substr(0, paths[i].rfind('/'));
            for (uint32_t p = 0; p < i && i > 0; ++p)
                if (paths[p] == parent)
                    m_Skeleton->m_Node[i].m_ParentId = int32_t(p);
            if (Transform* t = FindRelativeTransformWithPath(root, paths[i].c_str()))
            {
                const Vector3f position = t->GetLocalPosition();
                const Quaternionf rotation = t->GetLocalRotation();
                const Vector3f scale = t->GetLocalScale();
                m_Pose->m_X[i].t = math::float4Make(position.x, position.y, position.z, 0.0f);
                m_Pose->m_X[i].q = math::float4Make(rotation.x, rotation.y, rotation.z, rotation.w);
                m_Pose->m_X[i].s = math::float4Make(scale.x, scale.y, scale.z, 1.0f);
            }
        }
        m_Avatar = animation::CreateAvatarConstant(m_Skeleton, m_Pose, m_Pose, nullptr, nullptr, -1, math::xform(), m_Alloc);
        m_Avatar->m_SkeletonNameIDArray.Set(m_Names.data());
        m_Avatar->m_SkeletonNameIDCount = n;
    }
    ~PathAnimator() override
    {
        kinetra::animation::DestroyAvatarConstant(m_Avatar, m_Alloc);
        kinetra::skeleton::DestroySkeletonPose(m_Pose, m_Alloc);
        kinetra::skeleton::DestroySkeleton(m_Skeleton, m_Alloc);
    }

    bool Sample(AnimationClip&, float) override { return false; }
    bool HasTransformHierarchy() const override { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) override { m_HasTransformHierarchy = value; }
    bool IsOptimizable() const override { return true; }
    const kinetra::animation::AvatarConstant* GetAvatarConstant() const override { return m_Avatar; }
    Transform* GetAvatarRoot() override
    {
        Transform* found = FindAvatarRoot(m_Skeleton, m_Names.data(), *QueryTransform(m_Object), m_HasTransformHierarchy);
        return found != nullptr ? found : QueryTransform(m_Object);
    }
    const AvatarTOS* GetTOS() const override { return &m_TOS; }
    // The default pose made global for the call, as an Animator gives it
    // before its first write step.
    const kinetra::skeleton::SkeletonPose* GetGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose*& temporary) override
    {
        temporary = kinetra::skeleton::CreateSkeletonPose(m_Skeleton, m_Alloc);
        if (temporary != nullptr)
            kinetra::skeleton::SkeletonPoseComputeGlobal(m_Skeleton, m_Pose, temporary);
        return temporary;
    }
    void FreeGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose* temporary) override
    {
        kinetra::skeleton::DestroySkeletonPose(temporary, m_Alloc);
    }
    kinetra::skeleton::SkeletonPose& DefaultPose() { return *m_Pose; }

    bool m_HasTransformHierarchy = true;

private:
    Vezod::GameObject& m_Object;
    kinetra::memory::KinetraAllocator m_Alloc{kMemAnimation};
    kinetra::skeleton::Skeleton* m_Skeleton = nullptr;
    kinetra::skeleton::SkeletonPose* m_Pose = nullptr;
    std::vector<uint32_t> m_Names;
    kinetra::animation::AvatarConstant* m_Avatar = nullptr;
    AvatarTOS m_TOS;
};
}  // namespace animtool
