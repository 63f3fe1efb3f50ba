// Whole-image passes over 32-bit pixels (texture formats 4, 5, 14 and 1000),
// each pixel taken as one little-endian word whose fields the surface
// blitters' description of the format locates. Internal to the image code.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Textures/Image/TextureFormat.h"

// Masks and lowest bits of the red, green, blue and alpha fields.
struct PixelWordLayout
{
    uint32_t mask[4];
    int shift[4];
};

// False, with the error "<operation>: the image is not of a 32-bit colour
// format", for formats whose pixels are not 32-bit integer words.
bool GetPixelWordLayout(TextureFormat format, const char* operation, PixelWordLayout& layout);

// Replaces every pixel word by function(word), row by row.
template<typename Function>
void ForEachPixelWord(int width, int height, uint8_t* data, int rowBytes, Function function)
{
    if (!data)
        return;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* pixel = data + static_cast<intptr_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, pixel += 4)
        {
            uint32_t word;
            memcpy(&word, pixel, 4);
            word = function(word);
            memcpy(pixel, &word, 4);
        }
    }
}
