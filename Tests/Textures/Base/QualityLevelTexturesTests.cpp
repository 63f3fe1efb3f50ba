// An applied quality level reaches the textures through the interface the
// texture classes set when they are initialised: the level's anisotropic mode
// and its texture quality (the master texture limit, reloading the textures).
// The real quality settings over real textures on the recording device.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
// What the device was last told of a texture: its upload (size, levels and a
// hash of the bytes) and the anisotropy of its sampling settings.
struct Upload
{
    int dataSize = -1;
    std::string hash;
    int width = -1, height = -1, mipCount = -1;
};

class QualityLevelTexturesTest : public TextureClassTest
{
protected:
    void SetUp() override
    {
        TextureClassTest::SetUp();
        m_Quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Quality);
        QualitySettings::QualitySetting sharp;
        sharp.name = "Sharp";
        sharp.anisotropicTextures = 2;
        sharp.textureQuality = 1;
        QualitySettings::QualitySetting plain;
        plain.name = "Plain";
        plain.anisotropicTextures = 0;
        plain.textureQuality = 2;
        m_Quality->m_QualitySettings = {sharp, plain};
        m_Quality->m_CurrentQuality = 0;
    }
    void TearDown() override
    {
        if (m_Quality != nullptr)
            DestroySingleObject(m_Quality);
        PlayerPrefs::DeleteKey(QualitySettings::kPreferenceKey);
        Texture::SetAnisoLimit(1);
        Texture::SetMasterTextureLimit(0, false);
        TextureClassTest::TearDown();
    }

    std::vector<std::string> Fields(const std::string& line) const
    {
        std::istringstream stream(line);
        std::vector<std::string> fields;
        for (std::string field; stream >> field;)
            fields.push_back(field);
        return fields;
    }
    // The uploads of the texture since the calls were last cleared.
    std::vector<Upload> Uploads(const Texture& texture) const
    {
        std::vector<Upload> uploads;
        for (const std::string& line : Calls("UploadTexture2D " + std::to_string(texture.GetTextureID().m_ID) + " "))
        {
            // UploadTexture2D id dimension size hash width height format mips ...
            const std::vector<std::string> f = Fields(line);
            if (f.size() < 9)
                continue;
            Upload upload;
            upload.dataSize = std::stoi(f[3]);
            upload.hash = f[4];
            upload.width = std::stoi(f[5]);
            upload.height = std::stoi(f[6]);
            upload.mipCount = std::stoi(f[8]);
            uploads.push_back(upload);
        }
        return uploads;
    }
    // The anisotropy of the texture's last sampling settings, or -1.
    int LastAniso(const Texture& texture) const
    {
        const std::vector<std::string> calls = Calls("SetTextureParams " + std::to_string(texture.GetTextureID().m_ID) + " ");
        if (calls.empty())
            return -1;
        // SetTextureParams id dimension filter wrap aniso ...
        const std::vector<std::string> f = Fields(calls.back());
        return f.size() > 5 ? std::stoi(f[5]) : -1;
    }

    QualitySettings* m_Quality = nullptr;
};
}  // namespace

// "Sharp" forces anisotropy and skips one top level, "Plain" turns anisotropy
// off and skips two; back at limit 0 the mip-mapped texture's whole chain is
// uploaded again as it was. A texture without mip maps has no level to skip,
// so it stays at full size with the same pixels; the font's kind of texture,
// whose pixels only the device holds, is neither unloaded nor rebuilt; one
// whose own anisotropy is 0 is never forced.
TEST_F(QualityLevelTexturesTest, TwoLevelsAppliedOneAfterTheOtherReachTheTextures)
{
    Texture2D* mipped = MakeFilled(64, 64, kTexFormatARGB32, Texture2D::kMipmapMask);
    Texture2D* flat = MakeFilled(32, 32, kTexFormatARGB32);
    Texture2D* unforced = MakeFilled(16, 16, kTexFormatARGB32, Texture2D::kMipmapMask);
    Texture2D* glyphs = NewTexture2D("Glyphs");
    ASSERT_TRUE(glyphs->InitTexture(16, 16, kTexFormatAlpha8, 0));
    glyphs->SetIsUnreloadable(true);
    unforced->SetAnisoLevel(0);
    for (Texture2D* texture : {mipped, unforced})
        texture->UpdateImageData();
    for (Texture2D* texture : {flat, glyphs})
        texture->UploadTexture(false);
    const std::vector<Upload> mippedBefore = Uploads(*mipped);
    const std::vector<Upload> flatBefore = Uploads(*flat);
    ASSERT_EQ(1u, mippedBefore.size());
    ASSERT_EQ(1u, flatBefore.size());
    ASSERT_EQ(7, mippedBefore[0].mipCount);

    struct Case
    {
        int level;
        int anisoMode, masterLimit;
        int mippedAniso, mippedSide, mippedLevels;
    };
    const Case cases[] = {
        {0, 2, 1, 9, 32, 6},
        {1, 0, 2, 1, 16, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(m_Quality->m_QualitySettings[c.level].name);
        ClearCalls();
        m_Quality->SetCurrentIndex(c.level, false);
        EXPECT_EQ(c.anisoMode, Texture::GetAnisoLimit());
        EXPECT_EQ(c.masterLimit, Texture::GetMasterTextureLimit());
        EXPECT_EQ(c.mippedAniso, LastAniso(*mipped));
        EXPECT_EQ(1, LastAniso(*unforced));
        const std::vector<Upload> mippedNow = Uploads(*mipped);
        ASSERT_EQ(1u, mippedNow.size());
        EXPECT_EQ(c.mippedSide, mippedNow[0].width);
        EXPECT_EQ(c.mippedSide, mippedNow[0].height);
        EXPECT_EQ(c.mippedLevels, mippedNow[0].mipCount);
        const std::vector<Upload> flatNow = Uploads(*flat);
        ASSERT_EQ(1u, flatNow.size());
        EXPECT_EQ(32, flatNow[0].width);
        EXPECT_EQ(flatBefore[0].hash, flatNow[0].hash);
        EXPECT_TRUE(Calls("DeleteTexture " + std::to_string(glyphs->GetTextureID().m_ID)).empty());
        EXPECT_TRUE(Uploads(*glyphs).empty());
        EXPECT_TRUE(glyphs->IsUploaded());
    }

    ClearCalls();
    m_Quality->SetMasterTextureLimit(0);
    EXPECT_EQ(0, Texture::GetMasterTextureLimit());
    const std::vector<Upload> mippedAfter = Uploads(*mipped);
    ASSERT_EQ(1u, mippedAfter.size());
    EXPECT_EQ(64, mippedAfter[0].width);
    EXPECT_EQ(mippedBefore[0].dataSize, mippedAfter[0].dataSize);
    EXPECT_EQ(mippedBefore[0].hash, mippedAfter[0].hash);
}
