// Text layout: lines, wrapping, tabs, alignment, markup, limits, and glyph
// placement against positions computed by hand from FreeType's own metrics.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>

#include "Runtime/Text/NativeTextGenerator.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
// A texture font of hand-made records: every letter advances 10 ("W" 11),
// a space 10, lines are 20 apart.
Font& MakeGridFont(TextScene& scene)
{
    Font& font = *scene.MakeTextureFont();
    font.SetLineSpacing(20);
    std::vector<Font::CharacterInfo>& rects = font.GetCharacterRects();
    for (unsigned int code = 32; code < 128; ++code)
    {
        Font::CharacterInfo info;
        info.index = code;
        info.width = code == 'W' ? 11.0f : 10.0f;
        info.vert = code == ' ' ? Rectf() : Rectf(1, -2, 8, -12);
        info.uv = Rectf(code / 128.0f, 0.5f, 1 / 128.0f, -0.5f);
        rects.push_back(info);
    }
    font.CacheRects();
    return font;
}

struct Layout
{
    dynamic_array<UI::UIVertex> vertices{kMemTempAlloc};
    std::unique_ptr<NativeTextGenerator> generator;
    bool setup = false;
    bool processed = false;

    Vector2f Cursor(int i) const { return generator->GetCursorPositions()[i]; }
    Vector3f Corner(int unit, int corner) const { return vertices[4 * unit + corner].position; }
};

struct Settings
{
    float width = 0;
    float height = 3.4028235e38f;
    int alignment = 0;
    bool pixelCorrect = true;
    bool richText = true;
    int tabSize = 4;
    int fontSize = 0;
    int vertexCount = -1;  // -1: as many as the text needs
};

std::unique_ptr<Layout> LayOut(Font& font, const char* utf8, const Settings& settings = Settings())
{
    std::unique_ptr<Layout> layout(new Layout());
    UTF16String text(utf8);
    layout->vertices.resize_initialized(settings.vertexCount >= 0 ? settings.vertexCount : 4 * text.length + 4);
    layout->generator.reset(new NativeTextGenerator(text, &font, ColorRGBA32(255, 255, 255, 255), settings.fontSize, 1.0f,
                                                    Vector2f(settings.width, settings.height), settings.richText, 0, 1.0f, settings.alignment,
                                                    settings.tabSize, settings.pixelCorrect, 1.0f, false, false, &layout->vertices));
    layout->setup = layout->generator->Setup();
    layout->processed = layout->generator->ProcessString();
    return layout;
}
}  // namespace

TEST(NativeTextGenerator, LinesOfPlainText)
{
    TextScene scene;
    Font& font = MakeGridFont(scene);
    std::unique_ptr<Layout> empty = LayOut(font, "");
    EXPECT_EQ(4, empty->generator->GetVertexCount()) << "one empty quad for the end";
    ASSERT_EQ(1u, empty->generator->GetLineHeights().size());
    EXPECT_EQ(20, empty->generator->GetLineHeights()[0]);
    EXPECT_EQ(Rectf(0, 0, 0, 20), empty->generator->GetBounds());

    std::unique_ptr<Layout> feed = LayOut(font, "ab\n");
    EXPECT_EQ((std::vector<int>{0, 3}), feed->generator->GetLineStarts()) << "a final line feed opens an empty line";
    EXPECT_EQ(Rectf(0, 0, 20, 40), feed->generator->GetBounds());
    EXPECT_EQ(Vector2f(0, 20), feed->Cursor(3));
    // The glyph quad: the record's rectangle below the pen, y downward.
    EXPECT_EQ(Vector3f(11, 2, 0), feed->Corner(1, 0));
    EXPECT_EQ(Vector3f(19, 14, 0), feed->Corner(1, 2));
}

TEST(NativeTextGenerator, TabsStopAtMultiplesOfTheirWidth)
{
    TextScene scene;
    Font& font = MakeGridFont(scene);
    const struct
    {
        const char* text;
        float width;
        int unit;
        Vector2f cursor;
    } cases[] = {{"a\tb", 0, 2, Vector2f(40, 0)},     {"aaaa\tb", 0, 5, Vector2f(80, 0)}, {"\t\tb", 0, 2, Vector2f(80, 0)},
                 {"aaaa\tb", 50, 5, Vector2f(0, 20)}, {"aaaa\tb", 90, 5, Vector2f(80, 0)}};
    for (const auto& row : cases)
    {
        Settings settings;
        settings.width = row.width;
        std::unique_ptr<Layout> layout = LayOut(font, row.text, settings);
        EXPECT_EQ(row.cursor, layout->Cursor(row.unit)) << row.text << " width " << row.width;
    }
    // A tab distance of 0 keeps the cursor instead of dividing by it.
    Settings zero;
    zero.tabSize = 0;
    std::unique_ptr<Layout> layout = LayOut(font, "ab\tc", zero);
    EXPECT_EQ(Vector2f(20, 0), layout->Cursor(3));
}

TEST(NativeTextGenerator, WordsWrapWholeAndLongWordsBreak)
{
    TextScene scene;
    Font& font = MakeGridFont(scene);
    Settings settings;
    settings.width = 45;
    std::unique_ptr<Layout> words = LayOut(font, "ab cd", settings);
    EXPECT_EQ((std::vector<int>{0, 3}), words->generator->GetLineStarts());
    EXPECT_EQ(Vector2f(0, 20), words->Cursor(3)) << "the word after the space moves whole";
    EXPECT_EQ(Vector3f(1, 22, 0), words->Corner(3, 0));

    settings.width = 35;
    std::unique_ptr<Layout> longWord = LayOut(font, "abcdefgh", settings);
    EXPECT_EQ((std::vector<int>{0, 3, 6}), longWord->generator->GetLineStarts()) << "broken before the character that overflows";
    EXPECT_EQ(Vector2f(0, 40), longWord->Cursor(6));

    // Right alignment: the trailing space does not count toward the line's width.
    settings.width = 45;
    settings.alignment = 2;
    std::unique_ptr<Layout> right = LayOut(font, "ab cd", settings);
    EXPECT_EQ(Vector2f(-20, 0), right->Cursor(0));
    EXPECT_EQ(Vector2f(-20, 20), right->Cursor(3));

    // Narrower than one glyph: every glyph on a line of its own, the first line empty.
    settings.width = 5;
    settings.alignment = 0;
    std::unique_ptr<Layout> narrow = LayOut(font, "abc", settings);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 2}), narrow->generator->GetLineStarts());
}

// Long plain runs are laid out in one pass that hands kerned pairs, wraps,
// tabs, line feeds and codes without a record back to the per-unit steps and
// takes over again after them.
TEST(NativeTextGenerator, LongRunsKernWrapAndBreakAsSingleUnitsDo)
{
    TextScene scene;
    Font& font = MakeGridFont(scene);
    font.GetKerningValues().insert({{'A', 'V'}, -2.6f});
    const struct
    {
        const char* text;
        float width;
        std::vector<float> cursorX;  // of every unit and the end
        std::vector<int> lineStarts;
        float maxLineWidth;
    } cases[] = {
        // The pair moves the second glyph and what follows by round(-2.6);
        // its cursor is taken before the kerning.
        {"AVAVAVAVA", 0, {0, 10, 17, 27, 34, 44, 51, 61, 68, 78}, {0}, 78},
        // The wrapped line counts to where the next word starts.
        {"abcd efgh ijkl", 95, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 10, 20, 30, 40}, {0, 10}, 100},
        {"abcd\tefgh\nijkl", 0, {0, 10, 20, 30, 40, 80, 90, 100, 110, 120, 0, 10, 20, 30, 40}, {0, 10}, 120},
        // A code the font has no record of: no advance, an empty glyph quad.
        {"abc\xc3\xa9 defghij", 0, {0, 10, 20, 30, 30, 40, 50, 60, 70, 80, 90, 100, 110}, {0}, 110},
    };
    for (const auto& row : cases)
    {
        Settings settings;
        settings.width = row.width;
        std::unique_ptr<Layout> layout = LayOut(font, row.text, settings);
        ASSERT_EQ(row.cursorX.size(), layout->generator->GetCursorPositions().size()) << row.text;
        for (size_t unit = 0; unit < row.cursorX.size(); ++unit)
            EXPECT_EQ(row.cursorX[unit], layout->Cursor(static_cast<int>(unit)).x) << row.text << " unit " << unit;
        EXPECT_EQ(row.lineStarts, layout->generator->GetLineStarts()) << row.text;
        EXPECT_EQ(row.maxLineWidth, layout->generator->GetMaxLineWidth()) << row.text;
        EXPECT_EQ(Vector3f(row.cursorX[1] + 1 + (row.text[1] == 'V' ? -3 : 0), 2, 0), layout->Corner(1, 0)) << row.text;
    }
}

TEST(NativeTextGenerator, CentredLinesRoundTheirHalfWidth)
{
    TextScene scene;
    Font& font = MakeGridFont(scene);
    Settings settings;
    settings.alignment = 1;
    std::unique_ptr<Layout> layout = LayOut(font, "W", settings);
    EXPECT_EQ(Vector2f(-5, 0), layout->Cursor(0)) << "an 11-pixel line moves by round(-5.5)";
    EXPECT_EQ(Rectf(-6, 0, 11, 20), layout->generator->GetBounds());
}

TEST(NativeTextGenerator, TagUnitsKeepTheirQuads)
{
    TextScene scene;
    Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    std::unique_ptr<Layout> layout = LayOut(font, "<b>A</b>");
    EXPECT_EQ(9 * 4, layout->generator->GetVertexCount()) << "8 units and the end";
    const dynamic_array<uint16_t>& indices = layout->generator->GetIndices(0);
    ASSERT_EQ(6u, indices.size()) << "only the fourth unit is visible";
    EXPECT_EQ((std::vector<uint16_t>{13, 14, 12, 14, 15, 12}), std::vector<uint16_t>(indices.begin(), indices.end()));
    for (int unit : {0, 1, 2})
        EXPECT_EQ(Vector2f(0, 0), layout->Cursor(unit)) << "tag units keep the cursor at the tag";
    EXPECT_EQ(layout->Cursor(4).x, font.GetCharacterWidth('A', 16, 1));

    // Markup off: the tags are text.
    Settings plain;
    plain.richText = false;
    std::unique_ptr<Layout> literal = LayOut(font, "<b>A</b>", plain);
    EXPECT_EQ(48u, literal->generator->GetIndices(0).size());
}

TEST(NativeTextGenerator, LargerTextMakesItsLineTaller)
{
    TextScene scene;
    Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    std::unique_ptr<Layout> layout = LayOut(font, "a<size=32>b</size>\nc");
    const std::vector<float>& heights = layout->generator->GetLineHeights();
    ASSERT_EQ(2u, heights.size());
    EXPECT_EQ(std::floor(32 * font.GetLineSpacing() / 16 + 0.5f), heights[0]);
    EXPECT_EQ(std::floor(font.GetLineSpacing() + 0.5f), heights[1]) << "the next line starts at the default height";
    // The line's glyphs moved down by the ascent the larger size adds.
    const float extra = std::floor((heights[0] / font.GetLineSpacing() - 1) * font.GetAscent() + 0.5f);
    ASSERT_GT(extra, 0);
    const float top = layout->Corner(0, 0).y;
    std::unique_ptr<Layout> alone = LayOut(font, "a");
    EXPECT_EQ(alone->Corner(0, 0).y + extra, top);
}

TEST(NativeTextGenerator, HostileInputIsBounded)
{
    TextScene scene;
    Font& font = MakeGridFont(scene);
    LogCapture log;
    std::string longText(20000, 'a');
    std::unique_ptr<Layout> cut = LayOut(font, longText.c_str());
    EXPECT_EQ(16382, cut->generator->GetMaxCharacters());
    EXPECT_TRUE(log.Contains("String too long for TextMeshGenerator. Cutting off characters."));

    Settings tiny;
    tiny.vertexCount = 2;
    std::unique_ptr<Layout> none = LayOut(font, "abc", tiny);
    EXPECT_EQ(0, none->generator->GetVertexCount());

    Settings low;
    low.height = 10;
    std::unique_ptr<Layout> tooLow = LayOut(font, "abc", low);
    EXPECT_FALSE(tooLow->setup);
    EXPECT_FALSE(tooLow->processed);

    // A code beyond the first plane arrives as one replacement unit, which has no
    // record: it draws nothing but keeps its unit.
    std::unique_ptr<Layout> surrogate = LayOut(font, "a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(4 * 4, surrogate->generator->GetVertexCount());

    // Quads with sizes that give no finite aspect take the default rectangle.
    Font& dynamic = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    for (const char* text : {"<quad height=0>", "<quad x=nan>", "<quad width=-1>", "<material=9>m</material>",
                             "<quad width=1e38 height=1e-38>ab\ncd"})
    {
        std::unique_ptr<Layout> quad = LayOut(dynamic, text);
        for (int v = 0; v < quad->generator->GetVertexCount(); ++v)
        {
            EXPECT_TRUE(std::isfinite(quad->vertices[v].position.x)) << text;
            EXPECT_TRUE(std::isfinite(quad->vertices[v].uv0.x)) << text;
        }
    }
    EXPECT_TRUE(log.Contains("Only 8 materials are allowed per TextMesh."));
}

// A negative size is cached at the smallest size; the layout looks glyphs and
// line heights up with the same clamp, so the glyph has its advance and an
// empty line of that size keeps a positive height.
TEST(NativeTextGenerator, NegativeSizesLayOutAtTheSmallestSize)
{
    TextScene scene;
    Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    std::unique_ptr<Layout> tagged = LayOut(font, "<size=-5>W</size>");
    const int w = static_cast<int>(std::string("<size=-5>").size());
    EXPECT_GT(tagged->Cursor(w + 1).x, tagged->Cursor(w).x) << "the glyph at size -5 has an advance";

    std::unique_ptr<Layout> lines = LayOut(font, "a\n<size=-5></size>\nb");
    for (float height : lines->generator->GetLineHeights())
        EXPECT_GT(height, 0.0f);
    const int b = static_cast<int>(std::string("a\n<size=-5></size>\n").size());
    EXPECT_GT(lines->Cursor(b).y, lines->Cursor(2).y) << "a later line sits below the empty one";

    Settings negative;
    negative.fontSize = -5;
    std::unique_ptr<Layout> whole = LayOut(font, "WW", negative);
    EXPECT_GT(whole->Cursor(2).x, 0.0f);
    for (float height : whole->generator->GetLineHeights())
        EXPECT_GT(height, 0.0f);
}

TEST(NativeTextGenerator, GlyphsSitWhereFreeTypesMetricsPutThem)
{
    TextScene scene;
    Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    const char* text = "Text, 16px!";
    std::unique_ptr<Layout> layout = LayOut(font, text);

    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(0, FT_New_Face(library, kDejaVuSansPath, 0, &face));
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    const float ascent = face->ascender * static_cast<float>(face->size->metrics.y_ppem) / face->units_per_EM;
    float pen = 0;
    for (int i = 0; text[i] != 0; ++i)
    {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(text[i])), FT_LOAD_NO_HINTING);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_GlyphSlot slot = face->glyph;
        if (text[i] != ' ')
        {
            const float left = pen + slot->bitmap_left;
            const float top = -std::floor(slot->bitmap_top - ascent + 0.5f);
            EXPECT_EQ(Vector3f(left, top, 0), layout->Corner(i, 0)) << "glyph " << i;
            EXPECT_EQ(Vector3f(left + slot->bitmap.width, top + slot->bitmap.rows, 0), layout->Corner(i, 2)) << "glyph " << i;
        }
        pen += std::floor(slot->metrics.horiAdvance / 64.0f + 0.5f);
    }
    EXPECT_EQ(Vector2f(pen, 0), layout->Cursor(11));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Seeded strings of markup fragments, broken tags and control characters laid
// out with a dynamic font at a wrapping width: every layout stays inside its
// vertex array and its cursors, whatever the nesting.
// A wrapped word that passes the height stops the layout: the character that
// overflowed gives back its quad and its six indices, in every material.
TEST(NativeTextGenerator, TheCharacterThatPassesTheHeightLeavesNoIndices)
{
    TextScene scene;
    Font& font = MakeGridFont(scene);
    struct Case
    {
        const char* text;
        int material;       // of the drawn glyphs
        size_t glyphs;      // drawn before the stop
    };
    const Case cases[] = {{"abcdefgh", 0, 3}, {"<material=1>abcdefgh</material>", 1, 3}};
    for (const Case& c : cases)
    {
        Settings settings;
        settings.width = 35;
        settings.height = 25;
        std::unique_ptr<Layout> layout = LayOut(font, c.text, settings);
        EXPECT_FALSE(layout->processed) << c.text;
        const int vertices = layout->generator->GetVertexCount();
        const dynamic_array<uint16_t>& indices = layout->generator->GetIndices(c.material);
        ASSERT_EQ(6 * c.glyphs, indices.size()) << c.text;
        for (uint16_t index : indices)
        {
            EXPECT_LT(static_cast<int>(index), vertices) << c.text;
        }
        if (c.material != 0)
        {
            EXPECT_TRUE(layout->generator->GetIndices(0).empty()) << c.text;
        }
    }
}

TEST(NativeTextGenerator, RandomMarkupStaysInsideItsArrays)
{
    TextScene scene;
    Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    const char* fragments[] = {"<b>", "</b>", "<i>", "</i>", "<size=40>", "<size=0>", "<size=-3>", "<size=99999>", "</size>",
                               "<color=#ff0000>", "<color=red>", "<color=#12>", "</color>", "<material=2>", "</material>",
                               "<quad material=1 size=20 x=0.5 y=0 width=2 height=1>", "<quad size=1e30 width=1e-30>", "<", ">", "=",
                               "\t", "\n", " ", "word", "Wj", "\xC3\xA9", "\xE4\xB8\xAD"};
    const int fragmentCount = static_cast<int>(sizeof(fragments) / sizeof(fragments[0]));
    uint32_t seed = 99;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round)
    {
        std::string text;
        const int pieces = 1 + static_cast<int>(next() % 40);
        for (int i = 0; i < pieces; ++i)
            text += fragments[next() % fragmentCount];
        Settings settings;
        settings.width = static_cast<float>(next() % 200);
        settings.alignment = static_cast<int>(next() % 3);
        settings.tabSize = static_cast<int>(next() % 9);
        settings.pixelCorrect = (round & 1) != 0;
        std::unique_ptr<Layout> layout = LayOut(font, text.c_str(), settings);
        const int vertices = layout->generator->GetVertexCount();
        EXPECT_LE(vertices, static_cast<int>(layout->vertices.size())) << text;
        for (int m = 0; m < layout->generator->GetMaterialCount(); ++m)
            for (uint16_t index : layout->generator->GetIndices(m))
                ASSERT_LT(static_cast<int>(index), vertices) << text;
        for (const Vector2f& cursor : layout->generator->GetCursorPositions())
            ASSERT_TRUE(std::isfinite(cursor.x) && std::isfinite(cursor.y)) << text;
    }
}
