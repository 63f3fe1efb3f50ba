// Transforming a range of vertices by one matrix into a densely packed
// destination: positions as points, normals and tangents as directions (the
// tangent's w passes through), other data copied; nothing is renormalised.
//
// The device layer's dynamic batcher keeps its own forms of these two
// routines (Runtime/GraphicsDevice/Vertex/VertexTransforms.h), with the batch
// flags and sprite defaults of its stream format; these are the mesh
// subsystem's, with the default channels and the inverse-transpose normals the
// flags below name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

// Bits of the strided transform's flags.
enum MeshTransformVerticesFlags : uint32_t
{
    kMeshTransformDefaultNormal = 1,      // a missing normal is written as (0, 0, 1)
    kMeshTransformDefaultColor = 2,       // opaque white
    kMeshTransformDefaultTexCoord = 4,    // (0, 0)
    kMeshTransformDefaultTangent = 8,     // (1, 0, 0, 1)
    kMeshTransformInverseTranspose = 16   // normals by the inverse transpose (non-uniform scale)
};

// A channel of separate attribute arrays: its first element and the bytes from
// one to the next. A null pointer: the channel is absent.
template<class T>
struct StrideIterator
{
    const T* pointer = nullptr;
    size_t stride = 0;

    StrideIterator() = default;
    StrideIterator(const T* p, size_t s) : pointer(p), stride(s) {}
};

// Per vertex, densely: position (3 floats); the normal (3 floats) when
// normalOffset >= 0, else the default normal when the flags ask; with any of
// flags 1-8, the default colour (4 bytes) and texture coordinate (2 floats)
// the flags ask for; extraSize / 4 words of the extra source (advancing by
// extraStride; none for a null source or a size below 4); then the tangent (4
// floats) when tangentOffset >= 0, else the default tangent when asked. The
// source advances by sourceStride. Tangents take the matrix's upper 3x3, never
// the inverse transpose.
void TransformVerticesStridedREF(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source, int normalOffset,
                                 int tangentOffset, uint32_t sourceStride, const uint8_t* extraSource, uint32_t extraStride, uint32_t extraSize,
                                 uint32_t flags);

// Per vertex, densely, the present channels: position (matrix x (p, 1));
// normal (k x upper 3x3 x n); colour (4 bytes); texture coordinates 0 and 1 (2
// floats each); tangent (k x upper 3x3 x t.xyz, t.w). k is 1 over the length of
// the matrix's first column (1 when that is at most 1e-6): a uniform scale
// leaves the directions' lengths alone.
void TransformVerticesStridedSeparatePointersREF(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, StrideIterator<Vector3f> positions,
                                                 StrideIterator<Vector3f> normals, StrideIterator<uint32_t> colors, StrideIterator<float> texCoords0,
                                                 StrideIterator<float> texCoords1, StrideIterator<Vector4f> tangents);
