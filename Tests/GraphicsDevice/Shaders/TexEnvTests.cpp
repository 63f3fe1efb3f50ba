/*
 * Checks the texture environment, which holds a texture with its scale, offset and required
 * dimension. SetTextureInfo settles the bound texture at assignment, and with no texture given it
 * falls back to the one its name stands for, either in the global sheet or among the built-ins.
 * PrepareData then copies the result into a GfxTextureParam and fills in a default texture if
 * nothing is bound. The fixture swaps in known default textures, so a returned ID tells which slot
 * it came from.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/DefaultTextures.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

using Rizuzev::FastPropertyName;
using Rizuzev::PropertySheet;
using Rizuzev::TexEnv;

namespace
{
    FastPropertyName EnvName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    // Keeps the default-texture table and the global sheet's entries it adds from
    // leaking into other tests.
    class TexEnvTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            MakeDevice();
            for (int d = 0; d < 6; ++d)
                m_SavedDefaults[d] = builtintex::gDefaultTextures[d];
            // The cube slot gets a different ID from the 2D and any slots, so a default taken for
            // the wrong dimension is noticed.
            builtintex::gDefaultTextures[kTexDim2D] = TextureID(200);
            builtintex::gDefaultTextures[kTexDimCUBE] = TextureID(204);
            builtintex::gDefaultTextures[kTexDimAny] = TextureID(200);
        }
        void TearDown() override
        {
            for (int d = 0; d < 6; ++d)
                builtintex::gDefaultTextures[d] = m_SavedDefaults[d];
            GfxDeviceTest::TearDown();
        }

        TextureID m_SavedDefaults[6];
    };
}

TEST(TexEnv, ScaleAndOffsetSnapOnlyWhenBothComponentsAreClose)
{
    TexEnv env;
    // The scale is 0.0000005 away from 1, close enough to become exactly 1 because y is close as
    // well. With y at 2 in the next call, the same x is stored unchanged.
    env.SetTextureScale(1.0000005f, 1.0f);
    EXPECT_EQ(env.m_ScaleOffset, Vector4f(1, 1, 0, 0));
    env.SetTextureScale(1.0000005f, 2.0f);
    EXPECT_EQ(env.m_ScaleOffset.x, 1.0000005f);
    // Offsets follow the same rule around 0: with y at 0.5 the tiny x is kept, and with both tiny
    // they become exactly 0.
    env.SetTextureOffset(0.0000005f, 0.5f);
    EXPECT_EQ(env.m_ScaleOffset.z, 0.0000005f);
    env.SetTextureOffset(0.0000005f, -0.0000005f);
    EXPECT_EQ(env.m_ScaleOffset.z, 0.0f);
    EXPECT_EQ(env.m_ScaleOffset.w, 0.0f);
}

TEST(TexEnv, CopiesHaveNoOwnerAndNoLink)
{
    PropertySheet sheet(kMemShader);
    sheet.SetRectTextureID(EnvName("_EnvCopy"), TextureID(3), 8, 8, 0.125f, 0.125f, 1, 1);
    // The copy keeps the bound texture but drops the tie to the sheet that owns the original.
    TexEnv copy(*sheet.GetOrCreateTextureProperty(EnvName("_EnvCopy"))->texEnv);
    EXPECT_EQ(copy.m_Owner, nullptr);
    EXPECT_EQ(copy.m_ScaleOffsetLink, -1);
    EXPECT_EQ(copy.m_BoundTextureID, TextureID(3));
    copy.TextureUVScaleChanged(0.5f, 0.5f);   // updates no sheet
    // Setting a texture on a sheet also creates a vector with _ST added to the name. It must still
    // hold the neutral (1, 1, 0, 0) after the copy's change.
    const int st = sheet.FindValueOffset(PropertySheet::kVector, EnvName("_EnvCopy_ST"));
    EXPECT_EQ(*sheet.GetValueAt<Vector4f>(st), Vector4f(1, 1, 0, 0));
}

TEST_F(TexEnvTest, NoTextureFallsBackToTheGlobalTextureOfItsNameWhenAssigned)
{
    // The fallback reads the shared pass context, so the texture has to be placed in that sheet
    // and not in a local one.
    PropertySheet& global = Rizuzev::g_SharedPassContext->GetProperties();
    global.SetRectTextureID(EnvName("_EnvGlobalTex"), TextureID(77), 4, 4, 0.25f, 0.25f, 1, 1);
    TexEnv named;
    named.m_Name = EnvName("_EnvGlobalTex").index;
    named.m_RequiredDimension = kTexDim2D;
    // The null ID triggers the fallback, so m_Name has to be set before this call.
    named.SetTextureInfo(TextureID(), kTexDimNone, nullptr, -1);
    EXPECT_EQ(named.m_BoundTextureID, TextureID(77));
    global.SetRectTextureID(EnvName("_EnvGlobalTex"), TextureID(78), 4, 4, 0.25f, 0.25f, 1, 1);
    GfxTextureParam param;
    named.PrepareData(3, -1, &param);
    EXPECT_EQ(param.textureID, TextureID(77));   // taken at assignment, not at binding
    EXPECT_EQ(param.textureIndex, 3);
    EXPECT_EQ(param.samplerIndex, -1);
    // The shared sheet outlives this test, so the entry is emptied to keep texture 78 out of later
    // ones.
    global.SetRectTextureID(EnvName("_EnvGlobalTex"), TextureID(), 0, 0, 0, 0, 1, 1);
}

TEST_F(TexEnvTest, TaggedNamesFallBackToTheBuiltinTexture)
{
    // The device's table is addressed by the plain built-in index, while m_Name below takes the
    // full tagged index, which is how the environment knows to look among the built-ins.
    TexEnv& white = Device().GetBuiltinParamValues().GetWritableTexEnvParam(EnvName("white").BuiltinIndex());
    white.m_BoundTextureID = TextureID(90);
    TexEnv env;
    env.m_Name = EnvName("white").index;
    env.SetTextureInfo(TextureID(), kTexDimNone, nullptr, -1);
    EXPECT_EQ(env.m_BoundTextureID, TextureID(90));
}

TEST_F(TexEnvTest, UnboundEnvironmentsBindTheDefaultTextureOfTheirDimension)
{
    TexEnv env;
    env.m_RequiredDimension = kTexDimCUBE;
    GfxTextureParam param;
    env.PrepareData(0, 0, &param);
    // The required dimension picks the default, so this is the cube texture 204 and not the 2D
    // texture 200.
    EXPECT_EQ(param.textureID, TextureID(204));
    EXPECT_EQ(env.m_Dimension, kTexDim2D);   // it had none
    builtintex::gDefaultTextures[kTexDimCUBE] = TextureID(205);
    env.PrepareData(0, 0, &param);
    EXPECT_EQ(param.textureID, TextureID(204));   // the choice is kept until the next assignment
}

TEST_F(TexEnvTest, ADimensionMismatchIsReportedAndTheTextureStaysBound)
{
    LogCapture log;
    TexEnv env;
    env.m_RequiredDimension = kTexDim2D;
    // Any non-null texture object: the check compares the given dimension.
    env.SetTextureInfo(TextureID(12), kTexDimCUBE, reinterpret_cast<const Texture*>(&env), -1);
    EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property: Dimensions must match"));
    // A mismatch is only logged, and the binding goes ahead.
    EXPECT_EQ(env.m_BoundTextureID, TextureID(12));
    log.Clear();
    // With any dimension allowed, even a 3D texture is assigned without an error.
    env.m_RequiredDimension = kTexDimAny;
    env.SetTextureInfo(TextureID(13), kTexDim3D, reinterpret_cast<const Texture*>(&env), -1);
    EXPECT_TRUE(log.Errors().empty());
}
