// ATC blocks: a little-endian colour block shaped like a DXT1 one (two colours,
// sixteen 2-bit indices, row by row), optionally after an alpha block laid out
// as in DXT3 (explicit) or DXT5 (interpolated).
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace atcdecode
{
    uint32_t PackOpaque(unsigned r, unsigned g, unsigned b) { return r | g << 8 | b << 16 | 0xFF000000u; }

    void ColorTable(const uint8_t* block, uint32_t colors[4])
    {
        const unsigned c0 = block[0] | block[1] << 8;
        const unsigned c1 = block[2] | block[3] << 8;
        // Colour 0 is 5-5-5 under a mode bit; colour 1 is 5-6-5.
        const unsigned r0 = (c0 >> 10) & 31, g0 = (c0 >> 5) & 31, b0 = c0 & 31;
        const unsigned r1 = c1 >> 11, g1 = (c1 >> 5) & 63, b1 = c1 & 31;
        const unsigned first[3] = {r0 << 3 | r0 >> 2, g0 << 3 | g0 >> 2, b0 << 3 | b0 >> 2};
        const unsigned second[3] = {r1 << 3 | r1 >> 2, g1 << 2 | g1 >> 4, b1 << 3 | b1 >> 2};
        if ((c0 & 0x8000) == 0)
        {
            // Four colours in index order: colour 0, two thirds of the way, colour 1.
            unsigned third[3], twoThirds[3];
            for (int i = 0; i < 3; ++i)
            {
                third[i] = (2 * first[i] + second[i]) / 3;
                twoThirds[i] = (first[i] + 2 * second[i]) / 3;
            }
            colors[0] = PackOpaque(first[0], first[1], first[2]);
            colors[1] = PackOpaque(third[0], third[1], third[2]);
            colors[2] = PackOpaque(twoThirds[0], twoThirds[1], twoThirds[2]);
            colors[3] = PackOpaque(second[0], second[1], second[2]);
        }
        else
        {
            // Black, colour 0 less a quarter of colour 1, colour 0, colour 1.
            unsigned lowered[3];
            for (int i = 0; i < 3; ++i)
                lowered[i] = first[i] > second[i] / 4 ? first[i] - second[i] / 4 : 0;
            colors[0] = PackOpaque(0, 0, 0);
            colors[1] = PackOpaque(lowered[0], lowered[1], lowered[2]);
            colors[2] = PackOpaque(first[0], first[1], first[2]);
            colors[3] = PackOpaque(second[0], second[1], second[2]);
        }
    }
}

void DecodeATCBlock(const uint8_t* block, ATCAlphaKind alpha, uint32_t pixels[16])
{
    const uint8_t* colorBlock = alpha == kATCAlphaNone ? block : block + 8;
    uint32_t colors[4];
    atcdecode::ColorTable(colorBlock, colors);
    DecodeColorBlock(pixels, colorBlock, 4, colors);
    if (alpha == kATCAlphaInterpolated)
        DecodeAlpha3BitLinear(pixels, block, 4, 0x00FFFFFFu);
    else if (alpha == kATCAlphaExplicit)
        DecodeExplicitAlpha(pixels, block, 4);
}
