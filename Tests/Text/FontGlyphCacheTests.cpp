// The glyph cache: packing, orientation, the texture read back from the device
// against FreeType's bitmaps at the recorded uv rectangles, rebuilds and growth.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <set>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/TextDump/GlyphTextureDevice.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::Font;

namespace
{
// Fixture that installs a fresh device and scene for each test. The device keeps the images
// uploaded to it, so a test can cache glyphs through a font and then compare the texture's pixels
// with what the font recorded about them.
class GlyphCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are a process-wide global, so they are copied before the change and put back in
        // TearDown; otherwise later tests would run with this limit.
        m_SavedCaps = gGraphicsCaps;
        // Set well above 4096, the limit the growth test runs into, so that limit is the font's
        // own and not the device's.
        gGraphicsCaps.maxTextureSize = 8192;
        RecordingGfxDevice::Options options;
        options.logCalls = false;
        m_Device.reset(new GlyphTextureDevice(options));
        // The device has to be current before the scene exists, so that whatever the scene and its
        // fonts create goes to it.
        SetGfxDevice(m_Device.get());
        m_Scene.reset(new TextScene());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the scene is destroyed while its device is still installed, and
        // the global device pointer is cleared before the device is deleted, so it does not
        // dangle.
        m_Scene.reset();
        SetGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = m_SavedCaps;
    }
    // Caches a zero-terminated literal without format changes. Size 0 stands for the font's own
    // size. The length counts UTF-16 units, not characters, and the text cannot contain U+0000.
    bool Cache(Font& font, const char16_t* text, int size = 0, unsigned int style = 0)
    {
        int length = 0;
        while (text[length] != 0)
            ++length;
        return font.CacheFontForText(reinterpret_cast<const uint16_t*>(text), length, size, style, {});
    }
    // Finds the device's copy of the font's current texture. The lookup goes by texture ID on each
    // call, so call it after caching. A missing image is recorded as a failure and an empty image
    // is returned, because a fatal assertion cannot be used in a function that returns a value.
    const GlyphTextureDevice::Image& Image(Font& font)
    {
        Texture* texture = font.GetTextureReference();
        const GlyphTextureDevice::Image* image = m_Device->Find(texture->GetTextureID());
        EXPECT_NE(nullptr, image);
        static GlyphTextureDevice::Image empty;
        return image != nullptr ? *image : empty;
    }

    std::unique_ptr<GlyphTextureDevice> m_Device;
    std::unique_ptr<TextScene> m_Scene;
    GraphicsCaps m_SavedCaps;
};

struct ReferenceGlyph
{
    // The pixels are tightly packed, one byte of coverage each: pixel (x, y) is at y * width + x.
    int width = 0, rows = 0;
    std::vector<uint8_t> pixels;
};

ReferenceGlyph RenderReference(FT_Face face, unsigned int code, int size)
{
    // Clears a transform left on the face, which would otherwise also apply to this glyph.
    FT_Set_Transform(face, nullptr, nullptr);
    // FreeType takes sizes in 1/64 points, and at 72 dpi a point is a pixel: size 24 is passed as
    // 1536 and gives 24 pixels. The width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    // The bitmap belongs to the face's glyph slot, which the next load overwrites, so its pixels
    // are copied out.
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    ReferenceGlyph glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    // Source rows are pitch bytes apart, which can be more than the width; copying pixel by pixel
    // drops the padding.
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
            glyph.pixels.push_back(bitmap.buffer[y * bitmap.pitch + x]);
    return glyph;
}
}  // namespace

TEST_F(GlyphCache, TheFirstGlyphsPackFromTheCorner)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 16);
    EXPECT_EQ(256, font.GetTexWidth());
    EXPECT_EQ(256, font.GetTexHeight());
    EXPECT_EQ(128, font.GetPackingCellSize()) << "P(8 x 16): four cells";
    ASSERT_TRUE(Cache(font, u"H"));
    ASSERT_EQ(1u, font.GetCharacterRects().size());
    const Font::CharacterInfo& h = font.GetCharacterRects()[0];
    // The quad's height is negative because it runs down from its top edge, hence the sign change
    // to get a row count.
    const int w = static_cast<int>(h.vert.width), rows = static_cast<int>(-h.vert.height);
    // The uv expected below is that of an upright glyph; one wider than tall would be stored
    // transposed.
    ASSERT_LE(w, rows);
    // The rectangle starts at the glyph's bottom edge and goes back up to row 0. A glyph 9 wide
    // and 12 tall would give (0, 12/256, 9/256, -12/256).
    EXPECT_EQ(Rectf(0, rows / 256.0f, w / 256.0f, -rows / 256.0f), h.uv);
    // Placing a glyph uses up the corner and leaves two places to try next: right of it and below
    // it, each one pixel further on for the spacing.
    std::set<Font::TexturePosition> expected = {{w + 1, 0}, {0, rows + 1}};
    EXPECT_EQ(expected.size(), font.GetTexturePositions().size());
    for (const Font::TexturePosition& p : expected)
        EXPECT_EQ(1u, font.GetTexturePositions().count(p)) << p.x << "," << p.y;

    // A space takes the spacing's 1 x 1 and keeps its advance.
    ASSERT_TRUE(Cache(font, u" "));
    EXPECT_EQ(1, font.GetUsedRects().back().width);
    EXPECT_EQ(1, font.GetUsedRects().back().height);
    EXPECT_GT(font.GetCharacterWidth(' '), 0);
}

TEST_F(GlyphCache, TheTextureHoldsFreeTypesBitmapsAtTheRecordedRectangles)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 24);
    // Wide glyphs ("_", "—", "=") are stored transposed.
    const char16_t* text = u"Quick brown fox_\u2014=\u00e9g";
    ASSERT_TRUE(Cache(font, text, 24));
    const GlyphTextureDevice::Image& image = Image(font);
    ASSERT_EQ(font.GetTexWidth(), image.width);
    EXPECT_EQ(0, m_Device->outOfBoundsUploads);

    FT_Library library;
    FT_Init_FreeType(&library);
    // FT_New_Memory_Face does not copy the data, so this string has to live until FT_Done_Face.
    std::string bytes;
    ReadWholeFile(kDejaVuSansPath, bytes);
    FT_Face face;
    ASSERT_EQ(0, FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0, &face));
    int flippedCount = 0;
    for (const char16_t* c = text; *c != 0; ++c)
    {
        // A space has no bitmap to compare.
        if (*c == ' ')
            continue;
        Rectf vert, uv;
        bool flipped = false;
        font.GetCharacterRenderInfo(*c, 24, 0, vert, uv, flipped);
        ReferenceGlyph glyph = RenderReference(face, *c, 24);
        ASSERT_EQ(glyph.width, static_cast<int>(vert.width)) << static_cast<int>(*c);
        ASSERT_EQ(glyph.rows, static_cast<int>(-vert.height)) << static_cast<int>(*c);
        // Only glyphs strictly wider than tall are transposed; a square one stays upright.
        EXPECT_EQ(glyph.width > glyph.rows, flipped) << static_cast<int>(*c);
        flippedCount += flipped ? 1 : 0;
        // The uv rectangle starts at the padded glyph's bottom edge; rows of
        // the image run with v.
        const int X = static_cast<int>(std::lround(uv.x * image.width));
        // The height is negative, so the sum is the first row: a glyph of 12 rows in the corner
        // gives 12/256 - 12/256 = 0. Rounding removes the float error of going through uv.
        const int Y = static_cast<int>(std::lround((uv.y + uv.height) * image.height));
        const int storedWidth = flipped ? glyph.rows : glyph.width;
        const int storedRows = flipped ? glyph.width : glyph.rows;
        ASSERT_EQ(storedWidth, static_cast<int>(std::lround(uv.width * image.width)));
        ASSERT_EQ(storedRows, static_cast<int>(std::lround(-uv.height * image.height)));
        int mismatches = 0;
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
            {
                // Transposed: source (x, y) is stored at column h - 1 - y, row w - 1 - x.
                const int tx = flipped ? glyph.rows - 1 - y : x;
                // A glyph 10 wide and 3 tall is stored in 3 columns and 10 rows: source (0, 0)
                // goes to column 2, row 9, and source (9, 2) to column 0, row 0.
                const int ty = flipped ? glyph.width - 1 - x : y;
                if (image.pixels[(Y + ty) * image.width + X + tx] != glyph.pixels[y * glyph.width + x])
                    ++mismatches;
            }
        EXPECT_EQ(0, mismatches) << "code " << static_cast<int>(*c);
    }
    // Without this the test could pass with the transposed path hardly used.
    EXPECT_GE(flippedCount, 2);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Glyphs of mixed sizes packed one by one: a glyph slides left and up into
// free room but never onto column or row 0, so a rectangle there is one the
// search found there; the rectangles stay inside their cell and apart.
TEST_F(GlyphCache, PackedGlyphsNeverSlideOntoColumnOrRowZero)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 16);
    int placed = 0, slid = 0;
    // Large sizes come between small ones so that small glyphs meet the uneven gaps large ones
    // leave.
    for (int size : {40, 9, 23, 14, 31, 11})
        for (unsigned int code = 33; code < 127; ++code)
        {
            // This must be a copy taken before the call: adding the glyph changes the set, and the
            // checks need the places that were open when the search began.
            const std::set<Font::TexturePosition> positions = font.GetTexturePositions();
            const int cell = font.GetPackingCellIndex();
            if (!font.AddCharacterToTexture(code, size, 0))
                break;
            if (font.GetPackingCellIndex() != cell)
                continue;  // a fresh cell: the search started from its corner
            const Font::IntRect r = font.GetUsedRects().back();
            ++placed;
            // A final position that was not in the set was reached by sliding.
            slid += positions.count(Font::TexturePosition{r.x, r.y}) == 0 ? 1 : 0;
            if (r.x == 0)
            {
                // A glyph that slid onto column 0 would end at a position the set did not list.
                EXPECT_EQ(1u, positions.count(Font::TexturePosition{0, r.y})) << "code " << code << " size " << size << " at 0," << r.y;
            }
            if (r.y == 0)
            {
                EXPECT_EQ(1u, positions.count(Font::TexturePosition{r.x, 0})) << "code " << code << " size " << size << " at " << r.x << ",0";
            }
        }
    // These two counts keep the loop from passing without having placed or slid glyphs.
    EXPECT_GT(placed, 100);
    EXPECT_GT(slid, 0) << "some glyphs slid from where they were found";
    const std::vector<Font::IntRect>& rects = font.GetUsedRects();
    for (size_t i = 0; i < rects.size(); ++i)
    {
        EXPECT_LE(rects[i].x + rects[i].width, font.GetPackingCellSize());
        EXPECT_LE(rects[i].y + rects[i].height, font.GetPackingCellSize());
        // The comparisons are strict, so rectangles that only touch do not overlap: one that ends
        // at 5 and one that starts at 5 are apart.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(rects[i].x < rects[j].x + rects[j].width && rects[j].x < rects[i].x + rects[i].width &&
                         rects[i].y < rects[j].y + rects[j].height && rects[j].y < rects[i].y + rects[i].height)
                << i << " overlaps " << j;
    }
}

TEST_F(GlyphCache, AFullTextureIsRebuiltWithThisFramesGlyphsThenGrows)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 16);
    // Size-80 glyphs fill the four 128-pixel cells quickly.
    std::u16string many;
    for (char16_t c = 'A'; c <= 'Z'; ++c)
        many.push_back(c);
    ASSERT_TRUE(Cache(font, many.c_str(), 80));
    EXPECT_EQ(256, font.GetTexWidth());
    EXPECT_EQ(512, font.GetTexHeight()) << "the rebuild with this frame's glyphs did not fit: the shorter side doubles";
    for (char16_t c : many)
        EXPECT_TRUE(font.HasCharacterInTexture(c, 80, 0)) << static_cast<char>(c);

    // The next frame asks for as many other glyphs, which do not fit beside the
    // old ones: the old ones are evicted, and the texture does not grow.
    m_Scene->NextFrame();
    ASSERT_TRUE(Cache(font, u"abcdefghijklmnopqrstuvwxyz", 80));
    EXPECT_EQ(512, font.GetTexHeight());
    // The frame moved on, so 'A' no longer counts as in use and the rebuild may drop it.
    EXPECT_FALSE(font.HasCharacterInTexture('A', 80, 0));
    for (char16_t c = 'a'; c <= 'z'; ++c)
        EXPECT_TRUE(font.HasCharacterInTexture(c, 80, 0)) << static_cast<char>(c);
}

// A rebuild re-renders the frame's earlier glyphs from their records, whose
// index is the code less the font's offset: with an offset they must come back
// as the same codes, not as codes shifted by it.
TEST_F(GlyphCache, ARebuildKeepsTheFramesGlyphsOfAFontWithAnOffset)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 16);
    font.SetAsciiStartOffset(32);
    ASSERT_TRUE(Cache(font, u"ABCDEFGHIJKLM", 80));
    // The first half has to fit without growth, so that its glyphs are already records when the
    // second call forces the rebuild.
    EXPECT_EQ(256, font.GetTexHeight());
    ASSERT_TRUE(Cache(font, u"NOPQRSTUVWXYZ", 80));
    EXPECT_EQ(512, font.GetTexHeight()) << "the second half made the texture grow";
    for (char16_t c = 'A'; c <= 'Z'; ++c)
        EXPECT_TRUE(font.HasCharacterInTexture(c, 80, 0)) << static_cast<char>(c);
    // 'A' is 65 and its record's index 65 - 32 = 33, the code of '!'. A rebuild that took the
    // index for a code would render '!' instead.
    EXPECT_FALSE(font.HasCharacterInTexture('!', 80, 0)) << "'A' less the offset";
}

TEST_F(GlyphCache, GrowthDoublesTheShorterSideUpToTheCap)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 16);
    // When the sides are equal the height doubles first, then the width catches up.
    const int expected[][2] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}, {1024, 2048}, {2048, 2048}, {2048, 4096}, {4096, 4096}};
    for (const auto& size : expected)
    {
        font.GrowTexture(16);
        EXPECT_TRUE(font.ResetCachedTexture());
        EXPECT_EQ(size[0], font.GetTexWidth());
        EXPECT_EQ(size[1], font.GetTexHeight());
    }
    LogCapture log;
    font.GrowTexture(16);
    EXPECT_FALSE(font.ResetCachedTexture());
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Failed to update dynamic font (TestFont) texture; all the needed characters do not fit onto a single texture (max size "
              "4096). Try using less text or a smaller font size.",
              log.Errors()[0]);
    // A refused growth leaves the texture at its last valid size.
    EXPECT_EQ(4096, font.GetTexWidth());
    EXPECT_EQ(4096, font.GetTexHeight());
}

TEST_F(GlyphCache, AFontOfSizeZeroGrowsItsCellsForTheSizeAsked)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 0);
    // 8 x 0 is 0, for which the cell becomes 1 pixel: too small for a glyph, so caching has to
    // enlarge it.
    EXPECT_EQ(1, font.GetPackingCellSize());
    ASSERT_TRUE(Cache(font, u"A", 20));
    // 4 x 20 is 80, and the next power of two is 128.
    EXPECT_EQ(128, font.GetPackingCellSize()) << "P(4 x 20)";
    EXPECT_TRUE(font.HasCharacterInTexture('A', 20, 0));
}

TEST_F(GlyphCache, MarkupSizesCacheTheirSpans)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansPath, 16);
    UTF16String text("a<size=24>b</size>c");
    std::vector<TextRenderingPrivate::TextFormatChange> changes;
    TextRenderingPrivate::GetFormatString(text, changes);
    ASSERT_EQ(2u, changes.size());
    ASSERT_TRUE(font.CacheFontForText(text.text, text.length, 16, 0, changes));
    EXPECT_TRUE(font.HasCharacterInTexture('a', 16, 0));
    EXPECT_TRUE(font.HasCharacterInTexture('b', 24, 0));
    // The span is cached at its own size only, not at the base size as well.
    EXPECT_FALSE(font.HasCharacterInTexture('b', 16, 0));
    EXPECT_TRUE(font.HasCharacterInTexture('c', 16, 0));
    EXPECT_FALSE(font.HasCharacterInTexture('<', 16, 0)) << "tag units are not glyphs";
    // Hostile sizes reach FreeType and the cache clamped, so lookups find them.
    UTF16String huge("<size=100000>W</size><size=-5>V</size>");
    // Emptied so that the first string's changes cannot be applied to the second.
    changes.clear();
    TextRenderingPrivate::GetFormatString(huge, changes);
    ASSERT_TRUE(font.CacheFontForText(huge.text, huge.length, 16, 0, changes));
    // 100000 comes down to 500 and -5 goes up to 1; a lookup has to use the clamped size.
    EXPECT_TRUE(font.HasCharacterInTexture('W', 500, 0));
    EXPECT_TRUE(font.HasCharacterInTexture('V', 1, 0));
}

TEST_F(GlyphCache, CharactersThatFitAWidth)
{
    Font& font = *m_Scene->MakeDynamicFont(kDejaVuSansMonoPath, 16);
    ASSERT_TRUE(Cache(font, u"abc"));
    ASSERT_EQ(10, font.GetCharacterWidth('a')) << "DejaVu Sans Mono's advance at 16 pixels";
    const struct
    {
        const char* text;
        float width;
        // With an advance of 10, a width of 25 holds two characters and 30 exactly three, so the
        // limit is inclusive. A tab or line break gives -1 even though 100 leaves ample room.
        int fit;
    } cases[] = {{"abc", 25, 2}, {"abc", 30, 3}, {"abc", 5, 0}, {"a\tb", 100, -1}, {"a\nb", 100, -1}};
    for (const auto& row : cases)
        EXPECT_EQ(row.fit, font.GetNumCharactersThatFitWithinWidth(UTF16String(row.text), row.width, 0, 0)) << row.text << " " << row.width;
}
