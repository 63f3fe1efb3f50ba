#include <cstring>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Immediate/DrawImmediate.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/GraphicsDevice/Support/TestMeshes.h"
#include "Tests/Support/LogCapture.h"

namespace DrawingHelpersTests
{
    struct NullGeometryDraw
    {
        GfxPrimitiveType topology;
        int vertexCount;
        int instanceCount;   // -1 for an indirect draw
    };

    // Records what the helpers ask beyond buffer draws.
    class HelperTestDevice : public RecordingGfxDevice
    {
    public:
        explicit HelperTestDevice(const Options& options) : RecordingGfxDevice(options) {}
        // Set by a test to pretend that a tessellation program is bound; IsShaderActive reports
        // these two flags and false for every other shader type.
        bool hullActive = false;
        bool domainActive = false;
        std::vector<NullGeometryDraw> nullDraws;
        std::vector<GfxRenderTargetSetup> setups;
        // One entry is added to this and to the three matrix lists for each DrawBuffers call. A
        // test that clears draws does not clear them, so their indices match those of draws only
        // while draws has not been cleared.
        std::vector<bool> wireframeAtDraw;
        std::vector<Matrix4x4f> worldAtDraw, viewAtDraw, projectionAtDraw;

        bool IsShaderActive(ShaderType type) const override
        {
            return (type == kShaderHull && hullActive) || (type == kShaderDomain && domainActive);
        }
        void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override
        {
            nullDraws.push_back({topology, vertexCount, instanceCount});
        }
        // The real counts lie in the compute buffer, so the vertex count is recorded as 0 and the
        // instance count as -1 to tell the draw from a direct one.
        void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID, uint32_t) override { nullDraws.push_back({topology, 0, -1}); }
        // Only recorded and not passed to the base class, so the surfaces a test hands in need no
        // real render targets behind them.
        void SetRenderTargets(const GfxRenderTargetSetup& setup) override { setups.push_back(setup); }
        void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                         VertexDeclaration* declaration, const ChannelAssigns& channels) override
        {
            // The state has to be read here, during the draw, because the helpers put the device
            // back before they return.
            wireframeAtDraw.push_back(GetWireframe());
            worldAtDraw.push_back(GetWorldMatrix());
            viewAtDraw.push_back(GetViewMatrix());
            projectionAtDraw.push_back(GetProjectionMatrix());
            RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
        }
    };

    // A screen-clear shader that remembers the passes it was asked to apply.
    class TestClearShader : public ScreenClearShader
    {
    public:
        // Eight passes are what ClearByDrawingQuad accepts; a test lowers this to see the shader
        // turned down.
        int passCount = 8;
        std::vector<int> applied;
        int GetPassCount() const override { return passCount; }
        ChannelAssigns ApplyPass(int pass, Rizuzev::ShaderPassContext&) override
        {
            applied.push_back(pass);
            ChannelAssigns channels;
            channels.Bind(kShaderChannelVertex, kVertexCompVertex);
            channels.Bind(kShaderChannelColor, kVertexCompColor);
            return channels;
        }
    };
    // Points at a shader local to the test and does not own it. While it is null the query answers
    // that there is no shader.
    TestClearShader* g_ClearShader = nullptr;
    class ClearShaderStandIn : public IScreenClearShaderQuery
    {
    public:
        ScreenClearShader* QueryScreenClearShader() override
        {
            return g_ClearShader;
        }
    };
    ClearShaderStandIn s_ClearShader;

    // Copied out on each query, so a test may change it after the query object is registered. It
    // keeps its value from one test to the next.
    CurrentCameraInfo g_Camera;
    class CameraStandIn : public ICurrentCameraQuery
    {
    public:
        bool QueryCurrentCamera(CurrentCameraInfo& info) override
        {
            info = g_Camera;
            return true;
        }
    };
    CameraStandIn s_Camera;

    Matrix4x4f Translation(float x, float y, float z)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.SetPosition(Vector3f(x, y, z));
        return m;
    }

    // Position and texture coordinate 0 of an immediate-mode vertex.
    glm::vec3 ImmediateField(const RecordedDraw& draw, size_t element, size_t offset)
    {
        glm::vec3 v;
        // Copied with memcpy because the recorded vertices are raw bytes. The 12 bytes are the
        // three floats of one vec3, so element 2 at offset 0 is read from 2 * kVertexStride.
        memcpy(&v, draw.vertexBytes.data() + element * DrawImmediate::kVertexStride + offset, 12);
        return v;
    }

    class DrawingHelpersTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            // Without native quads a quad reaches the device as two triangles, which is why the
            // clear test expects 6 vertices rather than 4.
            gGraphicsCaps.hasNativeQuad = false;
            MakeHelperDevice(kGfxRendererOpenGL);
        }
        void TearDown() override
        {
            // The meshes were built on this device, so they are destroyed while it still exists.
            meshes.clear();
            device.reset();
            SetCurrentCameraQuery(nullptr);
            SetScreenClearShaderQuery(nullptr);
            // The shader it points to was a local of the test body and is gone by now, so the
            // pointer must not survive into the next test.
            g_ClearShader = nullptr;
            GfxDeviceTest::TearDown();
        }
        // Also called from inside a test to change the renderer. That destroys every mesh in the
        // list, so references returned by ThreeSubMeshes are dead afterwards and new meshes have
        // to be made.
        void MakeHelperDevice(GfxDeviceRenderer renderer)
        {
            meshes.clear();
            device.reset();
            RecordingGfxDevice::Options options;
            options.renderer = renderer;
            device.reset(new HelperTestDevice(options));
            SetGfxDevice(device.get());
        }
        // Three submeshes of one triangle each.
        TestMesh& ThreeSubMeshes()
        {
            std::vector<TestVertex> vertices = MakeQuadVertices(1.0f, ColorRGBA32(255, 255, 255, 255));
            std::vector<TestSubMesh> subMeshes(3);
            subMeshes[0].indices = {0, 1, 2};
            subMeshes[1].indices = {0, 2, 3};
            subMeshes[2].indices = {1, 2, 3};
            // The list holds pointers, so the returned reference stays valid when later meshes
            // make the vector grow.
            meshes.emplace_back(new TestMesh(*device, vertices, kShaderChannelMaskVertex, subMeshes));
            return *meshes.back();
        }
        ChannelAssigns channels;
        std::unique_ptr<HelperTestDevice> device;
        std::vector<std::unique_ptr<TestMesh>> meshes;
    };
}
using namespace DrawingHelpersTests;

TEST_F(DrawingHelpersTest, SubMeshIndicesAreClampedToTheLastSubMesh)
{
    TestMesh& mesh = ThreeSubMeshes();
    // One index past the end, one negative and the last valid one all have to draw submesh 2. Here
    // -1 does not mean every submesh, unlike in DrawMesh.
    for (int subMesh : {7, -1, 2})
    {
        DrawUtil::DrawMeshRaw(channels, mesh, subMesh);
        ASSERT_EQ(1u, device->draws.size()) << subMesh;
        // Each submesh has three 16-bit indices, or 6 bytes, so the third one starts at byte 12.
        EXPECT_EQ(12u, device->draws[0].ranges[0].firstIndexByte) << subMesh;
        EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), device->draws[0].indices) << subMesh;
        device->draws.clear();
    }
    // No buffers, or no index buffer: nothing is drawn.
    mesh.failBuffers = true;
    DrawUtil::DrawMeshRaw(channels, mesh, 0);
    std::vector<TestVertex> vertices = MakeQuadVertices(1.0f, ColorRGBA32(0, 0, 0, 0));
    // Built without submeshes, so there are no indices to make an index buffer from.
    TestMesh unindexed(*device, vertices, kShaderChannelMaskVertex, {});
    DrawUtil::DrawMeshRaw(channels, unindexed, 0);
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(DrawingHelpersTest, ATessellationProgramAsksForPatchRanges)
{
    TestMesh& mesh = ThreeSubMeshes();
    const struct
    {
        bool hull, domain;
        // The flag the mesh is expected to receive when its buffers are asked for: either program
        // alone is enough to set it.
        int expected;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}};
    for (const auto& c : cases)
    {
        device->hullActive = c.hull;
        device->domainActive = c.domain;
        DrawUtil::DrawMeshRaw(channels, mesh, 0);
        EXPECT_EQ(c.expected, mesh.lastTessellationFlag) << c.hull << c.domain;
    }
}

TEST_F(DrawingHelpersTest, DrawMeshSetsTheObjectAndCameraMatricesAndPutsTheDeviceBack)
{
    TestMesh& mesh = ThreeSubMeshes();
    // View and world get different values that are not identity, so a matrix that is not restored,
    // or restored into the wrong slot, shows up below.
    const Matrix4x4f view = Translation(0, 0, -5);
    const Matrix4x4f world = Translation(3, 0, 0);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);

    // With a matrix and submesh -1: every submesh, no camera.
    const Matrix4x4f object = Translation(1, 2, 3);
    DrawUtil::DrawMesh(channels, mesh, object, -1);
    ASSERT_EQ(3u, device->draws.size());
    for (size_t d = 0; d < 3; ++d)
    {
        // DrawMesh must put the object matrix in place for each submesh draw, while the view stays
        // as the caller set it because no camera query is registered yet.
        EXPECT_TRUE(SameMatrix(object, device->worldAtDraw[d])) << d;
        EXPECT_TRUE(SameMatrix(view, device->viewAtDraw[d])) << d;
    }
    EXPECT_TRUE(SameMatrix(view, device->GetViewMatrix()));
    EXPECT_TRUE(SameMatrix(world, device->GetWorldMatrix()));

    // With a position and rotation, and a current camera whose view is used.
    g_Camera.worldToCamera = Translation(0, -1, -10);
    SetCurrentCameraQuery(&s_Camera);
    // A quaternion holds the sine and cosine of half the angle: sin 22.5 = 0.38268343 and cos 22.5
    // = 0.92387953.
    const Quaternionf rotation(0.0f, 0.38268343f, 0.0f, 0.92387953f);   // 45 degrees about y
    DrawUtil::DrawMesh(channels, mesh, Vector3f(4, 5, 6), rotation, 1);
    // The three draws from above are still in the list, so the single submesh drawn now is entry
    // 3.
    ASSERT_EQ(4u, device->draws.size());
    // The glm constructor takes w first, while Quaternionf above was given it last.
    glm::mat4 expected = glm::mat4_cast(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z));
    // glm stores matrices by column, so column 3 is the translation.
    expected[3] = glm::vec4(4, 5, 6, 1);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(glm::value_ptr(expected)[k], device->worldAtDraw[3].m_Data[k], 1e-6f) << k;
    EXPECT_TRUE(SameMatrix(g_Camera.worldToCamera, device->viewAtDraw[3]));
    EXPECT_TRUE(SameMatrix(view, device->GetViewMatrix()));
    EXPECT_TRUE(SameMatrix(world, device->GetWorldMatrix()));
}

TEST_F(DrawingHelpersTest, ProceduralDrawsNeedTheirCapabilitiesAndCountInTheStatistics)
{
    // A null error marks a draw that must go through. One instance needs no capability, several
    // need instancing, and an indirect draw needs compute shaders and a valid buffer; the fourth
    // row shows that instancing alone does not allow it.
    const struct
    {
        bool instancing, compute;
        int instances;
        bool indirect;
        ComputeBufferID buffer;
        const char* error;
    } cases[] = {
        {false, false, 1, false, ComputeBufferID(), nullptr},
        {false, false, 2, false, ComputeBufferID(), "Can't do instanced Graphics.DrawProcedural"},
        {true, false, 3, false, ComputeBufferID(), nullptr},
        {true, false, 0, true, ComputeBufferID(5), "Can't do indirect Graphics.DrawProcedural"},
        {true, true, 0, true, ComputeBufferID(), "Graphics.DrawProcedural with invalid buffer"},
        {true, true, 0, true, ComputeBufferID(5), nullptr},
    };
    for (const auto& c : cases)
    {
        gGraphicsCaps.supportsInstancing = c.instancing;
        gGraphicsCaps.supportsComputeShaders = c.compute;
        device->nullDraws.clear();
        // Resets the counters and opens a new frame for each row, so that the checks below see the
        // counts of one draw only.
        device->GetFrameStats().ResetFrame();
        device->BeginFrameStats();
        // Created anew for each row, so an error logged by an earlier row cannot satisfy or spoil
        // a later one.
        LogCapture log;
        if (c.indirect)
            DrawUtil::DrawProceduralIndirect(kPrimitiveTriangles, c.buffer, 0);
        else
            DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, c.instances);
        const GfxDeviceStats::DrawStats& stats = device->GetFrameStats().GetDrawStats();
        if (c.error)
        {
            EXPECT_TRUE(log.Contains(c.error)) << c.error;
            EXPECT_TRUE(device->nullDraws.empty()) << c.error;
            EXPECT_EQ(0u, stats.drawCalls);
            continue;
        }
        ASSERT_EQ(1u, device->nullDraws.size());
        EXPECT_TRUE(log.Errors().empty());
        // Three instances of 6 vertices count as 18. An indirect draw counts as 1, because its
        // real size is known only from the buffer. The same number is expected for triangles,
        // primitives and vertices.
        const uint32_t elements = c.indirect ? 1u : uint32_t(6 * c.instances);
        EXPECT_EQ(1u, stats.drawCalls);
        EXPECT_EQ(1u, stats.drawRanges);
        EXPECT_EQ(elements, stats.triangles);
        EXPECT_EQ(elements, stats.primitives);
        EXPECT_EQ(elements, stats.vertices);
    }
}

TEST_F(DrawingHelpersTest, SpritesArePackedInOneColourAndDrawnFromAChunk)
{
    const ColorRGBAf color(1.2f, 0.5f, -1.0f, 1.0f);
    const ColorRGBA32 packed = DrawUtil::PackSpriteColor(color);
    // Channels are clamped and then rounded: 1.2 becomes 255, 0.5 gives 127.5 and rounds to 128,
    // and -1 becomes 0.
    EXPECT_EQ((std::vector<int>{255, 128, 0, 255}), (std::vector<int>{packed.r, packed.g, packed.b, packed.a}));
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    const ColorRGBA32 swizzled = DrawUtil::PackSpriteColor(color);
    // Swizzling exchanges red and blue, so the 255 moves from the first byte to the third.
    EXPECT_EQ((std::vector<int>{0, 128, 255, 255}), (std::vector<int>{swizzled.r, swizzled.g, swizzled.b, swizzled.a}));
    // Turned off again before the draw below, which expects the colour in its unswizzled order.
    gGraphicsCaps.needsToSwizzleVertexColors = false;

    const SpriteVertex vertices[4] = {{Vector3f(0, 0, 0), Vector2f(0, 0)}, {Vector3f(0, 1, 0), Vector2f(0, 1)}, {Vector3f(1, 1, 0), Vector2f(1, 1)},
                                      {Vector3f(1, 0, 0), Vector2f(1, 0)}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    DrawUtil::DrawSpriteRaw(channels, vertices, 4, indices, 6, color);
    ASSERT_EQ(1u, device->draws.size());
    const RecordedDraw& draw = device->draws[0];
    // 12 bytes of position, 4 of packed colour and 8 of texture coordinate. This layout puts y at
    // offset 4, the colour at 12 and the second texture coordinate at 20, which are the offsets
    // read below.
    EXPECT_EQ(24u, draw.streams[0].stride);   // position, colour, texture coordinate
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), draw.indices);
    for (size_t e = 0; e < 6; ++e)
    {
        // The recorded bytes follow index order, not vertex order: element 4 has index 2, so it is
        // compared with vertices[2].
        const SpriteVertex& source = vertices[indices[e]];
        EXPECT_EQ(source.position.y, draw.VertexAttribute<float>(e, 4));
        EXPECT_EQ(0xFF0080FFu, draw.VertexAttribute<uint32_t>(e, 12));   // 255, 128, 0, 255 from the lowest byte
        EXPECT_EQ(source.uv.y, draw.VertexAttribute<float>(e, 20));
    }
    // Fewer than one index: nothing.
    DrawUtil::DrawSpriteRaw(channels, vertices, 4, indices, 0, color);
    // Still the one draw from before, so the call with no indices added nothing.
    EXPECT_EQ(1u, device->draws.size());
}

TEST_F(DrawingHelpersTest, TextMeshesGoThroughTheDynamicBufferOnTheLegacyDevice)
{
    const struct
    {
        GfxDeviceRenderer renderer;
        bool throughChunk;
    } cases[] = {{kGfxRendererOpenGL, true}, {kGfxRendererOpenGLCore, false}};
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    for (const auto& c : cases)
    {
        // Must run before the mesh is made, since it destroys the previous device along with every
        // mesh in the list.
        MakeHelperDevice(c.renderer);
        std::vector<TestVertex> vertices = MakeQuadVertices(2.0f, ColorRGBA32(9, 8, 7, 6));
        meshes.emplace_back(new TestMesh(*device, vertices, mask, {MakeQuadSubMesh(kPrimitiveTriangles)}));
        TestMesh& text = *meshes.back();
        DrawUtil::DrawTextMeshRaw(channels, text, mask);
        ASSERT_EQ(1u, device->draws.size()) << c.renderer;
        const RecordedDraw& draw = device->draws[0];
        // A stream that does not come from the mesh's own vertex buffer shows that the vertices
        // were copied into the dynamic one.
        EXPECT_EQ(c.throughChunk, draw.streams[0].buffer != text.GetVertexBuffer()) << c.renderer;
        ASSERT_EQ(6u, draw.indices.size());
        EXPECT_EQ(text.GetStride(), draw.streams[0].stride);
        // Whichever buffer was used, each drawn vertex must match, byte for byte, the mesh vertex
        // that its index names.
        for (size_t e = 0; e < 6; ++e)
            EXPECT_EQ(0, memcmp(text.GetVertexBytes().data() + draw.indices[e] * text.GetStride(), draw.vertexBytes.data() + e * text.GetStride(),
                                text.GetStride()))
                << c.renderer << " element " << e;
    }
}

TEST_F(DrawingHelpersTest, ClearByDrawingQuadUsesThePassOfTheFlags)
{
    TestClearShader shader;
    g_ClearShader = &shader;
    // The helper only hands the pass context on to the shader, which ignores it.
    alignas(16) unsigned char contextStorage[64] = {};
    Rizuzev::ShaderPassContext& context = *reinterpret_cast<Rizuzev::ShaderPassContext*>(contextStorage);
    const ColorRGBAf clearColor(0.25f, 0.5f, 0.75f, 1.0f);

    // No shader, or a subshader without 8 passes: nothing.
    GraphicsHelper::ClearByDrawingQuad(5, clearColor, 1.0f, 0, context);
    // The call above found no query at all. From here on a shader is returned, but its 7 passes
    // must still stop the clear before any pass is applied.
    SetScreenClearShaderQuery(&s_ClearShader);
    shader.passCount = 7;
    GraphicsHelper::ClearByDrawingQuad(5, clearColor, 1.0f, 0, context);
    EXPECT_TRUE(device->draws.empty());
    EXPECT_TRUE(shader.applied.empty());

    shader.passCount = 8;
    // A projection other than identity, and wireframe switched on, make it visible whether the
    // helper restores both after it changed them for the quad.
    const Matrix4x4f projection = Translation(0, 0, 1);
    device->SetProjectionMatrix(projection);
    device->SetWireframe(true);
    // Only the low three bits choose the pass: 5 | 8 is 13, and 13 & 7 is 5, so the extra bit must
    // not lead to a pass beyond the eight.
    GraphicsHelper::ClearByDrawingQuad(5 | 8, clearColor, 1.0f, 0, context);
    EXPECT_EQ((std::vector<int>{5}), shader.applied);
    ASSERT_EQ(1u, device->draws.size());
    // The clear has to fill the whole target, so wireframe is off during the draw and on again
    // afterwards.
    EXPECT_FALSE(device->wireframeAtDraw[0]);
    EXPECT_TRUE(device->GetWireframe());
    EXPECT_TRUE(SameMatrix(projection, device->GetProjectionMatrix()));
    // The full-screen orthographic projection maps the unit square to clip space.
    const glm::mat4 ortho = glm::make_mat4(device->projectionAtDraw[0].m_Data);
    // The far corner of the unit square, at the depth the quad is drawn at, has to land on x = y =
    // 1 after the division by w.
    const glm::vec4 corner = ortho * glm::vec4(1, 1, -100, 1);
    EXPECT_NEAR(1.0f, corner.x / corner.w, 1e-5f);
    EXPECT_NEAR(1.0f, corner.y / corner.w, 1e-5f);
    const RecordedDraw& draw = device->draws[0];
    ASSERT_EQ(6u, draw.VertexCount());
    for (size_t e = 0; e < 6; ++e)
    {
        EXPECT_EQ(-100.0f, draw.VertexAttribute<float>(e, 8)) << e;   // z of the position
        EXPECT_EQ(0.25f, draw.VertexAttribute<float>(e, offsetof(DrawImmediate::ImmediateVert, color))) << e;
    }
}

TEST_F(DrawingHelpersTest, DrawQuadGivesTheCornersTheirTextureCoordinates)
{
    const struct
    {
        // Flipping turns the second coordinate over, so corner (0,0) gets 1 and corner (0,1) gets
        // 0. Without it the u and v limits go to the far corners unchanged, as 0.5 and 2 do in the
        // second row.
        bool flip;
        float u, v;
        glm::vec3 first, second, third, fourth;   // texture coordinates of (0,0), (0,1), (1,1), (1,0)
    } cases[] = {
        {true, 1.0f, 1.0f, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
        {false, 0.5f, 2.0f, {0, 0, 0}, {0, 2, 0}, {0.5f, 2, 0}, {0.5f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        device->draws.clear();
        GraphicsHelper::DrawQuad(*device, nullptr, c.flip, c.u, c.v);
        ASSERT_EQ(1u, device->draws.size());
        const RecordedDraw& draw = device->draws[0];
        const size_t uvOffset = offsetof(DrawImmediate::ImmediateVert, texCoords);
        for (size_t e = 0; e < draw.VertexCount(); ++e)
        {
            const glm::vec3 position = ImmediateField(draw, e, 0);
            const glm::vec3 uv = ImmediateField(draw, e, uvOffset);
            EXPECT_EQ(0.1f, position.z);
            // The expected value is picked by the position of the vertex, so the check does not
            // depend on the order in which the quad is split into triangles. A vertex at (1,0),
            // for example, is compared with fourth.
            const glm::vec3& expected = position.x == 0 ? (position.y == 0 ? c.first : c.second) : (position.y == 0 ? c.fourth : c.third);
            EXPECT_EQ(expected, uv) << "corner " << position.x << "," << position.y;
            // The colour is stored as floats, so 12 bytes in is its fourth component, alpha.
            EXPECT_EQ(1.0f, draw.VertexAttribute<float>(e, offsetof(DrawImmediate::ImmediateVert, color) + 12));
        }
    }
}

TEST_F(DrawingHelpersTest, SetRenderTargetsMovesEachSurfacesPendingActions)
{
    // The actions differ between the surfaces, so a mix-up of slots, or of load with store, would
    // show in the setup.
    RenderSurfaceBase color0, color1, depth;
    color0.loadAction = 2;
    color0.storeAction = 1;
    color1.loadAction = 0;
    color1.storeAction = 1;
    depth.loadAction = 2;
    depth.storeAction = 0;
    const RenderSurfaceHandle colors[2] = {RenderSurfaceHandle(&color0), RenderSurfaceHandle(&color1)};
    GraphicsHelper::SetRenderTargets(*device, 2, colors, RenderSurfaceHandle(&depth), 3, kCubeFaceNY, 1);
    ASSERT_EQ(1u, device->setups.size());
    const GfxRenderTargetSetup& setup = device->setups[0];
    EXPECT_EQ(2, setup.colorCount);
    EXPECT_EQ(&color1, setup.color[1].object);
    // Each action ends up in the slot of its own surface: the 2 comes from color0 and the 0 from
    // color1.
    EXPECT_EQ((std::vector<int>{2, 0}), (std::vector<int>{setup.colorLoadAction[0], setup.colorLoadAction[1]}));
    EXPECT_EQ((std::vector<int>{1, 1}), (std::vector<int>{setup.colorStoreAction[0], setup.colorStoreAction[1]}));
    EXPECT_EQ(2, setup.depthLoadAction);
    EXPECT_EQ(3, setup.mipLevel);
    EXPECT_EQ(kCubeFaceNY, setup.cubemapFace);
    EXPECT_EQ(1, setup.depthSlice);
    // The actions are moved rather than copied: once they are in the setup the surfaces go back to
    // 0, so a later switch to the same surfaces does not repeat them.
    for (const RenderSurfaceBase* surface : {&color0, &color1, &depth})
    {
        EXPECT_EQ(0, surface->loadAction);
        EXPECT_EQ(0, surface->storeAction);
    }
}
