// The CPU copy of a 2D texture's pixels (also of a cube map's six faces): one
// or more images of the same shape, each a whole mip chain, largest level first,
// one after another. It is the device's shared texture payload: reference
// counted atomically, because the threaded device may still read the bytes of
// an upload after the texture has moved on, and copied before any write while
// someone else holds it (copy on write, Texture2D::UnshareTextureData).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference;

class SharedTextureStorage : public SharedTextureData
{
public:
    // Owns imageSize x imageCount bytes plus one spare pixel for per-pixel
    // formats (none for block formats), under the label; filled with 0xCD when
    // initialise is set. Check IsAllocated: a failed allocation leaves no bytes.
    static SharedTextureStorage* Create(MemLabelId label, int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount,
                                        bool initialise);
    // Wraps imageSize x imageCount bytes; with an owner label the storage takes
    // them over and frees them under it, else they stay the caller's.
    static SharedTextureStorage* Wrap(int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount, uint8_t* data,
                                      const MemLabelId* ownerLabel = nullptr);
    // A copy of the bytes and the shape, under the same label.
    SharedTextureStorage* Clone() const;

    bool IsAllocated() const { return m_Data != nullptr || m_Size == 0; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    // imageSize x imageCount: the bytes of every image (the spare pixel aside).
    size_t GetDataSize() const { return m_Size; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    uint8_t* GetImageData(int image) { return m_Data + static_cast<size_t>(image) * m_ImageSize; }
    const uint8_t* GetImageData(int image) const { return m_Data + static_cast<size_t>(image) * m_ImageSize; }

    // Level `mip` of an image as a view; false for empty data, a block format,
    // or an image or level outside the storage.
    bool GetImageReference(ImageReference& out, int image, int mip) const;

    // Fills level `destinationMip` of image `image` of another storage from
    // this one: with copyCompressed and a block-format destination, blocks of
    // the closest source level are copied (padded); otherwise pixels are
    // converted, scaled (with scale) or copied and padded at the border.
    void ExtractMipLevel(SharedTextureStorage& destination, int image, int destinationMip, bool copyCompressed, bool scale) const;
    // Fills the destination image from the closest level of an image: block
    // formats are decoded first; scaled with filtering (scale), else copied and
    // padded. False when decoding fails.
    bool ExtractImage(ImageReference& destination, bool scale, int image) const;
    // The closest level's blocks copied into bytes of width x height (padded).
    void ExtractCompressedImage(uint8_t* bytes, int width, int height, int image) const;

private:
    SharedTextureStorage(MemLabelId label, int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount);
    ~SharedTextureStorage() override;

    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    MemLabelId m_DataLabel;
    bool m_OwnsData = false;
    int m_Width;
    int m_Height;
    TextureFormat m_Format;
    int m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};
