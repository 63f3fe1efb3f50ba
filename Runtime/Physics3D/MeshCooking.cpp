/*
 * Turns a Mesh into PhysX collision meshes, or into cooked bytes that can become one later.
 * Extraction joins the submeshes into one welded triangle list, cooking writes it to a
 * MemoryStream, and creation rewinds that stream and has PhysX read it. CreatePxMeshFromVezodMesh
 * runs the whole path, BakePxMeshStreamFromVezodMesh stops at the bytes, and
 * CreatePxMeshFromStream starts from them. Cooking holds one mutex because the cooker's parameters
 * are shared, while creation runs outside it. Failure shows as false, null or an emptied array.
 */
#include "Runtime/Physics3D/MeshCooking.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Meshes/Strips/TriStripUtility.h"
#include "Runtime/GraphicsDevice/Geometry/VertexWelding.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Physics3D/PhysicsManager.h"

namespace
{
constexpr uint32_t kStreamGrowth = 4096;

// Every cooking call holds it: a bake changes the shared parameters for its
// duration, and the loading thread may cook at the same time.
Mutex& CookingMutex()
{
    // Allocated once and never deleted, so the mutex outlives static destruction and a thread
    // still cooking at exit can use it. The language makes the first initialisation of a local
    // static thread-safe.
    static Mutex* mutex = new Mutex();
    return *mutex;
}

const char* TopologyName(int topology)
{
    // Indexed by the topology value, so the order must follow the enum. Values outside 0 to 5 get
    // the fallback text.
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology <= 5 ? kNames[topology] : "Unknown type";
}

// a, the separator only when both sides have text, then b.
std::string Joined(const std::string& a, const char* separator, const std::string& b)
{
    // With ", " as separator, "A" and "B" give "A, B", while an empty first part and "B" give just
    // "B".
    return a.empty() || b.empty() ? a + b : a + separator + b;
}

void MeshError(Mesh& mesh, const std::string& message)
{
    const std::string text = message + " " + GetMeshLocationDetail(mesh);
    DebugStringToFile(text.c_str(), 0, "", 0, kError, mesh.GetInstanceID());
}
}  // namespace

// ---------------------------------------------------------------------------
// The stream

MemoryStream::MemoryStream(const uint8_t* data, uint32_t size) : m_OwnsBuffer(data == nullptr), m_Capacity(size)
{
    if (data != nullptr)
    {
        // Bytes handed in are borrowed, not copied, and must outlive the stream. The const is cast
        // away only to fit the member: write refuses a buffer the stream does not own. Setting the
        // write position to the size makes all the bytes readable.
        m_Data = const_cast<uint8_t*>(data);
        m_WritePosition = size;
    }
    else
    {
        // Size 0 allocates nothing, and the first write then creates the buffer.
        m_Data = size > 0 ? static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemFile, size, 16)) : nullptr;
        if (m_Data == nullptr)
            m_Capacity = 0;
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Data != nullptr)
        VEZOD_FREE(kMemFile, m_Data);
}

physx::PxU32 MemoryStream::write(const void* source, physx::PxU32 count)
{
    if (!m_OwnsBuffer || count == 0)
        return 0;
    // The sum is taken in 64 bits so that it cannot wrap. An exact fit also grows: at position
    // 4000 of 4096, writing 96 bytes takes the capacity to 8192.
    if (static_cast<uint64_t>(m_WritePosition) + count >= m_Capacity)
    {
        // Adds at least 4096 bytes, or twice the count for larger writes, so the new data fits
        // after one growth: 5000 bytes into an empty stream give a capacity of 10000.
        const uint64_t grown = static_cast<uint64_t>(m_Capacity) + (count > kStreamGrowth ? 2ull * count : kStreamGrowth);
        // Positions and capacity are 32-bit. A stream that would outgrow them, or whose allocation
        // fails, returns 0 and keeps its old contents.
        if (grown > 0xFFFFFFFFull)
            return 0;
        uint8_t* data = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemFile, static_cast<size_t>(grown), 16));
        if (data == nullptr)
            return 0;
        if (m_Data != nullptr)
        {
            std::memcpy(data, m_Data, m_WritePosition);
            VEZOD_FREE(kMemFile, m_Data);
        }
        m_Data = data;
        m_Capacity = static_cast<uint32_t>(grown);
    }
    std::memcpy(m_Data + m_WritePosition, source, count);
    m_WritePosition += count;
    return count;
}

physx::PxU32 MemoryStream::read(void* destination, physx::PxU32 count)
{
    // Only what was written (or handed over) is read: the rest of the
    // capacity holds nothing.
    const uint32_t available = std::min(m_Capacity, m_WritePosition) - std::min(m_ReadPosition, std::min(m_Capacity, m_WritePosition));
    // A read past the end is shortened, not refused: with 10 bytes written and 8 already read,
    // asking for 4 returns 2. The inner minimum above keeps the subtraction from going below zero.
    const uint32_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

// ---------------------------------------------------------------------------
// Extraction

std::string GetMeshAssetPathDescriptive(Mesh* mesh)
{
    // The player keeps no asset paths.
    return mesh == nullptr ? std::string() : std::string("Mesh asset path \"\"");
}

std::string GetMeshLocationDetail(Mesh& mesh)
{
    Object* owner = mesh.GetOwnerInstanceID() != 0 ? Object::IDToPointer(mesh.GetOwnerInstanceID()) : nullptr;
    const std::string a = Joined(GetSceneHierarchyPathDescriptive(owner), ", ", GetMeshAssetPathDescriptive(&mesh));
    const std::string b = std::string("Mesh name \"") + mesh.GetName() + "\"";
    return Joined(a, " ", b);
}

bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap)
{
    // An empty mesh fails without a message, unlike the other failures here, which are logged
    // against the mesh.
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.HasVertexData() || !mesh.GetIsReadable())
    {
        MeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    // From here on a failure can leave the output arrays partly filled, so callers must not use
    // them after false.
    positions.resize_uninitialized(mesh.GetVertexCount());
    mesh.ExtractVertexArray(positions.data());
    triangles.clear();
    for (int submesh = 0; submesh < mesh.GetSubMeshCount(); ++submesh)
    {
        const SubMesh& sub = mesh.GetSubMesh(submesh);
        const uint16_t* indices = mesh.GetSubMeshBuffer16(submesh);
        if (indices == nullptr)
        {
            MeshError(mesh, Format("Failed getting triangles. Submesh %u has no indices.", static_cast<unsigned>(submesh)));
            return false;
        }
        const int count = static_cast<int>(sub.indexCount);
        if (sub.topology == kPrimitiveTriangles)
        {
            const size_t at = triangles.size();
            // Reserving at least double the capacity avoids a reallocation per submesh: with 300
            // indices in a full array, 30 more reserve 600.
            if (at + count > triangles.capacity())
                triangles.reserve(std::max(triangles.capacity() * 2, at + count));
            triangles.resize_uninitialized(at + count);
            std::copy(indices, indices + count, triangles.data() + at);
        }
        else if (sub.topology == kPrimitiveTriangleStrip)
        {
            // The triangle count comes first because Destripify writes straight into the array,
            // which must already have room for three indices per triangle.
            const int n = CountTrianglesInStrip(indices, count);
            const size_t at = triangles.size();
            triangles.resize_uninitialized(at + 3 * static_cast<size_t>(n));
            if (n > 0)
                Destripify(indices, count, triangles.data() + at, 3 * n);
        }
        else
        {
            std::string message = Format("Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use either \"%s\" or \"%s\".",
                                         static_cast<unsigned>(submesh), TopologyName(sub.topology), "TriangleStrip", "Triangles");
            if (sub.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            MeshError(mesh, message);
            return false;
        }
    }
    // Welding waits until all submeshes are joined, since it works on the complete position and
    // index arrays. Later code takes its counts from those arrays rather than from the mesh.
    WeldVertexArray(positions, triangles, remap);
    return true;
}

// ---------------------------------------------------------------------------
// Cooking

namespace
{
// Expects the caller to hold CookingMutex. The bake keeps the lock across its parameter change and
// calls this directly, not through CreatePxStreamFromVezodMesh, which takes the lock itself.
bool CookLocked(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType, MemoryStream& stream)
{
    physx::PxCooking* cooking = GetCooking();
    if (mesh == nullptr || cooking == nullptr)
        return false;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    if (!ExtractDataFromMesh(*mesh, positions, triangles, remap))
        return false;
    // Type 0 means there is nothing to apply. Otherwise the points are transformed in place by the
    // 3x3 part alone, so a translation never reaches the cooked vertices.
    if (transformType != 0)
        TransformPoints3x3(transform, positions.data(), positions.data(), static_cast<int>(positions.size()));
    if (convex)
    {
        physx::PxConvexMeshDesc desc;
        desc.points.data = positions.data();
        desc.points.count = static_cast<physx::PxU32>(positions.size());
        desc.points.stride = sizeof(Vector3f);
        // PhysX computes the hull from the points, so the triangle list is not passed on in this
        // branch.
        desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream, nullptr);
    }
    physx::PxTriangleMeshDesc desc;
    desc.points.data = positions.data();
    desc.points.count = static_cast<physx::PxU32>(positions.size());
    desc.points.stride = sizeof(Vector3f);
    desc.triangles.data = triangles.data();
    desc.triangles.count = static_cast<physx::PxU32>(triangles.size() / 3);
    // Three 16-bit indices take 6 bytes per triangle, which must agree with the index flag below.
    // Twelve indices make 4 triangles.
    desc.triangles.stride = 6;
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    // Only triangle meshes need this, as their facing follows from the index order. The hull is
    // built from points and has no order to reverse.
    if ((transformType & 4) != 0)
        desc.flags |= physx::PxMeshFlag::eFLIPNORMALS;
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

void* CreateFromStream(bool convex, MemoryStream& stream)
{
    physx::PxPhysics* physics = GetDynamicsSDK();
    if (physics == nullptr)
        return nullptr;
    // Cooking leaves the stream at its end, and PhysX has to read from the first byte. The convex
    // argument must match how the data was cooked, and it also decides which type the caller may
    // cast the result to.
    stream.Rewind();
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
}  // namespace

bool CreatePxStreamFromVezodMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType, MemoryStream& stream)
{
    AutoLock lock(CookingMutex());
    return CookLocked(mesh, convex, transform, transformType, stream);
}

void* CreatePxMeshFromVezodMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType)
{
    MemoryStream stream(nullptr, 0);
    // The lock is held only inside this call, so creating the mesh afterwards does not block other
    // cooking.
    if (!CreatePxStreamFromVezodMesh(mesh, convex, transform, transformType, stream))
        return nullptr;
    return CreateFromStream(convex, stream);
}

void BakePxMeshStreamFromVezodMesh(Mesh* mesh, bool convex, bool targetPlatform, dynamic_array<uint8_t>& out)
{
    AutoLock lock(CookingMutex());
    physx::PxCooking* cooking = GetCooking();
    if (cooking == nullptr)
    {
        out.clear_dealloc();
        return;
    }
    // The parameters are copied before the change and put back at the end, still under the lock.
    // An early return added between the two would leave later cooking with the bake's target
    // platform.
    const physx::PxCookingParams saved = cooking->getParams();
    physx::PxCookingParams params = saved;
    params.targetPlatform = static_cast<physx::PxPlatform::Enum>(targetPlatform ? 1 : 0);
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    // Identity and type 0 keep the vertices in the mesh's own space, so no object's scale is in
    // the baked bytes.
    if (CookLocked(mesh, convex, Matrix4x4f::identity, 0, stream))
    {
        out.resize_uninitialized(stream.GetWritePosition());
        // The bytes are copied out because the stream frees its buffer when this function ends.
        if (stream.GetWritePosition() > 0)
            std::memcpy(out.data(), stream.GetData(), stream.GetWritePosition());
    }
    else
    {
        out.clear_dealloc();
    }
    cooking->setParams(saved);
}

void* CreatePxMeshFromStream(bool convex, const void* bytes, size_t size)
{
    // The stream counts in 32 bits. A larger size would wrap in the cast, 4294967296 becoming 0,
    // so it is refused here.
    if (bytes == nullptr || size == 0 || size > 0xFFFFFFFFu)
        return nullptr;
    MemoryStream stream(static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size));
    return CreateFromStream(convex, stream);
}
