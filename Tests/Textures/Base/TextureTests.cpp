// The texture base: sampling settings and their application, the process-wide
// anisotropy and master texture limits, mip skipping, the 1 x 1 stand-in, the
// source level of blits, the retain count, the ID map and what the texture
// classes install for other subsystems.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
// Exercises the state and helpers that textures share, mostly by comparing the calls recorded by
// the test device with what a change should cause. Tests clear the recorded calls after their
// set-up, make one change, and then look for uploads, deletions or sampling settings by texture
// ID. The anisotropy limits and the master limit are static, so they carry over from one test to
// the next unless the tear-down resets them.
class TextureBaseTest : public TextureClassTest
{
protected:
    void TearDown() override
    {
        // The process-wide state goes back to its start-up values.
        Texture::SetAnisoLimit(1);
        Texture::SetGlobalAnisoLimits(-1, -1);
        Texture::SetMasterTextureLimit(0, false);
        TextureClassTest::TearDown();
    }
};
}  // namespace

TEST_F(TextureBaseTest, SettingsReachTheDeviceOnlyWhenTheyChange)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatARGB32, 0));
    ClearCalls();
    // These are the values a new texture already has, so setting them again must not reach the
    // device.
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetWrapMode(kTexWrapRepeat);
    texture->SetAnisoLevel(1);
    texture->SetMipMapBias(0.0f);
    EXPECT_TRUE(Calls("SetTextureParams").empty());
    texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetMipMapBias(std::numeric_limits<float>::quiet_NaN());
    texture->SetMipMapBias(std::numeric_limits<float>::quiet_NaN());
    // The filter change and both NaN biases (a NaN never equals itself).
    EXPECT_EQ(3u, Calls("SetTextureParams").size());
    TextureSettings settings;
    // Out-of-range modes go to the nearest valid value: filter 5 becomes 2, wrap 3 becomes 1, and
    // filter -1 becomes 0.
    settings.m_FilterMode = 5;
    settings.m_WrapMode = 3;
    settings.CheckConsistency();
    EXPECT_EQ(2, settings.m_FilterMode);
    EXPECT_EQ(1, settings.m_WrapMode);
    settings.m_FilterMode = -1;
    settings.CheckConsistency();
    EXPECT_EQ(0, settings.m_FilterMode);
}

TEST_F(TextureBaseTest, AnisotropyModesAndLimits)
{
    TextureSettings bilinear;
    TextureSettings nearest;
    nearest.m_FilterMode = kTexFilterNearest;
    nearest.m_Aniso = 16;
    TextureSettings zero;
    zero.m_Aniso = 0;
    // Mode 0 turns anisotropy off: the texture's own 12 comes out as 1.
    Texture::SetAnisoLimit(0);
    bilinear.m_Aniso = 12;
    EXPECT_EQ(1, bilinear.GetAniso());
    // Mode 2 forces a minimum of 9 on textures that ask for less. Nearest filtering and an own
    // level of 0 are exempt and stay at 1.
    Texture::SetAnisoLimit(2);
    bilinear.m_Aniso = 1;
    EXPECT_EQ(9, bilinear.GetAniso());
    EXPECT_EQ(1, nearest.GetAniso());
    EXPECT_EQ(1, zero.GetAniso());
    // A global range replaces the forced minimum and the maximum: 20 comes down to 8 and 1 goes up
    // to 4.
    Texture::SetGlobalAnisoLimits(4, 8);
    bilinear.m_Aniso = 20;
    EXPECT_EQ(8, bilinear.GetAniso());
    bilinear.m_Aniso = 1;
    EXPECT_EQ(4, bilinear.GetAniso());
    // With -1 for both, the range is back to 9 and 16.
    Texture::SetGlobalAnisoLimits(-1, -1);
    EXPECT_EQ(9, bilinear.GetAniso());
    bilinear.m_Aniso = 20;
    EXPECT_EQ(16, bilinear.GetAniso());
    // Limits out of range are reported and kept.
    LogCapture log;
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_EQ((std::vector<std::string>{"gUserMinAniso < 1", "gUserMaxAniso > 16"}), log.Errors());
    int minimum = -1, maximum = -1;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(17, maximum);
}

TEST_F(TextureBaseTest, MipSkippingKeepsSidesOfEightAndFitsTheDevice)
{
    struct Case
    {
        int skip, width, height, mipCount, maxTextureSize;
        int skipped, resultWidth;
        bool fits;
    };
    // The skip count is a request, reduced to keep sides of 8 and at least one level, and raised
    // when the device's limit requires it. In the third row no skip is requested, but 128 must go
    // down two levels to reach 32. In the last row 5 is cut to 1, since two levels leave one to
    // skip.
    const Case cases[] = {
        {2, 16, 16, 5, 4096, 1, 8, true},    // 16 >> 2 = 4 is below 8, 16 >> 1 = 8 is not
        {2, 4, 4, 3, 4096, 0, 4, true},      // already below 8: nothing skipped
        {0, 128, 128, 8, 32, 2, 32, true},   // too large for the device: levels skipped until it fits
        {0, 128, 128, 1, 32, 0, 128, false}, // no level to skip to
        {5, 64, 32, 2, 4096, 1, 32, true},   // never past the last level
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.maxTextureSize = c.maxTextureSize;
        // Large enough for the full chain, whatever the row's level count. The pixels do not
        // matter, as just the pointer's movement is checked.
        const std::vector<uint8_t> chain(static_cast<size_t>(CalculateImageMipMapSize(c.width, c.height, kTexFormatRGBA32)));
        const uint8_t* data = chain.data();
        int width = c.width, height = c.height, skipped = -1;
        // The data pointer and both sides are changed in place, so they are copied from the row
        // first.
        EXPECT_EQ(c.fits, SkipMipLevelsForTextureUpload(c.skip, kTexFormatRGBA32, c.mipCount, data, width, height, skipped)) << c.width;
        EXPECT_EQ(c.skipped, skipped) << c.width;
        EXPECT_EQ(c.resultWidth, width) << c.width;
        // The pointer must have moved by the size of the skipped levels: for the first row, 16 *
        // 16 * 4 = 1024 bytes.
        int offset = 0;
        for (int level = 0; level < c.skipped; ++level)
            offset += CalculateImageSize(MipExtent(c.width, level), MipExtent(c.height, level), kTexFormatRGBA32);
        EXPECT_EQ(offset, static_cast<int>(data - chain.data())) << c.width;
    }
}

TEST_F(TextureBaseTest, TheMasterLimitSkipsLevelsAndATooLargeTextureBecomesTheStandIn)
{
    // A limit of 3 on a 64 x 64 texture of 2 levels uploads only its 32 x 32 level.
    std::vector<uint8_t> chain(static_cast<size_t>(CalculateImageMipMapSize(64, 64, kTexFormatRGBA32)), 7);
    // The limit of 3 is cut to 1, because the last of the two levels has to remain.
    UploadTexture2DData(TextureID(77), chain.data(), static_cast<int>(chain.size()), 64, 64, 2, kTexFormatRGBA32, 3, kTexUsageDefault,
                        kTexColorSpaceLinear, 3);
    std::vector<std::string> uploads = Calls("UploadTexture2D 77 ");
    ASSERT_EQ(1u, uploads.size());
    // The recorded fields are width, height, format, level count and the argument after it: one
    // level of 32 x 32 is left.
    EXPECT_NE(std::string::npos, uploads[0].find(" 32 32 4 1 3 ")) << uploads[0];
    // Larger than the device takes and no level to skip: one ARGB pixel FF 80 80 FF.
    gGraphicsCaps.maxTextureSize = 16;
    ClearCalls();
    // With a level count of 1, the size passed covers just the top level, 64 * 64 * 4 bytes.
    UploadTexture2DData(TextureID(78), chain.data(), 64 * 64 * 4, 64, 64, 1, kTexFormatRGBA32, 3, kTexUsageDefault, kTexColorSpaceLinear, 0);
    uploads = Calls("UploadTexture2D 78 ");
    ASSERT_EQ(1u, uploads.size());
    // A second recording device writes the expected call in the same form, so the whole line,
    // including the hash of the pixels, can be compared.
    RecordingGfxDevice reference;
    reference.UploadTexture2D(TextureID(78), kTexDim2D, kDummyTextureData, 4, 1, 1, kTexFormatARGB32, 1, 3, kTexUsageDefault, kTexColorSpaceLinear);
    EXPECT_EQ(reference.calls.back(), uploads[0]);
    EXPECT_EQ(0xFF, kDummyTextureData[0]);
    EXPECT_EQ(0x80, kDummyTextureData[1]);
}

TEST_F(TextureBaseTest, TheSourceLevelOfABlitAndPowersOfTwo)
{
    // The results fit the first level whose sides are both within the target: 256 >> 2 = 64. For
    // 100 x 50 that is level 1, 50 x 25, which is smaller than the target, and a source that
    // already fits stays at level 0.
    EXPECT_EQ(2, SourceMipLevelForBlit(256, 256, 64, 64));
    EXPECT_EQ(1, SourceMipLevelForBlit(100, 50, 64, 64));
    EXPECT_EQ(0, SourceMipLevelForBlit(32, 32, 64, 64));
    // Zero stays zero instead of becoming 1, and it also counts as a power of two below.
    EXPECT_EQ(0, NextPowerOfTwo(0));
    EXPECT_EQ(1, NextPowerOfTwo(1));
    EXPECT_EQ(128, NextPowerOfTwo(100));
    EXPECT_EQ(64, NextPowerOfTwo(64));
    EXPECT_TRUE(IsPowerOfTwo(0));
    EXPECT_FALSE(IsPowerOfTwo(96));
    // At this capability level the answer depends on the argument: true is refused and false is
    // allowed.
    gGraphicsCaps.npot = 1;
    EXPECT_FALSE(IsNPOTTextureAllowed(true));
    EXPECT_TRUE(IsNPOTTextureAllowed(false));
}

TEST_F(TextureBaseTest, ReleaseDestroysWhenTheCountWasOneBeforeTheCall)
{
    Texture2D* shared = NewTexture2D();
    const int id = shared->GetInstanceID();
    // Two retains and one release leave a count of 1, so the texture stays alive.
    shared->Retain();
    shared->Retain();
    shared->Release();
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    // A count that starts at 0: the first user's Retain and Release destroy it.
    Texture2D* fresh = NewTexture2D();
    // The ID is read while the object exists; after Release the pointer must not be used, and the
    // lookup by ID shows that the object is gone.
    const int freshID = fresh->GetInstanceID();
    fresh->Retain();
    fresh->Release();
    EXPECT_EQ(nullptr, Object::IDToPointer(freshID));
}

TEST_F(TextureBaseTest, ALimitChangeReuploadsEveryTextureAndTheIDMapFindsUploadedOnes)
{
    Texture2D* a = MakeFilled(32, 32, kTexFormatARGB32, Texture2D::kMipmapMask);
    // This texture has no level to skip, yet the limit change must delete and upload it as well.
    Texture2D* b = MakeFilled(16, 16, kTexFormatARGB32);
    a->UploadTexture(false);
    b->UploadTexture(false);
    EXPECT_EQ(a, Texture::FindTextureByID(a->GetTextureID()));
    ClearCalls();
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(1, Texture::GetMasterTextureLimit());
    // Textures other tests leave alive (the built-in ones) reload too.
    for (Texture2D* texture : {a, b})
        EXPECT_EQ(1, std::count(Device().calls.begin(), Device().calls.end(), "DeleteTexture " + std::to_string(texture->GetTextureID().m_ID)));
    // The space after the ID keeps a longer ID that starts with the same digits from matching.
    const std::vector<std::string> uploads = Calls("UploadTexture2D " + std::to_string(a->GetTextureID().m_ID) + " ");
    ASSERT_EQ(1u, uploads.size());
    // A 32 x 32 chain has 6 levels; skipping one leaves 16 x 16 with 5, the second 5 in the
    // pattern.
    EXPECT_NE(std::string::npos, uploads[0].find(" 16 16 5 5 ")) << "one level skipped: " << uploads[0];
    // The same level again changes nothing.
    ClearCalls();
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(Calls("UploadTexture2D").empty());
    // The ID is copied first because b is destroyed before the lookup.
    const TextureID id = b->GetTextureID();
    DestroySingleObject(b);
    EXPECT_EQ(nullptr, Texture::FindTextureByID(id));
}

TEST_F(TextureBaseTest, TheDeviceResetReloadsTexturesAndTheLightmapServicesAreInstalled)
{
    Texture2D* texture = MakeFilled(8, 8, kTexFormatARGB32);
    texture->UploadTexture(false);
    ClearCalls();
    ASSERT_NE(nullptr, GetGfxDevice());
    // The device's reload reaches the texture without a direct call on it: one deletion followed
    // by one new upload.
    GetGfxDevice()->CommonReloadResources(4);
    EXPECT_EQ(1u, Calls("DeleteTexture " + std::to_string(texture->GetTextureID().m_ID)).size());
    EXPECT_EQ(1u, Calls("UploadTexture2D " + std::to_string(texture->GetTextureID().m_ID) + " ").size());

    ILightmapTextures* lightmaps = GetLightmapTextures();
    ASSERT_NE(nullptr, lightmaps);
    texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    TextureID id;
    // Usage and colour space start at values other than the expected ones, so the checks pass only
    // if the call wrote them.
    TextureUsageMode usage = kTexUsageDoubleLDR;
    TextureColorSpace space = kTexColorSpaceLinear;
    EXPECT_TRUE(lightmaps->GetTextureInfo(*texture, id, usage, space));
    EXPECT_EQ(texture->GetTextureID(), id);
    EXPECT_EQ(kTexUsageDefault, usage);
    EXPECT_EQ(kTexColorSpaceSRGB, space);
    Vezod::GameObject* notATexture = static_cast<Vezod::GameObject*>(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // An object that is not a texture is refused through the return value.
    EXPECT_FALSE(lightmaps->GetTextureInfo(*notATexture, id, usage, space));
    DestroySingleObject(notATexture);
    lightmaps->Retain(*texture);
    // The count rises from 0 to 1, so the service's Retain acts on the texture's own count.
    EXPECT_EQ(1, texture->GetRetainCount());
}
