// The generated built-in textures: their names, sizes, formats, colour spaces
// and sampling, the content of the lookups, dither masks and random rotations
// against independently computed values, the default-texture table and the
// device's built-in environments they are bound to. The textures are made once
// per run, so every test shares the first generation (with 3D textures and
// 16-bit lookups) and rebinds them to its own device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/Texture3D/Texture3D.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
// Checks the generated textures by reading back their settings and raw texels and comparing them
// with tables and hand-computed values. The fixture prepares the device, then asks for the
// generation, and the tests look textures up by name or through the accessors. Later tests follow
// the same textures into the default-texture table, the device's built-in environments and a
// single environment filled from a texture. The textures are shared between tests, so a test must
// not change their pixels or settings.
class BuiltinTexturesTest : public TextureClassTest
{
protected:
    // The 16-bit alpha format is switched on before the generation, because the attenuation and
    // roughness lookups are expected in it and are read as uint16_t below.
    void SetUp() override
    {
        TextureClassTest::SetUp();
        gGraphicsCaps.supportsTextureFormat[kTexFormatAlpha16] = true;
        builtintex::GenerateBuiltinTextures();
    }

    // Returns null both for an unknown name, which also records a failure, and for a texture that
    // is not a Texture2D. A cubemap passes the cast, which the two cube rows of the table below
    // depend on.
    static Texture2D* Get2D(const char* name)
    {
        Texture* texture = builtintex::FindBuiltinTexture(name);
        EXPECT_NE(nullptr, texture) << name;
        return dynamic_cast<Texture2D*>(texture);
    }
};
}  // namespace

TEST_F(BuiltinTexturesTest, EachTextureHasItsSizeFormatColourSpaceAndSampling)
{
    struct Case
    {
        const char* name;
        TextureDimension dimension;
        int width, height, format, colorSpace, mipCount, wrap, filter;
        // Formats with fewer than four bytes leave the rest of the array at zero, and those bytes
        // are not compared.
        uint8_t first[4];   // the first texel's bytes (as many as the format has)
    };
    const int bilinear = kTexFilterBilinear, point = kTexFilterNearest, repeat = kTexWrapRepeat, clamp = kTexWrapClamp;
    // Some values follow from others: the red texture's 3 levels are the full chain of a 4 x 4
    // image (4, 2, 1), and the 4 x 64 dither mask is sixteen 4 x 4 tiles stacked on each other.
    // The attenuation's two FF bytes are one 16-bit texel of 65535.
    const Case cases[] = {
        {"VezodNormalMap", kTexDim2D, 4, 4, kTexFormatRGBA32, 0, 1, repeat, bilinear, {127, 127, 255, 127}},
        {"VezodWhite", kTexDim2D, 4, 4, kTexFormatRGBA32, 1, 1, repeat, bilinear, {255, 255, 255, 255}},
        {"VezodBlack", kTexDim2D, 4, 4, kTexFormatRGBA32, 1, 1, repeat, bilinear, {0, 0, 0, 0}},
        {"VezodRandomRotation", kTexDim2D, 16, 16, kTexFormatRGBA32, 0, 1, repeat, bilinear, {17, 192, 63, 17}},
        {"VezodRed", kTexDim2D, 4, 4, kTexFormatRGBA32, 1, 3, repeat, bilinear, {255, 0, 0, 0}},
        {"VezodGrey", kTexDim2D, 4, 4, kTexFormatRGBA32, 1, 1, repeat, bilinear, {127, 127, 127, 127}},
        {"VezodGrayscaleRamp", kTexDim2D, 256, 2, kTexFormatRGBA32, 0, 1, clamp, bilinear, {0, 0, 0, 0}},
        {"VezodHalo", kTexDim2D, 64, 64, kTexFormatAlpha8, 0, 1, clamp, bilinear, {0}},
        {"VezodAttenuation", kTexDim2D, 1024, 1, kTexFormatAlpha16, 0, 1, clamp, bilinear, {0xFF, 0xFF}},
        {"VezodBlackCube", kTexDimCUBE, 1, 1, kTexFormatRGBA32, 1, 1, clamp, bilinear, {0, 0, 0, 0}},
        {"VezodDefault2D", kTexDim2D, 16, 16, kTexFormatRGBA32, 1, 1, repeat, bilinear, {128, 128, 128, 128}},
        {"VezodDefaultCube", kTexDimCUBE, 1, 1, kTexFormatRGBA32, 1, 1, clamp, bilinear, {128, 128, 128, 128}},
        {"VezodDitherMask2D", kTexDim2D, 4, 64, kTexFormatAlpha8, 0, 1, repeat, point, {0}},
        {"VezodNHxRoughness", kTexDim2D, 256, 64, kTexFormatAlpha16, 0, 1, clamp, bilinear, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = Get2D(c.name);
        // The checks below dereference the texture, so a missing one has to end the test here.
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.name, std::string(texture->GetName()));
        EXPECT_EQ(c.dimension, texture->GetDimension());
        EXPECT_EQ(c.width, texture->GetDataWidth());
        EXPECT_EQ(c.height, texture->GetDataHeight());
        EXPECT_EQ(c.format, texture->GetDataFormat());
        EXPECT_EQ(c.colorSpace, texture->GetStoredColorSpace());
        EXPECT_EQ(c.mipCount, texture->CountMipmaps());
        EXPECT_EQ(c.wrap, texture->GetSettings().m_WrapMode);
        EXPECT_EQ(c.filter, texture->GetSettings().m_FilterMode);
        EXPECT_EQ(61, texture->GetHideFlags());
        EXPECT_TRUE(texture->GetTextureID().IsValid());
        // The texel size limits the comparison: 4 bytes for RGBA32, 2 for Alpha16 and 1 for
        // Alpha8.
        const int bytes = GetBytesFromTextureFormat(static_cast<TextureFormat>(c.format));
        EXPECT_EQ(0, memcmp(c.first, texture->GetRawImageData(0), bytes));
    }
    // The volume textures, made because the device has 3D textures.
    Texture3D* default3D = dynamic_cast<Texture3D*>(builtintex::FindBuiltinTexture("VezodDefault3D"));
    ASSERT_NE(nullptr, default3D);
    // 0x80 is 128, the same grey as the 2D and cube defaults.
    EXPECT_EQ(0, memcmp("\x80\x80\x80\x80", default3D->GetData(), 4));
    EXPECT_EQ(kTexColorSpaceSRGB, default3D->GetStoredColorSpace());
    Texture3D* mask3D = builtintex::GetDitherMaskTexture3D();
    ASSERT_NE(nullptr, mask3D);
    // One slice for each of the sixteen tiles of the 2D mask.
    EXPECT_EQ(16, mask3D->GetDepth());
    EXPECT_EQ(kTexFilterNearest, mask3D->GetSettings().m_FilterMode);
    EXPECT_EQ(nullptr, builtintex::FindBuiltinTexture("VezodNoSuchTexture"));
}

TEST_F(BuiltinTexturesTest, LookupsHoldTheirFalloffs)
{
    // The halo has one byte per texel and is 64 wide, so texel (x, y) is at y * 64 + x. The value
    // is 1 - (u^2 + v^2), with u and v measured from the centre to the texel's middle. In the
    // corner the sum is about 1.94, and the result stops at 0 instead of going negative.
    const uint8_t* halo = Get2D("VezodHalo")->GetRawImageData(0);
    EXPECT_EQ(0, halo[0]);
    // With an even side the centre lies between texels, so the four around it share the peak.
    for (int y = 31; y <= 32; ++y)
        for (int x = 31; x <= 32; ++x)
            EXPECT_EQ(255, halo[y * 64 + x]) << x << "," << y;   // (1 - 2 (0.5/32)^2) 255 + 0.5 = 255.375
    EXPECT_EQ(static_cast<int>((1.0f - 2 * (1.5f / 32) * (1.5f / 32)) * 255 + 0.5f), halo[30 * 64 + 30]);   // 254.3
    // (1 - 0.969) 255 + 0.5 is about 8.3, which truncates to 8.
    EXPECT_EQ(8, halo[32 * 64 + 0]);   // u = -31.5 / 32, v = 0.5 / 32: u^2 + v^2 = 0.969

    // Each texel is 16 bits wide and x runs as index / 1024. The values fit 1 / (1 + 25 x): at
    // index 512, x = 0.5 gives 65535 / 13.5 = 4854. At index 1023 that curve alone would still
    // give about 2523, so the 7 shows the fade that brings the end of the range down to 0.
    const uint16_t* attenuation = reinterpret_cast<const uint16_t*>(builtintex::GetAttenuationTexture()->GetRawImageData(0));
    EXPECT_EQ(65535, attenuation[0]);
    EXPECT_EQ(4854, attenuation[512]);
    EXPECT_EQ(7, attenuation[1023]);
    // Past 1 the light has no effect at all; at 0.64 the curve is still unfaded, 1 / (1 + 25 *
    // 0.64) = 1 / 17.
    EXPECT_FLOAT_EQ(0.0f, builtintex::AttenuateNormalized(1.01f));
    EXPECT_FLOAT_EQ(1.0f / 17.0f, builtintex::AttenuateNormalized(0.64f));

    // The specular lookup rises along x in every row and is 0 at x = 0; the
    // last column of the first row (r = 0) is faded to 0.
    const uint16_t* nhx = reinterpret_cast<const uint16_t*>(Get2D("VezodNHxRoughness")->GetRawImageData(0));
    // A step of 9 visits 8 of the 64 rows, with both the first (0) and the last (63) among them.
    for (int y = 0; y < 64; y += 9)
    {
        EXPECT_EQ(0, nhx[y * 256]) << y;
        // Stops before column 255, whose fade in the first row would break the rise. Equal
        // neighbours are accepted.
        for (int x = 1; x < 255; ++x)
            ASSERT_LE(nhx[y * 256 + x - 1], nhx[y * 256 + x]) << x << "," << y;
    }
    EXPECT_EQ(0, nhx[255]);

    const uint8_t* ramp = Get2D("VezodGrayscaleRamp")->GetRawImageData(0);
    // 0xC8 is 200, so the grey equals the column. Reading it from the second row, 256 pixels
    // further on, shows that this row is filled as well.
    EXPECT_EQ(0, memcmp("\xC8\xC8\xC8\xC8", ramp + (256 + 200) * 4, 4));   // pixel (200, 1)
}

TEST_F(BuiltinTexturesTest, DitherTilesCoverEveryLevelButEight)
{
    // The order in which a 4 x 4 tile's texels are switched on. The values 0 to 7 each appear once
    // and 9 marks the other eight texels, so tile 7, which takes the values up to 6, has seven
    // texels set.
    static const int kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    const uint8_t* mask = builtintex::GetDitherMaskTexture2D()->GetRawImageData(0);
    // The mask is 4 texels wide, so the 16 bytes of tile k lie together from k * 16.
    for (int k = 0; k < 16; ++k)
    {
        int set = 0;
        for (int j = 0; j < 16; ++j)
        {
            ASSERT_TRUE(mask[k * 16 + j] == 0 || mask[k * 16 + j] == 255);
            set += mask[k * 16 + j] == 255;
        }
        // Tile 7 has 7 texels set and tile 8 has 9, so half coverage is left out and tile 15 is
        // completely set.
        EXPECT_EQ(k <= 7 ? k : k + 1, set) << "tile " << k;
    }
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_EQ(kPattern[j] <= 6 ? 255 : 0, mask[7 * 16 + j]) << j;
        // Tile 8 is the inverse of tile 7: 16 - 7 = 9 texels set.
        EXPECT_EQ(255 - mask[7 * 16 + j], mask[8 * 16 + j]) << j;
    }
    // The strip's tiles and the volume's slices follow each other in the same order, so all 4 * 4
    // * 16 = 256 bytes can be compared at once.
    EXPECT_EQ(0, memcmp(mask, builtintex::GetDitherMaskTexture3D()->GetData(), 256));
}

TEST_F(BuiltinTexturesTest, RandomRotationsFollowTheSeededGenerator)
{
    // Bytes from an xorshift-128 written in Python, seeded (0, 1, 0x6C078966,
    // 0x714ACB3F), with the angle in double precision: the texture may differ by
    // one where the float rounding crosses a half.
    struct Pixel
    {
        int index;
        int r, g, b;
    };
    // Each texel holds a 2 x 2 rotation matrix with its entries mapped from -1..1 to 0..255. Green
    // and blue are the sine with opposite signs and add up to 255, and red is the cosine. For
    // pixel 0, 17 stands for about -0.87 and 192 for about 0.51, whose squares add up to about 1.
    const Pixel expected[] = {{0, 17, 192, 63}, {2, 69, 241, 14}, {3, 141, 254, 1}, {17, 105, 2, 253}, {128, 208, 226, 29}, {255, 253, 104, 151}};
    const uint8_t* rotation = Get2D("VezodRandomRotation")->GetRawImageData(0);
    for (const Pixel& p : expected)
    {
        const uint8_t* texel = rotation + p.index * 4;
        EXPECT_NEAR(p.r, texel[0], 1) << p.index;
        EXPECT_NEAR(p.g, texel[1], 1) << p.index;
        EXPECT_NEAR(p.b, texel[2], 1) << p.index;
        // Alpha repeats red, so it is compared exactly: any rounding difference affects both
        // alike.
        EXPECT_EQ(texel[0], texel[3]) << p.index;
    }
}

TEST_F(BuiltinTexturesTest, DefaultsAndBuiltinEnvironmentsBindTheGeneratedTextures)
{
    // A request for any dimension is answered with the 2D default, while "none" below gets an
    // invalid ID.
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDim2D), builtintex::GetDefaultTexture(kTexDimAny));
    EXPECT_EQ(Get2D("VezodDefault2D")->GetTextureID(), builtintex::GetDefaultTexture(kTexDim2D));
    EXPECT_EQ(builtintex::FindBuiltinTexture("VezodDefaultCube")->GetTextureID(), builtintex::GetDefaultTexture(kTexDimCUBE));
    EXPECT_EQ(builtintex::FindBuiltinTexture("VezodDefault3D")->GetTextureID(), builtintex::GetDefaultTexture(kTexDim3D));
    EXPECT_FALSE(builtintex::GetDefaultTexture(kTexDimNone).IsValid());
    EXPECT_EQ(builtintex::GetBlackTexture()->GetTextureID(), builtintex::GetBlackTextureID());
    EXPECT_EQ(builtintex::GetBlackCube()->GetTextureID(), builtintex::GetBlackCubeTextureID());

    // This test's device has fresh environments: reinitialising the built-in
    // textures rebinds 0 to 19.
    BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
    // Slot 20 is the first one past the rebound range. It is marked before the call so that a
    // write beyond slot 19 would show.
    values.GetWritableTexEnvParam(20).m_BoundTextureID = TextureID(4242);
    builtintex::ReinitBuiltinTextures();
    struct Binding
    {
        const char* parameter;
        const char* texture;
    };
    // Two parameters share the black cube, and the two dither masks differ in dimension, so the
    // dimension is checked along with the ID.
    const Binding bindings[] = {{"white", "VezodWhite"},       {"grey", "VezodGrey"},
                                {"greyscaleRamp", "VezodGrayscaleRamp"}, {"bump", "VezodNormalMap"},
                                {"blackCube", "VezodBlackCube"}, {"vezod_DynamicNormal", "VezodBlack"},
                                {"_DitherMaskLOD", "VezodDitherMask3D"}, {"_DitherMaskLOD2D", "VezodDitherMask2D"},
                                {"vezod_RandomRotation16", "VezodRandomRotation"}, {"vezod_NHxRoughness", "VezodNHxRoughness"},
                                {"vezod_SpecCube0", "VezodBlackCube"}};
    for (const Binding& b : bindings)
    {
        int index = -1;
        // Stops on an unknown name, because index would still be -1 in the lookup below.
        ASSERT_TRUE(IsTexEnvBuiltinParam(b.parameter, &index)) << b.parameter;
        const Texture* texture = builtintex::FindBuiltinTexture(b.texture);
        const Rizuzev::TexEnv& env = values.GetTexEnvParam(index);
        EXPECT_EQ(texture->GetTextureID(), env.m_BoundTextureID) << b.parameter;
        EXPECT_EQ(texture->GetDimension(), env.m_Dimension) << b.parameter;
    }
    EXPECT_EQ(TextureID(4242), values.GetTexEnvParam(20).m_BoundTextureID);   // left to its user
}

TEST_F(BuiltinTexturesTest, InitFromTextureDeliversTexelSizeAndDecodeValues)
{
    Texture2D* halo = builtintex::GetHaloTexture();
    Rizuzev::TexEnv env;
    env.m_RequiredDimension = kTexDim2D;
    Vector4f texelSize, decode;
    // The texel size and the decode values go to two places: the vectors passed in, and the
    // device's built-in vector parameters with the given indices, here 3 and 4.
    env.InitFromTexture(halo, &texelSize, 3, &decode, 4);
    EXPECT_EQ(halo->GetTextureID(), env.m_BoundTextureID);
    // The layout is 1 / width, 1 / height, width, height.
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 64, 64, 64), texelSize);
    EXPECT_EQ(texelSize, Device().GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(3)));
    EXPECT_EQ(GetTextureDecodeValues(halo->GetUsageMode(), kTexColorSpaceLinear), decode);
    EXPECT_EQ(decode, Device().GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(4)));

    // Without a texture: nothing bound, the outputs untouched.
    Vector4f untouched(9, 9, 9, 9);
    // The decode pointer may be null and both indices -1 in this case.
    env.InitFromTexture(nullptr, &untouched, -1, nullptr, -1);
    EXPECT_FALSE(env.m_TextureID.IsValid());
    EXPECT_EQ(Vector4f(9, 9, 9, 9), untouched);
}

TEST_F(BuiltinTexturesTest, GeneratingAgainDoesNothing)
{
    // A texture made anew would have another instance ID, so an equal ID shows that the object was
    // kept.
    const int white = builtintex::GetWhiteTexture()->GetInstanceID();
    // Drops what SetUp recorded, so an upload found below could come just from the second
    // generation.
    ClearCalls();
    builtintex::GenerateBuiltinTextures();
    EXPECT_EQ(white, builtintex::GetWhiteTexture()->GetInstanceID());
    EXPECT_TRUE(Calls("UploadTexture").empty());
}
