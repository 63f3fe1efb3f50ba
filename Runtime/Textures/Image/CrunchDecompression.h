// Unpacking of crunched texture data (formats 28, crunched DXT1, and 29,
// crunched DXT5) into plain DXT blocks of every level and face, through the
// crunch decompressor's calls (External/Crunch). Crunched data never reaches the
// graphics device as it is: the 2D and cube uploads and the pixel extraction
// unpack it first.
#pragma once

#include <cstdint>

#include "Runtime/Textures/Image/TextureFormat.h"

// Returns one buffer (kMemTempAlloc, alignment 16, the caller frees it with that
// label) of faceCount x S bytes, S being CalculateImageMipMapSize of width x
// height in the unpacked format: face j at j x S, its levels from 0 at the
// offsets of CalculateMipMapOffset, each level laid out for the caller's level
// size (max(1, width >> i) x max(1, height >> i), whole 4 x 4 blocks). Bytes the
// data does not cover (levels past levelCount, blocks beyond the data's own
// level size) are zero. On success size becomes faceCount x S and format the
// DXT format of the data (10, 11 or 12; other crunch formats leave it).
//
// Null on failure, after one error: "Failed getting crunch texture info." when
// the data is not crunched data of this face count whose levels fit the
// caller's (or the counts and sizes are out of range), "Failed unpacking crunch
// mip level." when a level cannot be unpacked (levelCount above 16 fails at
// level 16), "Failed crunch end." when the context is no longer valid at the
// end. Size and format are then not to be relied on; nothing is left allocated.
uint8_t* DecompressCrunch(const void* data, uint32_t& size, TextureFormat& format, int levelCount, int width, int height, int faceCount);
