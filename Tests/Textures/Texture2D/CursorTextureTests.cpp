// The cursors' view of 2D textures (Platform/Linux/Window/CursorTextures.cpp):
// one adapter per texture, found by object and by instance ID, answering the
// texture's device size and pixels while it lives and nothing once destroyed.
#include <vector>

#include "Platform/Linux/Window/Cursors.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

class CursorTextureTest : public TextureClassTest
{
};

TEST_F(CursorTextureTest, AnAdapterAnswersForItsTextureUntilTheTextureIsDestroyed)
{
    ICursorTextureHost* host = GetCursorTextureHost();
    ASSERT_NE(nullptr, host);

    Texture2D* texture = MakeFilled(4, 2, kTexFormatRGBA32);
    texture->Apply(false, false);
    const int id = texture->GetInstanceID();
    CursorTexture* adapter = host->TextureOfObject(texture);
    ASSERT_NE(nullptr, adapter);
    EXPECT_EQ(adapter, host->FindTexture(id));
    EXPECT_EQ(id, adapter->GetInstanceID());
    EXPECT_EQ(texture->GetTextureID(), adapter->GetTextureID());
    EXPECT_EQ(4, adapter->GetGLWidth());
    EXPECT_EQ(2, adapter->GetGLHeight());

    std::vector<ColorRGBA32> pixels(8);
    ImageReference image(4, 2, 16, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(adapter->ExtractImage(image, 0));
    // MakeFilled's pattern: red x, green y, blue x + y, in 8-bit steps.
    EXPECT_EQ(3, pixels[3].r);
    EXPECT_EQ(1, pixels[7].g);
    EXPECT_EQ(4, pixels[7].b);

    // Another object is no cursor texture.
    EXPECT_EQ(nullptr, host->TextureOfObject(nullptr));

    DestroySingleObject(texture);
    EXPECT_EQ(nullptr, host->FindTexture(id));
    // The adapter a cursor cached outlives the texture and answers as none.
    EXPECT_EQ(0, adapter->GetGLWidth());
    EXPECT_EQ(0, adapter->GetGLHeight());
    EXPECT_FALSE(adapter->GetTextureID().IsValid());
    EXPECT_FALSE(adapter->ExtractImage(image, 0));
}

TEST_F(CursorTextureTest, ATextureWithoutItsPixelsGivesNoImage)
{
    Texture2D* texture = MakeFilled(2, 2, kTexFormatRGBA32);
    texture->Apply(false, true);
    CursorTexture* adapter = CursorTextureOfObject(texture);
    ASSERT_NE(nullptr, adapter);
    EXPECT_EQ(2, adapter->GetGLWidth());
    std::vector<ColorRGBA32> pixels(4);
    ImageReference image(2, 2, 8, kTexFormatRGBA32, pixels.data());
    EXPECT_FALSE(adapter->ExtractImage(image, 0));
}
