// Format helpers of the GL core device: the pixel type, pixel format and the
// internal format to specify an image with, derived from a sized internal
// format; and the byte size of block-compressed images.
#pragma once

#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/OpenGL/Context/GfxDeviceLevelGL.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

namespace gles
{
    // The pixel type of data for the internal format (the half-float type of
    // the capabilities for half formats); 0 when unknown.
    GLenum DataTypeFromFullInternal(GLenum internalFormat);
    // The pixel (base) format of the internal format; 0 when unknown.
    GLenum TextureFormatFromFullInternal(GLenum internalFormat);
    // The internal format glTexImage takes at the level: the format itself,
    // except at ES 2.0, which takes only unsized formats.
    GLenum BaseInternalFormatForTexImage(GLenum internalFormat, GfxDeviceLevelGL level, bool hasTextureStorage);

    // Whether uploads of the format go through the compressed-image calls
    // (TextureFormat 10 to 12, 28 to 36 and 41 to 59).
    bool IsCompressedFormatGLES(TextureFormat format);
    // Bytes of one width x height image of a block-compressed format, whole
    // blocks; 0 for other formats.
    uint32_t CompressedImageSizeGLES(int width, int height, TextureFormat format);
}
