// Rich-text markup: which strings carry valid markup, what each tag holds, and
// how the stack applies it.
#include <gtest/gtest.h>

#include "Runtime/Text/TextFormatting.h"

using namespace TextRenderingPrivate;

namespace
{
std::vector<TextFormatChange> Parse(const char* text)
{
    // Plain text and invalid markup both leave this vector empty, so callers tell valid markup by
    // its size.
    std::vector<TextFormatChange> changes;
    GetFormatString(UTF16String(text), changes);
    return changes;
}

bool SameColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

TEST(TextFormatting, ValidAndInvalidMarkup)
{
    const struct
    {
        const char* text;
        // An opening and a closing tag count one change each, so two nested pairs give 4. A quad
        // gives 2 on its own. One bad tag voids the whole string: the valid bold pair before <x=1>
        // still yields 0.
        size_t changes;  // 0: plain text
    } cases[] = {
        {"<b>x</b>", 2},         {"<B>x</b>", 2},           {"<b><i>x</i></b>", 4},    {"<b><i>x</b></i>", 0}, {"a < b", 0},
        {"<bold>x</bold>", 0},   {"</b>", 0},               {"<b>x", 0},               {"<quad>", 2},          {"</quad>", 0},
        {"<b>x</b><x=1>", 0},    {"<width=3>", 0},          {"<color=red>x</color>", 2}, {"<size=0>x</size>", 2}, {"<b", 0},
        {"<color=red x", 0},     {"<material=2>m</material>", 2}, {"<quad size=20 x=0.1>t", 2}, {"", 0},       {"<", 0},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.changes, Parse(row.text).size()) << row.text;
}

TEST(TextFormatting, TagValuesAndSpans)
{
    const struct
    {
        const char* text;
        // Eight hex digits carry alpha last, so 80 gives 128; six digits and names are opaque. An
        // unknown name, or one with a space before it, gives white, but the tag still counts as
        // valid markup.
        ColorRGBA32 color;
    } colors[] = {{"<color=#FF000080>A</color>", ColorRGBA32(255, 0, 0, 128)},
                  {"<color=red>A</color>", ColorRGBA32(255, 0, 0, 255)},
                  {"<COLOR=Red>A</color>", ColorRGBA32(255, 0, 0, 255)},
                  {"<color=nonsense>x</color>", ColorRGBA32(255, 255, 255, 255)},
                  {"<color='#00ff00'>x</color>", ColorRGBA32(0, 255, 0, 255)},
                  {"<color= red>x</color>", ColorRGBA32(255, 255, 255, 255)}};
    for (const auto& row : colors)
    {
        std::vector<TextFormatChange> changes = Parse(row.text);
        // This has to be an assertion that stops the test, since the lines below index both
        // changes.
        ASSERT_EQ(2u, changes.size()) << row.text;
        EXPECT_EQ(kFormatColor, changes[0].flags);
        EXPECT_TRUE(SameColor(row.color, changes[0].format.color)) << row.text;
        EXPECT_EQ(kFormatPop | kFormatColor, changes[1].flags);
    }
    // Positions count units of the source text, tags included: x is 0, the opening tag covers 1 to
    // 3, A is 4, and the closing tag starts at 5 and is 4 long.
    std::vector<TextFormatChange> bold = Parse("x<b>A</b>");
    ASSERT_EQ(2u, bold.size());
    EXPECT_EQ(1, bold[0].startPosition);
    EXPECT_EQ(3, bold[0].skipCharacters);
    EXPECT_EQ(5, bold[1].startPosition);
    EXPECT_EQ(4, bold[1].skipCharacters);

    std::vector<TextFormatChange> quad = Parse("<quad material=1 size=20 x=0.1 y=0.2 width=0.5 height=0.25>");
    ASSERT_EQ(2u, quad.size());
    // Material and size are flagged because the tag names them. The rectangle has no flag of its
    // own and comes with the image flag.
    EXPECT_EQ(kFormatImage | kFormatMaterial | kFormatSize, quad[0].flags);
    EXPECT_EQ(1, quad[0].format.material);
    EXPECT_EQ(20, quad[0].format.size);
    EXPECT_FLOAT_EQ(0.1f, quad[0].format.imageRect[0]);
    EXPECT_FLOAT_EQ(0.2f, quad[0].format.imageRect[1]);
    EXPECT_FLOAT_EQ(0.5f, quad[0].format.imageRect[2]);
    EXPECT_FLOAT_EQ(0.25f, quad[0].format.imageRect[3]);
    EXPECT_EQ(0, quad[1].skipCharacters) << "a quad closes itself";
    // A quad the string's end cuts off spans what remains, not a unit past it.
    std::vector<TextFormatChange> cut = Parse("ab<quad size=5");
    ASSERT_EQ(2u, cut.size());
    EXPECT_EQ(2, cut[0].startPosition);
    // The string is 14 units long and the tag starts at 2, which leaves 12.
    EXPECT_EQ(12, cut[0].skipCharacters);
    std::vector<TextFormatChange> plainQuad = Parse("<quad>");
    ASSERT_EQ(2u, plainQuad.size());
    // Attributes left out fall back to defaults: material 0 and a rectangle width of 1.
    EXPECT_EQ(0, plainQuad[0].format.material);
    EXPECT_FLOAT_EQ(1.0f, plainQuad[0].format.imageRect[2]);
}

TEST(TextFormatting, ParametersStripMatchingQuotesOnly)
{
    const struct
    {
        const char* text;
        const char* value;
        // With this set the value ends at the first space, so "=a b>" gives "a" instead of "a b".
        // Quotes are stripped only as a matching pair around some text: an empty pair stays as two
        // quote characters, and so does a mismatched one. Without an equals sign the value is
        // empty.
        bool stopAtSpace;
    } cases[] = {{"='red'>", "red", false}, {"=\"\">", "\"\"", false}, {"=>", "", false}, {"=a b>", "a b", false},
                 {"=a b>", "a", true},      {"x", "", false},        {"='a\">", "'a\"", false}};
    for (const auto& row : cases)
    {
        // Declared inside the loop so that each row starts at its first unit, whatever the call
        // does with the variable.
        int position = 0;
        EXPECT_EQ(row.value, GetParameter(UTF16String(row.text), position, row.stopAtSpace)) << row.text;
    }
}

TEST(TextFormatting, TheStackPushesKindsAndPopsBackToTheBase)
{
    FormatStack stack(TextFormat::Base(16, 0, ColorRGBA32(10, 20, 30, 255)));
    std::vector<TextFormatChange> changes = Parse("<b><color=blue><size=30><i>x</i></size></color></b>");
    ASSERT_EQ(8u, changes.size());
    // The first four changes are the opening tags and the last four the closing ones, so the stack
    // is examined once at its deepest and once after everything is popped.
    for (int i = 0; i < 4; ++i)
        stack.PushFormat(changes[i]);
    // Bold and italic combine into style 3, so an inner style tag adds to the outer one. Size and
    // colour are replaced instead.
    EXPECT_EQ(3, stack.Current().style);
    EXPECT_EQ(30, stack.Current().size);
    EXPECT_TRUE(SameColor(ColorRGBA32(0, 0, 255, 255), stack.Current().color));
    for (int i = 4; i < 8; ++i)
        stack.PushFormat(changes[i]);
    // One entry remains after balanced pops: the base, with its own size and colour.
    EXPECT_EQ(1u, stack.Depth());
    EXPECT_EQ(16, stack.Current().size);
    EXPECT_TRUE(SameColor(ColorRGBA32(10, 20, 30, 255), stack.Current().color));
}
