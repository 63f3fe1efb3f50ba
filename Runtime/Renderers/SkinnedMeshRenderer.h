// The skinned mesh renderer (class 137): draws a mesh deformed by a skeleton of
// Transforms and by blend-shape weights.
//
// Each frame the renderers that are visible, active and enabled (the active
// list) are skinned before the cameras render: the main thread prepares one
// work item per renderer (bone matrices, weights, streams), and the device runs
// the CPU kernels on job workers as geometry jobs writing straight into each
// renderer's skinned vertex buffer, or skins on the GPU; the draw waits for its
// renderer's job and uses that buffer in place of the mesh's skinned stream. A
// renderer that becomes visible after that step skins itself when drawn.
//
// The skinned vertices are in the root bone's space without scale (the root is
// the renderer's own Transform unless "m_RootBone" is set), which is why the
// world matrix holds only the root's position and rotation. Bounds come from
// "m_AABB", or from the bones' boxes when they must follow the animated bones.
//
// Renderers whose bones are not listed bind to an Animator's optimised
// skeleton: the animation module computes their skin matrices, and without it
// they are not skinned. Renderers with a cloth hand their skinned vertices to
// 3D physics through ISkinnedClothPhysics.
//
// Everything here runs on the main thread; the jobs touch only their items.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Misc/UniqueIDGenerator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Renderers/Renderer.h"

class GfxDevice;
class GPUSkinPoseBuffer;
class JobBatchDispatcher;
class Mesh;
class VertexBuffer;
struct GeometryJobInstruction;
struct SkinMeshInfo;
namespace Vezod { class Cloth; }

class SkinnedMeshRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef ListNode<SkinnedMeshRenderer> ActiveNode;
    typedef List<ActiveNode> ActiveList;

    // Which renderers a frame update takes.
    enum UpdateType
    {
        kUpdateCloth = 0,      // renderers with a cloth, from the physics cloth update
        kUpdateNoCloth = 1     // the others, before the cameras render
    };

    // How a work item is prepared.
    enum PrepareFlags : uint32_t
    {
        kPrepareNoDeviceBuffer = 1,   // do not create or size the skinned vertex buffer
        kPrepareIntoCpuCopy = 2,      // write into the skinned vertex copy (CPU memory)
        kPrepareAllowGPU = 8          // GPU skinning may be chosen
    };

    // Weights at or below this count as off (the last one above it sizes the item).
    static constexpr float kBlendShapeWeightCutoff = 0.0001f;

    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    // ---- Object, component, renderer ----
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void UnloadFromGfxDevice() override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Device resources were made again: the pose buffer now, the vertex buffer at
    // the next preparation.
    void ReloadToGfxDevice();

    // ---- Mesh, bones, settings ----
    // "m_Mesh" resolved (loaded when needed); null when unset.
    Mesh* GetMesh() override;
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    void SetMesh(Mesh* mesh);
    void Setup(Mesh* mesh, const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    // "m_Quality", or the quality level's "blendWeights" when it is 0.
    int GetBonesPerVertexCount() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    const AABB& GetStoredLocalAABB() const { return m_AABB; }
    bool IsLocalAABBDirty() const { return m_DirtyAABB; }
    void SetLocalAABB(const AABB& bounds);
    void GetSkinnedMeshLocalAABB(AABB& bounds);
    // The root bone's Transform when set and loaded, else the renderer's own.
    Transform& GetActualRootBone() const;
    Transform& GetActualRootBoneFromAnyThread() const { return GetActualRootBone(); }
    int GetBindposeCount() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }

    // ---- Blend shapes ----
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    int GetValidBlendShapeWeightCount() const;

    // ---- Poses and bounds ----
    // The bones' local-to-world matrices (identity for a bone that does not
    // resolve); false without enough bones, or when none resolved.
    bool CalculateAnimatedPoses(Matrix4x4f* poses, int count);
    bool CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* poses, int count);
    // The union of the bones' bind-pose boxes carried by the matrices.
    bool CalculateBoneBasedBounds(const Matrix4x4f* poses, int count, MinMaxAABB& bounds);
    bool CalculateRootLocalSpaceBounds(MinMaxAABB& bounds);
    // R x pose x bind pose for every bone: the matrices the kernels apply.
    bool CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* matrices, int count);

    // ---- Animator binding: bones that are skeleton nodes of an optimised
    // Animator, as indices the animation module gives ----
    bool CreateCachedAnimatorBinding();
    static void AnimatorModifiedCallback(void* userData, Object* sender, int event);
    void ClearCachedAnimatorBinding();
    const dynamic_array<uint16_t>& GetOptBones() const { return m_AnimatorBoneIndices; }

    // ---- Skinning ----
    bool DoesQualifyForGPUSkinning() const;
    // A new work item, or null when there is nothing to skin or preparation
    // failed (logged where the data is at fault).
    SkinMeshInfo* PrepareSkinCommon(uint32_t flags, JobBatchDispatcher* dispatcher);
    // The optimised Animator's matrices into the item: a job behind the
    // Animator's pose fence with a dispatcher, at once without one.
    bool ScheduleAnimatorSkinMatrices(SkinMeshInfo& item, int bones, JobBatchDispatcher* dispatcher);
    SkinMeshInfo* PrepareSkin(uint32_t flags, JobBatchDispatcher* dispatcher);
    // GPU items skin now; CPU items append one geometry-job instruction.
    void SkinMesh(SkinMeshInfo* item, bool lastGPU, GfxDevice& device, GeometryJobInstruction* instructions, uint32_t& count);
    // A CPU item deformed on this thread straight into the mapped skinned
    // buffer, which is unmapped before returning: no job, so no fence.
    void SkinMeshOnThisThread(SkinMeshInfo* item, GfxDevice& device);
    // Skins this renderer alone now; false when there was nothing to skin.
    bool SkinMeshImmediate();
    // Waits for the pending skinning job, which then writes no more.
    void EndCurrentSkinningInstance();
    // Bakes the current deformation into the target mesh (relative to the
    // renderer's own Transform).
    void BakeMesh(Mesh& target);
    // With a cloth: deforms now into the CPU copy and hands it to the cloth.
    void UpdateClothData();

    // The frame's skinning of the active list (see UpdateType). renderers, when
    // given, receives the renderers that got a work item.
    static void UpdateAllSkinnedMeshes(UpdateType type, dynamic_array<SkinnedMeshRenderer*>* renderers = nullptr);
    // After the cloth simulation wrote its vertices into the renderers' CPU
    // copies: uploads them and takes the bounds from the cloth.
    static void UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers);
    static ActiveList& GetActiveSkinnedMeshes();

    // ---- State read by tests, tools and the cloth ----
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }
    bool IsSkinVisible() const { return m_SkinVisible; }
    bool NeedsImmediateSkin() const { return m_NeedsImmediateSkin; }
    UniqueSmallID GetCurrentSkinningJob() const { return m_CurrentSkinningJob; }
    VertexBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
    GPUSkinPoseBuffer* GetGPUSkinPoseBuffer() const { return m_GPUPoseBuffer; }
    const dynamic_array<uint8_t>& GetSkinnedVertexCopy() const { return m_SkinnedVertices; }
    dynamic_array<uint8_t>& GetSkinnedVertexCopy() { return m_SkinnedVertices; }
    uint32_t GetMeshChannelMask() const { return m_MeshChannelMask; }
    Vezod::Cloth* GetCloth() const { return m_Cloth; }
    void SetCloth(Vezod::Cloth* cloth) { m_Cloth = cloth; }

    // ---- Messages ----
    void BecameVisible();
    void BecameInvisible();
    void DidDeleteMesh();
    void DidModifyMesh();

    // Resolves "m_Mesh" into the cached mesh and follows a change of mesh.
    void UpdateCachedMesh();

    static void InitializeClass();
    static void CleanupClass();

protected:
    void ThreadedCleanup();

private:
    void UpdateActiveListMembership();
    bool HasPendingSkinMatrixJob() const { return m_SkinMatrixFence.HoldsWork(); }
    void WaitForSkinMatrixJob();
    void HandOffToCloth(const SkinMeshInfo& item, bool readBack);
    // Checks and widens the mesh's skinned stream for the kernels; false, with
    // an error, when it cannot be skinned.
    bool PrepareSkinnedStream(Mesh& mesh, bool deforms);
    void UpdateSkinnedVertexBuffer(GfxDevice& device, bool gpu, size_t size);
    void ReleaseDeviceData();

    // Serialized.
    int32_t m_Quality;
    bool m_UpdateWhenOffscreen;
    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;
    dynamic_array<float> m_BlendShapeWeights;
    PPtr<Transform> m_RootBone;
    AABB m_AABB;
    bool m_DirtyAABB;

    // Run time.
    JobFence m_SkinMatrixFence;          // the animator's skin-matrix job writing this renderer's matrices
    UniqueSmallID m_CurrentSkinningJob;  // geometry job writing the skinned buffer; 0: none
    Mesh* m_CachedMesh;
    dynamic_array<uint16_t> m_AnimatorBoneIndices;
    uint16_t m_AnimatorRootIndex;
    Vezod::Component* m_CachedAnimator;
    int32_t m_ChannelCount;              // the cached mesh's blend-shape channels
    bool m_SkinVisible;                  // between the became-visible and became-invisible messages
    bool m_NeedsImmediateSkin;
    VertexBuffer* m_SkinnedVertexBuffer;
    int32_t m_SkinnedBufferMode;         // as last allocated; -1 before
    size_t m_SkinnedBufferSize;
    dynamic_array<uint8_t> m_SkinnedVertices;   // the CPU copy, for cloth; never shrinks
    uint32_t m_MeshChannelMask;
    Vezod::Cloth* m_Cloth;
    GPUSkinPoseBuffer* m_GPUPoseBuffer;
    bool m_BoneCountErrorLogged;         // fewer bones than bind poses, reported once per mesh and bone list
    UserListNode m_MeshNode;
    ActiveNode m_ActiveNode;
};

// What the cloth of 3D physics offers the cloth pass: taking the skinned
// buffers of a renderer as its targets (read back at once when asked), and its
// world-space bounds. Set by the cloth class when it starts and cleared at
// shutdown; null: no renderer has a cloth.
class ISkinnedClothPhysics
{
public:
    virtual ~ISkinnedClothPhysics() {}
    virtual void SetUpSkinnedBuffers(Vezod::Cloth& cloth, void* vertices, void* normals, void* tangents, int stride, bool readBack) = 0;
    virtual AABB GetWorldBounds(const Vezod::Cloth& cloth) = 0;
};
ISkinnedClothPhysics* GetSkinnedClothPhysics();
void SetSkinnedClothPhysics(ISkinnedClothPhysics* physics);

// Every skinned mesh renderer's device data, for device recreation.
void UnloadAllSkinnedMeshRenderers();
void ReloadAllSkinnedMeshRenderers();
