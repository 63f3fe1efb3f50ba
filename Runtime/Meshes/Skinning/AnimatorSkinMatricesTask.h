// How skinning asks the animation module for the skin matrices of a renderer
// whose bones belong to an Animator whose Transform hierarchy was optimised
// away: the bones have no Transforms, so the matrices come from the Animator's
// global skeleton pose. Skinning packs one task per renderer and runs it on a
// job thread, behind the Animator's skeleton-pose fence; the module fills the
// matrices and frees the task. The slot is null while the animation module is
// not initialised.
#pragma once

#include <cstdint>

class Matrix4x4f;
class SharedMeshData;
namespace Vezod { class Component; }

struct CalculateSkinMatricesTask
{
    // The component the bone indices were asked of (the Animator, or a
    // Transform of the object it answers for).
    Vezod::Component* m_Animator;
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

class IAnimatorSkinMatrices
{
public:
    virtual ~IAnimatorSkinMatrices() {}
    // Fills the task's matrices and frees the task; runs on a job thread.
    virtual void CalculateSkinMatrices(CalculateSkinMatricesTask* task) = 0;
};

// Set by the animation module at its initialisation and cleared at its
// clean-up; null without it.
IAnimatorSkinMatrices* GetAnimatorSkinMatrices();
void SetAnimatorSkinMatrices(IAnimatorSkinMatrices* matrices);

// A task on kMemTempJobAlloc, 16-byte aligned, for the hook to free.
CalculateSkinMatricesTask* AllocateCalculateSkinMatricesTask();
