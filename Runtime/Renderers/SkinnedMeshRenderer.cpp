// The skinned mesh renderer's object side: stored form, the cached mesh and the
// active list, bone poses and bounds, blend-shape weights, drawing, baking and
// cleanup. The per-frame preparation and skinning are in SkinnedMeshUpdate.cpp.
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <cstring>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StackOrTempBuffer.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GPUSkinPoseBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Skinning/AnimatorSkinMatricesTask.h"
#include "Runtime/Meshes/Skinning/DeformSkinnedMesh.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/BlendshapePropertyBinding.h"

// Poses the bones and derives from them the world matrix, bounds, skinning matrices and baked
// vertices that culling and drawing work with. CalculateAnimatedPoses is the source of the bone
// matrices, taken from the m_Bones Transforms or, with no bones listed, from the Animator's
// skeleton; the skinning, bounds and bake methods multiply its result into the space they need.
// They work on m_CachedMesh, which follows m_Mesh only through UpdateCachedMesh, so a change of
// m_Mesh must be followed by that call. The active list holds the renderer only while it is
// visible, enabled and on an active object. Pending skinning is ended before the mesh or buffer it
// uses is replaced or released.
VEZOD_IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer, kObjectClassFlagsNone)

VEZOD_INTERFACE_SLOT(ISkinnedClothPhysics, s_ClothPhysics, GetSkinnedClothPhysics, SetSkinnedClothPhysics);

namespace
{
constexpr TransferMetaFlags kSkinnedHiddenInEditor = static_cast<TransferMetaFlags>(1);
constexpr TransferMetaFlags kSimpleEditorField = static_cast<TransferMetaFlags>(0x800);
constexpr TransferMetaFlags kBoundsComponentFlags = static_cast<TransferMetaFlags>(0x200000);

SkinnedMeshRenderer::ActiveList& ActiveSkinnedMeshes()
{
    // Built on first use, so the list exists no matter in which order the statics of different
    // source files are initialised.
    static SkinnedMeshRenderer::ActiveList s_List;
    return s_List;
}

bool IsStoredQuality(int quality)
{
    // 1, 2 and 4 are influence counts per vertex and 0 leaves the choice to the quality settings.
    // A stored 3 is refused, and Transfer turns it into 0 on reading.
    return quality == 0 || quality == 1 || quality == 2 || quality == 4;
}

// "m_AABB" as stored: the box's two vectors carry a flag of their own.
struct StoredLocalBounds
{
    AABB box;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box.GetCenter(), "m_Center", kBoundsComponentFlags);
        transfer.Transfer(box.GetExtent(), "m_Extent", kBoundsComponentFlags);
    }
};

// Pose arrays of up to 31 bones live on the stack.
class PoseScratch
{
public:
    // A negative count becomes zero before the conversion to size_t; otherwise -1 would ask for an
    // enormous buffer.
    explicit PoseScratch(int count) : m_Buffer(size_t(count > 0 ? count : 0) * sizeof(Matrix4x4f)) {}
    Matrix4x4f* Data() { return reinterpret_cast<Matrix4x4f*>(m_Buffer.Data()); }

private:
    StackOrTempBuffer m_Buffer;
};

bool IsValidBoneBox(const MinMaxAABB& box)
{
    // A box that no point was added to has a minimum of +infinity on all three axes or a maximum
    // of -infinity on all three. Its centre would be infinity minus infinity, which is NaN, and
    // would spoil the union of the other boxes, so CalculateBoneBasedBounds skips it.
    const float inf = std::numeric_limits<float>::infinity();
    const bool minUnset = box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf;
    const bool maxUnset = box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf;
    return !minUnset && !maxUnset;
}
}

SkinnedMeshRenderer::ActiveList& SkinnedMeshRenderer::GetActiveSkinnedMeshes()
{
    return ActiveSkinnedMeshes();
}

// The local box starts at zero size with its dirty flag set, so the first UpdateTransformInfo that
// needs it works it out, unless loading or SetLocalAABB clears the flag before. Buffer mode -1 and
// size 0 go with a null vertex buffer, the same state ReleaseDeviceData goes back to.
SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode)
    , m_Quality(0)
    , m_UpdateWhenOffscreen(false)
    , m_Bones(label)
    , m_BlendShapeWeights(label)
    , m_AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , m_DirtyAABB(true)
    , m_CurrentSkinningJob(0)
    , m_CachedMesh(nullptr)
    , m_AnimatorBoneIndices(label)
    , m_AnimatorRootIndex(0)
    , m_CachedAnimator(nullptr)
    , m_ChannelCount(0)
    , m_SkinVisible(false)
    , m_NeedsImmediateSkin(false)
    , m_SkinnedVertexBuffer(nullptr)
    , m_SkinnedBufferMode(-1)
    , m_SkinnedBufferSize(0)
    , m_SkinnedVertices(label)
    , m_MeshChannelMask(0)
    , m_Cloth(nullptr)
    , m_GPUPoseBuffer(nullptr)
    , m_BoneCountErrorLogged(false)
    , m_MeshNode(this)
    , m_ActiveNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Members such as m_AnimatorBoneIndices must outlive a matrix job that reads them, so the wait
    // comes before they are destroyed.
    ThreadedCleanup();
}

void SkinnedMeshRenderer::ThreadedCleanup()
{
    // Only waits for the job. Leaving the lists and deleting device objects is left to
    // MainThreadCleanup.
    WaitForSkinMatrixJob();
}

void SkinnedMeshRenderer::WaitForSkinMatrixJob()
{
    // A fence without work is skipped, so callers need not know whether a job was ever started.
    if (m_SkinMatrixFence.HoldsWork())
        CompleteFenceInternal(m_SkinMatrixFence);
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first and the order of the calls below is the order of the
    // stored bytes, so a field moved or inserted here shifts the ones after it.
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kSimpleEditorField);
    // No padding anywhere in the renderer's own fields: the reference after the
    // off-screen flag starts at the flag's next byte, and nothing follows the
    // closing dirty flag.
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kSimpleEditorField);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kSkinnedHiddenInEditor);
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    // The wrapper works on a copy of the box, so a box that was read has to be copied back into
    // m_AABB afterwards. When writing, the copy back changes nothing.
    StoredLocalBounds bounds{m_AABB};
    transfer.Transfer(bounds, "m_AABB");
    m_AABB = bounds.box;
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kSkinnedHiddenInEditor);
    // Any other count would pick no influences and leave the skinned buffer
    // unwritten; automatic lets the quality settings decide.
    if (transfer.IsReading() && !IsStoredQuality(m_Quality))
        m_Quality = 0;
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

// ---------------------------------------------------------------------------
// Mesh, bones, settings

Mesh* SkinnedMeshRenderer::GetMesh()
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::Setup(Mesh* mesh, const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.begin(), bones.end());
    // A new set of bones may report a wrong count again. The Animator binding needs no clearing of
    // its own here, because UpdateCachedMesh drops it even when the mesh stays the same.
    m_BoneCountErrorLogged = false;
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.begin(), bones.end());
    m_BoneCountErrorLogged = false;
    // Listed bones take precedence over the Animator's skeleton, so the binding is of no more use.
    // With an empty list it can stay, since its indices depend on the mesh and the Animator and
    // not on this array.
    if (!m_Bones.empty())
        ClearCachedAnimatorBinding();
}

int SkinnedMeshRenderer::GetBonesPerVertexCount() const
{
    // A setting of 2 gives 2 whatever the quality level; a setting of 0 falls through to the
    // current level's blendWeights.
    if (IsStoredQuality(m_Quality) && m_Quality != 0)
        return m_Quality;
    // Without quality settings (tools) every stored influence is used.
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    // The flag decides both whether the renderer is refreshed each frame (see UpdateRenderer) and
    // whether its box comes from the current pose, so the registration and the bounds are both
    // renewed.
    UpdateManagerState(IsGameObjectActive());
    BoundsChanged();
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& bounds)
{
    m_AABB = bounds;
    // An explicit box must survive: with the flag still set, UpdateTransformInfo would replace it
    // with one worked out from the bones or the mesh.
    m_DirtyAABB = false;
    BoundsChanged();
}

void SkinnedMeshRenderer::GetSkinnedMeshLocalAABB(AABB& bounds)
{
    const TransformInfo& info = GetTransformInfo();
    // A box that follows the pose is kept only in the transform info; UpdateTransformInfo returns
    // before it touches m_AABB in that case.
    bounds = m_UpdateWhenOffscreen ? info.localAABB : m_AABB;
}

Transform& SkinnedMeshRenderer::GetActualRootBone() const
{
    // The instance-ID map only: a root bone that is not loaded is never loaded from here.
    if (Object* object = Object::IDToPointer(m_RootBone.GetInstanceID()))
        if (object->IsDerivedFrom(kTransformClassID))
            return *static_cast<Transform*>(object);
    // Reached when the reference finds no loaded object or one that is not a Transform, so callers
    // can use the result without a check.
    return GetTransform();
}

int SkinnedMeshRenderer::GetBindposeCount() const
{
    return m_CachedMesh != nullptr ? static_cast<int>(m_CachedMesh->GetBindposes().size()) : 0;
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        // A pending job of the old mesh still writes the buffer the new one will size.
        EndCurrentSkinningInstance();
        // The error flag is reset because the new mesh may need another number of bones, and the
        // transform is marked changed because the bounds depend on the mesh.
        m_CachedMesh = mesh;
        m_BoneCountErrorLogged = false;
        TransformChanged();
        // The node can be in one mesh's user list at a time, so it leaves the old mesh before it
        // joins the new one. A null mesh leaves it unlinked.
        m_MeshNode.Clear();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshNode);
        if (m_Cloth != nullptr)
            UpdateClothData();
    }
    // Done even when the pointer is unchanged, since the same mesh can have gained or lost
    // blend-shape channels. The Animator binding goes too, because it was looked up from the
    // mesh's bone name hashes.
    m_ChannelCount = mesh != nullptr ? static_cast<int>(mesh->GetBlendShapeData().channels.size()) : 0;
    ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::DidDeleteMesh()
{
    // Pending skinning has to end while the mesh it reads is still there. The reference in m_Mesh
    // is left as it is; only the raw pointer is dropped, and the drawing, baking and pose methods
    // test that one for null.
    EndCurrentSkinningInstance();
    m_CachedMesh = nullptr;
    m_ChannelCount = 0;
}

void SkinnedMeshRenderer::DidModifyMesh()
{
    // The mesh's channel count may have changed with its blend shapes.
    if (m_CachedMesh != nullptr)
        m_ChannelCount = static_cast<int>(m_CachedMesh->GetBlendShapeData().channels.size());
}

// ---------------------------------------------------------------------------
// Awake, visibility, the active list

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A buffer that already exists is kept, so running this again does not make a second one.
    // Without a device the pointer stays null, and ReloadToGfxDevice can fill it later.
    if (m_GPUPoseBuffer == nullptr)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            m_GPUPoseBuffer = device->CreateGPUSkinPoseBuffer();
    Renderer::AwakeFromLoad(mode);
    UpdateCachedMesh();
    UpdateActiveListMembership();
    // UpdateCachedMesh signals a change only for a different mesh, while a load can also bring a
    // new root bone, box or off-screen flag with the same mesh.
    TransformChanged();
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SkinnedMeshRenderer::UpdateActiveListMembership()
{
    // Compared with the actual membership below, so repeated calls are harmless and the node is
    // never pushed twice.
    const bool shouldBeIn = m_SkinVisible && m_Enabled && IsGameObjectActive();
    if (shouldBeIn == m_ActiveNode.IsInList())
        return;
    if (shouldBeIn)
        PushFront(ActiveSkinnedMeshes(), m_ActiveNode);
    else
        m_ActiveNode.RemoveFromList();
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_SkinVisible = true;
    // In these two cases the box depends on Transforms other than the renderer's own, which can
    // have moved while it was out of sight.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        TransformChanged();
    UpdateActiveListMembership();
    // Render reads this flag and skins on the spot, so a renderer coming back into view is not
    // drawn with whatever its buffer held before.
    m_NeedsImmediateSkin = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_SkinVisible = false;
    UpdateActiveListMembership();
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    if (m_Enabled && IsGameObjectActive() && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // Bones move without the renderer's own Transform moving: refresh every frame.
        UpdateManagerState(true);
        TransformChanged();
    }
    // Checked on every update because the enabled and active states can change without a
    // visibility message.
    UpdateActiveListMembership();
    Renderer::UpdateRenderer();
}

void SkinnedMeshRenderer::Deactivate(Vezod::DeactivateOperation operation)
{
    Renderer::Deactivate(operation);
    // Taken out directly, because UpdateActiveListMembership would keep the node as long as the
    // visible, enabled and active conditions still read true.
    m_ActiveNode.RemoveFromList();
    ClearCachedAnimatorBinding();
}

// ---------------------------------------------------------------------------
// Animator binding

bool SkinnedMeshRenderer::CreateCachedAnimatorBinding()
{
    // Starts from a clean state, so each failing return below leaves the renderer unbound.
    // m_CachedAnimator is set last; when it is not null, the bone indices are complete and the
    // event callback is registered.
    if (m_CachedAnimator != nullptr)
        ClearCachedAnimatorBinding();
    if (m_CachedMesh == nullptr)
        return false;
    // The two arrays run in parallel: hash i names the bone that bind pose i belongs to. With
    // different lengths, indices and matrices could not be paired.
    if (m_CachedMesh->GetBoneNameHashes().size() != m_CachedMesh->GetBindposes().size())
    {
        DebugStringToFile("Bones do not match bindpose.", 0, __FILE__, __LINE__, kError, m_CachedMesh->GetInstanceID());
        return false;
    }
    // The bones are skeleton nodes of the nearest Animator above the
    // renderer, whose hierarchy was optimised away.
    IAnimation* animation = GetIAnimation();
    Vezod::Component* animator = IsAttached() ? FindAncestorComponentExactTypeImpl(GetGameObject(), kAnimatorClassID) : nullptr;
    if (animator == nullptr || animation == nullptr)
        return false;
    // The index array is about to be resized, and a running matrix job may still read it.
    WaitForSkinMatrixJob();
    // The matrices are expressed at the node the renderer's own object stands
    // for: its mesh's root bone, or the node at the path from the Animator.
    m_AnimatorRootIndex = 0;
    // With the Animator on the renderer's own object, the root stays at index 0 and no lookup is
    // needed.
    if (&animator->GetGameObject() != &GetGameObject())
    {
        uint32_t rootHash = m_CachedMesh->GetRootBoneNameHash();
        // Zero counts as no stored root name. The path from the Animator's object to this one is
        // then hashed with CRC-32, the form in which PathHashesToIndices looks nodes up.
        if (rootHash == 0)
        {
            const std::string path = CalculateTransformPath(QueryTransform(GetGameObject()), QueryTransform(animator->GetGameObject()));
            rootHash = CRCDone(CRCFeed(CRCBegin(), path.data(), path.size()));
        }
        uint16_t root = 0;
        if (!animation->PathHashesToIndices(*animator, &rootHash, 1, &root))
            return false;
        m_AnimatorRootIndex = root;
    }
    const dynamic_array<uint32_t>& hashes = m_CachedMesh->GetBoneNameHashes();
    m_AnimatorBoneIndices.resize_uninitialized(hashes.size());
    if (!animation->PathHashesToIndices(*animator, hashes.data(), hashes.size(), m_AnimatorBoneIndices.data()))
    {
        m_AnimatorBoneIndices.clear_dealloc();
        return false;
    }
    m_CachedAnimator = animator;
    // Paired with RemoveEvent in ClearCachedAnimatorBinding, which has to pass the same callback
    // and user pointer.
    animator->AddEvent(&AnimatorModifiedCallback, this);
    return true;
}

void SkinnedMeshRenderer::AnimatorModifiedCallback(void* userData, Object*, int event)
{
    // The Animator dropped its bound data: its nodes may number otherwise now.
    if (event == kAnimatorClearedEvent)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::ClearCachedAnimatorBinding()
{
    // An unbound renderer returns here, so the clear can be called from any state.
    if (m_CachedAnimator == nullptr)
        return;
    m_CachedAnimator->RemoveEvent(&AnimatorModifiedCallback, this);
    // The wait must come before the index array is freed, since the job reads it through a plain
    // pointer.
    WaitForSkinMatrixJob();
    m_AnimatorBoneIndices.clear_dealloc();
    m_CachedAnimator = nullptr;
}

// ---------------------------------------------------------------------------
// Poses and bounds

bool SkinnedMeshRenderer::CalculateAnimatedPoses(Matrix4x4f* poses, int count)
{
    if (m_Bones.empty())
    {
        // The bones of an optimised Animator's skeleton: posed now by the
        // animation module, relative to the node the renderer stands for.
        if (m_CachedMesh == nullptr || m_CachedMesh->GetBindposes().empty())
            return false;
        // The binding is made on first need and again after it was cleared. If it cannot be made,
        // the index array stays empty and the test below returns false.
        if (m_AnimatorBoneIndices.empty())
            CreateCachedAnimatorBinding();
        if (m_AnimatorBoneIndices.empty() || GetAnimatorSkinMatrices() == nullptr || m_CachedAnimator == nullptr || count < 0 ||
            m_AnimatorBoneIndices.size() < size_t(count))
            return false;
        CalculateSkinMatricesTask* task = AllocateCalculateSkinMatricesTask();
        task->m_Animator = m_CachedAnimator;
        task->m_BoneIndices = m_AnimatorBoneIndices.data();
        task->m_RootBoneIndex = m_AnimatorRootIndex;
        task->m_BoneCount = count;
        task->m_MeshData = nullptr;
        task->m_OutMatrices = poses;
        // The Animator's jobs may still be writing the pose read here.
        JobFence& poseFence = GetIAnimation()->GetReadWriteGlobalSpaceSkeletonPoseFence(m_CachedAnimator);
        if (poseFence.HoldsWork())
            CompleteFenceInternal(poseFence);
        GetAnimatorSkinMatrices()->CalculateSkinMatrices(task);
        return true;
    }
    // Bones beyond the count are ignored, missing ones are an error. With 32 bind poses, 34 bones
    // pose the first 32, while 30 bones return false and log once; the flag is reset when the
    // bones or the mesh change.
    if (count < 0 || m_Bones.size() < size_t(count))
    {
        if (!m_BoneCountErrorLogged && count > 0)
            DebugStringToFile(Format("The skinned mesh renderer has %d bones but its mesh has %d bind poses; it is not skinned.", int(m_Bones.size()),
                                     count).c_str(),
                              0, __FILE__, __LINE__, kError, GetInstanceID());
        m_BoneCountErrorLogged = true;
        return false;
    }
    // One live bone is enough. With three bones and the second missing, matrices 0 and 2 come from
    // their Transforms, matrix 1 is the identity and the result is true; with no live bone, or a
    // count of 0, it is false.
    bool anyResolved = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[i])
        {
            poses[i] = bone->GetLocalToWorldMatrix();
            anyResolved = true;
        }
        else
            poses[i].SetIdentity();
    }
    return anyResolved;
}

bool SkinnedMeshRenderer::CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* poses, int count)
{
    if (!CalculateAnimatedPoses(poses, count))
        return false;
    // Multiplied in place from the left, so each pose ends up in the space that root leads to.
    for (int i = 0; i < count; ++i)
        poses[i] = root * poses[i];
    return true;
}

bool SkinnedMeshRenderer::CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* matrices, int count)
{
    // The sizes are tested before any pose is worked out, because the loop reads one bind pose per
    // matrix. A negative count turns into a huge size_t and is refused by the same test.
    if (m_CachedMesh == nullptr || m_CachedMesh->GetBindposes().size() < size_t(count) || !CalculateAnimatedPoses(matrices, count))
        return false;
    const Matrix4x4f* bindPoses = m_CachedMesh->GetBindposes().data();
    // Applied from right to left: the bind pose takes a vertex from mesh space into the bone's
    // space, the pose takes it out again, and root takes it to the space the caller wants. The
    // array holds the poses on entry, so no second one is needed.
    for (int i = 0; i < count; ++i)
        matrices[i] = root * matrices[i] * bindPoses[i];
    return true;
}

bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* poses, int count, MinMaxAABB& bounds)
{
    if (m_CachedMesh == nullptr || !m_CachedMesh->VerifyBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    // The loop reads one box per pose, so too few boxes means no result.
    if (boxes.size() < size_t(count))
        return false;
    bounds = MinMaxAABB();
    for (int i = 0; i < count; ++i)
    {
        if (!IsValidBoneBox(boxes[i]))
            continue;
        AABB moved;
        // The boxes are in each bone's own space, which is why the pose is applied without the
        // bind pose. A turned box is wrapped in an axis-aligned one, so the union can be larger
        // than the skinned vertices really reach.
        TransformAABB(AABB(boxes[i]), poses[i], moved);
        bounds.Encapsulate(MinMaxAABB(moved));
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalSpaceBounds(MinMaxAABB& bounds)
{
    const int count = GetBindposeCount();
    PoseScratch poses(count);
    if (poses.Data() == nullptr || !CalculateAnimatedPoses(poses.Data(), count))
        return false;
    // This matrix takes out the root's scale as well, so the result is in the root's own local
    // units, the form m_AABB is kept in.
    const Matrix4x4f toRoot = GetActualRootBone().GetWorldToLocalMatrix();
    for (int i = 0; i < count; ++i)
        poses.Data()[i] = toRoot * poses.Data()[i];
    return CalculateBoneBasedBounds(poses.Data(), count, bounds);
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetActualRootBone();
    Vector3f position;
    Quaternionf rotation;
    const TransformType rootType = root.GetPositionAndRotationWithTransformType(position, rotation);
    const bool hasBoneWeights = m_CachedMesh != nullptr && !m_CachedMesh->GetBoneWeights().empty();
    bool skinned = m_CachedMesh == nullptr || hasBoneWeights;
    TransformInfo& info = m_TransformInfo;
    // A mesh without weights or cloth needs the root's full matrix only when the root is scaled;
    // for an unscaled root, position and rotation already say everything.
    if (m_CachedMesh == nullptr || hasBoneWeights || m_Cloth != nullptr || rootType == kNoScaleTransform)
    {
        // Only the odd-negative-scale bit is kept, since the matrix below is built from position
        // and rotation and carries no scale.
        info.transformType = static_cast<TransformType>(rootType & kOddNegativeScaleTransform);
        info.worldMatrix.SetTR(position, rotation);
        if (m_UpdateWhenOffscreen && skinned)
        {
            const int count = GetBindposeCount();
            PoseScratch poses(count);
            MinMaxAABB world;
            // On success the world box is taken from the posed bones and the local one derived
            // from it, and m_AABB and its dirty flag stay untouched. If the poses or the bone
            // boxes are not available, the stored box is used further down.
            if (poses.Data() != nullptr && CalculateAnimatedPoses(poses.Data(), count) && CalculateBoneBasedBounds(poses.Data(), count, world))
            {
                info.worldAABB = AABB(world);
                InverseTransformAABB(info.worldAABB, position, rotation, info.localAABB);
                return;
            }
        }
    }
    else
    {
        // A mesh without bone weights is drawn rigidly with the root's full matrix.
        info.worldMatrix = root.GetLocalToWorldMatrix();
        info.transformType = ComputeTransformType(info.worldMatrix, 0.00001f);
        skinned = false;
    }
    // The flag is cleared only once a box was found. When neither the mesh nor the bones give one,
    // a zero-size box is used for now and the next update tries again.
    if (m_DirtyAABB)
    {
        MinMaxAABB fromBones;
        if (!skinned && m_CachedMesh != nullptr)
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateRootLocalSpaceBounds(fromBones))
        {
            m_AABB = AABB(fromBones);
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    info.localAABB = m_AABB;
    if (info.transformType == kNoScaleTransform)
    {
        TransformAABB(m_AABB, position, rotation, info.worldAABB);
        return;
    }
    Matrix4x4f full;
    root.CalculateTransformMatrix(full);
    TransformAABB(m_AABB, full, info.worldAABB);
    Matrix4x4f inverseTR;
    inverseTR.SetTRInverse(position, rotation);
    // Inverse translation and rotation times the full matrix leaves the root's scale, so the local
    // box is given in scaled units. With a root scale of -2 on x, an extent of 1 on that axis
    // becomes 2.
    TransformAABB(m_AABB, inverseTR * full, info.localAABB);
}

// ---------------------------------------------------------------------------
// Blend-shape weights

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The array can be shorter than the channel count, because it grows only on the first write,
    // or longer after a change to a mesh with fewer channels. With 5 channels and 3 weights, index
    // 3 reads as 0.
    const int count = std::min(m_ChannelCount, static_cast<int>(m_BlendShapeWeights.size()));
    return index >= 0 && index < count ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    // A negative index is out of bounds as well: it would write before the array.
    if (index < 0 || index >= m_ChannelCount)
    {
        ErrorString(Format("Array index (%d) is out of bounds (size=%d)", index, static_cast<int>(m_BlendShapeWeights.size())).c_str());
        return;
    }
    // Grows to the full channel count at once and not just to the index. Setting index 2 of 8 on
    // an empty array makes eight zeros and then writes the third.
    if (m_BlendShapeWeights.size() < size_t(index) + 1)
        m_BlendShapeWeights.resize_initialized(size_t(m_ChannelCount), 0.0f);
    m_BlendShapeWeights[index] = weight;
}

int SkinnedMeshRenderer::GetValidBlendShapeWeightCount() const
{
    // The result is one past the last weight above the cutoff, so smaller weights before it are
    // counted too. Weights of 0, 40 and 0 give 2 when the cutoff lies between 0 and 40.
    const int count = std::min(m_ChannelCount, static_cast<int>(m_BlendShapeWeights.size()));
    for (int i = count - 1; i >= 0; --i)
        if (m_BlendShapeWeights[i] > kBlendShapeWeightCutoff)
            return i + 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing and baking

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr || subsetIndex < 0 || subsetIndex >= m_CachedMesh->GetSubMeshCount())
        return;
    // Skins on the spot when the renderer has just come into view or has no buffer yet; otherwise
    // the buffer filled by earlier skinning is used.
    if ((m_NeedsImmediateSkin || m_SkinnedVertexBuffer == nullptr) && !SkinMeshImmediate())
        return;
    if (m_SkinnedVertexBuffer == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    // Skinning still under way writes the buffer that is drawn below, so it has to finish first.
    EndCurrentSkinningInstance();
    MeshBuffers buffers;
    if (!m_CachedMesh->GetMeshBuffers(buffers, channels.GetSourceMap(), nullptr, false) || buffers.vertexStreamCount == 0)
        return;
    // Only the first stream is swapped for the skinned vertices. The indices and any further
    // streams still come from the mesh.
    buffers.vertexStreams[0].buffer = m_SkinnedVertexBuffer;
    DrawUtil::DrawMeshBuffersRaw(buffers, *m_CachedMesh, channels, subsetIndex, GetInstanceID());
}

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    if (m_CachedMesh == nullptr)
        return;
    // The bake is relative to the renderer's own Transform.
    const PPtr<Transform> rootBone = m_RootBone;
    // With the reference cleared, GetActualRootBone gives the renderer's own Transform. The field
    // is part of the stored form, so every path from here must reach the line at the end that puts
    // it back.
    m_RootBone = PPtr<Transform>();
    Mesh& source = *m_CachedMesh;
    if (SkinMeshInfo* item = PrepareSkinCommon(kPrepareNoDeviceBuffer, nullptr))
    {
        const size_t bytes = size_t(item->vertexCount) * size_t(item->outStride);
        // One output vertex takes outStride bytes, so 100 vertices of 40 bytes need 4000. The item
        // only borrows this memory, which has to live until the vertices are copied into the
        // target.
        dynamic_array<uint8_t> deformed(bytes, kMemTempAlloc);
        item->outVertices = deformed.data();
        DeformSkinnedMesh(*item);
        SkinMeshInfo::Deallocate(item);
        target.CopyBakedVertices(source, deformed.data());
        const int count = GetBindposeCount();
        PoseScratch poses(count);
        MinMaxAABB bounds;
        if (poses.Data() != nullptr && CalculateAnimatedPoses(poses.Data(), count))
        {
            // Scale is left out of this matrix, so the baked bounds keep the size the posed bones
            // have in the world.
            const Matrix4x4f toOwn = GetTransform().GetWorldToLocalMatrixNoScale();
            for (int i = 0; i < count; ++i)
                poses.Data()[i] = toOwn * poses.Data()[i];
            if (CalculateBoneBasedBounds(poses.Data(), count, bounds))
                target.SetBounds(AABB(bounds));
        }
    }
    m_RootBone = rootBone;
}

// ---------------------------------------------------------------------------
// Device data and cleanup

void SkinnedMeshRenderer::ReleaseDeviceData()
{
    // A pending job may still write the buffer, so it ends before the buffer is deleted.
    EndCurrentSkinningInstance();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr)
    {
        if (m_SkinnedVertexBuffer != nullptr)
            device->DeleteVertexBuffer(m_SkinnedVertexBuffer);
        if (m_GPUPoseBuffer != nullptr)
            device->DeleteGPUSkinPoseBuffer(m_GPUPoseBuffer);
    }
    // Everything goes back to its initial state, so a second call deletes nothing twice and the
    // next Render finds no buffer and skins anew.
    m_SkinnedVertexBuffer = nullptr;
    m_SkinnedBufferMode = -1;
    m_SkinnedBufferSize = 0;
    m_GPUPoseBuffer = nullptr;
}

void SkinnedMeshRenderer::MainThreadCleanup()
{
    // Both nodes are members of this object, so they must leave the mesh's user list and the
    // active list before it goes away.
    m_MeshNode.Clear();
    m_ActiveNode.RemoveFromList();
    ReleaseDeviceData();
    Renderer::MainThreadCleanup();
}

void SkinnedMeshRenderer::UnloadFromGfxDevice()
{
    ReleaseDeviceData();
}

void SkinnedMeshRenderer::ReloadToGfxDevice()
{
    // Only the pose buffer is made again here. The vertex buffer stays null until skinning next
    // needs it.
    if (m_GPUPoseBuffer == nullptr)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            m_GPUPoseBuffer = device->CreateGPUSkinPoseBuffer();
}

namespace
{
template<class Operation>
void ForEverySkinnedMeshRenderer(Operation operation)
{
    // The array holds plain pointers collected beforehand, so the operation must not destroy any
    // renderer.
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(kSkinnedMeshRendererClassID, renderers);
    for (Object* object : renderers)
        operation(*static_cast<SkinnedMeshRenderer*>(object));
}
}

void UnloadAllSkinnedMeshRenderers()
{
    // Has to run while the old device still exists, because the buffers are deleted through it.
    ForEverySkinnedMeshRenderer([](SkinnedMeshRenderer& renderer) { renderer.UnloadFromGfxDevice(); });
}

void ReloadAllSkinnedMeshRenderers()
{
    ForEverySkinnedMeshRenderer([](SkinnedMeshRenderer& renderer) { renderer.ReloadToGfxDevice(); });
}

// ---------------------------------------------------------------------------
// Class

namespace
{
SkinnedMeshRenderer& SkinnedReceiver(void* receiver)
{
    // The untyped pointer stands for an Object, so it goes back to that type first. A direct cast
    // to the renderer would skip any pointer adjustment between the two types.
    return *static_cast<SkinnedMeshRenderer*>(static_cast<Object*>(receiver));
}

void OnSkinnedBecameVisible(void* receiver, int, MessageData&)
{
    SkinnedReceiver(receiver).BecameVisible();
}

void OnSkinnedBecameInvisible(void* receiver, int, MessageData&)
{
    SkinnedReceiver(receiver).BecameInvisible();
}

void OnSkinnedDidDeleteMesh(void* receiver, int, MessageData&)
{
    SkinnedReceiver(receiver).DidDeleteMesh();
}

void OnSkinnedDidModifyMesh(void* receiver, int, MessageData&)
{
    SkinnedReceiver(receiver).DidModifyMesh();
}
}

void SkinnedMeshRenderer::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kSkinnedMeshRendererClassID, kBecameVisible, OnSkinnedBecameVisible, kBecameVisible.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kSkinnedMeshRendererClassID, kBecameInvisible, OnSkinnedBecameInvisible, kBecameInvisible.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kSkinnedMeshRendererClassID, kDidDeleteMesh, OnSkinnedDidDeleteMesh, kDidDeleteMesh.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kSkinnedMeshRendererClassID, kDidModifyMesh, OnSkinnedDidModifyMesh, kDidModifyMesh.parameterClassId);
    // Stored data that names the field m_LodMesh is read into m_Mesh.
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    // CleanupClass undoes this call, so the two have to stay a pair.
    InitializeBlendShapeAnimationBindingInterface();
}

void SkinnedMeshRenderer::CleanupClass()
{
    CleanupBlendShapeAnimationBindingInterface();
}

void RegisterClass_SkinnedMeshRenderer()
{
    RegisterInitializeClassCallback(kSkinnedMeshRendererClassID, &SkinnedMeshRenderer::RegisterClass, &SkinnedMeshRenderer::InitializeClass, nullptr,
                                    &SkinnedMeshRenderer::CleanupClass);
}
static CoreClassRegistration s_SkinnedMeshRendererRegistration(kSkinnedMeshRendererClassID, RegisterClass_SkinnedMeshRenderer);
