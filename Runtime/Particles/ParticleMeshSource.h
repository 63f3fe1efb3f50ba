// A mesh as the particle code reads it: views of its vertex channels and the
// triangles of its first submesh, the emitter shape's preprocessed copy
// (vertices with normal and colour, triangles sorted by area) and the point
// picking over that copy.
//
// Nothing here touches the object model, so the same code runs on meshes the
// fuzzers make up: every reader checks formats, component counts and indices
// against the vertex count before it reads, and reads components with memcpy
// (channel offsets in a block need not be aligned to the float).
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

class Mesh;

// One vertex channel: vertex v's element starts at data + v × stride.
struct ParticleMeshChannel
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;  // 0: absent

    bool IsFloat(int minDimension) const { return data != nullptr && format == kChannelFormatFloat && dimension >= minDimension; }
    bool IsColor() const { return data != nullptr && format == kChannelFormatColor && dimension >= 4; }
    const uint8_t* At(uint32_t vertex) const { return data + static_cast<size_t>(vertex) * stride; }
    Vector3f ReadVector3(uint32_t vertex) const;
};

struct ParticleMeshSource
{
    uint32_t vertexCount = 0;
    ParticleMeshChannel channels[kShaderChannelCount];
    // Submesh 0: its 16-bit indices (null when there are none) and topology.
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int topology = 0;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    const ParticleMeshChannel& Channel(ShaderChannel channel) const { return channels[channel]; }
    // Positions the particles can read: 32-bit floats with three components or more.
    bool HasReadablePositions() const { return vertexCount > 0 && channels[kShaderChannelVertex].IsFloat(3); }
};

// The mesh's vertex block and first submesh; false for a mesh without
// submeshes (the source is then empty).
bool GetParticleMeshSource(const Mesh& mesh, ParticleMeshSource& out);

enum ParticleMeshIndicesResult
{
    kParticleMeshIndicesTaken = 0,
    kParticleMeshIndicesNone = 1,        // no index data, or neither a list nor a strip
    kParticleMeshIndicesOutOfRange = 2   // an index at or past the vertex count
};

// The triangles of submesh 0 as a list: a list is copied (a trailing partial
// triangle dropped), a strip converted with its degenerate triangles dropped.
// Out of range leaves the output empty.
ParticleMeshIndicesResult TakeTriangleList(const ParticleMeshSource& source, dynamic_array<uint16_t>& out);

// The emitter shape's copy of one mesh vertex.
struct ParticleSystemEmitterMeshVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
};

struct MeshTriangleData
{
    float area;
    uint16_t indices[3];
};

// Decreasing area.
inline bool CompareMeshTriangleData(const MeshTriangleData& a, const MeshTriangleData& b)
{
    return a.area > b.area;
}

enum EmitterMeshResult
{
    kEmitterMeshBuilt = 0,
    kEmitterMeshNone = 1,      // nothing to emit from, silently (no indices, another topology)
    kEmitterMeshUnusable = 2   // positions that are not float3, or indices past the vertices
};

// The shape's copy: one vertex record per mesh vertex (normal (0, 0, 0) and
// white where the mesh has none in a readable form), the triangles with their
// areas sorted largest first, and the areas' sum in index order. Anything but
// kEmitterMeshBuilt leaves both arrays empty and the area 0.
EmitterMeshResult BuildEmitterMesh(const ParticleMeshSource& source, dynamic_array<ParticleSystemEmitterMeshVertex>& vertices,
                                   dynamic_array<MeshTriangleData>& triangles, float& totalArea);

// A point on the copy, triangles chosen in proportion to their area, with its
// interpolated normal (not normalised) and colour; onEdge moves it onto an
// edge of the chosen triangle. Three draws, and one more on an edge.
void GetPositionMesh(Vector3f& position, Vector3f& normal, ColorRGBA32& color, const ParticleSystemEmitterMeshVertex* vertices,
                     const MeshTriangleData* triangles, size_t triangleCount, float totalArea, Rand& random, bool onEdge);
