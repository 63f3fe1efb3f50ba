// The mesh's stored form (version 8): name, submeshes, blend shapes, bind
// poses and bone hashes, the four settings bytes, then either the raw index
// bytes, bone weights and vertex block or the compressed record, the bounds,
// the usage flags and the baked collision bytes.
//
// Stored colours are always R, G, B, A: a mesh whose colours are swizzled for
// the device is unswizzled around the transfer and swizzled back after it.
//
// Everything read is checked in one pass before the mesh is used: a mesh whose
// vertex block, submeshes, indices, skin or blend shapes do not agree is logged
// once and loaded empty, so drawing, skinning and the index queries can trust
// the ranges they walk.
//
// Baked collision bytes were cooked by another physics library; they are read
// and dropped, and the physics module cooks shapes from the mesh's own
// geometry when it asks for them.
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Compression/CompressedMesh.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Vertex/VertexDataTransfer.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Serialization/ConstantStringTransfer.h"

namespace
{
const TransferMetaFlags kNotEditable = static_cast<TransferMetaFlags>(1);
// Written with every mesh. Reading branches on the stored number, as in the vertex arrays of
// version 5 and below, so a change to the stored fields needs a new number and a branch for the
// old one.
const int kMeshVersion = 8;
}  // namespace

// The order of the calls and the name strings in these traits are the stored format. The same
// function reads and writes, so a field moved or renamed here changes both directions at once.
template<>
struct SerializeTraits<SubMesh> : SerializeTraitsBase<SubMesh>
{
    static const char* GetTypeString(const void* = nullptr) { return "SubMesh"; }
    template<class TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        // The enum goes through a local int, which gives it a fixed stored type; it is only cast
        // back when reading. The value is not checked here but in ValidateLoadedData, before
        // anything draws with it.
        int topology = static_cast<int>(data.topology);
        transfer.Transfer(topology, "topology");
        // Version 1 recorded only whether a submesh was a strip, so the flag overrides whatever
        // the topology transfer left: nonzero gives a triangle strip, 0 a triangle list.
        if (transfer.IsOldVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
        if (transfer.IsReading())
            data.topology = static_cast<GfxPrimitiveType>(topology);
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.localAABB, "localAABB");
    }
};

// Each weight and index is its own named field, all four weights first and then all four bone
// indices.
template<>
struct SerializeTraits<BoneInfluence> : SerializeTraitsBase<BoneInfluence>
{
    static const char* GetTypeString(const void* = nullptr) { return "BoneInfluence"; }
    template<class TransferFunction>
    static void Transfer(BoneInfluence& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.weight[0], "weight[0]");
        transfer.Transfer(data.weight[1], "weight[1]");
        transfer.Transfer(data.weight[2], "weight[2]");
        transfer.Transfer(data.weight[3], "weight[3]");
        transfer.Transfer(data.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(data.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(data.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(data.boneIndex[3], "boneIndex[3]");
    }
};

template<>
struct SerializeTraits<BlendShapeVertex> : SerializeTraitsBase<BlendShapeVertex>
{
    static const char* GetTypeString(const void* = nullptr) { return "BlendShapeVertex"; }
    template<class TransferFunction>
    static void Transfer(BlendShapeVertex& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.vertex, "vertex");
        transfer.Transfer(data.normal, "normal");
        transfer.Transfer(data.tangent, "tangent");
        transfer.Transfer(data.index, "index");
    }
};

template<>
struct SerializeTraits<BlendShape> : SerializeTraitsBase<BlendShape>
{
    // The stored type name differs from the C++ name; it belongs to the data format and does not
    // follow a rename of the struct.
    static const char* GetTypeString(const void* = nullptr) { return "MeshBlendShape"; }
    template<class TransferFunction>
    static void Transfer(BlendShape& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.hasNormals, "hasNormals");
        transfer.Transfer(data.hasTangents, "hasTangents");
        // Pads after the two flags so that the next shape in the array starts on an aligned
        // position.
        transfer.Align();
    }
};

template<>
struct SerializeTraits<BlendShapeChannel> : SerializeTraitsBase<BlendShapeChannel>
{
    static const char* GetTypeString(const void* = nullptr) { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    static void Transfer(BlendShapeChannel& data, TransferFunction& transfer)
    {
        TransferConstantString(transfer, data.name, "name");
        transfer.Transfer(data.nameHash, "nameHash");
        transfer.Transfer(data.frameIndex, "frameIndex");
        transfer.Transfer(data.frameCount, "frameCount");
    }
};

template<>
struct SerializeTraits<BlendShapeData> : SerializeTraitsBase<BlendShapeData>
{
    static const char* GetTypeString(const void* = nullptr) { return "BlendShapeData"; }
    template<class TransferFunction>
    static void Transfer(BlendShapeData& data, TransferFunction& transfer)
    {
        // Three levels that refer to each other by position: a channel names a run of shapes by
        // frameIndex and frameCount, and a shape names a run of vertices by firstVertex and
        // vertexCount. ValidateBlendShapeData checks the loaded result.
        transfer.Transfer(data.vertices, "vertices");
        transfer.Transfer(data.shapes, "shapes");
        transfer.Transfer(data.channels, "channels");
        transfer.Transfer(data.fullWeights, "fullWeights");
    }
};

namespace
{
// The end of the last non-empty stream of the layout, which the stored block
// must reach.
uint64_t LayoutEnd(const VertexDataInfo& data)
{
    uint64_t end = 0;
    // The largest end over all streams is taken, so the order of their offsets does not matter.
    // For 10 vertices, a stream at 0 with stride 12 ends at 120 and one at 128 with stride 8 ends
    // at 208, so the result is 208.
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.GetStream(s);
        // The sum is done in 64 bits because a damaged offset, stride or count could wrap a 32-bit
        // product and make a short block look long enough.
        if (stream.channelMask != 0)
            end = std::max<uint64_t>(end, uint64_t(stream.offset) + uint64_t(stream.stride) * data.GetVertexCount());
    }
    return end;
}

// Swaps the two bytes of each 16-bit index in place, so 01 02 becomes 02 01. Running it twice
// restores the original, which the writer relies on. An odd last byte is left alone.
void SwapIndexBytes(dynamic_array<uint8_t>& bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}
}  // namespace

// Returns an empty string when the data agrees, otherwise the text of the first problem found. The
// order matters: later checks walk memory whose extent the earlier ones have established.
std::string Mesh::ValidateLoadedData() const
{
    const SharedMeshData& shared = *m_SharedData;
    const VertexData& vertices = shared.m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    // Comes first, since every later check compares against this count.
    if (vertexCount > kMaxVertexCount)
        return Format("%u vertices (at most %u)", vertexCount, kMaxVertexCount);
    const uint64_t layoutEnd = LayoutEnd(vertices);
    if (vertices.GetDataSize() < layoutEnd)
        return Format("a vertex block of %u bytes where its layout needs %llu", vertices.GetDataSize(), static_cast<unsigned long long>(layoutEnd));
    // A layout with channels but a null block would otherwise reach code that dereferences the
    // pointer.
    if (vertexCount > 0 && vertices.GetChannelMask() != 0 && vertices.GetDataPtr() == nullptr)
        return "vertices without a vertex block";
    const size_t indexBytes = shared.m_IndexBuffer.size();
    for (size_t i = 0; i < shared.m_SubMeshes.size(); ++i)
    {
        const SubMesh& sub = shared.m_SubMeshes[i];
        if (sub.topology < 0 || sub.topology >= kPrimitiveTypeCount)
            return Format("submesh %d with topology %d", static_cast<int>(i), static_cast<int>(sub.topology));
        // Has to pass before the loop below, which reads indexCount 16-bit values starting at
        // firstByte without further bounds checks.
        if (!sub.FitsIndexBuffer(indexBytes))
            return Format("submesh %d with indices outside the index buffer", static_cast<int>(i));
        const uint8_t* run = shared.m_IndexBuffer.data() + sub.firstByte;
        for (uint32_t k = 0; k < sub.indexCount; ++k)
        {
            // Copied with memcpy because the buffer is an array of bytes and firstByte need not be
            // aligned for a 16-bit read.
            uint16_t index;
            memcpy(&index, run + 2 * size_t(k), 2);
            // Every index is checked, not just the submesh's stated vertex range. With 100
            // vertices the highest valid index is 99.
            if (index >= vertexCount)
                return Format("submesh %d with index %u of %u vertices", static_cast<int>(i), index, vertexCount);
        }
    }
    const size_t skinCount = shared.m_Skinning.m_Skin.size();
    // The skin is either absent or has one entry per vertex. The bone numbers inside it are left
    // to VerifyBoneIndices, which runs when they are needed.
    if (skinCount != 0 && skinCount != vertexCount)
        return Format("%u bone weights for %u vertices", static_cast<unsigned>(skinCount), vertexCount);
    const std::string shapes = ValidateBlendShapeData(m_Shapes, vertexCount);
    if (!shapes.empty())
        return "blend shapes: " + shapes;
    return std::string();
}

// Replaces the payload by an empty one with a single default submesh. References into the old
// payload must not be used after this call, because Release may free it.
void Mesh::ClearLoadedData()
{
    SharedMeshData* empty = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    empty->m_SubMeshes.push_back(SubMesh());
    m_SharedData->Release();
    m_SharedData = empty;
    m_Shapes = BlendShapeData();
    m_BoneNameHashes.clear_dealloc();
    m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // The new payload has no colours, so a flag saying they are swizzled would describe data that
    // is gone.
    m_Flags &= ~kVertexColorsSwizzled;
}

namespace
{
// Copies the first elements of a legacy array into its channel when the
// channel has at least the array's form.
template<class T>
void CopyLegacyArray(VertexData& data, ShaderChannel channel, uint8_t format, uint8_t dimension, const dynamic_array<T>& array)
{
    // Format must match exactly, while the dimension may be larger: a 3-float array fits a 4-float
    // channel and leaves the fourth component as it was. A channel that is missing or of another
    // format is skipped.
    const ChannelInfo& info = data.GetChannel(channel);
    uint8_t* out = data.GetChannelDataPtr(channel);
    if (out == nullptr || info.format != format || info.dimension < dimension)
        return;
    // Arrays may differ in length from the positions. With 8 vertices and 5 normals, 5 are copied;
    // with 12, the last 4 are ignored.
    const size_t count = std::min<size_t>(array.size(), data.GetVertexCount());
    // The output advances by the channel's stride and not by sizeof(T), since other channels may
    // be interleaved in the same stream.
    for (size_t v = 0; v < count; ++v, out += data.GetChannelStride(channel))
        memcpy(out, &array[v], sizeof(T));
}
}  // namespace

// Handles the form in which every attribute was an array of its own. All six are transferred
// first; then the vertex data is sized from the positions and the arrays are copied into its
// channels.
template<class TransferFunction>
void Mesh::TransferLegacyVertexArrays(TransferFunction& transfer)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(positions, "m_Vertices");
    transfer.Transfer(uv0, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    if (!transfer.IsReading())
        return;
    // The number of positions decides the vertex count; the other arrays only decide which
    // channels exist.
    const uint32_t count = static_cast<uint32_t>(positions.size());
    uint32_t mask = 0;
    if (count != 0)
        mask |= kShaderChannelMaskVertex;
    if (!normals.empty())
        mask |= kShaderChannelMaskNormal;
    if (!colors.empty())
        mask |= kShaderChannelMaskColor;
    if (!uv0.empty())
        mask |= kShaderChannelMaskTexCoord0;
    if (!uv1.empty())
        mask |= kShaderChannelMaskTexCoord1;
    if (!tangents.empty())
        mask |= kShaderChannelMaskTangent;
    VertexData& data = m_SharedData->m_VertexData;
    // Resizing is skipped when count and channels already match, and the copies below then
    // overwrite the existing block.
    if (count != data.GetVertexCount() || mask != data.GetChannelMask())
    {
        // Tested before ResizeVertices, so an oversized count never leads to an allocation.
        if (count > kMaxVertexCount)
        {
            LogError(Format("Mesh '%s' stores %u vertices (at most %u); they are not read", GetName(), count, kMaxVertexCount).c_str());
            return;
        }
        if (!ResizeVertices(count, mask, 0, VertexLayouts::kVertexChannelsDefault, CalculateStreamsLayout()))
            return;
    }
    CopyLegacyArray(data, kShaderChannelVertex, kChannelFormatFloat, 3, positions);
    CopyLegacyArray(data, kShaderChannelNormal, kChannelFormatFloat, 3, normals);
    CopyLegacyArray(data, kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv0);
    CopyLegacyArray(data, kShaderChannelTexCoord1, kChannelFormatFloat, 2, uv1);
    CopyLegacyArray(data, kShaderChannelTangent, kChannelFormatFloat, 4, tangents);
    CopyLegacyArray(data, kShaderChannelColor, kChannelFormatColor, 4, colors);
}

// One function for reading and writing. The colours are put into stored order first, the fields
// follow in fixed order, and the colours are put back. Only a read goes on to validation and to
// resetting the derived state.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMeshVersion);

    // Frame: a private payload, and the stored colour order.
    UnshareMeshData();
    // Remembered before UnswizzleVertexColors, because the end of the frame needs to know the
    // order the colours had on entry.
    const bool swizzled = GetVertexColorsSwizzled();
    UnswizzleVertexColors(true);

    // Taken after UnshareMeshData, so that swapping bytes in place and reading into the arrays
    // touch only this mesh's payload.
    SharedMeshData& shared = *m_SharedData;
    transfer.Transfer(shared.m_SubMeshes, "m_SubMeshes", kNotEditable);
    transfer.Transfer(m_Shapes, "m_Shapes", kNotEditable);
    transfer.Transfer(shared.m_Skinning.m_BindPose, "m_BindPose", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kNotEditable);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kNotEditable);

    const bool inMemory = HasFlag(transfer.GetFlags(), kTransferInMemoryCopy);
    // Goes through a local, so that m_MeshCompression changes only on a read, while the branch
    // below uses the transferred value in both directions.
    uint8_t compression = m_MeshCompression;
    transfer.Transfer(compression, "m_MeshCompression", kNotEditable);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kNotEditable);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kNotEditable);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kNotEditable);
    transfer.Align();
    if (transfer.IsReading())
        m_MeshCompression = compression;

    // An in-memory copy takes the raw path even for a mesh with compression set, so it does not go
    // through the compressor.
    if (compression == 0 || inMemory)
    {
        // The index and vertex bytes are stored in the file's byte order: a
        // writer of the other order writes them swapped (and swaps them back).
        const bool swapForWriting = transfer.IsWriting() && transfer.ConvertEndianess();
        if (swapForWriting)
        {
            SwapIndexBytes(shared.m_IndexBuffer);
            shared.m_VertexData.SwapEndianess();
        }
        // The index bytes end with the padding to 4 inside their own field.
        AlignedArray<dynamic_array<uint8_t>> indexBuffer{shared.m_IndexBuffer};
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kNotEditable);
        // The reader's swap follows the transfer, once the bytes are there; the writer's precedes
        // it.
        if (transfer.IsReading() && transfer.ConvertEndianess())
            SwapIndexBytes(shared.m_IndexBuffer);
        transfer.Transfer(shared.m_Skinning.m_Skin, "m_Skin", kNotEditable);
        if (transfer.IsVersionSmallerOrEqual(5))
            TransferLegacyVertexArrays(transfer);
        else
            transfer.Transfer(shared.m_VertexData, "m_VertexData", kNotEditable);
        if (transfer.IsReading())
        {
            // A block shorter than its layout is dropped before anything walks
            // it; the checks below then load the mesh empty.
            if (shared.m_VertexData.GetDataSize() < LayoutEnd(shared.m_VertexData))
                shared.m_VertexData.Deallocate();
            if (transfer.ConvertEndianess())
                shared.m_VertexData.SwapEndianess();
        }
        // Undoes the swap made before writing. Without it the live mesh would keep indices and
        // vertices in the other byte order after being saved.
        if (swapForWriting)
        {
            SwapIndexBytes(shared.m_IndexBuffer);
            shared.m_VertexData.SwapEndianess();
        }
        transfer.Align();
        // An empty record keeps the field sequence the same in both branches, so m_CompressedMesh
        // is present whether or not the mesh is compressed.
        CompressedMesh unused;
        transfer.Transfer(unused, "m_CompressedMesh", kNotEditable);
    }
    else
    {
        // These temporaries stand in for the raw fields: a writer stores them empty because the
        // content goes into the compressed record, and a reader fills and discards them without
        // touching the payload.
        dynamic_array<uint8_t> indices(kMemTempAlloc);
        dynamic_array<BoneInfluence> skin(kMemTempAlloc);
        VertexData vertices;
        AlignedArray<dynamic_array<uint8_t>> indexBuffer{indices};
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kNotEditable);
        transfer.Transfer(skin, "m_Skin", kNotEditable);
        transfer.Transfer(vertices, "m_VertexData", kNotEditable);
        transfer.Align();
        CompressedMesh compressed;
        // Compresses from the mesh itself, whose colours are still in stored order at this point.
        if (transfer.IsWriting())
            compressed.Compress(*this, CompressedMesh::GetQuality(compression));
        transfer.Transfer(compressed, "m_CompressedMesh", kNotEditable);
        // A record that does not decode leaves the mesh as it was (logged).
        if (transfer.IsReading() && transfer.DidReadLastProperty())
            compressed.Decompress(shared.m_VertexData, shared.m_IndexBuffer, shared.m_Skinning.m_Skin, compressed.m_Weights.m_NumItems != 0);
    }

    // Frame: back to the colour order the mesh had.
    if (swizzled)
    {
        const ChannelInfo& color = shared.m_VertexData.GetChannel(kShaderChannelColor);
        // Red and blue are swapped only for four-component colours in the packed colour format;
        // the flag is set again either way. On a read this also turns the freshly loaded colours
        // from stored order into the order the mesh had.
        if (color.format == kChannelFormatColor && color.dimension >= 4)
            SwapRedAndBlue();
        SetVertexColorsSwizzled(true);
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kNotEditable);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kNotEditable);
    // Temporary arrays, so the baked bytes are released on return; they are still transferred to
    // keep the stream position right.
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc), bakedTriangles(kMemTempAlloc);
    AlignedArray<dynamic_array<uint8_t>> convex{bakedConvex}, triangles{bakedTriangles};
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kNotEditable);
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", kNotEditable);

    if (!transfer.IsReading())
        return;
    // Runs after every field is read and before any state is marked changed, for both the raw and
    // the compressed branch.
    const std::string problem = ValidateLoadedData();
    if (!problem.empty())
    {
        LogError(Format("Mesh '%s' has inconsistent stored data (%s); it is loaded empty", GetName(), problem.c_str()).c_str());
        ClearLoadedData();
    }
    // Marks both vertices and indices as changed, which also covers the emptied mesh after a
    // failed check.
    m_Flags |= kVerticesDirty | kIndicesDirty;
    // Back to not scanned, so VerifyBoneIndices looks at the new influences and not at the result
    // for the previous ones.
    m_MaxBoneIndex = -1;
    // Needed because GetCachedBonesBounds compares only sizes: a reload with the same number of
    // bones would otherwise return the old boxes.
    m_CachedBonesAABB.clear_dealloc();
    // Lets a bone index error in the newly loaded data be logged once again.
    m_BoneBoundsErrorLogged = false;
    m_CollisionMesh.VertexDataHasChanged();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
