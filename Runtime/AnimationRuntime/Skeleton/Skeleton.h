// The runtime's flat bone hierarchy: one node per bone with its parent and
// optional axes, poses of one transform per node (local or global, by the
// user's convention), and masks weighting nodes by identifier. All live in
// blob memory so that they can sit inside an avatar or controller blob.
//
// Node 0 is the root and every parent index is below its child's, so one
// forward pass meets parents before children; the pose-space conversions
// rely on it.
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Blob/BlobArrays.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace kinetra
{
namespace skeleton
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    static constexpr bool kStoredTypeNotCompared = true;
    // Two ints in memory as in the streams: node arrays read in one block.
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<math::Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>())
        {
            TransferBlobCountedArray(m_Node, m_Count, "m_Count", "m_Node", transfer);
            transfer.TransferBlobArray(m_ID, m_Count, "m_ID");
        }
        else
        {
            // Nodes and ids share one count, but each is stored with its own
            // length: data whose two lengths differ keeps the shorter, so no
            // reader of the skeleton walks past either array.
            uint32_t nodeCount = m_Count;
            uint32_t idCount = m_Count;
            TransferBlobCountedArray(m_Node, nodeCount, "m_Count", "m_Node", transfer);
            TransferBlobCountedArray(m_ID, idCount, "m_Count", "m_ID", transfer);
            if (transfer.IsReading())
                m_Count = nodeCount < idCount ? nodeCount : idCount;
        }
        TransferBlobCountedArray(m_AxesArray, m_AxesCount, "m_AxesCount", "m_AxesArray", transfer);
    }
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<math::xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobCountedArray(m_X, m_Count, "m_Count", "m_X", transfer);
    }
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

// The constant description one bone's axes are built from (the human and
// hand tables). Limits in degrees; m_PreQ an unnormalised extra
// pre-rotation; m_ForceAxis 0 takes the bone direction as the frame's X,
// 1/2/3 +X/+Y/+Z, -1/-2 -X/-Y and any other value -Z.
struct SetupAxesInfo
{
    float m_PreQ[4];
    float m_MainAxis[4];
    float m_Min[4];
    float m_Max[4];
    float m_Sgn[4];
    int32_t m_Type;
    int32_t m_ForceAxis;
};

// Creation and lookups. Null is returned when the allocator fails.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& alloc);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc);
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc);
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& alloc);
void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& alloc);

void SkeletonCopy(const Skeleton* src, Skeleton* dst);
void SkeletonPoseCopy(const SkeletonPose* src, SkeletonPose* dst);
void SkeletonPoseCopy(const SkeletonPose* src, SkeletonPose* dst, uint32_t count, const int32_t* index);
void SkeletonPoseCopy(const Skeleton* srcSkeleton, const SkeletonPose* src, const Skeleton* dstSkeleton, SkeletonPose* dst);
int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id);
int32_t SkeletonFindNodeUp(const Skeleton* skeleton, int32_t start, uint32_t id);
void SkeletonBuildIndexArray(int32_t* output, const Skeleton* src, const Skeleton* dst);
void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* index, const Skeleton* src, const Skeleton* dst);
void SkeletonPoseSetDirty(const Skeleton* skeleton, uint32_t* flags, int32_t index, int32_t stop, uint32_t bits);

// Pose spaces. Whole-pose conversions may run in place.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t index, int32_t stop);
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t index, int32_t stop);
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local);
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t index, int32_t stop);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t index, int32_t stop);

// Degrees of freedom: the rotation relative to a bone's axes as three values
// normalised by its limits, and back.
math::float4 AxesGetDoF(const math::Axes& axes, const math::float4& q);
math::float4 AxesSetDoF(const math::Axes& axes, const math::float4& dof);
math::float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* local, int32_t index);
void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* local, const math::float4& dof, int32_t index);
void SetupAxes(Skeleton* skeleton, const SkeletonPose* global, const SetupAxesInfo& info, int32_t index, int32_t axisIndex,
               bool left, float lengthFactor);
math::float4 SkeletonNodeEndPoint(const Skeleton* skeleton, int32_t index, const SkeletonPose* global);
void SkeletonAlign(const Skeleton* skeleton, const math::float4& reference, math::float4& q, int32_t index);
void SkeletonAlign(const Skeleton* skeleton, const SkeletonPose* reference, SkeletonPose* pose, int32_t index);

// Analytic chain solvers over a local pose and its global pose (a top, b
// middle, c end); goals and hints are global positions with w = 0.
void Skeleton2BoneAdjustLength(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const math::float4& goal, float stretch,
                               SkeletonPose* local, SkeletonPose* global);
void Skeleton2BoneIK(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const math::float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global);
void Skeleton3BoneIK(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const math::float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global);
void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const math::float4& hint, float weight,
                             SkeletonPose* local, SkeletonPose* global, float threshold);
}  // namespace skeleton
}  // namespace kinetra
