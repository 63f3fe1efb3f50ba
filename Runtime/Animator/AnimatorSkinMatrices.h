// The animation module's side of the skin-matrix hook: skin matrices of
// renderers whose bones are skeleton nodes of an optimised Animator, from the
// Animator's global skeleton pose.
#pragma once

#include <cstdint>

#include "Runtime/Meshes/Skinning/AnimatorSkinMatricesTask.h"

class Matrix4x4f;
namespace kinetra
{
namespace skeleton
{
struct SkeletonPose;
}
}

// The hook: finds the Animator the task's component answers for, fills the
// task's matrices, drops its mesh data reference and frees it.
void DoCalculateAnimatorSkinMatrices(CalculateSkinMatricesTask* task);

// root inverse × bone transform (× bind pose when given) for each bone, in
// the space of the root node (whose scale is left out). A root or bone index
// past the pose's nodes gives identity matrices.
void CalculateAnimatorSkinMatrices(const kinetra::skeleton::SkeletonPose& pose, int rootIndex, const uint16_t* boneIndices, int boneCount,
                                   const Matrix4x4f* bindPoses, Matrix4x4f* out);
