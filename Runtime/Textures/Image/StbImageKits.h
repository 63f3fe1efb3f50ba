// The two stb kits the image code uses, compiled once in StbImageKits.cpp with
// their allocations routed through the engine's allocator: the image resizer
// (high-quality blits) and the DXT block compressor.
#pragma once

#include <cstdint>

// Resamples 8-bit or float pixels of `channels` channels (alphaChannel -1 for
// none) with clamped edges, weighting colour by alpha, per axis with the
// Mitchell filter when shrinking and the cubic B-spline otherwise. False when
// the resizer refused or could not get its working memory; the destination is
// then unchanged or partly written.
bool StbResizeImage(const void* source, int sourceWidth, int sourceHeight, int sourceRowBytes, void* destination, int destinationWidth,
                    int destinationHeight, int destinationRowBytes, bool isFloat, int channels, int alphaChannel, bool srgb);

// Compresses one 4 x 4 block of RGBA bytes (row-major) into 16 bytes of DXT5
// (alpha) or 8 bytes of DXT1. The compressor's tables are built once, under a
// once-guard, before the first block.
void StbCompressDXTBlock(uint8_t* destination, const uint8_t* rgbaBlock, bool alpha, bool dither);
