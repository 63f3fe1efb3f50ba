/*
 * Compresses an RGBA image block by block: each 4 x 4 block is copied to a local buffer, gaps at
 * the right and bottom edges are filled from its own pixels, and the compressed blocks are written
 * end to end.
 */
#include "Runtime/Textures/Image/DXTCompression.h"

#include <cstring>

#include "Runtime/Textures/Image/StbImageKits.h"

namespace
{
    // Copies the pixels of the block at (x, y) and fills what the image does not
    // cover, in place in the 4 x 4 block.
    void CutBlock(const uint8_t* source, int64_t width, int64_t height, int64_t x, int64_t y, uint8_t block[64])
    {
        const int columns = x + 3 < width ? 4 : static_cast<int>(width - x);
        int rows = 0;
        for (; rows < 4 && y + rows < height; ++rows)
        {
            uint8_t* row = block + rows * 16;
            memcpy(row, source + static_cast<size_t>((y + rows) * width + x) * 4, static_cast<size_t>(columns) * 4);
            if (columns == 1)
            {
                memcpy(row + 4, row, 4);
                memcpy(row + 8, row, 8);
            }
            else if (columns == 2)
                memcpy(row + 8, row, 8);
            else if (columns == 3)
                memcpy(row + 12, row + 4, 4);
        }
        // Ascending order matters: with rows = 1, row 2 copies row 1, which this loop has just
        // filled. With rows = 3, row 3 copies row 0.
        for (int k = rows; k < 4; ++k)
            memcpy(block + k * 16, block + (k - rows) * 16, 16);
    }
}

void FastCompressImage(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool dither)
{
    const size_t blockBytes = alpha ? 16 : 8;
    uint8_t block[64];
    // 64-bit counters keep the += 4 steps and the texel offsets from overflowing int.
    for (int64_t y = 0; y < height; y += 4)
    {
        for (int64_t x = 0; x < width; x += 4)
        {
            CutBlock(source, width, height, x, y, block);
            StbCompressDXTBlock(destination, block, alpha, dither);
            destination += blockBytes;
        }
    }
}
