// Canvases drawn on the GL core device: overlay quads against plain GL
// drawing the same vertices, a camera canvas against the same overlay, and
// text quads laid out with a dynamic font against FreeType's own bitmaps
// placed by hand. The frames are also written as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Tests/UI/Support/CanvasGLSupport.h"

namespace
{
// Both sizes are even, so halving them to move between centred canvas units and corner pixels
// loses nothing: 96 gives 48 and 64 gives 32.
const int kWidth = 96, kHeight = 64;
const ColorRGBA32 kClear(20, 40, 80, 255);
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Quad
{
    Rectf rect;  // canvas units, the origin at the screen's centre
    ColorRGBA32 color;
};
// Overlapping quads, some half transparent, on pixel edges and between them.
const Quad kQuads[] = {
    {Rectf(-40, -24, 50, 30), ColorRGBA32(255, 0, 0, 255)},
    {Rectf(-20, -10, 40, 30), ColorRGBA32(0, 255, 0, 128)},
    {Rectf(5.5f, -28, 30, 20.5f), ColorRGBA32(0, 0, 255, 200)},
    {Rectf(-46, 12, 90, 8), ColorRGBA32(255, 255, 255, 64)},
};

class CanvasGLTests : public CanvasGLTest
{
protected:
    // The quads are added in array order, the order in which RawReference lists their triangles.
    // Half transparent quads blend differently in another order, so the two must stay in step.
    void AddQuads(UI::Canvas& canvas)
    {
        for (const Quad& quad : kQuads)
            White(MakeElement("quad", TransformOf(canvas), quad.rect, quad.color));
    }
    // Elements without a texture sample none; the tests' quads draw their
    // vertex colours over the white texture.
    static UI::CanvasRenderer& White(UI::CanvasRenderer& renderer)
    {
        renderer.SetTexture(builtintex::GetWhiteTexture());
        return renderer;
    }
    // Builds the expected frame from kQuads without any canvas code. `error` is filled by the GL
    // helper and is printed by the callers when the frame sizes do not match.
    static std::vector<uint8_t> RawReference(std::string& error)
    {
        std::vector<uitest::ColoredVertex> triangles;
        for (const Quad& quad : kQuads)
        {
            // Moves the origin from the screen's centre to its corner. The first quad, at (-40,
            // -24) and 50 by 30, becomes 8 to 58 across and 8 to 38 up.
            const float x0 = quad.rect.x + kWidth / 2, y0 = quad.rect.y + kHeight / 2;
            const float x1 = x0 + quad.rect.width, y1 = y0 + quad.rect.height;
            // Two triangles that share the diagonal from (x0, y0) to (x1, y1), so each covered
            // pixel is blended once. A double hit along the diagonal would show in the half
            // transparent quads.
            for (const Vector2f& p : {Vector2f(x0, y0), Vector2f(x0, y1), Vector2f(x1, y1), Vector2f(x1, y1), Vector2f(x1, y0), Vector2f(x0, y0)})
                triangles.push_back({p, quad.color});
        }
        return uitest::DrawWithRawGL(kWidth, kHeight, kClear, triangles, error);
    }
    // Pixels whose colour channels differ by more than one, listed (the first 20).
    static int CountDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::string& listing)
    {
        std::ostringstream out;
        int different = 0;
        // The loop stops at the end of the shorter buffer, so an empty frame would count no
        // differences at all. Callers therefore assert that the sizes are equal first.
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        {
            bool near = true;
            // One step of tolerance per channel allows for rounding in the blend. Alpha is left
            // out of the comparison.
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(int(a[i + c]) - int(b[i + c])) <= 1;
            // The counter goes up only for a pixel that differs, and goes on after the listing has
            // stopped at 20. The coordinates assume frames kWidth wide: pixel 1000 is listed as
            // (40, 10).
            if (!near && ++different <= 20)
                out << " (" << (i / 4) % kWidth << ", " << (i / 4) / kWidth << "): " << int(a[i]) << "," << int(a[i + 1]) << "," << int(a[i + 2])
                    << " for " << int(b[i]) << "," << int(b[i + 1]) << "," << int(b[i + 2]) << "\n";
        }
        listing = out.str();
        return different;
    }
};
}  // namespace

TEST_F(CanvasGLTests, OverlayQuadsMatchPlainGLDrawingTheSameVertices)
{
    UI::Canvas& canvas = MakeCanvas("overlay", UI::Canvas::ScreenOverlay);
    AddQuads(canvas);
    RenderTexture& target = MakeTarget(kWidth, kHeight);
    const std::vector<uint8_t> drawn = DrawOverlaysInto(target, kClear);
    WritePNG("canvas-overlay", kWidth, kHeight, drawn);
    std::string error, listing;
    const std::vector<uint8_t> reference = RawReference(error);
    ASSERT_EQ(reference.size(), drawn.size()) << error;
    // The check after this one reads column 8 of row 52. Rows are stored from the top, so this is
    // 11 pixels above the bottom, in the red quad's first column, where no other quad lies. The
    // clear colour has only 20 there.
    EXPECT_EQ(0, CountDifferences(drawn, reference, listing)) << listing;
    // The frame is not just the clear colour.
    EXPECT_EQ(255, drawn[(size_t(kHeight / 2 + 20) * kWidth + 8) * 4]) << "the red quad's corner";
}

TEST_F(CanvasGLTests, ClippedAndFadedQuadsMatchTheirCutAndFadedReferences)
{
    UI::Canvas& canvas = MakeCanvas("overlay", UI::Canvas::ScreenOverlay);
    UI::CanvasRenderer& clipped = White(MakeElement("clipped", TransformOf(canvas), Rectf(-40, -30, 80, 60), ColorRGBA32(255, 128, 0, 255)));
    // The clip rectangle is a position and a size, so it ends at (20, 15). It lies wholly inside
    // the element, and the visible part is therefore the clip rectangle itself.
    clipped.EnableRectClipping(Rectf(-10, -5, 30, 20));
    UI::CanvasRenderer& faded = White(MakeElement("faded", TransformOf(canvas), Rectf(-44, 10, 20, 20), ColorRGBA32(0, 255, 255, 255)));
    // The group sits on the faded element's own game object, so its sibling, the clipped quad,
    // keeps full alpha.
    AddGroup(faded.GetGameObject()).SetAlpha(0.5f);
    RenderTexture& target = MakeTarget(kWidth, kHeight);
    const std::vector<uint8_t> drawn = DrawOverlaysInto(target, kClear);
    WritePNG("canvas-clipped", kWidth, kHeight, drawn);

    std::vector<uitest::ColoredVertex> triangles;
    // Takes two opposite corners in centred canvas units, unlike Rectf with its width and height,
    // and adds (48, 32) to reach pixels.
    const auto quad = [&](float x0, float y0, float x1, float y1, ColorRGBA32 color) {
        for (const Vector2f& p : {Vector2f(x0, y0), Vector2f(x0, y1), Vector2f(x1, y1), Vector2f(x1, y1), Vector2f(x1, y0), Vector2f(x0, y0)})
            triangles.push_back({p + Vector2f(kWidth / 2, kHeight / 2), color});
    };
    quad(-10, -5, 20, 15, ColorRGBA32(255, 128, 0, 255));
    // The faded rectangle's far corner is -44 + 20 and 10 + 20. Its alpha is half of 255, 127.5,
    // which is expected to round up to 128.
    quad(-44, 10, -24, 30, ColorRGBA32(0, 255, 255, 128));
    std::string error, listing;
    const std::vector<uint8_t> reference = uitest::DrawWithRawGL(kWidth, kHeight, kClear, triangles, error);
    ASSERT_EQ(reference.size(), drawn.size()) << error;
    EXPECT_EQ(0, CountDifferences(drawn, reference, listing)) << listing;
}

TEST_F(CanvasGLTests, ACameraCanvasAtItsPlaneDistanceDrawsTheOverlaysPixels)
{
    RenderTexture& target = MakeTarget(kWidth, kHeight);
    // The screen gets the size of the target, so that a canvas laid out for the screen covers the
    // target pixel for pixel.
    ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(kWidth, kHeight, false, 0));
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    camera.SetClearFlags(kClearSolidColor);
    // The same bytes as kClear, given as fractions. The camera clears the target itself here, and
    // a different background would make every uncovered pixel differ.
    camera.SetBackgroundColor(ColorRGBAf(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1));
    camera.SetFov(50);
    camera.SetTargetTexture(&target);
    UI::Canvas& canvas = MakeCanvas("camera", UI::Canvas::ScreenCamera);
    canvas.SetCamera(PPtr<Camera>(&camera));
    canvas.SetPlaneDistance(10);
    AddQuads(canvas);
    // The order matters. The camera and the plane distance are set first, as the alignment fits
    // the canvas to the view at that distance. The renderers are synced after that, and only then
    // can batches be handed to the camera.
    Manager().AlignCanvasRectTransformWithCamera();
    UpdateCanvases();
    // As the frame does before the cameras render: the camera canvases hand
    // their batches to their cameras.
    Manager().EmitScreenSpaceCamerasGeometry();
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    device.EndFrame();
    const std::vector<uint8_t> drawn = ReadTarget(target);
    WritePNG("canvas-camera", kWidth, kHeight, drawn);
    // The camera lets go of the target once the pixels are read. It happens before the assertions
    // below, since a failed ASSERT leaves the test at once.
    camera.SetTargetTexture(nullptr);
    std::string error, listing;
    // The reference is the one the overlay test uses, so the camera canvas is tied to the overlay
    // through it: each may differ from it by one step per channel.
    const std::vector<uint8_t> reference = RawReference(error);
    ASSERT_EQ(reference.size(), drawn.size()) << error;
    EXPECT_EQ(0, CountDifferences(drawn, reference, listing)) << listing;
}

TEST_F(CanvasGLTests, TextQuadsDrawFreeTypesGlyphsWhereItsMetricsPutThem)
{
    using TextRenderingPrivate::Font;
    using TextRenderingPrivate::NativeTextGenerator;
    // This frame is not kWidth wide, which is why the test compares pixels in its own loop and
    // does not call CountDifferences.
    const int width = 160, height = 40;
    const char* text = "Canvas text, 16px!";
    Font& font = MakeDynamicFont(kFontPath, 16);
    UTF16String utf16(text);
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    // Four vertices for each character's quad and four to spare: the 18 characters give 76. The
    // array is sized before the generator gets its address and writes into it.
    vertices.resize_initialized(4 * utf16.length + 4);
    // The size of 16 is the one the font was made with and the one FreeType is set to below. The
    // three have to agree for the glyphs to be comparable.
    NativeTextGenerator generator(utf16, &font, ColorRGBA32(255, 255, 255, 255), 16, 1.0f, Vector2f(0, 3.4028235e38f), false, 0, 1.0f, 0, 4, true,
                                  1.0f, false, false, &vertices);
    ASSERT_TRUE(generator.Setup());
    ASSERT_TRUE(generator.ProcessString());

    // The layout's pixels (y down from the line's top) placed with the line's
    // top 6 pixels below the screen's top and its start 4 pixels from the left.
    const int left = 4, top = 6;
    Mesh& mesh = TrackMesh(MakeQuadMesh(Rectf(0, 0, 1, 1), ColorRGBA32(255, 255, 255, 255)));
    const int count = generator.GetVertexCount();
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<Vector2f> uvs(count);
    for (int v = 0; v < count; ++v)
    {
        // Turns layout pixels, y down, into centred canvas units, y up. With these sizes x becomes
        // x - 76 and y becomes 14 - y, so the layout's origin lands at (-76, 14): column 4, 6 rows
        // below the top.
        positions[v] = Vector3f(vertices[v].position.x + left - width / 2, height / 2 - top - vertices[v].position.y, 0);
        colors[v] = vertices[v].color;
        uvs[v] = vertices[v].uv0;
    }
    // The placeholder quad is emptied before the text goes in. The positions follow first, because
    // the colours and uvs run parallel to them and the indices refer to them.
    mesh.Clear(true);
    mesh.SetVertices(positions.data(), count);
    mesh.SetColors(colors.data(), count);
    mesh.SetUv(0, uvs.data(), count);
    mesh.SetIndices(generator.GetIndices(0).data(), static_cast<uint32_t>(generator.GetIndices(0).size()), 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();
    UI::Canvas& canvas = MakeCanvas("text", UI::Canvas::ScreenOverlay);
    UI::CanvasRenderer& label = MakeElement("label", TransformOf(canvas), Rectf(0, 0, 1, 1));
    label.SetMesh(&mesh);
    // The font's texture is asked for after ProcessString, when the layout has put the uvs that
    // point into it in the vertices.
    label.SetTexture(font.GetTexture());
    RenderTexture& target = MakeTarget(width, height);
    const std::vector<uint8_t> drawn = DrawOverlaysInto(target, kClear);
    WritePNG("canvas-text", width, height, drawn);

    // FreeType's coverage placed by hand with its own metrics.
    FT_Library library = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    FT_Face face = nullptr;
    ASSERT_EQ(0, FT_New_Face(library, kFontPath, 0, &face));
    // FreeType takes sizes in 64ths of a point. At 72 dots per inch a point is a pixel, so this
    // asks for 16 pixels per em; the width of 0 means the same as the height.
    ASSERT_EQ(0, FT_Set_Char_Size(face, 0, 16 * 64, 72, 72));
    // The ascender is in font units and is scaled to pixels by hand. It stays a fraction here, and
    // is rounded only together with each glyph's top.
    const float ascent = face->ascender * static_cast<float>(face->size->metrics.y_ppem) / face->units_per_EM;
    std::vector<int> coverage(size_t(width) * height, 0);
    float pen = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        ASSERT_EQ(0, FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(*c)), FT_LOAD_NO_HINTING));
        ASSERT_EQ(0, FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL));
        const FT_GlyphSlot slot = face->glyph;
        const int x0 = left + static_cast<int>(pen) + slot->bitmap_left;
        // bitmap_top counts up from the baseline, which lies `ascent` below the line's top. With
        // an ascent of 14.75 and a bitmap_top of 12, floor(-2.25) is -3 and the glyph starts at
        // row 6 + 3 = 9. Rounding happens before the sign is turned, which decides the exact
        // halves: -2.5 goes to -2.
        const int y0 = top - static_cast<int>(std::floor(slot->bitmap_top - ascent + 0.5f));
        for (unsigned int y = 0; y < slot->bitmap.rows; ++y)
            for (unsigned int x = 0; x < slot->bitmap.width; ++x)
            {
                const int cx = x0 + static_cast<int>(x), cy = y0 + static_cast<int>(y);
                ASSERT_TRUE(cx >= 0 && cx < width && cy >= 0 && cy < height) << *c;
                // Rows are stepped by the bitmap's pitch, as a row in memory may be longer than
                // the glyph is wide.
                coverage[size_t(cy) * width + cx] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
            }
        // Advances are in 64ths of a pixel too, and each is rounded before it is added: 583 / 64
        // is 9.1 and moves the pen by 9. The pen thus stays whole, and the cast in x0 drops
        // nothing.
        pen += std::floor(slot->metrics.horiAdvance / 64.0f + 0.5f);
    }
    // The face goes before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    int failed = 0, inked = 0;
    std::ostringstream failures;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int a = coverage[size_t(y) * width + x];
            inked += a > 128 ? 1 : 0;
            const uint8_t background[3] = {kClear.r, kClear.g, kClear.b};
            for (int c = 0; c < 3; ++c)
            {
                // White ink over the clear colour, weighted by coverage. For blue, 80 at a
                // coverage of 128 gives 80 + 175 * 128 / 255 = 167.8, so 168.
                const int expected = static_cast<int>(std::lround(background[c] + (255 - background[c]) * a / 255.0));
                const int got = drawn[(size_t(y) * width + x) * 4 + c];
                if (std::abs(got - expected) > 1)
                {
                    if (++failed <= 30)
                        failures << " (" << x << "," << y << ") channel " << c << ": " << got << " for " << expected << " (coverage " << a << ")\n";
                    // One bad channel is enough, so `failed` counts pixels and not channels.
                    break;
                }
            }
        }
    // Guards the comparison itself: with no coverage at all, a frame of bare clear colour would
    // match.
    EXPECT_GT(inked, 150) << "the glyphs cover pixels";
    EXPECT_EQ(0, failed) << "pixels far from FreeType's glyphs (the first 30):\n" << failures.str();
}
