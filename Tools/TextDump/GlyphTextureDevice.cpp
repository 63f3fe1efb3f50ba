/*
 * Forwards uploads to the recording base and mirrors level 0 of alpha textures in m_Images, keyed
 * by texture id. A full upload creates or replaces an entry, sub-image uploads patch it, and Find
 * hands it out for reading.
 */
#include "Tools/TextDump/GlyphTextureDevice.h"

#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstring>

void GlyphTextureDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height,
                                         TextureFormat format, int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode,
                                         TextureColorSpace colorSpace)
{
    RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, usageMode, colorSpace);
    if (format != kTexFormatAlpha8)
        return;
    Image& image = m_Images[texture.m_ID];
    image.width = width;
    image.height = height;
    // Zeroed first, so null or short data leaves a blank image.
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    if (data != nullptr && dataSize >= width * height)
        std::memcpy(image.pixels.data(), data, image.pixels.size());
}

void GlyphTextureDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
                                                int height, TextureFormat format, TextureColorSpace colorSpace)
{
    RecordingGfxDevice::UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
    ++subUploads;
    std::map<uint32_t, Image>::iterator found = m_Images.find(texture.m_ID);
    if (found == m_Images.end() || format != kTexFormatAlpha8 || mipLevel != 0)
        return;
    Image& image = found->second;
    // A rectangle that sticks out is dropped whole, not clipped: x = 60 with width 8 reaches 68 in
    // a 64-wide image. Too little data is counted here as well.
    if (x < 0 || y < 0 || x + width > image.width || y + height > image.height || dataSize < width * height)
    {
        ++outOfBoundsUploads;
        return;
    }
    // Source rows are packed at width bytes, target rows at image.width: for a 4-wide block at
    // (10, 3) in a 64-wide image, row 1 goes from data + 4 to offset 266.
    for (int row = 0; row < height; ++row)
        std::memcpy(&image.pixels[static_cast<size_t>(y + row) * image.width + x], data + static_cast<size_t>(row) * width, width);
}

const GlyphTextureDevice::Image* GlyphTextureDevice::Find(TextureID texture) const
{
    std::map<uint32_t, Image>::const_iterator found = m_Images.find(texture.m_ID);
    return found != m_Images.end() ? &found->second : nullptr;
}
