/*
 * Keeps a mesh's reference-counted payload and what is derived from it in step. The edits go
 * through UnshareMeshData before they write, so a payload shared with an instance is copied first;
 * afterwards they drop or flag what the old data produced, such as bone boxes, skin caches and
 * collision meshes. Loading cooks collision meshes on the loading thread, then AwakeFromLoad
 * uploads the mesh and takes its ID. MainThreadCleanup undoes this and leaves m_SharedData null,
 * so no payload method may run after it.
 */
#include "Runtime/Meshes/Mesh/Mesh.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Misc/UniqueIDGenerator.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Mesh, kObjectClassFlagsNone)

void RegisterClass_Mesh()
{
    RegisterInitializeClassCallback(kMeshClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_MeshRegistration(kMeshClassID, RegisterClass_Mesh);

// ---- Mesh IDs ----

namespace
{
    // The small unique index every awakened mesh carries (mesh renderers report
    // it). One generator for the process, made and destroyed by the runtime's
    // ordered initialisers; meshes take and return IDs only while it exists.
    UniqueIDGenerator* s_MeshIDGenerator = nullptr;

    RegisterRuntimeInitializeAndCleanup s_MeshIDGeneratorRegistration(&Mesh::InitializeMeshIDGenerator, &Mesh::CleanupMeshIDGenerator, 0);
}

void Mesh::InitializeMeshIDGenerator(void*)
{
    // A second call keeps the existing generator, and with it the record of IDs already handed
    // out.
    if (s_MeshIDGenerator == nullptr)
        s_MeshIDGenerator = VEZOD_NEW(UniqueIDGenerator, kMemResource)(kMemDynamicArray);
}

void Mesh::CleanupMeshIDGenerator(void*)
{
    if (s_MeshIDGenerator == nullptr)
        return;
    s_MeshIDGenerator->Cleanup();
    VEZOD_DELETE(s_MeshIDGenerator, kMemResource);
}

// ---- Life ----

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_SharedData(VEZOD_NEW(SharedMeshData, kMemVertexData)()),
      m_VertexFormat(nullptr),
      m_MeshCompression(0),
      m_IsReadable(true),
      m_KeepVertices(false),
      m_KeepIndices(false),
      m_Flags(kVerticesDirty | kIndicesDirty),
      m_LocalAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
      m_BoneNameHashes(kMemVertexData),
      m_CachedBonesAABB(kMemVertexData),
      m_RootBoneNameHash(0),
      m_MaxBoneIndex(-1),
      m_SkinSourceBuffers(),
      m_BoneBoundsErrorLogged(false),
      m_MeshUsageFlags(0),
      m_MeshID(0),
      m_ObjectUsers(this),
      m_OwnerInstanceID(0)
{
    // A new mesh has one empty submesh, the same state Clear leaves behind.
    if (m_SharedData != nullptr)
        m_SharedData->m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    m_CollisionMesh.Cleanup();
    InvalidateGpuSkinSourceBuffers();
    m_UploadedData.Unload();
    // Null when MainThreadCleanup has already given the reference back; releasing it twice would
    // take away another holder's reference.
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    ThreadedCleanup();
}

void Mesh::ThreadedCleanup()
{
    m_CollisionMesh.Cleanup();
}

void Mesh::MainThreadCleanup()
{
    MessageData data;
    data.SetPointer(this, kMeshClassID);
    // Users hear of the deletion while the payload, GPU data and ID are still in place, so a
    // handler can still read the mesh.
    m_ObjectUsers.SendMessage(kDidDeleteMesh, data);
    m_ObjectUsers.Clear();
    m_CollisionMesh.Cleanup();
    UnloadFromGfxDevice();
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    // 0 means no ID: a mesh that was never awakened returns nothing, and the reset below keeps the
    // same ID from being returned twice.
    if (m_MeshID != 0 && s_MeshIDGenerator != nullptr)
        s_MeshIDGenerator->DestroyPureIndex(m_MeshID);
    m_MeshID = 0;
    Super::MainThreadCleanup();
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CollisionMesh.AwakeFromLoad(mode);
    UploadMeshData(!m_IsReadable);
    // Waking can happen more than once; a mesh that already has an ID keeps it.
    if (m_MeshID == 0 && s_MeshIDGenerator != nullptr)
        m_MeshID = s_MeshIDGenerator->CreatePureIndex();
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_CollisionMesh.AwakeFromLoadThreaded(*this);
}

// ---- Sharing ----

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    // The caller owns this reference and must call Release on the returned pointer, not on
    // m_SharedData, which an edit may have replaced in the meantime.
    m_SharedData->AddRef();
    return m_SharedData;
}

// Copy on write, to be called before the payload is changed. References into *m_SharedData taken
// earlier may belong to the old payload afterwards, so take them after this call.
void Mesh::UnshareMeshData()
{
    // Other holders only ever drop their references, so a count of 1 read here
    // cannot rise behind our back: the payload is ours alone, and their reads
    // are behind us (the check acquires their releases).
    if (m_SharedData->IsUniquelyOwned())
        return;
    SharedMeshData* copy = VEZOD_NEW(SharedMeshData, kMemVertexData)(*m_SharedData);
    // Released only once the copy is made: the other holders may have let go meanwhile, and then
    // this drops the last reference.
    m_SharedData->Release();
    m_SharedData = copy;
}

// ---- Users and messages ----

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    data.SetPointer(this, kMeshClassID);
    m_ObjectUsers.SendMessage(message, data);
}

void Mesh::MarkGeometryChanged()
{
    // The collision handles stay and are only flagged, since colliders may still use them; the
    // bone boxes are simply freed.
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear_dealloc();
}

void Mesh::LogError(const char* message) const
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
}

// ---- Blend shapes and bind poses ----

bool Mesh::SwapBlendShapeData(const BlendShapeData& data)
{
    // Checked against the current vertex count before anything changes, so refused data leaves the
    // mesh, its payload and its users untouched.
    const std::string problem = ValidateBlendShapeData(data, GetVertexCount());
    if (!problem.empty())
    {
        LogError(("Mesh blend shapes refused: " + problem).c_str());
        return false;
    }
    UnshareMeshData();
    // The shapes are copied and the caller's data stays as it was. Passing the mesh's own m_Shapes
    // skips the copy but still validates, drops the boxes and notifies.
    if (&data != &m_Shapes)
        m_Shapes = data;
    // Bone boxes include every shape's deltas.
    m_CachedBonesAABB.clear_dealloc();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* matrices, uint32_t count)
{
    // Null or a count of 0 removes all poses. The bone weights are not touched.
    UnshareMeshData();
    dynamic_array<Matrix4x4f>& poses = m_SharedData->m_Skinning.m_BindPose;
    if (matrices == nullptr || count == 0)
        poses.clear_dealloc();
    else
        poses.assign(matrices, matrices + count);
    // The bone boxes are in bind pose: new poses need new boxes.
    m_CachedBonesAABB.clear_dealloc();
    m_BoneBoundsErrorLogged = false;
}

// ---- Clearing and copies ----

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Read before the buffers are emptied: SetChannelsDirty at the end must name the channels that
    // have just gone, which could no longer be asked for there.
    const uint32_t previousChannels = GetAvailableChannels();
    SharedMeshData& data = *m_SharedData;
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    ClearBlendShapes(m_Shapes);
    data.m_IndexBuffer.clear_dealloc();
    if (data.m_VertexData.GetVertexCount() > 0)
    {
        // Keeping the layout leaves zero vertices with the same streams and channels, ready to be
        // refilled. Otherwise a default VertexData is swapped in, and the old buffer is freed when
        // the local goes out of scope.
        if (keepVertexLayout)
            data.m_VertexData.Resize(0, 0, 0, data.m_VertexData.GetStreamsLayout(), data.m_VertexData.GetChannelsLayout());
        else
        {
            VertexData empty;
            data.m_VertexData.Swap(empty);
            m_Flags |= kVerticesDirty;
        }
    }
    // Only the per-vertex weights go; the bind poses stay.
    data.m_Skinning.m_Skin.clear_dealloc();
    m_Flags &= ~kVertexColorsSwizzled;
    ClearSkinCache();
    SetChannelsDirty(previousChannels, true);
}

// Gives this mesh the vertex count, channels and layout of in and returns the storage for the
// caller to fill; no vertex values are copied. The caller must hold a reference to the payload
// that owns in, because unsharing may drop this mesh's own.
VertexData& Mesh::TakeVertexLayout(const VertexData& in)
{
    UnshareMeshData();
    VertexData& out = m_SharedData->m_VertexData;
    const uint32_t channels = in.GetChannelMask();
    // The third argument is the channels out has and in lacks: with out at binary 1011 and in at
    // 0011 it is 1000.
    out.Resize(in.GetVertexCount(), channels, out.GetChannelMask() & ~channels, in.GetStreamsLayout(), in.GetChannelsLayout());
    return out;
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // The source's payload is read while ours may be replaced; a reference keeps
    // it alive also when the source is this mesh.
    SharedMeshData* from = const_cast<Mesh&>(source).AcquireSharedMeshData();
    const VertexData& in = from->m_VertexData;
    // If source is this mesh or shares its payload, the reference taken above makes the count at
    // least 2, so unsharing copies and in and out are separate objects.
    VertexData& out = TakeVertexLayout(in);
    SharedMeshData& to = *m_SharedData;
    const uint32_t count = in.GetVertexCount();
    const uint32_t channels = in.GetChannelMask();
    // Same layout now: positions, normals and tangents in Float are transformed,
    // every other channel (and those in other formats) is copied as it is.
    auto isFloat = [&in](ShaderChannel channel, int dimension) {
        // A larger dimension also qualifies: a four-component position has its first three moved
        // and keeps the fourth.
        const ChannelInfo& info = in.GetChannel(channel);
        return info.format == kChannelFormatFloat && info.dimension >= dimension;
    };
    uint32_t transformedChannels = 0;
    if (isFloat(kShaderChannelVertex, 3))
        transformedChannels |= kShaderChannelMaskVertex;
    if (isFloat(kShaderChannelNormal, 3))
        transformedChannels |= kShaderChannelMaskNormal;
    if (isFloat(kShaderChannelTangent, 4))
        transformedChannels |= kShaderChannelMaskTangent;
    transformedChannels &= channels;
    // Everything first, so components the transforms leave alone (a fourth
    // position component, the tangent's sign) come over too.
    CopyVertexDataChannels(count, channels, in, out);

    // Normals need the inverse transpose to stay perpendicular under uneven scale. With x scaled
    // by 2, the surface direction (1,-1,0) becomes (2,-1,0) and the normal (1,1,0) becomes
    // (0.5,1,0): the dot product is still 0.
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    // Tangents lie in the surface, so they turn with the matrix itself.
    const Matrix3x3f tangentMatrix(matrix);
    auto normalized = [](const Vector3f& v) {
        // Vectors too short to give a direction become zero instead of being divided by a length
        // near 0.
        const float length = Magnitude(v);
        return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
    };
    auto transform = [&](ShaderChannel channel, size_t bytes, auto&& change) {
        const uint8_t* source = in.GetChannelDataPtr(channel);
        uint8_t* destination = out.GetChannelDataPtr(channel);
        if (!(transformedChannels & (1u << channel)) || source == nullptr || destination == nullptr)
            return;
        const uint32_t sourceStride = in.GetChannelStride(channel);
        const uint32_t destinationStride = out.GetChannelStride(channel);
        for (uint32_t v = 0; v < count; ++v)
        {
            // Copying through a local array avoids assuming that vertex data is aligned for
            // floats. With 12 bytes value[3] is never set, so change must not use it; with 16 it
            // carries the tangent's sign through unchanged.
            float value[4];
            memcpy(value, source + size_t(v) * sourceStride, bytes);
            change(value);
            memcpy(destination + size_t(v) * destinationStride, value, bytes);
        }
    };
    transform(kShaderChannelVertex, 12, [&](float* p) {
        const Vector3f moved = matrix.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
        p[0] = moved.x, p[1] = moved.y, p[2] = moved.z;
    });
    transform(kShaderChannelNormal, 12, [&](float* n) {
        const Vector3f turned = normalized(normalMatrix.MultiplyVector3(Vector3f(n[0], n[1], n[2])));
        n[0] = turned.x, n[1] = turned.y, n[2] = turned.z;
    });
    transform(kShaderChannelTangent, 16, [&](float* t) {
        const Vector3f turned = normalized(tangentMatrix.MultiplyVector3(Vector3f(t[0], t[1], t[2])));
        t[0] = turned.x, t[1] = turned.y, t[2] = turned.z;
    });
    // Blend shapes and bind poses are not taken over.
    if (from != &to)
    {
        to.m_IndexBuffer = from->m_IndexBuffer;
        to.m_SubMeshes = from->m_SubMeshes;
        to.m_Skinning.m_Skin = from->m_Skinning.m_Skin;
    }
    // This flag describes the colour bytes just copied, so it must come from the source; the other
    // flags remain this mesh's own.
    m_Flags = (m_Flags & ~kVertexColorsSwizzled) | (source.m_Flags & kVertexColorsSwizzled);
    // The bounds are taken over as they are: callers that transform a mesh for
    // drawing set the bounds they need themselves.
    m_LocalAABB = source.m_LocalAABB;
    // The last use of in and from: when the source is this mesh, this may free the old payload.
    from->Release();
    m_CollisionMesh.VertexDataHasChanged();
    SetChannelsDirty(channels, true);
    ClearSkinCache();
}

// Builds an unskinned copy whose first stream comes from firstStream and whose other streams come
// from the source. firstStream must hold the vertex count times the stride of stream 0, in the
// source's layout: 100 vertices of 24 bytes need 2400 bytes. With null, stream 0 is not filled
// here.
void Mesh::CopyBakedVertices(const Mesh& source, const uint8_t* firstStream)
{
    // The source's payload is read while ours is rebuilt (the source may be this mesh).
    SharedMeshData* from = const_cast<Mesh&>(source).AcquireSharedMeshData();
    SetBoneWeights(nullptr, 0);
    const VertexData& in = from->m_VertexData;
    VertexData& out = TakeVertexLayout(in);
    SharedMeshData& to = *m_SharedData;
    const uint32_t count = in.GetVertexCount();
    const uint32_t channels = in.GetChannelMask();
    // Channels in stream 0 are left out because the block copy below supplies them.
    CopyVertexDataChannels(count, channels & ~in.GetStream(0).channelMask, in, out);
    if (uint8_t* stream = out.GetStreamDataPtr(0))
        if (firstStream != nullptr)
            memcpy(stream, firstStream, size_t(count) * out.GetStream(0).stride);
    if (from != &to)
    {
        to.m_IndexBuffer = from->m_IndexBuffer;
        to.m_SubMeshes = from->m_SubMeshes;
    }
    m_Flags = (m_Flags & ~kVertexColorsSwizzled) | (source.m_Flags & kVertexColorsSwizzled);
    from->Release();
    m_CollisionMesh.VertexDataHasChanged();
    SetChannelsDirty(kShaderChannelMaskAll, true);
}

Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    // The owner's ID marks the mesh as its private instance, so asking again with that instance
    // returns it without another copy.
    if (mesh != nullptr && mesh->m_OwnerInstanceID == owner.GetInstanceID())
        return mesh;
    // The error is only logged; the instance is still made.
    if (!IsWorldPlaying())
        DebugStringToFile("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use "
                          "MeshFilter.sharedMesh instead.",
                          0, __FILE__, __LINE__, kError, owner.GetInstanceID());
    // With nothing to copy, an empty mesh is itself reset, renamed and given to the owner; only a
    // null one leads to a new object.
    if (mesh == nullptr || !mesh->HasVertexData())
    {
        Mesh* made = mesh;
        if (made == nullptr)
            made = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (made == nullptr)
            return nullptr;
        made->Reset();
        made->SetName(owner.GetName());
        made->m_OwnerInstanceID = owner.GetInstanceID();
        made->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return made;
    }
    Mesh* copy = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    // The copy holds the stored state of the source. It shares the source's
    // payload: the first edit of either mesh gives that mesh a private copy.
    copy->m_SharedData->Release();
    // The payload made by the constructor was dropped above; this takes a reference of the copy's
    // own, which its cleanup will release.
    copy->m_SharedData = mesh->AcquireSharedMeshData();
    copy->m_Shapes = mesh->m_Shapes;
    copy->m_BoneNameHashes = mesh->m_BoneNameHashes;
    copy->m_RootBoneNameHash = mesh->m_RootBoneNameHash;
    copy->m_MeshCompression = mesh->m_MeshCompression;
    copy->m_IsReadable = mesh->m_IsReadable;
    copy->m_KeepVertices = mesh->m_KeepVertices;
    copy->m_KeepIndices = mesh->m_KeepIndices;
    copy->m_LocalAABB = mesh->m_LocalAABB;
    copy->m_MeshUsageFlags = mesh->m_MeshUsageFlags;
    // The dirty flags set by the constructor stay set; only the colour order is taken from the
    // source.
    copy->m_Flags = (copy->m_Flags & ~kVertexColorsSwizzled) | (mesh->m_Flags & kVertexColorsSwizzled);
    copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
    copy->m_OwnerInstanceID = owner.GetInstanceID();
    // Comes last because it uploads by the m_IsReadable copied above, and gives the copy an ID of
    // its own.
    copy->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return copy;
}

// ---- Queries ----

bool Mesh::IsSuitableSizeForDynamicBatching() const
{
    // The limit applies per submesh, not to the total: two submeshes of 300 vertices pass, one of
    // 301 fails. A mesh without submeshes passes.
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
        if (subMesh.vertexCount > 300)
            return false;
    return true;
}

// Finds the nearest texture coordinate set at or below the one asked for: a request for set 2 on a
// mesh with sets 0 and 1 gives set 1. Requests above set 3 start at 3; -1 means no such set, or a
// channel before the first set.
int Mesh::GetPreferredTexCoordChannel(int channel) const
{
    if (channel < kShaderChannelTexCoord0)
        return -1;
    if (channel > kShaderChannelTexCoord3)
        channel = kShaderChannelTexCoord3;
    for (int set = channel; set >= kShaderChannelTexCoord0; --set)
        if (GetAvailableChannels() & (1u << set))
            return set;
    return -1;
}
