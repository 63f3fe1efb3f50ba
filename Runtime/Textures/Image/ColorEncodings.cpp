/*
 * Converts images and single colours between gamma and linear space, RGBM, half-scale LDR and the
 * Xenon curve, and supplies the matching texture decode constants. The conversions of float images
 * require the ARGB float format and non-null image data. Most of them split the rows into slices,
 * run a per-pixel job on these and wait for it, so the image is finished on return. The
 * conversions of packed formats look up the channel positions first and then rewrite the pixel
 * words in place. Two allocation callbacks at the end share one memory label.
 */
#include "Runtime/Textures/Image/ColorEncodings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/PixelWords.h"

namespace
{
    // Floats of a format-6 pixel: alpha, red, green, blue.
    struct ArgbFloat
    {
        // Alpha sits at index 0, so the colour loops below run from 1 to 3.
        float c[4];
    };

    ArgbFloat LoadArgb(const uint8_t* p)
    {
        // Copying the bytes avoids any demand on the alignment of the row pointer.
        ArgbFloat v;
        memcpy(v.c, p, 16);
        return v;
    }

    void StoreArgb(uint8_t* p, const ArgbFloat& v) { memcpy(p, v.c, 16); }

    // The multiplier of an RGBM colour: at least 0.02, rounded up to a step of
    // the 8-bit alpha that stores it.
    float RGBMMultiplier(float r, float g, float b)
    {
        // The floor keeps the later division away from zero for black pixels. Rounding up keeps m
        // at or above the largest channel, so the quotients do not exceed 1. The floor itself
        // becomes 6 / 255. m is not capped here and passes 1 for bright colours.
        const float m = std::max(std::max(0.02f, b), std::max(g, r));
        return std::ceil(m * 255.0f) / 255.0f;
    }

    // data is the slice array of ProcessImageWithFunction and index picks one entry. Slices cover
    // separate rows, so the jobs write to the image without locking.
    template<typename PixelFunction>
    void ForEachPixelOfSlice(void* data, unsigned index, PixelFunction function)
    {
        const ImageSliceJobData& slice = static_cast<ImageSliceJobData*>(data)[index];
        const ImageReference& image = *slice.image;
        for (int y = slice.firstRow; y < slice.endRow; ++y)
        {
            uint8_t* pixel = image.GetRowPtr(y);
            for (int x = 0; x < image.GetWidth(); ++x, pixel += 16)
            {
                ArgbFloat v = LoadArgb(pixel);
                function(v);
                StoreArgb(pixel, v);
            }
        }
    }

    void SRGB_GammaToLinear_Job(void* data, unsigned index)
    {
        ForEachPixelOfSlice(data, index, [](ArgbFloat& v) {
            for (int c = 1; c < 4; ++c)
                v.c[c] = GammaToLinearSpace(v.c[c]);
        });
    }

    void SRGB_LinearToGamma_Job(void* data, unsigned index)
    {
        ForEachPixelOfSlice(data, index, [](ArgbFloat& v) {
            for (int c = 1; c < 4; ++c)
                v.c[c] = LinearToGammaSpace(v.c[c]);
        });
    }

    void ConvertImageToRGBM_Job(void* data, unsigned index)
    {
        ForEachPixelOfSlice(data, index, [](ArgbFloat& v) {
            // The factor 0.2 fixes the range at 5. Red 2.5 becomes 0.5, m becomes 128 / 255, and
            // the stored red is about 0.996.
            const float r = v.c[1] * 0.2f, g = v.c[2] * 0.2f, b = v.c[3] * 0.2f;
            const float m = RGBMMultiplier(r, g, b);
            // Above the range the multiplier saturates while the channels are still divided by the
            // full m. Red 10 gives r = 2, m = 2 and stores 1 and 1, which stands for 5, and the
            // ratios between channels survive.
            v.c[0] = std::min(m, 1.0f);
            v.c[1] = std::min(r / m, 1.0f);
            v.c[2] = std::min(g / m, 1.0f);
            v.c[3] = std::min(b / m, 1.0f);
        });
    }

    bool IsArgbFloatImage(const ImageReference& image, const char* operation)
    {
        if (image.GetFormat() == kTexFormatARGBFloat)
            return true;
        ErrorString(Format("%s: the image is not of the ARGB float format", operation).c_str());
        return false;
    }

    // Linear pieces that meet at their ends: 0.25 gives 0.0625, 0.375 gives 0.125, 0.75 gives 0.5
    // and 1 gives 1. Changing one slope or offset would open a step in the curve. Negative input
    // gives 0.
    float XenonToLinear(float t)
    {
        if (t < 0.0f)
            return 0.0f;
        if (t < 0.25f)
            return t * 0.25f;
        if (t < 0.375f)
            return (t - 0.25f) * 0.5f + 0.0625f;
        if (t < 0.75f)
            return (t - 0.375f) + 0.125f;
        if (t < 1.0f)
            return (t - 0.75f) * 2.0f + 0.5f;
        return powf(t, 2.2f);
    }
}

Vector4f GetTextureDecodeValues(TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    switch (static_cast<int>(usageMode))
    {
        case 1:
        case 7:
            return Vector4f(2.0f, 0.01f, 0.0f, 0.0f);
        case 2:
        case 5:
            // Outside linear space the factor 5 is itself raised to 2.2, about 34.5, and the
            // exponent is handed on in y.
            if (colorSpace == kTexColorSpaceLinear)
                return Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
            return Vector4f(powf(5.0f, 2.2f), 2.2f, 0.0f, 0.0f);
        case 4:
            return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
        default:
            return GetPlainTextureDecodeValues();
    }
}

Vector4f GetTextureDecodeValuesWithIntensity(TextureUsageMode usageMode, TextureColorSpace colorSpace, float intensity)
{
    // Intensity changes only x, and the other components stay as the plain lookup gave them. Mode
    // 4 and the modes without a case ignore intensity.
    Vector4f values = GetTextureDecodeValues(usageMode, colorSpace);
    switch (static_cast<int>(usageMode))
    {
        case 0:
            // Outside linear space the intensity is taken as a gamma value and converted before
            // use, as in modes 2 and 5 below.
            values.x = colorSpace == kTexColorSpaceLinear ? intensity : GammaToLinearSpace(intensity);
            break;
        case 1:
        case 7:
            values.x = 2.0f * intensity;
            break;
        case 2:
        case 5:
            values.x = colorSpace == kTexColorSpaceLinear ? 5.0f * intensity : powf(5.0f, 2.2f) * GammaToLinearSpace(intensity);
            break;
        default:
            break;
    }
    return values;
}

ColorRGBAf EncodeRGBM(const ColorRGBAf& color, RGBMRanges range)
{
    // The enum value of range is itself the largest colour the encoding is scaled for. Colours
    // beyond it are not clamped, so m can come out above 1.
    const float scale = 1.0f / static_cast<float>(range);
    const float r = color.r * scale, g = color.g * scale, b = color.b * scale;
    const float m = RGBMMultiplier(r, g, b);
    return ColorRGBAf(r / m, g / m, b / m, m);
}

ColorRGBAf DecodeRGBM(const ColorRGBA32& color, RGBMRanges range)
{
    // 65025 is 255 * 255 and normalises the alpha and the channel together. With both at 255 the
    // result equals the range.
    const float k = static_cast<float>(color.a * static_cast<int>(range)) / 65025.0f;
    return ColorRGBAf(color.r * k, color.g * k, color.b * k, 1.0f);
}

void DecodeRGBM(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, RGBMRanges range)
{
    PixelWordLayout layout;
    // For a format without a word layout the pixels stay as they are.
    if (!GetPixelWordLayout(format, "DecodeRGBM", layout))
        return;
    const int* shifts = layout.shift;
    ForEachPixelWord(width, height, data, rowBytes, [&](uint32_t word) {
        const int alpha = (word >> shifts[3]) & 0xFF;
        // The multiplier is used up by the decode, so alpha becomes opaque.
        uint32_t out = 0xFFu << shifts[3];
        for (int c = 0; c < 3; ++c)
        {
            const int v = (word >> shifts[c]) & 0xFF;
            // Dividing by 510 instead of 255 stores half the decoded value, which leaves headroom
            // up to 2. With range 5, alpha 51 and channel 255, a decoded 1.0 is stored as 127.
            // Larger results clamp to 255.
            out |= static_cast<uint32_t>(std::min(static_cast<int>(range) * alpha * v / 510, 255)) << shifts[c];
        }
        return out;
    });
}

void ProcessImageWithFunction(ImageReference& image, JobForEachFunc jobFunction)
{
    const int height = image.GetHeight();
    // At most one job per row and 64 in all, the size of the slice array. An image without rows
    // returns before the division below.
    const int count = std::min(height, 64);
    if (count <= 0)
        return;
    ImageSliceJobData slices[64];
    const int rowsPerJob = height / count;
    int row = 0;
    for (int i = 0; i < count; ++i)
    {
        // The first slice also takes the remainder, so that the slices cover all rows. A height of
        // 100 gives 64 slices: one of 37 rows and 63 of one row.
        const int rows = i == 0 ? height - rowsPerJob * (count - 1) : rowsPerJob;
        slices[i] = {&image, row, row + rows};
        row += rows;
    }
    JobFence fence;
    ScheduleJobForEachInternal(fence, jobFunction, slices, count, nullptr, kNormalJobPriority);
    // The jobs point into slices and image, and slices lives on this stack frame, so the wait must
    // come before the return.
    if (fence.HoldsWork())
        CompleteFenceInternal(fence);
}

void SRGB_GammaToLinear(ImageReference& image)
{
    // A wrong format is reported as an error, while an image without data is skipped silently.
    if (IsArgbFloatImage(image, "SRGB_GammaToLinear") && image.GetImageData())
        ProcessImageWithFunction(image, SRGB_GammaToLinear_Job);
}

void SRGB_LinearToGamma(ImageReference& image)
{
    if (IsArgbFloatImage(image, "SRGB_LinearToGamma") && image.GetImageData())
        ProcessImageWithFunction(image, SRGB_LinearToGamma_Job);
}

void ConvertImageToRGBM(ImageReference& image)
{
    // The format stays ARGB float, and only the meaning of the four values changes.
    if (IsArgbFloatImage(image, "ConvertImageToRGBM") && image.GetImageData())
        ProcessImageWithFunction(image, ConvertImageToRGBM_Job);
}

void ConvertImageToDoubleLDR(ImageReference& image)
{
    if (!IsArgbFloatImage(image, "ConvertImageToDoubleLDR") || !image.GetImageData())
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* pixel = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, pixel += 16)
        {
            ArgbFloat v = LoadArgb(pixel);
            v.c[0] = 0.0f;
            // Halving maps 0 to 2 onto 0 to 1 and cuts off what is brighter. Alpha is cleared, and
            // negative values pass through.
            for (int c = 1; c < 4; ++c)
                v.c[c] = std::min(v.c[c] * 0.5f, 1.0f);
            StoreArgb(pixel, v);
        }
    }
}

uint8_t XenonToNormalSRGBTexture(uint8_t value)
{
    const float gamma = LinearToGammaSpace(XenonToLinear(static_cast<float>(value) / 255.0f)) * 255.0f;
    // The fraction is cut off, not rounded. The test above 255 comes first because a float outside
    // the range of the byte has no defined conversion.
    return gamma > 255.0f ? 255 : static_cast<uint8_t>(gamma);
}

void XenonToNormalSRGBTexture(int width, int height, uint8_t* data, int rowBytes, TextureFormat format)
{
    PixelWordLayout layout;
    if (!GetPixelWordLayout(format, "XenonToNormalSRGBTexture", layout))
        return;
    ForEachPixelWord(width, height, data, rowBytes, [&](uint32_t word) {
        // Alpha is carried over by its mask, and only the three colour channels go through the
        // curve.
        uint32_t out = word & layout.mask[3];
        for (int c = 0; c < 3; ++c)
            out |= static_cast<uint32_t>(XenonToNormalSRGBTexture(static_cast<uint8_t>(word >> layout.shift[c]))) << layout.shift[c];
        return out;
    });
}

void* StbAlloc(size_t size, void*)
{
    // The unnamed second parameter is ignored. StbFree must release with the same label that is
    // used here.
    return malloc_internal(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void StbFree(void* pointer, void*)
{
    free_alloc_internal(pointer, kMemTempAlloc);
}
