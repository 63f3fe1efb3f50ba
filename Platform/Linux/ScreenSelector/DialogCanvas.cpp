/*
 * Draws into a memory buffer of 0xRRGGBB pixels and copies it to a window on request. Text is
 * decoded from UTF-8 one code point at a time, each glyph is rendered by FreeType once and cached,
 * and its coverage is blended into the buffer pixel by pixel. The font is looked for when a canvas
 * is built; without one, rectangles and frames still work and text takes no space. Present may be
 * called again after further drawing, since the buffer keeps its contents.
 */
#include "Platform/Linux/ScreenSelector/DialogCanvas.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
constexpr int kDialogFontPixels = 13;

const char* const kPreferredFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
};

bool IsFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = strlen(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The first TrueType file below the folder, in name order, a few levels deep.
std::string FirstFontBelow(const std::string& folder, int depth)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return std::string();
    std::vector<std::string> names;
    // Skipping names with a leading dot also drops "." and "..", which would send the recursion
    // back into the same folder or up to its parent.
    while (dirent* entry = readdir(directory))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(directory);
    // readdir gives names in no fixed order; sorting makes the choice the same at every run.
    std::sort(names.begin(), names.end());
    // Files of this folder are tried before any subfolder is entered. With a depth of 3, a font in
    // root/a/b/c is still found, and one a level deeper is not.
    for (const std::string& name : names)
    {
        const std::string path = folder + "/" + name;
        if (IsFile(path) && (EndsWith(path, ".ttf") || EndsWith(path, ".otf")))
            return path;
    }
    if (depth <= 0)
        return std::string();
    for (const std::string& name : names)
    {
        // Plain files come through here too: opendir fails on them and the call returns an empty
        // string.
        const std::string found = FirstFontBelow(folder + "/" + name, depth - 1);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// One code point of UTF-8 at the position, which it moves past it; a broken
// sequence gives U+FFFD and moves one byte.
uint32_t NextCodepoint(const std::string& text, size_t& at)
{
    const unsigned char first = static_cast<unsigned char>(text[at]);
    // The leading bits of the first byte give the length, and 0 marks a byte that cannot start a
    // sequence. For C3 A9 the length is 2, the mask 0x7F >> 2 keeps 3 from C3, and (3 << 6) | 0x29
    // gives U+00E9.
    int length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size())
    {
        ++at;
        return 0xFFFD;
    }
    uint32_t codepoint = length == 1 ? first : first & (0x7F >> length);
    for (int i = 1; i < length; ++i)
    {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next >> 6) != 2)
        {
            // Moving one byte lets what follows be read afresh: C3 41 gives U+FFFD and then "A".
            ++at;
            return 0xFFFD;
        }
        codepoint = (codepoint << 6) | (next & 0x3F);
    }
    at += length;
    return codepoint;
}
}  // namespace

std::string FindDialogFontFile()
{
    for (const char* path : kPreferredFonts)
        if (IsFile(path))
            return path;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"})
    {
        const std::string found = FirstFontBelow(root, 3);
        if (!found.empty())
            return found;
    }
    return std::string();
}

DialogCanvas::DialogCanvas(int width, int height)
    : m_Width(width), m_Height(height), m_Pixels(size_t(width) * size_t(height), 0), m_Library(nullptr), m_Face(nullptr), m_Ascent(0)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    // Kept before the font is looked for, so the destructor releases the library even when no face
    // is opened.
    m_Library = library;
    const std::string font = FindDialogFontFile();
    FT_Face face = nullptr;
    if (font.empty() || FT_New_Face(library, font.c_str(), 0, &face) != 0)
    {
        printf_console("The configuration dialog found no font to write with: it shows without text\n");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kDialogFontPixels);
    m_Face = face;
    // FreeType gives the ascender in 64ths of a pixel: 768 >> 6 is 12 pixels.
    m_Ascent = static_cast<int>(face->size->metrics.ascender >> 6);
}

DialogCanvas::~DialogCanvas()
{
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, and the handle
    // would be stale afterwards.
    if (m_Face != nullptr)
        FT_Done_Face(static_cast<FT_Face>(m_Face));
    if (m_Library != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(m_Library));
}

void DialogCanvas::Fill(const DialogRect& rect, DialogColor color)
{
    // The rectangle is cut to the canvas: x = -5 with a width of 20 fills columns 0 to 14. When
    // nothing is left across, as with x = -5 and a width of 3, max(x0, x1) makes the range empty
    // instead of reversed.
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, m_Width), y1 = std::min(rect.y + rect.height, m_Height);
    for (int y = y0; y < y1; ++y)
        std::fill(m_Pixels.begin() + size_t(y) * m_Width + x0, m_Pixels.begin() + size_t(y) * m_Width + std::max(x0, x1), color);
}

void DialogCanvas::Frame(const DialogRect& rect, DialogColor color)
{
    Fill({rect.x, rect.y, rect.width, 1}, color);
    Fill({rect.x, rect.y + rect.height - 1, rect.width, 1}, color);
    Fill({rect.x, rect.y, 1, rect.height}, color);
    Fill({rect.x + rect.width - 1, rect.y, 1, rect.height}, color);
}

const DialogCanvas::Glyph& DialogCanvas::GetGlyph(uint32_t codepoint)
{
    auto found = m_Glyphs.find(codepoint);
    if (found != m_Glyphs.end())
        return found->second;
    // The entry is made before loading, so a code point that fails stays cached as an empty glyph
    // with no advance and is not tried again. References into the map stay valid as more glyphs
    // are added.
    Glyph& glyph = m_Glyphs[codepoint];
    FT_Face face = static_cast<FT_Face>(m_Face);
    if (face == nullptr || FT_Load_Char(face, codepoint, FT_LOAD_RENDER) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.height = static_cast<int>(slot->bitmap.rows);
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.height));
    // The slot's bitmap is overwritten by the next load, hence the copy. It goes row by row
    // because the pitch may be larger than the width.
    for (int y = 0; y < glyph.height; ++y)
        memcpy(&glyph.coverage[size_t(y) * glyph.width], slot->bitmap.buffer + y * slot->bitmap.pitch, size_t(glyph.width));
    return glyph;
}

void DialogCanvas::Blend(int x, int y, uint8_t coverage, DialogColor color, const DialogRect& clip)
{
    if (coverage == 0 || !clip.Contains(x, y) || x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    uint32_t& pixel = m_Pixels[size_t(y) * m_Width + x];
    uint32_t blended = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const uint32_t under = (pixel >> shift) & 0xFF, over = (color >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value: colour 1 over 0 at coverage 200 gives 327 / 255
        // = 1, where plain division would give 0. Full coverage gives the text colour exactly.
        blended |= ((over * coverage + under * (255 - coverage) + 127) / 255) << shift;
    }
    pixel = blended;
}

void DialogCanvas::Text(int x, int y, const std::string& text, DialogColor color, const DialogRect& clip)
{
    int pen = x;
    const int baseline = y + m_Ascent;
    for (size_t at = 0; at < text.size();)
    {
        const Glyph& glyph = GetGlyph(NextCodepoint(text, at));
        // A glyph's top counts upwards from the baseline: with y = 10, an ascent of 12 and a top
        // of 9, its first row lands on 22 - 9 = 13.
        for (int gy = 0; gy < glyph.height; ++gy)
            for (int gx = 0; gx < glyph.width; ++gx)
                Blend(pen + glyph.left + gx, baseline - glyph.top + gy, glyph.coverage[size_t(gy) * glyph.width + gx], color, clip);
        pen += glyph.advance;
    }
}

void DialogCanvas::Text(int x, int y, const std::string& text, DialogColor color)
{
    Text(x, y, text, color, DialogRect{0, 0, m_Width, m_Height});
}

// Adds up the same advances that move the pen in Text, so the two agree on where a line ends.
int DialogCanvas::TextWidth(const std::string& text)
{
    int width = 0;
    for (size_t at = 0; at < text.size();)
        width += GetGlyph(NextCodepoint(text, at)).advance;
    return width;
}

void DialogCanvas::Present(SDL_Window* window)
{
    // Fetched at every call, since SDL makes a window's surface invalid when the window is
    // resized. It belongs to the window and is not freed here.
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr)
        return;
    // This surface borrows m_Pixels without copying, so freeing it leaves the buffer alone. The
    // format has the same layout as DialogColor, 4 bytes to a pixel.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(m_Pixels.data(), m_Width, m_Height, 32, m_Width * 4, SDL_PIXELFORMAT_RGB888);
    if (picture != nullptr)
    {
        SDL_BlitSurface(picture, nullptr, target, nullptr);
        SDL_FreeSurface(picture);
    }
    SDL_UpdateWindowSurface(window);
}
