// Device buffers of meshes on the recording device: what is uploaded, with
// which flags, what draws receive, default streams and declarations, formats
// adapted to the device, freeing after upload, device recreation, the threaded
// device, and the script-side layout conversions.
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/ScriptingVertexLayout.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    class MeshUploadTest : public MeshTest
    {
    };

    std::vector<uint16_t> IndicesOf(IndexBuffer* buffer)
    {
        const std::vector<uint8_t>& bytes = static_cast<RecordingIndexBuffer*>(buffer)->data;
        std::vector<uint16_t> indices(bytes.size() / 2);
        memcpy(indices.data(), bytes.data(), indices.size() * 2);
        return indices;
    }

    const std::vector<uint8_t>& BytesOf(VertexBuffer* buffer) { return static_cast<RecordingVertexBuffer*>(buffer)->data; }

    // The stream's bytes as the payload holds them.
    std::vector<uint8_t> StreamBytes(const Mesh& mesh, int stream)
    {
        const VertexData& data = mesh.GetVertexData();
        const uint8_t* bytes = data.GetStreamDataPtr(stream);
        return std::vector<uint8_t>(bytes, bytes + size_t(data.GetStream(stream).stride) * data.GetVertexCount());
    }

    const VertexChannelsInfo& Declared(const MeshBuffers& buffers)
    {
        return static_cast<RecordingVertexDeclaration*>(buffers.vertexDecl)->channels;
    }
}

TEST_F(MeshUploadTest, QuadsUploadTheirTriangleListBehindTheirIndices)
{
    RecordingGfxDevice& device = MakeDevice();
    Mesh& mesh = MakeMesh();
    std::vector<Vector3f> positions(8, Vector3f(0, 0, 0));
    mesh.SetVertices(positions.data(), 8);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(mesh.SetIndices(quads, 8, 0, kPrimitiveQuads));
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kShaderChannelMaskVertex, nullptr, false));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), IndicesOf(buffers.indexBuffer));
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(0, false);
    EXPECT_EQ(kPrimitiveTriangles, range.topology);
    EXPECT_EQ(16u, range.firstIndexByte);
    EXPECT_EQ(12u, range.indexCount);
    // Tessellation draws the quads as they are.
    const DrawBuffersRange patches = mesh.GetSubMeshDrawBuffersRange(0, true);
    EXPECT_EQ(kPrimitiveQuads, patches.topology);
    EXPECT_EQ(0u, patches.firstIndexByte);
    EXPECT_EQ(8u, patches.indexCount);
    // The converted list is a temporary: copied at once (flag 0); the stream is the payload's (flag 1).
    ASSERT_EQ(1u, device.CallsStartingWith("UpdateIndexBuffer").size());
    EXPECT_EQ(" 0", device.CallsStartingWith("UpdateIndexBuffer")[0].substr(device.CallsStartingWith("UpdateIndexBuffer")[0].size() - 2));
    ASSERT_EQ(1u, device.CallsStartingWith("UpdateVertexBuffer").size());
    EXPECT_EQ(" 1", device.CallsStartingWith("UpdateVertexBuffer")[0].substr(device.CallsStartingWith("UpdateVertexBuffer")[0].size() - 2));
    EXPECT_EQ(StreamBytes(mesh, 0), BytesOf(buffers.vertexStreams[0].buffer));
    EXPECT_EQ(12u, buffers.vertexStreams[0].stride);
    // What the device holds: 8 positions and 20 indices.
    EXPECT_EQ(8u * 12 + 20u * 2, mesh.GetUploadedData().GetRuntimeMemorySize());
    EXPECT_FALSE(mesh.GetVerticesDirty());
    EXPECT_FALSE(mesh.GetIndicesDirty());
    // A submesh past the last draws nothing and has no indices.
    const DrawBuffersRange missing = mesh.GetSubMeshDrawBuffersRange(3, false);
    EXPECT_EQ(0u, missing.indexCount);
    EXPECT_EQ(nullptr, mesh.GetSubMeshBuffer16(3));
    EXPECT_EQ(nullptr, mesh.GetSubMeshBuffer16(-1));
}

TEST_F(MeshUploadTest, StripsGetAListOnlyWithMoreThanTwoIndices)
{
    MakeDevice();
    Mesh& mesh = MakeMesh();
    std::vector<Vector3f> positions(6, Vector3f(0, 0, 0));
    mesh.SetVertices(positions.data(), 6);
    mesh.SetSubMeshCount(3);
    const uint16_t two[2] = {0, 1}, strip[5] = {0, 1, 2, 3, 4}, list[3] = {3, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(two, 2, 0, kPrimitiveTriangleStrip));
    ASSERT_TRUE(mesh.SetIndices(strip, 5, 1, kPrimitiveTriangleStrip));
    ASSERT_TRUE(mesh.SetIndices(list, 3, 2, kPrimitiveTriangles));
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kShaderChannelMaskVertex, nullptr, false));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 0, 1, 2, 3, 4, 3, 4, 5, 0, 1, 2, 2, 1, 3, 2, 3, 4}), IndicesOf(buffers.indexBuffer));
    EXPECT_EQ(0u, mesh.GetSubMesh(0).triangleIndexCount);
    EXPECT_EQ(20u, mesh.GetSubMesh(1).triangleFirstByte);
    EXPECT_EQ(9u, mesh.GetSubMesh(1).triangleIndexCount);
    // Strips stay strips without tessellation; with it they are drawn from the list.
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh.GetSubMeshDrawBuffersRange(1, false).topology);
    EXPECT_EQ(20u, mesh.GetSubMeshDrawBuffersRange(1, true).firstIndexByte);
    // A list of an earlier upload goes when the strip shrinks to two indices.
    ASSERT_TRUE(mesh.SetIndices(two, 2, 1, kPrimitiveTriangleStrip));
    mesh.CreateMesh();
    EXPECT_EQ(0u, mesh.GetSubMesh(1).triangleIndexCount);
}

TEST_F(MeshUploadTest, MissingChannelsGetLowerTexCoordsOrDefaultStreams)
{
    gGraphicsCaps.requiredShaderChannels = kShaderChannelMaskColor;
    MakeDevice();
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    const Vector2f uvs[4] = {};
    mesh.SetUv(0, uvs, 4);
    MeshBuffers buffers;
    const uint32_t wanted = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord1;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, wanted, nullptr, false));
    ASSERT_EQ(2, buffers.vertexStreamCount);
    EXPECT_EQ(8u, buffers.vertexStreams[1].stride);
    const VertexChannelsInfo& declared = Declared(buffers);
    // TexCoord1 reads the TexCoord0 data.
    EXPECT_EQ(0, memcmp(&mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0), &declared.channels[kShaderChannelTexCoord1], 4));
    const ChannelInfo color = declared.channels[kShaderChannelColor];
    EXPECT_EQ(1, color.stream);
    EXPECT_EQ(0, color.offset);
    EXPECT_EQ(kChannelFormatColor, color.format);
    EXPECT_EQ(4, color.dimension);
    // A mesh with colours needs no default stream.
    const ColorRGBA32 colors[4] = {};
    mesh.SetColors(colors, 4);
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, wanted, nullptr, false));
    EXPECT_EQ(1, buffers.vertexStreamCount);
}

TEST_F(MeshUploadTest, AdditionalStreamsFollowTheMeshsOwn)
{
    gGraphicsCaps.requiredShaderChannels = 0;
    MakeDevice();
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    Mesh& extra = MakeMesh("Extra");
    std::vector<Vector3f> positions(4, Vector3f(0, 0, 0));
    extra.SetVertices(positions.data(), 4);
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {}, {}, {}};
    extra.SetColors(colors, 4);
    extra.RemoveChannel(kShaderChannelVertex);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kShaderChannelMaskVertex | kShaderChannelMaskColor, &extra, false));
    ASSERT_EQ(2, buffers.vertexStreamCount);
    EXPECT_EQ(4u, buffers.vertexStreams[1].stride);
    EXPECT_EQ(1, Declared(buffers).channels[kShaderChannelColor].stream);
    EXPECT_EQ(1, BytesOf(buffers.vertexStreams[1].buffer)[0]);
}

TEST_F(MeshUploadTest, EqualChannelTablesShareOneFormat)
{
    MakeDevice();
    Mesh& a = MakeMesh("A");
    Mesh& b = MakeMesh("B");
    FillQuad(a);
    FillQuad(b);
    a.CreateMesh();
    b.CreateMesh();
    ASSERT_NE(nullptr, a.GetVertexFormat());
    EXPECT_EQ(a.GetVertexFormat(), b.GetVertexFormat());
    EXPECT_EQ(a.GetVertexFormat()->GetID(), b.GetVertexFormat()->GetID());
    Mesh& c = MakeMesh("C");
    FillQuad(c, false);
    c.CreateMesh();
    EXPECT_NE(a.GetVertexFormat()->GetID(), c.GetVertexFormat()->GetID());
    // The default format of a channel set is that of a mesh with those channels
    // packed in one stream with their default formats.
    Mesh& d = MakeMesh("D");
    FillQuad(d, false);
    const ColorRGBA32 colors[4] = {};
    const Vector2f uvs[4] = {};
    d.SetColors(colors, 4);
    d.SetUv(0, uvs, 4);
    d.CreateMesh();
    MeshVertexFormat* packed = GetMeshVertexFormatManager().GetDefault(kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0);
    EXPECT_EQ(d.GetVertexFormat(), packed);
    EXPECT_EQ(16, packed->GetChannels().channels[kShaderChannelTexCoord0].offset);
}

TEST_F(MeshUploadTest, ADynamicMeshUploadsInTheDynamicMode)
{
    RecordingGfxDevice& device = MakeDevice();
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    // "UpdateVertexBuffer <buffer> <mode> <label> ...": the mode is the third word.
    auto lastMode = [&device] {
        const std::string call = device.CallsStartingWith("UpdateVertexBuffer").back();
        const size_t first = call.find(' ', call.find(' ') + 1) + 1;
        return call.substr(first, call.find(' ', first) - first);
    };
    mesh.CreateMesh();
    EXPECT_EQ("0", lastMode());
    // It takes effect at the next upload.
    mesh.MarkDynamic();
    EXPECT_EQ(1u, device.CallsStartingWith("UpdateVertexBuffer").size());
    const Vector3f moved[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    mesh.SetVertices(moved, 4);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kShaderChannelMaskVertex, nullptr, false));
    ASSERT_EQ(2u, device.CallsStartingWith("UpdateVertexBuffer").size());
    EXPECT_EQ("1", lastMode());
}

TEST_F(MeshUploadTest, AMeshWithoutVerticesHasNoBuffers)
{
    MakeDevice();
    Mesh& mesh = MakeMesh();
    MeshBuffers buffers;
    buffers.vertexStreamCount = 3;
    EXPECT_FALSE(mesh.GetMeshBuffers(buffers, kShaderChannelMaskVertex, nullptr, false));
    EXPECT_EQ(0, buffers.vertexStreamCount);
    EXPECT_EQ(nullptr, buffers.indexBuffer);
    // Without any device a mesh still edits; nothing is uploaded and the data stays dirty.
    SetGfxDevice(nullptr);
    FillQuad(mesh);
    mesh.UploadMeshData(true);
    EXPECT_TRUE(mesh.GetVerticesDirty());
    EXPECT_TRUE(mesh.HasVertexData());
}

TEST_F(MeshUploadTest, FormatsTheDeviceCannotReadBecomeFloats)
{
    const struct
    {
        const char* what;
        bool halfFloats;
        bool signedBytes;
        uint8_t normalFormat, uvFormat;
        uint8_t normalDimension;
    } cases[] = {
        {"neither", false, false, kChannelFormatFloat, kChannelFormatFloat, 3},
        {"halves only", true, false, kChannelFormatFloat16, kChannelFormatFloat, 4},
        {"both", true, true, kChannelFormatFloat16, kChannelFormatByte, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gGraphicsCaps.has16BitFloatVertex = c.halfFloats;
        gGraphicsCaps.hasSignedByteVertex = c.signedBytes;
        MakeDevice();
        Mesh& mesh = MakeMesh();
        FillQuad(mesh, false);
        mesh.UnshareMeshData();
        ASSERT_TRUE(mesh.CreateCustomFormatChannel(kShaderChannelNormal, kChannelFormatFloat16, 4));
        ASSERT_TRUE(mesh.CreateCustomFormatChannel(kShaderChannelTexCoord0, kChannelFormatByte, 2));
        mesh.UploadMeshData(false);
        const VertexData& data = mesh.GetVertexData();
        EXPECT_EQ(c.normalFormat, data.GetChannel(kShaderChannelNormal).format);
        EXPECT_EQ(c.normalDimension, data.GetChannel(kShaderChannelNormal).dimension);
        EXPECT_EQ(c.uvFormat, data.GetChannel(kShaderChannelTexCoord0).format);
        EXPECT_EQ(StreamBytes(mesh, 0), BytesOf(mesh.GetUploadedData().vertexStreams[0].buffer));
        // Its buffers go before their device does.
        Destroy(mesh);
    }
}

TEST_F(MeshUploadTest, NonReadableMeshesFreeTheirDataOnlyWhenTheyCanReload)
{
    RecordingGfxDevice& device = MakeDevice();
    // A mesh made at run time has no file: it keeps its data, and a device reset
    // uploads it again.
    Mesh& runtime = MakeMesh("Runtime");
    FillQuad(runtime);
    runtime.UploadMeshData(true);
    EXPECT_FALSE(runtime.CanAccessFromScript());
    EXPECT_TRUE(runtime.HasVertexData());
    EXPECT_EQ(6u, runtime.GetTotalIndexCount());
    const std::vector<uint8_t> uploaded = BytesOf(runtime.GetUploadedData().vertexStreams[0].buffer);
    runtime.UnloadFromGfxDevice();
    EXPECT_EQ(nullptr, runtime.GetUploadedData().vertexStreams[0].buffer);
    EXPECT_EQ(nullptr, runtime.GetVertexFormat());
    runtime.ReloadToGfxDevice();
    ASSERT_NE(nullptr, runtime.GetUploadedData().vertexStreams[0].buffer);
    EXPECT_EQ(uploaded, BytesOf(runtime.GetUploadedData().vertexStreams[0].buffer));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), IndicesOf(runtime.GetUploadedData().indexBuffer));

    // A mesh from a file frees both once they are on the device; its layout and
    // count stay, and a reload goes to its file.
    Mesh& stored = MakeMesh("Stored");
    FillQuad(stored);
    stored.SetIsPersistent(true);
    stored.UploadMeshData(true);
    EXPECT_FALSE(stored.HasVertexData());
    EXPECT_EQ(4u, stored.GetVertexCount());
    EXPECT_EQ(runtime.GetAvailableChannels(), stored.GetAvailableChannels());
    EXPECT_EQ(0u, stored.GetTotalIndexCount());
    EXPECT_NE(nullptr, stored.GetUploadedData().vertexStreams[0].buffer);
    // Draws still get the uploaded buffers.
    MeshBuffers buffers;
    EXPECT_TRUE(stored.GetMeshBuffers(buffers, kShaderChannelMaskVertex, nullptr, false));
    EXPECT_EQ(uploaded, BytesOf(buffers.vertexStreams[0].buffer));
    // Unloaded, it goes to its file to reload (the persistent manager reads
    // it again and awakes it); without that file nothing is uploaded from the
    // freed block.
    stored.UnloadFromGfxDevice();
    stored.ReloadToGfxDevice();
    EXPECT_EQ(nullptr, stored.GetUploadedData().vertexStreams[0].buffer);
    EXPECT_TRUE(stored.GetVerticesDirty());
    stored.SetIsPersistent(false);

    // Keeping vertices keeps them, and a mesh with bone weights keeps everything.
    Mesh& kept = MakeMesh("Kept");
    FillQuad(kept);
    kept.SetIsPersistent(true);
    kept.SetKeepVertices(true);
    kept.UploadMeshData(true);
    EXPECT_TRUE(kept.HasVertexData());
    EXPECT_EQ(0u, kept.GetTotalIndexCount());
    kept.SetIsPersistent(false);
    (void)device;
}

TEST_F(MeshUploadTest, AFreedVertexBlockReadsAsEmptyAndKeepsTheBounds)
{
    // A mesh from a file, made non-readable: after its upload only the layout
    // and the counts describe vertices and indices whose memory is gone.
    MakeDevice();
    Mesh& stored = MakeMesh("Stored");
    FillQuad(stored);
    stored.SetIsPersistent(true);
    const AABB bounds = stored.GetBounds(), submeshBounds = stored.GetSubMesh(0).localAABB;
    ASSERT_EQ(Vector3f(0.5f, 0.5f, 0.0f), bounds.GetCenter());
    ASSERT_NE(nullptr, stored.GetVertexBufferData());
    EXPECT_EQ(4u, stored.GetVertexBufferData()->vertexCount);
    stored.UploadMeshData(true);
    ASSERT_FALSE(stored.HasVertexData());
    ASSERT_EQ(4u, stored.GetVertexCount());
    // Batching asks for the block and is told there is none.
    EXPECT_EQ(nullptr, stored.GetVertexBufferData());

    // Extraction gives zeros; the raw accessors read and write nothing.
    std::vector<Vector3f> positions(4, Vector3f(9, 9, 9));
    stored.ExtractVertexArray(positions.data());
    EXPECT_EQ(Vector3f(0, 0, 0), positions[2]);
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(1, 2, 3, 4));
    stored.ExtractColorArray(colors.data());
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), colors[0]);
    std::vector<uint8_t> raw(36 * 4, 0xAB);
    stored.GetVertexData(raw.data(), 36, 4, 0);
    EXPECT_EQ(std::vector<uint8_t>(36 * 4, 0xAB), raw);
    stored.SetVertexData(raw.data(), 36, 4, 0, 0);
    EXPECT_FALSE(stored.HasVertexData());
    MeshIndexList triangles;
    stored.GetTriangles(triangles);
    EXPECT_TRUE(triangles.empty());

    // Nothing is left to compute the boxes from: they stay as uploaded, and
    // the normals are not recomputed from zeros.
    stored.RecalculateBounds();
    stored.RecalculateSubmeshBounds(0);
    EXPECT_EQ(bounds, stored.GetBounds());
    EXPECT_EQ(submeshBounds, stored.GetSubMesh(0).localAABB);
    stored.RecalculateNormals();
    EXPECT_FALSE(stored.HasVertexData());
    // The empty submesh that growing adds still gets its zero box.
    stored.SetSubMeshCount(2);
    EXPECT_EQ(bounds, stored.GetBounds());
    EXPECT_EQ(Vector3f(0, 0, 0), stored.GetSubMesh(1).localAABB.GetExtent());

    // A copy of it has the layout and the count, and zeros for positions.
    Mesh& copy = MakeMesh("Copy");
    copy.CopyTransformed(stored, Matrix4x4f::CreateIdentity());
    EXPECT_EQ(4u, copy.GetVertexCount());
    EXPECT_EQ(stored.GetAvailableChannels(), copy.GetAvailableChannels());
    stored.SetIsPersistent(false);
}

TEST(MeshTriangleLists, RunsOutsideTheIndexBufferGetNoList)
{
    // Stored submesh tables may name any bytes: only runs inside the mesh's own
    // indices are converted.
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (uint16_t i = 0; i < 8; ++i)
        indices.push_back(i);
    dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
    subMeshes.resize_initialized(4);
    subMeshes[0].topology = kPrimitiveQuads, subMeshes[0].firstByte = 0, subMeshes[0].indexCount = 4;
    subMeshes[1].topology = kPrimitiveQuads, subMeshes[1].firstByte = 8, subMeshes[1].indexCount = 8;      // 4 indices past the end
    subMeshes[2].topology = kPrimitiveTriangleStrip, subMeshes[2].firstByte = 0xFFFFFFFEu, subMeshes[2].indexCount = 3;
    subMeshes[3].topology = kPrimitiveTriangleStrip, subMeshes[3].firstByte = 3, subMeshes[3].indexCount = 3;   // odd byte
    subMeshes[1].triangleIndexCount = 6;   // a list of an earlier upload
    LogCapture log;
    ConvertSubMeshesToTriangles(subMeshes, indices);
    EXPECT_EQ(3u, log.Errors().size());
    for (const std::string& error : log.Errors())
        EXPECT_NE(std::string::npos, error.find("has indices outside the index buffer")) << error;
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 0, 2, 3}), std::vector<uint16_t>(indices.begin(), indices.end()));
    EXPECT_EQ(16u, subMeshes[0].triangleFirstByte);
    EXPECT_EQ(6u, subMeshes[0].triangleIndexCount);
    for (int s = 1; s < 4; ++s)
        EXPECT_EQ(0u, subMeshes[s].triangleIndexCount) << "submesh " << s;
}

namespace
{
    // The meshes' part of device recreation, the only owner these tests link.
    class MeshOwners : public IGfxDeviceResourceOwners
    {
    public:
        MeshOwners() : m_Saved(GetGfxDeviceResourceOwners()) { SetGfxDeviceResourceOwners(this); }
        ~MeshOwners() override { SetGfxDeviceResourceOwners(m_Saved); }
        void ReleaseRenderTextures() override {}
        void ReleaseResources() override { Mesh::UnloadAllFromGfxDevice(); }
        void ReleaseLastResources() override {}
        void RecreateResources() override { Mesh::ReloadAllToGfxDevice(); }
        void ReloadTextures() override {}
        void ReloadSkinnedMeshRenderers() override {}

    private:
        IGfxDeviceResourceOwners* m_Saved;
    };
}

TEST_F(MeshUploadTest, DeviceRecreationUnloadsAndReloadsEveryMesh)
{
    RecordingDeviceCreators creators;
    MeshOwners owners;
    g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    ASSERT_TRUE(InitializeGfxDevice());
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);
    mesh.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_NE(nullptr, creators.Last());
    EXPECT_EQ(1, creators.Last()->createdIndexBuffers);
    const uint32_t wanted = kShaderChannelMaskVertex | kShaderChannelMaskNormal;
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, wanted, nullptr, false));
    EXPECT_EQ(1u, creators.Last()->CallsStartingWith("GetVertexDeclaration").size());
    RecreateGfxDevice();
    ASSERT_EQ(2u, creators.created.size());
    RecordingGfxDevice* second = creators.Last();
    ASSERT_NE(nullptr, mesh.GetUploadedData().indexBuffer);
    EXPECT_EQ(1, second->createdIndexBuffers);
    EXPECT_EQ(StreamBytes(mesh, 0), BytesOf(mesh.GetUploadedData().vertexStreams[0].buffer));
    // The old device's declarations went with it: a draw gets one of the new device.
    MeshBuffers again;
    ASSERT_TRUE(mesh.GetMeshBuffers(again, wanted, nullptr, false));
    EXPECT_EQ(1u, second->CallsStartingWith("GetVertexDeclaration").size());
    ASSERT_NE(nullptr, again.vertexDecl);
    EXPECT_NE("?", second->NameOf(again.vertexDecl));
    Destroy(mesh);
    DestroyGfxDevice();
}

TEST_F(MeshUploadTest, ARenderThreadReadsTheUploadedPayloadAfterTheMeshChanged)
{
    // Threaded: the upload records only a pointer into the payload; the mesh is
    // edited right after, before the render thread runs the upload. The copy on
    // write leaves the recorded payload as it was until the device releases it.
    RecordingDeviceCreators creators;
    g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;
    ASSERT_TRUE(InitializeGfxDevice());
    ASSERT_EQ(kGfxThreadingModeThreaded, GetGfxThreadingMode());
    Mesh& mesh = MakeMesh();
    FillGrid(mesh, 40, true);
    mesh.CreateMesh();
    const std::vector<uint8_t> before = StreamBytes(mesh, 0);
    std::vector<Vector3f> moved(mesh.GetVertexCount(), Vector3f(7, 7, 7));
    mesh.SetVertices(moved.data(), mesh.GetVertexCount());
    GetGfxDevice()->FinishRendering();
    RecordingGfxDevice* real = creators.Last();
    ASSERT_NE(nullptr, real);
    ASSERT_EQ(1u, real->CallsStartingWith("UpdateVertexBuffer").size());
    // The real device holds the bytes of the upload, not those of the edit.
    VertexBuffer* recorded = static_cast<ThreadedVertexBuffer*>(mesh.GetUploadedData().vertexStreams[0].buffer)->realBuffer;
    ASSERT_NE(nullptr, recorded);
    EXPECT_EQ(before, BytesOf(recorded));
    EXPECT_NE(before, StreamBytes(mesh, 0));
    // The device has given its reference back.
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
    mesh.CreateMesh();
    GetGfxDevice()->FinishRendering();
    EXPECT_EQ(StreamBytes(mesh, 0), BytesOf(recorded));
    Destroy(mesh);

    // A mesh destroyed right after its upload was recorded: the payload lives
    // until the render thread has read it, which the hash of the bytes it read
    // shows.
    // (The device's log is read only after the render thread has finished.)
    GetGfxDevice()->FinishRendering();
    const size_t uploadsBefore = real->CallsStartingWith("UpdateVertexBuffer").size();
    Mesh& brief = MakeMesh("Brief");
    FillGrid(brief, 40, true);
    brief.CreateMesh();
    const std::vector<uint8_t> briefBytes = StreamBytes(brief, 0);
    Destroy(brief);
    GetGfxDevice()->FinishRendering();
    const std::vector<std::string> uploads = real->CallsStartingWith("UpdateVertexBuffer");
    ASSERT_EQ(uploadsBefore + 1, uploads.size());
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : briefBytes)
        hash = (hash ^ byte) * 1099511628211ull;
    char text[24];
    snprintf(text, sizeof(text), "#%016llx", static_cast<unsigned long long>(hash));
    EXPECT_NE(std::string::npos, uploads.back().find(text)) << uploads.back();
    DestroyGfxDevice();
}

TEST(ScriptingVertexLayout, TypesAndLayoutsConvertBothWays)
{
    const struct
    {
        int32_t type;
        uint8_t format, dimension;
    } types[] = {{1, kChannelFormatFloat, 1}, {4, kChannelFormatFloat, 4}, {5, kChannelFormatFloat16, 2}, {6, kChannelFormatFloat16, 4},
                 {7, kChannelFormatColor, 4}};
    for (const auto& t : types)
    {
        const ChannelFormatDimension native = ScriptingToNativeVertexDataType(t.type);
        EXPECT_EQ(t.format, native.format);
        EXPECT_EQ(t.dimension, native.dimension);
        EXPECT_EQ(t.type, NativeToScriptingVertexDataType(native));
    }
    {
        LogCapture log;
        EXPECT_EQ(0, ScriptingToNativeVertexDataType(8).dimension);
        EXPECT_EQ(0, NativeToScriptingVertexDataType({kChannelFormatFloat16, 3}));
        EXPECT_EQ((std::vector<std::string>{"Unknown VertexDataType", "Format does not match a VertexDataType"}), log.Errors());
    }

    ScriptingVertexDataLayout layouts[2];
    layouts[0].channels[kShaderChannelVertex] = kScriptingVertexDataFloat3;
    layouts[1].channels[kShaderChannelColor] = kScriptingVertexDataColor;
    layouts[1].channels[kShaderChannelTexCoord0] = 42;
    VertexStreamsLayout streams;
    VertexChannelsLayout channels;
    {
        LogCapture log;
        ASSERT_TRUE(ScriptingToNativeVertexLayout(layouts, 2, streams, channels));
        EXPECT_EQ((std::vector<std::string>{"Unknown VertexDataType"}), log.Errors());
    }
    EXPECT_EQ(kShaderChannelMaskVertex, streams.channelMasks[0]);
    // The channel of the unknown type is left out of its stream.
    EXPECT_EQ(kShaderChannelMaskColor, streams.channelMasks[1]);

    const struct
    {
        const char* what;
        int streamCount;
        int32_t vertexType;
        int32_t colorInStream0;
        const char* message;
    } failures[] = {
        {"no streams", 0, 3, 0, "Invalid number of vertex streams"},
        {"five streams", 5, 3, 0, "Invalid number of vertex streams"},
        {"colour twice", 2, 3, 7, "Channel was already defined in another vertex stream: color"},
        {"half positions", 2, 6, 0, "Vertex layout requires Float3 or Float4 positions"},
        {"two-component positions", 2, 2, 0, "Vertex layout requires Float3 or Float4 positions"},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.what);
        ScriptingVertexDataLayout bad[5];
        bad[0].channels[kShaderChannelVertex] = f.vertexType;
        bad[0].channels[kShaderChannelColor] = f.colorInStream0;
        bad[1].channels[kShaderChannelColor] = kScriptingVertexDataColor;
        LogCapture log;
        EXPECT_FALSE(ScriptingToNativeVertexLayout(bad, f.streamCount, streams, channels));
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ(f.message, log.Errors()[0]);
    }

    // Native to script: each channel in its stream's layout.
    ChannelInfo native[kShaderChannelCount] = {};
    native[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    native[kShaderChannelNormal] = {2, 0, kChannelFormatFloat16, 4};
    ScriptingVertexDataLayout out[kMaxVertexStreams];
    int streamCount = 0;
    NativeToScriptingVertexLayout(native, out, streamCount);
    EXPECT_EQ(3, streamCount);
    EXPECT_EQ(kScriptingVertexDataFloat3, out[0].channels[kShaderChannelVertex]);
    EXPECT_EQ(kScriptingVertexDataHalf4, out[2].channels[kShaderChannelNormal]);
    EXPECT_EQ(0, out[1].channels[kShaderChannelNormal]);
}
