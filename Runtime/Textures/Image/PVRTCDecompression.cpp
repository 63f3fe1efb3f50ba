// PVRTC (first version), 4 and 2 bits per pixel. Each 64-bit little-endian
// block holds 32 bits of modulation data and two colours, A and B. A pixel
// blends A and B by its modulation value, where A and B are themselves
// bilinearly interpolated from the four blocks whose centres surround it (the
// image wraps at its edges). Blocks are stored in Morton order.
#include <algorithm>
#include <vector>

#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace pvrtcdecode
{
    struct Rgba
    {
        int r, g, b, a;   // colour channels 0-31, alpha 0-15
    };

    // Colour B sits in the upper half word, colour A below it (its blue has a bit
    // less); the top bit of each says opaque (5-5-5) or translucent (3-4-4-4).
    Rgba ColorB(uint32_t word)
    {
        const unsigned c = word >> 16;
        if (c & 0x8000)
            return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31), static_cast<int>(c & 31), 15};
        const unsigned r = (c >> 8) & 15, g = (c >> 4) & 15, b = c & 15;
        return {static_cast<int>(r << 1 | r >> 3), static_cast<int>(g << 1 | g >> 3), static_cast<int>(b << 1 | b >> 3), static_cast<int>(((c >> 12) & 7) << 1)};
    }

    Rgba ColorA(uint32_t word)
    {
        const unsigned c = word & 0xFFFF;
        if (c & 0x8000)
        {
            const unsigned b = (c >> 1) & 15;
            return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31), static_cast<int>(b << 1 | b >> 3), 15};
        }
        const unsigned r = (c >> 8) & 15, g = (c >> 4) & 15, b = (c >> 1) & 7;
        return {static_cast<int>(r << 1 | r >> 3), static_cast<int>(g << 1 | g >> 3), static_cast<int>(b << 2 | b >> 1), static_cast<int>(((c >> 12) & 7) << 1)};
    }

    // Interleaves the bits of x and y over the smaller of the two grid sizes
    // (powers of two); the larger dimension's remaining bits follow on top.
    size_t MortonIndex(unsigned x, unsigned y, unsigned blocksX, unsigned blocksY)
    {
        const unsigned minimum = std::min(blocksX, blocksY);
        size_t index = 0;
        int shift = 0;
        for (unsigned bit = 1; bit < minimum; bit <<= 1, shift += 2)
        {
            index |= static_cast<size_t>((y & bit) ? 1 : 0) << shift;
            index |= static_cast<size_t>((x & bit) ? 1 : 0) << (shift + 1);
        }
        const unsigned rest = (blocksX > blocksY ? x : y) / minimum;
        return index | static_cast<size_t>(rest) << shift;
    }

    unsigned RoundUpToPowerOfTwo(unsigned value)
    {
        unsigned p = 1;
        while (p < value)
            p <<= 1;
        return p;
    }

    struct PvrtcImage
    {
        unsigned blocksX, blocksY;
        std::vector<uint32_t> modulation, colors;   // per block, in row order
        std::vector<Rgba> colorA, colorB;

        // Both grid sizes are powers of two, so wrapping is a mask.
        unsigned Block(int bx, int by) const
        {
            return (static_cast<unsigned>(by) & (blocksY - 1)) * blocksX + (static_cast<unsigned>(bx) & (blocksX - 1));
        }
    };

    // The modulation weight (0-8) of a pixel given in image coordinates of
    // stored values (2 bits per pixel: direct; mode 1 of 2 bits per pixel: only
    // the stored checkerboard half).
    int StoredModulation(const PvrtcImage& image, bool twoBits, int x, int y, int blockWidth, bool* punchThrough)
    {
        static const int kWeights[4] = {0, 3, 5, 8};
        // Arithmetic shifts floor negative coordinates (one past the image edge).
        const unsigned block = image.Block(x >> (blockWidth == 8 ? 3 : 2), y >> 2);
        const int px = x & (blockWidth - 1), py = y & 3;
        const uint32_t bits = image.modulation[block];
        const bool mode = (image.colors[block] & 1) != 0;
        if (punchThrough)
            *punchThrough = false;
        if (!twoBits)
        {
            const unsigned value = (bits >> (2 * (py * 4 + px))) & 3;
            if (!mode)
                return kWeights[value];
            if (value == 2 && punchThrough)
                *punchThrough = true;
            return value == 0 ? 0 : (value == 3 ? 8 : 4);
        }
        if (!mode)
            return ((bits >> (py * 8 + px)) & 1) ? 8 : 0;
        // Checkerboard: 2-bit values for pixels with x + y even, 4 per row.
        const int slot = py * 4 + px / 2;
        unsigned value = (bits >> (2 * slot)) & 3;
        // Bits 0 and 20 also carry the interpolation kind: those two values keep
        // only their high bit.
        if (slot == 0 || slot == 10)
            value = (value & 2) | (value >> 1);
        return kWeights[value];
    }

    int Modulation(const PvrtcImage& image, bool twoBits, int x, int y, bool* punchThrough)
    {
        const int blockWidth = twoBits ? 8 : 4;
        const unsigned block = image.Block(x / blockWidth, y / 4);
        if (!twoBits || (image.colors[block] & 1) == 0 || ((x + y) & 1) == 0)
            return StoredModulation(image, twoBits, x, y, blockWidth, punchThrough);
        if (punchThrough)
            *punchThrough = false;
        const uint32_t bits = image.modulation[block];
        const int left = StoredModulation(image, true, x - 1, y, 8, nullptr), right = StoredModulation(image, true, x + 1, y, 8, nullptr);
        const int up = StoredModulation(image, true, x, y - 1, 8, nullptr), down = StoredModulation(image, true, x, y + 1, 8, nullptr);
        if ((bits & 1) == 0)
            return (left + right + up + down + 2) / 4;
        return (bits & (1u << 20)) ? (up + down + 1) / 2 : (left + right + 1) / 2;
    }
}

void DecompressPVRTC(int width, int height, bool twoBitsPerPixel, bool hasAlpha, const uint8_t* source, size_t sourceBytes, int destinationStride,
                     uint32_t* destination)
{
    using namespace pvrtcdecode;
    if (width <= 0 || height <= 0)
        return;
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    // The smallest image is 2 x 2 blocks; the Morton order needs a power-of-two grid.
    PvrtcImage image;
    image.blocksX = RoundUpToPowerOfTwo(static_cast<unsigned>(std::max((std::max(width, 2 * blockWidth) + blockWidth - 1) / blockWidth, 2)));
    image.blocksY = RoundUpToPowerOfTwo(static_cast<unsigned>(std::max((std::max(height, 8) + 3) / 4, 2)));
    const size_t blocks = static_cast<size_t>(image.blocksX) * image.blocksY;
    image.modulation.assign(blocks, 0);
    image.colors.assign(blocks, 0);
    for (unsigned by = 0; by < image.blocksY; ++by)
        for (unsigned bx = 0; bx < image.blocksX; ++bx)
        {
            const size_t offset = MortonIndex(bx, by, image.blocksX, image.blocksY) * 8;
            uint8_t block[8] = {};
            for (size_t i = 0; i < 8 && offset + i < sourceBytes; ++i)
                block[i] = source[offset + i];
            image.modulation[by * image.blocksX + bx] = block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24;
            image.colors[by * image.blocksX + bx] = block[4] | block[5] << 8 | block[6] << 16 | static_cast<uint32_t>(block[7]) << 24;
        }
    image.colorA.resize(blocks);
    image.colorB.resize(blocks);
    for (size_t i = 0; i < blocks; ++i)
    {
        image.colorA[i] = ColorA(image.colors[i]);
        image.colorB[i] = ColorB(image.colors[i]);
    }

    // Interpolated sums of 5-bit channels and 4-bit alpha, times the weight total,
    // to bytes with rounding: looked up rather than divided per pixel.
    const int total = blockWidth * 4;
    std::vector<int> colorBytes(31 * total + 1), alphaBytes(15 * total + 1);
    for (int sum = 0; sum <= 31 * total; ++sum)
        colorBytes[sum] = (sum * 255 + 31 * total / 2) / (31 * total);
    for (int sum = 0; sum <= 15 * total; ++sum)
        alphaBytes[sum] = (sum * 255 + 15 * total / 2) / (15 * total);
    // Pixels between the same four block centres share their corner colours:
    // walk those cells (the first row and column start half a block before the
    // image, wrapping to the last blocks).
    const int halfWidth = blockWidth / 2;
    for (int by = -1; by * 4 + 2 < height; ++by)
        for (int bx = -1; bx * blockWidth + halfWidth < width; ++bx)
        {
            const unsigned corners[4] = {image.Block(bx, by), image.Block(bx + 1, by), image.Block(bx, by + 1), image.Block(bx + 1, by + 1)};
            int cornerA[4][4], cornerB[4][4];
            for (int i = 0; i < 4; ++i)
            {
                const Rgba& ca = image.colorA[corners[i]];
                const Rgba& cb = image.colorB[corners[i]];
                const int av[4] = {ca.r, ca.g, ca.b, ca.a}, bv[4] = {cb.r, cb.g, cb.b, cb.a};
                for (int c = 0; c < 4; ++c)
                {
                    cornerA[c][i] = av[c];
                    cornerB[c][i] = bv[c];
                }
            }
            const int y0 = std::max(by * 4 + 2, 0), y1 = std::min(by * 4 + 6, height);
            const int x0 = std::max(bx * blockWidth + halfWidth, 0), x1 = std::min(bx * blockWidth + halfWidth + blockWidth, width);
            for (int y = y0; y < y1; ++y)
            {
                const int fy = y - (by * 4 + 2);
                for (int x = x0; x < x1; ++x)
                {
                    const int fx = x - (bx * blockWidth + halfWidth);
                    const int weights[4] = {(blockWidth - fx) * (4 - fy), fx * (4 - fy), (blockWidth - fx) * fy, fx * fy};
                    bool punchThrough = false;
                    const int m = Modulation(image, twoBitsPerPixel, x, y, &punchThrough);
                    uint32_t pixel = 0;
                    for (int c = 0; c < 4; ++c)
                    {
                        const int low = cornerA[c][0] * weights[0] + cornerA[c][1] * weights[1] + cornerA[c][2] * weights[2] + cornerA[c][3] * weights[3];
                        const int high = cornerB[c][0] * weights[0] + cornerB[c][1] * weights[1] + cornerB[c][2] * weights[2] + cornerB[c][3] * weights[3];
                        const std::vector<int>& bytes = c == 3 ? alphaBytes : colorBytes;
                        pixel |= static_cast<uint32_t>((bytes[low] * (8 - m) + bytes[high] * m + 4) >> 3) << (8 * c);
                    }
                    if (!hasAlpha)
                        pixel |= 0xFF000000u;
                    else if (punchThrough)
                        pixel &= 0x00FFFFFFu;
                    destination[static_cast<size_t>(y) * destinationStride + x] = pixel;
                }
            }
        }
}
