#include "Tests/Platform/Player/PlayerPictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>

bool ReadRgbPng(const std::string& path, RgbPicture& picture)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    picture.width = int(image.width);
    picture.height = int(image.height);
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// FreeType's coverage of a line of text in the built-in default font's bytes
// (Liberation Sans) at 16 pixels without hinting, each glyph placed by hand
// from FreeType's metrics (the pen moves by each rounded advance; a glyph's
// top row is the ascent, from design units, minus its bitmap top, rounded),
// into a box of the given size with the text's top left corner at (left,
// top) of the box; where two glyphs' bitmaps overlap the later is blended over
// the earlier.
std::vector<int> FreeTypeCoverage(const char* text, int boxWidth, int boxHeight, int left, int top)
{
    std::vector<int> coverage(size_t(boxWidth) * boxHeight, 0);
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    if (library == nullptr)
        return coverage;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face), 0);
    if (face == nullptr)
    {
        FT_Done_FreeType(library);
        return coverage;
    }
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 16, 0), 0);
    const float ascent = face->ascender * static_cast<float>(face->size->metrics.y_ppem) / face->units_per_EM;
    float pen = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(*c)), FT_LOAD_NO_HINTING), 0);
        EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_GlyphSlot slot = face->glyph;
        const int glyphLeft = static_cast<int>(pen) + slot->bitmap_left;
        const int glyphTop = -static_cast<int>(std::floor(slot->bitmap_top - ascent + 0.5f));
        for (unsigned int y = 0; y < slot->bitmap.rows; ++y)
            for (unsigned int x = 0; x < slot->bitmap.width; ++x)
            {
                const int cx = left + glyphLeft + static_cast<int>(x), cy = top + glyphTop + static_cast<int>(y);
                EXPECT_TRUE(cx >= 0 && cx < boxWidth && cy >= 0 && cy < boxHeight) << *c;
                if (cx >= 0 && cx < boxWidth && cy >= 0 && cy < boxHeight)
                {
                    // Neighbouring glyphs' bitmaps can overlap: the later one is
                    // blended over the earlier, as the drawn quads are.
                    int& at = coverage[size_t(cy) * boxWidth + cx];
                    const int a = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
                    at = static_cast<int>(std::lround(at + a * (255 - at) / 255.0));
                }
            }
        pen += std::floor(slot->metrics.horiAdvance / 64.0f + 0.5f);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return coverage;
}

void MeanOfSamples(const int (*const samples[kScreenSampleCount])[3], int out[3])
{
    for (int c = 0; c < 3; ++c)
    {
        int sum = 0;
        for (int s = 0; s < kScreenSampleCount; ++s)
            sum += (*samples[s])[c];
        out[c] = (2 * sum + kScreenSampleCount) / (2 * kScreenSampleCount);
    }
}

bool IsMeanOfSamplesOf(const uint8_t* pixel, const std::vector<const int (*)[3]>& colours, int tolerance)
{
    // Every multiset of four of the colours (their order does not matter).
    const size_t n = colours.size();
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a; b < n; ++b)
            for (size_t c = b; c < n; ++c)
                for (size_t d = c; d < n; ++d)
                {
                    const int(*const samples[kScreenSampleCount])[3] = {colours[a], colours[b], colours[c], colours[d]};
                    int mean[3];
                    MeanOfSamples(samples, mean);
                    if (std::abs(pixel[0] - mean[0]) <= tolerance && std::abs(pixel[1] - mean[1]) <= tolerance && std::abs(pixel[2] - mean[2]) <= tolerance)
                        return true;
                }
    return false;
}
