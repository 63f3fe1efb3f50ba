// The scripting text generator: the best-fit search, sizes and scale, the
// placement by anchor and pivot, and what a failed population keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/ScriptingTextGenerator.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
struct Request
{
    std::string text = "Hello";
    int fontSize = 20;
    float scaleFactor = 1;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    ScriptingTextGenerator::VerticalWrapMode vertical = ScriptingTextGenerator::kVerticalWrap;
    ScriptingTextGenerator::HorizontalWrapMode horizontal = ScriptingTextGenerator::kHorizontalOverflow;
    bool updateBounds = false;
    int anchor = 0;
    Vector2f extents = Vector2f(400, 200);
    Vector2f pivot = Vector2f(0, 1);
};

void Populate(ScriptingTextGenerator& generator, Font* font, const Request& r)
{
    ScriptingTextGenerator::GetStringRenderInfo(generator, r.text, font, ColorRGBA32(255, 255, 255, 255), r.fontSize, r.scaleFactor, 1.0f, 0,
                                                true, r.bestFit, r.minSize, r.maxSize, r.vertical, r.horizontal, r.updateBounds,
                                                r.anchor, r.extents, r.pivot, false, false);
}

// The layout's own line height for a size, as the generator rounds it.
float LineHeightAt(const Font& font, int size)
{
    return std::floor(size * font.GetLineSpacing() / font.GetFontSize() + 0.5f);
}

// The bounds of the visible quads (y up).
Rectf VisibleBounds(const ScriptingTextGenerator& generator)
{
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    const dynamic_array<UI::UIVertex>& v = generator.GetVertices();
    for (int q = 0; q + 3 < generator.GetVertexCount(); q += 4)
    {
        if (v[q].position.x == v[q + 2].position.x)
            continue;
        for (int i = 0; i < 4; ++i)
        {
            minX = std::min(minX, v[q + i].position.x);
            maxX = std::max(maxX, v[q + i].position.x);
            minY = std::min(minY, v[q + i].position.y);
            maxY = std::max(maxY, v[q + i].position.y);
        }
    }
    return Rectf(minX, minY, maxX - minX, maxY - minY);
}
}  // namespace

// A box exactly one line of size 16 high: the search halves [10, 40] from the
// requested 20 and repeats its best as the final round. Where nothing fits,
// both ends fall to the minimum and the final round lays out the starting size.
TEST(ScriptingTextGenerator, BestFitSearchesTheLargestSizeThatFits)
{
    TextScene scene;
    Font* font = scene.MakeDynamicFont(kDejaVuSansPath, 16);
    ASSERT_NE(nullptr, font);
    ASSERT_LT(LineHeightAt(*font, 16), LineHeightAt(*font, 17)) << "the fixture needs distinct line heights at 16 and 17";

    struct Case
    {
        const char* name;
        float boxHeight;
        std::vector<int> rounds;
        int used;
    } cases[] = {
        {"sizes up to 16 fit", LineHeightAt(*font, 16), {20, 15, 17, 16, 16}, 16},
        {"nothing fits", 1.0f, {20, 15, 12, 11, 20}, 20},
        {"the requested size fits", 200.0f, {20, 30, 35, 38, 39, 40, 40}, 40},
    };
    for (const Case& c : cases)
    {
        ScriptingTextGenerator generator;
        Request r;
        r.bestFit = true;
        r.extents = Vector2f(400, c.boxHeight);
        Populate(generator, font, r);
        EXPECT_TRUE(generator.IsValid()) << c.name;
        EXPECT_EQ(c.rounds, generator.GetBestFitRounds()) << c.name;
        EXPECT_EQ(c.used, generator.GetFontSizeUsedForBestFit()) << c.name;
    }
}

// Sizes are scaled and capped before the layout; size 0 is the font's own
// size (also under best fit), and a scale that is not finite generates nothing.
TEST(ScriptingTextGenerator, SizesScaleAndCap)
{
    TextScene scene;
    Font* font = scene.MakeDynamicFont(kDejaVuSansPath, 16);
    ASSERT_NE(nullptr, font);
    struct Case
    {
        const char* name;
        int fontSize;
        float scale;
        bool bestFit;
        bool valid;
        int used;
    } cases[] = {
        {"scale 2 doubles", 14, 2, false, true, 28},
        {"800 at scale 2 caps at 1000", 800, 2, false, true, 1000},
        {"size 0 is the font's", 0, 1, false, true, 16},
        {"size 0 under best fit", 0, 1, true, true, 16},
        {"NaN scale", 14, std::numeric_limits<float>::quiet_NaN(), false, false, 0},
        {"infinite scale", 14, std::numeric_limits<float>::infinity(), true, false, 0},
    };
    for (const Case& c : cases)
    {
        ScriptingTextGenerator generator;
        Request r;
        r.fontSize = c.fontSize;
        r.scaleFactor = c.scale;
        r.bestFit = c.bestFit;
        r.minSize = 16;
        r.maxSize = 16;
        r.extents = Vector2f(30, 20);
        Populate(generator, font, r);
        EXPECT_EQ(c.valid, generator.IsValid()) << c.name;
        if (!c.valid)
        {
            EXPECT_EQ(0, generator.GetVertexCount()) << c.name;
            continue;
        }
        EXPECT_EQ(c.used, generator.GetFontSizeUsedForBestFit()) << c.name;
        EXPECT_NEAR(30 * c.scale, generator.GetExtents().x, 0.001) << c.name;
        EXPECT_NEAR(20 * c.scale, generator.GetExtents().y, 0.001) << c.name;
    }
}

// Placement: middle centre with pivot (0.5, 0.5) centres the text on the
// origin; a horizontal overflow with update bounds makes the text's width the
// placement width, so right-aligned text ends at the right edge; a box lower
// than a line places a lower-centre text as upper centre.
TEST(ScriptingTextGenerator, AnchorsAndPivotPlaceTheText)
{
    TextScene scene;
    Font* font = scene.MakeDynamicFont(kDejaVuSansPath, 16);
    ASSERT_NE(nullptr, font);
    const float line = LineHeightAt(*font, 16);

    ScriptingTextGenerator centred;
    Request r;
    r.fontSize = 16;
    r.anchor = 4;
    r.pivot = Vector2f(0.5f, 0.5f);
    r.extents = Vector2f(300, 100);
    Populate(centred, font, r);
    ASSERT_TRUE(centred.IsValid());
    // The line box (cursor 0 at its top) is centred to the pixel.
    const UICharInfo& first = centred.GetCharacters()[0];
    const UICharInfo& end = centred.GetCharacters()[r.text.size()];
    EXPECT_NEAR(0, first.cursorPos.x + end.cursorPos.x, 1.0f);
    EXPECT_NEAR(0, first.cursorPos.y - line / 2, 1.0f);

    ScriptingTextGenerator right;
    Request rr;
    rr.fontSize = 16;
    rr.anchor = 2;
    rr.updateBounds = true;
    rr.extents = Vector2f(300, 100);
    rr.pivot = Vector2f(0, 1);
    Populate(right, font, rr);
    ASSERT_TRUE(right.IsValid());
    const float textWidth = right.GetExtents().x;
    EXPECT_LT(textWidth, 300.0f) << "the placement width is the text's";
    EXPECT_NEAR(textWidth, right.GetCharacters()[rr.text.size()].cursorPos.x, 0.5f);

    ScriptingTextGenerator low, upper;
    Request lr;
    lr.fontSize = 16;
    lr.anchor = 7;
    lr.extents = Vector2f(300, line - 2);
    lr.horizontal = ScriptingTextGenerator::kHorizontalWrap;
    Request ur = lr;
    ur.anchor = 1;
    Populate(low, font, lr);
    Populate(upper, font, ur);
    ASSERT_TRUE(low.IsValid());
    ASSERT_EQ(upper.GetCharacters().size(), low.GetCharacters().size());
    for (size_t i = 0; i < low.GetCharacters().size(); ++i)
    {
        EXPECT_EQ(upper.GetCharacters()[i].cursorPos.x, low.GetCharacters()[i].cursorPos.x) << i;
        EXPECT_EQ(upper.GetCharacters()[i].cursorPos.y, low.GetCharacters()[i].cursorPos.y) << i;
    }
}

// Y grows upward: the first line's glyphs lie below the top edge (y 0 with
// pivot (0, 1)) and a second line lies below the first.
TEST(ScriptingTextGenerator, FlipsToYUpWithLineRecords)
{
    TextScene scene;
    Font* font = scene.MakeDynamicFont(kDejaVuSansPath, 16);
    ASSERT_NE(nullptr, font);
    ScriptingTextGenerator generator;
    Request r;
    r.text = "Ab\nCd";
    r.fontSize = 16;
    Populate(generator, font, r);
    ASSERT_TRUE(generator.IsValid());
    ASSERT_EQ(2, generator.GetLineCount());
    EXPECT_EQ(0, generator.GetLines()[0].startCharIdx);
    EXPECT_EQ(3, generator.GetLines()[1].startCharIdx);
    EXPECT_EQ(static_cast<int>(LineHeightAt(*font, 16)), generator.GetLines()[0].height);
    EXPECT_EQ(6, generator.GetCharacterCount());
    EXPECT_EQ(4 * 5 + 4, generator.GetVertexCount());
    Rectf bounds = VisibleBounds(generator);
    EXPECT_LE(bounds.y + bounds.height, 0.0f);
    EXPECT_GT(generator.GetCharacters()[0].cursorPos.y, generator.GetCharacters()[3].cursorPos.y);
}

// Without a font the population fails: the counts read 0 but the arrays keep
// the previous population's contents.
TEST(ScriptingTextGenerator, NoFontKeepsThePreviousArrays)
{
    TextScene scene;
    Font* font = scene.MakeDynamicFont(kDejaVuSansPath, 16);
    ASSERT_NE(nullptr, font);
    ScriptingTextGenerator generator;
    Request r;
    Populate(generator, font, r);
    ASSERT_TRUE(generator.IsValid());
    const int vertices = generator.GetVertexCount();
    ASSERT_GT(vertices, 0);
    const Vector3f corner = generator.GetVertices()[4].position;

    Populate(generator, nullptr, r);
    EXPECT_FALSE(generator.IsValid());
    EXPECT_EQ(0, generator.GetVertexCount());
    EXPECT_EQ(0, generator.GetCharacterCount());
    ASSERT_EQ(static_cast<size_t>(vertices), generator.GetVertices().size());
    EXPECT_EQ(corner.x, generator.GetVertices()[4].position.x);
}
