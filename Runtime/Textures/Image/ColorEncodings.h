// Colour encodings of texture data and the decode vector that tells shaders how
// to read a texture: plain colour, double LDR (colour halved), RGBM (colour
// times a multiplier kept in alpha), the sRGB curves and the piecewise Xenon
// gamma curve; and the whole-image float conversions, split into row jobs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference;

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
// The same with the multiplier scaled by an intensity (plain, double LDR and
// RGBM modes; the intensity is linearised when the colour space is not 0).
Vector4f GetTextureDecodeValuesWithIntensity(TextureUsageMode usageMode, TextureColorSpace colorSpace, float intensity);

// (r k, g k, b k, 1) with k = alpha byte times range / 65025.
ColorRGBAf DecodeRGBM(const ColorRGBA32& color, RGBMRanges range);
// Channels over the range, divided by the multiplier m = max(0.02, r', g', b')
// rounded up to a multiple of 1/255, which goes to alpha. Nothing is clamped.
ColorRGBAf EncodeRGBM(const ColorRGBAf& color, RGBMRanges range);
// Rewrites an image of 32-bit pixels (formats 4, 5, 14 and 1000) in place: each
// colour byte v becomes min(range a v / 510, 255), alpha 255, so the result is the
// decoded colour at half its value, clamped. Other formats are refused with an
// error.
void DecodeRGBM(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, RGBMRanges range);

// In-place conversions of an image of format 6 (floats alpha, red, green,
// blue), split into at most 64 row jobs that the call waits for. Other formats
// are refused with an error.
void SRGB_GammaToLinear(ImageReference& image);
void SRGB_LinearToGamma(ImageReference& image);
// RGBM with range 5, clamped to 1.
void ConvertImageToRGBM(ImageReference& image);
// On the calling thread: each alpha becomes 0, each colour min(value / 2, 1).
void ConvertImageToDoubleLDR(ImageReference& image);

// One job's rows of an image: firstRow up to, not including, endRow.
struct ImageSliceJobData
{
    ImageReference* image;
    int firstRow;
    int endRow;
};
// Splits the image into min(height, 64) slices of height / count rows, the first
// also taking the remainder, and runs the job function once per slice as one
// for-each job (user data: the array of slices, index: the slice), waiting for
// all of them.
void ProcessImageWithFunction(ImageReference& image, JobForEachFunc jobFunction);

// One 8-bit channel from the Xenon gamma curve to the standard sRGB curve.
uint8_t XenonToNormalSRGBTexture(uint8_t value);
// The same over the red, green and blue fields of every pixel of a 32-bit image
// (formats 4, 5, 14 and 1000), keeping alpha; other formats are refused with an
// error.
void XenonToNormalSRGBTexture(int width, int height, uint8_t* data, int rowBytes, TextureFormat format);

// The image resizer's allocation callbacks: the temporary-allocation label with
// alignment 16; the context is unused.
void* StbAlloc(size_t size, void* context);
void StbFree(void* pointer, void* context);
