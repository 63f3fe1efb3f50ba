/*
 * Collects what one UI element draws and writes it into the instructions it holds in a canvas's
 * store. Setters leave the instructions alone: they change a member, add bits to m_DirtySyncTypes
 * and register the renderer with the canvas manager. SyncDirtyElements later turns those bits into
 * Sync calls, which go through ForEachSelected to the DoSync writers. Changes to the hierarchy or
 * to the number of instructions request a rebuild of the store instead, and AttachToCanvas links
 * the renderer to an instruction. A renderer can hold two instructions, main and pop, which share
 * the mesh, texture, color and clip rectangle but take their materials from separate lists.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
VEZOD_IMPLEMENT_OBJECT_CLASS(CanvasRenderer, kObjectClassSealed)

namespace
{
void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The void pointer becomes an Object* before it is cast down. Casting it straight to
    // CanvasRenderer* would take the address as it is, without adjusting for the base class.
    static_cast<CanvasRenderer*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

void OnCanvasGroupChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(static_cast<Object*>(receiver))->OnCanvasGroupChanged();
}

// A submesh without a material, or a material without a submesh, is not counted. Three submeshes
// with two materials give 2. Both DoSyncMaterials and DoSyncVertexPtr store this result, so the
// count is right whichever of them ran last.
int UsedCount(size_t submeshes, size_t materials)
{
    return static_cast<int>(std::min<size_t>(std::min<size_t>(submeshes, materials), kMaxUISubMeshes));
}

// What the geometry job reads of each channel: the format and the fewest
// components that hold what it reads.
struct ChannelLayout
{
    ShaderChannel channel;
    uint8_t format;
    uint8_t minimumDimension;
};
// The dimensions are minimums but the formats must match exactly: a float texture coordinate with
// four components passes the minimum of two, while one in another format fails whatever its size.
const ChannelLayout kReadLayouts[] = {
    {kShaderChannelVertex, kChannelFormatFloat, 3},    {kShaderChannelNormal, kChannelFormatFloat, 3},
    {kShaderChannelColor, kChannelFormatColor, 4},     {kShaderChannelTexCoord0, kChannelFormatFloat, 2},
    {kShaderChannelTexCoord1, kChannelFormatFloat, 2}, {kShaderChannelTangent, kChannelFormatFloat, 4},
};
}  // namespace

// Returns an empty string when the data can be used, otherwise a phrase that SetMesh puts into its
// error message. Channels the mesh lacks and submeshes without indices pass unchecked.
std::string CheckCanvasMeshData(const SharedMeshData& data)
{
    const VertexDataInfo& vertices = data.m_VertexData;
    for (const ChannelLayout& layout : kReadLayouts)
    {
        const ChannelInfo& channel = vertices.GetChannel(layout.channel);
        if (channel.dimension == 0)
            continue;
        if (channel.format != layout.format || channel.dimension < layout.minimumDimension)
            return Format("its %s channel has %d components of format %d", kShaderChannelNames[layout.channel], channel.dimension, channel.format);
    }
    const uint32_t vertexCount = vertices.GetVertexCount();
    for (size_t s = 0; s < data.m_SubMeshes.size(); ++s)
    {
        const SubMesh& submesh = data.m_SubMeshes[s];
        if (submesh.indexCount == 0)
            continue;
        // Must come before the index loop below, which reads indexCount entries from the buffer
        // and would run past its end on a bad range.
        if (!submesh.FitsIndexBuffer(data.m_IndexBuffer.size()))
            return Format("submesh %d lies outside its index buffer", static_cast<int>(s));
        // The sum is made in 64 bits because it could wrap in 32: a first vertex of 4294967295
        // with a count of 2 would give 1 and pass.
        if (uint64_t(submesh.firstVertex) + submesh.vertexCount > vertexCount)
            return Format("submesh %d names vertices %u to %u of %u", static_cast<int>(s), submesh.firstVertex,
                          submesh.firstVertex + submesh.vertexCount, vertexCount);
        const uint16_t* indices = data.GetIndices(submesh.firstByte);
        for (uint32_t k = 0; k < submesh.indexCount; ++k)
        {
            const uint32_t index = indices[k];
            // Indices count from the start of the vertex buffer, not from firstVertex. With
            // firstVertex 100 and 4 vertices, 100 to 103 pass; 104 fails because 104 - 100 is 4,
            // and 99 fails the first test, which also keeps the subtraction from wrapping.
            if (index < submesh.firstVertex || index - submesh.firstVertex >= submesh.vertexCount)
                return Format("submesh %d uses vertex %u, outside its %u vertices from %u", static_cast<int>(s), index, submesh.vertexCount,
                              submesh.firstVertex);
        }
    }
    return std::string();
}

// ---- Instruction writers ----

void DoSyncMaterials(UIInstruction& instruction, const CanvasRenderer::MaterialList& materials, const dynamic_array<SubMesh>& submeshes,
                     TextureID texture, bool alphaTexture)
{
    // Bounds the writes to the instruction's fixed slots; further materials are dropped. With a
    // shorter list the later slots keep their old IDs, and usedCount keeps those out of the valid
    // range.
    const size_t copied = std::min<size_t>(materials.size(), kMaxUISubMeshes);
    for (size_t i = 0; i < copied; ++i)
        instruction.materials[i] = materials[i].GetInstanceID();
    instruction.usedCount = UsedCount(submeshes.size(), materials.size());
    instruction.texture = texture;
    instruction.alphaTexture = alphaTexture;
}

void DoSyncBounds(UIInstruction& instruction, const MinMaxAABB& bounds)
{
    instruction.localBounds = bounds;
}

void DoSyncCulling(UIInstruction& instruction, bool cull)
{
    instruction.cull = cull;
}

void DoSyncTransform(UIInstruction& instruction, const Matrix4x4f& matrix)
{
    instruction.matrix = matrix;
}

// Derives everything from the localBounds and matrix already in the instruction, so both must be
// current before this runs. As SyncTransform writes the matrix relative to the canvas, the "world"
// box here is in the canvas's space.
void DoSyncWorldRect(UIInstruction& instruction)
{
    MinMaxAABB world;
    TransformAABBSlow(instruction.localBounds, instruction.matrix, world);
    instruction.worldBounds = world;
    MakeOverlapBoxes(world, instruction.boxA, instruction.boxB);
    // Flat means that both z limits lie within 0.001 of the canvas plane. A box from -0.0005 to
    // 0.0005 is flat; an element tilted so that it reaches 0.01 is not.
    instruction.flat = std::fabs(world.m_Min.z) <= 0.001f && std::fabs(world.m_Max.z) <= 0.001f;
}

void DoSyncClipping(UIInstruction& instruction, bool clipping, const Rectf& clipRect)
{
    instruction.clipping = clipping;
    instruction.clipRect = clipRect;
}

void DoSyncDepth(UIInstruction& instruction, int depth)
{
    instruction.depth = depth;
}

void DoSyncVertexPtr(UIInstruction& instruction, const dynamic_array<SubMesh>& submeshes, SharedMeshData* meshData,
                     const CanvasRenderer::MaterialList& materials)
{
    // The instruction owns a reference of its own. The new one is taken before the old one is
    // released because both can be the same mesh: at a count of 1, releasing first would drop the
    // last reference to data still in use.
    if (meshData != nullptr)
        meshData->AddRef();
    if (instruction.meshData != nullptr)
        instruction.meshData->Release();
    instruction.meshData = meshData;
    const size_t copied = std::min<size_t>(submeshes.size(), kMaxUISubMeshes);
    for (size_t i = 0; i < copied; ++i)
        instruction.submeshes[i] = submeshes[i];
    instruction.usedCount = UsedCount(submeshes.size(), materials.size());
}

void DoSyncColor(UIInstruction& instruction, const ColorRGBAf& color)
{
    instruction.color = color;
}

void DoSyncInheritedAlpha(UIInstruction& instruction, float alpha)
{
    instruction.inheritedAlpha = alpha;
}

// ---- The component ----

void RegisterClass_CanvasRenderer()
{
    RegisterInitializeClassCallback(kCanvasRendererClassID, &CanvasRenderer::RegisterClass, &CanvasRenderer::InitializeClass, nullptr,
                                    &CanvasRenderer::CleanupClass);
}

void CanvasRenderer::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kCanvasRendererClassID, kTransformChanged, OnTransformChangedMessage, kTransformChanged.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kCanvasRendererClassID, kCanvasGroupChanged, OnCanvasGroupChangedMessage,
                                              kCanvasGroupChanged.parameterClassId);
}

// Starts detached, with no canvas and nothing dirty. The first writes to an instruction are
// requested by AttachToCanvas.
CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode)
    : Vezod::Component(label, mode), m_Color(1, 1, 1, 1), m_MeshData(nullptr), m_SubMeshes(kMemRenderer), m_Materials(kMemRenderer),
      m_PopMaterials(kMemRenderer), m_TextureIsAlpha8(false), m_DirtySyncTypes(0), m_ShouldCull(false), m_HasRectClipping(false),
      m_ClipRect(0, 0, 0, 0), m_HasPopInstruction(false), m_Canvas(nullptr), m_PotentialVertexCount(0), m_PotentialIndexCount(0),
      m_NextTransformChangedTriggeredByCanvas(false), m_ReportedOversizedMesh(false)
{
    m_Handle.renderer = this;
    m_PopHandle.renderer = this;
}

CanvasRenderer::~CanvasRenderer()
{
    ReleaseMesh();
}

// Adds no fields to those of the base class, so the mesh, materials, texture and color are not
// saved; they have to be given again through the setters.
template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(CanvasRenderer)

void CanvasRenderer::ReleaseMesh()
{
    // Drops the reference that SetMesh acquired. Instructions keep theirs until a vertex sync
    // replaces them. Clearing the pointer afterwards lets the destructor call this again without a
    // second release.
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
}

// Callers set their dirty bits as well; registering alone writes nothing, since SyncDirtyElements
// returns at once when no bit is set. The entry is filed under the current m_Canvas, which matters
// when the canvas changes.
void CanvasRenderer::RegisterDirty()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddDirtyRenderer(m_Canvas, this);
}

// Adds kSyncRebatch, which makes the next sync request new batches. Bits accumulate until that
// sync, so one call here overrides any number of calls to the preserving variant.
void CanvasRenderer::DirtySyncTypeFlag(uint16_t types)
{
    m_DirtySyncTypes |= types | kSyncRebatch;
}

// For changes that leave the existing batches usable. It does not take back a kSyncRebatch that is
// already pending.
void CanvasRenderer::DirtySyncTypeFlagPreservingBatch(uint16_t types)
{
    m_DirtySyncTypes |= types;
}

// ---- Setters ----

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The new data is acquired and checked before the old is touched, so a rejected mesh leaves
    // the previous one in place and marks nothing dirty.
    SharedMeshData* data = nullptr;
    if (mesh != nullptr)
    {
        data = mesh->AcquireSharedMeshData();
        const std::string problem = CheckCanvasMeshData(*data);
        if (!problem.empty())
        {
            // The early return has to give back the reference acquired above, or the data would
            // never be freed.
            data->Release();
            ErrorString(Format("The canvas renderer of '%s' cannot draw the mesh '%s': %s. The mesh is not used.",
                               GetName(), mesh->GetName(), problem.c_str())
                            .c_str());
            return;
        }
    }
    ReleaseMesh();
    m_SubMeshes.clear();
    // Without a mesh the bounds stay in this initial state, and the syncs flagged below carry it
    // to the instructions.
    m_LocalBounds.Init();
    if (data != nullptr)
    {
        // The acquired reference passes to the member, so there is no AddRef here.
        m_MeshData = data;
        const AABB& bounds = mesh->GetBounds();
        // Turns center and half size into corners: center 2 and extent 1 give 1 to 3.
        m_LocalBounds = MinMaxAABB(bounds.GetCenter() - bounds.GetExtent(), bounds.GetCenter() + bounds.GetExtent());
        const int count = mesh->GetSubMeshCount();
        for (int s = 0; s < count; ++s)
        {
            const SubMesh& submesh = mesh->GetSubMesh(s);
            m_SubMeshes.push_back(submesh);
            // Reported once per renderer: the flag stays set for later meshes, which keeps an
            // element whose mesh is set every frame from flooding the log. Submeshes past
            // kMaxUISubMeshes are not tested, as they are not used anyway.
            if (s < kMaxUISubMeshes && submesh.vertexCount > kMaxSubBatchVertices && !m_ReportedOversizedMesh)
            {
                m_ReportedOversizedMesh = true;
                ErrorString(Format("The canvas renderer of '%s' cannot draw submesh %d of the mesh '%s': it has %u vertices, at most %u can be "
                                   "drawn. The submesh is not drawn.",
                                   GetName(), s, mesh->GetName(), submesh.vertexCount, kMaxSubBatchVertices)
                                .c_str());
            }
        }
    }
    // The world rectangle is computed from the local bounds, so it has to be refreshed along with
    // them.
    DirtySyncTypeFlag(kSyncVertexPtr | kSyncBounds | kSyncWorldRect);
    RegisterDirty();
}

void CanvasRenderer::SetMaterialCount(int count)
{
    if (count < 0)
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    if (static_cast<size_t>(count) == m_Materials.size())
        return;
    // New slots start as null references. If the resize fails, nothing is marked dirty.
    if (!m_Materials.resize_initialized(static_cast<size_t>(count), PPtr<Vezod::Material>()))
        return;
    DirtySyncTypeFlag(kSyncMaterial);
    RegisterDirty();
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    if (count < 0)
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    if (static_cast<size_t>(count) == m_PopMaterials.size())
        return;
    if (!m_PopMaterials.resize_initialized(static_cast<size_t>(count), PPtr<Vezod::Material>()))
        return;
    // The same bit serves both lists, because SyncMaterial picks the list that belongs to each
    // instruction.
    DirtySyncTypeFlag(kSyncMaterial);
    RegisterDirty();
}

// Returns whether the slot changed, so that callers can skip the sync when the material is the
// same; an index out of range also returns false.
bool CanvasRenderer::SetMaterialNoSync(Vezod::Material* material, int index, MaterialList& list)
{
    // The unsigned cast covers negative indices too: -1 becomes 4294967295 and fails the range
    // test.
    if (static_cast<unsigned>(index) >= list.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return false;
    }
    Vezod::Material* old = list[index];
    list[index] = PPtr<Vezod::Material>(material);
    return old != material;
}

void CanvasRenderer::SetMaterial(Vezod::Material* material, int index)
{
    if (!SetMaterialNoSync(material, index, m_Materials))
        return;
    DirtySyncTypeFlag(kSyncMaterial);
    RegisterDirty();
}

void CanvasRenderer::SetPopMaterial(Vezod::Material* material, int index)
{
    if (!SetMaterialNoSync(material, index, m_PopMaterials))
        return;
    DirtySyncTypeFlag(kSyncMaterial);
    RegisterDirty();
}

Vezod::Material* CanvasRenderer::GetMaterial(int index) const
{
    // An index out of range gives null without an error, unlike in SetMaterial, so callers can
    // probe slots.
    return static_cast<unsigned>(index) < m_Materials.size() ? static_cast<Vezod::Material*>(m_Materials[index]) : nullptr;
}

Vezod::Material* CanvasRenderer::GetPopMaterial(int index) const
{
    return static_cast<unsigned>(index) < m_PopMaterials.size() ? static_cast<Vezod::Material*>(m_PopMaterials[index]) : nullptr;
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const TextureID id = texture != nullptr ? texture->GetTextureID() : TextureID();
    // The class is tested before the cast, since only a Texture2D has the data format asked for
    // here. Other textures count as not alpha-only.
    const bool alpha8 = texture != nullptr && texture->GetClassID() == kTexture2DClassID &&
                        static_cast<Texture2D*>(texture)->GetDataFormat() == kTexFormatAlpha8;
    // The alpha flag is compared as well as the ID, as the same texture can come back with another
    // format.
    if (id == m_Texture && alpha8 == m_TextureIsAlpha8)
        return;
    m_Texture = id;
    m_TextureIsAlpha8 = alpha8;
    // The texture travels with the materials: DoSyncMaterials writes both.
    DirtySyncTypeFlag(kSyncMaterial);
    RegisterDirty();
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    if (color.r != m_Color.r || color.g != m_Color.g || color.b != m_Color.b || color.a != m_Color.a)
        m_Color = color;
    DirtySyncTypeFlag(kSyncColor);
    RegisterDirty();
}

void CanvasRenderer::SetShouldCull(bool cull)
{
    if (cull == m_ShouldCull)
        return;
    m_ShouldCull = cull;
    DirtySyncTypeFlag(kSyncCulling);
    RegisterDirty();
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // m_HasRectClipping is tested first because DisableRectClipping leaves the old rectangle in
    // m_ClipRect. Enabling the same rectangle again after a disable must still sync.
    if (m_HasRectClipping && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.width == rect.width && m_ClipRect.height == rect.height)
        return;
    m_HasRectClipping = true;
    m_ClipRect = rect;
    DirtySyncTypeFlag(kSyncClipRect);
    RegisterDirty();
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_HasRectClipping)
        return;
    m_HasRectClipping = false;
    DirtySyncTypeFlag(kSyncClipRect);
    RegisterDirty();
}

void CanvasRenderer::SetHasPopInstruction(bool hasPop)
{
    if (hasPop == m_HasPopInstruction)
        return;
    m_HasPopInstruction = hasPop;
    // Adding or removing the pop instruction changes the store's layout, which a sync cannot do,
    // so a rebuild is requested. Without a canvas the choice is just remembered.
    if (m_Canvas != nullptr)
        m_Canvas->SetDirtyFlags(kCanvasDataRebuild);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1, 1, 1, 1);
    if (!m_Materials.empty())
    {
        m_Materials.clear();
        DirtySyncTypeFlag(kSyncMaterial);
    }
    if (m_Texture.IsValid() || m_TextureIsAlpha8)
    {
        m_Texture = TextureID();
        m_TextureIsAlpha8 = false;
        DirtySyncTypeFlag(kSyncMaterial);
    }
    // kSyncWhileInactive lets this sync through on an inactive object. Otherwise its instructions
    // would hold on to the released mesh until the object became active again. The cull flag, the
    // clipping and the pop materials keep their values.
    DirtySyncTypeFlag(kSyncWhileInactive | kSyncColor | kSyncVertexPtr | kSyncMaterial | kSyncBounds | kSyncWorldRect);
    RegisterDirty();
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    // The alpha is not computed here but in SyncInheritedAlpha, so several group changes before a
    // sync cost one calculation.
    DirtySyncTypeFlag(kSyncInheritedAlpha);
    RegisterDirty();
}

// ---- The canvas link ----

void CanvasRenderer::AttachToCanvas(Canvas* canvas, InstructionType type)
{
    if (canvas == nullptr)
        return;
    m_Canvas = canvas;
    AddCanvasRendererToCanvas(type == kInstructionMain ? m_Handle : m_PopHandle, canvas->GetCanvasData());
    // Forgets what this renderer had added to the totals, so the next UpdatePotentialMeshCounts
    // adds its full counts. With an old count of 4 left in place, a mesh of 4 vertices would look
    // unchanged and add nothing to a total that was reset.
    m_PotentialVertexCount = 0;
    m_PotentialIndexCount = 0;
    DirtySyncTypeFlag(0x3ff);
    RegisterDirty();
}

CanvasRenderer::SyncFlag CanvasRenderer::GetSyncFlag() const
{
    return static_cast<SyncFlag>((m_Handle.IsAttached() ? kSyncFlagMain : 0) | (m_PopHandle.IsAttached() ? kSyncFlagPop : 0));
}

// Finds the instruction by index on each use instead of keeping a pointer, which would dangle if
// the store's array moved. Null means detached or an index outside the array.
UIInstruction* CanvasRenderer::InstructionOf(const CanvasHandle& handle) const
{
    if (!handle.IsAttached() || handle.instructionIndex < 0 || static_cast<size_t>(handle.instructionIndex) >= handle.canvasData->instructions.size())
        return nullptr;
    return &handle.canvasData->instructions[handle.instructionIndex];
}

void CanvasRenderer::FlagRebatch(const CanvasHandle& handle)
{
    if (handle.IsAttached())
        handle.canvasData->flags |= kCanvasDataRebatch;
}

// Gives the writer each selected instruction with its own handle and material list. A selected
// handle without a valid instruction is skipped.
template<class Writer>
void CanvasRenderer::ForEachSelected(SyncFlag flag, Writer writer)
{
    if (flag & kSyncFlagMain)
    {
        if (UIInstruction* instruction = InstructionOf(m_Handle))
            writer(*instruction, m_Handle, m_Materials);
    }
    if (flag & kSyncFlagPop)
    {
        if (UIInstruction* instruction = InstructionOf(m_PopHandle))
            writer(*instruction, m_PopHandle, m_PopMaterials);
    }
}

// Keeps the canvas's vertex and index totals in step by applying the difference from what this
// renderer added before. A quad of 4 vertices and 6 indices with a pop instruction counts as 8 and
// 12; once culled it wants 0, and 8 and 12 are taken off again.
void CanvasRenderer::UpdatePotentialMeshCounts()
{
    if (m_Canvas == nullptr)
        return;
    int32_t vertices = 0, indices = 0;
    if (!m_ShouldCull)
    {
        const size_t used = std::min<size_t>(m_SubMeshes.size(), kMaxUISubMeshes);
        for (size_t s = 0; s < used; ++s)
        {
            vertices += static_cast<int32_t>(m_SubMeshes[s].vertexCount);
            indices += static_cast<int32_t>(m_SubMeshes[s].indexCount);
        }
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    // The totals only size the batch buffers; a total that a rebuild reset under
    // this renderer's old count stops at 0 rather than wrapping.
    CanvasData& data = m_Canvas->GetCanvasData();
    auto apply = [](uint32_t& total, int32_t& mine, int32_t wanted) {
        // SyncCulling and SyncVertexPtr can both get here in one pass; the second finds its counts
        // already applied.
        if (wanted == mine)
            return;
        // Signed 64-bit arithmetic lets the result go below zero. A total of 100 with a change
        // from 8 to 4 gives 96; a total reset to 0 gives -4, stored as 0.
        const int64_t next = int64_t(total) + wanted - mine;
        total = next < 0 ? 0 : static_cast<uint32_t>(next);
        mine = wanted;
    };
    apply(data.vertexTotal, m_PotentialVertexCount, vertices);
    apply(data.indexTotal, m_PotentialIndexCount, indices);
}

// The depth is the instruction's position in the store, so main and pop get different depths.
void CanvasRenderer::SyncDepth(SyncFlag flag)
{
    ForEachSelected(flag, [](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncDepth(instruction, handle.instructionIndex);
        instruction.changeKind = 2;
        FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncTransform(SyncFlag flag, bool preserveBatch)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? QueryTransform(GetGameObject()) : nullptr;
    // The main handle is needed even when just the pop instruction is selected, because the canvas
    // matrix is read through it.
    if (transform == nullptr || !m_Handle.IsAttached())
        return;
    Matrix4x4f local;
    transform->CalculateTransformMatrix(local);
    Matrix4x4f matrix;
    // Takes the element's matrix into the canvas's space. If the canvas matrix shifts x by -100,
    // an element at x 130 ends up at 30.
    MultiplyMatrices3x4(m_Handle.canvasData->worldToLocal, local, matrix);
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncTransform(instruction, matrix);
        instruction.changeKind = 2;
        if (!preserveBatch)
            FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncCulling(SyncFlag flag)
{
    UpdatePotentialMeshCounts();
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncCulling(instruction, m_ShouldCull);
        FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncVertexPtr(SyncFlag flag)
{
    UpdatePotentialMeshCounts();
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList& materials) {
        DoSyncVertexPtr(instruction, m_SubMeshes, m_MeshData, materials);
        instruction.changeKind = 2;
        FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncBounds(SyncFlag flag)
{
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncBounds(instruction, m_LocalBounds);
        instruction.changeKind = 2;
        FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncWorldRect(SyncFlag flag, bool preserveBatch)
{
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncWorldRect(instruction);
        instruction.changeKind = 2;
        if (!preserveBatch)
            FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncClipRect(SyncFlag flag, bool preserveBatch)
{
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncClipping(instruction, m_HasRectClipping, m_ClipRect);
        instruction.changeKind = 2;
        if (!preserveBatch)
            FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncColor(SyncFlag flag)
{
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncColor(instruction, m_Color);
        instruction.changeKind = 4;
        FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncInheritedAlpha(SyncFlag flag)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? QueryTransform(GetGameObject()) : nullptr;
    const Transform* stop = nullptr;
    // The canvas's own transform is passed as the end of the walk up the hierarchy; without a
    // canvas it is null. An object without a transform gets full alpha.
    if (m_Canvas != nullptr && m_Canvas->GetGameObjectPtr() != nullptr)
        stop = QueryTransform(m_Canvas->GetGameObject());
    const float alpha = transform != nullptr ? CalculateNestedAlpha(transform, stop, 1.0f) : 1.0f;
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList&) {
        DoSyncInheritedAlpha(instruction, alpha);
        instruction.changeKind = 4;
        FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncMaterial(SyncFlag flag)
{
    ForEachSelected(flag, [&](UIInstruction& instruction, const CanvasHandle& handle, const MaterialList& materials) {
        DoSyncMaterials(instruction, materials, m_SubMeshes, m_Texture, m_TextureIsAlpha8);
        instruction.changeKind = 2;
        FlagRebatch(handle);
    });
}

void CanvasRenderer::SyncDirtyElements()
{
    // The early returns leave the bits set, so changes made while detached or inactive are written
    // by a later sync.
    if (!IsAttached() || m_DirtySyncTypes == 0)
        return;
    Vezod::GameObject* owner = GetGameObjectPtr();
    if ((owner == nullptr || !owner->IsActive()) && (m_DirtySyncTypes & kSyncWhileInactive) == 0)
        return;
    const SyncFlag flag = GetSyncFlag();
    const uint16_t types = m_DirtySyncTypes;
    // True when all pending changes came through the preserving variant. Just the transform, world
    // rectangle and clip writers honor it; the others request new batches regardless.
    const bool preserveBatch = (types & kSyncRebatch) == 0;
    if (types & kSyncDepth)
        SyncDepth(flag);
    if (types & kSyncTransform)
        SyncTransform(flag, preserveBatch);
    if (types & kSyncCulling)
        SyncCulling(flag);
    if (types & kSyncVertexPtr)
        SyncVertexPtr(flag);
    if (types & kSyncBounds)
        SyncBounds(flag);
    // Has to follow the transform and bounds syncs, whose results it reads. For bounds of 0 to 10
    // and an element just moved to x 50, running it earlier would store 0 to 10 instead of 50 to
    // 60.
    if (types & kSyncWorldRect)
        SyncWorldRect(flag, preserveBatch);
    if (types & kSyncClipRect)
        SyncClipRect(flag, preserveBatch);
    if (types & kSyncColor)
        SyncColor(flag);
    if (types & kSyncInheritedAlpha)
        SyncInheritedAlpha(flag);
    if (types & kSyncMaterial)
        SyncMaterial(flag);
    // Also clears kSyncRebatch and kSyncWhileInactive, so both hold for a single sync.
    m_DirtySyncTypes = 0;
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    // Describes the canvas before any reparenting below. The later pixel-perfect test asks again
    // because m_Canvas may have changed by then.
    const bool canvasPixelPerfect = m_Canvas != nullptr && m_Canvas->GetRenderMode() != Canvas::World && m_Canvas->GetPixelPerfect();
    if (m_NextTransformChangedTriggeredByCanvas)
    {
        // The mark covers one message and is used up even if the mask then sends the change down
        // the normal path.
        m_NextTransformChangedTriggeredByCanvas = false;
        // A move that came down from an ancestor is written without new batches. Pixel-perfect
        // screen canvases are excluded and take the full path.
        if ((mask & Transform::kChangeFromAncestor) != 0 && !canvasPixelPerfect)
        {
            DirtySyncTypeFlagPreservingBatch(kSyncTransform | kSyncWorldRect | kSyncClipRect);
            RegisterDirty();
            return;
        }
    }
    if (mask & Transform::kChangeParent)
    {
        // Must run before m_Canvas is reassigned: the dirty sets are kept per canvas, and a
        // removal under the new one would leave this renderer in the old canvas's set.
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveDirtyRenderer(m_Canvas, this);
        m_Canvas = GetGameObjectPtr() != nullptr ? FindCanvasAbove(GetGameObject()) : nullptr;
        if (m_Canvas != nullptr)
        {
            m_Canvas->SetDirtyFlags(kCanvasDataRebuild);
            // The handle still points into the old canvas's store after the move, so that store is
            // rebuilt as well as the new one.
            if (IsAttached() && m_Handle.canvasData != &m_Canvas->GetCanvasData())
                m_Handle.canvasData->flags |= kCanvasDataRebuild;
            MarkParentCanvasDirtyAsNeeded(m_Canvas);
        }
        else if (IsAttached())
            m_Handle.canvasData->flags |= kCanvasDataRebuild;
    }
    // Reordering siblings changes the order of the instructions, which calls for a rebuild.
    if ((mask & Transform::kChangeSiblingOrder) != 0 && IsAttached())
        m_Handle.canvasData->flags |= kCanvasDataRebuild;
    // On a pixel-perfect screen canvas even a plain move, rotation or scale is announced as a
    // change of rect dimensions, so that components on the object can react to it.
    if ((mask & (Transform::kChangePosition | Transform::kChangeRotation | Transform::kChangeScale)) != 0 && m_Canvas != nullptr &&
        m_Canvas->GetRenderMode() != Canvas::World && m_Canvas->GetPixelPerfect() && GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        GetGameObject().SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
    // With a rebuild of the store pending, no separate sync is queued; AttachToCanvas flags its
    // own when it links the renderer.
    if (IsAttached() && (m_Handle.canvasData->flags & kCanvasDataRebuild) != 0)
        return;
    DirtySyncTypeFlag(kSyncTransform | kSyncWorldRect | kSyncClipRect);
    RegisterDirty();
}

// ---- Life cycle ----

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Vezod::GameObject* owner = GetGameObjectPtr();
    // An object loaded from disk does not look for its canvas here, nor does an inactive or
    // already attached one.
    if (owner == nullptr || !owner->IsActive() || IsAttached() || (mode & kDidLoadFromDisk) != 0)
        return;
    m_Canvas = FindCanvasAbove(*owner);
    if (m_Canvas != nullptr)
    {
        // Nothing is attached at this point. The canvas is asked to rebuild, and the link is made
        // in AttachToCanvas.
        m_Canvas->SetDirtyFlags(kCanvasDataRebuild);
        MarkParentCanvasDirtyAsNeeded(m_Canvas);
    }
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (IsAttached())
        m_Handle.canvasData->flags |= kCanvasDataRebuild;
}

void CanvasRenderer::MainThreadCleanup()
{
    // Both instructions leave the store first. The removal waits for a running batch build, so the
    // build does not lose an instruction it is reading.
    if (m_Handle.IsAttached())
        RemoveCanvasRendererFromCanvas(m_Handle, *m_Handle.canvasData);
    if (m_PopHandle.IsAttached())
        RemoveCanvasRendererFromCanvas(m_PopHandle, *m_PopHandle.canvasData);
    Clear();
    // Has to come after Clear, which registers the renderer as dirty again. In the other order the
    // manager would keep a pointer to a renderer that is going away.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, this);
    Super::MainThreadCleanup();
}
}  // namespace UI
