/*
 * Computes a renderer's skin matrices from an Animator's global-space skeleton pose. The task
 * entry point finds the Animator, obtains the pose, chooses the bind poses and passes them to the
 * matrix calculation, which makes every bone relative to the root node. Where no pose or no usable
 * root exists, the output is filled with identities, so the caller doesn't read unwritten
 * matrices. The task is consumed by the run: its mesh data reference is released and its memory
 * freed.
 */
#include "Runtime/Animator/AnimatorSkinMatrices.h"

#include <new>

#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
Matrix4x4f MatrixOf(const math::float4& t, const math::float4& q, const math::float4& s)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(t.x, t.y, t.z), Quaternionf(q.x, q.y, q.z, q.w), Vector3f(s.x, s.y, s.z));
    return m;
}

void SetIdentities(Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i].SetIdentity();
}
}  // namespace

void CalculateAnimatorSkinMatrices(const kinetra::skeleton::SkeletonPose& pose, int rootIndex, const uint16_t* boneIndices, int boneCount,
                                   const Matrix4x4f* bindPoses, Matrix4x4f* out)
{
    const math::xform* nodes = pose.m_X.Get();
    if (rootIndex < 0 || static_cast<uint32_t>(rootIndex) >= pose.m_Count || nodes == nullptr)
    {
        SetIdentities(out, boneCount);
        return;
    }
    // The root's scale stays out: the renderer's own Transform stands at the
    // root node and carries it.
    const math::xform& root = nodes[rootIndex];
    // The conjugate is the inverse only for a unit quaternion, hence the normalize. Undoing
    // "rotate, then translate" needs the negated translation rotated too: a root at (1,0,0) turned
    // 90 degrees about z gives an inverse translation of (0,1,0).
    const math::float4 inverseQ = math::quatNormalize(math::quatConj(root.q));
    const math::float4 negT = math::float4Make(-root.t.x, -root.t.y, -root.t.z, 0.0f);
    const math::float4 inverseT = math::quatMulVec(inverseQ, negT);
    Matrix4x4f rootInverse;
    rootInverse.SetTR(Vector3f(inverseT.x, inverseT.y, inverseT.z), Quaternionf(inverseQ.x, inverseQ.y, inverseQ.z, inverseQ.w));
    for (int i = 0; i < boneCount; ++i)
    {
        const uint32_t node = boneIndices[i];
        // A bad index costs only its own bone; the others still get their matrices.
        if (node >= pose.m_Count)
        {
            out[i].SetIdentity();
            continue;
        }
        const math::xform& x = nodes[node];
        const Matrix4x4f bone = MatrixOf(x.t, x.q, x.s);
        if (bindPoses != nullptr)
        {
            Matrix4x4f boneBind;
            // Read right to left: the bind pose takes a vertex into bone space, the bone into
            // global space, the root inverse into root space.
            MultiplyMatrices4x4(&bone, &bindPoses[i], &boneBind);
            MultiplyMatrices4x4(&rootInverse, &boneBind, &out[i]);
        }
        else
            MultiplyMatrices4x4(&rootInverse, &bone, &out[i]);
    }
}

void DoCalculateAnimatorSkinMatrices(CalculateSkinMatricesTask* task)
{
    AnimatorAccess* animator = nullptr;
    if (task->m_Animator != nullptr && task->m_Animator->GetGameObjectPtr() != nullptr)
        animator = FindAnimator(task->m_Animator->GetGameObject());
    kinetra::skeleton::SkeletonPose* temporary = nullptr;
    const kinetra::skeleton::SkeletonPose* pose = animator != nullptr ? animator->GetGlobalSpaceSkeletonPose(temporary) : nullptr;
    if (pose != nullptr)
    {
        const Matrix4x4f* bindPoses = nullptr;
        // Bind poses are used only if there is one per bone, since the loop indexes them by bone:
        // 19 for 20 bones counts as none.
        if (task->m_MeshData != nullptr && task->m_MeshData->m_Skinning.m_BindPose.size() >= static_cast<size_t>(task->m_BoneCount))
            bindPoses = task->m_MeshData->m_Skinning.m_BindPose.data();
        CalculateAnimatorSkinMatrices(*pose, task->m_RootBoneIndex, task->m_BoneIndices, task->m_BoneCount, bindPoses, task->m_OutMatrices);
    }
    else
    {
        // Every renderer of an Animator without a pose asks each frame: one
        // line says it.
        LogRepeatingStringWithFlags("no animated pose. thread failure.", kError);
        SetIdentities(task->m_OutMatrices, task->m_BoneCount);
    }
    // Freed only now because the pose may live in it. Only the call on a found Animator can set
    // it, so animator is not null here.
    if (temporary != nullptr)
        animator->FreeGlobalSpaceSkeletonPose(temporary);
    // Comes after the calculation, which reads the bind poses straight from this data.
    if (task->m_MeshData != nullptr)
        task->m_MeshData->Release();
    task->~CalculateSkinMatricesTask();
    VEZOD_FREE(kMemTempJobAlloc, task);
}
