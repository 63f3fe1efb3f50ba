/*
 * Draws a particle system, together with those descendant systems that have no renderer of their
 * own, as quads or as copies of meshes. Render handles one renderer, and RenderMultiple packs
 * several quad renderers into shared chunks; both end in RenderInternal, which reads the root's
 * arrays in place or first merges the systems into scratch memory. The meshes come from a packed
 * cache that is rebuilt when a mesh is set or the object is loaded, and is kept current by
 * messages from the meshes. The bounds are kept in the renderer's own space.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleMeshSource.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemMeshGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRendererStoredForm.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, kObjectClassFlagsNone)

void RegisterClass_ParticleSystemRenderer()
{
    RegisterInitializeClassCallback(kParticleSystemRendererClassID, &ParticleSystemRenderer::RegisterClass,
                                    &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
}

namespace
{
ParticleRenderStats s_RenderStats;

void OnDidDeleteMeshMessage(void* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(static_cast<Object*>(receiver))->OnDidDeleteMesh(data.GetPointer<Mesh>());
}

void OnDidModifyMeshMessage(void* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(static_cast<Object*>(receiver))->OnDidModifyMesh(data.GetPointer<Mesh>());
}

ParticleSystem* SystemOf(const Vezod::GameObject& gameObject)
{
    return static_cast<ParticleSystem*>(gameObject.QueryComponentImplementation(kParticleSystemClassID));
}

// The drawn-systems walk: a descendant with a renderer of its own is left
// out with everything below it; a child game object without a system ends
// its branch.
template<class Visit>
void WalkDrawnSystems(ParticleSystem& system, bool isRoot, Visit& visit)
{
    if (!isRoot && system.GetRenderer() != nullptr)
        return;
    // Parents are visited before their children, and counting and merging use this same walk, so
    // both see the same systems in the same order.
    visit(system);
    const Transform* transform = QueryTransform(system.GetGameObject());
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        const Transform& child = transform->GetChild(i);
        if (!child.IsAttached())
            continue;
        if (ParticleSystem* childSystem = SystemOf(child.GetGameObject()))
            WalkDrawnSystems(*childSystem, false, visit);
    }
}

bool IsQuadMode(int mode)
{
    // Relies on the quad modes lying side by side in the enum: a mode put between these two would
    // be batched as quads, whatever it draws.
    return mode >= kRenderBillboard && mode <= kRenderVerticalBillboard;
}

ParticleSystemRenderer& RendererOf(const BatchInstanceData& instance)
{
    return *static_cast<ParticleSystemRenderer*>(static_cast<BaseRenderer*>(instance.renderer));
}

VertexDeclaration* BillboardDeclaration(const ChannelAssigns& channels)
{
    return GetMeshVertexFormatManager().GetDefault(gParticleVertexFormat)->GetVertexDeclaration(channels.GetSourceMap());
}

// Per-draw scratch from the temporary allocator, freed when the draw ends.
template<class T>
T* TempArray(size_t count)
{
    // A count of 0 still asks for one element, so a null result means that the memory ran out and
    // not that there was nothing to store.
    return static_cast<T*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, std::max<size_t>(count, 1) * sizeof(T), 16));
}

void FreeTemp(void* pointer)
{
    // Null is accepted, so RenderInternal's release() can run after some of the allocations
    // failed.
    if (pointer != nullptr)
        VEZOD_FREE(kMemTempAlloc, pointer);
}
}  // namespace

// Each cache entry has a list node naming this renderer, which a mesh uses to find whom to tell
// when it changes or goes.
ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode),
      m_CachedMesh{nullptr, nullptr, nullptr, nullptr},
      m_MeshNode{UserListNode(this), UserListNode(this), UserListNode(this), UserListNode(this)},
      m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
    for (dynamic_array<uint16_t>& indices : m_CachedIndexBuffer)
        indices.set_memory_label(kMemParticles);
    m_ReflectionProbeUsage = 0;
    // Stays invisible until UpdateRenderer finds a particle system on the game object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kParticleSystemRendererClassID, kDidDeleteMesh, OnDidDeleteMeshMessage,
                                              kDidDeleteMesh.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kParticleSystemRendererClassID, kDidModifyMesh, OnDidModifyMeshMessage,
                                              kDidModifyMesh.parameterClassId);
}

ParticleRenderStats& ParticleSystemRenderer::GetRenderStats()
{
    return s_RenderStats;
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.IsRemapPPtrTransfer())
        ParticleSystemStoredForm::TransferRendererSettings(m_Data, transfer);
    ParticleSystemStoredForm::TransferRendererMeshes(m_Mesh, transfer);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void ParticleSystemRenderer::MainThreadCleanup()
{
    // The nodes leave the meshes' lists while this object still exists; otherwise a mesh could
    // send a message to a renderer that is gone.
    for (UserListNode& node : m_MeshNode)
        node.Clear();
    Super::MainThreadCleanup();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    ParticleSystemStoredForm::CheckRendererSettings(m_Data);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_Data = ParticleSystemRendererData();
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

ParticleSystem* ParticleSystemRenderer::GetSystem() const
{
    return IsAttached() ? SystemOf(GetGameObject()) : nullptr;
}

// ---- Mesh cache ----

void ParticleSystemRenderer::SetMesh(int slot, PPtr<Mesh> mesh)
{
    if (slot < 0 || slot >= kMaxMeshes)
        return;
    m_Mesh[slot] = mesh;
    // The whole cache is rebuilt, because usable meshes are packed together: emptying slot 0 moves
    // the ones after it.
    UpdateCachedMesh();
}

// Takes the triangle list of one cache entry; index counts packed entries, not slots. The list is
// cleared first, so each early return leaves it empty, and RenderMeshParticles stops at an empty
// list.
void ParticleSystemRenderer::TakeIndexBuffer(int index)
{
    dynamic_array<uint16_t>& indices = m_CachedIndexBuffer[index];
    indices.clear();
    Mesh* mesh = m_CachedMesh[index];
    ParticleMeshSource source;
    if (mesh == nullptr || !GetParticleMeshSource(*mesh, source))
        return;
    // Another topology leaves the list empty: mesh particles stop before it.
    const ParticleMeshIndicesResult taken = TakeTriangleList(source, indices);
    if (taken == kParticleMeshIndicesNone)
        return;
    // The list may already hold indices here, so a mesh that cannot be drawn has it emptied again.
    // A mesh with no vertices gets no warning about its positions. The warning comes when the list
    // is taken, not on each draw.
    if (taken == kParticleMeshIndicesOutOfRange || (source.vertexCount > 0 && !source.HasReadablePositions()))
    {
        indices.clear();
        WarningString(Format("The particle renderer's mesh '%s' is not drawn: its positions are not 32-bit floats with three "
                             "components, or its triangles name vertices it does not have.",
                             mesh->GetName())
                          .c_str());
    }
}

void ParticleSystemRenderer::UpdateCachedMesh()
{
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        // All entries and list nodes are dropped before any is filled, so no node of an earlier
        // mesh stays behind when the packed order changes.
        m_CachedMesh[j] = nullptr;
        m_MeshNode[j].Clear();
        m_CachedIndexBuffer[j].clear();
    }
    int k = 0;
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        Mesh* mesh = m_Mesh[j];
        // Empty slots and meshes with other than one submesh are left out and the rest close up:
        // slots A, none, B, none become entries A, B.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        m_CachedMesh[k] = mesh;
        TakeIndexBuffer(k);
        // The same mesh in two slots: one entry in its list of users, so
        // each of its messages arrives once.
        bool listed = false;
        for (int i = 0; i < k; ++i)
            listed |= m_MeshNode[i].IsInList() && m_MeshNode[i].GetList()->GetTarget() == mesh;
        if (!listed)
            mesh->AddObjectUser(m_MeshNode[k]);
        ++k;
    }
}

bool ParticleSystemRenderer::IsCachedMeshAlive(int k) const
{
    // The cached pointer is compared and not followed, as the mesh may be gone. Nodes 0 to k are
    // searched because a repeated mesh is listed under its first entry alone: with A, A entry 1 is
    // confirmed by node 0.
    const Mesh* mesh = m_CachedMesh[k];
    if (mesh == nullptr)
        return false;
    // A mesh that went without telling its users has left their lists.
    for (int i = 0; i <= k; ++i)
        if (m_MeshNode[i].IsInList() && m_MeshNode[i].GetList()->GetTarget() == mesh)
            return true;
    return false;
}

void ParticleSystemRenderer::OnDidDeleteMesh(Mesh* mesh)
{
    // The search goes on after a match, since one message stands for all entries of the mesh. The
    // entries are not closed up: RenderMeshParticles stops at the null one until UpdateCachedMesh
    // packs them again.
    for (int k = 0; k < kMaxMeshes; ++k)
        if (m_CachedMesh[k] == mesh)
        {
            m_CachedMesh[k] = nullptr;
            m_MeshNode[k].Clear();
        }
}

void ParticleSystemRenderer::OnDidModifyMesh(Mesh* mesh)
{
    // The lists were taken from the old geometry: take them again.
    for (int k = 0; k < kMaxMeshes; ++k)
        if (mesh != nullptr && m_CachedMesh[k] == mesh)
            TakeIndexBuffer(k);
}

// ---- Bounds and visibility ----

void ParticleSystemRenderer::Update(const AABB& localBounds)
{
    m_LocalAABB = localBounds;
    UpdateManagerState(true);
}

void ParticleSystemRenderer::GetWorldAABB(AABB& result) const
{
    Vector3f position;
    Quaternionf rotation;
    // Position and rotation without scale, the same pair CombineBoundsRec inverts. If one of the
    // two took scale into account and the other did not, the world box would come out wrong.
    QueryTransform(GetGameObject())->GetPositionAndRotation(position, rotation);
    TransformAABB(m_LocalAABB, position, rotation, result);
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Transform& transform = *QueryTransform(GetGameObject());
    // Matrix and boxes have separate dirty flags, so a system whose bounds change without its
    // moving does not recompute its matrix.
    if (m_TransformDirty)
        m_TransformInfo.transformType = transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (!m_BoundsDirty)
        return;
    m_TransformInfo.localAABB = m_LocalAABB;
    GetWorldAABB(m_TransformInfo.worldAABB);
}

void ParticleSystemRenderer::UpdateRenderer()
{
    if (GetSystem() != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    // The system is told after the game object's scripts.
    DeferImmediateDestruction deferred;
    // Scripts that run here may destroy this very object. The guard above puts that off until the
    // function ends, so GetSystem still has an object to ask. The system is looked up afterwards
    // because a script may have removed it.
    Super::RendererBecameVisible();
    if (ParticleSystem* system = GetSystem())
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    DeferImmediateDestruction deferred;
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = GetSystem())
        system->RendererBecameInvisible();
}

void ParticleSystemRenderer::CalculateTotalParticleCount(uint32_t& total, ParticleSystem& system, bool isRoot)
{
    auto add = [&total](ParticleSystem& s) { total += static_cast<uint32_t>(s.GetParticleCount()); };
    WalkDrawnSystems(system, isRoot, add);
}

void ParticleSystemRenderer::SetUsesAxisOfRotationRec(ParticleSystem& system, bool isRoot)
{
    // Descendants are included because merging copies the axes out of each drawn system; one
    // without the array would have nothing to copy from.
    auto uses = [](ParticleSystem& s) { s.SetUsesAxisOfRotation(); };
    WalkDrawnSystems(system, isRoot, uses);
}

void ParticleSystemRenderer::CombineBoundsRec(ParticleSystem& system, MinMaxAABB& bounds, bool isRoot) const
{
    Vector3f position;
    Quaternionf rotation;
    QueryTransform(GetGameObject())->GetPositionAndRotation(position, rotation);
    bool first = isRoot;
    auto merge = [&](ParticleSystem& s) {
        AABB box(s.GetState().bounds);
        const bool localSpace = s.GetReadOnlyState().moveWithTransform;
        // The root's local box is already in this renderer's space. A
        // descendant's is in its own: through the world into ours.
        if (localSpace && &s != &system)
        {
            AABB world;
            TransformAABB(box, s.GetLocalToWorldMatrix(), world);
            box = world;
        }
        // World-space boxes, and descendants' boxes now taken to the world, are brought back by
        // the renderer's position and rotation. A root in local space skips both steps.
        if (!localSpace || &s != &system)
        {
            AABB world = box;
            InverseTransformAABB(world, position, rotation, box);
        }
        const MinMaxAABB corners(box);
        if (first)
        {
            bounds = corners;
            first = false;
        }
        else
        {
            bounds.m_Min = Min(bounds.m_Min, corners.m_Min);
            bounds.m_Max = Max(bounds.m_Max, corners.m_Max);
        }
    };
    WalkDrawnSystems(system, isRoot, merge);
}

// ---- Drawing ----

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    // The particle arrays must not be written by the update jobs while read.
    ParticleSystem::SyncJobs();
    // Reset before the early returns, so a draw with no system or no particles reports 0.
    m_LastDrawCalls = 0;
    ParticleSystem* system = GetSystem();
    if (system == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice()->SetMaterialProperties(*m_CustomProperties);
    uint32_t total = 0;
    CalculateTotalParticleCount(total, *system, true);
    if (total == 0)
        return;
    RenderInternal(*system, channels, nullptr, total);
}

// Gathers neighbouring instances as long as their particles fit one chunk; sum counts the
// particles from batchStart up to i. If the limit were 100, counts of 60, 30 and 50 would draw the
// first two together as 90 and start again with the 50.
void ParticleSystemRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    uint32_t sum = 0;
    uint32_t batchStart = 0;
    uint32_t i = 0;
    while (i < data.count)
    {
        ParticleSystemRenderer& renderer = RendererOf(data.instances[i]);
        ParticleSystem* system = renderer.GetSystem();
        // A renderer without a system, or one whose mode makes no quads,
        // stays inside the batch's range and takes no share of its chunk.
        if (system == nullptr || !IsQuadMode(renderer.m_Data.m_RenderMode))
        {
            ++i;
            continue;
        }
        uint32_t count = 0;
        CalculateTotalParticleCount(count, *system, true);
        if (sum + count <= uint32_t(kMaxBillboardParticlesPerChunk))
        {
            sum += count;
            ++i;
            continue;
        }
        // The open batch is drawn without this instance, and i stays where it is: the next pass
        // meets the same instance with a sum of 0, so the loop still moves on.
        if (sum != 0)
        {
            RenderBatch(data.instances + batchStart, i - batchStart, sum, channels);
            sum = 0;
            batchStart = i;
            continue;
        }
        // Past the limit alone: it draws itself in chunks of its own.
        RenderBatch(data.instances + i, 1, count, channels);
        ++i;
        batchStart = i;
    }
    if (batchStart < data.count && sum != 0)
        RenderBatch(data.instances + batchStart, data.count - batchStart, sum, channels);
}

void ParticleSystemRenderer::RenderBatch(const BatchInstanceData* instances, uint32_t count, uint32_t total, const ChannelAssigns& channels)
{
    GfxDevice& device = *GetGfxDevice();
    ParticleSystemRenderer& first = RendererOf(instances[0]);
    // One draw call has one set of properties, so the first instance's apply to the whole batch.
    if (first.m_CustomProperties != nullptr)
        device.SetMaterialProperties(*first.m_CustomProperties);
    if (total > uint32_t(kMaxBillboardParticlesPerChunk))
    {
        // Only a single instance gets here.
        first.m_LastDrawCalls = 0;
        if (ParticleSystem* system = first.GetSystem())
            first.RenderInternal(*system, channels, nullptr, total);
        return;
    }
    // Without a camera there are no size limits to write with: the batch's
    // chunk is not taken, so nothing unwritten is ever drawn.
    CurrentCameraInfo camera;
    if (!GetCurrentCamera(camera))
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(sizeof(ParticleSystemVertex), total * 4, 0, kPrimitiveQuads, &chunk))
        return;
    ParticleSystemVertex* out = static_cast<ParticleSystemVertex*>(chunk.vbPtr);
    // Counts particles, not vertices: after a share of 60 the next one starts at vertex 240.
    uint32_t offset = 0;
    uint32_t systems = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        ParticleSystemRenderer& renderer = RendererOf(instances[i]);
        ParticleSystem* system = renderer.GetSystem();
        if (system == nullptr || !IsQuadMode(renderer.m_Data.m_RenderMode))
            continue;
        uint32_t n = 0;
        CalculateTotalParticleCount(n, *system, true);
        // The counts were taken in the same frame after the jobs: they cannot
        // have grown, but a share is never written past the chunk.
        n = std::min(n, total - offset);
        if (n == 0)
            continue;
        renderer.RenderInternal(*system, channels, out + size_t(offset) * 4, n);
        offset += n;
        ++systems;
    }
    vbo.ReleaseChunk(chunk, offset * 4, 0);
    // The quads are already written in world space, which lets systems with different transforms
    // share one draw.
    device.SetWorldMatrix(Matrix4x4f::identity);
    vbo.DrawChunk(chunk, channels, BillboardDeclaration(channels));
    // Two triangles and four vertices a particle: 90 particles count as 180 and 360. A single
    // system is no batch and is left out of this count.
    if (systems >= 2)
        device.AddBatchingStats(static_cast<int>(offset * 2), static_cast<int>(offset * 4), static_cast<int>(systems));
    s_RenderStats.Add(offset, systems);
}

void ParticleSystemRenderer::CombineParticleBuffersRec(size_t& offset, ParticleSystemParticles& destination,
                                                       ParticleSystemParticlesTempData& temp, ParticleSystem& system, bool isRoot,
                                                       bool copyAxes) const
{
    auto combine = [&](ParticleSystem& s) {
        const ParticleSystemParticles& source = s.GetParticles();
        // The subtraction is unsigned, so offset must not pass the destination's size; it cannot,
        // because it grows by n alone.
        const size_t n = std::min(source.array_size(), destination.array_size() - offset);
        if (n == 0)
            return;
        // A partial copy (never expected: the counts are of this frame) would
        // need a source of n particles; take none rather than read past.
        if (n != source.array_size())
            return;
        destination.array_merge_preallocated(source, offset, copyAxes, false);
        // Local-space particles are drawn in the world with the others.
        if (s.GetReadOnlyState().moveWithTransform)
        {
            const Matrix4x4f& m = s.GetLocalToWorldMatrix();
            for (size_t i = offset; i < offset + n; ++i)
            {
                // Positions take the translation too, while velocities and axes are directions and
                // take the rest of the matrix alone.
                destination.position[i] = m.MultiplyPoint3(destination.position[i]);
                destination.velocity[i] = m.MultiplyVector3(destination.velocity[i]);
                destination.animatedVelocity[i] = m.MultiplyVector3(destination.animatedVelocity[i]);
                if (destination.usesAxisOfRotation)
                    destination.axisOfRotation[i] = m.MultiplyVector3(destination.axisOfRotation[i]);
            }
        }
        // Run per source on its own range, since each system has its own module settings: systems
        // of 100 and 20 particles fill 0 to 99 and 100 to 119.
        ParticleSystem::UpdateModulesNonIncremental(s, destination, temp, offset, offset + n);
        offset += n;
    };
    WalkDrawnSystems(system, isRoot, combine);
}

void ParticleSystemRenderer::RenderInternal(ParticleSystem& system, const ChannelAssigns& channels, ParticleSystemVertex* out, uint32_t total)
{
    GfxDevice& device = *GetGfxDevice();
    const int mode = m_Data.m_RenderMode;
    const bool meshMode = mode == kRenderMesh;
    CurrentCameraInfo camera;
    // Has to be set before the call: it asks for the width that the size limits below are made
    // from.
    camera.wantFarPlaneWorldWidth = true;
    const bool hasCamera = GetCurrentCamera(camera);
    // A batched share is always written: with nothing to draw, degenerate quads.
    if (!hasCamera || !(IsQuadMode(mode) || meshMode))
    {
        if (out != nullptr)
            std::memset(static_cast<void*>(out), 0, size_t(total) * 4 * sizeof(ParticleSystemVertex));
        return;
    }
    const Matrix4x4f view = device.GetViewMatrix();
    ParticleSystemParticles* particles = &system.GetParticles();
    size_t count = particles->array_size();
    // True when descendants add particles. With 100 in the root and 20 below, total is 120 and the
    // systems are merged; with none below, the root's own arrays are drawn without a copy.
    const bool combined = count < total;
    ParticleSystemParticles combinedParticles;
    void* block = nullptr;
    // Without the memory for the draw's scratch the frame goes on: this draw
    // writes degenerate quads into its share and draws nothing.
    auto degenerate = [out, total] {
        if (out != nullptr)
            std::memset(static_cast<void*>(out), 0, size_t(total) * 4 * sizeof(ParticleSystemVertex));
    };
    if (combined)
    {
        block = VEZOD_MALLOC_ALIGNED(kMemTempAlloc, size_t(total) * ParticleSystemParticles::GetParticleSize(), 16);
        if (block == nullptr)
            return degenerate();
        // Set before array_assign_external, which lays out regions just for the arrays already in
        // use.
        combinedParticles.usesAxisOfRotation = meshMode;
        combinedParticles.array_assign_external(block, total);
        particles = &combinedParticles;
        count = total;
    }
    if (meshMode)
        SetUsesAxisOfRotationRec(system, true);
    const bool localSpace = system.GetReadOnlyState().moveWithTransform;
    // Merged particles are already in the world, so their matrix is identity; a lone local-space
    // system is taken there by its own matrix.
    const Matrix4x4f& localToWorld = !combined && localSpace ? system.GetLocalToWorldMatrix() : Matrix4x4f::identity;

    ParticleSystemParticlesTempData temp;
    temp.color = TempArray<ColorRGBA32>(count);
    temp.size = TempArray<float>(count);
    temp.particleCount = static_cast<int32_t>(count);
    auto release = [&] {
        FreeTemp(temp.color);
        FreeTemp(temp.size);
        FreeTemp(temp.sheetIndex);
        // The combined storage lies over the block: its arrays are let go first.
        if (combined)
        {
            combinedParticles.array_assign_external(nullptr, 0);
            FreeTemp(block);
        }
    };
    if (temp.color == nullptr || temp.size == nullptr)
    {
        release();
        return degenerate();
    }
    if (combined)
    {
        size_t offset = 0;
        CombineParticleBuffersRec(offset, combinedParticles, temp, system, true, meshMode);
        // Fewer particles than counted: draw the ones copied, never unwritten
        // records (the rest of a batched share stays degenerate).
        if (offset < count)
        {
            if (out != nullptr)
                std::memset(static_cast<void*>(out + offset * 4), 0, (count - offset) * 4 * sizeof(ParticleSystemVertex));
            count = offset;
            combinedParticles.array_resize(count);
        }
        // The scratch values were computed during merging, so they have to be moved along with the
        // particles.
        if (m_Data.m_SortMode != kSortNone)
            Sort(view, combinedParticles, m_Data.m_SortMode, &temp, true);
    }
    else
    {
        // Sheet frames are used for a lone system alone; a merged draw leaves the pointer null,
        // and m_UsesSheetIndex is then false.
        if (system.GetUVModule().GetEnabled())
        {
            temp.sheetIndex = TempArray<float>(count);
            if (temp.sheetIndex == nullptr)
            {
                release();
                return degenerate();
            }
            std::fill(temp.sheetIndex, temp.sheetIndex + count, 0.0f);
        }
        if (m_Data.m_SortMode != kSortNone)
        {
            Matrix4x4f sortMatrix;
            // The particles may be in local space here, so the sort goes through local-to-world
            // and then view; merged ones need just the view.
            MultiplyMatrices3x4(view, localToWorld, sortMatrix);
            Sort(sortMatrix, *particles, m_Data.m_SortMode, nullptr, false);
        }
        // Sorted before the render-time values are computed, so they need not move.
        ParticleSystem::UpdateModulesNonIncremental(system, *particles, temp, 0, count);
    }

    ParticleSystemGeomConstInputData constants;
    constants.SetMatrices(view, localToWorld);
    const float farWidth = camera.farPlaneWorldWidth;
    // An orthographic view is equally wide at each depth, so the limit is one size: width 20 and
    // maximum 0.5 give 10.
    if (camera.orthographic)
    {
        constants.m_MaxOrthoSize = farWidth * m_Data.m_MaxParticleSize;
        constants.m_MaxPlaneScale = 0.0f;
    }
    else
    {
        // In perspective the limit grows with depth, which is negative in front of the camera. Far
        // width 200, maximum 0.5 and far clip 100 give -1, so at depth -10 the limit is 10, half
        // of the 20 units visible there.
        constants.m_MaxPlaneScale = -farWidth * m_Data.m_MaxParticleSize / camera.farClip;
        constants.m_MaxOrthoSize = 0.0f;
    }
    constants.m_CameraVelocity = view.MultiplyVector3(camera.velocity);
    int tilesX = 1, tilesY = 1;
    system.GetNumTiles(tilesX, tilesY);
    constants.SetTiles(tilesX, tilesY);
    constants.SetSpansAndNormals(mode, m_Data.m_NormalDirection);
    constants.m_UsesSheetIndex = temp.sheetIndex != nullptr;

    // Merging may have copied nothing; the empty branch still leads to release().
    if (count == 0)
    {
    }
    else if (meshMode)
        RenderMeshParticles(constants, *particles, temp, channels);
    else if (out != nullptr)
        GenerateParticleGeometry(mode, out, constants, m_Data, *particles, temp, 0, count);
    else
    {
        VertexDeclaration* declaration = BillboardDeclaration(channels);
        device.SetWorldMatrix(Matrix4x4f::identity);
        DynamicVBO& vbo = device.GetDynamicVBO();
        // Each pass writes particles start to start + n into a chunk of its own. With an assumed
        // limit of 100, 250 particles go out as 100, 100 and 50.
        for (size_t start = 0; start < count; start += kMaxBillboardParticlesPerChunk)
        {
            const size_t n = std::min(count - start, size_t(kMaxBillboardParticlesPerChunk));
            DynamicVBOChunkHandle chunk;
            if (!vbo.GetChunk(sizeof(ParticleSystemVertex), static_cast<uint32_t>(n * 4), 0, kPrimitiveQuads, &chunk))
                break;
            GenerateParticleGeometry(mode, static_cast<ParticleSystemVertex*>(chunk.vbPtr), constants, m_Data, *particles, temp, start,
                                     start + n);
            vbo.ReleaseChunk(chunk, static_cast<uint32_t>(n * 4), 0);
            vbo.DrawChunk(chunk, channels, declaration);
            ++m_LastDrawCalls;
            s_RenderStats.Add(static_cast<uint32_t>(n), 1);
        }
    }
    release();
}

void ParticleSystemRenderer::RenderMeshParticles(const ParticleSystemGeomConstInputData& constants, const ParticleSystemParticles& particles,
                                                 const ParticleSystemParticlesTempData& temp, const ChannelAssigns& channels)
{
    const uint32_t passChannels = channels.GetSourceMap();
    ParticleMeshData meshes[kMaxMeshes];
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    int uvCount = 0;
    int n = 0;
    // Stops at the first entry that cannot be drawn, so meshes[0] to meshes[n - 1] have no gaps
    // and a particle's mesh is chosen among n.
    for (; n < kMaxMeshes; ++n)
    {
        Mesh* mesh = m_CachedMesh[n];
        const dynamic_array<uint16_t>& indices = m_CachedIndexBuffer[n];
        ParticleMeshSource source;
        // The alive test comes first, because HasVertexData and GetParticleMeshSource follow the
        // mesh pointer, which may be null or stale until that test has passed.
        if (!IsCachedMeshAlive(n) || indices.empty() || !mesh->HasVertexData() || !GetParticleMeshSource(*mesh, source))
            break;
        if (!FillParticleMeshData(source, indices.data(), static_cast<uint32_t>(indices.size()), passChannels, meshes[n], layout, uvCount))
            break;
    }
    if (n == 0)
        return;
    // Built after the loop, once each mesh has raised the layout: with uvs of two and four
    // components the shared format has four.
    const ParticleMeshVertexFormat format = BuildParticleMeshVertexFormat(passChannels, layout, uvCount);
    VertexChannelsInfo info(format.channels);
    MeshVertexFormat* vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    if (vertexFormat == nullptr)
        return;
    VertexDeclaration* declaration = vertexFormat->GetVertexDeclaration(format.channelMask);
    GfxDevice& device = *GetGfxDevice();
    // Unlike the quads, mesh copies are written in the particles' own space and the device applies
    // the matrix.
    device.SetWorldMatrix(constants.m_LocalToWorld);
    DynamicVBO& vbo = device.GetDynamicVBO();
    const size_t count = particles.array_size();
    for (size_t start = 0; start < count;)
    {
        // The index limit is tested before a particle joins, so a chunk may end past it. With 36
        // indices a mesh and vertices to spare, the 889th particle finds 888 * 36 = 31968 and
        // still joins, for 32004 in all.
        const ParticleMeshChunk chunk = CountParticleMeshChunk(meshes, n, particles, start);
        // A chunk that takes no particle would leave start unchanged and the loop without end.
        if (chunk.count == 0)
            break;
        DynamicVBOChunkHandle handle;
        if (!vbo.GetChunk(format.stride, chunk.vertexCount, chunk.indexCount, kPrimitiveTriangles, &handle))
            break;
        if (!WriteParticleMeshChunk(meshes, n, format, constants, particles, temp, start, chunk, static_cast<uint8_t*>(handle.vbPtr),
                                    handle.ibPtr))
        {
            vbo.ReleaseChunk(handle, 0, 0);
            break;
        }
        vbo.ReleaseChunk(handle, chunk.vertexCount, chunk.indexCount);
        vbo.DrawChunk(handle, channels, declaration);
        ++m_LastDrawCalls;
        s_RenderStats.Add(static_cast<uint32_t>(chunk.count), 1);
        start += chunk.count;
    }
}
