// Software DXT compression of 32-bit RGBA images (bytes red, green, blue, alpha:
// TextureFormat 4), used when a texture is compressed at run time and when a
// loaded PNG or JPEG is stored compressed.
#pragma once

#include <cstdint>

// Cuts the image (rows packed, 4 x width bytes apart) into 4 x 4 blocks in
// storage order, (width + 3) / 4 per block row, and compresses each: 16 bytes of
// DXT5 with alpha, 8 bytes of DXT1 without. Blocks at the right and bottom edges
// repeat the pixels they have: with one column all four repeat it, with two the
// pair repeats, with three the fourth repeats the second; missing rows repeat
// the copied rows from the top. The destination must hold CalculateImageSize of
// the image in the chosen format. A height of 0 or less writes nothing; a width
// of 0 or less gives no blocks. Safe on several threads at once.
void FastCompressImage(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool dither);
