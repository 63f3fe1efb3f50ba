// The mesh asset (class 43): vertex channels in up to four streams, a 16-bit
// index buffer cut into submeshes of one topology each, bounds, bind poses and
// bone weights, blend shapes, and the device buffers it uploads into.
//
// The geometry lives in a reference-counted payload (SharedMeshData) that jobs
// and the render thread may keep alive while the main thread edits: every edit
// first makes the payload private (UnshareMeshData), then changes it, marks what
// must be uploaded again and tells the mesh's users ("OnDidModifyMesh",
// "OnDidModifyMeshBounds"). A failed edit logs an error and leaves the mesh as it
// was (possibly already holding a private copy).
//
// Everything here runs on the main thread. The file sections: Mesh.cpp (life,
// sharing, users, copies), MeshVertices.cpp (channels), MeshBounds.cpp (bounds
// and normals), MeshIndices.cpp (indices and submeshes), MeshUpload.cpp (device
// buffers and formats), MeshSkin.cpp (bone weights and physics meshes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/Meshes/Strips/TriStripUtility.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh/CollisionMeshData.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

class MeshVertexFormat;
class MessageIdentifier;

// 32-bit index lists handed out by the index queries (kMemTempAlloc).
typedef TempIndexVector<uint32_t> MeshIndexList;

class Mesh : public NamedObject, public RenderableMesh
{
    VEZOD_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // The device buffers of the uploaded data.
    struct UploadedData
    {
        IndexBuffer* indexBuffer = nullptr;
        VertexStreamSource vertexStreams[kMaxVertexStreams];

        UploadedData() = default;
        ~UploadedData() { Unload(); }
        UploadedData(const UploadedData&) = delete;
        UploadedData& operator=(const UploadedData&) = delete;

        void Unload();
        void UnloadIndexBuffer();
        void UnloadVertexStream(int stream);
        // The bytes the device recorded for the buffers.
        size_t GetRuntimeMemorySize() const;
    };

    // Flags of SetIndicesComplex.
    enum SetIndicesFlags : uint32_t
    {
        k16BitIndices = 1,
        kMarkCollisionChanged = 4,
        kDontCopyIndices = 8,             // reserve only: no data, no vertex check
        kDontUpdateRangeAndBounds = 16,   // the range becomes the whole mesh, the bounds the mesh's
        kDontUpdateBounds = 32            // the range is computed, the bounds are not
    };

    // What AppendTriangles found.
    enum AppendTrianglesResult
    {
        kAppendTrianglesOutOfRange,
        kAppendTrianglesNoTriangles,
        kAppendTrianglesDone
    };

    // The most vertices a mesh may hold (16-bit indices).
    static constexpr uint32_t kMaxVertexCount = 65535;

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    // ---- Object ----
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void UnloadFromGfxDevice() override;

    // ---- Sharing ----
    // The payload with one more reference, for a holder that reads it elsewhere.
    SharedMeshData* AcquireSharedMeshData() override;
    // Makes the payload private when another holder references it.
    void UnshareMeshData();
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }

    // ---- Vertex channels (MeshVertices.cpp) ----
    void SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    // Four components: xyz and the binormal sign.
    void SetTangents(const Vector4f* tangents, uint32_t count);
    void SetUv(int uvSet, const float* uvs, int dimension, uint32_t count);
    void SetUv(int uvSet, const Vector2f* uvs, uint32_t count);
    void SetColors(const ColorRGBA32* colors, uint32_t count);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    // Raw bytes of one stream from destinationVertex on; elementSize must be the stride.
    void SetVertexData(const void* data, size_t elementSize, size_t count, size_t destinationVertex, int stream);
    void GetVertexData(void* data, size_t elementSize, size_t count, int stream);
    // The count and channels; added channels take the layout's formats, and
    // reformatChannels convert present channels to them.
    bool ResizeVertices(uint32_t count, uint32_t channels);
    bool ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels, const VertexChannelsLayout& channelsLayout);
    bool ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels, const VertexChannelsLayout& channelsLayout,
                        const VertexStreamsLayout& streamsLayout);
    // These three expect the caller to have unshared the payload.
    bool CreateDefaultFormatChannel(ShaderChannel channel);
    bool CreateCustomFormatChannel(ShaderChannel channel, uint8_t format, uint8_t dimension);
    bool RemoveChannel(ShaderChannel channel);
    void InitChannelsToDefaultValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask);
    // Whole-channel copies into the caller's arrays of GetVertexCount() elements:
    // absent channels come out as zeros, other formats are converted.
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractNormalArray(Vector3f* out) const;
    void ExtractTangentArray(Vector4f* out) const;
    void ExtractUvArray(int uvSet, float* out, int dimension) const;
    void ExtractColorArray(ColorRGBA32* out) const;
    void ExtractColorArray(ColorRGBAf* out) const;
    void GetVertexBufferData(VertexBufferData& out) const;
    const VertexBufferData* GetVertexBufferData() const override;
    // Present channels stay in streams 1-3 and the rest go to stream 0; meshes
    // with bone weights or blend shapes use the skinned hot/cold split.
    VertexStreamsLayout CalculateStreamsLayout() const;
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    // Rebuilds the vertices, bone weights included, in a new order: new vertex
    // i is old vertex oldIndexOfNew[i]. The caller renumbers indices and blend
    // shapes to match.
    void RemapVertices(const uint32_t* oldIndexOfNew, uint32_t newCount);

    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    bool HasVertexData() const { return m_SharedData->m_VertexData.GetDataPtr() != nullptr; }

    // ---- Bounds and normals (MeshBounds.cpp) ----
    void RecalculateBounds();
    void RecalculateSubmeshBounds(int submesh);
    void SetBounds(const AABB& bounds);
    void SetBounds(int submesh, const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateNormals();

    // ---- Indices and submeshes (MeshIndices.cpp) ----
    bool SetIndices(const uint32_t* indices, uint32_t count, int submesh, GfxPrimitiveType topology);
    bool SetIndices(const uint16_t* indices, uint32_t count, int submesh, GfxPrimitiveType topology);
    bool SetIndicesComplex(const void* indices, uint32_t count, int submesh, GfxPrimitiveType topology, uint32_t flags);
    void GetTriangles(MeshIndexList& triangles) const;
    void GetTriangles(MeshIndexList& triangles, int submesh) const;
    AppendTrianglesResult AppendTriangles(MeshIndexList& triangles, int submesh) const;
    void GetIndices(MeshIndexList& indices, int submesh) const;
    bool ExtractTriangle(uint32_t triangle, uint32_t* indices) const;
    const uint16_t* GetSubMeshBuffer16(int submesh) const override;
    void SetSubMeshCount(uint32_t count, bool recalculateBounds = true);
    int GetSubMeshCount() const override { return static_cast<int>(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int submesh) const { return m_SharedData->m_SubMeshes[submesh]; }
    uint32_t GetTotalIndexCount() const { return static_cast<uint32_t>(m_SharedData->m_IndexBuffer.size() / 2); }
    void UpdateSubMeshVertexRange(int submesh);
    // Whether the given indices (or, without any, the mesh's own) are all below count.
    bool ValidateVertexCount(uint32_t count, const uint16_t* indices = nullptr, uint32_t indexCount = 0) const;
    void ByteSwapIndices();
    uint32_t GetPrimitiveCount() const;
    uint32_t CalculateTriangleCount() const;
    // Bit t for every topology t a submesh has.
    uint32_t GetTopologyMask() const;
    bool HasTopology(GfxPrimitiveType topology) const { return (GetTopologyMask() & (1u << topology)) != 0; }

    // ---- Device buffers and formats (MeshUpload.cpp) ----
    // Uploads what is dirty.
    void CreateMesh();
    // Clears the skin caches, adapts formats to the device, uploads, and with
    // markNoLongerReadable frees the CPU data the mesh no longer needs.
    void UploadMeshData(bool markNoLongerReadable);
    void MarkDynamic() { m_Flags |= kIsDynamic; }
    bool GetMeshBuffers(MeshBuffers& buffers, uint32_t wantedChannels, const RenderableMesh* additionalStreams, bool appendStreamsOnly) override;
    DrawBuffersRange GetSubMeshDrawBuffersRange(int submesh, bool tessellating) const override;
    const MeshVertexFormat* GetVertexFormat() const override { return m_VertexFormat; }
    void ReloadToGfxDevice();
    // Every loaded mesh, before a device goes and once a new one is made.
    static void UnloadAllFromGfxDevice();
    static void ReloadAllToGfxDevice();
    // The device reports lost buffers itself; nothing to do here.
    void CheckIfBuffersLost() {}
    void UpdateVertexFormat();
    void SwizzleVertexColorsIfNeeded(bool modifyData);
    void UnswizzleVertexColors(bool modifyData);
    const UploadedData& GetUploadedData() const { return m_UploadedData; }

    // ---- Skinning and physics (MeshSkin.cpp) ----
    const void* GetSkinInfluence(int bonesPerVertex) { return m_SharedData->m_Skinning.GetSkinInfluence(bonesPerVertex); }
    bool SetBoneWeights(const BoneInfluence* influences, uint32_t count);
    const dynamic_array<BoneInfluence>& GetBoneWeights() const { return m_SharedData->m_Skinning.m_Skin; }
    bool VerifyBoneIndices(int boneCount);
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    void ClearSkinCache();
    VertexBuffer* QueryGpuSkinSourceBuffer(int bonesPerVertex);
    void InvalidateGpuSkinSourceBuffers();
    PhysicsModuleMesh* GetSharedPxMesh() { return m_CollisionMesh.GetSharedNxMesh(*this); }
    PhysicsModuleMesh* GetSharedPxConvexMesh() { return m_CollisionMesh.GetSharedNxConvexMesh(*this); }
    void RebuildCollisionTriangles() { m_CollisionMesh.VertexDataHasChanged(); }
    const CollisionMeshData& GetCollisionMesh() const { return m_CollisionMesh; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetMaxBoneIndex() const { return m_MaxBoneIndex; }

    // ---- Blend shapes, bind poses, copies (Mesh.cpp) ----
    // Takes a copy of the data after checking its ranges against the vertices;
    // false, with an error and nothing changed, for data that does not fit.
    bool SwapBlendShapeData(const BlendShapeData& data);
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    void SetBindposes(const Matrix4x4f* matrices, uint32_t count);
    const dynamic_array<Matrix4x4f>& GetBindposes() const { return m_SharedData->m_Skinning.m_BindPose; }
    // Name hashes of the bones, one per bind pose when present, and of the root bone.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, uint32_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // A bake of a skinned mesh: this mesh takes the source's vertices in the
    // source's layouts with firstStream (vertex count x the first stream's
    // stride) as its first stream, the source's indices, submeshes and colour
    // order, and no bone weights.
    void CopyBakedVertices(const Mesh& source, const uint8_t* firstStream);
    // The owner's own copy of the mesh (made on first call; a new mesh when there is none).
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);

    // ---- Users and queries ----
    void AddObjectUser(UserListNode& node) { m_ObjectUsers.AddUser(node); }
    void NotifyObjectUsers(const MessageIdentifier& message);
    bool CanAccessFromScript() const { return m_IsReadable; }
    bool IsSuitableSizeForDynamicBatching() const;
    int GetPreferredTexCoordChannel(int channel) const;
    uint32_t GetMeshID() const { return m_MeshID; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t compression) { m_MeshCompression = compression; }
    bool GetVerticesDirty() const { return (m_Flags & kVerticesDirty) != 0; }
    bool GetIndicesDirty() const { return (m_Flags & kIndicesDirty) != 0; }
    bool GetIsDynamic() const { return (m_Flags & kIsDynamic) != 0; }
    void SetUseBufferLabel(bool use) { m_Flags = use ? (m_Flags | kUseBufferLabel) : (m_Flags & ~kUseBufferLabel); }
    bool GetVertexColorsSwizzled() const { return (m_Flags & kVertexColorsSwizzled) != 0; }

    // The process's mesh IDs (made by the runtime's initialisers).
    static void InitializeMeshIDGenerator(void*);
    static void CleanupMeshIDGenerator(void*);

protected:
    void ThreadedCleanup();

private:
    enum Flags : uint32_t
    {
        kVerticesDirty = 1,
        kIndicesDirty = 2,
        kIsDynamic = 4,
        kUseBufferLabel = 8,
        kVertexColorsSwizzled = 16
    };

    // MeshVertices.cpp
    template<class T>
    bool SetChannelArray(ShaderChannel channel, uint8_t format, uint8_t dimension, const T* data, uint32_t count, const char* name);
    bool ResizeChannel(ShaderChannel channel, uint8_t format, uint8_t dimension);
    void SetVertexColorsSwizzled(bool swizzled);
    void ExtractChannel(ShaderChannel channel, ChannelFormatDimension format, void* out) const;
    bool CheckStreamAccess(int stream, size_t elementSize, const char* function) const;
    // MeshIndices.cpp
    void SetIndexData(int submesh, uint32_t count, const void* indices, GfxPrimitiveType topology, uint32_t flags);
    // MeshBounds.cpp
    void RecalculateSubmeshBoundsInternal(int submesh);
    void NotifyBoundsChanged();
    // MeshUpload.cpp
    void SwapRedAndBlue();
    // MeshTransfer.cpp: what a read left that does not agree ("" when all
    // does), and the empty mesh a failed read leaves.
    std::string ValidateLoadedData() const;
    void ClearLoadedData();
    // Stored meshes of version 5 and older: one array per channel.
    template<class TransferFunction>
    void TransferLegacyVertexArrays(TransferFunction& transfer);
    // Mesh.cpp
    void MarkGeometryChanged();
    // The private payload's vertex block resized to the other block's count,
    // channels and layouts (its contents still to be copied).
    VertexData& TakeVertexLayout(const VertexData& in);
    void LogError(const char* message) const;

    UploadedData m_UploadedData;
    SharedMeshData* m_SharedData;
    MeshVertexFormat* m_VertexFormat;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint32_t m_Flags;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash;
    int m_MaxBoneIndex;   // -1 not computed, -2 a negative index exists
    VertexBuffer* m_SkinSourceBuffers[3];   // for 4, 2 and 1 bones per vertex
    bool m_BoneBoundsErrorLogged;
    CollisionMeshData m_CollisionMesh;
    int m_MeshUsageFlags;
    uint32_t m_MeshID;
    UserList m_ObjectUsers;
    int m_OwnerInstanceID;
    mutable VertexBufferData m_VertexBufferData;
};

// Unnormalised face normals accumulated per vertex, then normalised; a vertex
// no triangle uses, or whose normals cancel, gets (0, 0, 0). Indices at or past
// vertexCount are skipped.
void CalculateNormals(const Vector3f* positions, const uint32_t* triangles, uint32_t vertexCount, uint32_t triangleCount, Vector3f* normals);

// Appends triangle lists of the strip and quad submeshes to the index array (a
// copy of the mesh's indices) and records where each went; a submesh whose run
// does not fit the array is left out, with an error.
void ConvertSubMeshesToTriangles(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);
// Appends the device's default streams for wanted channels the mesh lacks and the
// device needs (kind 1 serves Normal and Tangent, kind 0 the others).
void AddDefaultStreamsToMeshBuffers(MeshBuffers& buffers, uint32_t vertexCount, uint32_t wantedChannels, uint32_t availableChannels);
void AddDefaultStreamsToMeshBuffers(MeshBuffers& buffers, const DrawBuffersRange& range, uint32_t wantedChannels, uint32_t availableChannels);
