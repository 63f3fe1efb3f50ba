// One run of a mesh's 16-bit index buffer with one topology.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

struct SubMesh
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t firstByte = 0;          // of its first index in the index buffer
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;         // added to every index when drawing
    uint32_t firstVertex = 0;        // the range of vertices its indices use
    uint32_t vertexCount = 0;
    // Copied into draw ranges as their instance count; 0 for meshes built here.
    uint32_t instanceCount = 0;
    // Where the upload put a triangle-list copy of a strip or quad submesh.
    uint32_t triangleFirstByte = 0;
    uint32_t triangleIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));  // bounds of the positions its indices use

    // Whether the whole run lies inside an index buffer of that many bytes, on
    // an index boundary.
    bool FitsIndexBuffer(size_t indexBufferBytes) const
    {
        return (firstByte & 1) == 0 && firstByte <= indexBufferBytes && uint64_t(indexCount) * 2 <= indexBufferBytes - firstByte;
    }
};
