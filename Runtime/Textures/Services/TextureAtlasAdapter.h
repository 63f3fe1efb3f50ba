// Texture2D and the image blits as the core's atlas packer sees them
// (Runtime/Core/Math/TextureAtlasServices.h). The image services and device
// limits are installed at start-up; the texture adapter wraps one texture for
// the length of a packing call.
#pragma once

#include "Runtime/Core/Math/TextureAtlasServices.h"

class Texture2D;

class Texture2DAtlasTexture : public AtlasTexture
{
public:
    explicit Texture2DAtlasTexture(Texture2D& texture) : m_Texture(texture) {}

    const char* GetName() const override;
    int GetDataWidth() const override;
    int GetDataHeight() const override;
    bool HasMipMap() const override;
    int CountDataMipmaps() const override;
    uint8_t* GetRawImageData() override;
    size_t GetRawImageDataSize() const override;
    int GetTextureFormat() const override;
    bool GetWriteImageReference(AtlasImageReference* image, int imageIndex, int mipLevel) override;
    void ExtractImage(AtlasImageReference* image, int mipLevel) override;
    bool InitTexture(int width, int height, int format, int flags, int imageCount, intptr_t mipCount) override;
    void UnshareTextureData() override;
    void RebuildMipMap() override;
    void SetIsReadable(bool readable) override;
    void SetIsUnreloadable(bool unreloadable) override;
    void AwakeFromLoad(int mode) override;

private:
    Texture2D& m_Texture;
};

// The texture subsystem's image operations and the device's limits.
AtlasImageServices& GetTextureAtlasImageServices();
AtlasDeviceCaps& GetTextureAtlasDeviceCaps();
