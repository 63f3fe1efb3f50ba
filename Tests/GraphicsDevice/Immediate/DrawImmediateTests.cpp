/*
 * Drives immediate-mode drawing through a recording device and checks the draws that come out: how
 * long runs of vertices are cut into pieces, which attributes each vertex carries, how quads are
 * turned into triangles, and the built-in shapes. A test sends Begin, attributes and vertices,
 * then End, and reads the result back from the device's list of draws. Most tests run twice, once
 * for each buffer the vertices can be written to, and expect the same draws apart from the order
 * of quad indices. The capabilities that select the path are globals, set before the device is
 * made.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Immediate/DrawImmediate.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    typedef DrawImmediate::ImmediateVert Vert;

    Vert VertexOf(const RecordedDraw& draw, size_t element)
    {
        return draw.VertexAttribute<Vert>(element, 0);
    }

    // The tests number their vertices through x, so this list shows which vertices were drawn and
    // in what order.
    std::vector<float> DrawnX(const RecordedDraw& draw)
    {
        std::vector<float> xs;
        for (size_t i = 0; i < draw.VertexCount(); ++i)
            xs.push_back(VertexOf(draw, i).vertex.x);
        return xs;
    }

    // Both ways of writing immediate vertices: into the dynamic geometry buffer
    // (legacy GL) and into a buffer of its own (GL core).
    class DrawImmediateTest : public GfxDeviceTest, public ::testing::WithParamInterface<bool>
    {
    protected:
        // The test parameter picks the write target: true for the dynamic geometry buffer, false
        // for the own buffer. Both capabilities are assigned on every call, so no value left by an
        // earlier test carries over.
        RecordingGfxDevice& Make(bool nativeQuads = false)
        {
            gGraphicsCaps.immediateUsesDynamicVBO = GetParam();
            gGraphicsCaps.hasNativeQuad = nativeQuads;
            return MakeDevice();
        }
    };
}

// 1000 vertices split into 768 and 232. As 768 is a multiple of 3, the cut falls between triangles
// and nothing has to be repeated. The pieces hold 256 and 77 whole triangles; the one vertex left
// over at the end counts for none.
TEST_P(DrawImmediateTest, LongTriangleListsDrawIn768VertexPieces)
{
    RecordingGfxDevice& device = Make();
    device.BeginFrameStats();
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    for (int i = 0; i < 1000; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(768u, device.draws[0].VertexCount());
    EXPECT_EQ(232u, device.draws[1].VertexCount());
    EXPECT_EQ(768.0f, VertexOf(device.draws[1], 0).vertex.x);
    EXPECT_EQ(256u + 77u, device.GetFrameStats().GetDrawStats().primitives);
    // No vertex may be fetched from beyond the data written for its piece.
    EXPECT_EQ(0, device.draws[0].outOfBoundsReads);
    EXPECT_EQ(0, device.draws[1].outOfBoundsReads);
}

// A strip cannot simply be cut, since each new triangle uses the two vertices before it. The
// second piece therefore repeats two vertices: 2 + (1000 - 768) = 234. It starts at the even
// vertex 766, so the alternating winding of the strip carries on unchanged.
TEST_P(DrawImmediateTest, TriangleStripsContinueAcrossPieces)
{
    RecordingGfxDevice& device = Make();
    device.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    for (int i = 0; i < 1000; ++i)
    {
        // The index goes into red as well, to show that the repeated vertices bring their colour
        // along. Values far above 1 come back as they were, so the colour is kept as floats.
        device.ImmediateColor(static_cast<float>(i), 0.0f, 0.0f, 1.0f);
        device.ImmediateVertex(static_cast<float>(i), 1.0f, 2.0f);
    }
    device.ImmediateEnd();
    ASSERT_EQ(2u, device.draws.size());
    ASSERT_EQ(768u, device.draws[0].VertexCount());
    ASSERT_EQ(234u, device.draws[1].VertexCount());
    // The second piece starts with the 767th and 768th vertices of the strip,
    // attributes included.
    std::vector<float> second = DrawnX(device.draws[1]);
    EXPECT_EQ(766.0f, second[0]);
    EXPECT_EQ(767.0f, second[1]);
    EXPECT_EQ(766.0f, VertexOf(device.draws[1], 0).color.r);
    for (size_t i = 2; i < second.size(); ++i)
        ASSERT_EQ(static_cast<float>(766 + i), second[i]) << i;
    EXPECT_EQ(kPrimitiveTriangleStrip, device.draws[1].ranges[0].topology);
}

// Covers calls out of order and primitives with too few vertices: two for a triangle, one for a
// triangle strip, none for a line strip. None of them may leave a draw behind or disturb the
// primitive that follows.
TEST_P(DrawImmediateTest, VerticesOutsideAPrimitiveAndIncompletePrimitivesDrawNothing)
{
    RecordingGfxDevice& device = Make();
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateEnd();
    EXPECT_TRUE(device.draws.empty());
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    device.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    device.ImmediateBegin(kPrimitiveLineStrip, nullptr);
    device.ImmediateEnd();
    EXPECT_TRUE(device.draws.empty());
    // A second Begin while a primitive is open is ignored: the points stay points.
    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateVertex(5.0f, 0.0f, 0.0f);
    device.ImmediateBegin(kPrimitiveLines, nullptr);
    // One End is enough, because the ignored Begin opened nothing.
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(kPrimitivePoints, device.draws[0].ranges[0].topology);
}

// The first vertex is sent before any attribute and shows what Begin starts from: zero normal and
// texture coordinates, opaque white. Attributes set afterwards apply to the vertices that follow
// and leave those already sent alone.
TEST_P(DrawImmediateTest, AttributesOfTheCurrentVertex)
{
    RecordingGfxDevice& device = Make();
    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    device.ImmediateColor(0.5f, 0.25f, 0.125f, 0.0f);
    device.ImmediateTexCoordAll(7.0f, 8.0f, 9.0f);
    // Comes after the call that sets all units, so it overrides unit 2 only.
    device.ImmediateTexCoord(2, 4.0f, 5.0f, 6.0f);
    // There are four units, 0 to 3. Indices 4 and -1 must be ignored rather than written past the
    // ends of the array; the checks on all four units below would show a stray value.
    device.ImmediateTexCoord(4, 100.0f, 100.0f, 100.0f);
    device.ImmediateTexCoord(-1, 100.0f, 100.0f, 100.0f);
    device.ImmediateVertex(-1.0f, -2.0f, -3.0f);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    const Vert fresh = VertexOf(device.draws[0], 0);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), fresh.vertex);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), fresh.normal);
    EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), fresh.color);
    for (const Vector3f& texCoord : fresh.texCoords)
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), texCoord);
    const Vert set = VertexOf(device.draws[0], 1);
    EXPECT_EQ(Vector3f(-1.0f, -2.0f, -3.0f), set.vertex);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), set.normal);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 0.125f, 0.0f), set.color);
    EXPECT_EQ(Vector3f(7.0f, 8.0f, 9.0f), set.texCoords[0]);
    EXPECT_EQ(Vector3f(7.0f, 8.0f, 9.0f), set.texCoords[1]);
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), set.texCoords[2]);
    EXPECT_EQ(Vector3f(7.0f, 8.0f, 9.0f), set.texCoords[3]);
}

TEST_P(DrawImmediateTest, DefaultChannelsAndTheDeclarationOfTheImmediateVertex)
{
    RecordingGfxDevice& device = Make();
    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    const RecordedDraw& draw = device.draws[0];
    // 22 floats of 4 bytes: position 3, normal 3, colour 4 and four texture coordinates of 3.
    EXPECT_EQ(88u, draw.streams[0].stride);
    const struct
    {
        VertexComponent component;
        ShaderChannel channel;
    } bindings[] = {{kVertexCompVertex, kShaderChannelVertex},       {kVertexCompNormal, kShaderChannelNormal},
                    {kVertexCompColor, kShaderChannelColor},         {kVertexCompTexCoord0, kShaderChannelTexCoord0},
                    {kVertexCompTexCoord1, kShaderChannelTexCoord1}, {kVertexCompTexCoord2, kShaderChannelTexCoord2},
                    {kVertexCompTexCoord3, kShaderChannelTexCoord3}};
    for (const auto& binding : bindings)
        EXPECT_EQ(binding.channel, draw.channels.GetSourceForTarget(binding.component)) << binding.component;
    // A component that the defaults do not bind reports no source.
    EXPECT_EQ(kShaderChannelNone, draw.channels.GetSourceForTarget(static_cast<VertexComponent>(3)));
    ASSERT_NE(nullptr, draw.declaration);
    const VertexChannelsInfo& declared = static_cast<RecordingVertexDeclaration*>(draw.declaration)->channels;
    // Each offset is the previous one plus that channel's size: the colour at 24 takes 4 * 4 = 16
    // bytes, so the first texture coordinate starts at 40, and the last one ends at 76 + 12 = 88,
    // the stride. The loop goes by channel number, in the order position, normal, colour, texture
    // coordinates.
    const uint8_t offsets[7] = {0, 12, 24, 40, 52, 64, 76};
    const uint8_t dimensions[7] = {3, 3, 4, 3, 3, 3, 3};
    for (int channel = 0; channel < 7; ++channel)
    {
        EXPECT_EQ(offsets[channel], declared.channels[channel].offset) << channel;
        EXPECT_EQ(dimensions[channel], declared.channels[channel].dimension) << channel;
        EXPECT_EQ(kChannelFormatFloat, declared.channels[channel].format) << channel;
    }
    EXPECT_FALSE(declared.channels[kShaderChannelTangent].IsValid());

    // Given channels replace the defaults for that primitive only.
    ChannelAssigns positionOnly;
    positionOnly.Bind(kShaderChannelVertex, kVertexCompVertex);
    device.ImmediateBegin(kPrimitivePoints, &positionOnly);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_TRUE(positionOnly == device.draws[1].channels);
    const VertexChannelsInfo& positionDeclared = static_cast<RecordingVertexDeclaration*>(device.draws[1].declaration)->channels;
    // The declaration follows the channels given: what they do not bind is not declared either.
    EXPECT_FALSE(positionDeclared.channels[kShaderChannelNormal].IsValid());
}

// Two quads of four vertices become four triangles, so 12 indices. The second quad repeats the
// pattern of the first with 4 added to every index.
TEST_P(DrawImmediateTest, QuadsBecomeTrianglesOnDevicesWithoutNativeQuads)
{
    RecordingGfxDevice& device = Make();
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 8; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    const RecordedDraw& draw = device.draws[0];
    EXPECT_EQ(kPrimitiveTriangles, draw.ranges[0].topology);
    EXPECT_EQ(12u, draw.indices.size());
    // The own buffer uses its prebuilt quad index buffer (a+1, a+2, a, a+2, a+3, a);
    // the dynamic buffer converts each quad to (a, b, c, a, c, d).
    const std::vector<uint16_t> expected = GetParam() ? std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}
                                                      : std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    // Both orders split the quad along the same diagonal with the same winding: (1, 2, 0) is (0,
    // 1, 2) rotated. The corner each triangle starts with still differs, hence one list per write
    // target.
    EXPECT_EQ(expected, draw.indices);
    EXPECT_EQ(0, draw.outOfBoundsReads);
}

TEST_P(DrawImmediateTest, DevicesWithNativeQuadsDrawQuads)
{
    RecordingGfxDevice& device = Make(true);
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 4; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(kPrimitiveQuads, device.draws[0].ranges[0].topology);
    // Native quads are drawn straight from the vertices, without any conversion indices.
    EXPECT_EQ(nullptr, device.draws[0].indexBuffer);
}

// The 900 vertices exceed one piece of 768, so the step from one piece to the next is also taken
// while there is no memory to write to.
TEST_P(DrawImmediateTest, WithoutBuffersNothingIsWrittenOrDrawn)
{
    gGraphicsCaps.immediateUsesDynamicVBO = GetParam();
    RecordingGfxDevice& device = MakeDevice();
    // Set once the device exists but before the first Begin, so it is the buffers for immediate
    // vertices that fail.
    device.failBufferCreation = true;
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    for (int i = 0; i < 900; ++i)
        device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    EXPECT_TRUE(device.draws.empty());
}

// Run with native quads so that the recorded vertices are the four corners of each of the six
// faces, in the order they were sent.
TEST_P(DrawImmediateTest, TheCubeHas24VerticesOnTheFacesOfItsBox)
{
    RecordingGfxDevice& device = Make(true);
    device.ImmediateShape(1.0f, 2.0f, 3.0f, 0.5f, GfxDevice::kShapeCube);
    ASSERT_EQ(1u, device.draws.size());
    const RecordedDraw& draw = device.draws[0];
    ASSERT_EQ(24u, draw.VertexCount());
    // The corners as listed for the six faces, with centre (1, 2, 3) and s = 0.5.
    const float l = 0.5f, h = 1.5f, lo = 1.5f, hi = 2.5f, b = 2.5f, f = 3.5f;
    const Vector3f expected[24] = {
        {h, lo, b}, {l, lo, b}, {l, hi, b}, {h, hi, b}, {l, lo, f}, {h, lo, f}, {h, hi, f}, {l, hi, f},
        {l, hi, b}, {l, lo, b}, {l, lo, f}, {l, hi, f}, {h, lo, b}, {h, hi, b}, {h, hi, f}, {h, lo, f},
        {l, lo, b}, {h, lo, b}, {h, lo, f}, {l, lo, f}, {h, hi, b}, {l, hi, b}, {l, hi, f}, {h, hi, f}};
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ(expected[i], VertexOf(draw, i).vertex) << i;
        // The shape sets no normals, so the zero that Begin starts from remains.
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), VertexOf(draw, i).normal);
    }
}

// Twelve pentagons, each a fan of three triangles: 12 * 3 * 3 = 108 vertices. The size is the
// distance from the centre to a face, not to a corner, so the corners lie further out, at 3 *
// 1.258408 = 3.775 here.
TEST_P(DrawImmediateTest, TheSphereIsADodecahedronWhoseFacesLieAtTheGivenDistance)
{
    RecordingGfxDevice& device = Make();
    const Vector3f centre(-2.0f, 0.5f, 4.0f);
    const float size = 3.0f;
    device.ImmediateShape(centre.x, centre.y, centre.z, size, GfxDevice::kShapeSphere);
    ASSERT_EQ(1u, device.draws.size());
    const RecordedDraw& draw = device.draws[0];
    ASSERT_EQ(108u, draw.VertexCount());
    EXPECT_EQ(kPrimitiveTriangles, draw.ranges[0].topology);
    for (int face = 0; face < 12; ++face)
    {
        // The fan's three triangles share the first corner; the pentagon's centre is
        // the mean of its five corners, which sit in the fan at 0, 1, 2, 5 and 8.
        Vector3f sum(0.0f, 0.0f, 0.0f);
        // The fan is (0, 1, 2), (0, 2, 3), (0, 3, 4) in corner numbers, so positions 3, 4, 6 and 7
        // repeat corners already seen. Summing all nine would weight those twice or more and move
        // the mean off the centre.
        for (int corner : {0, 1, 2, 5, 8})
            sum += VertexOf(draw, face * 9 + corner).vertex - centre;
        const Vector3f faceCentre = sum / 5.0f;
        // The vector from the solid's centre to the face's centre serves twice: its length is
        // checked here, and its direction is the face normal in the plane check below.
        EXPECT_NEAR(size, Magnitude(faceCentre), 2e-3f * size) << "face " << face;
        for (int corner = 0; corner < 9; ++corner)
        {
            const Vector3f p = VertexOf(draw, face * 9 + corner).vertex - centre;
            // Every corner on the circumscribed sphere of the solid.
            EXPECT_NEAR(size * 1.258408f, Magnitude(p), 2e-3f * size) << face << " " << corner;
            // And on the face's plane.
            EXPECT_NEAR(0.0f, Dot(p - faceCentre, faceCentre) / Magnitude(faceCentre), 2e-3f * size) << face << " " << corner;
        }
    }
}

TEST_P(DrawImmediateTest, AnUnknownShapeIsReportedAndDrawsNothing)
{
    RecordingGfxDevice& device = Make();
    LogCapture log;
    // The cast makes a value other than the two shapes drawn above.
    device.ImmediateShape(0.0f, 0.0f, 0.0f, 1.0f, static_cast<GfxDevice::ImmediateShapeType>(2));
    EXPECT_TRUE(log.Contains("Unknown ImmediateShape"));
    EXPECT_TRUE(device.draws.empty());
}

// Runs every TEST_P above with both write targets. The lambda names the runs after the target;
// gtest allows only letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(WriteTargets, DrawImmediateTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "DynamicVBO" : "OwnBuffer"; });

// A fixture without a parameter, since the sizes checked here belong to the own buffer alone.
class DrawImmediateBuffers : public GfxDeviceTest
{
};

TEST_F(DrawImmediateBuffers, TheOwnBufferHolds768VerticesAndTheQuadIndicesAre192Quads)
{
    gGraphicsCaps.immediateUsesDynamicVBO = false;
    gGraphicsCaps.hasNativeQuad = false;
    RecordingGfxDevice& device = MakeDevice();
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    // One incomplete quad: nothing drawn, and the quad buffer is not needed yet.
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(1, device.createdVertexBuffers);
    EXPECT_EQ(0, device.createdIndexBuffers);
    // The full buffer is allocated at once, however few vertices are sent: 768 vertices of 88
    // bytes.
    EXPECT_EQ(67584u, device.GetTotalVertexBufferBytes(kGfxBufferLabelInternal));

    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 4; ++i)
        device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    EXPECT_EQ(1, device.createdIndexBuffers);
    // 768 vertices make 192 quads; with 6 indices of 2 bytes each, that is 192 * 12 = 2304 bytes.
    // The buffer covers a full piece although only one quad was drawn.
    EXPECT_EQ(2304u, device.GetTotalIndexBufferBytes(kGfxBufferLabelInternal));
    // Device teardown deletes them.
    device.CleanupSharedBuffers();
    EXPECT_EQ(0, device.GetTotalVBOCount());
}
