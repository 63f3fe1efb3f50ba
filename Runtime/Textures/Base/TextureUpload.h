// The common road of 2D pixel data to the device: crunched data unpacked first,
// the master texture limit applied by skipping top mip levels, and a 1 x 1
// stand-in for a texture still too large for the device.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class GfxDevice;

// The upload flags the texture classes pass (the device gives them meaning):
// the device may keep the data pointer until the command has run; the device
// texture is (re)allocated; the creator's drawing-compatible request; the
// texture keeps a readable CPU copy.
enum TextureUploadFlags : uint32_t
{
    kUploadTextureDataByPointer = 1,
    kUploadTextureReallocate = 2,
    kUploadTextureDrawingCompatible = 4,
    kUploadTextureReadable = 16
};

// Formats 28 and 29, which reach the device only unpacked.
inline bool IsCrunchedTextureFormat(TextureFormat format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched;
}

// What replaces a texture the device cannot take: one ARGB 32 pixel.
extern const uint8_t kDummyTextureData[4];

// Uploads under the ID on the main-thread device (nothing without one). Bit 0 of
// the flags (the device may keep the data pointer until the command has run)
// is cleared for unpacked crunch data, which is freed on return. dataSize is
// the byte count of the whole data as given.
void UploadTexture2DData(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int mipCount, TextureFormat format,
                         uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace, int masterTextureLimit);

// Moves data, width and height past up to `skip` top levels (never making a
// side smaller than 8 unless it already is), then past further levels while a
// side exceeds the device's largest texture. skipped gets the levels passed.
// True when the result fits the device.
bool SkipMipLevelsForTextureUpload(int skip, TextureFormat format, int mipCount, const uint8_t*& data, int& width, int& height, int& skipped);

// With mip maps: whether the device takes any size (npot 2); without: whether
// it takes some non-power-of-two sizes (npot 1 or 2).
bool IsNPOTTextureAllowed(bool needsMipMaps);

// The source mip level whose size comes closest to the destination without
// going below it: max(0, L(sw) - L(dw), L(sh) - L(dh)), L(n) the exponent of the
// smallest power of two not below n.
int SourceMipLevelForBlit(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// x - 1 with every bit below its highest set bit set, plus 1 (0 stays 0).
int NextPowerOfTwo(int value);
bool IsPowerOfTwo(int value);
