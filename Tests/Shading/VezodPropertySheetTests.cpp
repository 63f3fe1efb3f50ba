/*
 * Tests a VezodPropertySheet on two sides: its streamed form, and its exchange of values with a
 * Rizuzev::PropertySheet. WriteSheet and ReadSheet pass a sheet through memory in either byte
 * order, and StoredBytes supplies the bytes to compare with or to read. The stream holds three
 * maps in turn, textures, floats and colours, each a count followed by names and values. The last
 * test carries one saved sheet through all its steps, so its later expectations depend on what the
 * earlier merges added.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Shading/VezodPropertySheet.h"
#include "Tests/Shading/StoredBytes.h"
#include "Tests/Support/LogCapture.h"

using Rizuzev::FastPropertyName;

namespace
{
    FastPropertyName SheetName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }


    // kSwap selects both the writer's type and the flag passed to Init, and the two have to agree.
    // The result is copied into a std::vector so that it compares directly with StoredBytes::data.
    template<bool kSwap>
    std::vector<uint8_t> WriteSheet(VezodPropertySheet& sheet)
    {
        dynamic_array<uint8_t> array(kMemTempAlloc);
        MemoryCacheWriter cacher(array);
        StreamedBinaryWrite<kSwap> writer;
        writer.Init(kSwap ? kTransferSwapBytes : kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        writer.Transfer(sheet, "m_SavedProperties");
        // Writing has to be completed before the array is copied, since bytes still held by the
        // cached writer would be missing from the result.
        writer.GetCachedWriter().CompleteWriting();
        return std::vector<uint8_t>(array.begin(), array.end());
    }

    // False when the reader ran out of data.
    template<bool kSwap>
    bool ReadSheet(VezodPropertySheet& sheet, const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign(bytes.begin(), bytes.end());
        MemoryCacheReader cacher(array);
        StreamedBinaryRead<kSwap> reader;
        // The reader is given exactly the array's range, so a count or an entry that runs past the
        // last byte shows up as out of bounds.
        reader.Init(kSwap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
        reader.Transfer(sheet, "m_SavedProperties");
        reader.GetCachedReader().End();
        // Running out of data is reported by this flag after the transfer, and the sheet keeps the
        // entries read up to then. The cut and oversized rows below depend on both.
        return !reader.GetCachedReader().IsOutOfBounds();
    }
}

// Names interned C, A, B are written A, B, C; a texture entry is written
// texture, scale, offset.
TEST(VezodPropertySheet, TheStreamedLayoutSortsByNameAndWritesTheTextureFirst)
{
    VezodPropertySheet sheet;
    sheet.m_Colors[SheetName("_LayoutC")] = ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f);
    sheet.m_Colors[SheetName("_LayoutA")] = ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f);
    sheet.m_Colors[SheetName("_LayoutB")] = ColorRGBAf(0.2f, 0.2f, 0.2f, 0.5f);
    VezodPropertySheet::VezodTexEnv texEnv;
    texEnv.m_Texture.SetInstanceID(1234);
    texEnv.m_Scale = Vector2f(2.0f, 3.0f);
    texEnv.m_Offset = Vector2f(0.5f, 0.25f);
    sheet.m_TexEnvs[SheetName("_LayoutTex")] = texEnv;
    sheet.m_Floats[SheetName("_LayoutF")] = 1.5f;

    StoredBytes expected;
    // The ten letters of _LayoutTex take a 4-byte count, 10 bytes and 2 zeros, 16 in all. The
    // texture reference follows as a 32-bit and a 64-bit integer, then the scale and the offset,
    // so this map takes 4 + 16 + 12 + 16 = 48 bytes.
    expected.Int(1).Text("_LayoutTex").Int(1234).Long(0).Float(2).Float(3).Float(0.5f).Float(0.25f);
    expected.Int(1).Text("_LayoutF").Float(1.5f);
    expected.Int(3);
    expected.Text("_LayoutA").Float(0.1f).Float(0.1f).Float(0.1f).Float(1);
    expected.Text("_LayoutB").Float(0.2f).Float(0.2f).Float(0.2f).Float(0.5f);
    expected.Text("_LayoutC").Float(0.3f).Float(0.3f).Float(0.3f).Float(1);
    EXPECT_EQ(expected.data, WriteSheet<false>(sheet));

    for (bool swapped : {false, true})
    {
        VezodPropertySheet back;
        back.m_Floats[SheetName("_LayoutStale")] = 9.0f;   // cleared by the read
        // The plain read starts from the bytes built by hand. The swapped one reads what
        // WriteSheet<true> produced, so it checks that the two sides agree and not the swapped
        // bytes themselves.
        ASSERT_TRUE(swapped ? ReadSheet<true>(back, WriteSheet<true>(sheet)) : ReadSheet<false>(back, expected.data));
        // The sizes are checked before the lookups because operator[] adds a missing name, which
        // would hide both a lost entry and a stale one.
        EXPECT_EQ(1u, back.m_Floats.size());
        EXPECT_EQ(1.5f, back.m_Floats[SheetName("_LayoutF")]);
        ASSERT_EQ(3u, back.m_Colors.size());
        EXPECT_EQ(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.5f), back.m_Colors[SheetName("_LayoutB")]);
        const VezodPropertySheet::VezodTexEnv& t = back.m_TexEnvs[SheetName("_LayoutTex")];
        EXPECT_EQ(1234, t.m_Texture.GetInstanceID());
        EXPECT_EQ(Vector2f(2, 3), t.m_Scale);
        EXPECT_EQ(Vector2f(0.5f, 0.25f), t.m_Offset);
    }
}

// Counts from a file: zero or negative read as empty maps and the next map is
// still read; a count larger than the data stops at its end; duplicates keep
// the first value.
TEST(VezodPropertySheet, CountsFromAFileNeverReadPastTheData)
{
    struct Case
    {
        const char* what;
        StoredBytes bytes;
        bool inBounds;
        size_t floats, colors;
        float firstFloat;
    };
    // After the count of -5 the next integer must be taken as the colour count, 1, or _CountC
    // would not be found. The huge count is followed by one 16-byte entry and then nothing, so
    // that float is kept and the colours stay empty. In the cut row the name is whole but its
    // value is missing, and no entry may be added for it.
    const Case cases[] = {
        {"negative float count", StoredBytes().Int(0).Int(-5).Int(1).Text("_CountC").Float(1).Float(1).Float(1).Float(1), true, 0, 1, 0},
        {"minimum int count", StoredBytes().Int(INT32_MIN).Int(0).Int(0), true, 0, 0, 0},
        {"duplicate float names", StoredBytes().Int(0).Int(2).Text("_CountF").Float(4).Text("_CountF").Float(5).Int(0), true, 1, 0, 4},
        {"huge count, one entry", StoredBytes().Int(0).Int(0x7FFFFFFF).Text("_CountF").Float(6), false, 1, 0, 6},
        {"cut inside an entry", StoredBytes().Int(0).Int(1).Text("_CountF"), false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A capture for each row, so that a message logged for one cannot satisfy the check of the
        // next.
        LogCapture log;
        VezodPropertySheet sheet;
        EXPECT_EQ(c.inBounds, ReadSheet<false>(sheet, c.bytes.data)) << c.what;
        EXPECT_EQ(!c.inBounds, log.Contains("reads past its data")) << c.what;
        EXPECT_TRUE(sheet.m_TexEnvs.empty()) << c.what;
        EXPECT_EQ(c.floats, sheet.m_Floats.size()) << c.what;
        EXPECT_EQ(c.colors, sheet.m_Colors.size()) << c.what;
        // An empty map has no first entry to look at.
        if (c.floats != 0)
        {
            EXPECT_EQ(c.firstFloat, sheet.m_Floats.begin()->second) << c.what;
        }
    }
}

namespace
{
    // A colour space source whose answer the test changes through space. The device always reports
    // sRGB support, so the desired space is the only thing that differs between the cases.
    struct SheetColorSpace : ColorSpaceSource
    {
        int space = kGammaColorSpace;
        int GetDesiredColorSpace() const override { return space; }
        bool DeviceHasSRGBReadWrite() const override { return true; }
    };
}

TEST(VezodPropertySheet, ShaderDefaultsFillOnlyWhatIsMissingAndSavedValuesReachTheSheetLinearised)
{
    Rizuzev::PropertySheet defaults(kMemTempAlloc);
    defaults.SetFloat(SheetName("_DefF"), 0.5f);
    defaults.SetFloat(SheetName("_DefKept"), 0.25f);
    defaults.SetVector(SheetName("_DefC"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    defaults.GetOrCreateTextureProperty(SheetName("_DefTex"));
    defaults.SetTextureScale(SheetName("_DefTex"), 2.0f, 4.0f);

    VezodPropertySheet saved;
    saved.m_Floats[SheetName("_DefKept")] = 0.75f;
    saved.m_Floats[SheetName("_DefUndeclared")] = 3.0f;
    // The result tells whether anything was added. The first call brings in _DefF, _DefC and
    // _DefTex; the second finds every name present and returns false. _DefKept keeps its saved
    // 0.75 over the default 0.25.
    EXPECT_TRUE(saved.AddNewRizuzevProps(defaults));
    EXPECT_FALSE(saved.AddNewRizuzevProps(defaults));
    EXPECT_EQ(0.75f, saved.m_Floats[SheetName("_DefKept")]);
    EXPECT_EQ(0.5f, saved.m_Floats[SheetName("_DefF")]);
    // The texture's auxiliary vectors are not colours.
    ASSERT_EQ(1u, saved.m_Colors.size());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), saved.m_Colors.begin()->second);
    ASSERT_EQ(1u, saved.m_TexEnvs.size());
    EXPECT_EQ(Vector2f(2, 4), saved.m_TexEnvs.begin()->second.m_Scale);
    EXPECT_EQ(0, saved.m_TexEnvs.begin()->second.m_Texture.GetInstanceID());

    // Marked properties go to linear space in a linear project, alpha excepted.
    SheetColorSpace space;
    // The source is registered by pointer to a local, so it must be cleared before this test
    // returns. Keep ASSERT out of the lines up to ClearColorSpaceSource: its early return would
    // leave the pointer dangling.
    SetColorSpaceSource(&space);
    struct Case { int space; float f, rgb; };
    // 0.5 on the sRGB curve is ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.21404.
    const Case cases[] = {{kGammaColorSpace, 0.5f, 0.5f}, {kLinearColorSpace, 0.2140411f, 0.2140411f}};
    for (const Case& c : cases)
    {
        space.space = c.space;
        // A new copy of the defaults for each case, because both the gamma marks and the assigned
        // values change the sheet.
        Rizuzev::PropertySheet sheet(kMemTempAlloc, defaults);
        for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        {
            // _DefKept is left unmarked, so its 0.75 must arrive unchanged in both colour spaces.
            if (sheet.GetPropertyName(i) == SheetName("_DefF") || sheet.GetPropertyName(i) == SheetName("_DefC"))
                sheet.MarkPropertyGammaSpace(i);
        }
        saved.m_TexEnvs.begin()->second.m_Offset = Vector2f(0.5f, 0.125f);
        // _DefUndeclared is in the saved floats but not in the defaults, so assigning it would
        // raise this count.
        const int before = sheet.GetPropertyCount();
        saved.AssignDefinedPropertiesTo(sheet);
        EXPECT_EQ(before, sheet.GetPropertyCount()) << "undeclared names are skipped";
        const int f = sheet.FindValueOffset(Rizuzev::PropertySheet::kFloat, SheetName("_DefF"));
        EXPECT_NEAR(c.f, *sheet.GetValueAt<float>(f), 1e-5f);
        const int kept = sheet.FindValueOffset(Rizuzev::PropertySheet::kFloat, SheetName("_DefKept"));
        EXPECT_EQ(0.75f, *sheet.GetValueAt<float>(kept));
        const Vector4f& v = *sheet.GetValueAt<Vector4f>(sheet.FindValueOffset(Rizuzev::PropertySheet::kVector, SheetName("_DefC")));
        EXPECT_NEAR(c.rgb, v.x, 1e-5f);
        EXPECT_NEAR(c.rgb, v.z, 1e-5f);
        EXPECT_EQ(0.5f, v.w);
        const int t = sheet.FindValueOffset(Rizuzev::PropertySheet::kTexture, SheetName("_DefTex"));
        const Rizuzev::PropertySheet::TextureProperty& texture = *sheet.GetValueAt<Rizuzev::PropertySheet::TextureProperty>(t);
        // Scale and offset share one vector: x and y hold the scale 2, 4 that came from the
        // defaults, z and w the offset set on the saved entry above.
        EXPECT_EQ(Vector4f(2, 4, 0.5f, 0.125f), texture.texEnv->m_ScaleOffset);
        EXPECT_EQ(TextureID(), texture.texEnv->m_TextureID);
    }
    ClearColorSpaceSource(&space);

    VezodPropertySheet other;
    other.m_Floats[SheetName("_DefF")] = 9.0f;
    other.m_Floats[SheetName("_DefOther")] = 8.0f;
    // Merging another saved sheet follows the same rule as merging shader defaults: the 0.5
    // already held for _DefF wins over 9, while _DefOther is new and makes the result true.
    EXPECT_TRUE(saved.AddNewSerializedProps(other));
    EXPECT_EQ(0.5f, saved.m_Floats[SheetName("_DefF")]);
    EXPECT_EQ(8.0f, saved.m_Floats[SheetName("_DefOther")]);
}
