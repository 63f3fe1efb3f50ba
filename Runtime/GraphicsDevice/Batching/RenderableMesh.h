// What drawing and batching read from a mesh and from the renderer that draws
// it. The mesh and renderer classes implement these; the graphics layer draws
// through them without knowing those classes.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class VertexDeclaration;
class MaterialPropertyBlock;
class MeshVertexFormat;
class SharedGeometryData;
struct VertexBufferData;

// A mesh's buffers as the device draws them for one set of wanted channels.
struct MeshBuffers
{
    static constexpr int kMaxStreams = 4;

    IndexBuffer* indexBuffer = nullptr;   // null when the mesh has none
    int vertexStreamCount = 0;
    VertexStreamSource vertexStreams[kMaxStreams];
    VertexDeclaration* vertexDecl = nullptr;
};

// What a mesh tells the one-frame draws queued with it.
enum IntermediateNotify
{
    kIntermediateAssetDeleted = 0,
    kIntermediateAssetBoundsChanged = 1
};

class IntermediateUsers;

// A one-frame draw that uses an asset: linked into the asset's list while it
// waits to be drawn, so that the asset going away first reaches it.
class IntermediateUser
{
public:
    IntermediateUser() = default;
    IntermediateUser(const IntermediateUser&) = delete;
    IntermediateUser& operator=(const IntermediateUser&) = delete;
    virtual void OnIntermediateNotify(IntermediateNotify notify) = 0;
    bool IsInUsersList() const { return m_List != nullptr; }
    inline void RemoveFromUsersList();

protected:
    ~IntermediateUser() { RemoveFromUsersList(); }

private:
    friend class IntermediateUsers;
    IntermediateUser* m_Prev = nullptr;
    IntermediateUser* m_Next = nullptr;
    IntermediateUsers* m_List = nullptr;
};

// The list head an asset keeps; main thread only.
class IntermediateUsers
{
public:
    IntermediateUsers() = default;
    IntermediateUsers(const IntermediateUsers&) = delete;
    IntermediateUsers& operator=(const IntermediateUsers&) = delete;
    // The asset is going away: every user hears it and is unlinked.
    ~IntermediateUsers() { Notify(kIntermediateAssetDeleted); }

    // Links at the front, leaving any list the user was in.
    void AddUser(IntermediateUser& user)
    {
        user.RemoveFromUsersList();
        user.m_List = this;
        user.m_Next = m_First;
        if (m_First != nullptr)
            m_First->m_Prev = &user;
        m_First = &user;
    }
    void RemoveUser(IntermediateUser& user)
    {
        if (user.m_List != this)
            return;
        (user.m_Prev != nullptr ? user.m_Prev->m_Next : m_First) = user.m_Next;
        if (user.m_Next != nullptr)
            user.m_Next->m_Prev = user.m_Prev;
        user.m_Prev = user.m_Next = nullptr;
        user.m_List = nullptr;
    }
    // A deletion unlinks each user before telling it, so a user may drop
    // itself or others from inside the notice.
    void Notify(IntermediateNotify notify)
    {
        if (notify == kIntermediateAssetDeleted)
        {
            while (IntermediateUser* user = m_First)
            {
                RemoveUser(*user);
                user->OnIntermediateNotify(notify);
            }
            return;
        }
        for (IntermediateUser* user = m_First; user != nullptr;)
        {
            IntermediateUser* next = user->m_Next;
            user->OnIntermediateNotify(notify);
            user = next;
        }
    }
    bool IsEmpty() const { return m_First == nullptr; }

private:
    IntermediateUser* m_First = nullptr;
};

inline void IntermediateUser::RemoveFromUsersList()
{
    if (m_List != nullptr)
        m_List->RemoveUser(*this);
}

class RenderableMesh
{
public:
    virtual ~RenderableMesh() = default;

    // The one-frame draws queued with this mesh.
    IntermediateUsers& GetIntermediateUsers() { return m_IntermediateUsers; }

    // The buffers for the wanted channels, with the streams of additionalStreams
    // after the mesh's own; false when the mesh cannot be had on the device.
    virtual bool GetMeshBuffers(MeshBuffers& buffers, uint32_t wantedChannels, const RenderableMesh* additionalStreams, bool flag) = 0;
    // At least 1 for a mesh with geometry.
    virtual int GetSubMeshCount() const = 0;
    // The submesh's range; with tessellation the topology is adjusted for patches.
    virtual DrawBuffersRange GetSubMeshDrawBuffersRange(int submesh, bool tessellation) const = 0;
    // The submesh's 16-bit indices (GetSubMeshDrawBuffersRange's index count of them).
    virtual const uint16_t* GetSubMeshBuffer16(int submesh) const = 0;
    // The CPU-side copy of the vertices, or null when the mesh keeps none.
    virtual const VertexBufferData* GetVertexBufferData() const = 0;
    // A new reference to the data behind GetVertexBufferData and the indices, or
    // null when the mesh shares none.
    virtual SharedGeometryData* AcquireSharedMeshData() = 0;
    // The layout of the uploaded streams, which a mesh drawn with this one's
    // streams as additional streams makes its declaration with; null when the
    // mesh has no uploaded layout.
    virtual const MeshVertexFormat* GetVertexFormat() const { return nullptr; }

private:
    IntermediateUsers m_IntermediateUsers;
};

// Renderer types batching tells apart.
enum BatchRendererType : int32_t
{
    kBatchRendererMesh = 1,
    // Types from this on are one-frame intermediate renderers, which hand out
    // their mesh through GetMesh.
    kBatchRendererFirstIntermediate = 10
};

class BatchableRenderer
{
public:
    virtual ~BatchableRenderer() = default;

    virtual int32_t GetRendererType() const = 0;
    // The mesh it draws (the mesh renderer's mesh used for rendering), or null.
    virtual RenderableMesh* GetMesh() = 0;
    // Mesh renderers: the mesh with the additional vertex streams, or null.
    virtual RenderableMesh* GetAdditionalVertexStreams() { return nullptr; }
    // Mesh renderers: the renderer's static batch index; 0 outside static batches.
    virtual uint32_t GetStaticBatchIndex() const { return 0; }
    // The per-renderer property block, or null.
    virtual const MaterialPropertyBlock* GetPropertyBlock() const { return nullptr; }
};

// A submesh index clamped to the mesh's last submesh. Compared unsigned, so a
// negative index also gives the last one.
inline int ClampSubMesh(const RenderableMesh& mesh, int subMeshIndex)
{
    const int count = mesh.GetSubMeshCount();
    const uint32_t last = count > 0 ? static_cast<uint32_t>(count - 1) : 0u;
    return static_cast<uint32_t>(subMeshIndex) > last ? static_cast<int>(last) : subMeshIndex;
}
