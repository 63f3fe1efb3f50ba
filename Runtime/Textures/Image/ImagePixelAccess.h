// Reading and writing single pixels and rectangles of pixels in raw image
// memory of any per-pixel TextureFormat, as ColorRGBA32 or ColorRGBAf: the
// meaning of the scripts' pixel getters and setters of every texture class.
// DXT1, DXT3 and DXT5 images are read by decoding only the blocks a request
// covers.
//
// Images are a data pointer, width, height and format, with tightly packed rows
// (GetRowBytesFromWidthAndFormat of the width); the data must be valid for the
// image (the texture classes check that). Refusals are error logs with the
// messages below and leave the destination unchanged.
//
// Quantisation: float to n bits clamps to 0..1 and rounds (value x largest code
// + 0.5, truncated); the 8-bit writer narrows 4-bit channels by truncation while
// the float writer rounds them. Float to half for writes drops the mantissa bits
// that do not fit (no rounding), unlike the blitters, which round.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference;

extern const char* const kUnsupportedGetPixelOpFormatMessage;
extern const char* const kUnsupportedSetPixelOpFormatMessage;

// Reads one pixel. An unsupported format logs kUnsupportedGetPixelOpFormatMessage
// and leaves the colour as it was (ReadPixel then returns transparent black).
bool ReadPixelImpl(const uint8_t* pixel, TextureFormat format, ColorRGBA32& color);
bool ReadPixelImpl(const uint8_t* pixel, TextureFormat format, ColorRGBAf& color);
template<typename Color>
Color ReadPixel(const uint8_t* pixel, TextureFormat format)
{
    Color color(0, 0, 0, 0);
    ReadPixelImpl(pixel, format, color);
    return color;
}

// An unsupported format logs kUnsupportedSetPixelOpFormatMessage and writes nothing.
void WritePixel(uint8_t* pixel, const ColorRGBA32& color, TextureFormat format);
void WritePixel(uint8_t* pixel, const ColorRGBAf& color, TextureFormat format);

// Wrap mode 0 repeats coordinates outside the image, any other clamps them.
template<typename Color>
Color GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapMode, int x, int y);
void SetImagePixel(ImageReference& image, int x, int y, TextureWrapMode wrapMode, const ColorRGBAf& color);
// Bilinear sample at normalised coordinates.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapMode, float u, float v);

// A rectangle row by row into (out of) a packed array of blockWidth x
// blockHeight colours; false with an error log on a refusal.
template<typename Color>
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        Color* colors);
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        int arraySize, const ColorRGBAf* colors);

// The blocks that cover a rectangle decoded into a temporary buffer of 32-bit
// RGBA pixels (the whole image for PVRTC); the pixel at (x, y) is at column
// x % blockMultiple and row y % blockMultiple of the buffer, whose rows are
// bufferWidth apart. Free the buffer with FreeDecompressedBlocks. The buffer is
// null when it could not be allocated.
struct DecompressedBlocks
{
    uint32_t* buffer;
    int blockMultiple;
    int bufferWidth;
};
DecompressedBlocks HandleDecompression(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                                       int blockHeight);
void FreeDecompressedBlocks(DecompressedBlocks& blocks);

// Whole images of 32-bit pixels (formats 4, 5, 14 and 1000; others are refused
// with an error): the alpha field of every pixel set to a byte, or to the
// pixel's red field.
void SetAlphaChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, uint8_t alpha);
void SetAlphaToRedChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format);
