/*
 * Checks how a property block packs values of mixed types into one float buffer and finds them
 * again by name. The first test builds a block by adding entries and reads back offsets and
 * values. The second starts on arrays owned by the caller and makes the block outgrow them.
 */
#include <gtest/gtest.h>

#include "Runtime/Shading/MaterialPropertyBlock.h"

using Rizuzev::FastPropertyName;

namespace
{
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
    // Offsets follow the order of adding: the float sits at 0, the vector at 1 to 4, the texture
    // at 5 and the matrix at 6 to 21.
    EXPECT_EQ(block.GetBufferSize(), 1u + 4u + 1u + 16u);
    EXPECT_EQ(block.GetPropertiesBegin()[2].m_ValueOffset, 5u);
    EXPECT_EQ(block.GetPropertiesBegin()[2].m_TexDim, kTexDimCUBE);
    EXPECT_EQ(block.FindTexture(BlockName("_BlockT")), TextureID(0x7F800001u));
    EXPECT_EQ(block.FindTexture(BlockName("_BlockF")), TextureID());
    ASSERT_NE(block.Find(BlockName("_BlockV"), 1, 4), nullptr);
    EXPECT_EQ(block.Find(BlockName("_BlockV"), 1, 4)[2], 3.0f);
    // The shape must match too: the vector is stored as 1 by 4, so asking for 4 by 4 gives null.
    EXPECT_EQ(block.Find(BlockName("_BlockV"), 4, 4), nullptr);
    EXPECT_EQ(block.GetPropertyIndex(BlockName("_BlockM")), 3);
}

TEST(MaterialPropertyBlock, AViewOverCallerStorageCopiesBeforeGrowing)
{
    MaterialPropertyBlock::Property entries[1] = {{BlockName("_BlockView").index, 1, 1, 0, 0, 1, 0}};
    float values[1] = {7.0f};
    MaterialPropertyBlock view(entries, 1, values, 1);
    EXPECT_EQ(view.GetBufferBegin(), values);
    view.AddPropertyFloat(BlockName("_BlockMore"), 8.0f);
    EXPECT_NE(view.GetBufferBegin(), values);
    EXPECT_EQ(view.Find(BlockName("_BlockView"), 1, 1)[0], 7.0f);
    EXPECT_EQ(values[0], 7.0f);
}
