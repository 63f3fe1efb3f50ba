/*
 * Checks the layout of a property sheet, where entries are grouped by type while their values lie
 * in a byte buffer in the order they were added. Because of that, an entry's index may change as
 * others arrive, but its value offset does not. Later tests cover the vectors kept beside each
 * texture, binding a render target by ID, and copying a sheet.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shading/PropertySheet.h"

using Rizuzev::FastPropertyName;
using Rizuzev::PropertySheet;

namespace
{
    FastPropertyName SheetName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    Vector4f VectorAt(const PropertySheet& sheet, const char* name)
    {
        const int offset = sheet.FindValueOffset(PropertySheet::kVector, SheetName(name));
        EXPECT_GE(offset, 0) << name;
        // EXPECT_GE does not leave the helper, so a missing name must not be read at offset -1.
        // The -9 vector matches no expected value, which makes the caller's comparison fail too.
        return offset >= 0 ? *sheet.GetValueAt<Vector4f>(offset) : Vector4f(-9, -9, -9, -9);
    }
}

TEST(PropertySheet, TypesKeepTheirRangesAndValuesKeepTheirOffsets)
{
    PropertySheet sheet(kMemShader);
    sheet.SetFloat(SheetName("_SheetA"), 1.0f);
    sheet.SetVector(SheetName("_SheetV"), Vector4f(1, 2, 3, 4));
    sheet.SetFloat(SheetName("_SheetB"), 2.0f);
    ASSERT_EQ(sheet.GetPropertyCount(), 3);
    EXPECT_EQ(sheet.GetPropertyName(0), SheetName("_SheetA"));
    EXPECT_EQ(sheet.GetPropertyName(1), SheetName("_SheetB"));
    // Both floats come before the vector, although _SheetB was added after it. Its value still
    // went to the end of the buffer: _SheetA at byte 0, the vector at 4 to 19, _SheetB at 20.
    EXPECT_EQ(sheet.GetTypeBegin(PropertySheet::kVector), 2);
    EXPECT_EQ(sheet.GetValueOffset(0), 0);
    EXPECT_EQ(sheet.GetValueOffset(2), 4);
    EXPECT_EQ(sheet.GetValueOffset(1), 20);

    // Overwriting does not add; adding more leaves every offset in place.
    sheet.SetFloat(SheetName("_SheetA"), 5.0f);
    EXPECT_EQ(sheet.GetValueSize(), 24u);
    Matrix4x4f m;
    m.SetIdentity();
    sheet.SetMatrix(SheetName("_SheetM"), m);
    sheet.SetComputeBuffer(SheetName("_SheetBuf"), ComputeBufferID(7));
    EXPECT_EQ(sheet.FindValueOffset(PropertySheet::kFloat, SheetName("_SheetB")), 20);
    EXPECT_EQ(*sheet.GetValueAt<float>(0), 5.0f);
    EXPECT_EQ(sheet.FindValueOffset(PropertySheet::kMatrix, SheetName("_SheetM")), 24);
    // The matrix takes 64 bytes from offset 24, so the buffer ID follows at 88.
    EXPECT_EQ(sheet.GetValueAt<ComputeBufferID>(88)->m_ID, 7u);
    EXPECT_EQ(sheet.GetTypeEnd(PropertySheet::kComputeBuffer), 5);
    // A name is looked up within its type only.
    EXPECT_EQ(sheet.FindValueOffset(PropertySheet::kVector, SheetName("_SheetA")), -1);
}

TEST(PropertySheet, TexturePropertiesComeWithTheirThreeVectors)
{
    PropertySheet sheet(kMemShader);
    PropertySheet::TextureProperty* property = sheet.GetOrCreateTextureProperty(SheetName("_SheetTex"));
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    // The three vectors hold indices 0 to 2 and the texture comes after them, since the vector
    // range precedes the texture range.
    EXPECT_EQ(sheet.FindPropertyIndex(SheetName("_SheetTex")), 3);
    EXPECT_EQ(VectorAt(sheet, "_SheetTex_ST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(VectorAt(sheet, "_SheetTex_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(VectorAt(sheet, "_SheetTex_HDR"), Vector4f(1, 0.01f, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sheet.GetPropertyFlags(i), PropertySheet::kTextureAux);
    EXPECT_EQ(property->texEnv->m_Owner, &sheet);
    EXPECT_EQ(property->texEnv->m_RequiredDimension, kTexDimAny);
    // A second request returns the existing property instead of adding another four entries.
    EXPECT_EQ(sheet.GetOrCreateTextureProperty(SheetName("_SheetTex")), property);
}

TEST(PropertySheet, RenderTargetsBindByIDWithTexelSizeAndUVScale)
{
    PropertySheet sheet(kMemShader);
    sheet.SetTextureScale(SheetName("_SheetRT"), 2.0f, 3.0f);
    sheet.SetRectTextureID(SheetName("_SheetRT"), TextureID(42), 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 0.25f);
    const PropertySheet::TextureProperty* property = sheet.GetOrCreateTextureProperty(SheetName("_SheetRT"));
    EXPECT_EQ(property->texEnv->m_BoundTextureID, TextureID(42));
    EXPECT_EQ(property->texEnv->m_Dimension, kTexDim2D);
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    // The stored scale is multiplied by the UV scale of the target: 2 * 0.5 = 1 and 3 * 0.25 =
    // 0.75.
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_ST"), Vector4f(1.0f, 0.75f, 0, 0));
    // Unbinding with a UV scale of 1 brings back the scale of 2 and 3, so the sheet must keep it
    // apart from the product it writes to _ST.
    sheet.SetRectTextureID(SheetName("_SheetRT"), TextureID(), 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_ST"), Vector4f(2.0f, 3.0f, 0, 0));
}

TEST(PropertySheet, CopiesOwnTheirTextureEnvironments)
{
    PropertySheet* source = VEZOD_NEW(PropertySheet, kMemShader)(kMemShader);
    source->SetRectTextureID(SheetName("_SheetCopy"), TextureID(5), 4, 4, 0.25f, 0.25f, 1, 1);
    source->SetFloat(SheetName("_SheetCopyF"), 3.0f);
    PropertySheet copy(kMemShader, *source);
    const PropertySheet::TextureProperty* mine = copy.GetOrCreateTextureProperty(SheetName("_SheetCopy"));
    const PropertySheet::TextureProperty* theirs = source->GetOrCreateTextureProperty(SheetName("_SheetCopy"));
    EXPECT_NE(mine->texEnv, theirs->texEnv);
    // The owner must be the copy, because the source is released below while the copy is still in
    // use.
    EXPECT_EQ(mine->texEnv->m_Owner, &copy);
    EXPECT_EQ(mine->texEnv->m_BoundTextureID, TextureID(5));
    source->Release();   // the copy stands alone
    EXPECT_EQ(*copy.GetValueAt<float>(copy.FindValueOffset(PropertySheet::kFloat, SheetName("_SheetCopyF"))), 3.0f);
    // Five entries are counted: one float, three vectors and one texture.
    EXPECT_EQ(copy.GetMemoryUsage(), 100 + 5 * 4 + 5 * 4 + copy.GetValueSize() + 5);
}
