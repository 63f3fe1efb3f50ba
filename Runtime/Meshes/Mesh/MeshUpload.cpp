// A mesh's device buffers: uploading what changed, handing draws their buffers
// and declarations, adapting vertex formats and colour byte order to the device,
// and surviving the device's recreation.
//
// Vertex streams are uploaded straight from the payload with flag 1 (the data
// stays valid until the matching ReleaseSharedMeshData), so a recording device
// keeps the pointer instead of copying; the payload reference taken for the
// upload keeps that memory alive until the render thread has consumed it, even
// when the main thread edits the mesh meanwhile (the edit copies the payload).
// Only triangle lists made from strips and quads are temporary, uploaded with
// flag 0 (copied at once).
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
    // Flags of UpdateVertexBuffer and UpdateIndexBuffer.
    constexpr uint32_t kUploadKeepsPointer = 1;
    constexpr uint32_t kUploadCopies = 0;

    // Two kinds of default buffer exist: 1 stands in for a missing normal or tangent, 0 for the
    // other channels, so one appended stream can serve several missing channels.
    int DefaultStreamKind(int channel) { return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0; }
}

// ---- Uploaded data ----

void Mesh::UploadedData::Unload()
{
    UnloadIndexBuffer();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        UnloadVertexStream(s);
}

void Mesh::UploadedData::UnloadIndexBuffer()
{
    // Without a device the buffers went with it.
    if (indexBuffer != nullptr)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteIndexBuffer(indexBuffer);
    // Cleared whether or not a device was there to delete it, so a repeated call finds nothing to
    // do and CreateMesh asks for a new buffer.
    indexBuffer = nullptr;
}

void Mesh::UploadedData::UnloadVertexStream(int stream)
{
    VertexStreamSource& source = vertexStreams[stream];
    if (source.buffer != nullptr)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteVertexBuffer(source.buffer);
    // The stride goes with the pointer; GetMeshBuffers takes a null buffer as the end of the
    // streams.
    source = VertexStreamSource();
}

size_t Mesh::UploadedData::GetRuntimeMemorySize() const
{
    // Sizes come from the buffers themselves, so triangle lists appended for strips and quads are
    // counted too.
    size_t bytes = indexBuffer != nullptr ? indexBuffer->GetBufferSize() : 0;
    for (const VertexStreamSource& source : vertexStreams)
        bytes += source.buffer != nullptr ? source.buffer->GetBufferSize() : 0;
    return bytes;
}

// ---- Triangle lists and default streams ----

void ConvertSubMeshesToTriangles(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    // Runs name the mesh's own indices, never the lists appended behind them.
    const size_t ownBytes = indices.size() * 2;
    for (size_t i = 0; i < subMeshes.size(); ++i)
    {
        SubMesh& subMesh = subMeshes[i];
        // A strip yields its first triangle at three indices, quads theirs at four. Shorter runs
        // get no list and keep the zero count set below.
        const bool strip = subMesh.topology == kPrimitiveTriangleStrip && subMesh.indexCount > 2;
        const bool quads = subMesh.topology == kPrimitiveQuads && subMesh.indexCount > 3;
        if (subMesh.topology == kPrimitiveTriangleStrip || subMesh.topology == kPrimitiveQuads)
        {
            // A list of an earlier upload must not outlive the indices it was made of.
            subMesh.triangleFirstByte = 0;
            subMesh.triangleIndexCount = 0;
        }
        if (!strip && !quads)
            continue;
        // Checked against the length before any list was appended, so a run with a bad end cannot
        // pass by reaching into an earlier submesh's list.
        if (!subMesh.FitsIndexBuffer(ownBytes))
        {
            // The message gives a half-open byte range, widened to 64 bits so that the sum cannot
            // wrap: firstByte 12 with 6 indices prints 12 to 24.
            ErrorString(Format("Submesh %zu has indices outside the index buffer (bytes %u to %llu of %zu); it is not drawn as triangles", i,
                               subMesh.firstByte, static_cast<unsigned long long>(subMesh.firstByte) + 2ull * subMesh.indexCount, ownBytes)
                            .c_str());
            continue;
        }
        const size_t first = subMesh.firstByte / 2;
        // The new list starts where the array ends now; the length is kept because the resize
        // below changes it.
        const size_t before = indices.size();
        if (strip)
        {
            const int triangles = CountTrianglesInStrip(indices.data() + first, static_cast<int>(subMesh.indexCount));
            indices.resize_uninitialized(before + 3 * size_t(triangles));
            // Both pointers are taken after the resize, since growing the array may move its
            // storage.
            Destripify(indices.data() + first, static_cast<int>(subMesh.indexCount), indices.data() + before, 3 * triangles);
            subMesh.triangleIndexCount = static_cast<uint32_t>(3 * triangles);
        }
        else
        {
            // The division drops an incomplete last quad: 10 indices make 2 groups and 12 list
            // indices.
            const size_t groups = subMesh.indexCount / 4;
            indices.resize_uninitialized(before + 6 * groups);
            const uint16_t* quad = indices.data() + first;
            uint16_t* out = indices.data() + before;
            for (size_t g = 0; g < groups; ++g, quad += 4, out += 6)
            {
                const uint16_t a = quad[0], b = quad[1], c = quad[2], d = quad[3];
                // Splits the quad along its a-c diagonal into a b c and a c d, which keeps the
                // quad's winding in both triangles.
                out[0] = a, out[1] = b, out[2] = c, out[3] = a, out[4] = c, out[5] = d;
            }
            subMesh.triangleIndexCount = static_cast<uint32_t>(6 * groups);
        }
        // Back to bytes, two per index. With 8 own indices forming 2 quads, before is 8, so the
        // list starts at byte 16 and holds 12 indices; a following list would start at byte 40.
        subMesh.triangleFirstByte = static_cast<uint32_t>(2 * before);
    }
}

void AddDefaultStreamsToMeshBuffers(MeshBuffers& buffers, uint32_t vertexCount, uint32_t wantedChannels, uint32_t availableChannels)
{
    const uint32_t missing = wantedChannels & ~availableChannels & gGraphicsCaps.requiredShaderChannels;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (missing == 0 || device == nullptr)
        return;
    // One flag per kind: when normal and tangent are both missing, the first one met appends the
    // stream and the other is skipped.
    bool appended[2] = {false, false};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const int kind = DefaultStreamKind(channel);
        if (!(missing & (1u << channel)) || appended[kind])
            continue;
        // The declaration places the default streams after the mesh's; a draw
        // with no slot left leaves the channel unbound.
        if (buffers.vertexStreamCount >= MeshBuffers::kMaxStreams)
            return;
        buffers.vertexStreams[buffers.vertexStreamCount++] = device->GetDefaultVertexBuffer(kind, static_cast<int>(vertexCount));
        appended[kind] = true;
    }
}

void AddDefaultStreamsToMeshBuffers(MeshBuffers& buffers, const DrawBuffersRange& range, uint32_t wantedChannels, uint32_t availableChannels)
{
    AddDefaultStreamsToMeshBuffers(buffers, range.baseVertex + range.firstVertex + range.vertexCount, wantedChannels, availableChannels);
}

// ---- Upload ----

void Mesh::CreateMesh()
{
    // Without a device the dirty flags stay set, so a later call still uploads.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    SharedMeshData* payload = AcquireSharedMeshData();
    const GfxBufferMode mode = (m_Flags & kIsDynamic) ? kGfxBufferModeDynamic : kGfxBufferModeImmutable;
    const GfxBufferLabel label = (m_Flags & kUseBufferLabel) ? kGfxBufferLabelInternal : kGfxBufferLabelDefault;
    if (m_Flags & kVerticesDirty)
    {
        InvalidateGpuSkinSourceBuffers();
        const VertexData& vertices = payload->m_VertexData;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            if (stream.channelMask == 0 || vertices.GetVertexCount() == 0)
            {
                // A stream that lost its channels or vertices gives its buffer back, so
                // GetMeshBuffers cannot hand out old data.
                m_UploadedData.UnloadVertexStream(s);
                continue;
            }
            // A block whose memory was freed after its upload has nothing to send;
            // the device keeps what it has.
            const uint8_t* bytes = vertices.GetStreamDataPtr(s);
            if (bytes == nullptr)
                continue;
            VertexStreamSource& source = m_UploadedData.vertexStreams[s];
            if (source.buffer == nullptr)
                source.buffer = device->CreateVertexBuffer();
            if (source.buffer == nullptr)
                continue;
            // The whole stream is sent even if one vertex changed: a stride of 32 with 1000
            // vertices makes 32000 bytes.
            device->UpdateVertexBuffer(source.buffer, mode, label, size_t(stream.stride) * vertices.GetVertexCount(), bytes, kUploadKeepsPointer);
            device->SetVertexBufferName(source.buffer, GetName());
            source.stride = stream.stride;
        }
        // Looked up from the channels just uploaded, so declarations match the buffers. Until it
        // is set, GetMeshBuffers reports nothing to draw.
        m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(vertices.m_Channels));
    }
    if (m_Flags & kIndicesDirty)
    {
        const dynamic_array<uint8_t>& indexBytes = payload->m_IndexBuffer;
        // Fewer than two bytes cannot hold one 16-bit index.
        if (indexBytes.size() < 2)
            m_UploadedData.UnloadIndexBuffer();
        else
        {
            if (m_UploadedData.indexBuffer == nullptr)
                m_UploadedData.indexBuffer = device->CreateIndexBuffer();
            if (IndexBuffer* buffer = m_UploadedData.indexBuffer)
            {
                if (HasTopology(kPrimitiveQuads) || HasTopology(kPrimitiveTriangleStrip))
                {
                    // The conversion appends to a copy. The payload's index bytes stay as they
                    // were, and a repeated upload does not pile new lists on old ones.
                    dynamic_array<uint16_t> indices(kMemTempAlloc);
                    indices.resize_uninitialized(indexBytes.size() / 2);
                    memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
                    // Triangle ranges are derived data: recorded in the payload in place.
                    ConvertSubMeshesToTriangles(payload->m_SubMeshes, indices);
                    // The mesh's own indices come first and the triangle lists behind them, so
                    // firstByte and triangleFirstByte are both offsets into this one buffer.
                    device->UpdateIndexBuffer(buffer, mode, label, indices.size() * 2, indices.data(), kUploadCopies);
                }
                else
                    device->UpdateIndexBuffer(buffer, mode, label, indexBytes.size(), indexBytes.data(), kUploadKeepsPointer);
                device->SetIndexBufferName(buffer, GetName());
            }
        }
    }
    device->ReleaseSharedMeshData(payload);
    m_Flags &= ~(kVerticesDirty | kIndicesDirty);
    InvalidateGpuSkinSourceBuffers();
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    // Must precede the dirty test: it may convert channels or exchange colour bytes and set
    // kVerticesDirty itself, and CreateMesh then uploads the result.
    UpdateVertexFormat();
    if (m_Flags & (kVerticesDirty | kIndicesDirty))
        CreateMesh();
    // A mesh with skin weights keeps its CPU data even when it is not readable.
    if (m_IsReadable || !m_SharedData->m_Skinning.m_Skin.empty())
        return;
    // The CPU copy is freed only when it can be had again: from the mesh's file
    // after a device reset, and only once the device holds the data. A mesh made
    // at run time has no file, so it keeps its data and survives the reset.
    if (!IsPersistent() || GetUncheckedGfxDevice() == nullptr || (m_Flags & (kVerticesDirty | kIndicesDirty)))
        return;
    // The payload may still be shared, for instance with a render thread reading the streams just
    // uploaded. Unsharing first makes the memory freed below this mesh's own.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.Deallocate();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_dealloc();
}

bool Mesh::GetMeshBuffers(MeshBuffers& buffers, uint32_t wantedChannels, const RenderableMesh* additionalStreams, bool appendStreamsOnly)
{
    // A mesh that keeps no CPU data was uploaded when it was awakened.
    if ((m_IsReadable || m_KeepVertices) && (m_Flags & (kVerticesDirty | kIndicesDirty)))
        CreateMesh();
    if (m_VertexFormat == nullptr || GetVertexCount() == 0)
    {
        // A failed call empties the whole result, including streams that were already there in
        // append mode.
        buffers = MeshBuffers();
        return false;
    }
    // In append mode the index buffer and stream count are left alone, so the streams below land
    // behind those already present.
    if (!appendStreamsOnly)
    {
        buffers.indexBuffer = m_UploadedData.indexBuffer;
        buffers.vertexStreamCount = 0;
    }
    for (const VertexStreamSource& source : m_UploadedData.vertexStreams)
    {
        if (source.buffer == nullptr || buffers.vertexStreamCount >= MeshBuffers::kMaxStreams)
            break;
        buffers.vertexStreams[buffers.vertexStreamCount++] = source;
    }
    uint32_t available = m_VertexFormat->GetChannelMask();
    const MeshVertexFormat* secondFormat = nullptr;
    if (additionalStreams != nullptr && additionalStreams != this)
    {
        // Its streams supply further channels of the same vertices and follow ours.
        MeshBuffers extra;
        const_cast<RenderableMesh*>(additionalStreams)->GetMeshBuffers(extra, 0, nullptr, true);
        // The extra streams are taken together or not at all; a part of them would not match a
        // declaration made from secondFormat.
        if (extra.vertexStreamCount > 0 && buffers.vertexStreamCount + extra.vertexStreamCount <= MeshBuffers::kMaxStreams)
        {
            for (int s = 0; s < extra.vertexStreamCount; ++s)
                buffers.vertexStreams[buffers.vertexStreamCount++] = extra.vertexStreams[s];
            secondFormat = additionalStreams->GetVertexFormat();
            if (secondFormat != nullptr)
                available |= secondFormat->GetChannelMask();
        }
    }
    if (!appendStreamsOnly)
    {
        AddDefaultStreamsToMeshBuffers(buffers, GetVertexCount(), wantedChannels, available);
        buffers.vertexDecl = m_VertexFormat->GetVertexDeclaration(wantedChannels, secondFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.vertexStreamCount > 0;
}

// Picks between a submesh's own run and its derived triangle list. An index out of range yields a
// default-constructed range.
DrawBuffersRange Mesh::GetSubMeshDrawBuffersRange(int submesh, bool tessellating) const
{
    DrawBuffersRange range;
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return range;
    const SubMesh& subMesh = m_SharedData->m_SubMeshes[submesh];
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    range.instanceCount = subMesh.instanceCount;
    // Domain programs take quads as patches; everything else takes triangles.
    const bool asTriangles = tessellating ? subMesh.topology == kPrimitiveTriangleStrip : subMesh.topology == kPrimitiveQuads;
    if (asTriangles)
    {
        // The vertex fields stay, because the list names the same vertices. A quad run of 8
        // indices is drawn here with 12; one that ConvertSubMeshesToTriangles passed over has a
        // count of 0.
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = subMesh.triangleFirstByte;
        range.indexCount = subMesh.triangleIndexCount;
    }
    return range;
}

// ---- Device loss and recreation ----

void Mesh::UnloadFromGfxDevice()
{
    m_UploadedData.Unload();
    // A null format makes GetMeshBuffers refuse draws until CreateMesh has run again.
    m_VertexFormat = nullptr;
    InvalidateGpuSkinSourceBuffers();
    m_Flags |= kVerticesDirty | kIndicesDirty;
}

void Mesh::ReloadToGfxDevice()
{
    m_Flags |= kVerticesDirty | kIndicesDirty;
    // A mesh whose vertices were freed by UploadMeshData has to come from its file again; one that
    // still has them is awakened from memory.
    if (!m_IsReadable && !HasVertexData())
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(*this);
    }
    else
        AwakeFromLoad(kDefaultAwakeFromLoad);
    // The new device may want the other colour order. If bytes are exchanged, the vertices are
    // marked dirty again.
    SwizzleVertexColorsIfNeeded(true);
}

// ---- Formats for the device ----

void Mesh::UpdateVertexFormat()
{
    const VertexData& vertices = GetVertexData();
    const uint32_t present = vertices.GetChannelMask();
    VertexChannelsLayout layout = vertices.GetChannelsLayout();
    uint32_t converted = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(present & (1u << channel)))
            continue;
        ChannelFormatDimension& entry = layout.channels[channel];
        // Half floats and signed bytes become full floats where the device cannot fetch them;
        // other formats pass unchanged.
        const bool toFloat = (entry.format == kChannelFormatFloat16 && !gGraphicsCaps.has16BitFloatVertex) ||
                             (entry.format == kChannelFormatByte && !gGraphicsCaps.hasSignedByteVertex);
        if (!toFloat)
            continue;
        entry.format = kChannelFormatFloat;
        // A widened normal ends up with three components, while other channels keep their
        // dimension.
        if (channel == kShaderChannelNormal)
            entry.dimension = 3;
        converted |= 1u << channel;
    }
    const VertexStreamsLayout streams = CalculateStreamsLayout();
    const VertexStreamsLayout current = vertices.GetStreamsLayout();
    bool moved = false;
    // Compared within the present channels only, because stream 0 of the calculated layout also
    // claims channels the mesh does not have.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        moved = moved || (streams.channelMasks[s] & present) != current.channelMasks[s];
    if (converted != 0 || moved)
    {
        UnshareMeshData();
        // Passing the converted channels as ones to add makes Resize lay them out anew in the
        // changed format.
        if (m_SharedData->m_VertexData.Resize(GetVertexCount(), converted, 0, streams, layout))
            m_Flags |= kVerticesDirty;
    }
    SwizzleVertexColorsIfNeeded(true);
}

void Mesh::SwapRedAndBlue()
{
    // Edits the payload in place, so callers unshare it first. The swizzled flag is theirs to
    // update too; a second call would restore the old order.
    VertexData& vertices = m_SharedData->m_VertexData;
    uint8_t* color = vertices.GetChannelDataPtr(kShaderChannelColor);
    if (color == nullptr)
        return;
    const uint32_t stride = vertices.GetChannelStride(kShaderChannelColor);
    // Exchanges bytes 0 and 2 of each colour: 10 20 30 255 becomes 30 20 10 255.
    for (uint32_t v = 0; v < vertices.GetVertexCount(); ++v, color += stride)
        std::swap(color[0], color[2]);
    m_Flags |= kVerticesDirty;
}

void Mesh::SwizzleVertexColorsIfNeeded(bool modifyData)
{
    const ChannelInfo& color = GetVertexData().GetChannel(kShaderChannelColor);
    if (color.dimension == 0 || color.format != kChannelFormatColor)
    {
        // Float colours and absent ones have no byte order to adapt, so the flag must not claim
        // one.
        SetVertexColorsSwizzled(false);
        return;
    }
    const bool needed = gGraphicsCaps.needsToSwizzleVertexColors;
    if (GetVertexColorsSwizzled() == needed)
        return;
    // With modifyData false just the flag changes, which suits bytes that are already in the
    // wanted order.
    if (modifyData && color.dimension >= 4)
    {
        UnshareMeshData();
        SwapRedAndBlue();
    }
    SetVertexColorsSwizzled(needed);
}

void Mesh::UnswizzleVertexColors(bool modifyData)
{
    // Returns to red-first order whatever the device wants. ResizeVertices needs this before a
    // colour channel leaves the byte format, or red and blue would be converted in each other's
    // place.
    if (!GetVertexColorsSwizzled())
        return;
    const ChannelInfo& color = GetVertexData().GetChannel(kShaderChannelColor);
    if (modifyData && color.format == kChannelFormatColor && color.dimension >= 4)
    {
        // The color reference points into the payload, which unsharing may replace, so it is not
        // read after this.
        UnshareMeshData();
        SwapRedAndBlue();
    }
    SetVertexColorsSwizzled(false);
}

// ---- Device recreation ----

void Mesh::UnloadAllFromGfxDevice()
{
    // Best run while the old device still exists, so that buffers are deleted through it; without
    // a device the pointers are merely dropped.
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(kMeshClassID, meshes);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->UnloadFromGfxDevice();
}

void Mesh::ReloadAllToGfxDevice()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(kMeshClassID, meshes);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->ReloadToGfxDevice();
}
