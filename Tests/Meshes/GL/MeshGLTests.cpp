// Meshes on both GL devices, made the way the player makes them (off screen on
// Mesa): the uploaded vertex streams and index buffer read back from GL
// against the payload's bytes and the expected triangle lists, declarations
// and default streams for draws, and device recreation with readable and
// non-readable run-time meshes.
#include "Tests/Meshes/GL/MeshGLFixture.h"

using meshgl::MeshGLTest;

namespace
{
    // A skinned mesh in two streams with a list, a strip and a quads submesh.
    void FillSkinnedMesh(Mesh& mesh)
    {
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<ColorRGBA32> colors;
        std::vector<Vector2f> uvs;
        std::vector<BoneInfluence> weights;
        for (int v = 0; v < 12; ++v)
        {
            positions.push_back(Vector3f(float(v), float(v * v % 7), -float(v)));
            normals.push_back(Vector3f(0, 0, 1));
            tangents.push_back(Vector4f(1, 0, 0, v % 2 ? 1.0f : -1.0f));
            colors.push_back(ColorRGBA32(uint8_t(v * 20), uint8_t(255 - v), 7, 255));
            uvs.push_back(Vector2f(v * 0.125f, 1.0f - v * 0.0625f));
            BoneInfluence influence = {{0.75f, 0.25f, 0, 0}, {v % 3, (v + 1) % 3, 0, 0}};
            weights.push_back(influence);
        }
        mesh.SetVertices(positions.data(), 12);
        mesh.SetNormals(normals.data(), 12);
        mesh.SetTangents(tangents.data(), 12);
        mesh.SetColors(colors.data(), 12);
        mesh.SetUv(0, uvs.data(), 12);
        mesh.SetBoneWeights(weights.data(), 12);
        mesh.SetSubMeshCount(3);
        const uint16_t list[6] = {0, 1, 2, 2, 1, 3}, strip[5] = {4, 5, 6, 7, 8}, quads[8] = {8, 9, 10, 11, 0, 1, 2, 3};
        mesh.SetIndices(list, 6, 0, kPrimitiveTriangles);
        mesh.SetIndices(strip, 5, 1, kPrimitiveTriangleStrip);
        mesh.SetIndices(quads, 8, 2, kPrimitiveQuads);
    }
}

TEST_P(MeshGLTest, UploadsReadBackAsTheCpuBytesAndTriangleLists)
{
    Mesh& mesh = MakeMesh("Skinned");
    FillSkinnedMesh(mesh);
    mesh.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(2, mesh.GetVertexData().GetActiveStreamCount());
    ExpectStreamsOnDevice(mesh);
    // The mesh's own 19 indices, then the strip's 3 triangles, then the quads' 4.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 1, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 0, 1, 2, 3,
                                            4, 5, 6, 6, 5, 7, 6, 7, 8, 8, 9, 10, 8, 10, 11, 0, 1, 2, 0, 2, 3};
    EXPECT_EQ(expected, IndicesOnDevice(mesh, expected.size()));
    const DrawBuffersRange quads = mesh.GetSubMeshDrawBuffersRange(2, false);
    EXPECT_EQ(2u * 28, quads.firstIndexByte);
    EXPECT_EQ(12u, quads.indexCount);
    // The GPU skinning source of two bones per vertex.
    VertexBuffer* skin = mesh.QueryGpuSkinSourceBuffer(2);
    ASSERT_NE(nullptr, skin);
    const uint8_t* influences = static_cast<const uint8_t*>(mesh.GetSkinInfluence(2));
    EXPECT_EQ(std::vector<uint8_t>(influences, influences + 16 * 12), ReadBack(skin, 16 * 12));
    // An edit is uploaded when a draw next asks for the buffers.
    std::vector<Vector3f> positions(12, Vector3f(3, 2, 1));
    mesh.SetVertices(positions.data(), 12);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kShaderChannelMaskVertex | kShaderChannelMaskNormal, nullptr, false));
    ExpectStreamsOnDevice(mesh);
}

TEST_P(MeshGLTest, DrawsGetDeclarationsAndTheDevicesDefaultStreams)
{
    Mesh& mesh = MakeMesh("Plain");
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    const uint32_t wanted = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, wanted, nullptr, false));
    ASSERT_NE(nullptr, buffers.vertexDecl);
    // The core device serves a missing colour from its default stream; the legacy device does not.
    const bool defaultColor = (gGraphicsCaps.requiredShaderChannels & kShaderChannelMaskColor) != 0;
    EXPECT_EQ(m_Renderer == kGfxRendererOpenGLCore, defaultColor);
    ASSERT_EQ(defaultColor ? 2 : 1, buffers.vertexStreamCount);
    if (defaultColor)
    {
        EXPECT_EQ(8u, buffers.vertexStreams[1].stride);
        // White colours in the first four bytes of each default vertex.
        const std::vector<uint8_t> defaults = ReadBack(buffers.vertexStreams[1].buffer, 8);
        EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), std::vector<uint8_t>(defaults.begin(), defaults.begin() + 4));
    }
    // The declaration is cached per format and wanted channels.
    MeshBuffers again;
    ASSERT_TRUE(mesh.GetMeshBuffers(again, wanted, nullptr, false));
    EXPECT_EQ(buffers.vertexDecl, again.vertexDecl);
    // Without colour in the wanted channels the key differs only where the
    // device serves a missing colour.
    ASSERT_TRUE(mesh.GetMeshBuffers(again, kShaderChannelMaskVertex, nullptr, false));
    EXPECT_EQ(defaultColor, buffers.vertexDecl != again.vertexDecl);
}

TEST_P(MeshGLTest, DeviceRecreationUploadsReadableAndRunTimeMeshesAgain)
{
    Mesh& readable = MakeMesh("Readable");
    FillSkinnedMesh(readable);
    readable.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Mesh& locked = MakeMesh("Locked");
    FillSkinnedMesh(locked);
    locked.SetBoneWeights(nullptr, 0);
    // Made non-readable at run time: there is no file to reload it from, so it keeps its data.
    locked.UploadMeshData(true);
    EXPECT_FALSE(locked.CanAccessFromScript());
    EXPECT_TRUE(locked.HasVertexData());
    const std::vector<uint16_t> before = IndicesOnDevice(locked, 40);
    {
        LogCapture quiet;
        RecreateGfxDevice();
    }
    ASSERT_NE(nullptr, GetGfxDevice());
    ASSERT_EQ(m_Renderer, GetGfxDevice()->GetRenderer());
    for (Mesh* mesh : {&readable, &locked})
    {
        SCOPED_TRACE(mesh->GetName());
        EXPECT_FALSE(mesh->GetVerticesDirty());
        ExpectStreamsOnDevice(*mesh);
    }
    EXPECT_EQ(before, IndicesOnDevice(locked, 40));
}

INSTANTIATE_TEST_SUITE_P(BothDevices, MeshGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return info.param == kGfxRendererOpenGL ? "Legacy" : "Core"; });
