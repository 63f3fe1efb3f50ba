// A recording device that also keeps what alpha textures receive: each upload
// and sub-image upload lands in a CPU copy, so a glyph cache texture can be read
// back and compared with FreeType's own bitmaps without a GPU.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

class GlyphTextureDevice : public RecordingGfxDevice
{
public:
    struct Image
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;  // row 0 is v = 0
    };

    explicit GlyphTextureDevice(const Options& options = Options()) : RecordingGfxDevice(options) {}

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height, TextureFormat format,
                         int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format, TextureColorSpace colorSpace) override;

    // The alpha image of a texture; null when it received none.
    const Image* Find(TextureID texture) const;
    int subUploads = 0;
    // Sub-image uploads that reached outside their texture.
    int outOfBoundsUploads = 0;

private:
    std::map<uint32_t, Image> m_Images;
};
