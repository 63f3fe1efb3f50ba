/*
 * Draws a list of renderer instances that share one set of shader channels, merging neighbours
 * into single draws where their geometry allows it. Each instance is first resolved into a record,
 * then the records are walked in order and cut into consecutive runs, so nothing is reordered. A
 * static run is drawn from the index and vertex buffers it already shares, and a dynamic run is
 * transformed on the CPU through the device's begin, mesh and end calls. Whatever joins no run is
 * drawn alone. The channel mask computed up front decides both which instances match and how
 * batched vertices are laid out.
 */
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Batching/BatchingTransforms.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

namespace
{
    // Range arrays below this size stay on the stack.
    constexpr size_t kStackRangeBytes = 2000;

    // Each pass clears the lowest set bit, so the loop runs once per set bit: 1011 becomes 1010,
    // then 1000, then 0, giving 3.
    int BitCount(uint32_t value)
    {
        int count = 0;
        for (; value; value &= value - 1)
            ++count;
        return count;
    }

    // A channel's bit is set when the vertex data holds it. Null vertex data gives an empty mask,
    // and FitsDynamicBatch refuses such a record separately.
    uint32_t AvailableChannels(const VertexBufferData* vertices)
    {
        if (!vertices)
            return 0;
        uint32_t mask = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (vertices->channels[c].IsValid())
                mask |= 1u << c;
        return mask;
    }

    // One instance as the run building sees it.
    struct ResolvedInstance
    {
        // Set last by Resolve. While it is false the other fields may be only partly filled, and
        // both run loops test it before reading them.
        bool valid = false;
        bool isMeshRenderer = false;
        RenderableMesh* mesh = nullptr;
        RenderableMesh* additionalStreams = nullptr;
        // 0 means the instance belongs to no static batch. It is read only from mesh renderers, so
        // intermediate renderers keep 0 and never enter the static path.
        uint32_t staticBatchIndex = 0;
        MeshBuffers buffers;
        int subMesh = 0;
        DrawBuffersRange range;
        const VertexBufferData* vertices = nullptr;
        uint32_t available = 0;   // wanted channels the mesh has
        bool fitsDynamicBatch = false;
    };

    // Declared ahead because Resolve calls it before its definition.
    bool FitsDynamicBatch(const ResolvedInstance& r, uint32_t transformType, int usedChannels);

    // Fills the record in dependency order: buffers, then submesh and range, then vertex data and
    // channels, and the dynamic batch test last because it reads all of those. A null renderer, a
    // renderer type that supplies no mesh, or a mesh without buffers returns false and leaves the
    // record invalid.
    bool Resolve(const BatchInstanceData& instance, uint32_t shaderChannels, uint32_t wanted, int usedChannels, bool tessellation, ResolvedInstance& out)
    {
        out = ResolvedInstance();
        BatchableRenderer* renderer = instance.renderer;
        if (!renderer)
            return false;
        const int32_t type = renderer->GetRendererType();
        if (type == kBatchRendererMesh)
        {
            out.isMeshRenderer = true;
            out.mesh = renderer->GetMesh();
            out.additionalStreams = renderer->GetAdditionalVertexStreams();
            out.staticBatchIndex = renderer->GetStaticBatchIndex();
        }
        else if (type >= kBatchRendererFirstIntermediate)
            out.mesh = renderer->GetMesh();
        if (!out.mesh || !out.mesh->GetMeshBuffers(out.buffers, shaderChannels, out.additionalStreams, false))
            return false;
        out.subMesh = ClampSubMesh(*out.mesh, instance.subMeshIndex);
        out.range = out.mesh->GetSubMeshDrawBuffersRange(out.subMesh, tessellation);
        out.vertices = out.mesh->GetVertexBufferData();
        // Masked with the wanted channels so that two meshes differing only in channels the shader
        // ignores can still share a batch.
        out.available = AvailableChannels(out.vertices) & wanted;
        out.fitsDynamicBatch = FitsDynamicBatch(out, instance.transformType, usedChannels);
        out.valid = true;
        return true;
    }

    bool IsStrip(const ResolvedInstance& r)
    {
        return r.range.topology == kPrimitiveTriangleStrip;
    }

    // The per-mesh limits of a dynamic batch.
    bool FitsDynamicBatch(const ResolvedInstance& r, uint32_t transformType, int usedChannels)
    {
        if (!r.buffers.indexBuffer || !r.vertices || r.additionalStreams)
            return false;
        // The product uses the number of wanted channels, not those the mesh has: 200 vertices
        // with 4 wanted channels count as 800 even if the mesh holds only 3 of them.
        if (r.range.vertexCount > BatchingLimits::kMaxDynamicMeshVertices ||
            r.range.vertexCount * static_cast<uint32_t>(usedChannels) > BatchingLimits::kMaxDynamicMeshVertexChannels)
            return false;
        if (r.range.indexCount + (IsStrip(r) ? 1u : 0u) >= BatchingLimits::kMaxDynamicBatchIndices)
            return false;
        // Only triangle strips get joining indices, so line strips placed in one index list would
        // be connected by a stray line. A mirroring matrix reverses the triangle winding once
        // baked into the vertices, while the whole batch is drawn with a single transform type.
        if (r.range.topology == kPrimitiveLineStrip || (transformType & kOddNegativeScaleTransform))
            return false;
        // Batched indices are rebased from the submesh's first vertex; vertex data
        // that cannot be transformed as one packed vertex is drawn on its own.
        if (r.range.baseVertex != 0 || GetTransformedVertexStride(*r.vertices, r.available) == 0)
            return false;
        // DynamicBatchMesh silently drops a mesh with null indices, so one without 16-bit indices
        // has to be kept out here to be drawn at all.
        return r.mesh->GetSubMeshBuffer16(r.subMesh) != nullptr;
    }

    // Looks only at the channels of a, so the caller must have found the available masks equal
    // first. Positions, normals and tangents need no comparison, since GetTransformedVertexStride
    // accepts them only as floats.
    bool SameCopiedFormats(const ResolvedInstance& a, const ResolvedInstance& b)
    {
        for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        {
            if (!(a.available & (1u << c)))
                continue;
            const ChannelInfo& x = a.vertices->channels[c];
            const ChannelInfo& y = b.vertices->channels[c];
            if (x.format != y.format || x.dimension != y.dimension)
                return false;
        }
        return true;
    }

    // Indices a piece adds to a static batch draw.
    uint32_t StaticPieceIndices(const ResolvedInstance& r, bool firstPiece)
    {
        if (!IsStrip(r))
            return r.range.indexCount;
        // An upper bound that ignores whether the length is odd: one index for a repeated last
        // index, and two more to join a later piece to the one before. Strips of 5 and 4 indices
        // count as 6 + 7 = 13.
        return r.range.indexCount + (firstPiece ? 1u : 3u);
    }

    // Indices a piece may add to a dynamic batch (strips: joins and an odd repeat).
    uint32_t DynamicPieceIndices(const ResolvedInstance& r)
    {
        // The first piece is also counted with a join it does not need. Strips of 5 and 4 reserve
        // 8 + 7 = 15 indices while 6 + 6 = 12 are written; EndDynamicBatching releases the chunk
        // with the written totals.
        return r.range.indexCount + (IsStrip(r) ? 3u : 0u);
    }

    // The block is the one taken from the first instance of the call, and it is applied to every
    // single draw, whichever renderer the instance has.
    void DrawOneByOne(GfxDevice& device, const BatchInstanceData& instance, const ResolvedInstance& r, const MaterialPropertyBlock* block,
                      const ChannelAssigns& channels)
    {
        if (block)
            device.SetMaterialProperties(*block);
        SetupObjectMatrix(instance.world, static_cast<TransformType>(instance.transformType));
        DrawUtil::DrawMeshBuffersRaw(r.buffers, *r.mesh, channels, r.subMesh);
    }

    // The layout of the batch: floats for positions, normals and tangents, the
    // mesh's own formats for the copied channels.
    VertexChannelsLayout BatchLayout(const VertexBufferData& vertices)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        {
            layout.channels[c].format = vertices.channels[c].format;
            layout.channels[c].dimension = vertices.channels[c].dimension;
        }
        return layout;
    }

    // Expects a run whose records all match the first in topology, available channels and copied
    // formats, because the mask, layout and declaration are built from the first alone. If the
    // device gets no chunk, the batch stays closed and the mesh and end calls return without
    // drawing.
    void DrawDynamicBatch(GfxDevice& device, const BatchInstanceData* instances, const ResolvedInstance* resolved, uint32_t count, uint32_t wanted,
                          const ChannelAssigns& channels)
    {
        const ResolvedInstance& first = resolved[0];
        uint32_t vertexTotal = 0;
        uint32_t indexTotal = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            // These totals become the room reserved in the chunk. A total that is too small makes
            // DynamicBatchMesh leave out the pieces that no longer fit.
            vertexTotal += resolved[i].range.vertexCount;
            indexTotal += DynamicPieceIndices(resolved[i]);
        }
        const uint32_t mask = first.available;
        ChannelInfo info[kShaderChannelCount] = {};
        // Must equal the stride GetTransformedVertexStride gives for the same mask, or
        // DynamicBatchMesh rejects every mesh.
        const uint32_t stride = BuildSingleStreamChannelInfo(mask, BatchLayout(*first.vertices), info);
        VertexDeclaration* declaration = GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(info))->GetVertexDeclaration(mask);
        device.BeginDynamicBatching(channels, mask, stride, declaration, vertexTotal, indexTotal, first.range.topology);
        for (uint32_t i = 0; i < count; ++i)
        {
            const ResolvedInstance& r = resolved[i];
            uint32_t flags = kTransformVerticesNone;
            // Non-uniform scale changes the length of transformed normals. The flag is chosen per
            // instance, so scaled and unscaled instances can share a batch.
            if ((wanted & kShaderChannelMaskNormal) && (instances[i].transformType & kNonUniformScaleTransform))
                flags |= kTransformVerticesRenormalize;
            device.DynamicBatchMesh(instances[i].world, *r.vertices, r.range.firstVertex, r.range.vertexCount, r.mesh->GetSubMeshBuffer16(r.subMesh),
                                    r.range.indexCount, static_cast<GfxTransformVerticesFlags>(flags));
            // The device keeps the mesh data alive until the batch has been consumed.
            if (SharedGeometryData* shared = r.mesh->AcquireSharedMeshData())
                device.ReleaseSharedMeshData(shared);
        }
        // The world matrices are already in the vertices, so the batch is drawn with an identity
        // matrix and no scale type.
        device.EndDynamicBatching(kNoScaleTransform);
    }
}

// Widens the shader's channels so that the copied ones form an unbroken range, since they are
// copied as one block. A shader reading the first and third texture coordinates also gets the
// second. A mesh that lacks an added channel simply does not have it in its available mask.
uint32_t GetBatchingWantedChannels(const ChannelAssigns& channels)
{
    uint32_t mask = channels.GetSourceMap();
    const uint32_t copied = mask & kBatchCopiedChannels;
    // Both searches below stop only at a set bit, so they need at least one copied channel.
    if (copied)
    {
        int lowest = kShaderChannelColor;
        while (!(copied & (1u << lowest)))
            ++lowest;
        int highest = kShaderChannelTexCoord3;
        while (!(copied & (1u << highest)))
            --highest;
        for (int c = lowest; c <= highest; ++c)
            mask |= 1u << c;
    }
    return mask;
}

void RenderMultipleMeshes(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    if (!data.instances || data.count == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    // Read from the first instance only, so callers have to group instances that share a property
    // block.
    const MaterialPropertyBlock* block = data.instances[0].renderer ? data.instances[0].renderer->GetPropertyBlock() : nullptr;
    if (block)
        device.SetMaterialProperties(*block);
    const uint32_t shaderChannels = channels.GetSourceMap();
    const uint32_t wanted = GetBatchingWantedChannels(channels);
    const int usedChannels = BitCount(wanted);
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);

    // Each instance is resolved once; a run looks ahead over the resolved records.
    dynamic_array<ResolvedInstance> resolved(kMemTempAlloc);
    if (!resolved.resize_initialized(data.count))
        return;
    // The result is ignored because the record's valid flag carries it. Failed instances keep
    // their slot, so resolved and data.instances stay index for index.
    for (uint32_t i = 0; i < data.count; ++i)
        Resolve(data.instances[i], shaderChannels, wanted, usedChannels, tessellation, resolved[i]);

    // Every path through the loop moves i forward by at least one instance; a run covers i up to
    // but not including end.
    uint32_t i = 0;
    while (i < data.count)
    {
        const ResolvedInstance& r = resolved[i];
        if (!r.valid)
        {
            ++i;
            continue;
        }
        // Tested before dynamic batching, so a static instance takes this path even when it is
        // alone in its run or would also fit a dynamic batch.
        if (r.staticBatchIndex != 0)
        {
            uint32_t indexTotal = StaticPieceIndices(r, true);
            uint32_t end = i + 1;
            while (end < data.count)
            {
                const ResolvedInstance& next = resolved[end];
                if (!next.valid || next.staticBatchIndex != r.staticBatchIndex || next.buffers.indexBuffer != r.buffers.indexBuffer ||
                    next.range.topology != r.range.topology || next.available != r.available)
                    break;
                const uint32_t pieceIndices = StaticPieceIndices(next, false);
                // Only added pieces are held to the device's limit. A first piece above it still
                // forms a run of one.
                if (indexTotal + pieceIndices > static_cast<uint32_t>(device.GetMaxStaticBatchIndices()))
                    break;
                indexTotal += pieceIndices;
                ++end;
            }
            if (r.buffers.indexBuffer)
                RenderStaticBatchDrawRanges(*r.mesh, r.buffers, &data.instances[i], end - i, channels);
            i = end;
            continue;
        }
        if (data.allowDynamicBatching && r.fitsDynamicBatch)
        {
            uint32_t vertexTotal = r.range.vertexCount;
            uint32_t indexTotal = DynamicPieceIndices(r);
            uint32_t end = i + 1;
            while (end < data.count)
            {
                const ResolvedInstance& next = resolved[end];
                // A static instance ends the run, leaving it for the static path on a later pass.
                // The mask comparison has to come before SameCopiedFormats, which relies on it.
                if (!next.valid || (next.isMeshRenderer && next.staticBatchIndex != 0) || !next.fitsDynamicBatch ||
                    next.range.topology != r.range.topology || next.available != r.available || !SameCopiedFormats(r, next))
                    break;
                if (vertexTotal + next.range.vertexCount > BatchingLimits::kMaxDynamicBatchVertices ||
                    indexTotal + DynamicPieceIndices(next) > BatchingLimits::kMaxDynamicBatchIndices)
                    break;
                vertexTotal += next.range.vertexCount;
                indexTotal += DynamicPieceIndices(next);
                ++end;
            }
            // A run of one falls through to the single draw below.
            if (end - i >= 2)
            {
                DrawDynamicBatch(device, &data.instances[i], &resolved[i], end - i, wanted, channels);
                i = end;
                continue;
            }
        }
        DrawOneByOne(device, data.instances[i], r, block, channels);
        ++i;
    }
}

// Draws every instance with the first one's matrix and looks up each submesh index in the one mesh
// passed in, so all instances must share that matrix and index that mesh's submeshes.
void RenderStaticBatchDrawRanges(RenderableMesh& mesh, const MeshBuffers& buffers, const BatchInstanceData* first, uint32_t count,
                                 const ChannelAssigns& channels)
{
    if (!first || count == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    device.SetWorldMatrixAndType(first[0].world, kNoScaleTransform);
    const bool patches = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    DrawBuffersRange stackRanges[kStackRangeBytes / sizeof(DrawBuffersRange)];
    DrawBuffersRange* ranges = stackRanges;
    // The stack array holds as many ranges as fit in kStackRangeBytes; at 20 bytes a range that
    // would be 100. Longer runs use a temporary allocation, and if it fails nothing is drawn.
    if (count > sizeof(stackRanges) / sizeof(DrawBuffersRange))
    {
        ranges = static_cast<DrawBuffersRange*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(DrawBuffersRange) * count, 16));
        if (!ranges)
            return;
    }
    uint32_t primitives = 0;
    uint32_t vertices = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        ranges[i] = mesh.GetSubMeshDrawBuffersRange(ClampSubMesh(mesh, first[i].subMeshIndex), patches);
        // Counted from the source ranges, so indices that join strips do not show up in the
        // statistics.
        primitives += GetPrimitiveCount(ranges[i].topology, ranges[i].indexCount);
        vertices += ranges[i].vertexCount;
    }
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, ranges, static_cast<int>(count), buffers.vertexDecl, channels);
    device.AddStaticBatchStats(static_cast<int>(primitives), static_cast<int>(vertices), static_cast<int>(count));
    // Only the temporary allocation is freed, and only after DrawBuffers has been given the
    // ranges.
    if (ranges != stackRanges)
        VEZOD_FREE(kMemTempAlloc, ranges);
}
