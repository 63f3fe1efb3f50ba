/*
 * Expands block-compressed images to 32-bit RGBA pixels. The three DXT formats share one block
 * loop, which decodes the colour half first and then lets an alpha decoder replace the top byte of
 * each pixel; other formats go to the software texture decoders. Strides are counted in pixels,
 * and the DXT path writes whole 4 x 4 blocks even where the image ends inside one.
 */
#include "Runtime/Textures/Image/DXTDecompression.h"

#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace
{
    // Pixels are bytes R, G, B, A in memory: on this little-endian machine the
    // 32-bit value has red in the low byte and alpha in the high one.
    uint32_t PackColor(unsigned r, unsigned g, unsigned b, unsigned a)
    {
        return r | g << 8 | b << 16 | a << 24;
    }

    unsigned Channel(uint32_t color, int index) { return (color >> (index * 8)) & 0xFF; }

    // kColorOffset is where the 8 colour bytes start within a block. kAlphaKind 3 reads explicit
    // 4-bit alpha and 5 interpolated alpha, both from the block's start; with 1 the alpha of the
    // colour palette stays.
    template<int kBlockBytes, int kColorOffset, int kAlphaKind>
    void DecompressBlocks(int blocksX, int blocksY, int destinationStride, const uint8_t* source, uint32_t* destination)
    {
        uint32_t colors[4];
        for (int by = 0; by < blocksY; ++by)
        {
            for (int bx = 0; bx < blocksX; ++bx, source += kBlockBytes)
            {
                uint32_t* target = destination + (by * 4) * destinationStride + bx * 4;
                GetColorBlockColors(source + kColorOffset, colors);
                // Must run before the alpha decoders: it overwrites whole pixels, alpha included,
                // while they change only the high byte.
                DecodeColorBlock(target, source + kColorOffset, destinationStride, colors);
                if (kAlphaKind == 3)
                    DecodeExplicitAlpha(target, source, destinationStride);
                else if (kAlphaKind == 5)
                    DecodeAlpha3BitLinear(target, source, destinationStride, 0x00FFFFFFu);
            }
        }
    }
}

void GetColorBlockColors(const uint8_t* block, uint32_t colors[4])
{
    const unsigned c0 = block[0] | block[1] << 8;
    const unsigned c1 = block[2] | block[3] << 8;
    const unsigned r0 = c0 >> 11, g0 = (c0 >> 5) & 63, b0 = c0 & 31;
    const unsigned r1 = c1 >> 11, g1 = (c1 >> 5) & 63, b1 = c1 & 31;
    // Repeating the top bits in the low ones stretches 5 or 6 bits to the full 0 to 255 range: 31
    // becomes 248 | 7 = 255, and 0 stays 0.
    colors[0] = PackColor(r0 << 3 | r0 >> 2, g0 << 2 | g0 >> 4, b0 << 3 | b0 >> 2, 255);
    colors[1] = PackColor(r1 << 3 | r1 >> 2, g1 << 2 | g1 >> 4, b1 << 3 | b1 >> 2, 255);
    unsigned mixed2[3], mixed3[3];
    for (int i = 0; i < 3; ++i)
    {
        const unsigned a = Channel(colors[0], i), b = Channel(colors[1], i);
        // The order of the two packed endpoints selects the palette. For channel values 255 and 0,
        // c0 > c1 gives the thirds 170 and 85; otherwise entry 2 is the midpoint 127 and entry 3
        // becomes transparent black.
        mixed2[i] = c0 > c1 ? (2 * a + b) / 3 : (a + b) / 2;
        mixed3[i] = (a + 2 * b) / 3;
    }
    colors[2] = PackColor(mixed2[0], mixed2[1], mixed2[2], 255);
    colors[3] = c0 > c1 ? PackColor(mixed3[0], mixed3[1], mixed3[2], 255) : 0u;
}

void DecodeColorBlock(uint32_t* destination, const uint8_t* block, int destinationStride, const uint32_t colors[4])
{
    for (int y = 0; y < 4; ++y)
    {
        // One byte per row, two bits per pixel, with the leftmost pixel in the lowest bits.
        const unsigned row = block[4 + y];
        uint32_t* line = destination + y * destinationStride;
        for (int x = 0; x < 4; ++x)
            line[x] = colors[(row >> (2 * x)) & 3];
    }
}

void DecodeAlpha3BitLinear(uint32_t* destination, const uint8_t* alphaBlock, int destinationStride, uint32_t keepMask)
{
    const unsigned a0 = alphaBlock[0], a1 = alphaBlock[1];
    unsigned values[8] = {a0, a1};
    if (a0 > a1)
    {
        // Six steps between the endpoints, where + 3 rounds to nearest: a0 = 70 and a1 = 0 give
        // 60, 50, 40, 30, 20, 10.
        for (int i = 1; i <= 6; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    }
    else
    {
        // Four steps here, leaving two entries for exact 0 and 255: a0 = 0 and a1 = 50 give 10,
        // 20, 30, 40.
        for (int i = 1; i <= 4; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // The 16 three-bit indices fill 48 bits and cross byte boundaries, so they are gathered low
    // byte first into one 64-bit value; pixel 15 reads bits 45 to 47.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(alphaBlock[2 + i]) << (8 * i);
    for (int k = 0; k < 16; ++k)
    {
        uint32_t& pixel = destination[(k / 4) * destinationStride + (k % 4)];
        const uint32_t alpha = values[(indices >> (3 * k)) & 7];
        // Bits set in keepMask survive from the existing pixel, so 0x00FFFFFF replaces alpha and
        // leaves the colour.
        pixel = (pixel & keepMask) | ((alpha << 24) & ~keepMask);
    }
}

void DecodeExplicitAlpha(uint32_t* destination, const uint8_t* alphaBlock, int destinationStride)
{
    for (int y = 0; y < 4; ++y)
    {
        const unsigned row = alphaBlock[y * 2] | alphaBlock[y * 2 + 1] << 8;
        uint32_t* line = destination + y * destinationStride;
        for (int x = 0; x < 4; ++x)
        {
            // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136
            // and 15 becomes 255.
            const unsigned alpha = ((row >> (x * 4)) & 15) * 17;
            line[x] = (line[x] & 0x00FFFFFFu) | alpha << 24;
        }
    }
}

void DecompressDXT1(int blocksX, int blocksY, int destinationStride, const uint8_t* source, uint32_t* destination)
{
    DecompressBlocks<8, 0, 1>(blocksX, blocksY, destinationStride, source, destination);
}

void DecompressDXT3(int blocksX, int blocksY, int destinationStride, const uint8_t* source, uint32_t* destination)
{
    DecompressBlocks<16, 8, 3>(blocksX, blocksY, destinationStride, source, destination);
}

void DecompressDXT5(int blocksX, int blocksY, int destinationStride, const uint8_t* source, uint32_t* destination)
{
    DecompressBlocks<16, 8, 5>(blocksX, blocksY, destinationStride, source, destination);
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source, int destinationWidth, int,
                                   uint32_t* destination)
{
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
    {
        // The other block formats write only the image's own pixels and read no
        // more than the stored size of the image.
        if (!HasSoftwareTextureDecoder(format) || width <= 0 || height <= 0)
            return HasSoftwareTextureDecoder(format);
        return DecompressTextureImageToRGBA32(format, width, height, source, static_cast<size_t>(CalculateImageSize(width, height, format)),
                                              destinationWidth, destination);
    }
    // An empty image counts as decoded, and nothing is read or written.
    if (width <= 0 || height <= 0)
        return true;
    // Rounds up to whole blocks: a width of 5 gives 2 blocks, so 8 pixels are written per row. The
    // destination needs room for the rounded width and height.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const uint8_t* blocks = static_cast<const uint8_t*>(source);
    if (format == kTexFormatDXT1)
        DecompressDXT1(blocksX, blocksY, destinationWidth, blocks, destination);
    else if (format == kTexFormatDXT3)
        DecompressDXT3(blocksX, blocksY, destinationWidth, blocks, destination);
    else
        DecompressDXT5(blocksX, blocksY, destinationWidth, blocks, destination);
    return true;
}

// The mip level is ignored: source must already point at that level's blocks, and width and height
// must be the level's own.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int, const void* source, int destinationWidth,
                                               int destinationHeight, uint32_t* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, destinationWidth, destinationHeight, destination);
}
