// Texture2D's stored form (version 2; version 1 files store "m_MipMap" where
// "m_MipCount" stands) and the rebuilding of its storage when it is read.
//
// Every size read is checked before storage is made for it: a texture whose
// sizes, format, mip count, image count and stored byte count do not agree is
// refused with one error and stays empty, so later pixel reads can trust width,
// height and format.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
const TransferMetaFlags kNotEditable = static_cast<TransferMetaFlags>(1);
const TransferMetaFlags kHideInEditor = static_cast<TransferMetaFlags>(16);

struct StoredShape
{
    int width = 0;
    int height = 0;
    int imageSize = 0;
    int format = 0;
    int mipCount = 1;
    int imageCount = 0;
};

// Whether the stored fields describe storage that the stored bytes fill
// exactly. The empty form a texture without storage writes is valid too.
bool IsConsistentShape(const StoredShape& shape, uint32_t storedBytes)
{
    if (shape.width == 0 && shape.height == 0 && shape.imageSize == 0 && shape.imageCount == 0 && storedBytes == 0)
        return true;
    const TextureFormat format = static_cast<TextureFormat>(shape.format);
    if (shape.width < 1 || shape.height < 1 || shape.width > Texture2D::kMaxTextureSide || shape.height > Texture2D::kMaxTextureSide ||
        !IsValidTextureFormat(format) || shape.imageCount < 1 || shape.imageSize < 0 || shape.mipCount < 1 ||
        shape.mipCount > CalculateMipMapCount3D(shape.width, shape.height, 1))
        return false;
    const int64_t total = static_cast<int64_t>(shape.imageSize) * shape.imageCount;
    if (total != static_cast<int64_t>(storedBytes) || total + GetBytesForOnePixel(format) > INT32_MAX)
        return false;
    // Crunched bytes are checked when they are unpacked; any other image holds
    // at least its levels.
    return IsCrunchedTextureFormat(format) ? shape.imageSize > 0 : shape.imageSize >= CalculateMipChainSize(shape.width, shape.height, format, shape.mipCount);
}

void SwapPixelWords(TextureFormat format, uint8_t* data, size_t size)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i + 2 <= size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}
}  // namespace

void ConvertTextureEndianessRead(TextureFormat format, uint8_t* data, size_t size)
{
    if (data != nullptr)
        SwapPixelWords(format, data, size);
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    UnshareTextureData();

    StoredShape shape;
    if (!transfer.IsReading() && m_TexData != nullptr)
    {
        shape.width = m_TexData->GetWidth();
        shape.height = m_TexData->GetHeight();
        shape.imageSize = m_TexData->GetImageSize();
        shape.format = m_TexData->GetFormat();
        shape.mipCount = m_TexData->GetMipCount();
        shape.imageCount = m_TexData->GetImageCount();
    }
    transfer.Transfer(shape.width, "m_Width", kHideInEditor);
    transfer.Transfer(shape.height, "m_Height", kHideInEditor);
    transfer.Transfer(shape.imageSize, "m_CompleteImageSize", kHideInEditor);
    transfer.Transfer(shape.format, "m_TextureFormat", kNotEditable);
    if (transfer.IsOldVersion(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap", kHideInEditor);
        // The device's full chain (sizes by the rule with mip maps), no longer
        // than the data's own chain that the stored image holds.
        const TextureFormat format = static_cast<TextureFormat>(shape.format);
        const int deviceLevels = CalculateMipMapCount3D(DeviceSide(shape.width, format, true), DeviceSide(shape.height, format, true), 1);
        shape.mipCount = mipMap ? std::min(deviceLevels, CalculateMipMapCount3D(shape.width, shape.height, 1)) : 1;
    }
    else
        transfer.Transfer(shape.mipCount, "m_MipCount", kHideInEditor);
    bool readable = m_IsReadable, readAllowed = m_ReadAllowed;
    transfer.Transfer(readable, "m_IsReadable");
    transfer.Transfer(readAllowed, "m_ReadAllowed", kHideInEditor);
    transfer.Align();
    transfer.Transfer(shape.imageCount, "m_ImageCount", kHideInEditor);
    int dimension = m_TexDimension;
    transfer.Transfer(dimension, "m_TextureDimension", kNotEditable);
    TextureSettings settings = GetSettings();
    transfer.Transfer(settings, "m_TextureSettings");
    int usageMode = GetUsageMode(), colorSpace = GetStoredColorSpace();
    transfer.Transfer(usageMode, "m_LightmapFormat");
    transfer.Transfer(colorSpace, "m_ColorSpace");

    uint32_t byteCount = transfer.IsReading() ? 0 : static_cast<uint32_t>(static_cast<int64_t>(shape.imageSize) * shape.imageCount);
    transfer.TransferTypeless(byteCount, "image data", kNotEditable);
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(byteCount, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
        return;
    }

    // Reading: the texture is rebuilt from the fields, or left empty.
    DestroyTexture();
    if (!IsConsistentShape(shape, byteCount))
    {
        ErrorStringObject(Format("Texture '%s' has inconsistent stored data (%d x %d, format %d, %d mip levels, %d images of %d bytes, %u bytes "
                                 "stored); it is left empty",
                                 GetName(), shape.width, shape.height, shape.format, shape.mipCount, shape.imageCount, shape.imageSize, byteCount)
                              .c_str(),
                          this);
        transfer.TransferTypelessData(byteCount, nullptr);
        m_DataWidth = m_DataHeight = m_GLWidth = m_GLHeight = 0;
        return;
    }
    const TextureFormat format = static_cast<TextureFormat>(shape.format);
    const bool mipMaps = shape.mipCount > 1;
    m_TexDimension = kTexDim2D;
    m_DataWidth = shape.width;
    m_DataHeight = shape.height;
    m_TextureFormat = format;
    m_GLWidth = DeviceSide(shape.width, format, mipMaps);
    m_GLHeight = DeviceSide(shape.height, format, mipMaps);
    m_TextureOptions = mipMaps ? kMipmapMask : 0;
    SetMipCount(shape.mipCount);
    if (shape.imageCount > 0)
    {
        SharedTextureStorage* storage = SharedTextureStorage::Create(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture, shape.width,
                                                                     shape.height, format, shape.imageSize, shape.imageCount, shape.mipCount, true);
        if (!storage->IsAllocated())
        {
            storage->Release();
            ErrorStringObject(Format("Texture '%s' could not get memory for its %u bytes; it is left empty", GetName(), byteCount).c_str(), this);
            transfer.TransferTypelessData(byteCount, nullptr);
            return;
        }
        m_TexData = storage;
        transfer.TransferTypelessData(byteCount, storage->GetData());
        if (transfer.ConvertEndianess())
            SwapPixelWords(format, storage->GetData(), storage->GetDataSize());
    }
    SetTexelSize(1.0f / static_cast<float>(std::max(m_GLWidth, 1)), 1.0f / static_cast<float>(std::max(m_GLHeight, 1)));
    // The clamp of a restricted device applies before the stored settings,
    // which then take the values the file gives.
    UpdatePOTStatus();
    m_IsReadable = readable;
    m_ReadAllowed = readAllowed;
    m_TexDimension = static_cast<TextureDimension>(dimension >= kTexDimNone && dimension <= kTexDimAny ? dimension : kTexDim2D);
    GetSettings() = settings;
    GetSettings().CheckConsistency();
    SetUsageModeNoDirtyNoApply(static_cast<TextureUsageMode>(std::min(std::max(usageMode, 0), kTexUsageCount - 1)));
    SetStoredColorSpaceNoDirtyNoApply(static_cast<TextureColorSpace>(std::min(std::max(colorSpace, 0), 2)));
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
