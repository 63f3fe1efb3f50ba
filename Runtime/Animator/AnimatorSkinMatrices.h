// Skin matrices of renderers whose bones belong to an Animator whose
// Transform hierarchy was optimised away: the bones have no Transforms, so
// the matrices come from the Animator's global skeleton pose. Skinning packs
// one task per renderer and runs the hook on a job thread, behind the
// Animator's skeleton-pose fence; the hook fills the matrices and frees the
// task. The hook is null while the animation module is not initialised.
#pragma once

#include <cstdint>

class AnimatorAccess;
class Matrix4x4f;
class SharedMeshData;
namespace kinetra
{
namespace skeleton
{
struct SkeletonPose;
}
}

struct CalculateSkinMatricesTask
{
    AnimatorAccess* m_Animator;
    // Per bone of the mesh, the avatar skeleton node that drives it (owned by
    // the renderer).
    const uint16_t* m_BoneIndices;
    // The skeleton node of the renderer's own object; 0 on the Animator's.
    int m_RootBoneIndex;
    int m_BoneCount;
    // One reference held for the task, or null: the bind poses.
    SharedMeshData* m_MeshData;
    Matrix4x4f* m_OutMatrices;
};

typedef void (*CalculateAnimatorSkinMatricesFunc)(CalculateSkinMatricesTask* task);
extern CalculateAnimatorSkinMatricesFunc gCalculateAnimatorSkinMatricesFunc;

// A task on kMemTempJobAlloc, 16-byte aligned, for the hook to free.
CalculateSkinMatricesTask* AllocateCalculateSkinMatricesTask();
// Fills the task's matrices, drops its mesh data reference and frees it.
void DoCalculateAnimatorSkinMatrices(CalculateSkinMatricesTask* task);

// root inverse × bone transform (× bind pose when given) for each bone, in
// the space of the root node (whose scale is left out). A root or bone index
// past the pose's nodes gives identity matrices.
void CalculateAnimatorSkinMatrices(const kinetra::skeleton::SkeletonPose& pose, int rootIndex, const uint16_t* boneIndices, int boneCount,
                                   const Matrix4x4f* bindPoses, Matrix4x4f* out);
