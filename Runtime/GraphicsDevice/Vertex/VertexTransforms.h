// CPU vertex transforms for geometry that is batched into one chunk: positions
// as points, normals and tangents as directions, everything else copied.
//
// Sources are read through their own strides and the destination is written
// packed in channel order (position, normal, the copied block, tangent) at the
// stride the caller gives; the caller has checked that both sides hold count
// vertices.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

// Flags of a batched mesh. Bits 0-3 name channels the shader uses but the mesh
// lacks, for devices that fill them with defaults in a batch (neither GL device
// does, so the batching code never sets them); bit 4 renormalises normals after
// a non-uniform scale.
enum GfxTransformVerticesFlags : uint32_t
{
    kTransformVerticesNone = 0,
    kTransformVerticesMissingNormal = 1,
    kTransformVerticesMissingColor = 2,
    kTransformVerticesMissingTexCoord0 = 4,
    kTransformVerticesMissingTangent = 8,
    kTransformVerticesRenormalize = 16
};

// One strided source attribute: the first vertex's bytes and the distance
// between vertices. A null data pointer means the attribute is not written.
struct StridedVertexSource
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
};

// Writes count vertices of destinationStride bytes: the position (3 floats) as
// a point, the normal (3 floats) as a direction, copyBytes of the copied block
// as they are, then the tangent's xyz as a direction with its w kept.
void TransformVerticesStridedREF(uint8_t* destination, uint32_t destinationStride, const Matrix4x4f& matrix, const StridedVertexSource& positions,
                                 const StridedVertexSource& normals, const StridedVertexSource& copyBlock, uint32_t copyBytes,
                                 const StridedVertexSource& tangents, uint32_t count, uint32_t flags);

// The stride TransformVerticesStridedSeparatePointersREF writes for the mask:
// the position and the mask's normal, colour, texture coordinate 0 and
// tangent in the default formats.
uint32_t SpriteVertexStride(uint32_t channelMask);

// Writes count vertices packed with the default formats of the channel mask:
// the position (transformed when a matrix is given), the normal (0, 0, -1), the
// colour, texture coordinate 0 from uvs and the tangent (1, 0, 0, -1), each only
// when the mask has its channel (other channels of the mask are not written and
// take no room). Returns the stride written.
uint32_t TransformVerticesStridedSeparatePointersREF(uint8_t* destination, uint32_t channelMask, const Matrix4x4f* matrix, const Vector3f* positions,
                                                     uint32_t positionStride, const Vector2f* uvs, uint32_t uvStride, ColorRGBA32 color,
                                                     uint32_t count);
