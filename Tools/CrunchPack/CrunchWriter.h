// Writes crunched texture data: a picture's DXT levels (every face, each with
// its mip chain) in the crunch container the texture code unpacks
// (External/Crunch/CrunchKit.h). For tests, fixtures and data folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// faces pictures of width x height RGBA 32 pixels (bytes red, green, blue,
// alpha; rows bottom first), one after another, compressed to DXT5 (alpha) or
// DXT1 with `levels` mip levels from 0 (each rebuilt from level 0 by
// averaging). False (and the output empty) for sizes the container does not
// take or too few pixels.
bool WriteCrunchedTexture(const uint8_t* rgba, size_t size, int width, int height, int levels, int faces, bool alpha, std::vector<uint8_t>& container);
