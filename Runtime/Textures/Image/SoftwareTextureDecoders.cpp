/*
 * Turns a block-compressed image into 32-bit pixels on the CPU, with red in the lowest byte for
 * the EAC formats assembled here. Describe maps a texture format to a decoder family and a block
 * geometry, and the rest of the code works from that description instead of the format.
 * DecompressTextureImageToRGBA32 walks the blocks in row order, decodes each into a small scratch
 * array through DecodeBlock and copies out the part inside the image. PVRTC bypasses this loop and
 * is handed over as a whole image. No state is kept between calls.
 */
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Textures/Image/DXTDecompression.h"

namespace softdecode
{
    enum Family
    {
        kFamilyNone,
        kFamilyDXT1,
        kFamilyDXT3,
        kFamilyDXT5,
        kFamilyPVRTC,
        kFamilyETC1,
        kFamilyETC2,
        kFamilyETC2Punch,
        kFamilyETC2Alpha,
        kFamilyATC,
        kFamilyATCAlpha,
        kFamilyEACR,
        kFamilyEACRG,
        kFamilyASTC
    };

    // Block width and height are in pixels, blockBytes is the stored size. isSigned is set only
    // for the signed EAC formats. With kFamilyNone the sizes are all 0, so the family has to be
    // tested before dividing by them.
    struct FormatInfo
    {
        Family family;
        int blockWidth, blockHeight, blockBytes;
        bool isSigned;
    };

    FormatInfo Describe(TextureFormat format)
    {
        static const int kASTCSizes[6] = {4, 5, 6, 8, 10, 12};
        switch (format)
        {
        case kTexFormatDXT1: return {kFamilyDXT1, 4, 4, 8, false};
        case kTexFormatDXT3: return {kFamilyDXT3, 4, 4, 16, false};
        case kTexFormatDXT5: return {kFamilyDXT5, 4, 4, 16, false};
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2: return {kFamilyPVRTC, 8, 4, 8, false};
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4: return {kFamilyPVRTC, 4, 4, 8, false};
        case kTexFormatETC_RGB4: return {kFamilyETC1, 4, 4, 8, false};
        case kTexFormatATC_RGB4: return {kFamilyATC, 4, 4, 8, false};
        case kTexFormatATC_RGBA8: return {kFamilyATCAlpha, 4, 4, 16, false};
        case kTexFormatEAC_R: return {kFamilyEACR, 4, 4, 8, false};
        case kTexFormatEAC_R_SIGNED: return {kFamilyEACR, 4, 4, 8, true};
        case kTexFormatEAC_RG: return {kFamilyEACRG, 4, 4, 16, false};
        case kTexFormatEAC_RG_SIGNED: return {kFamilyEACRG, 4, 4, 16, true};
        case kTexFormatETC2_RGB: return {kFamilyETC2, 4, 4, 8, false};
        case kTexFormatETC2_RGBA1: return {kFamilyETC2Punch, 4, 4, 8, false};
        case kTexFormatETC2_RGBA8: return {kFamilyETC2Alpha, 4, 4, 16, false};
        default: break;
        }
        if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        {
            // The modulo lets the RGB and RGBA runs share one size table, which relies on the enum
            // listing both in table order: the eighth format of the range has index 7 % 6 = 1, so
            // 5 x 5 blocks.
            const int size = kASTCSizes[(format - kTexFormatASTC_RGB_4x4) % 6];
            return {kFamilyASTC, size, size, 16, false};
        }
        return {kFamilyNone, 0, 0, 0, false};
    }

    // An 11-bit EAC value as a byte; signed values -1 .. 1 map onto 0 .. 255.
    uint32_t EACByte(int value, bool isSigned)
    {
        // Half the divisor is added so that the division rounds to nearest. Signed -1023 gives 0,
        // 0 gives 261888 / 2046 = 128 and 1023 gives 255.
        if (isSigned)
            return static_cast<uint32_t>(((value + 1023) * 255 + 1023) / 2046);
        return static_cast<uint32_t>((value * 255 + 1023) / 2047);
    }

    // One channel leaves green at 0; blue is 0 and alpha 255 in either case. The second channel's
    // block follows the first, 8 bytes on.
    void DecodeEAC(const uint8_t* block, bool twoChannels, bool isSigned, uint32_t pixels[16])
    {
        int red[16], green[16] = {};
        DecodeEACChannelBlock(block, isSigned, red);
        if (twoChannels)
            DecodeEACChannelBlock(block + 8, isSigned, green);
        for (int i = 0; i < 16; ++i)
            pixels[i] = EACByte(red[i], isSigned) | (twoChannels ? EACByte(green[i], isSigned) << 8 : 0u) | 0xFF000000u;
    }

    void DecodeDXT(Family family, const uint8_t* block, uint32_t pixels[16])
    {
        // DXT3 and DXT5 store 8 bytes of alpha ahead of the colour block; DXT1 has the colour
        // block alone. Colours are decoded first, then the alpha routine runs over the same
        // pixels.
        const uint8_t* colorBlock = family == kFamilyDXT1 ? block : block + 8;
        uint32_t colors[4];
        GetColorBlockColors(colorBlock, colors);
        DecodeColorBlock(pixels, colorBlock, 4, colors);
        if (family == kFamilyDXT5)
            DecodeAlpha3BitLinear(pixels, block, 4, 0x00FFFFFFu);
        else if (family == kFamilyDXT3)
            DecodeExplicitAlpha(pixels, block, 4);
    }

    void DecodeBlock(const FormatInfo& info, const uint8_t* block, uint32_t* pixels)
    {
        switch (info.family)
        {
        case kFamilyDXT1:
        case kFamilyDXT3:
        case kFamilyDXT5: DecodeDXT(info.family, block, pixels); break;
        case kFamilyETC1: DecodeETC1Block(block, pixels); break;
        case kFamilyETC2: DecodeETC2ColorBlock(block, false, pixels); break;
        case kFamilyETC2Punch: DecodeETC2ColorBlock(block, true, pixels); break;
        case kFamilyETC2Alpha:
            // As with DXT5, the alpha half is stored first but applied second, onto pixels that
            // already hold their colour.
            DecodeETC2ColorBlock(block + 8, false, pixels);
            DecodeETC2AlphaBlock(block, pixels);
            break;
        case kFamilyATC: DecodeATCBlock(block, kATCAlphaNone, pixels); break;
        case kFamilyATCAlpha: DecodeATCBlock(block, kATCAlphaInterpolated, pixels); break;
        case kFamilyEACR: DecodeEAC(block, false, info.isSigned, pixels); break;
        case kFamilyEACRG: DecodeEAC(block, true, info.isSigned, pixels); break;
        case kFamilyASTC: DecodeASTCBlock(block, info.blockWidth, info.blockHeight, pixels); break;
        default: break;
        }
    }
}

bool HasSoftwareTextureDecoder(TextureFormat format)
{
    return softdecode::Describe(format).family != softdecode::kFamilyNone;
}

// 0 for a format without a decoder, so check before dividing by the result.
int GetSoftwareDecoderBlockWidth(TextureFormat format)
{
    return softdecode::Describe(format).blockWidth;
}

int GetSoftwareDecoderBlockHeight(TextureFormat format)
{
    return softdecode::Describe(format).blockHeight;
}

// The stride counts pixels, not bytes. False means an undecodable format or a stride shorter than
// a row, and nothing is written then; an empty size succeeds without writing. Short source data is
// no failure.
bool DecompressTextureImageToRGBA32(TextureFormat format, int width, int height, const void* source, size_t sourceBytes, int destinationStride,
                                    uint32_t* destination)
{
    using namespace softdecode;
    const FormatInfo info = Describe(format);
    if (info.family == kFamilyNone)
        return false;
    if (width <= 0 || height <= 0)
        return true;
    if (destinationStride < width)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    // With a length of 0 every block takes the zero-filled path below, so a null source is never
    // read.
    if (!bytes)
        sourceBytes = 0;
    if (info.family == kFamilyPVRTC)
    {
        // A PVRTC pixel blends colours of neighbouring blocks and the blocks are in Morton order,
        // so they cannot be decoded one at a time in row order. A block width of 8 identifies the
        // 2-bit variant.
        DecompressPVRTC(width, height, info.blockWidth == 8, HasAlphaTextureFormat(format), bytes, sourceBytes, destinationStride, destination);
        return true;
    }
    // Rounded up so that a partly used block at the edge counts: width 10 with 6-pixel blocks
    // gives 15 / 6 = 2.
    const int blocksX = (width + info.blockWidth - 1) / info.blockWidth;
    const int blocksY = (height + info.blockHeight - 1) / info.blockHeight;
    // Sized for the largest block, ASTC 12 x 12; the 16 bytes below likewise match the largest
    // blockBytes.
    uint32_t pixels[12 * 12];
    uint8_t block[16];
    size_t offset = 0;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, offset += info.blockBytes)
        {
            // A block the data covers only in part reads zeros for the rest.
            const uint8_t* blockData = bytes + offset;
            if (offset + info.blockBytes > sourceBytes)
            {
                // The buffer is reused between blocks, so it must be cleared each time. With 12
                // source bytes and 8-byte blocks, the second block gets 4 real bytes and 4 zeros.
                std::memset(block, 0, sizeof(block));
                if (offset < sourceBytes)
                    std::memcpy(block, bytes + offset, sourceBytes - offset);
                blockData = block;
            }
            DecodeBlock(info, blockData, pixels);
            const int x0 = bx * info.blockWidth, y0 = by * info.blockHeight;
            // Cuts off the part of an edge block beyond the image: at width 10 with 6-pixel
            // blocks, the second block writes min(6, 10 - 6) = 4 columns.
            const int columns = std::min(info.blockWidth, width - x0), rows = std::min(info.blockHeight, height - y0);
            for (int y = 0; y < rows; ++y)
            {
                uint32_t* line = destination + static_cast<size_t>(y0 + y) * destinationStride + x0;
                // Decoded rows lie a full block width apart, even when fewer columns are copied.
                const uint32_t* decoded = pixels + y * info.blockWidth;
                for (int x = 0; x < columns; ++x)
                    line[x] = decoded[x];
            }
        }
    return true;
}
