// Pictures the player wrote, read back by the demo's picture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture the player wrote, as 8-bit RGB rows from the top.
struct RgbPicture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
// Reads a PNG file into the picture; false when it cannot be read.
bool ReadRgbPng(const std::string& path, RgbPicture& picture);
