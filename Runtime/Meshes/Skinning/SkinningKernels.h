// The arithmetic of CPU skinning: per vertex, the bone matrices named by the
// vertex's influences are blended by their weights (as stored: never
// renormalised, zero weights not skipped), and the blend carries the position
// as a point and the normal and tangent xyz as directions; the tangent's w (the
// handedness sign) passes through.
//
// Two kernel sets compute the same results. The vector set (SkinMeshMathLib)
// is the frame path: it loads and stores 16 bytes per channel, the fourth
// element of each store carrying the 4 source bytes that follow the channel,
// in the order position, normal, tangent, so a later channel overwrites what
// an earlier one put there. The last vertex goes through stack scratch, so no
// load or store passes the end of either buffer. The scalar set (SkinMesh) is
// the portable reference and writes exactly 12 bytes for position and normal
// and 16 for the tangent. Both blend and multiply in the same order, so with
// floating point as written they agree bit for bit.
//
// Pure functions of the work item: no allocation, no locks, no engine objects.
// The caller guarantees what the item promises (bone indices below boneCount,
// one layout in source and destination, buffers of vertexCount vertices); the
// layout limits below are checked when the item is made.
#pragma once

#include <cstdint>

struct SkinMeshInfo;

// The widest skinned vertex: position, normal and tangent of four floats each.
constexpr int kMaxSkinnedVertexStride = 48;

// Whether a skinned stream of that stride, with a normal and a tangent at those
// offsets (a negative offset: channel absent), fits what the kernels read and
// write: the stride at most 48 bytes, position at 0, every channel inside the
// vertex. Null when it fits, else what is wrong.
const char* CheckSkinnedStreamLayout(int stride, int normalOffset, int tangentOffset);

// Skins item.vertexCount vertices from inVertices to outVertices with the vector
// kernels, by bonesPerVertex (1, 2 or 4; any other count writes nothing).
// Tangents are skinned only together with normals.
void SkinMeshMathLib(const SkinMeshInfo& item);
// The same with the scalar reference kernels.
void SkinMesh(const SkinMeshInfo& item);
