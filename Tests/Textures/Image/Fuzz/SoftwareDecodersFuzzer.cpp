// Feeds arbitrary bytes to the software block decoders. The first byte picks the
// format, the next two the width and height (1 to 64); the rest is the image
// data, handed over in an allocation of exactly its size, as short or as long
// as it comes, so that any read past it, or any write past the destination,
// is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace
{
    const TextureFormat kFormats[] = {
        kTexFormatDXT1,          kTexFormatDXT3,          kTexFormatDXT5,          kTexFormatPVRTC_RGB2,      kTexFormatPVRTC_RGBA2,
        kTexFormatPVRTC_RGB4,    kTexFormatPVRTC_RGBA4,   kTexFormatETC_RGB4,      kTexFormatATC_RGB4,        kTexFormatATC_RGBA8,
        kTexFormatEAC_R,         kTexFormatEAC_R_SIGNED,  kTexFormatEAC_RG,        kTexFormatEAC_RG_SIGNED,   kTexFormatETC2_RGB,
        kTexFormatETC2_RGBA1,    kTexFormatETC2_RGBA8,    kTexFormatASTC_RGB_4x4,  kTexFormatASTC_RGB_5x5,    kTexFormatASTC_RGB_6x6,
        kTexFormatASTC_RGB_8x8,  kTexFormatASTC_RGB_10x10, kTexFormatASTC_RGB_12x12, kTexFormatASTC_RGBA_4x4, kTexFormatASTC_RGBA_12x12,
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const TextureFormat format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int width = data[1] % 64 + 1, height = data[2] % 64 + 1;
    const size_t bytes = size - 3;
    std::unique_ptr<uint8_t[]> source(new uint8_t[bytes ? bytes : 1]);
    if (bytes)
        std::memcpy(source.get(), data + 3, bytes);
    // The image alone, in a destination of exactly width x height pixels.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    if (!DecompressTextureImageToRGBA32(format, width, height, source.get(), bytes, width, pixels.data()))
        __builtin_trap();
    // The devices' entry point, whose callers guarantee the stored size of the
    // image and a destination padded to whole 4 x 4 blocks.
    if (bytes >= static_cast<size_t>(CalculateImageSize(width, height, format)))
    {
        const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
        std::vector<uint32_t> padded(static_cast<size_t>(paddedWidth) * paddedHeight);
        DecompressNativeTextureFormat(format, width, height, source.get(), paddedWidth, paddedHeight, padded.data());
    }
    // Single ASTC blocks of every footprint the decoder takes, square or not.
    if (bytes >= 16)
    {
        uint32_t block[144];
        DecodeASTCBlock(source.get(), 4 + data[1] % 9, 4 + data[2] % 9, block);
    }
    return 0;
}
