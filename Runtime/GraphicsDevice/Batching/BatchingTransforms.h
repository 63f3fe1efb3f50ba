// The CPU side of dynamic batching: meshes, sprites and their indices written
// into one chunk of the dynamic geometry buffer, rebased to the vertices already
// in it.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/GraphicsDevice/Vertex/VertexTransforms.h"

struct SpriteVertex;
struct VertexBufferData;

// GetPrimitiveCount (GfxDeviceTypes.h) counts the primitives of a draw.

// The channels a batch copies unchanged (colours and texture coordinates).
constexpr uint32_t kBatchCopiedChannels = kShaderChannelMaskColor | kShaderChannelMaskTexCoords;

// Writes the count source indices (starting sourceByteOffset bytes into source)
// rebased from firstVertex to baseVertex, in 16-bit arithmetic. A strip piece
// after the first (baseVertex not 0) is joined to the one before by repeating
// the destination's previous index and the piece's first index; a strip of odd
// length repeats its last index. Returns the indices written: count, plus 2 for
// a join and 1 for an odd strip.
uint32_t TransformIndices(uint16_t* destination, const void* source, uint32_t sourceByteOffset, uint32_t count, uint32_t firstVertex,
                          uint32_t baseVertex, bool strip);

// The packed stride TransformVertices writes for the channels of the mask, or 0
// when the vertex data cannot be transformed that way: positions, normals and
// tangents must be floats (3, 3 and 4), and the wanted colour and texture
// coordinate channels must lie together in one stream in channel order, since
// they are copied as one block.
uint32_t GetTransformedVertexStride(const VertexBufferData& vertices, uint32_t channelMask);

// Transforms vertexCount vertices from firstVertex of the vertex data into
// destination, packed at GetTransformedVertexStride. Returns the vertices
// written: 0 when the layout cannot be transformed or the range lies outside
// the data.
uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                           uint32_t channelMask, GfxTransformVerticesFlags flags);

// Sprite vertices (position and texture coordinate) packed with the default
// formats of the channel mask, every one in the given colour, with a normal of
// (0, 0, -1) and a tangent of (1, 0, 0, -1) when wanted; the indices copied
// with baseVertex added. A null matrix leaves positions as they are.
void TransformSprite(uint8_t* destinationVertices, uint16_t* destinationIndices, uint32_t channelMask, const Matrix4x4f* matrix,
                     const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, ColorRGBA32 color,
                     uint32_t baseVertex);
// The stride TransformSprite writes for the channel mask.
uint32_t GetSpriteVertexStride(uint32_t channelMask);

// Appends n source indices after the count already in destination. Strips are
// joined with the last index and the first new one when count is not 0, and an
// odd piece repeats its last index. count advances by what was written.
void AppendMeshIndices(uint16_t* destination, uint32_t& count, const uint16_t* source, uint32_t n, bool strip);
