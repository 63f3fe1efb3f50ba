/*
 * Checks how a MaterialPropertyBlock keeps named shader values as a list of entries beside one
 * flat float buffer, each entry holding the offset of its values in that buffer. The tests add,
 * replace, append and look up through the block's methods, then read the raw entries and buffer to
 * confirm the layout. Texture IDs share the float buffer, so their bits must come through
 * unchanged. The colour test also needs a colour space source, which its fixture registers before
 * the test body and clears after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Tests/Support/LogCapture.h"

using Rizuzev::FastPropertyName;

namespace
{
    // Called afresh for adding and for finding, so the tests rely on equal text giving an equal
    // name.
    FastPropertyName BlockName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }
}

TEST(MaterialPropertyBlock, EntriesPackTheirFloatsInOrder)
{
    MaterialPropertyBlock block;
    block.AddPropertyFloat(BlockName("_BlockF"), 2.0f);
    block.AddPropertyVector(BlockName("_BlockV"), Vector4f(1, 2, 3, 4));
    block.AddPropertyTexture(BlockName("_BlockT"), kTexDimCUBE, TextureID(0x7F800001u));   // a NaN pattern survives
    Matrix4x4f m;
    m.SetIdentity();
    block.AddPropertyMatrix(BlockName("_BlockM"), m);
    ASSERT_EQ(block.GetPropertyCount(), 4u);
    // A texture takes one float slot like a plain float, and the matrix takes 16: 22 floats in
    // all.
    EXPECT_EQ(block.GetBufferSize(), 1u + 4u + 1u + 16u);
    // The texture follows one float and one vector, so its slot is 1 + 4 = 5.
    EXPECT_EQ(block.GetPropertiesBegin()[2].m_ValueOffset, 5u);
    EXPECT_EQ(block.GetPropertiesBegin()[2].m_TexDim, kTexDimCUBE);
    EXPECT_EQ(block.FindTexture(BlockName("_BlockT")), TextureID(0x7F800001u));
    // Asking for a texture under a float's name gives the default ID, not the float's bits.
    EXPECT_EQ(block.FindTexture(BlockName("_BlockF")), TextureID());
    ASSERT_NE(block.Find(BlockName("_BlockV"), 1, 4), nullptr);
    EXPECT_EQ(block.Find(BlockName("_BlockV"), 1, 4)[2], 3.0f);
    // The shape is part of the lookup: the name exists as 1 by 4, so asking for 4 by 4 finds
    // nothing.
    EXPECT_EQ(block.Find(BlockName("_BlockV"), 4, 4), nullptr);
    EXPECT_EQ(block.GetPropertyIndex(BlockName("_BlockM")), 3);
}

TEST(MaterialPropertyBlock, AViewOverCallerStorageCopiesBeforeGrowing)
{
    // One entry over one float. Both arrays belong to the test, and the view reads them in place
    // until it has to grow.
    MaterialPropertyBlock::Property entries[1] = {{BlockName("_BlockView").index, 1, 1, 0, 0, 1, 0}};
    float values[1] = {7.0f};
    MaterialPropertyBlock view(entries, 1, values, 1);
    EXPECT_EQ(view.GetBufferBegin(), values);
    // The array has room for a single float, so this second value forces the view into storage of
    // its own.
    view.AddPropertyFloat(BlockName("_BlockMore"), 8.0f);
    EXPECT_NE(view.GetBufferBegin(), values);
    // The earlier value moved along with the copy, and the caller's array keeps its content.
    EXPECT_EQ(view.Find(BlockName("_BlockView"), 1, 1)[0], 7.0f);
    EXPECT_EQ(values[0], 7.0f);
}

namespace
{
    // A source whose colour space the test can switch while it is registered.
    struct BlockColorSpace : ColorSpaceSource
    {
        int space = kGammaColorSpace;
        int GetDesiredColorSpace() const override { return space; }
        bool DeviceHasSRGBReadWrite() const override { return true; }
    };

    class MaterialPropertyBlockSpace : public ::testing::Test
    {
    protected:
        // The source is registered by address, so it has to be cleared while m_Space is still
        // alive; TearDown runs before the fixture is destroyed.
        void SetUp() override { SetColorSpaceSource(&m_Space); }
        void TearDown() override { ClearColorSpaceSource(&m_Space); }
        BlockColorSpace m_Space;
    };
}

TEST(MaterialPropertyBlock, ReplaceOverwritesTheFirstEntryOrAddsOne)
{
    MaterialPropertyBlock block;
    const FastPropertyName v = BlockName("_ReplV"), f = BlockName("_ReplF"), t = BlockName("_ReplT");
    block.AddPropertyVector(v, Vector4f(1, 2, 3, 4));
    block.AddPropertyVector(v, Vector4f(5, 6, 7, 8));    // a twin: never found
    block.ReplacePropertyVector(v, Vector4f(9, 9, 9, 9));
    ASSERT_EQ(block.GetPropertyCount(), 2u);
    EXPECT_EQ(block.FindVector(v)[0], 9.0f);
    // The buffer is now 9 9 9 9 5 6 7 8: only the first entry was written, and the twin starts at
    // float 4.
    EXPECT_EQ(block.GetBufferBegin()[4], 5.0f);

    // A new name gets an entry of the replaced shape.
    block.ReplacePropertyVector(BlockName("_ReplNew"), Vector4f(1, 1, 1, 1));
    ASSERT_NE(block.FindVector(BlockName("_ReplNew")), nullptr);
    EXPECT_EQ(block.GetPropertiesBegin()[2].m_Cols, 4);

    // One component of a new entry, the others zero; then the same entry again.
    block.ReplacePartialFloatProperty(f, 3.0f, 4, 2);
    ASSERT_NE(block.FindVector(f), nullptr);
    EXPECT_EQ(Vector4f(block.FindVector(f)), Vector4f(0, 0, 3, 0));
    block.ReplacePartialFloatProperty(f, 7.0f, 4, 0);
    EXPECT_EQ(Vector4f(block.FindVector(f)), Vector4f(7, 0, 3, 0));

    // A texture keeps its slot and takes the new dimension; FindFloat sees it too.
    block.ReplacePropertyTexture(t, kTexDim2D, TextureID(11));
    block.ReplacePropertyTexture(t, kTexDim3D, TextureID(12));
    EXPECT_EQ(block.FindTexture(t), TextureID(12));
    EXPECT_EQ(block.GetPropertiesBegin()[block.GetPropertyIndex(t)].m_TexDim, kTexDim3D);
    EXPECT_NE(block.FindFloat(t), nullptr);
    block.AddPropertyFloat(BlockName("_ReplPlain"), 1.0f);
    // A plain float has the same shape as a texture entry, so FindTexture must go by more than the
    // shape.
    EXPECT_EQ(block.FindTexture(BlockName("_ReplPlain")), TextureID());
}

TEST(MaterialPropertyBlock, ReplaceOfAnotherShapeLogsAndChangesNothing)
{
    MaterialPropertyBlock block;
    const FastPropertyName v = BlockName("_ShapeV");
    block.AddPropertyVector(v, Vector4f(1, 2, 3, 4));
    Matrix4x4f m;
    m.SetIdentity();
    // The stored entry is 1 by 4. Each call brings another shape: one float, a 4 by 4 matrix, a
    // texture, and one component of a three-component entry.
    const std::vector<std::function<void()>> replaces = {
        [&] { block.ReplacePropertyFloat(v, 5.0f); },
        [&] { block.ReplacePropertyMatrix(v, m); },
        [&] { block.ReplacePropertyTexture(v, kTexDim2D, TextureID(3)); },
        [&] { block.ReplacePartialFloatProperty(v, 5.0f, 3, 0); },
    };
    for (size_t i = 0; i < replaces.size(); ++i)
    {
        // A new capture for each call, so that the count of one error belongs to this call alone.
        LogCapture log;
        replaces[i]();
        ASSERT_EQ(log.Errors().size(), 1u) << "replace " << i;
        EXPECT_TRUE(log.Contains("The material property is different from already stored property.")) << i;
        EXPECT_EQ(block.GetPropertyCount(), 1u) << i;
        EXPECT_EQ(block.GetBufferSize(), 4u) << i;
        EXPECT_EQ(Vector4f(block.FindVector(v)), Vector4f(1, 2, 3, 4)) << i;
    }
    // A component outside the entry is refused before anything is written.
    LogCapture log;
    // Components of a four-float entry run from 0 to 3, so 4 is refused. The next call asks for
    // five components under a new name, and that must not leave an entry behind.
    block.ReplacePartialFloatProperty(v, 5.0f, 4, 4);
    block.ReplacePartialFloatProperty(BlockName("_ShapeNew"), 5.0f, 5, 0);
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(block.GetBufferSize(), 4u);
}

TEST_F(MaterialPropertyBlockSpace, ColoursConvertAtTheDoorButNeverTheirAlpha)
{
    const FastPropertyName c = BlockName("_SpaceC"), p = BlockName("_SpaceP");
    struct Case { int space; float stored; };
    // In linear space 0.5 is stored as ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.2140; in gamma space
    // it is stored as given.
    const Case cases[] = {{kGammaColorSpace, 0.5f}, {kLinearColorSpace, 0.2140411f}};
    for (const Case& k : cases)
    {
        m_Space.space = k.space;
        // A new block for each space: values are converted when written, so those of the previous
        // round would be in the wrong space.
        MaterialPropertyBlock block;
        block.AddPropertyColor(c, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        const float* stored = block.FindVector(c);
        ASSERT_NE(stored, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(stored[i], k.stored, 1e-4f) << "space " << k.space << " channel " << i;
        EXPECT_EQ(stored[3], 0.5f);
        ColorRGBAf back;
        ASSERT_TRUE(block.GetColor(c, back));
        // GetColor converts back to the space the caller used; the tolerance is wider because the
        // value has been through both conversions.
        EXPECT_NEAR(back.r, 0.5f, 1e-3f);
        EXPECT_NEAR(back.b, 0.5f, 1e-3f);
        EXPECT_EQ(back.a, 0.5f);

        block.ReplacePropertyColor(c, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f));
        EXPECT_NEAR(block.FindVector(c)[1], k.stored, 1e-4f);
        EXPECT_EQ(block.FindVector(c)[3], 0.25f);

        // One channel at a time, as animation drives it: alpha stays as given.
        block.ReplacePartialFloatColorProperty(p, 0.5f, 4, 1);
        // Component 3 is the alpha, so it skips the conversion, and channel 1 from the call before
        // keeps its value.
        block.ReplacePartialFloatColorProperty(p, 0.5f, 4, 3);
        EXPECT_NEAR(block.FindVector(p)[1], k.stored, 1e-4f);
        EXPECT_EQ(block.FindVector(p)[3], 0.5f);
        ASSERT_TRUE(block.GetColor(p, back));
        EXPECT_EQ(back.a, 0.5f);
        EXPECT_FALSE(block.GetColor(BlockName("_SpaceMissing"), back));
    }
}

TEST(MaterialPropertyBlock, TheHashCoversValuesOnlyAndEqualBlocksAreConfirmedByEntries)
{
    MaterialPropertyBlock empty;
    EXPECT_EQ(empty.ComputeHash(), MaterialPropertyBlock::GetZeroHash());
    const float one = 1.0f;
    EXPECT_NE(MurmurHash2A(&one, 4, 0x9747b28c), MaterialPropertyBlock::GetZeroHash());

    MaterialPropertyBlock a, b;
    a.AddPropertyVector(BlockName("_HashA"), Vector4f(1, 2, 3, 4));
    b.AddPropertyVector(BlockName("_HashB"), Vector4f(1, 2, 3, 4));
    const float raw[4] = {1, 2, 3, 4};
    // The hash runs over the 16 bytes of the value buffer and nothing else, so the name has no
    // part in it.
    EXPECT_EQ(a.ComputeHash(), MurmurHash2A(raw, sizeof(raw), 0x9747b28c));
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    EXPECT_EQ(a.GetHash(), b.GetHash());
    // Equal hashes are not enough to treat two blocks as equal: the values match here but the
    // names differ.
    EXPECT_FALSE(a.SameEntries(b));
    MaterialPropertyBlock a2;
    a2.AddPropertyVector(BlockName("_HashA"), Vector4f(1, 2, 3, 4));
    EXPECT_TRUE(a.SameEntries(a2));

    a.Clear();
    EXPECT_EQ(a.GetPropertyCount(), 0u);
    EXPECT_EQ(a.GetBufferSize(), 0u);
    EXPECT_EQ(a.GetHash(), MaterialPropertyBlock::GetZeroHash());
    // This sets the stored hash without looking at the entries; the block still holds its vector.
    b.ComputeZeroHash();
    EXPECT_EQ(b.GetHash(), MaterialPropertyBlock::GetZeroHash());
}

TEST(MaterialPropertyBlock, AppendMovesTheOtherBlocksOffsets)
{
    MaterialPropertyBlock block, other;
    block.AddPropertyFloat(BlockName("_AppF"), 1.0f);
    other.AddPropertyVector(BlockName("_AppV"), Vector4f(2, 3, 4, 5));
    other.AddPropertyTexture(BlockName("_AppT"), kTexDim2D, TextureID(0x7FC00001u));
    const uint32_t hash = block.ComputeHash();
    block.Append(other);
    ASSERT_EQ(block.GetPropertyCount(), 3u);
    // The other block's offsets 0 and 4 each move up by the one float already here, to 1 and 5.
    EXPECT_EQ(block.GetPropertiesBegin()[1].m_ValueOffset, 1u);
    EXPECT_EQ(block.GetPropertiesBegin()[2].m_ValueOffset, 5u);
    EXPECT_EQ(Vector4f(block.FindVector(BlockName("_AppV"))), Vector4f(2, 3, 4, 5));
    EXPECT_EQ(block.FindTexture(BlockName("_AppT")), TextureID(0x7FC00001u));
    // Append leaves the stored hash as it was, so it no longer describes the values until
    // ComputeHash runs again.
    EXPECT_EQ(block.GetHash(), hash);

    // Appending a block to itself doubles it.
    block.Append(block);
    ASSERT_EQ(block.GetPropertyCount(), 6u);
    // The block held 1 + 4 + 1 = 6 floats, so the second copy of the texture sits 6 past the first
    // one's offset 5.
    EXPECT_EQ(block.GetPropertiesBegin()[5].m_ValueOffset, 6u + 5u);
    EXPECT_EQ(block.GetBufferBegin()[6], 1.0f);
}
