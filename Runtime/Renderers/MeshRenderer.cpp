#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <limits>

#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MeshRenderer, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(MeshFilter, kObjectClassFlagsNone)

namespace
{
MeshParticleEmitterMeshSetter s_EmitterMeshSetter = nullptr;
}

void SetMeshParticleEmitterMeshSetter(MeshParticleEmitterMeshSetter setter)
{
    s_EmitterMeshSetter = setter;
}

// ---------------------------------------------------------------------------
// MeshRenderer

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshNode(this), m_CachedMesh(nullptr), m_BatchingDisabled(false)
{
}

MeshRenderer::~MeshRenderer()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", static_cast<TransferMetaFlags>(1));
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

void MeshRenderer::MainThreadCleanup()
{
    m_MeshNode.Clear();
    Renderer::MainThreadCleanup();
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_SharedMesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_SharedMesh;
    if (mesh == m_CachedMesh)
        return;
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_CachedMesh = mesh;
    TransformChanged();
    m_MeshNode.Clear();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

void MeshRenderer::DidDeleteMesh()
{
    m_CachedMesh = nullptr;
}

Mesh* MeshRenderer::GetAdditionalVertexStreamsMesh() const
{
    return m_AdditionalVertexStreams;
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams = mesh;
}

RenderableMesh* MeshRenderer::GetMesh()
{
    return m_CachedMesh;
}

RenderableMesh* MeshRenderer::GetAdditionalVertexStreams()
{
    return GetAdditionalVertexStreamsMesh();
}

uint32_t MeshRenderer::GetStaticBatchIndex() const
{
    return m_CachedMesh != nullptr && IsStaticBatched() ? static_cast<uint32_t>(m_CachedMesh->GetInstanceID()) : 0;
}

uint32_t MeshRenderer::GetMeshIDSmall() const
{
    return m_CachedMesh != nullptr ? m_CachedMesh->GetMeshID() : 0;
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    if (m_CachedMesh == nullptr)
    {
        local = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (!IsStaticBatched())
    {
        local = m_CachedMesh->GetBounds();
        return;
    }
    // Stored subset values come from files and are never trusted as submesh
    // indices: a value past the mesh's submeshes adds nothing to the box.
    const int subMeshCount = m_CachedMesh->GetSubMeshCount();
    const int materialCount = GetMaterialCount();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum(inf, inf, inf), maximum(-inf, -inf, -inf);
    bool any = false;
    for (int i = 0; i < materialCount && static_cast<size_t>(i) < m_SubsetIndices.size(); ++i)
    {
        const uint32_t subMesh = m_SubsetIndices[i];
        if (subMesh >= static_cast<uint32_t>(subMeshCount))
            continue;
        const AABB& box = m_CachedMesh->GetSubMesh(static_cast<int>(subMesh)).localAABB;
        minimum = Min(minimum, box.GetMin());
        maximum = Max(maximum, box.GetMax());
        any = true;
    }
    if (!any)
    {
        local = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    local.FromMinMax(minimum, maximum);
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    // A stored subset value past the submeshes draws nothing rather than
    // another submesh.
    if (subsetIndex < 0 || subsetIndex >= m_CachedMesh->GetSubMeshCount())
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice()->SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_CachedMesh, subsetIndex, GetInstanceID(), GetAdditionalVertexStreamsMesh());
}

void MeshRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    RenderMultipleMeshes(data, channels);
}

namespace
{
MeshRenderer& ReceiverMeshRenderer(void* receiver)
{
    return *static_cast<MeshRenderer*>(static_cast<Object*>(receiver));
}

void OnDidModifyMesh(void* receiver, int, MessageData&)
{
    ReceiverMeshRenderer(receiver).DidModifyMesh();
}

void OnDidDeleteMesh(void* receiver, int, MessageData&)
{
    ReceiverMeshRenderer(receiver).DidDeleteMesh();
}

void OnFilterDidAddComponent(void* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(static_cast<Object*>(receiver))->AssignMeshToRenderer();
}
}

void MeshRenderer::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kMeshRendererClassID, kDidModifyBounds, OnDidModifyMesh, kDidModifyBounds.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kMeshRendererClassID, kDidModifyMesh, OnDidModifyMesh, kDidModifyMesh.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kMeshRendererClassID, kDidDeleteMesh, OnDidDeleteMesh, kDidDeleteMesh.parameterClassId);
}

// ---------------------------------------------------------------------------
// MeshFilter

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

MeshFilter::~MeshFilter()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Vezod::Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", static_cast<TransferMetaFlags>(0x800));
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Vezod::Component::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::PushMesh(bool onlyWhenDifferent)
{
    if (!IsAttached())
        return;
    Vezod::GameObject& gameObject = GetGameObject();
    if (Vezod::Component* component = gameObject.QueryComponentExactTypeImplementation(kMeshRendererClassID))
    {
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(component);
        if (!onlyWhenDifferent || renderer.GetSharedMesh() != m_Mesh)
            renderer.SetSharedMesh(m_Mesh);
    }
    if (s_EmitterMeshSetter != nullptr)
        if (Vezod::Component* emitter = gameObject.QueryComponentImplementation(kMeshParticleEmitterClassID))
            s_EmitterMeshSetter(*emitter, m_Mesh, onlyWhenDifferent);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    PushMesh(false);
}

void MeshFilter::AssignMeshToRenderer()
{
    PushMesh(true);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = Mesh::GetInstantiatedMesh(m_Mesh, *this);
    if (PPtr<Mesh>(instance) != m_Mesh)
    {
        m_Mesh = instance;
        PushMesh(false);
    }
    return instance;
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    PushMesh(false);
}

void MeshFilter::InitializeClass()
{
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    Vezod::GameObject::RegisterMessageHandler(kMeshFilterClassID, kDidAddComponent, OnFilterDidAddComponent, kDidAddComponent.parameterClassId);
}

void InitializeRendererClasses()
{
    Renderer::InitializeClass();
    MeshRenderer::InitializeClass();
    MeshFilter::InitializeClass();
    SkinnedMeshRenderer::InitializeClass();
    LODGroup::InitializeClass();
}

void RegisterClass_MeshRenderer()
{
    RegisterInitializeClassCallback(kMeshRendererClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass, nullptr, nullptr);
}
static CoreClassRegistration s_MeshRendererRegistration(kMeshRendererClassID, RegisterClass_MeshRenderer);

void RegisterClass_MeshFilter()
{
    RegisterInitializeClassCallback(kMeshFilterClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr, nullptr);
}
static CoreClassRegistration s_MeshFilterRegistration(kMeshFilterClassID, RegisterClass_MeshFilter);
