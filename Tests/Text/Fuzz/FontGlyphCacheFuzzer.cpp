// Reads arbitrary bytes as a stored dynamic font through the font's own
// transfer on the real object model, in either byte order, then uses it as
// text does: it awakes (opening the installed DejaVu Sans by name and
// clearing its glyph texture), caches the glyphs of marked-up text at several
// sizes into that texture and lays the text out. Whatever the stored values
// (sizes, gaps, offsets, spacing, kerning, ascent, scale, a texture font's
// records), the reads stay inside the bytes, the packing stays inside the
// texture's cells, and the layout stays inside its arrays with lines of no
// negative height and finite vertices.
//
// Input: a header byte (bit 3 chooses the byte order, bit 4 cuts the record at
// the input's end), then bytes laid over the font's stored record from its
// start. The font's own record in both byte orders goes to
// VEZOD_FUZZ_SEED_DIR as a seed when it is set.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::Font;
using EngineFuzz::Check;

namespace
{
struct Fonts
{
    Font* font = nullptr;
    std::vector<uint8_t> defaults[2];
};
Fonts s_Fonts;

const char* const kTexts[] = {"Wq <b>bold</b> <i>it</i>\tend", "<size=40>A</size><size=-5>b</size>\n\n<size=600>c</size>",
                              "<quad width=1e38 height=1e-38>x<quad material=3 x=0.5 width=2>y"};

void Build()
{
    EngineFuzz::SetName("FuzzFontGlyphCache");
    EngineFuzz::StartEngine(true);
    EnsureTextEngine();
    std::string bytes;
    if (!ReadWholeFile(kDejaVuSansPath, bytes))
        EngineFuzz::Fail("DejaVu Sans could not be read");
    std::vector<int> objects;
    Font* font = MakeDynamicFontObject(bytes, 16, 0, objects);
    Check(font != nullptr, "the font could not be made");
    // By name rather than with its file's bytes: the record stays small, so
    // inputs reach every field, the size and the names after the data too.
    font->SetFontData(nullptr, 0);
    font->SetFontNames({"DejaVu Sans"});
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    s_Fonts.font = font;
    s_Fonts.defaults[0] = WriteStreamed<false>(*font);
    s_Fonts.defaults[1] = WriteStreamed<true>(*font);
}

void CheckPacking(const Font& font)
{
    const int cell = font.GetPackingCellSize();
    Check(cell >= 0 && cell <= std::max(font.GetTexWidth(), 1), "the packing cell is larger than the texture");
    for (const Font::IntRect& r : font.GetUsedRects())
        Check(r.x >= 0 && r.y >= 0 && int64_t(r.x) + r.width <= cell && int64_t(r.y) + r.height <= cell, "a glyph is packed outside its cell");
}

void UseFont(Font& font)
{
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    CheckPacking(font);
    for (const char* utf8 : kTexts)
    {
        UTF16String text(utf8);
        for (int size : {0, 12, 31})
        {
            dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
            vertices.resize_initialized(4 * text.length + 4);
            TextRenderingPrivate::NativeTextGenerator generator(text, &font, ColorRGBA32(255, 255, 255, 255), size, 1.0f,
                                                                Vector2f(200, 3.4028235e38f), true, 0, 1.0f, 0, 4, true, 1.0f, false, false,
                                                                &vertices);
            generator.Setup();
            generator.ProcessString();
            CheckPacking(font);
            // The layout stays inside its arrays, its lines keep a height of
            // zero or more and its vertices stay finite.
            Check(generator.GetVertexCount() <= static_cast<int>(vertices.size()), "the layout wrote past its vertices");
            for (float height : generator.GetLineHeights())
                Check(height >= 0.0f, "a line of negative height");
            for (int i = 0; i < generator.GetVertexCount(); ++i)
                Check(std::isfinite(vertices[i].position.x) && std::isfinite(vertices[i].position.y), "a vertex that is not finite");
        }
    }
}

template<bool kSwap>
void ReadOne(const uint8_t* data, size_t size, bool cut)
{
    Font& font = *s_Fonts.font;
    const std::vector<uint8_t>& defaults = s_Fonts.defaults[kSwap ? 1 : 0];
    const ReadResult read = ReadStreamed<kSwap>(font, EngineFuzz::Overlay(defaults, 0, data, size, cut));
    (void)read;
    UseFont(font);
    // The next input starts from the font as made.
    Check(!ReadStreamed<kSwap>(font, defaults).outOfBounds, "the font's own record reads out of bounds");
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    TextRenderingPrivate::TextMeshGenerator::Flush();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Build();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        for (int swap = 0; swap < 2; ++swap)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(swap), static_cast<uint8_t>(swap << 3), s_Fonts.defaults[swap], 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    if ((header & 8) != 0)
        ReadOne<true>(data + 1, size - 1, (header & 16) != 0);
    else
        ReadOne<false>(data + 1, size - 1, (header & 16) != 0);
    return 0;
}
