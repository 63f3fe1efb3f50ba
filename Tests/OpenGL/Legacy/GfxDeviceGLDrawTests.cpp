// Drawing through the legacy GL device on Mesa, read back and compared with
// values computed on the CPU and with the same scene drawn by raw GL calls.
#include <cmath>
#include <cstring>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"

namespace drawtests
{
    // Draws small scenes through the device, reads the kSize by kSize window back and judges it
    // pixel by pixel. Vertices are given in the -1 to 1 range and Ortho keeps x and y as they are,
    // so ToPixel can place them in the window and InsideTriangle can act as the reference
    // rasteriser. SetOpaqueState comes before a draw so that the colours read back are the vertex
    // colours. DrawRaw changes GL without telling the device, so InvalidateState has to follow it
    // before the device draws again.
    constexpr int kSize = kMasterContextDrawableSize;

    // Interleaved layout of 12 position bytes and 4 colour bytes. It has to agree with
    // gltest::PositionColorLayout and with the pointers set in DrawRaw, which both read this
    // memory with a stride of sizeof(ColoredVertex).
    struct ColoredVertex
    {
        float x, y, z;
        uint8_t r, g, b, a;
    };

    Matrix4x4f Ortho()
    {
        Matrix4x4f m;
        m.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        return m;
    }

    // Pixel centres inside the 2D triangle (in pixels), away from its edges by margin.
    bool InsideTriangle(float px, float py, const float (&t)[3][2], float margin)
    {
        // Zero means that no edge has been looked at yet.
        float sign = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float* a = t[i];
            const float* b = t[(i + 1) % 3];
            // The cross product divided by the edge length is the signed distance to the edge in
            // pixels. For a = (0,0), b = (10,0) and the point (5,2) it is 20 / 10 = 2.
            const float edge = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
            const float length = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
            const float distance = edge / length;
            // The first edge decides which side counts as inside, so both windings work. A point
            // beyond that edge picks the opposite sign and then fails at a later edge, since no
            // point lies outside all three edges of a triangle.
            if (sign == 0.0f)
                sign = distance >= 0 ? 1.0f : -1.0f;
            if (distance * sign < margin)
                return false;
        }
        return true;
    }

    float ToPixel(float ndc)
    {
        // With the 64 pixel window, -0.5 becomes 16, 0 becomes 32 and 0.5 becomes 48. The result
        // is a pixel boundary, not a centre; callers add 0.5 to the pixel index when they test
        // centres.
        return (ndc * 0.5f + 0.5f) * kSize;
    }

    class GfxDeviceGLDrawTest : public GLDeviceTest
    {
    protected:
        void SetOpaqueState()
        {
            GfxBlendState blend;
            // One bit for each of the four colour channels, so alpha is written and can be
            // compared too.
            blend.renderTargetWriteMask = 15;
            blend.srcBlend = blend.srcBlendAlpha = 1;
            blend.dstBlend = blend.dstBlendAlpha = 0;
            device().SetBlendState(device().CreateBlendState(blend));
            GfxDepthState depth;
            // Function 0 switches the depth test off. Triangles then cover each other in draw
            // order, as they do in DrawRaw.
            depth.depthFunc = 0;
            device().SetDepthState(device().CreateDepthState(depth));
            GfxRasterState raster;
            // Without culling the winding of the test triangles doesn't matter.
            raster.cullMode = kCullOff;
            device().SetRasterState(device().CreateRasterState(raster));
            device().SetProjectionMatrix(Ortho());
            device().SetViewMatrix(Matrix4x4f::identity);
            device().SetWorldMatrix(Matrix4x4f::identity);
        }

        void DrawThroughDevice(const std::vector<ColoredVertex>& vertices, GfxBufferMode mode)
        {
            VertexBuffer* buffer = device().CreateVertexBuffer();
            device().UpdateVertexBuffer(buffer, mode, kGfxBufferLabelDefault, vertices.size() * sizeof(ColoredVertex), vertices.data(), 0);
            VertexStreamSource stream(buffer, sizeof(ColoredVertex));
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            // There is no index buffer, so the vertex count alone sets the length of the draw;
            // three vertices make one triangle.
            range.vertexCount = static_cast<uint32_t>(vertices.size());
            device().DrawBuffers(nullptr, &stream, 1, &range, 1, device().GetVertexDeclaration(gltest::PositionColorLayout()), gltest::PositionAndColorChannels());
            // GL carries out the deletion after the draw already issued, so the buffer can go
            // before the pixels are read.
            device().DeleteVertexBuffer(buffer);
        }

        static void DrawRaw(const std::vector<ColoredVertex>& vertices)
        {
            // These calls bring GL to the state that SetOpaqueState asks for, by hand, so that the
            // two images differ only if the device does something else.
            glDisable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glUseProgram(0);
            // With a buffer bound, GL would take the pointers below as offsets into it instead of
            // addresses in client memory.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(Ortho().GetPtr());
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            // Both pointers start in the first vertex, so the vector must not be empty.
            glVertexPointer(3, GL_FLOAT, sizeof(ColoredVertex), &vertices[0].x);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ColoredVertex), &vertices[0].r);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
        }
    };

    // A gradient triangle and a flat yellow one. The yellow corner at (0.2, 0.2) lies just inside
    // the first triangle, whose right edge passes x = 0.24 at that height, so the images also
    // depend on draw order.
    const std::vector<ColoredVertex> kTriangles = {
        {-0.8f, -0.7f, 0.0f, 255, 0, 0, 255}, {0.7f, -0.6f, 0.0f, 0, 255, 0, 255}, {-0.1f, 0.8f, 0.0f, 0, 0, 255, 255},
        {0.2f, 0.2f, 0.0f, 255, 255, 0, 255}, {0.9f, 0.3f, 0.0f, 255, 255, 0, 255}, {0.6f, 0.9f, 0.0f, 255, 255, 0, 255}};

    TEST_F(GfxDeviceGLDrawTest, ClearThenTriangleMatchesCPUValues)
    {
        device().Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        SetOpaqueState();
        // One flat red triangle.
        const std::vector<ColoredVertex> red = {{-0.8f, -0.7f, 0.0f, 255, 0, 0, 255}, {0.7f, -0.6f, 0.0f, 255, 0, 0, 255}, {-0.1f, 0.8f, 0.0f, 255, 0, 0, 255}};
        DrawThroughDevice(red, kGfxBufferModeImmutable);
        const std::vector<uint8_t> pixels = gltest::ReadPixels(0, 0, kSize, kSize);
        const float triangle[3][2] = {{ToPixel(-0.8f), ToPixel(-0.7f)}, {ToPixel(0.7f), ToPixel(-0.6f)}, {ToPixel(-0.1f), ToPixel(0.8f)}};
        int checkedInside = 0, checkedOutside = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const float cx = x + 0.5f, cy = y + 0.5f;
                // Pixels near an edge that satisfy neither test are left unchecked, because
                // coverage there depends on how the rasteriser rounds.
                if (InsideTriangle(cx, cy, triangle, 1.0f))
                {
                    // PixelAt puts red in the highest byte and alpha in the lowest, so this is
                    // opaque red and 0x0000FFFF below is the opaque blue of the clear.
                    ASSERT_EQ(gltest::PixelAt(pixels, kSize, x, y), 0xFF0000FFu) << x << "," << y;
                    ++checkedInside;
                }
                else if (!InsideTriangle(cx, cy, triangle, -1.0f))
                {
                    ASSERT_EQ(gltest::PixelAt(pixels, kSize, x, y), 0x0000FFFFu) << x << "," << y;
                    ++checkedOutside;
                }
            }
        // Guards against a loop that checks next to nothing. The triangle covers about 1116 of the
        // 4096 pixels, which leaves room for the skipped border on both sides.
        EXPECT_GT(checkedInside, 500);
        EXPECT_GT(checkedOutside, 1500);
    }

    TEST_F(GfxDeviceGLDrawTest, SceneEqualsTheSameSceneDrawnByRawGL)
    {
        for (GfxBufferMode mode : {kGfxBufferModeImmutable, kGfxBufferModeDynamic, kGfxBufferModeSystemMemory})
        {
            // Adds the buffer mode to a failure message, since the loop shares its checks.
            SCOPED_TRACE(mode);
            device().Clear(kGfxClearColor, ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f), 1.0f, 0);
            SetOpaqueState();
            DrawThroughDevice(kTriangles, mode);
            const std::vector<uint8_t> fromDevice = gltest::ReadPixels(0, 0, kSize, kSize);

            // The raw scene starts from its own clear, so nothing of the device's image can show
            // through and hide a missing triangle.
            glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            DrawRaw(kTriangles);
            const std::vector<uint8_t> fromRaw = gltest::ReadPixels(0, 0, kSize, kSize);
            // DrawRaw has changed the program, the matrices and several enables. The next pass
            // would otherwise skip state that the device believes is still set.
            device().InvalidateState();
            // Exact equality is fair here: the same driver rasterises the same vertices both
            // times.
            EXPECT_EQ(fromDevice, fromRaw);
            // The scene is not trivially empty: the gradient triangle covers many colours.
            EXPECT_NE(gltest::PixelAt(fromDevice, kSize, 20, 20), gltest::PixelAt(fromDevice, kSize, 0, 0));
        }
    }

    TEST_F(GfxDeviceGLDrawTest, ImmediateCubeIsWhiteInsideItsSquare)
    {
        device().Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        SetOpaqueState();
        device().ImmediateShape(0.0f, 0.0f, 0.0f, 0.5f, GfxDevice::kShapeCube);
        const std::vector<uint8_t> pixels = gltest::ReadPixels(0, 0, kSize, kSize);
        // The cube's front face spans -0.5 .. 0.5: pixels 16 .. 47.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // The edges fall on the boundaries 16 and 48 and no pixel centre lies on them, so
                // every pixel can be checked without a margin.
                const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
                ASSERT_EQ(gltest::PixelAt(pixels, kSize, x, y), inside ? 0xFFFFFFFFu : 0x000000FFu) << x << "," << y;
            }
    }

    TEST_F(GfxDeviceGLDrawTest, ImmediateSphereCoversWhatItsTrianglesCoverOnTheCPU)
    {
        // The same shape recorded on the test device gives its triangles.
        std::vector<Vector3f> positions;
        {
            RecordingGfxDevice recorder;
            recorder.ImmediateShape(0.0f, 0.0f, 0.0f, 0.6f, GfxDevice::kShapeSphere);
            // Attribute 0 is read as the position; three in a row form a triangle for the coverage
            // test below.
            for (const RecordedDraw& draw : recorder.draws)
                for (size_t i = 0; i < draw.VertexCount(); ++i)
                    positions.push_back(draw.VertexAttribute<Vector3f>(i, 0));
        }
        // 108 positions are 36 whole triangles. With no positions recorded, the CPU side would
        // count every pixel as uncovered.
        ASSERT_EQ(positions.size(), 108u);
        device().Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        SetOpaqueState();
        device().ImmediateShape(0.0f, 0.0f, 0.0f, 0.6f, GfxDevice::kShapeSphere);
        const std::vector<uint8_t> pixels = gltest::ReadPixels(0, 0, kSize, kSize);
        int covered = 0, mismatches = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                bool inside = false;
                // The search stops at the first triangle that covers the centre. Depth is ignored,
                // as front and back triangles are both drawn white.
                for (size_t t = 0; t + 2 < positions.size() && !inside; t += 3)
                {
                    const float triangle[3][2] = {{ToPixel(positions[t].x), ToPixel(positions[t].y)},
                                                  {ToPixel(positions[t + 1].x), ToPixel(positions[t + 1].y)},
                                                  {ToPixel(positions[t + 2].x), ToPixel(positions[t + 2].y)}};
                    inside = InsideTriangle(x + 0.5f, y + 0.5f, triangle, 0.0f);
                }
                const bool white = gltest::PixelAt(pixels, kSize, x, y) == 0xFFFFFFFFu;
                // A bool adds 0 or 1, so these lines count the white pixels and those where GL and
                // the CPU disagree.
                covered += white;
                mismatches += white != inside;
            }
        // A circle of radius 0.6 is 0.6 * 32 = 19.2 pixels wide from its centre, about 1158 pixels
        // in area; flat facets cover somewhat less.
        EXPECT_GT(covered, 1000);
        // Only pixels whose centre lies on a shared edge may differ.
        EXPECT_LE(mismatches, 8);
    }
}
