// Drawing meshes, text meshes, sprites and procedural geometry on the main-thread
// device without knowing its buffers.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class ChannelAssigns;
class RenderableMesh;
struct SpriteVertex;
struct MeshBuffers;

// The channels a sprite draw writes for a shader: position, colour and texture
// coordinate 0, and the normal and tangent when the shader uses them.
uint32_t CalculateSpriteChannelMask(const ChannelAssigns& channels);

namespace DrawUtil
{
    // One submesh from fetched buffers; the submesh index is clamped to the last
    // submesh (a negative index too). The last argument is not read.
    void DrawMeshBuffersRaw(const MeshBuffers& buffers, RenderableMesh& mesh, const ChannelAssigns& channels, int subMeshIndex, int unused = 0);
    // Fetches the mesh's buffers for the channels the shader reads; a mesh
    // without an index buffer draws nothing.
    void DrawMeshRaw(const ChannelAssigns& channels, RenderableMesh& mesh, int subMeshIndex, int unused = 0, const RenderableMesh* additionalStreams = nullptr);
    // A text mesh; on the legacy GL device through the dynamic geometry buffer.
    void DrawTextMeshRaw(const ChannelAssigns& channels, RenderableMesh& mesh, uint32_t channelMask);
    // With a rotation and position (no scale), or with a matrix (uniform scale);
    // submesh -1 draws every submesh. The device's view and world matrices are
    // put back afterwards.
    void DrawMesh(const ChannelAssigns& channels, RenderableMesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMeshIndex);
    void DrawMesh(const ChannelAssigns& channels, RenderableMesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
    // Geometry the vertex program makes without vertex buffers.
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
    void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset);
    // A sprite's mesh (its vertices and 16-bit triangle indices) in one colour;
    // nothing without indices.
    void DrawSpriteRaw(const ChannelAssigns& channels, const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                       const ColorRGBAf& color);

    // The sprite colour as packed into vertices: each channel clamped to 0..1 and
    // rounded to a byte, red lowest (blue lowest when the device swizzles colours).
    ColorRGBA32 PackSpriteColor(const ColorRGBAf& color);
}
