#include "Runtime/Textures/Image/ColorEncodings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"

Vector4f GetTextureDecodeValues(TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    switch (static_cast<int>(usageMode))
    {
        case 1:
        case 7:
            return Vector4f(2.0f, 0.01f, 0.0f, 0.0f);
        case 2:
        case 5:
            if (colorSpace == kTexColorSpaceLinear)
                return Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
            return Vector4f(powf(5.0f, 2.2f), 2.2f, 0.0f, 0.0f);
        case 4:
            return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
        default:
            return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}

ColorRGBAf DecodeRGBM(const ColorRGBA32& color, RGBMRanges range)
{
    const float k = static_cast<float>(color.a * static_cast<int>(range)) / 65025.0f;
    return ColorRGBAf(color.r * k, color.g * k, color.b * k, 1.0f);
}

void DecodeRGBM(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, RGBMRanges range)
{
    // Byte positions of red, green, blue and alpha in a pixel.
    int order[4];
    switch (format)
    {
        case kTexFormatRGBA32: order[0] = 0; order[1] = 1; order[2] = 2; order[3] = 3; break;
        case kTexFormatARGB32: order[0] = 1; order[1] = 2; order[2] = 3; order[3] = 0; break;
        case kTexFormatBGRA32: order[0] = 2; order[1] = 1; order[2] = 0; order[3] = 3; break;
        case kTexFormatABGR32: order[0] = 3; order[1] = 2; order[2] = 1; order[3] = 0; break;
        default:
            ErrorString("DecodeRGBM: the image is not of a 32-bit colour format");
            return;
    }
    if (!data || width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* pixel = data + static_cast<intptr_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, pixel += 4)
        {
            const int alpha = pixel[order[3]];
            for (int c = 0; c < 3; ++c)
                pixel[order[c]] = static_cast<uint8_t>(std::min(static_cast<int>(range) * alpha * pixel[order[c]] / 510, 255));
            pixel[order[3]] = 255;
        }
    }
}
