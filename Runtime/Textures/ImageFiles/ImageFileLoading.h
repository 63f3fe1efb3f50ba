// PNG and JPEG data held in memory loaded into 2D textures: for scripts
// (Texture2D.LoadImage), for downloads read as textures (also from a download
// handler's thread) and for platform images handed to the engine.
//
// The format is told by the first byte alone (0xFF JPEG, 0x89 PNG). Anything
// else, and any file that is truncated, corrupt, too large or unsupported,
// loads as the 8 x 8 error image (an RGB 24 question mark) and the load still
// reports success; only a failure to set that image up reports false.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference;
class Texture2D;

enum LoadImageCompression
{
    kLoadImageUncompressed = 0,
    kLoadImageDXTCompress = 1,
    kLoadImageDXTCompressDithered = 2
};

// 8 x 8 RGB 24, rows bottom first: white with a red question mark.
extern const std::array<uint8_t, 8 * 8 * 3> kDummyErrorImage;

// Decodes into the texture and uploads it (main thread). Compression to DXT5
// is honoured only when the device supports DXT.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, LoadImageCompression compression, bool markNonReadable);
// Decodes into the texture's CPU data without uploading: safe on a worker
// thread for a texture no other thread uses.
bool LoadMemoryBufferIntoTextureInternal(Texture2D& texture, const uint8_t* data, size_t size, LoadImageCompression compression,
                                         bool markNonReadable);

// For download handlers on their own thread: makes a texture there, decodes
// into it, and has the main thread give it an instance ID, upload it and wake
// it before returning it. The calling thread must not be one the main thread
// waits for. Null when the load fails.
Texture2D* CreateTextureFromBufferOnBackgroundThread(const uint8_t* data, size_t size, bool markNonReadable);
void UpdateTextureImageDataOnMainThread(Texture2D* texture);

// Prepares the texture (re-initialised when its size or format differ) and the
// image the decoder writes: the texture's level 0, or with compression a
// temporary RGBA 32 chain. False when the texture cannot take the image.
bool InitializeTextureImageLoad(Texture2D& texture, TextureFormat format, unsigned width, unsigned height, bool compress, ImageReference& image,
                                dynamic_array<uint8_t>& temporary);
