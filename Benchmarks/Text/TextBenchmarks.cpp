/*
 * Times glyph caching, text layout and text mesh look-ups, each followed by an anchor that does
 * the bare work with FreeType or a plain loop. TextBench installs a recording graphics device,
 * builds a text scene on it and reads the font file, and the dynamic fonts are made from those
 * bytes. FreeTypeFace opens the same bytes as an independent face, which supplies the character
 * codes for the caching pair and the metrics for the quad anchor. The two sides of a comparison
 * draw their input from one shared helper, so a change there alters both.
 */
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
// A recording device that keeps nothing: uploads cost a call.
struct TextBench
{
    std::unique_ptr<RecordingGfxDevice> device;
    std::unique_ptr<TextScene> scene;
    std::string bytes;

    TextBench()
    {
        gGraphicsCaps.maxTextureSize = 8192;
        RecordingGfxDevice::Options options;
        options.logCalls = false;
        device.reset(new RecordingGfxDevice(options));
        // The device is installed before the scene is created, and stays installed until the scene
        // is gone.
        SetGfxDevice(device.get());
        scene.reset(new TextScene());
        ReadWholeFile(kDejaVuSansPath, bytes);
    }
    ~TextBench()
    {
        // The scene goes while the device is still installed. The global pointer is then cleared
        // before the device itself is freed, which happens when the members are destroyed after
        // this body.
        scene.reset();
        SetGfxDevice(nullptr);
    }
};

// 10,000 (code, size) pairs: 500 codes the face has, at sizes 8 to 27, size
// after size.
struct GlyphPairs
{
    // Runs parallel to sizes: entry s is the text to cache at sizes[s].
    std::vector<std::u16string> textBySize;
    std::vector<int> sizes;
    std::vector<FT_ULong> codes;
};

GlyphPairs MakeGlyphPairs(FT_Face face)
{
    GlyphPairs pairs;
    // Starts after the space character and stays below 0x2000, so every code fits one char16_t
    // without surrogates. A glyph index of 0 means the face lacks the character.
    for (FT_ULong code = 0x21; code < 0x2000 && pairs.codes.size() < 500; ++code)
        if (FT_Get_Char_Index(face, code) != 0)
            pairs.codes.push_back(code);
    std::u16string text;
    for (FT_ULong code : pairs.codes)
        text.push_back(static_cast<char16_t>(code));
    // Twenty sizes times 500 codes make the 10,000 pairs.
    for (int size = 8; size < 28; ++size)
    {
        pairs.sizes.push_back(size);
        pairs.textBySize.push_back(text);
    }
    return pairs;
}

struct FreeTypeFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit FreeTypeFace(const std::string& bytes)
    {
        FT_Init_FreeType(&library);
        // FreeType reads from this buffer without copying it, so the bytes must outlive the face.
        // The benchmarks declare the TextBench first, which destroys it last.
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0, &face);
    }
    ~FreeTypeFace()
    {
        // The face belongs to the library and is released before it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// Each pass caches the pairs into a new font, one size a frame, in chunks of
// 100 glyphs (a rebuild re-renders only the frame's glyphs).
void BM_GlyphCache10000(benchmark::State& state)
{
    TextBench bench;
    FreeTypeFace reference(bench.bytes);
    const GlyphPairs pairs = MakeGlyphPairs(reference.face);
    int64_t glyphs = 0;
    for (auto _ : state)
    {
        // A new font for each pass, since a used one would already hold the glyphs. Making it is
        // kept out of the timing.
        state.PauseTiming();
        Font* font = bench.scene->MakeDynamicFontFromBytes(bench.bytes, 16);
        state.ResumeTiming();
        for (size_t s = 0; s < pairs.sizes.size(); ++s)
        {
            const std::u16string& text = pairs.textBySize[s];
            for (size_t at = 0; at < text.size(); at += 100)
            {
                // Always passes 100 characters, so the text's length has to be a multiple of 100;
                // 500 codes give five full chunks.
                font->CacheFontForText(reinterpret_cast<const uint16_t*>(text.data() + at), 100, pairs.sizes[s], 0, {});
                bench.scene->NextFrame();
            }
            glyphs += static_cast<int64_t>(text.size());
        }
    }
    // kIsRate divides the total over all passes by the elapsed time, giving glyphs per second.
    state.counters["glyphs"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphCache10000)->Unit(benchmark::kMillisecond);

// The anchor: FreeType sizing, loading and rendering the same pairs.
void BM_FreeTypeLoadRender10000(benchmark::State& state)
{
    TextBench bench;
    FreeTypeFace reference(bench.bytes);
    const GlyphPairs pairs = MakeGlyphPairs(reference.face);
    for (auto _ : state)
    {
        for (size_t s = 0; s < pairs.sizes.size(); ++s)
            for (FT_ULong code : pairs.codes)
            {
                FT_Set_Transform(reference.face, nullptr, nullptr);
                // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel: size 16 is
                // passed as 1024 and gives 16 pixels. The zero width means the same as the height.
                FT_Set_Char_Size(reference.face, 0, pairs.sizes[s] * 64, 72, 72);
                FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, code), FT_LOAD_NO_HINTING);
                FT_Render_Glyph(reference.face->glyph, FT_RENDER_MODE_NORMAL);
                benchmark::DoNotOptimize(reference.face->glyph->bitmap.buffer);
            }
    }
}
BENCHMARK(BM_FreeTypeLoadRender10000)->Unit(benchmark::kMillisecond);

// 10,000 characters of words and spaces, a line feed every 100.
std::string LayoutText()
{
    const char* words[] = {"layout ", "glyphs ", "quads ", "text ", "mesh ", "cache "};
    std::string text;
    int column = 0;
    for (int i = 0; text.size() < 10000; ++i)
    {
        const std::string word = words[i % 6];
        for (char c : word)
        {
            // Cuts the last word so that the text is exactly 10,000 characters long.
            if (text.size() >= 10000)
                break;
            // The line feed replaces the character at every hundredth place and is not added to
            // it, so the length counts both and the text holds 100 line feeds.
            text.push_back(++column % 100 == 0 ? '\n' : c);
        }
    }
    return text;
}

void BM_LayoutCached10000(benchmark::State& state)
{
    TextBench bench;
    Font* font = bench.scene->MakeDynamicFontFromBytes(bench.bytes, 16);
    const std::string utf8 = LayoutText();
    UTF16String text(utf8.c_str());
    // Caches every glyph before the timing starts, so the loop measures layout and not rendering.
    font->CacheFontForText(text.text, text.length, 0, 0, {});
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    // Four vertices per character and one spare quad, 40,004 for this text. They are allocated
    // once and overwritten by each pass.
    vertices.resize_initialized(4 * text.length + 4);
    for (auto _ : state)
    {
        NativeTextGenerator generator(text, font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f, Vector2f(0, 3.4028235e38f), false, 0, 1.0f, 0, 4,
                                      true, 1.0f, false, false, &vertices);
        generator.Setup();
        generator.ProcessString();
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_LayoutCached10000)->Unit(benchmark::kMicrosecond);

// The anchor: the same quads placed from FreeType's advances and bitmap boxes,
// read beforehand into a table by code.
void BM_QuadsFromAdvances10000(benchmark::State& state)
{
    TextBench bench;
    FreeTypeFace reference(bench.bytes);
    // The same size as the font in the layout benchmark, so the glyph boxes are comparable.
    FT_Set_Char_Size(reference.face, 0, 16 * 64, 72, 72);
    struct Metrics
    {
        float left = 0, top = 0, width = 0, height = 0, advance = 0;
        Rectf uv;
    } table[128];
    // Entries below 32 keep their zero defaults; the line feed is handled before the table is
    // read.
    for (int code = 32; code < 128; ++code)
    {
        FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, code), FT_LOAD_NO_HINTING);
        FT_Render_Glyph(reference.face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_GlyphSlot slot = reference.face->glyph;
        // The advance comes in 64ths of a pixel and is rounded to a whole one: 608 is 9.5 and
        // becomes 10.
        table[code] = {static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top), static_cast<float>(slot->bitmap.width),
                       static_cast<float>(slot->bitmap.rows), std::floor(slot->metrics.horiAdvance / 64.0f + 0.5f), Rectf(0, 0, 0.1f, 0.1f)};
    }
    const std::string text = LayoutText();
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    vertices.resize_initialized(4 * text.size() + 4);
    const float ascent = 15, lineHeight = 19;
    for (auto _ : state)
    {
        float x = 0, y = 0;
        UI::UIVertex* quad = vertices.data();
        for (char c : text)
        {
            if (c == '\n')
            {
                x = 0;
                y += lineHeight;
                // A line feed draws nothing but still uses up its quad, so quad n belongs to
                // character n.
                quad += 4;
                continue;
            }
            // The mask keeps the index inside the 128 entries.
            const Metrics& m = table[static_cast<unsigned char>(c) & 127];
            // y grows downwards while FreeType's top is measured up from the baseline. On the
            // first line, with the baseline at 15, a top of 12 puts the upper edge at 3.
            const float l = x + m.left, t = y + ascent - m.top;
            quad[0].position = Vector3f(l, t, 0);
            quad[1].position = Vector3f(l + m.width, t, 0);
            quad[2].position = Vector3f(l + m.width, t + m.height, 0);
            quad[3].position = Vector3f(l, t + m.height, 0);
            // The first two corners, on the upper edge, take the larger v, so v runs opposite to
            // y.
            quad[0].uv0 = Vector2f(m.uv.x, m.uv.y + m.uv.height);
            quad[1].uv0 = Vector2f(m.uv.x + m.uv.width, m.uv.y + m.uv.height);
            quad[2].uv0 = Vector2f(m.uv.x + m.uv.width, m.uv.y);
            quad[3].uv0 = Vector2f(m.uv.x, m.uv.y);
            for (int v = 0; v < 4; ++v)
                quad[v].color = ColorRGBA32(255, 255, 255, 255);
            quad += 4;
            x += m.advance;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_QuadsFromAdvances10000)->Unit(benchmark::kMicrosecond);

// 1,000 requests that each find one of 20 cached entries.
std::vector<std::string> CachedTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back("Cached text number " + std::to_string(i));
    return texts;
}

void BM_TextMeshCacheHits1000(benchmark::State& state)
{
    TextBench bench;
    Font* font = bench.scene->MakeDynamicFontFromBytes(bench.bytes, 16);
    std::vector<UTF16String> texts;
    for (const std::string& text : CachedTexts())
        texts.emplace_back(text.c_str());
    // Requests each text once before the timing. The arguments must equal those in the loop below,
    // or the timed requests would ask for different entries.
    for (const UTF16String& text : texts)
        TextMeshGenerator::Get(text, font, kUpperLeft, kLeft, 0, 4, 1, true, false, ColorRGBA32(255, 255, 255, 255), 1, 0, 0);
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(TextMeshGenerator::Get(texts[i % 20], font, kUpperLeft, kLeft, 0, 4, 1, true, false,
                                                            ColorRGBA32(255, 255, 255, 255), 1, 0, 0));
    }
    // Empties the cache while the font, scene and device still exist. It is reached through static
    // calls and is not tied to this function's lifetime.
    TextMeshGenerator::Flush();
}
BENCHMARK(BM_TextMeshCacheHits1000)->Unit(benchmark::kMicrosecond);

// The anchor: the same linear search, comparing the keys' fields and texts
// without anything else a request does.
void BM_BareKeyCompares1000(benchmark::State& state)
{
    struct Key
    {
        std::u16string text;
        int font = 1;
        int anchor = 0, alignment = 0, fontSize = 0, fontStyle = 0;
        float wrap = 0, tab = 4, spacing = 1, scale = 1;
        bool rich = true, pixel = false;
        uint32_t color = 0xFFFFFFFF;
        bool operator==(const Key& o) const
        {
            // The cheap fields and the length come first, so memcmp runs only on texts of equal
            // length and never reads past the shorter one. The texts share a 19-character prefix
            // and differ only in the number at the end.
            return font == o.font && anchor == o.anchor && alignment == o.alignment && fontSize == o.fontSize && fontStyle == o.fontStyle &&
                   wrap == o.wrap && tab == o.tab && spacing == o.spacing && scale == o.scale && rich == o.rich && pixel == o.pixel &&
                   color == o.color && text.size() == o.text.size() &&
                   std::memcmp(text.data(), o.text.data(), text.size() * sizeof(char16_t)) == 0;
        }
    };
    std::vector<Key> keys;
    for (const std::string& text : CachedTexts())
    {
        Key key;
        key.text.assign(text.begin(), text.end());
        keys.push_back(key);
    }
    // A copy, so that a match compares two separate text buffers and not one with itself.
    const std::vector<Key> requests = keys;
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const Key& request = requests[i % 20];
            size_t found = 0;
            // The bounds test comes first, so keys[found] is never read past the end. Request n
            // takes n + 1 comparisons, 10.5 on average over the 20 texts.
            while (found < keys.size() && !(keys[found] == request))
                ++found;
            benchmark::DoNotOptimize(found);
        }
    }
}
BENCHMARK(BM_BareKeyCompares1000)->Unit(benchmark::kMicrosecond);
}  // namespace
