// Textures bound to property sheets: the auxiliary vectors a bound texture
// fills, the placement a saved texture entry brings, unbinding, and the two
// errors of a texture whose dimension the property does not take.
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

using Rizuzev::FastPropertyName;
using Rizuzev::PropertySheet;

namespace
{
// Binds textures to property sheets and reads back what the sheet stored: the texture environment
// and the vectors kept under the property's name with the suffixes _TexelSize, _HDR and _ST. The
// helpers turn text into property names and reach those values, so the tests can compare them
// after each bind, rebind and unbind. The decode vector depends on the project's colour space at
// the time of the bind, so the tests set that first.
class SheetTextureBindingTest : public TextureClassTest
{
protected:
    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }
    // A missing vector records a failure and returns -9 in each component, which no test expects,
    // instead of reading at a negative offset.
    static Vector4f VectorAt(const PropertySheet& sheet, const char* name)
    {
        const int offset = sheet.FindValueOffset(PropertySheet::kVector, Name(name));
        EXPECT_GE(offset, 0) << name;
        return offset >= 0 ? *sheet.GetValueAt<Vector4f>(offset) : Vector4f(-9, -9, -9, -9);
    }
    // Creates the property if the sheet lacks it, so a test can declare a required dimension
    // before a texture is set.
    static Rizuzev::TexEnv& Env(PropertySheet& sheet, const char* name)
    {
        return *sheet.GetOrCreateTextureProperty(Name(name))->texEnv;
    }
};
}  // namespace

TEST_F(SheetTextureBindingTest, ATextureFillsItsTexelSizeAndDecodeVectorsAndNoneResetsThem)
{
    SetLinear(true);
    Texture2D* texture = MakeFilled(32, 16, kTexFormatRGBA32);
    texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    texture->UploadTexture(false);
    PropertySheet sheet(kMemShader);
    // The scale is set before the texture, so the bind has an existing placement that it must
    // leave alone.
    sheet.SetTextureScale(Name("_Bound"), 2.0f, 3.0f);
    sheet.SetTexture(Name("_Bound"), texture);
    EXPECT_EQ(texture->GetTextureID(), Env(sheet, "_Bound").m_BoundTextureID);
    EXPECT_EQ(Vector4f(1.0f / 32, 1.0f / 16, 32, 16), VectorAt(sheet, "_Bound_TexelSize"));
    EXPECT_EQ(GetTextureDecodeValues(texture->GetUsageMode(), kTexColorSpaceSRGB), VectorAt(sheet, "_Bound_HDR"));
    EXPECT_EQ(Vector4f(2, 3, 0, 0), VectorAt(sheet, "_Bound_ST"));   // the placement stays
    // The environment keeps the offset of its placement vector, which has to match where the sheet
    // finds _ST by name.
    EXPECT_EQ(sheet.FindValueOffset(PropertySheet::kVector, Name("_Bound_ST")), Env(sheet, "_Bound").m_ScaleOffsetLink);

    // In gamma space the stored colour space does not count.
    SetLinear(false);
    // Binding the same texture again refills the decode vector under the new colour space.
    sheet.SetTexture(Name("_Bound"), texture);
    EXPECT_EQ(GetTextureDecodeValues(texture->GetUsageMode(), kTexColorSpaceLinear), VectorAt(sheet, "_Bound_HDR"));

    sheet.SetTexture(Name("_Bound"), nullptr);
    EXPECT_FALSE(Env(sheet, "_Bound").m_TextureID.IsValid());
    // Without a texture the size vector becomes four ones, not zeros.
    EXPECT_EQ(Vector4f(1, 1, 1, 1), VectorAt(sheet, "_Bound_TexelSize"));
    EXPECT_EQ(GetTextureDecodeValues(kTexUsageDefault, kTexColorSpaceLinear), VectorAt(sheet, "_Bound_HDR"));
    EXPECT_EQ(Vector4f(2, 3, 0, 0), VectorAt(sheet, "_Bound_ST"));
}

TEST_F(SheetTextureBindingTest, PlacementSetsScaleAndOffsetWithTheTexture)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatRGBA32);
    texture->UploadTexture(false);
    PropertySheet sheet(kMemShader);
    // The y scale is near 1 but x is 2, so the pair is stored unrounded. 1.0000005 is a few float
    // steps above 1 and so a different float.
    sheet.SetTextureWithPlacement(Name("_Placed"), texture, Vector2f(2.0f, 1.0000005f), Vector2f(0.25f, 0.5f));
    EXPECT_EQ(Vector4f(2.0f, 1.0000005f, 0.25f, 0.5f), VectorAt(sheet, "_Placed_ST"));
    EXPECT_EQ(Vector4f(0.125f, 0.125f, 8, 8), VectorAt(sheet, "_Placed_TexelSize"));
    // Near-unit scales and near-zero offsets snap only as pairs.
    sheet.SetTextureWithPlacement(Name("_Placed"), nullptr, Vector2f(1.0000005f, 1.0f), Vector2f(0.0000005f, 0.0f));
    // Here both scales are within the tolerance of 1 and both offsets within that of 0, so each
    // pair becomes exact.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), VectorAt(sheet, "_Placed_ST"));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), VectorAt(sheet, "_Placed_TexelSize"));
}

TEST_F(SheetTextureBindingTest, ADimensionMismatchLogsTwoErrorsAndStaysBound)
{
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    cube->UploadTexture(true);
    PropertySheet sheet(kMemShader);
    // The required dimension has to be set before the bind, since the bind compares the texture
    // with it.
    Env(sheet, "_Declared2D").m_RequiredDimension = kTexDim2D;
    Env(sheet, "_DeclaredAny").m_RequiredDimension = kTexDimAny;
    {
        LogCapture log;
        sheet.SetTexture(Name("_Declared2D"), cube);
        // One error comes without the property's name and one with it, in this order.
        EXPECT_EQ((std::vector<std::string>{"Error assigning cubemap texture to 2D texture property: Dimensions must match",
                                            "Error assigning cubemap texture to 2D texture property '_Declared2D': Dimensions must match"}),
                  log.Errors());
        // The mismatch is reported but does not stop the bind: the environment takes the cube's ID
        // and dimension.
        EXPECT_EQ(cube->GetTextureID(), Env(sheet, "_Declared2D").m_BoundTextureID);
        EXPECT_EQ(kTexDimCUBE, Env(sheet, "_Declared2D").m_Dimension);
    }
    {
        LogCapture log;
        sheet.SetTextureWithPlacement(Name("_Declared2D"), cube, Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_EQ(2u, log.Errors().size());
        sheet.SetTexture(Name("_DeclaredAny"), cube);
        // The count stays at 2, so a property that takes any dimension adds no error.
        EXPECT_EQ(2u, log.Errors().size());
    }
}
