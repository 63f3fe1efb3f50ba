// Mesh cooking: a Mesh's positions and triangles in the form cooking takes
// (welded vertices, one 16-bit triangle list over all submeshes with strips
// unrolled), cooked into the kit's convex or triangle meshes, at once or as
// bytes to keep. The byte stream is MemoryStream.
//
// Cooking may run on a loading thread as well as on the main thread; one
// mutex orders every cooking call, so a bake's changed parameters are never
// seen by another cooking.
#pragma once

#include <cstdint>
#include <string>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;

// An in-memory stream of cooked bytes: over the caller's buffer (read only,
// holding size bytes) or over a buffer of its own that grows as it is written.
// Reads stop at the bytes the stream holds.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    MemoryStream(const uint8_t* data, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Data; }
    void Rewind() { m_ReadPosition = 0; }

private:
    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WritePosition = 0;
    uint32_t m_Capacity;
    uint8_t* m_Data;
};

// Positions (welded), triangles (three per triangle, all submeshes in order,
// strips unrolled) and the remap of each of the mesh's vertices to its welded
// vertex. False (with the message the failure has) when nothing can be extracted.
bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles, dynamic_array<uint16_t>& remap);
// Transform type bits: 1 uniform scale, 2 non-uniform scale, 4 mirrored.
bool CreatePxStreamFromVezodMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType, MemoryStream& stream);
// A new kit mesh (PxConvexMesh or PxTriangleMesh) the caller owns, or null.
void* CreatePxMeshFromVezodMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType);
// The cooked bytes for the target platform flag; empty on failure.
void BakePxMeshStreamFromVezodMesh(Mesh* mesh, bool convex, bool targetPlatform, dynamic_array<uint8_t>& out);
// A kit mesh from stored cooked bytes; null for bytes of another format.
void* CreatePxMeshFromStream(bool convex, const void* bytes, size_t size);
std::string GetMeshLocationDetail(Mesh& mesh);
// For messages: empty for no mesh, else "Mesh asset path" and the (here always
// empty) path in quotes.
std::string GetMeshAssetPathDescriptive(Mesh* mesh);
