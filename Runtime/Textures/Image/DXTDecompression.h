// Software decoding of the DXT1, DXT3 and DXT5 block formats into 32-bit pixels
// (bytes red, green, blue, alpha: TextureFormat 4). The devices use it when the
// GPU cannot sample a compressed format.
//
// Whole 4 x 4 blocks are always written: the destination must hold at least
// 4 x blocks-across pixels per row (its row stride is the destination width) and
// 4 x blocks-down rows. The source must hold every block of the image; callers
// check its size.
#pragma once

#include <cstdint>

#include "Runtime/Textures/Image/TextureFormat.h"

// True for formats 10-12 (also for an empty size, writing nothing), whose whole
// 4 x 4 blocks are written as above; also true for the other formats with a
// software decoder (SoftwareTextureDecoders.h), which write only width x height
// pixels and read CalculateImageSize bytes of the source. False, writing
// nothing, for every other format. The destination height is not used.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source, int destinationWidth, int destinationHeight,
                                   uint32_t* destination);
// The same; the mip level does not change how DXT decodes.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel, const void* source, int destinationWidth,
                                               int destinationHeight, uint32_t* destination);

void DecompressDXT1(int blocksX, int blocksY, int destinationStride, const uint8_t* source, uint32_t* destination);
void DecompressDXT3(int blocksX, int blocksY, int destinationStride, const uint8_t* source, uint32_t* destination);
void DecompressDXT5(int blocksX, int blocksY, int destinationStride, const uint8_t* source, uint32_t* destination);

// The four colours of a colour block, as 32-bit pixels.
void GetColorBlockColors(const uint8_t* block, uint32_t colors[4]);
// Writes the 4 x 4 pixels of a colour block from its colour table.
void DecodeColorBlock(uint32_t* destination, const uint8_t* block, int destinationStride, const uint32_t colors[4]);
// Sets the alpha of 4 x 4 pixels from an explicit 4-bit alpha block.
void DecodeExplicitAlpha(uint32_t* destination, const uint8_t* alphaBlock, int destinationStride);
// Replaces the bits outside keepMask of 4 x 4 pixels by the interpolated alpha.
void DecodeAlpha3BitLinear(uint32_t* destination, const uint8_t* alphaBlock, int destinationStride, uint32_t keepMask);
