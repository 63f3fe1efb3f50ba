/*
 * Carries 2D pixel data to the device and holds size arithmetic for textures. An upload runs in a
 * fixed order: crunched input is unpacked, top mip levels are skipped on the resulting plain data,
 * and the rest goes to the device. Skipping moves the pointer and both sides together, so the
 * remaining byte count follows from how far the pointer travelled.
 */
#include "Runtime/Textures/Base/TextureUpload.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Textures/Image/CrunchDecompression.h"

// Static storage keeps these bytes valid even if the device holds on to the pointer after the
// upload returns.
const uint8_t kDummyTextureData[4] = {0xFF, 0x80, 0x80, 0xFF};

namespace
{
void SkipOneLevel(TextureFormat format, const uint8_t*& data, int& width, int& height)
{
    // Taken before the sides are halved: the offset is the size of the level being left.
    data += CalculateImageSize(width, height, format);
    width = std::max(width / 2, 1);
    height = std::max(height / 2, 1);
}

// The exponent of the smallest power of two not below n (0 for n below 2).
int CeilLog2(int n)
{
    // For n = 5 the powers 1, 2 and 4 fall short, giving 3. The bound of 31 keeps the shift out of
    // the sign bit.
    int exponent = 0;
    while (exponent < 31 && (1 << exponent) < n)
        ++exponent;
    return exponent;
}
}  // namespace

bool SkipMipLevelsForTextureUpload(int skip, TextureFormat format, int mipCount, const uint8_t*& data, int& width, int& height, int& skipped)
{
    // A 64 x 16 texture with skip 3 ends at skip 1, where the short side is 16 >> 1 = 8.
    while (skip > 0 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    skipped = std::max(std::min(skip, mipCount - 1), 0);
    for (int level = 0; level < skipped; ++level)
        SkipOneLevel(format, data, width, height);
    // The device's limit overrides the 8-texel floor, but the last level is never passed.
    while (skipped < mipCount - 1 && (width > gGraphicsCaps.maxTextureSize || height > gGraphicsCaps.maxTextureSize))
    {
        SkipOneLevel(format, data, width, height);
        ++skipped;
    }
    return width <= gGraphicsCaps.maxTextureSize && height <= gGraphicsCaps.maxTextureSize;
}

void UploadTexture2DData(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int mipCount, TextureFormat format,
                         uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace, int masterTextureLimit)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // 1. Crunched data is unpacked into plain DXT first.
    uint8_t* unpacked = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (data == nullptr)
            return;
        // A negative count would otherwise turn into a huge unsigned size.
        uint32_t size = static_cast<uint32_t>(std::max(dataSize, 0));
        unpacked = DecompressCrunch(data, size, format, mipCount, width, height, 1);
        if (unpacked == nullptr)
        {
            ErrorString("Decrunching failed.");
            return;
        }
        data = unpacked;
        dataSize = static_cast<int>(size);
        uploadFlags &= ~static_cast<uint32_t>(kUploadTextureDataByPointer);
    }
    // 2. The master texture limit.
    const uint8_t* start = data;
    int skipped = 0;
    const bool fits = SkipMipLevelsForTextureUpload(std::min(masterTextureLimit, mipCount - 1), format, mipCount, start, width, height, skipped);
    // 3. The remaining levels, or the stand-in when even they are too large.
    if (fits)
        device->UploadTexture2D(texture, kTexDim2D, start, dataSize - static_cast<int>(start - data), width, height, format, mipCount - skipped,
                                uploadFlags, usageMode, colorSpace);
    else
        device->UploadTexture2D(texture, kTexDim2D, kDummyTextureData, sizeof(kDummyTextureData), 1, 1, kTexFormatARGB32, 1, uploadFlags,
                                usageMode, colorSpace);
    // 4. The unpacked bytes were copied by the device (their flag bit cleared).
    if (unpacked != nullptr)
        VEZOD_FREE(kMemTempAlloc, unpacked);
}

bool IsNPOTTextureAllowed(bool needsMipMaps)
{
    return needsMipMaps ? gGraphicsCaps.npot == 2 : gGraphicsCaps.npot == 1 || gGraphicsCaps.npot == 2;
}

int SourceMipLevelForBlit(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    // The axis that shrinks more decides: 1024 x 1024 to 200 x 200 gives 10 - 8 = 2, the 256-texel
    // level.
    return std::max({0, CeilLog2(sourceWidth) - CeilLog2(destinationWidth), CeilLog2(sourceHeight) - CeilLog2(destinationHeight)});
}

int NextPowerOfTwo(int value)
{
    uint32_t x = static_cast<uint32_t>(value);
    if (x == 0)
        return 0;
    // Subtracting first keeps exact powers: 8 becomes 7, then 8 again, while 5 becomes 4, fills to
    // 7 and gives 8.
    --x;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return static_cast<int>(x + 1);
}

bool IsPowerOfTwo(int value)
{
    // Clears the lowest set bit: 12 & 11 leaves 8, 8 & 7 leaves 0.
    return (value & (value - 1)) == 0;
}
