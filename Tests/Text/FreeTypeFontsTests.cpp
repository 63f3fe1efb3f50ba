// Glyphs of dynamic fonts against FreeType called directly on the same bytes,
// size and flags; faces of the font's own data; metrics; bad font data.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <zlib.h>

#include "Runtime/Text/FreeTypeFonts.h"
#include "Runtime/Text/OSFonts.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::FontRef;

namespace
{
// FreeType of the test's own, for reference bitmaps.
struct ReferenceFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // FT_New_Memory_Face reads from this buffer for as long as the face is open and makes no copy,
    // so the bytes must stay unchanged until the destructor has run. Members are destroyed after
    // the destructor body, which gives that order.
    std::string bytes;

    explicit ReferenceFace(const std::string& path)
    {
        FT_Init_FreeType(&library);
        ReadWholeFile(path, bytes);
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0, &face);
    }
    ~ReferenceFace()
    {
        // The face goes first, because FT_Done_FreeType also frees the faces still open in its
        // library and the handle would then be dead.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // The glyph's rows, tight, with its metrics.
    std::vector<uint8_t> Render(unsigned int code, int size, int loadFlags, FT_Fixed xx, FT_Fixed xy, int& width, int& rows, int& left, int& top,
                                float& advance)
    {
        // Entries are 16.16 fixed point, so 0x10000 is 1.0. The bottom row keeps y as it is; xx
        // stretches x, and xy adds a share of y to x.
        FT_Matrix matrix = {xx, xy, 0, 0x10000};
        // The transform stays on the face until it is replaced, so it is set on each call, and
        // before FT_Load_Glyph, which is where it takes effect.
        FT_Set_Transform(face, &matrix, nullptr);
        // The size is in 1/64 points, and at 72 dpi a point is one pixel, so 16 becomes 1024 and
        // gives 16 pixels. A width of 0 means the same as the height.
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), loadFlags);
        // FreeType keeps the target render mode in bits 16 to 19 of the load flags.
        // FT_LOAD_TARGET_MONO yields the one-bit mode here; the other flags used in these tests
        // yield 0, normal antialiasing.
        FT_Render_Glyph(face->glyph, static_cast<FT_Render_Mode>((loadFlags >> 16) & 15));
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        width = static_cast<int>(bitmap.width);
        rows = static_cast<int>(bitmap.rows);
        left = face->glyph->bitmap_left;
        top = face->glyph->bitmap_top;
        // The metrics are in 1/64 pixels and, unlike the slot's own advance, are not changed by
        // the transform. Adding a half and flooring rounds to whole pixels: 650 / 64 is 10.16 and
        // gives 10.
        advance = std::floor(face->glyph->metrics.horiAdvance / 64.0 + 0.5);
        std::vector<uint8_t> out(static_cast<size_t>(width) * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
                // One-bit rows hold the leftmost pixel in the highest bit. Pixel 10 is bit 5 of
                // byte 1, and it is widened to 0 or 255 to compare with byte-per-pixel output.
                out[y * width + x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : row[x];
            }
        return out;
    }
};

// Drops the padding between rows, so that a pitch wider than the glyph does not make equal images
// compare unequal.
std::vector<uint8_t> Tight(const uint8_t* pixels, unsigned int width, unsigned int rows, unsigned int pitch)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * rows);
    for (unsigned int y = 0; y < rows; ++y)
        std::memcpy(&out[y * width], pixels + y * pitch, width);
    return out;
}
}  // namespace

TEST(FreeTypeFonts, GlyphsMatchFreeTypeInEveryRenderingMode)
{
    TextScene scene;
    ReferenceFace reference(kDejaVuSansPath);
    // Mode 3 appears twice because its result depends on size: at 4 it must match one-bit
    // rendering, at 5 unhinted antialiasing.
    const struct
    {
        int mode;
        int size;
        int loadFlags;
    } modes[] = {{0, 16, FT_LOAD_NO_HINTING}, {1, 16, FT_LOAD_DEFAULT}, {2, 16, FT_LOAD_TARGET_MONO},
                 {3, 4, FT_LOAD_TARGET_MONO}, {3, 5, FT_LOAD_NO_HINTING}};
    for (const auto& row : modes)
    {
        Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, row.size, row.mode);
        for (unsigned int code : {static_cast<unsigned int>('g'), static_cast<unsigned int>('W'), 0x00E9u})
        {
            unsigned int w = 0, h = 0, pitch = 0;
            Rectf vert;
            float advance = 0;
            const uint8_t* pixels = font.GetCharacterBitmap(w, h, pitch, vert, advance, code, row.size, 0);
            // Stops the test here, since Tight would otherwise read through a null pointer.
            ASSERT_NE(nullptr, pixels) << row.mode << " " << code;
            int rw, rh, left, top;
            float refAdvance;
            std::vector<uint8_t> expected = reference.Render(code, row.size, row.loadFlags, 0x10000, 0, rw, rh, left, top, refAdvance);
            EXPECT_EQ(static_cast<unsigned int>(rw), w);
            EXPECT_EQ(static_cast<unsigned int>(rh), h);
            EXPECT_EQ(expected, Tight(pixels, w, h, pitch)) << "mode " << row.mode << " size " << row.size << " code " << code;
            EXPECT_EQ(refAdvance, advance);
            // The rectangle starts at the glyph's top edge, measured from the ascent rather than
            // the baseline, and its negative height runs downwards. With an ascent of 14.85, a
            // glyph reaching 12 above the baseline has y = -2.85.
            EXPECT_EQ(Rectf(static_cast<float>(left), top - font.GetAscent(), static_cast<float>(rw), -static_cast<float>(rh)), vert);
            if (row.loadFlags == FT_LOAD_TARGET_MONO)
            {
                for (uint8_t byte : expected)
                    EXPECT_TRUE(byte == 0 || byte == 255);
            }
        }
    }
}

TEST(FreeTypeFonts, MissingStylesAreMadeByTheTransform)
{
    // No installed fonts: an installed bold face would be chosen over the transform.
    const std::vector<std::string> noRoots;
    TextRenderingPrivate::SetFontRootsForTests(&noRoots);
    TextScene scene;
    ReferenceFace regular(kDejaVuSansPath);
    ReferenceFace bold(kDejaVuSansBoldPath);
    Font& regularFont = *scene.MakeDynamicFont(kDejaVuSansPath, 20);
    Font& boldFont = *scene.MakeDynamicFont(kDejaVuSansBoldPath, 20);
    // Style bit 1 is bold and bit 2 italic. Missing bold is a stretch of 0x14000, or 1.25; missing
    // italic is a shear of 0x4000, or 0.25, which moves a point 12 pixels up by 3 to the right.
    // The last case asks a bold face for bold and expects no stretch.
    const struct
    {
        Font* font;
        ReferenceFace* reference;
        unsigned int style;
        FT_Fixed xx, xy;
    } cases[] = {{&regularFont, &regular, 1, 0x14000, 0}, {&regularFont, &regular, 2, 0x10000, 0x4000},
                 {&regularFont, &regular, 3, 0x14000, 0x4000}, {&boldFont, &bold, 1, 0x10000, 0}};
    for (const auto& row : cases)
    {
        unsigned int w = 0, h = 0, pitch = 0;
        Rectf vert;
        float advance = 0;
        const uint8_t* pixels = row.font->GetCharacterBitmap(w, h, pitch, vert, advance, 'W', 20, row.style);
        ASSERT_NE(nullptr, pixels);
        int rw, rh, left, top;
        float refAdvance;
        std::vector<uint8_t> expected = row.reference->Render('W', 20, FT_LOAD_NO_HINTING, row.xx, row.xy, rw, rh, left, top, refAdvance);
        EXPECT_EQ(expected, Tight(pixels, w, h, pitch)) << "style " << row.style;
        // The advance is the untransformed one, so synthetic bold overlaps.
        EXPECT_EQ(refAdvance, advance);
    }
    // The override is not tied to the scene, so it is taken back here for the tests that follow.
    TextRenderingPrivate::SetFontRootsForTests(nullptr);
}

// In every rendering mode a space has an advance and no ink (one-bit
// rendering may hand back a blank pixel).
TEST(FreeTypeFonts, ASpaceHasAnAdvanceButNoPixels)
{
    TextScene scene;
    for (int mode = 0; mode < 4; ++mode)
    {
        Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16, mode);
        // Starting at 9 exposes outputs left unwritten: a null result with both sizes untouched
        // gives 81, not 0, and fails the check below.
        unsigned int w = 9, h = 9, pitch = 9;
        Rectf vert;
        float advance = 0;
        const uint8_t* pixels = font.GetCharacterBitmap(w, h, pitch, vert, advance, ' ', 16, 0);
        EXPECT_EQ(pixels == nullptr, w * h == 0) << "mode " << mode;
        if (pixels != nullptr)
        {
            EXPECT_EQ(std::vector<uint8_t>(size_t(w) * h, 0), Tight(pixels, w, h, pitch)) << "mode " << mode;
        }
        EXPECT_GT(advance, 0) << "mode " << mode;
    }
}

TEST(FreeTypeFonts, OwnDataNamesTheFamilyAndStylesItsFaces)
{
    TextScene scene;
    Font& font = *scene.MakeDynamicFont(kDejaVuSansObliquePath, 16);
    ASSERT_FALSE(font.GetFontNames().empty());
    EXPECT_EQ("DejaVu Sans", font.GetFontNames()[0]);
    // The one oblique file is entered under two styles, its own 2 and the regular 0, so a plain
    // request finds this data as well.
    ASSERT_EQ(2u, font.GetDynamicData().GetFaces().size());
    EXPECT_TRUE(font.GetDynamicData().Contains(FontRef("DejaVu Sans", 2)));
    EXPECT_TRUE(font.GetDynamicData().Contains(FontRef("DejaVu Sans", 0)));
    // An italic request of an italic face gets no extra shear.
    ReferenceFace reference(kDejaVuSansObliquePath);
    unsigned int w = 0, h = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    const uint8_t* pixels = font.GetCharacterBitmap(w, h, pitch, vert, advance, 'k', 16, 2);
    ASSERT_NE(nullptr, pixels);
    int rw, rh, left, top;
    float refAdvance;
    EXPECT_EQ(reference.Render('k', 16, FT_LOAD_NO_HINTING, 0x10000, 0, rw, rh, left, top, refAdvance), Tight(pixels, w, h, pitch));
    // DejaVu Sans at 16 pixels: ascender 1901 and height 2384 of 2048 units.
    Font& sans = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    // 1901 * 16 / 2048 is 14.8516 and 2384 * 16 / 2048 is 18.625. Metrics rounded to whole pixels,
    // 15 and 19, would fail.
    EXPECT_NEAR(14.8516f, sans.GetAscent(), 1e-3f);
    EXPECT_NEAR(18.625f, sans.GetLineSpacing(), 1e-3f);
}

TEST(FreeTypeFonts, BadFontDataIsReportedAndKeepsTheFontUsable)
{
    TextScene scene;
    std::string dejaVu;
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansPath, dejaVu));
    // A PCF face: it opens, but has no design units for metrics.
    std::string pcf;
    {
        gzFile file = gzopen("/usr/share/fonts/X11/misc/4x6-ISO8859-2.pcf.gz", "rb");
        ASSERT_NE(nullptr, file);
        char buffer[4096];
        int read;
        // gzread returns 0 at the end and -1 on an error, and both end the loop.
        while ((read = gzread(file, buffer, sizeof(buffer))) > 0)
            pcf.append(buffer, static_cast<size_t>(read));
        gzclose(file);
    }
    // Only data that is present but cannot be opened as a face is expected to log the error; empty
    // data and the bitmap face must stay silent.
    const struct
    {
        const char* what;
        std::string bytes;
        bool loadError;
    } cases[] = {{"empty", std::string(), false}, {"truncated", dejaVu.substr(0, 300), true}, {"noise", std::string(4000, '\x5a'), true},
                 {"bitmap face", pcf, false}};
    for (const auto& row : cases)
    {
        // Made anew for each case and before the font, so that a message counts only for the data
        // that caused it.
        LogCapture log;
        Font& font = *scene.MakeDynamicFontFromBytes(row.bytes, 16);
        EXPECT_EQ(row.loadError, log.Contains("Failed to load font from memory")) << row.what;
        // Scaling by a face's design units would divide by zero for the bitmap face and give an
        // infinity or NaN.
        EXPECT_TRUE(std::isfinite(font.GetAscent())) << row.what;
        EXPECT_TRUE(std::isfinite(font.GetLineSpacing())) << row.what;
        // Layout-ready whatever the data: glyphs come from elsewhere or are blank.
        EXPECT_TRUE(font.CacheFontForText(reinterpret_cast<const uint16_t*>(u"Ab"), 2, 16, 0, {})) << row.what;
    }
}

TEST(FreeTypeFonts, CreatedDynamicFontsClampTheirSize)
{
    TextScene scene;
    LogCapture log;
    Font* font = Font::CreateDynamicFont({"DejaVu Sans"}, 800);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(500, font->GetFontSize());
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_STREQ("DejaVu Sans", font->GetName());
    // The scene did not make this font, so the test destroys it along with its texture and
    // material. Both are looked up first, as they are reached through the font.
    Object* texture = InstanceIDToObject(font->GetTextureReference().GetInstanceID());
    Object* material = InstanceIDToObject(font->GetMaterial().GetInstanceID());
    DestroySingleObject(font);
    DestroySingleObject(texture);
    DestroySingleObject(material);
}
