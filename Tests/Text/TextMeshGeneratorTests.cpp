// The text mesh cache: keys, the collection by frame, and cursor queries.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Fixes the arguments the tests do not vary, so two requests differ only in what the caller
// passes. A size of 0 asks for no override of the font's size.
TextMeshGenerator* Request(Font& font, const char* text, ColorRGBA32 color = kWhite, TextAnchor anchor = kUpperLeft,
                           TextAlignment alignment = kLeft, int size = 0, bool pixelCorrect = true)
{
    return TextMeshGenerator::Get(UTF16String(text), &font, anchor, alignment, 0, 4, 1, true, pixelCorrect, color, 1, size, 0);
}

class TextMeshCache : public ::testing::Test
{
protected:
    // The cache is reached through static functions and is shared by the tests, which count its
    // entries from zero. Googletest calls this before the fixture's members are destroyed, so the
    // entries go while the scene still exists.
    void TearDown() override { TextMeshGenerator::Flush(); }
    TextScene m_Scene;
};
}  // namespace

TEST_F(TextMeshCache, IdenticalRequestsShareAnEntry)
{
    Font& font = *m_Scene.MakeDynamicFont(kDejaVuSansPath, 16);
    TextMeshGenerator* first = Request(font, "Hello");
    EXPECT_EQ(first, Request(font, "Hello"));
    EXPECT_NE(first, Request(font, "Hello", ColorRGBA32(255, 0, 0, 255))) << "colour is part of the key";
    EXPECT_NE(first, Request(font, "Hellp"));
    EXPECT_EQ(first, TextMeshGenerator::Get(UTF16String("Hello"), &font, kDontCare, kRight, 0, 4, 1, true, true, kWhite, 1, 0, 0))
        << "anchor 9 matches any anchor and alignment";
    // The first request, the red one and "Hellp" make three. The lookup with the wildcard anchor
    // found an existing entry and added none.
    EXPECT_EQ(3u, TextMeshGenerator::GetGenerators().size());
    ASSERT_NE(nullptr, first->GetMesh());
    // Six quads of four vertices: one for each of the five letters and one more.
    EXPECT_EQ(24u, first->GetMesh()->GetVertexCount());
    EXPECT_EQ(61, first->GetMesh()->GetHideFlags());

    // Automatic alignment is resolved from the anchor, so a right-hand anchor gives right
    // alignment.
    TextMeshGenerator* automatic = Request(font, "Auto", kWhite, kMiddleRight, kAuto);
    EXPECT_EQ(kRight, automatic->GetAlignment());
}

TEST_F(TextMeshCache, EntriesLiveFiveFramesAfterTheirLastUse)
{
    Font& font = *m_Scene.MakeDynamicFont(kDejaVuSansPath, 16);
    // Starts from a known frame so the numbers below hold: last used in frame 10, the entry
    // survives collection through frame 15, a distance of 5, and goes in frame 16.
    while (m_Scene.Frame() < 10)
        m_Scene.NextFrame();
    TextMeshGenerator* entry = Request(font, "kept");
    // The loop must not request the text again, since that would count as a use and extend the
    // entry's life.
    for (int frame = 11; frame <= 15; ++frame)
    {
        m_Scene.NextFrame();
        TextMeshGenerator::GarbageCollect();
        ASSERT_EQ(1u, TextMeshGenerator::GetGenerators().size()) << "frame " << frame;
    }
    EXPECT_EQ(entry, TextMeshGenerator::GetGenerators()[0]);
    m_Scene.NextFrame();
    TextMeshGenerator::GarbageCollect();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty()) << "destroyed in frame 16";
}

TEST_F(TextMeshCache, StaticFontsDropOverridesWithOneWarning)
{
    Font& font = *m_Scene.MakeTextureFont();
    // Capturing starts after the font is made, so the count covers only what the requests log.
    LogCapture log;
    TextMeshGenerator* first = Request(font, "x", kWhite, kUpperLeft, kLeft, 20);
    EXPECT_EQ(0, first->GetFontSize());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Font size and style overrides are only supported for dynamic fonts.", log.Entries()[0].message);
    // The dropped override leaves the same key as before, so the entry is found again, and the
    // warning count stays at 1.
    EXPECT_EQ(first, Request(font, "x", kWhite, kUpperLeft, kLeft, 20));
    EXPECT_EQ(1u, log.Entries().size());
}

TEST_F(TextMeshCache, CursorsAreClampedAndFoundByPosition)
{
    // A fixed-width font gives every letter the same 10-pixel advance, which the positions below
    // rely on.
    Font& font = *m_Scene.MakeDynamicFont(kDejaVuSansMonoPath, 16);
    TextMeshGenerator* entry = Request(font, "abc\nde");
    const Rectf box(100, 50, 200, 100);
    EXPECT_EQ(Vector2f(100, 50), entry->GetCursorPosition(box, -3));
    // The text has six characters, the line break included, so 6 is the cursor after the last one
    // and 99 is clamped to it. Likewise -3 above becomes 0, the box's top left corner.
    EXPECT_EQ(entry->GetCursorPosition(box, 6), entry->GetCursorPosition(box, 99));
    EXPECT_EQ(Vector2f(120, 50), entry->GetCursorPosition(box, 2)) << "10-pixel advances";
    // Character 4 is the "d" that opens the second line. Two pixels below the top of its cursor
    // lies within that line.
    const float second = entry->GetCursorPosition(box, 4).y + 2;
    EXPECT_EQ(4, entry->GetCursorIndexAtPosition(box, Vector2f(10, second))) << "left of a line: its first character";
    EXPECT_EQ(6, entry->GetCursorIndexAtPosition(box, Vector2f(500, second))) << "right of its end: after its last";
    EXPECT_EQ(1, entry->GetCursorIndexAtPosition(box, Vector2f(111, 52)));

    const struct
    {
        TextAnchor anchor;
        // The box spans x 100 to 300 and y 50 to 150, so the centre is at 200, the right edge at
        // 300, and a lower anchor puts the text's bottom at 150. Results are compared after
        // rounding to whole pixels, halves upward.
        Vector2f offset;
    } anchors[] = {{kUpperLeft, Vector2f(100, 50)}, {kUpperCenter, Vector2f(200, 50)}, {kMiddleRight, Vector2f(300, 50 + (100 - entry->GetRect().height) / 2)},
                   {kLowerLeft, Vector2f(100, 150 - entry->GetRect().height)}};
    for (const auto& row : anchors)
    {
        TextMeshGenerator* anchored = Request(font, "abc\nde", kWhite, row.anchor);
        EXPECT_EQ(Vector2f(std::floor(row.offset.x + 0.5f), std::floor(row.offset.y + 0.5f)), anchored->GetTextOffset(box)) << row.anchor;
    }
}

// Stored tab sizes of any value: NaN has no stops (the cursor stays, as for a
// tab under a pixel), a huge one ends at a far but finite stop.
TEST_F(TextMeshCache, TabSizesOfAnyValueGiveFiniteLayouts)
{
    Font& font = *m_Scene.MakeDynamicFont(kDejaVuSansPath, 16);
    auto width = [&](float tabSize) {
        TextMeshGenerator* entry =
            TextMeshGenerator::Get(UTF16String("a\tb"), &font, kUpperLeft, kLeft, 0, tabSize, 1, false, true, kWhite, 1, 0, 0);
        // A missing entry turns into -1, a width no real layout has, so the comparison with 0
        // below fails instead of a null pointer being read.
        return entry != nullptr ? entry->GetRect().width : -1.0f;
    };
    const float none = width(0), nan = width(std::nanf("")), four = width(4), huge = width(1e20f);
    EXPECT_GT(none, 0);
    EXPECT_EQ(none, nan);
    EXPECT_GT(four, none);
    // Needed beside the next check, because an infinite width would also be greater than 1e8.
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_GT(huge, 1e8f);
}
