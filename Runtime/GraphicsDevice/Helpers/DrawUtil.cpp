/*
 * Turns requests to draw meshes, text, sprites and procedural geometry into calls on the
 * main-thread device. DrawMesh sets the view and world matrices and then goes through DrawMeshRaw,
 * which fetches the buffers, to DrawMeshBuffersRaw, which issues one submesh range. The Raw
 * functions set no matrices, so their callers must have done so. Sprites, and text on some
 * renderers, are instead copied into a chunk of the device's dynamic buffer, in the fixed order
 * GetChunk, fill, ReleaseChunk, DrawChunk. Procedural draws pass no vertex data and add their own
 * frame statistics.
 */
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Batching/BatchingTransforms.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

uint32_t CalculateSpriteChannelMask(const ChannelAssigns& channels)
{
    const uint32_t used = channels.GetSourceMap();
    // The final AND lets through the normal and tangent bits alone: a shader reading position,
    // normal and a second texture coordinate gets position, colour, texture coordinate 0 and
    // normal.
    return kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
           (used & (kShaderChannelMaskNormal | kShaderChannelMaskTangent));
}

namespace
{
    // One of the two stages is enough; DrawMeshBuffersRaw passes the answer on when it asks the
    // mesh for its draw range.
    bool TessellationActive(const GfxDevice& device)
    {
        return device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    }

    uint8_t ToColorByte(float value)
    {
        // Clamping first keeps the cast below within a byte. Adding 0.5 makes the truncation round
        // to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which truncates to 255.
        value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        return static_cast<uint8_t>(value * 255.0f + 0.5f);
    }

    void DrawMeshInternal(const ChannelAssigns& channels, RenderableMesh& mesh, const Matrix4x4f& matrix, TransformType type, int subMeshIndex)
    {
        GfxDevice& device = *GetGfxDevice();
        CurrentCameraInfo camera;
        const bool hasCamera = GetCurrentCamera(camera);
        // Both matrices are copied before anything is changed, so the end of the function can put
        // them back whichever branch draws.
        const Matrix4x4f savedView = device.GetViewMatrix();
        const Matrix4x4f savedWorld = device.GetWorldMatrix();
        // Without a current camera the mesh is drawn with whatever view matrix the device already
        // holds.
        if (hasCamera)
            device.SetViewMatrix(camera.worldToCamera);
        SetupObjectMatrix(matrix, type);
        if (subMeshIndex == -1)
        {
            for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
                DrawUtil::DrawMeshRaw(channels, mesh, i);
        }
        else
            DrawUtil::DrawMeshRaw(channels, mesh, subMeshIndex);
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(savedWorld);
    }
}

void DrawUtil::DrawMeshBuffersRaw(const MeshBuffers& buffers, RenderableMesh& mesh, const ChannelAssigns& channels, int subMeshIndex, int)
{
    GfxDevice& device = *GetGfxDevice();
    const int subMesh = ClampSubMesh(mesh, subMeshIndex);
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(subMesh, TessellationActive(device));
    // An empty range ends here, so the device is not given a draw without vertices.
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl, channels);
}

void DrawUtil::DrawMeshRaw(const ChannelAssigns& channels, RenderableMesh& mesh, int subMeshIndex, int, const RenderableMesh* additionalStreams)
{
    MeshBuffers buffers;
    // The index buffer is looked at only once the fetch has succeeded, because a failed fetch need
    // not have filled the struct.
    if (!mesh.GetMeshBuffers(buffers, channels.GetSourceMap(), additionalStreams, false) || !buffers.indexBuffer)
        return;
    DrawMeshBuffersRaw(buffers, mesh, channels, subMeshIndex);
}

void DrawUtil::DrawTextMeshRaw(const ChannelAssigns& channels, RenderableMesh& mesh, uint32_t channelMask)
{
    GfxDevice& device = *GetGfxDevice();
    const GfxDeviceRenderer renderer = device.GetRenderer();
    // Other renderers draw submesh 0 from the mesh's own buffers; channelMask plays no part on
    // that path.
    if (renderer != kGfxRendererOpenGL && renderer != kGfxRendererD3D12)
    {
        DrawMeshRaw(channels, mesh, 0);
        return;
    }
    const VertexBufferData* vertices = mesh.GetVertexBufferData();
    // Submesh 0 has to exist before its range and indices are asked for below.
    if (!vertices || !vertices->buffer || mesh.GetSubMeshCount() < 1)
        return;
    const uint32_t vertexSize = CalculateVertexSize(channelMask, VertexLayouts::kVertexChannelsDefault);
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(0, false);
    const uint16_t* indices = mesh.GetSubMeshBuffer16(0);
    // Widened before multiplying, so the size check below cannot be fooled by wrap-around: 24
    // bytes times 200,000,000 vertices is 4,800,000,000, more than 32 bits hold.
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexSize) * vertices->vertexCount;
    // The mesh's vertex data is one packed stream of the default layout; data
    // shorter than that is not drawn rather than read past its end.
    if (vertexBytes > vertices->bufferSize || (range.indexCount != 0 && !indices))
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(vertexSize, vertices->vertexCount, range.indexCount, kPrimitiveTriangles, &chunk))
        return;
    if (chunk.vbPtr && vertexBytes)
        memcpy(chunk.vbPtr, vertices->buffer, static_cast<size_t>(vertexBytes));
    // Indices are copied unchanged, two bytes each, so 6 indices take 12 bytes. The check above
    // has already ruled out a null source when there are any.
    if (chunk.ibPtr && range.indexCount)
        memcpy(chunk.ibPtr, indices, range.indexCount * sizeof(uint16_t));
    // Writing has to be finished by now: the chunk is released with the counts actually filled,
    // and only then drawn.
    vbo.ReleaseChunk(chunk, vertices->vertexCount, range.indexCount);
    VertexDeclaration* declaration = GetMeshVertexFormatManager().GetDefault(channelMask)->GetVertexDeclaration(channelMask);
    vbo.DrawChunk(chunk, channels, declaration);
}

void DrawUtil::DrawMesh(const ChannelAssigns& channels, RenderableMesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    matrix.SetPosition(position);
    DrawMeshInternal(channels, mesh, matrix, kNoScaleTransform, subMeshIndex);
}

void DrawUtil::DrawMesh(const ChannelAssigns& channels, RenderableMesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshInternal(channels, mesh, matrix, kUniformScaleTransform, subMeshIndex);
}

void DrawUtil::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    GfxDevice& device = *GetGfxDevice();
    // A count of 0 or 1 passes even without instancing support, since only two or more instances
    // need it.
    if (instanceCount >= 2 && !gGraphicsCaps.supportsInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats& stats = device.GetFrameStats();
    if (stats.IsActive())
    {
        // Multiplied in 64 bits because the total can exceed 32: 100,000 vertices times 50,000
        // instances is 5,000,000,000. Such a total, like a negative one, is recorded as 0
        // elements; the draw itself has already been issued.
        const int64_t count = static_cast<int64_t>(vertexCount) * instanceCount;
        const uint32_t elements = count > 0 && count <= UINT32_MAX ? static_cast<uint32_t>(count) : 0;
        stats.AddDrawCall(elements, elements, 1);
    }
}

void DrawUtil::DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset)
{
    GfxDevice& device = *GetGfxDevice();
    if (!gGraphicsCaps.supportsInstancing || !gGraphicsCaps.supportsComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (!bufferWithArgs.IsValid())
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    device.DrawNullGeometryIndirect(topology, bufferWithArgs, argsOffset);
    GfxDeviceStats& stats = device.GetFrameStats();
    // The real counts lie in the argument buffer and are not read back here, so the statistics get
    // a nominal 1 for each figure.
    if (stats.IsActive())
        stats.AddDrawCall(1, 1, 1);
}

ColorRGBA32 DrawUtil::PackSpriteColor(const ColorRGBAf& color)
{
    const uint8_t r = ToColorByte(color.r), g = ToColorByte(color.g), b = ToColorByte(color.b), a = ToColorByte(color.a);
    // Swizzling exchanges red and blue and leaves green and alpha in place: opaque red becomes (0,
    // 0, 255, 255) instead of (255, 0, 0, 255).
    return gGraphicsCaps.needsToSwizzleVertexColors ? ColorRGBA32(b, g, r, a) : ColorRGBA32(r, g, b, a);
}

void DrawUtil::DrawSpriteRaw(const ChannelAssigns& channels, const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                             uint32_t indexCount, const ColorRGBAf& color)
{
    if (indexCount < 1)
        return;
    GfxDevice& device = *GetGfxDevice();
    // This one mask decides the chunk's stride, what TransformSprite writes and which default
    // format is picked. They must agree, or the vertices would be read at wrong offsets.
    const uint32_t mask = CalculateSpriteChannelMask(channels);
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(GetSpriteVertexStride(mask), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // The vertex pointer is passed as null when the count is 0, so a stale pointer from the caller
    // goes no further.
    TransformSprite(static_cast<uint8_t*>(chunk.vbPtr), chunk.ibPtr, mask, nullptr, vertexCount ? vertices : nullptr, vertexCount, indices, indexCount,
                    PackSpriteColor(color), 0);
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    VertexDeclaration* declaration = GetMeshVertexFormatManager().GetDefault(mask)->GetVertexDeclaration(channels.GetSourceMap());
    vbo.DrawChunk(chunk, channels, declaration);
}
