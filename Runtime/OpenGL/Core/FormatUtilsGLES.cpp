/*
 * Answers, from a sized internal format, which pixel type and pixel format describe its data,
 * which internal format ES 2.0 takes in its place, and how many bytes a compressed image occupies.
 * Each function is a lookup that keeps no state; besides the arguments, only the half-float type
 * of the capabilities is read. A result of 0 means that the format is not in the table.
 */
#include "Runtime/OpenGL/Core/FormatUtilsGLES.h"

#include <algorithm>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"

using namespace glconst;

namespace gles
{
    GLenum DataTypeFromFullInternal(GLenum internalFormat)
    {
        switch (internalFormat)
        {
        case ALPHA: case ALPHA8: case RGB8: case RGBA8: case DEPTH_COMPONENT24: case R8: case SRGB: case SRGB8: case SRGB_ALPHA:
        case SRGB8_ALPHA8: case BGRA8_EXT:
            return UNSIGNED_BYTE;
        case RGBA4: return UNSIGNED_SHORT_4_4_4_4;
        case RGB5_A1: return UNSIGNED_SHORT_5_5_5_1;
        case RGB10_A2: return UNSIGNED_INT_2_10_10_10_REV;
        case DEPTH_COMPONENT16: case R16: case DEPTH_COMPONENT16_NONLINEAR_NV: return UNSIGNED_SHORT;
        // The half-float enum of the ES 2.0 extension differs from the one in core GL, so the
        // value cannot be a constant here.
        case R16F: case RG16F: case RGBA16F: return gGraphicsCaps.gles.halfFloatType;
        case R32F: case RG32F: case RGBA32F: return FLOAT;
        case R32I: case RG32I: case RGBA32I: return INT;
        case DEPTH_STENCIL: case DEPTH24_STENCIL8: return UNSIGNED_INT_24_8;
        case R11F_G11F_B10F: return UNSIGNED_INT_10F_11F_11F_REV;
        case RGB565: return UNSIGNED_SHORT_5_6_5;
        default: return 0;
        }
    }

    GLenum TextureFormatFromFullInternal(GLenum internalFormat)
    {
        switch (internalFormat)
        {
        case ALPHA: case ALPHA8: return ALPHA;
        case DEPTH_STENCIL: case DEPTH24_STENCIL8: return DEPTH_STENCIL;
        case RGB8: case R11F_G11F_B10F: case SRGB: case SRGB8: case RGB565: return RGB;
        case RGBA4: case RGB5_A1: case RGBA8: case RGB10_A2: case RGBA32F: case RGBA16F: case SRGB_ALPHA: case SRGB8_ALPHA8: return RGBA;
        case DEPTH_COMPONENT16: case DEPTH_COMPONENT24: case DEPTH_COMPONENT16_NONLINEAR_NV: return DEPTH_COMPONENT;
        case R8: case R16: case R16F: case R32F: return RED;
        case RG16F: case RG32F: return RG;
        case R32I: return RED_INTEGER;
        case RG32I: return RG_INTEGER;
        case RGBA32I: return RGBA_INTEGER;
        case BGRA8_EXT: return BGRA_EXT;
        default: return 0;
        }
    }

    GLenum BaseInternalFormatForTexImage(GLenum internalFormat, GfxDeviceLevelGL level, bool hasTextureStorage)
    {
        if (level != kGfxLevelES2)
            return internalFormat;
        // At ES 2.0 without texture storage BGRA8_EXT is specified as RGBA; with texture storage
        // it falls through to the table and gives BGRA_EXT.
        if (internalFormat == BGRA8_EXT && !hasTextureStorage)
            return RGBA;
        return TextureFormatFromFullInternal(internalFormat);
    }

    bool IsCompressedFormatGLES(TextureFormat format)
    {
        const int value = static_cast<int>(format);
        return (value >= 10 && value <= 12) || (value >= 28 && value <= 36) || (value >= 41 && value <= 59);
    }

    uint32_t CompressedImageSizeGLES(int width, int height, TextureFormat format)
    {
        const int value = static_cast<int>(format);
        // A size of 0, as from halving a small mip once too often, counts as one pixel and so
        // still takes a whole block.
        const uint32_t w = static_cast<uint32_t>(std::max(width, 1));
        const uint32_t h = static_cast<uint32_t>(std::max(height, 1));
        // Rounds up to whole blocks: 5 x 5 pixels in 4 x 4 blocks of 8 bytes are 2 * 2 * 8 = 32
        // bytes.
        auto blocks = [&](uint32_t blockWidth, uint32_t blockHeight, uint32_t blockBytes) {
            return ((w + blockWidth - 1) / blockWidth) * ((h + blockHeight - 1) / blockHeight) * blockBytes;
        };
        switch (value)
        {
        case 10: case 28: case 34: case 35: case 41: case 42: case 45: case 46:
            return blocks(4, 4, 8);
        case 11: case 12: case 29: case 36: case 43: case 44: case 47:
            return blocks(4, 4, 16);
        case 30: case 31:
            // PVRTC stores at least 2 x 2 blocks of 8 x 4 pixels.
            return std::max(w, 16u) * std::max(h, 8u) / 4;
        // At 4 bits per pixel the 8 x 8 minimum comes to 32 bytes, even for a 1 x 1 image.
        case 32: case 33:
            return std::max(w, 8u) * std::max(h, 8u) / 2;
        default:
            break;
        }
        if (value >= 48 && value <= 59)
        {
            // Two runs of six formats share these square block sizes, so 48 and 54 both give 4.
            // Format 51 gives 8: 100 x 100 pixels take 13 * 13 * 16 = 2704 bytes.
            const uint32_t kAstcBlocks[6] = {4, 5, 6, 8, 10, 12};
            const uint32_t block = kAstcBlocks[(value - 48) % 6];
            return blocks(block, block, 16);
        }
        return 0;
    }
}
