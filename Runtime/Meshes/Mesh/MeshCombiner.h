// Combining chosen submeshes of several meshes, each placed by its own matrix,
// into one mesh: for scripts (CombineMeshes) and for static batching, which
// builds one shared vertex mesh first and fills its indices later with
// explicit vertex offsets.
//
// The vertex pass takes the union of the instances' channels; an instance that
// lacks a channel gets its default there (normal (0, 1, 0), tangent
// (1, 0, 0, 1), white colour, zero UVs and bone weights). Normals follow the
// inverse transpose of non-uniformly scaling matrices, and triangles of
// mirroring matrices are reversed so that they keep facing outwards.
//
// Everything here runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Mesh/Mesh.h"

struct CombineInstance
{
    Mesh* mesh = nullptr;   // null entries are skipped
    // Another mesh of the same vertex count whose channels replace those of mesh.
    Mesh* additionalVertexStreams = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    // Scale x, scale y, offset x, offset y of the second and third UV sets;
    // (1, 1, 0, 0) leaves them as they are.
    Vector4f lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f realtimeLightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    // First vertex of the instance in the combined mesh, for index passes told
    // to use given offsets.
    uint32_t vertexOffset = 0;
};

// Whether the vertex pass takes the instance: a mesh with vertex data, a
// submesh index in range, and additional streams of the same vertex count.
bool IsValidCombineInstance(const CombineInstance& instance);

// Checks the inputs and combines them into target. An unreadable target, or a
// target among the inputs, is an error and nothing changes; null entries,
// invalid submesh indices, unreadable and otherwise unusable meshes are left
// out with a warning (meshes without vertices silently). More vertices in all
// than a mesh holds (Mesh::kMaxVertexCount) would wrap the 16-bit indices:
// that is an error too and nothing changes.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices);

// Rebuilds target's vertex data, skin and bind poses from the valid instances,
// one after the other, and names it.
void CombineMeshVerticesForStaticBatching(const CombineInstance* instances, size_t count, const char* name, Mesh& target, bool useMatrices);
// Rebuilds target's submeshes and indices: one submesh of every instance's
// triangles when merging, else submesh j from instance j (empty for a null
// entry or an invalid submesh index).
void CombineMeshIndicesForStaticBatching(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useGivenOffsets);

// Appends one instance's triangles to output, each index raised by the
// instance's first vertex (its vertexOffset when useGivenOffset, else the
// running offset, which then grows by the mesh's vertex count) and cut to 16
// bits, in reverse order when the matrix mirrors. Answers how many it
// appended; an invalid submesh index appends nothing and leaves the running
// offset alone.
uint32_t ExtractMeshIndices(MeshIndexList& scratch, const CombineInstance& instance, bool useGivenOffset, uint32_t& runningOffset,
                            dynamic_array<uint16_t>& output);
