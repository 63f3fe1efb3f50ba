// vezod-text-dump FONT_FILE [--size N] [--style 0-3] [--mode 0-3] [--text TEXT]
//                 [--width W] [--out PREFIX]
// Loads the font file as a dynamic font, caches the text's glyphs and lays
// the text out as the text meshes do. Prints the glyph records (code, size,
// style, uv and vertex rectangles, advance, whether stored turned), the cache
// texture's size, packing cell and free positions, every unit's quad and
// cursor, and the lines. With --out, writes PREFIX-glyphs.png (the cache
// texture as the device received it, v = 0 at the bottom) and
// PREFIX-text.png (the laid-out quads filled from that texture, white on
// black, one text pixel a pixel).
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Text/FreeTypeFonts.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Tools/TextDump/GlyphTextureDevice.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::NativeTextGenerator;

namespace
{
// Returns the exit status for a bad command line, so main can return it directly; status 1 is kept
// for an unreadable font or a failed write.
int Usage()
{
    fprintf(stderr, "usage: vezod-text-dump FONT_FILE [--size N] [--style 0-3] [--mode 0-3] [--text TEXT] [--width W] [--out PREFIX]\n");
    return 2;
}

// Takes one byte a pixel, top row first, and needs width * height of them. The row stride of 0
// tells libpng that the rows follow each other without padding. False means the file could not be
// written.
bool WriteGrey(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string fontPath = argv[1], text = "Hello, world!", out;
    int size = 16, style = 0, mode = 0;
    float wrapWidth = 0;
    for (int i = 2; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Each option takes a value, so a last option without one ends in the usage text. The
        // value is consumed here, before the name is checked, and may itself begin with dashes.
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        // atoi gives 0 for text that is no number, so "--size abc" is stopped by the range check
        // below. The style keeps its two low bits: 5 becomes 1.
        if (option == "--size")
            size = std::atoi(value);
        else if (option == "--style")
            style = std::atoi(value) & 3;
        else if (option == "--mode")
            mode = std::atoi(value);
        else if (option == "--text")
            text = value;
        else if (option == "--width")
            wrapWidth = static_cast<float>(std::atof(value));
        else if (option == "--out")
            out = value;
        else
            return Usage();
    }
    if (size < 1 || size > 500)
    {
        fprintf(stderr, "vezod-text-dump: the size must be 1 to 500\n");
        return 2;
    }

    // The classes must be registered before the scene can produce objects. The scene's constructor
    // calls this again, which then does nothing.
    EnsureTextEngine();
    gGraphicsCaps.maxTextureSize = 8192;
    RecordingGfxDevice::Options options;
    options.logCalls = false;
    GlyphTextureDevice device(options);
    // Installed before the font exists, so that the cache texture's uploads reach this device and
    // can be read back at the end.
    SetGfxDevice(&device);
    int status = 0;
    {
        // The scene has its own block so that, on the normal path, its font and texture are
        // destroyed while the device is still installed.
        TextScene scene;
        Font* font = scene.MakeDynamicFont(fontPath, size, mode);
        if (font == nullptr)
        {
            fprintf(stderr, "vezod-text-dump: cannot read %s\n", fontPath.c_str());
            SetGfxDevice(nullptr);
            return 1;
        }
        printf("font %s: %zu face(s), names:", fontPath.c_str(), font->GetDynamicData().GetFaces().size());
        for (const std::string& name : font->GetFontNames())
            printf(" \"%s\"", name.c_str());
        printf("\nsize %d, style %d, mode %d, ascent %g, line spacing %g\n", font->GetFontSize(), style, mode, font->GetAscent(),
               font->GetLineSpacing());

        UTF16String units(text.c_str());
        // A false result is reported and the dump goes on, so the records and the layout of what
        // did fit can still be read.
        if (!font->CacheFontForText(units.text, units.length, 0, static_cast<unsigned int>(style), {}))
            printf("the glyphs did not all fit the cache texture\n");
        printf("\ntexture %d x %d, packing cell %d, free positions:", font->GetTexWidth(), font->GetTexHeight(), font->GetPackingCellSize());
        for (const Font::TexturePosition& position : font->GetTexturePositions())
            printf(" (%d,%d)", position.x, position.y);
        printf("\n\nglyph records (code size style: uv x y w h | vert x y w h | advance | turned):\n");
        for (const Font::CharacterInfo& info : font->GetCharacterRects())
            printf("  U+%04X %d %u: uv %g %g %g %g | vert %g %g %g %g | %g | %s\n", info.index, info.size, info.style, info.uv.x, info.uv.y,
                   info.uv.width, info.uv.height, info.vert.x, info.vert.y, info.vert.width, info.vert.height, info.width,
                   info.flipped ? "yes" : "no");

        dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
        // Four vertices for each UTF-16 unit and one quad to spare: the 13 units of the default
        // text give 56 vertices.
        vertices.resize_initialized(4 * static_cast<size_t>(units.length) + 4);
        // The height limit is the largest finite float, so in practice only the width can
        // constrain the layout; it stays 0 unless --width is given. The generator writes into
        // vertices, which must outlive it.
        NativeTextGenerator generator(units, font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f,
                                      Vector2f(wrapWidth, 3.4028235e38f), true, style, 1.0f, 0, 4, true, 1.0f, false, false, &vertices);
        const bool setup = generator.Setup();
        // ProcessString runs only after a successful Setup, which is why the line below can tell
        // three outcomes apart.
        const bool fits = setup && generator.ProcessString();
        printf("\nlayout: %s, %d vertices\nunits (code: quad corners 0 and 2, uv corners 3 and 1 | cursor | advance):\n",
               !setup ? "no room" : fits ? "fits" : "cut off", generator.GetVertexCount());
        // Counted from the vertices written, not from the text's length, so a layout that was cut
        // off lists just the quads it has.
        const int laidOut = generator.GetVertexCount() / 4;
        for (int unit = 0; unit < laidOut; ++unit)
        {
            const UI::UIVertex* quad = &vertices[4 * unit];
            // The quad count may differ from the lengths of the text, cursor and width arrays, so
            // each is checked and a missing entry prints as zero.
            const unsigned int code = unit < units.length ? units.text[unit] : 0;
            const Vector2f cursor = unit < static_cast<int>(generator.GetCursorPositions().size()) ? generator.GetCursorPositions()[unit] : Vector2f(0, 0);
            const float advance = unit < static_cast<int>(generator.GetCharacterWidths().size()) ? generator.GetCharacterWidths()[unit] : 0.0f;
            // Corners run top left, top right, bottom right, bottom left. Positions are printed
            // from corners 0 and 2, texture coordinates from the other diagonal, 3 and 1.
            printf("  %4d U+%04X: (%g,%g)-(%g,%g) uv (%g,%g)-(%g,%g) | (%g,%g) | %g\n", unit, code, quad[0].position.x, quad[0].position.y,
                   quad[2].position.x, quad[2].position.y, quad[3].uv0.x, quad[3].uv0.y, quad[1].uv0.x, quad[1].uv0.y, cursor.x, cursor.y, advance);
        }
        printf("\nlines (first unit, height):");
        for (size_t line = 0; line < generator.GetLineStarts().size(); ++line)
            printf(" (%d, %g)", generator.GetLineStarts()[line],
                   line < generator.GetLineHeights().size() ? generator.GetLineHeights()[line] : 0.0f);
        const Rectf bounds = generator.GetBounds();
        printf("\nbounds %g %g %g %g\n", bounds.x, bounds.y, bounds.width, bounds.height);

        Texture* texture = font->GetTextureReference();
        // Looks up the device's copy, not the font's own data, so the pictures show what was
        // really uploaded.
        const GlyphTextureDevice::Image* image = texture != nullptr ? device.Find(texture->GetTextureID()) : nullptr;
        if (!out.empty() && image != nullptr)
        {
            // The texture's rows top down, as an image shows them.
            std::vector<uint8_t> glyphs(image->pixels.size());
            // Row 0 is stored at v = 0, the bottom, so the rows are reversed: in a 64-row texture,
            // output row 0 comes from stored row 63.
            for (int y = 0; y < image->height; ++y)
                std::memcpy(&glyphs[size_t(y) * image->width], &image->pixels[size_t(image->height - 1 - y) * image->width], image->width);
            // The rendering: each quad's pixels from the texel under its centre.
            const int w = std::max(1, static_cast<int>(std::ceil(bounds.x + bounds.width)) + 2);
            // Rounded up with two pixels to spare, and at least 1 so that empty text still gives a
            // valid picture: a lower edge at 20.3 makes 23 rows.
            const int h = std::max(1, static_cast<int>(std::ceil(bounds.y + bounds.height)) + 2);
            std::vector<uint8_t> picture(size_t(w) * h, 0);
            for (int unit = 0; unit < laidOut; ++unit)
            {
                const UI::UIVertex* quad = &vertices[4 * unit];
                const float x0 = quad[0].position.x, y0 = quad[0].position.y, x1 = quad[2].position.x, y1 = quad[2].position.y;
                // Quads without area, as a blank unit may have, draw nothing and would divide by
                // zero below.
                if (x1 <= x0 || y1 <= y0)
                    continue;
                // Floor and ceiling take in every pixel the quad touches: from 2.3 to 5.1 the loop
                // visits 2 to 5.
                for (int py = static_cast<int>(std::floor(y0)); py < static_cast<int>(std::ceil(y1)); ++py)
                    for (int px = static_cast<int>(std::floor(x0)); px < static_cast<int>(std::ceil(x1)); ++px)
                    {
                        // A quad may reach past the picture, for instance left of 0, so each pixel
                        // is tested before it is written.
                        if (px < 0 || py < 0 || px >= w || py >= h)
                            continue;
                        // Bilinear weights of the quad's corners at the pixel's centre.
                        const float s = (px + 0.5f - x0) / (x1 - x0), t = (py + 0.5f - y0) / (y1 - y0);
                        // All four corners are interpolated instead of a uv rectangle, so a glyph
                        // stored turned in the texture comes out upright.
                        const Vector2f top = quad[0].uv0 + (quad[1].uv0 - quad[0].uv0) * s;
                        const Vector2f bottom = quad[3].uv0 + (quad[2].uv0 - quad[3].uv0) * s;
                        const Vector2f uv = top + (bottom - top) * t;
                        // Truncation picks the texel that contains the point. The clamp is needed
                        // at the edge: u = 1 in a 64-wide texture gives 64, one past the last
                        // texel.
                        const int tx = std::min(image->width - 1, std::max(0, static_cast<int>(uv.x * image->width)));
                        const int ty = std::min(image->height - 1, std::max(0, static_cast<int>(uv.y * image->height)));
                        // The brighter value wins, so the empty margin of one quad can't erase a
                        // neighbour's glyph where the two overlap.
                        picture[size_t(py) * w + px] = std::max(picture[size_t(py) * w + px], image->pixels[size_t(ty) * image->width + tx]);
                    }
            }
            // The second file is not attempted when the first fails, and either failure turns the
            // exit status to 1.
            if (!WriteGrey(out + "-glyphs.png", image->width, image->height, glyphs) || !WriteGrey(out + "-text.png", w, h, picture))
            {
                fprintf(stderr, "vezod-text-dump: cannot write %s-*.png\n", out.c_str());
                status = 1;
            }
            else
                printf("wrote %s-glyphs.png and %s-text.png\n", out.c_str(), out.c_str());
        }
    }
    // The device is a local of main, so the global pointer is cleared before it goes out of scope.
    SetGfxDevice(nullptr);
    return status;
}
