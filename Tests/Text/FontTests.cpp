// The font asset: lookups through both tables, kerning pairs, and the stored
// form (current, old grid fonts, hostile values).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::Font;

namespace
{
// Builds a record with the fields the lookups use. The uv rectangle is left as constructed, and
// the quad has a fixed height of 10, so only the width tells records apart in the tests.
Font::CharacterInfo Record(unsigned int index, float width, int size = 0, unsigned int style = 0)
{
    Font::CharacterInfo info;
    info.index = index;
    info.width = width;
    info.vert = Rectf(0, 0, width, -10);
    info.size = size;
    info.style = style;
    return info;
}

// Writes a record through its own transfer and reads it into the font
// tolerantly, through the record's type tree, as data of another version is read.
template<class T>
void ReadStoredFont(T& stored, Font& font)
{
    // Holds the serialized fields alone, without names; the type tree built below supplies those.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        stored.Transfer(transfer);
        // The writer must be completed before the buffer is used, since both the reader's size and
        // its data come from it. ASSERT leaves only this helper, so after a failure the calling
        // test goes on with the font unread.
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    // The tree is generated from the stored struct and not from the font. The reader therefore
    // sees the names, types and version the struct declares, and has to match them with the font's
    // own fields.
    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(stored, "Base");
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    font.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

// A font of version 3 as old files hold it: a grid of cells instead of records.
struct StoredGridFont
{
    // The defaults describe a valid 16 x 16 grid font of version 3, so a test changes only the
    // fields it is about. Distances are in cells until the font awakes: a line spacing of 1 is one
    // cell.
    std::string name = "Grid";
    int asciiStartOffset = 0;
    float kerning = 1;
    float lineSpacing = 1;
    int spacing = 1;
    int padding = 0;
    int convertCase = 0;
    bool gridFont = true;
    int countX = 16;
    int countY = 16;
    std::vector<std::pair<int, float>> perCharacterKerning;
    float fontSize = 16;

    // The root carries the font's type name, as the root of a real stored font would.
    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version tells the reader to expect the old layout, with the grid counts and the
        // per-character kerning.
        transfer.SetVersion(3);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(kerning, "m_Kerning");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(spacing, "m_CharacterSpacing");
        transfer.Transfer(padding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(gridFont, "m_GridFont");
        // The bool takes one byte, so padding is needed before the next int. The bytes and the
        // tree both come from this function and so agree on where it is.
        transfer.Align();
        transfer.Transfer(countX, "m_FontCountX");
        transfer.Transfer(countY, "m_FontCountY");
        transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
        transfer.Transfer(fontSize, "m_FontSize");
    }
};

// Writes one font and reads the bytes into another with no type tree between them. Fields are
// matched by order alone, so this checks that the font's own reading and writing agree, unlike
// ReadStoredFont, which matches by name.
template<class Writer, class Reader>
void RoundTrip(Font& from, Font& to)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(bytes);
        Writer transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        from.VirtualRedirectTransfer(transfer);
        // On failure this returns from the helper only; the caller continues with the target font
        // as it was.
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    MemoryCacheReader cacher(bytes);
    Reader reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    to.VirtualRedirectTransfer(reader);
}
}  // namespace

TEST(Font, LookupsConvertCaseOffsetAndSize)
{
    TextScene scene;
    Font& font = *scene.MakeTextureFont();
    // In order: 'q', 'Q', U+00E9 and U+0141. Each has its own width, so the width returned tells
    // which record was found.
    font.GetCharacterRects() = {Record(113, 7), Record(81, 9), Record(233, 3), Record(321, 4)};
    // Lookups go through tables built from the list, so CacheRects has to follow each replacement
    // of the records.
    font.CacheRects();
    const struct
    {
        int convertCase;
        unsigned int code;
        // Mode 2 lowers and mode 1 raises ASCII letters, and 0 leaves codes alone: 'Q' in mode 2
        // becomes 113 and finds 7, 'q' in mode 1 becomes 81 and finds 9. U+0141 is a capital, yet
        // mode 2 still finds it under its own code.
        float width;
    } cases[] = {{2, 'Q', 7}, {2, 'q', 7}, {2, 233, 3}, {2, 321, 4}, {1, 'q', 9}, {1, 'Q', 9}, {0, 'Q', 9}, {0, 'q', 7}};
    for (const auto& row : cases)
    {
        font.SetConvertCase(row.convertCase);
        EXPECT_EQ(row.width, font.GetCharacterWidth(row.code)) << row.convertCase << " " << row.code;
    }
    // Offset 32: code 32 is entry 0, code 31 is index -1 (large as unsigned).
    font.SetConvertCase(0);
    font.SetAsciiStartOffset(32);
    font.GetCharacterRects() = {Record(0, 5)};
    font.CacheRects();
    // 32 - 32 is index 0, the only record left.
    EXPECT_EQ(5, font.GetCharacterWidth(32));
    EXPECT_EQ(0, font.GetCharacterWidth(31)) << "index -1 goes to the sorted table, which lacks it";
    font.SetKerningFactor(1.5f);
    // The factor multiplies the stored width: 5 x 1.5 = 7.5.
    EXPECT_EQ(7.5f, font.GetCharacterWidth(32));
    EXPECT_EQ(0, font.GetCharacterWidth(200)) << "absent codes stay 0 whatever the factor";
}

TEST(Font, TextureFontsRefuseSizeAndStyleOverrides)
{
    TextScene scene;
    Font& font = *scene.MakeTextureFont();
    // Set so that a request for 16 names the font's own size; its record is stored under size 0.
    font.SetFontSize(16);
    font.GetCharacterRects() = {Record('A', 10)};
    font.CacheRects();
    LogCapture log;
    EXPECT_EQ(10, font.GetCharacterWidth('A', 16, 0)) << "the font's own size is size 0";
    EXPECT_TRUE(log.Errors().empty());
    // The override is reported and then ignored: the width is still that of the font's own record,
    // not 0.
    EXPECT_EQ(10, font.GetCharacterWidth('A', 12, 0));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Font size and style overrides are only supported for dynamic fonts.", log.Errors()[0]);
}

TEST(Font, SortedRecordsKeepTheFirstAndSizesClampTo500)
{
    TextScene scene;
    Font& font = *scene.MakeTextureFont();
    // Only a dynamic font accepts a size override, and the lookups at 500 and 600 need one.
    font.SetConvertCase(Font::kDynamicFont);
    // Two pairs of duplicates, one at the font's own size and one at 500, because the two tables
    // settle duplicates differently. Code 300 lies outside the ASCII table, so it is found through
    // the sorted one.
    font.GetCharacterRects() = {Record('A', 1), Record('A', 2), Record('A', 3, 500), Record('A', 4, 500), Record(300, 5)};
    font.CacheRects();
    EXPECT_EQ(2, font.GetCharacterWidth('A')) << "the ASCII table holds the later record";
    EXPECT_EQ(3, font.GetCharacterWidth('A', 500, 0)) << "the sorted table keeps the earlier one";
    EXPECT_EQ(3, font.GetCharacterWidth('A', 600, 0)) << "600 is looked up as 500";
    EXPECT_EQ(5, font.GetCharacterWidth(300));
    EXPECT_TRUE(font.HasCharacterInTexture(300, 0, 0));
    EXPECT_FALSE(font.HasCharacterInTexture('B', 0, 0));
}

TEST(Font, KerningPairsThatShareLowBytesStayApart)
{
    TextScene scene;
    Font& font = *scene.MakeTextureFont();
    // U+0141 and 'A' share the low byte 0x41: the stored order sees one key.
    font.GetKerningValues().insert({{0x0141, 'V'}, -3.0f});
    // The two keys compare as equal, so this value is found again only if the container keeps both
    // entries and the lookup compares the whole codes.
    font.GetKerningValues().insert({{'A', 'V'}, -1.0f});
    float value = 0;
    ASSERT_TRUE(font.GetKerning('A', 'V', value));
    EXPECT_EQ(-1.0f, value);
    ASSERT_TRUE(font.GetKerning(0x0141, 'V', value));
    EXPECT_EQ(-3.0f, value);
    // 0x0241 has the low byte 0x41 too, so the search reaches the two stored pairs and must reject
    // both by their full codes.
    EXPECT_FALSE(font.GetKerning(0x0241, 'V', value)) << "a pair of the same range but not stored";
}

TEST(Font, StoredFormsKeepTextureRecordsAndDropDynamicOnes)
{
    TextScene scene;
    Font& texture = *scene.MakeTextureFont();
    // Size, style, last used frame and the flipped flag all differ from their defaults, so the
    // checks below can tell a field that was stored from one that was left out.
    Font::CharacterInfo record = Record('A', 12, 40, 2);
    // These fractions are powers of two or sums of them, hence exact in a float, and the
    // comparison after reading can be for equality.
    record.uv = Rectf(0.5f, 0.25f, 0.125f, -0.0625f);
    record.lastUsedInFrame = 9;
    record.flipped = true;
    texture.GetCharacterRects() = {record};
    texture.SetFontSize(15);
    Font& loaded = *scene.MakeTextureFont();
    RoundTrip<StreamedBinaryWrite<false>, StreamedBinaryRead<false>>(texture, loaded);
    ASSERT_EQ(1u, loaded.GetCharacterRects().size());
    const Font::CharacterInfo& back = loaded.GetCharacterRects()[0];
    EXPECT_EQ(record.uv, back.uv);
    EXPECT_EQ(record.vert, back.vert);
    EXPECT_EQ(12, back.width);
    EXPECT_TRUE(back.flipped);
    // Size, style and frame describe the use of a dynamic cache, so a texture font's record comes
    // back with zeros for them.
    EXPECT_EQ(0, back.size);
    EXPECT_EQ(0u, back.style);
    EXPECT_EQ(0, back.lastUsedInFrame);
    EXPECT_EQ(15, loaded.GetFontSize());

    Font& dynamic = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    dynamic.CacheFontForText(reinterpret_cast<const uint16_t*>(u"Hi"), 2, 16, 0, {});
    // Without a record to drop, the check for an empty list after loading would prove nothing.
    ASSERT_FALSE(dynamic.GetCharacterRects().empty());
    // The target starts as a texture font, so being dynamic afterwards can only come from the
    // bytes read.
    Font& reloaded = *scene.MakeTextureFont();
    RoundTrip<StreamedBinaryWrite<false>, StreamedBinaryRead<false>>(dynamic, reloaded);
    // Glyph records are dropped because they describe a texture that is filled again at run time;
    // the font data they are rendered from is kept.
    EXPECT_TRUE(reloaded.IsDynamic());
    EXPECT_TRUE(reloaded.GetCharacterRects().empty());
    EXPECT_EQ(dynamic.GetFontData().size(), reloaded.GetFontData().size());
}

TEST(Font, OldGridFontsBecomeRecordsAndConvertOnAwake)
{
    TextScene scene;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1));
    Font& font = *scene.MakeTextureFont();
    StoredGridFont stored;
    stored.fontSize = 15.9f;
    // A width for code 65 alone, in cells; the other characters keep the full cell.
    stored.perCharacterKerning = {{65, 0.5f}};
    ReadStoredFont(stored, font);
    EXPECT_EQ(15, font.GetFontSize()) << "a stored 15.9 is read as 15";
    ASSERT_EQ(256u, font.GetCharacterRects().size());
    // A negative scale holds the number of cells across until the font awakes. The pixel size of a
    // cell depends on the texture's width, which reading alone does not give.
    EXPECT_EQ(-16.0f, font.GetPixelScale());
    // With 16 columns, cell 17 is column 1 of row 1. Rows count from the top and v from the
    // bottom, so the cell's lower edge is at 1 - 2/16.
    const Font::CharacterInfo& cell17 = font.GetCharacterRects()[17];
    EXPECT_FLOAT_EQ(1.0f / 16, cell17.uv.x);
    EXPECT_FLOAT_EQ(1.0f - 2.0f / 16, cell17.uv.y);
    EXPECT_FLOAT_EQ(1.0f / 16, cell17.uv.width);
    EXPECT_FLOAT_EQ(1.0f / 16, cell17.uv.height);

    // The texture has to be set before the awake, which divides the 16 cells by its width: 16 /
    // 256 = 0.0625.
    font.SetTexture(PPtr<Texture>(texture));
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(0.0625f, font.GetPixelScale());
    // A cell is 256 / 16 = 16 pixels wide and high; the height is negative as in the quads of
    // other records.
    EXPECT_EQ(Rectf(0, 0, 16, -16), font.GetCharacterRects()[17].vert);
    EXPECT_FLOAT_EQ(16.0f, font.GetCharacterWidth(17));
    // The stored 0.5 cells become 0.5 x 16 = 8 pixels.
    EXPECT_FLOAT_EQ(8.0f, font.GetCharacterWidth(65)) << "the per-character width, times 16";
    EXPECT_FLOAT_EQ(16.0f, font.GetLineSpacing());
    // The test produced this texture itself, so it also destroys it.
    DestroySingleObject(texture);
}

TEST(Font, HostileStoredValuesAreBounded)
{
    TextScene scene;
    const struct
    {
        int countX, countY;
        size_t records;
        // 65536 x 65536 is 2^32, which does not fit 32 bits; it is cut to 65536 records with an
        // error. A count of zero or less gives no records and an error. 256 x 256 is exactly
        // 65536, the largest grid taken without one.
        size_t errors;
    } grids[] = {{65536, 65536, 65536, 1}, {-1, 16, 0, 1}, {16, 0, 0, 1}, {256, 256, 65536, 0}};
    // Each grid row also stores negative gaps: two more errors, and the defaults.
    const size_t gapErrors = 2;
    for (const auto& row : grids)
    {
        Font& font = *scene.MakeTextureFont();
        StoredGridFont stored;
        stored.countX = row.countX;
        stored.countY = row.countY;
        stored.padding = -5;
        stored.spacing = -3;
        LogCapture log;
        ReadStoredFont(stored, font);
        EXPECT_EQ(row.records, font.GetCharacterRects().size()) << row.countX << " x " << row.countY;
        // The count is exact, so a grid at the limit must add nothing to the two errors for the
        // gaps.
        EXPECT_EQ(row.errors + gapErrors, log.Errors().size()) << row.countX << " x " << row.countY;
        EXPECT_EQ(0, font.GetCharacterPadding());
        EXPECT_EQ(1, font.GetCharacterSpacing());
        // No texture: the grid keeps scale 1 rather than dividing by a width of 0.
        font.AwakeFromLoad(kDefaultAwakeFromLoad);
        // The comparison also fails for a scale that is not a number.
        EXPECT_GT(font.GetPixelScale(), 0.0f);
        EXPECT_TRUE(std::isfinite(font.GetLineSpacing()));
    }
}

// Stored values whose int arithmetic would overflow in the glyph cache or the
// lookups: each is replaced by its field's default with an error naming the
// field, and a dynamic font read with it still packs a sane glyph.
TEST(Font, StoredValuesOutOfRangeTakeTheirDefaults)
{
    TextScene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* field;
        float fontSize;
        // Each row spoils one field. A size of 3e8 fits an int, but the cell's 8 x size would be
        // 2.4e9, above 2147483647. The largest int itself rounds to 2147483648 as a float, one too
        // many. A padding of 2^30 overflows when doubled, and a code less INT_MIN overflows at
        // once.
        int padding, spacing, offset;
    } cases[] = {
        {"m_FontSize", nan, 0, 1, 0},
        {"m_FontSize", 1e30f, 0, 1, 0},
        {"m_FontSize", 3e8f, 0, 1, 0},
        {"m_FontSize", 2147483647.0f, 0, 1, 0},
        {"m_FontSize", -7.0f, 0, 1, 0},
        {"m_CharacterPadding", 16, 1 << 30, 1, 0},
        {"m_CharacterSpacing", 16, 0, INT_MAX, 0},
        {"m_AsciiStartOffset", 16, 0, 1, INT_MIN},
    };
    for (const auto& row : cases)
    {
        // The font starts with real font data. The stored struct has no such field, so the data
        // survives the read and a glyph can still be rendered.
        Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
        StoredGridFont stored;
        // Turns the grid conversion off: the same old layout then describes an ordinary dynamic
        // font.
        stored.gridFont = false;
        stored.convertCase = Font::kDynamicFont;
        stored.fontSize = row.fontSize;
        stored.padding = row.padding;
        stored.spacing = row.spacing;
        stored.asciiStartOffset = row.offset;
        LogCapture log;
        ReadStoredFont(stored, font);
        // Exactly one error shows that the bad field was reported and the sound ones beside it
        // were not.
        ASSERT_EQ(1u, log.Errors().size()) << row.field;
        EXPECT_NE(std::string::npos, log.Errors()[0].find(row.field)) << log.Errors()[0];
        const bool sizeCase = std::string(row.field) == "m_FontSize";
        // A rejected size becomes 0. In the other rows the stored 16 is valid and has to remain.
        EXPECT_EQ(sizeCase ? 0 : 16, font.GetFontSize()) << row.field;
        EXPECT_EQ(0, font.GetCharacterPadding()) << row.field;
        EXPECT_EQ(1, font.GetCharacterSpacing()) << row.field;
        EXPECT_EQ(0, font.GetAsciiStartOffset()) << row.field;

        // Lays the texture out again with the values just read, where a bad size, padding or
        // spacing would first enter the arithmetic.
        ASSERT_TRUE(font.ResetCachedTexture()) << row.field;
        EXPECT_GT(font.GetPackingCellSize(), 0) << row.field;
        EXPECT_LE(font.GetPackingCellSize(), font.GetTexWidth()) << row.field;
        // The size is given as 16 because in the size rows the font's own is now 0.
        ASSERT_TRUE(font.CacheFontForText(reinterpret_cast<const uint16_t*>(u"W"), 1, 16, 0, {})) << row.field;
        Rectf vert, uv;
        bool flipped = false;
        font.GetCharacterRenderInfo('W', 16, 0, vert, uv, flipped);
        EXPECT_GT(vert.width, 0.0f) << row.field;
        // A generous limit for a glyph of 16 pixels: it catches widths distorted by overflow
        // without fixing the exact metric.
        EXPECT_LT(vert.width, 64.0f) << row.field;
        EXPECT_GT(uv.width, 0.0f) << row.field;
        EXPECT_LE(uv.x + uv.width, 1.0f) << row.field;
    }
}

// The stored distances and factors of a font as its record names them: a
// tolerant read finds them by name and leaves the font's other fields.
struct StoredMetrics
{
    // The defaults are valid, so a test that spoils one field gets errors about that one only.
    float kerning = 1;
    float lineSpacing = 20;
    std::map<std::pair<uint16_t, uint16_t>, float> kerningValues;
    float pixelScale = 0.1f;
    float ascent = 15;

    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 4 stores the pixel scale directly, where version 3 has grid counts.
        transfer.SetVersion(4);
        transfer.Transfer(kerning, "m_Kerning");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(kerningValues, "m_KerningValues");
        transfer.Transfer(pixelScale, "m_PixelScale");
        transfer.Align();
        transfer.Transfer(ascent, "m_Ascent");
    }
};

// A stored line spacing, advance factor, pair kerning or ascent that is
// negative, huge or not a number takes its default with an error naming the
// field, so the layout keeps non-negative line heights and finite vertices;
// values in range, a negative pair kerning among them, are kept.
TEST(Font, StoredSpacingAndKerningOutOfRangeTakeTheirDefaults)
{
    TextScene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* field;  // the error's field, or null for none
        float kerning, lineSpacing, pair, ascent;
        // Expected values for the whole row, so that a bad field is seen to leave its neighbours
        // alone. 3e38 is finite, but doubling it exceeds the float range. 1.6e-43 is above zero,
        // yet 30 divided by it is infinite. A spacing of exactly 0 is in range and kept.
        float expectedKerning, expectedLineSpacing, expectedPair, expectedAscent;
    } cases[] = {
        {nullptr, 1.5f, 20, -2, 15, 1.5f, 20, -2, 15},
        {"m_LineSpacing", 1, -20, -2, 15, 1, 0.1f, -2, 15},
        {"m_LineSpacing", 1, 3e38f, -2, 15, 1, 0.1f, -2, 15},
        {"m_LineSpacing", 1, nan, -2, 15, 1, 0.1f, -2, 15},
        // A grown line's size divides by the spacing.
        {"m_LineSpacing", 1, 1.6e-43f, -2, 15, 1, 0.1f, -2, 15},
        {nullptr, 1, 0, -2, 15, 1, 0, -2, 15},
        {"m_Kerning", 3e38f, 20, -2, 15, 1, 20, -2, 15},
        {"m_Kerning", -3, 20, -2, 15, 1, 20, -2, 15},
        {"m_Kerning", inf, 20, -2, 15, 1, 20, -2, 15},
        {"m_KerningValues", 1, 20, 3e38f, 15, 1, 20, 0, 15},
        {"m_KerningValues", 1, 20, -3e38f, 15, 1, 20, 0, 15},
        {"m_KerningValues", 1, 20, nan, 15, 1, 20, 0, 15},
        // The inline image's height: the default 0 is worked out again from the face.
        {"m_Ascent", 1, 20, -2, nan, 1, 20, -2, 0},
        {"m_Ascent", 1, 20, -2, 3e38f, 1, 20, -2, 0},
        {"m_Ascent", 1, 20, -2, -15, 1, 20, -2, 0},
    };
    for (const auto& row : cases)
    {
        const std::string what = row.field != nullptr ? row.field : "in range";
        Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
        StoredMetrics stored;
        stored.kerning = row.kerning;
        stored.lineSpacing = row.lineSpacing;
        // One pair is enough: the check below finds it even when its value was replaced, so a bad
        // value becomes 0 and the pair itself stays.
        stored.kerningValues[{'A', 'V'}] = row.pair;
        stored.ascent = row.ascent;
        LogCapture log;
        ReadStoredFont(stored, font);
        if (row.field == nullptr)
            EXPECT_TRUE(log.Errors().empty()) << what;
        else
        {
            ASSERT_EQ(1u, log.Errors().size()) << what;
            EXPECT_NE(std::string::npos, log.Errors()[0].find(row.field)) << log.Errors()[0];
        }
        EXPECT_EQ(row.expectedKerning, font.GetKerningFactor()) << what;
        // Where a value was not a number the expected one is the default, so comparing for
        // equality is sound: NaN is not equal even to itself.
        EXPECT_EQ(row.expectedLineSpacing, font.GetLineSpacing()) << what;
        float pair = 0;
        ASSERT_TRUE(font.GetKerning('A', 'V', pair)) << what;
        EXPECT_EQ(row.expectedPair, pair) << what;
        EXPECT_EQ(row.expectedAscent, font.GetAscent()) << what;

        // Kerned pairs on lines, an empty line, and lines grown by larger
        // text and by an inline image.
        UTF16String text("AVAVAVAV\n\nAVAV\n<size=30>AV</size>\nA<quad width=2 height=1>V");
        dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
        // Four vertices for each text unit and four more. The generator writes into this array, so
        // it is sized before the generator is given its address.
        vertices.resize_initialized(4 * text.length + 4);
        TextRenderingPrivate::NativeTextGenerator generator(text, &font, ColorRGBA32(255, 255, 255, 255), 16, 1.0f,
                                                            Vector2f(1e6f, 1e6f), true, 0, 1.0f, 0, 4, true, 1.0f, false, true, &vertices);
        // The glyphs are cached before the generator runs, so their records exist when the lines
        // are laid out.
        ASSERT_TRUE(font.CacheFontForText(text.text, text.length, 16, 0, {})) << what;
        generator.Setup();
        generator.ProcessString();
        // A height that is not a number fails this comparison too, so it covers more than the
        // sign.
        for (float height : generator.GetLineHeights())
            EXPECT_GE(height, 0.0f) << what;
        // Only the vertices the generator reports are checked; the rest of the array was merely
        // initialized.
        for (int i = 0; i < generator.GetVertexCount(); ++i)
        {
            EXPECT_TRUE(std::isfinite(vertices[i].position.x)) << what << " vertex " << i;
            EXPECT_TRUE(std::isfinite(vertices[i].position.y)) << what << " vertex " << i;
        }
    }
}

// A negative stored pixel scale is a grid font's cell count, which the awake
// divides the font's distances by: one that is no count of at least one cell
// takes the default scale with an error, and the distances stay finite.
TEST(Font, StoredPixelScalesThatAreNoGridTakeTheDefault)
{
    TextScene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float stored, expected;
        // -1.6e-41 is negative but so close to 0 that 20 divided by it is infinite; -0.5 is less
        // than one cell, and -1e9 is far too many. The positive 0.0625 is an ordinary scale and is
        // kept.
        bool error;
    } cases[] = {{-1.6e-41f, 0.1f, true}, {-0.5f, 0.1f, true}, {nan, 0.1f, true}, {-1e9f, 0.1f, true}, {0.0625f, 0.0625f, false}};
    for (const auto& row : cases)
    {
        Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
        StoredMetrics stored;
        stored.pixelScale = row.stored;
        LogCapture log;
        ReadStoredFont(stored, font);
        EXPECT_EQ(row.error ? 1u : 0u, log.Errors().size()) << row.stored;
        EXPECT_EQ(row.expected, font.GetPixelScale()) << row.stored;
        // The awake does the division, so finite distances are checked after it and not just after
        // the read.
        font.AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(std::isfinite(font.GetLineSpacing())) << row.stored;
    }
    // A whole count of cells converts as a grid: 16 cells over the 256-pixel glyph texture.
    Font& grid = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    StoredMetrics stored;
    // Negative and whole, so it is read as 16 cells and converted on awake to 16 / 256 = 0.0625.
    stored.pixelScale = -16;
    LogCapture log;
    ReadStoredFont(stored, grid);
    EXPECT_TRUE(log.Errors().empty());
    grid.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0.0625f, grid.GetPixelScale());
}

// A texture font's stored records as the record's field list names them.
struct StoredRecord
{
    // The defaults form a sound record; the tests give each one its index and spoil single fields.
    unsigned int index = 0;
    Rectf uv = Rectf(0, 0, 0.25f, 0.25f);
    Rectf vert = Rectf(0, 0, 10, -12);
    float width = 11;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        // The flag is a single byte, so each record is padded to keep the next one in the array
        // aligned.
        transfer.Align();
    }
};
// A font reduced to its case mode and its records. Mode 0 is that of a texture font, for which
// stored records are kept.
struct StoredRecords
{
    int convertCase = 0;
    std::vector<StoredRecord> records;

    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(records, "m_CharacterRects");
    }
};

// A texture font's record whose quad, advance or texture rectangle holds a
// value that is not a number or huge becomes an empty record, with one error
// for them all; the sound records are kept and the layout stays finite.
TEST(Font, StoredRecordsOutOfRangeBecomeEmpty)
{
    TextScene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Font& font = *scene.MakeTextureFont();
    StoredRecords stored;
    // Record 0 stays sound, and records 1 to 4 each get one bad value in a different field, so
    // each field's check is needed to reach the count of 4.
    stored.records.resize(5);
    for (unsigned int i = 0; i < 5; ++i)
        stored.records[i].index = 'A' + i;
    stored.records[1].vert.x = nan;
    stored.records[2].width = 3e38f;
    stored.records[3].uv.height = -1e30f;
    stored.records[4].vert.height = -3e38f;
    LogCapture log;
    ReadStoredFont(stored, font);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_NE(std::string::npos, log.Errors()[0].find("\"m_CharacterRects\" holds 4 records")) << log.Errors()[0];
    // Rejected records are emptied in place rather than removed, so the list keeps its length and
    // order.
    ASSERT_EQ(5u, font.GetCharacterRects().size());
    EXPECT_EQ(Rectf(0, 0, 10, -12), font.GetCharacterRects()[0].vert);
    EXPECT_EQ(11.0f, font.GetCharacterRects()[0].width);
    for (size_t i = 1; i < 5; ++i)
    {
        // The whole quad and the advance are cleared even when only the texture rectangle was bad,
        // as in record 3.
        EXPECT_EQ(Rectf(0, 0, 0, 0), font.GetCharacterRects()[i].vert) << i;
        EXPECT_EQ(0.0f, font.GetCharacterRects()[i].width) << i;
    }

    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The second line is reversed, so the one sound glyph is laid out both before the empty ones
    // and after them.
    UTF16String text("ABCDE\nEDCBA");
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    vertices.resize_initialized(4 * text.length + 4);
    TextRenderingPrivate::NativeTextGenerator generator(text, &font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f, Vector2f(1e6f, 1e6f), true, 0,
                                                        1.0f, 0, 4, true, 1.0f, false, true, &vertices);
    generator.Setup();
    generator.ProcessString();
    // Without this the loop below could pass on a layout that made no vertices.
    ASSERT_GT(generator.GetVertexCount(), 0);
    for (int i = 0; i < generator.GetVertexCount(); ++i)
    {
        EXPECT_TRUE(std::isfinite(vertices[i].position.x)) << "vertex " << i;
        EXPECT_TRUE(std::isfinite(vertices[i].position.y)) << "vertex " << i;
    }
}

// A stored texture font with records, kerning and names, and a dynamic one
// with its font data, each corrupted by seeded byte changes and cuts, read
// into a live font (so a read replaces data its faces use), awoken and asked
// for glyphs. Under the address sanitizer this holds every read and every
// face to the bytes it has.
TEST(Font, CorruptStoredFontsAreReadWithinTheirBytes)
{
    TextScene scene;
    Font& textureFont = *scene.MakeTextureFont();
    // Covers the different kinds of record: plain ASCII, one with a size and style, and one
    // outside ASCII.
    textureFont.GetCharacterRects() = {Record('A', 12), Record('B', 9, 20, 1), Record(0x4E2D, 30)};
    textureFont.GetKerningValues().insert({{'A', 'B'}, -1.5f});
    Font& dynamicFont = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    std::string fontBytes;
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansPath, fontBytes));
    // The seed is fixed, so each run corrupts the same bytes and a failing round can be repeated.
    uint32_t seed = 12345;
    const auto next = [&seed]() {
        // A linear congruential generator that relies on unsigned arithmetic wrapping at 2^32. The
        // lowest bits of such a sequence repeat after a short period, so the shift drops them.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Corrupt data may well log errors; they are captured and not counted, since what matters is
    // that reading stays within the bytes.
    LogCapture log;
    for (Font* source : {&textureFont, &dynamicFont})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            MemoryCacheWriter cacher(bytes);
            StreamedBinaryWrite<false> transfer;
            transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
            source->VirtualRedirectTransfer(transfer);
            ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
        }
        // The dynamic font's data is most of its bytes: changes land in the
        // face's tables as often as in the fields around them.
        Font& target = *scene.MakeDynamicFontFromBytes(fontBytes, 16);
        // All rounds read into the same font, so whatever one corrupt read leaves behind is what
        // the next one has to replace.
        for (int round = 0; round < 60; ++round)
        {
            // Each round starts from the intact bytes, so changes do not pile up until nothing but
            // the first field is reached.
            dynamic_array<uint8_t> corrupt(bytes);
            for (int change = 0; change < 8; ++change)
                corrupt[next() % corrupt.size()] = static_cast<uint8_t>(next());
            // Every third round also cuts the data, to a length from 0 to one less than the full
            // size, so the end can fall inside a field or before the first.
            if (round % 3 == 0)
                corrupt.resize_uninitialized(next() % corrupt.size());
            MemoryCacheReader cacher(corrupt);
            // This reader takes the fields in order with no type tree, so array lengths come
            // straight from the bytes, and a changed one can ask for more than is left.
            StreamedBinaryRead<false> reader;
            reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, corrupt.size());
            target.VirtualRedirectTransfer(reader);
            reader.GetCachedReader().End();
            target.AwakeFromLoad(kDefaultAwakeFromLoad);
            // The result is ignored because a damaged face may fail to give glyphs. The style runs
            // through 0 to 3 with the rounds, and the size of 0 makes the cache use the size just
            // read.
            target.CacheFontForText(reinterpret_cast<const uint16_t*>(u"AB\u4E2Dz"), 4, 0, static_cast<unsigned int>(round & 3), {});
            EXPECT_TRUE(std::isfinite(target.GetPixelScale()));
        }
    }
}

TEST(Font, NamesAreOnlyForDynamicFonts)
{
    TextScene scene;
    Font& font = *scene.MakeTextureFont();
    {
        LogCapture log;
        font.SetFontNames({"Arial"});
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ("Font.names can only be set for dynamic fonts.", log.Errors()[0]);
        // The refused call must leave the list unchanged besides logging.
        EXPECT_TRUE(font.GetFontNames().empty());
    }

    Font& dynamic = *scene.MakeTextureFont();
    // Makes the font dynamic with no names given to it, the state the awake has to repair.
    dynamic.SetConvertCase(Font::kDynamicFont);
    LogCapture awake;
    dynamic.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The number of errors is left open, and only the first is compared, because this font has no
    // font data either.
    ASSERT_FALSE(awake.Errors().empty());
    EXPECT_EQ("Font does not contain font names!", awake.Errors()[0]);
    // The awake supplies a default name, so a dynamic font does not stay without one.
    ASSERT_EQ(1u, dynamic.GetFontNames().size());
    EXPECT_EQ("Arial", dynamic.GetFontNames()[0]);
}
