/*
 * Allocates or wraps the bytes of a texture and reads mip levels out of them, either as copied
 * blocks or as converted pixels. A byte address is found in two steps: the start of the image,
 * then the offset of the level inside its mip chain. The extract methods pick the source level
 * closest to the wanted size, limited to the levels held, and copy or blit from there.
 * ExtractMipLevel uses ExtractImage whenever it does not copy blocks. The shape is fixed at
 * construction; afterwards only the bytes change.
 */
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/ImageReference.h"

SharedTextureStorage::SharedTextureStorage(MemLabelId label, int width, int height, TextureFormat format, int imageSize, int imageCount,
                                           int mipCount)
    : m_DataLabel(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize), m_ImageCount(imageCount), m_MipCount(mipCount)
{
}

SharedTextureStorage::~SharedTextureStorage()
{
    // Bytes wrapped without an owner label belong to the caller and are left alone. Owned bytes
    // are freed under m_DataLabel, so that must be the label they were allocated with.
    if (m_OwnsData && m_Data != nullptr)
        VEZOD_FREE(m_DataLabel, m_Data);
}

SharedTextureStorage* SharedTextureStorage::Create(MemLabelId label, int width, int height, TextureFormat format, int imageSize, int imageCount,
                                                   int mipCount, bool initialise)
{
    // The object itself is allocated under kMemTexture; the label applies to the bytes.
    SharedTextureStorage* storage = VEZOD_NEW(SharedTextureStorage, kMemTexture)(label, width, height, format, imageSize, imageCount, mipCount);
    storage->m_OwnsData = true;
    // Negative sizes count as 0. The spare pixel is part of the allocation but not of m_Size: one
    // 4 x 4 RGBA32 image has m_Size 64 and an allocation of 68 bytes.
    storage->m_Size = static_cast<size_t>(std::max(imageSize, 0)) * static_cast<size_t>(std::max(imageCount, 0));
    const size_t allocation = storage->m_Size + static_cast<size_t>(GetBytesForOnePixel(format));
    // Sizes come from files and scripts: running out is a failed texture, not
    // the end of the process.
    if (allocation > 0)
        storage->m_Data = static_cast<uint8_t*>(malloc_internal(allocation, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (storage->m_Data != nullptr && initialise)
        std::memset(storage->m_Data, 0xCD, allocation);
    // A failed allocation still returns an object, with null data and a size above 0, which is
    // what IsAllocated detects. The caller has to release that object too.
    return storage;
}

SharedTextureStorage* SharedTextureStorage::Wrap(int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount,
                                                 uint8_t* data, const MemLabelId* ownerLabel)
{
    SharedTextureStorage* storage = VEZOD_NEW(SharedTextureStorage, kMemTexture)(ownerLabel != nullptr ? *ownerLabel : kMemTexture, width, height,
                                                                                 format, imageSize, imageCount, mipCount);
    // The presence of a label decides ownership. With one, the destructor frees the data, so the
    // caller must not free it as well.
    storage->m_OwnsData = ownerLabel != nullptr;
    storage->m_Data = data;
    storage->m_Size = static_cast<size_t>(std::max(imageSize, 0)) * static_cast<size_t>(std::max(imageCount, 0));
    return storage;
}

SharedTextureStorage* SharedTextureStorage::Clone() const
{
    // No fill is asked for, since the copy overwrites the bytes; the spare pixel stays unset. If
    // memory runs out the result has no data, and the caller has to test IsAllocated.
    SharedTextureStorage* copy = Create(m_DataLabel, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount, false);
    if (copy->m_Data != nullptr && m_Data != nullptr)
        std::memcpy(copy->m_Data, m_Data, m_Size);
    return copy;
}

bool SharedTextureStorage::GetImageReference(ImageReference& out, int image, int mip) const
{
    if (m_Data == nullptr || m_Size == 0 || IsCompressedTextureFormat(m_Format) || image < 0 || image >= m_ImageCount || mip < 0 || mip >= m_MipCount)
        return false;
    const int width = MipExtent(m_Width, mip), height = MipExtent(m_Height, mip);
    // In an 8 x 8 RGBA32 image, level 1 starts after 8 * 8 * 4 = 256 bytes. The view is writable
    // although the method is const, so a writer must first make sure that nobody shares the bytes,
    // as Texture2D::GetWriteImageReference does.
    uint8_t* level = const_cast<uint8_t*>(GetImageData(image)) + CalculateMipMapOffset(m_Width, m_Height, m_Format, mip);
    out = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format, level);
    return true;
}

void SharedTextureStorage::ExtractMipLevel(SharedTextureStorage& destination, int image, int destinationMip, bool copyCompressed, bool scale) const
{
    if (m_Width == 0 || m_Height == 0 || m_Data == nullptr || image < 0 || image >= m_ImageCount || image >= destination.m_ImageCount ||
        destinationMip < 0 || destinationMip >= destination.m_MipCount)
        return;
    // The blocks are copied as m_Format while the target offset uses the destination's format, so
    // this branch needs both storages to have the same format.
    if (copyCompressed && IsCompressedTextureFormat(destination.m_Format))
    {
        const int destinationWidth = MipExtent(destination.m_Width, destinationMip), destinationHeight = MipExtent(destination.m_Height, destinationMip);
        // The limit matters when the destination has more levels: a 32 x 32 copy of a 30 x 30
        // image has a level 5, while the source ends at level 4.
        const int level = std::min(SourceMipLevelForBlit(m_Width, m_Height, destinationWidth, destinationHeight), m_MipCount - 1);
        const uint8_t* source = GetImageData(image) + CalculateMipMapOffset(m_Width, m_Height, m_Format, level);
        uint8_t* target = destination.GetImageData(image) +
                          CalculateMipMapOffset(destination.m_Width, destination.m_Height, destination.m_Format, destinationMip);
        BlitCopyCompressedImage(m_Format, source, MipExtent(m_Width, level), MipExtent(m_Height, level), target, destinationWidth,
                                destinationHeight, true);
        return;
    }
    ImageReference target;
    // GetImageReference refuses block formats, so a block-format destination without
    // copyCompressed is left as it was.
    if (destination.GetImageReference(target, image, destinationMip))
        ExtractImage(target, scale, image);
}

bool SharedTextureStorage::ExtractImage(ImageReference& destination, bool scale, int image) const
{
    if (m_Data == nullptr || image < 0 || image >= m_ImageCount)
        return false;
    // 1. The level closest to the destination's size.
    const int level = std::max(std::min(SourceMipLevelForBlit(m_Width, m_Height, destination.GetWidth(), destination.GetHeight()), m_MipCount - 1), 0);
    const int levelWidth = MipExtent(m_Width, level), levelHeight = MipExtent(m_Height, level);
    const uint8_t* levelData = GetImageData(image) + CalculateMipMapOffset(m_Width, m_Height, m_Format, level);
    // 2. and 3. Block formats are decoded into whole blocks first.
    Image decoded;
    // For block formats this refers to the pixels of decoded, which is declared outside the branch
    // so that it lives until the blit is done.
    ImageReference source;
    if (IsCompressedTextureFormat(m_Format))
    {
        // Block decoding yields whole 4 x 4 blocks: a 30 x 15 level needs 32 x 16 pixels, and a 1
        // x 1 level needs 4 x 4. The clip below cuts the surplus off again.
        const int paddedWidth = (levelWidth + 3) / 4 * 4, paddedHeight = (levelHeight + 3) / 4 * 4;
        decoded.SetImage(paddedWidth, paddedHeight, kTexFormatRGBA32, true);
        // Both failures return before the destination has been touched.
        if (decoded.GetImageData() == nullptr ||
            !DecompressNativeTextureFormatWithMipLevel(m_Format, levelWidth, levelHeight, level, levelData, paddedWidth, paddedHeight,
                                                       reinterpret_cast<uint32_t*>(decoded.GetImageData())))
            return false;
        source = decoded.ClipImage(0, 0, levelWidth, levelHeight);
    }
    else
        source = ImageReference(levelWidth, levelHeight, GetRowBytesFromWidthAndFormat(levelWidth, m_Format), m_Format, const_cast<uint8_t*>(levelData));
    // 4. Filtered scaling, or a copy padded at the border.
    if (scale)
        destination.BlitImage(source, ImageReference::kBlitBilinearScale);
    else
    {
        // The copy does not stretch: a 30 x 30 level in a 32 x 32 destination leaves two columns
        // and two rows, which the padding fills.
        destination.BlitImage(source, ImageReference::kBlitCopy);
        PadImageBorder(destination, levelWidth, levelHeight);
    }
    return true;
}

void SharedTextureStorage::ExtractCompressedImage(uint8_t* bytes, int width, int height, int image) const
{
    if (m_Data == nullptr || bytes == nullptr || image < 0 || image >= m_ImageCount)
        return;
    // The blocks leave in the storage's own format, so bytes must have room for width x height in
    // m_Format.
    const int level = std::max(std::min(SourceMipLevelForBlit(m_Width, m_Height, width, height), m_MipCount - 1), 0);
    const uint8_t* source = GetImageData(image) + CalculateMipMapOffset(m_Width, m_Height, m_Format, level);
    BlitCopyCompressedImage(m_Format, source, MipExtent(m_Width, level), MipExtent(m_Height, level), bytes, width, height, true);
}
