// A five-bone generic rig for skeleton tests: root, then a chain a, b, c
// with a tip node past c, laid along +X in the XY plane. b and c bend about
// Z by the angles given (degrees) in the set-up pose, and a, b and c get
// axes built from that pose, each aimed at its child, so the set-up pose
// reads zero in every degree of freedom.
#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetratest
{
inline math::float4 AxisAngle(float x, float y, float z, float degrees)
{
    const float h = 0.5f * degrees * 3.14159265358979f / 180.0f;
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(h) / n;
    return math::float4Make(x * s, y * s, z * s, std::cos(h));
}

struct GenericRig
{
    enum { kRoot = 0, kA = 1, kB = 2, kC = 3, kTip = 4, kNodes = 5 };

    kinetra::memory::Allocator& alloc;
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    kinetra::skeleton::SkeletonPose* local = nullptr;
    kinetra::skeleton::SkeletonPose* global = nullptr;

    // Bone lengths of a, b and c (c's ends at the tip).
    static constexpr float kLengthA = 1.0f, kLengthB = 1.0f, kLengthC = 0.5f;

    GenericRig(kinetra::memory::Allocator& allocator, float bendB, float bendC, uint32_t type = 1) : alloc(allocator)
    {
        using namespace kinetra::skeleton;
        skeleton = CreateSkeleton(kNodes, 3, alloc);
        const int32_t parents[kNodes] = {-1, 0, 1, 2, 3};
        for (int32_t i = 0; i < kNodes; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 100u + uint32_t(i);
        }
        skeleton->m_Node[kA].m_AxesId = 0;
        skeleton->m_Node[kB].m_AxesId = 1;
        skeleton->m_Node[kC].m_AxesId = 2;
        local = CreateSkeletonPose(skeleton, alloc);
        global = CreateSkeletonPose(skeleton, alloc);
        local->m_X[kB].t = math::float4Make(kLengthA, 0.0f, 0.0f, 0.0f);
        local->m_X[kB].q = AxisAngle(0.0f, 0.0f, 1.0f, bendB);
        local->m_X[kC].t = math::float4Make(kLengthB, 0.0f, 0.0f, 0.0f);
        local->m_X[kC].q = AxisAngle(0.0f, 0.0f, 1.0f, bendC);
        local->m_X[kTip].t = math::float4Make(kLengthC, 0.0f, 0.0f, 0.0f);
        SkeletonPoseComputeGlobal(skeleton, local, global);
        SetupAxesInfo info = {{0, 0, 0, 1}, {0, 0, 1, 0}, {-60, -60, -120, 0}, {60, 60, 120, 0}, {1, 1, 1, 0}, int32_t(type), 0};
        for (int32_t node = kA; node <= kC; ++node)
            SetupAxes(skeleton, global, info, node, node + 1, true, 1.0f);
    }
    ~GenericRig()
    {
        kinetra::skeleton::DestroySkeletonPose(global, alloc);
        kinetra::skeleton::DestroySkeletonPose(local, alloc);
        kinetra::skeleton::DestroySkeleton(skeleton, alloc);
    }
    GenericRig(const GenericRig&) = delete;
    GenericRig& operator=(const GenericRig&) = delete;
};
}  // namespace kinetratest
