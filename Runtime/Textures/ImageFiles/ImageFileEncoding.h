// PNG and JPEG encoding of images: texture encodings for scripts and
// screenshots. Images are stored bottom row first and the files top row first,
// so the encoders write the last row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference;

// Hands a block of encoded bytes to the caller.
typedef void (*ImageWriteFunc)(void* user, const uint8_t* bytes, size_t count);

// Appends to a growable byte buffer (user: the dynamic_array<uint8_t>); a
// buffer too small grows to the larger of the needed size and 1.5 times its
// capacity.
void WriteToBufferFunc(void* buffer, const uint8_t* bytes, size_t count);

// PNG, zlib level 1: colour type 6 (RGBA) for formats with alpha, 2 (RGB) for
// the others; an image of any format but 3 and 4 is converted first. True when
// bytes were produced; library errors are logged and give false.
bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& buffer);
// Encodes into memory and replaces the file with it; false when nothing was
// encoded or the file could not be written.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);
// Pixels of format 3 (RGB 24) or 4 (RGBA 32), rows rowBytes apart.
bool ConvertBufferToPNGBuffer(const void* pixels, unsigned width, unsigned height, unsigned rowBytes, TextureFormat format, void* user,
                              ImageWriteFunc write);

// JPEG at a quality the library limits to 1..100; an image of any format but 3
// is converted first. Output reaches the write function in blocks of exactly
// 65,535 bytes and one shorter last block. A library error is logged and gives
// false with whatever was written so far discarded by the buffer form.
bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<uint8_t>& buffer, int quality);
bool ConvertBufferToJPGBuffer(const void* pixels, unsigned width, unsigned height, unsigned rowBytes, int quality, void* user, ImageWriteFunc write);
