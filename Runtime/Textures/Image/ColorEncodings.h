// Colour encodings of texture data and the decode vector that tells shaders how
// to read a texture: plain colour, double LDR (colour halved) and RGBM (colour
// times a multiplier kept in alpha).
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Textures/Image/TextureFormat.h"

// How shaders decode a texture. Values 0-7 are handled: 0, 3 and 6 plain; 1 and
// 7 double LDR; 2 and 5 RGBM with range 5; 4 gets its own vector.
enum TextureUsageMode : int32_t
{
    kTexUsageDefault = 0,
    kTexUsageDoubleLDR = 1,
    kTexUsageRGBM = 2,
    kTexUsageCount = 8
};

// The RGBM range, used as the integer multiplier itself.
enum RGBMRanges : int32_t
{
    kRGBMRange5 = 5
};

// (multiplier, exponent, offset, 0). A colour space other than 0 means the
// device linearises the texture's sRGB channels when it samples them.
Vector4f GetTextureDecodeValues(TextureUsageMode usageMode, TextureColorSpace colorSpace);

// (r k, g k, b k, 1) with k = alpha byte times range / 65025.
ColorRGBAf DecodeRGBM(const ColorRGBA32& color, RGBMRanges range);
// Rewrites an image of 32-bit pixels (formats 4, 5, 14 and 1000) in place: each
// colour byte v becomes min(range a v / 510, 255), alpha 255, so the result is the
// decoded colour at half its value, clamped. Other formats are refused with an
// error.
void DecodeRGBM(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, RGBMRanges range);
