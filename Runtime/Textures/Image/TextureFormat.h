// The pixel-format vocabulary: texture and image data formats with their byte
// sizes, block rules and names, and the colour space texture data is stored in.
//
// Serialized textures store the format number and the byte size of their data,
// and the sizes computed here decide where each mip level starts, so these tables
// must stay exactly as they are. Every function is pure and never fails: an
// unknown value gets the last branch of each rule (0 bytes, "Unsupported", no
// alpha, minimum 1).
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

// The build target a texture was made for; only its number matters here.
enum BuildTargetPlatform : int32_t;

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,       // four floats: alpha, red, green, blue
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRG16 = 21,           // 16-bit word: red in the high byte, green in the low one
    kTexFormat22 = 22,
    kTexFormatRGBFloat = 23,       // three floats; not a valid texture format
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormat60 = 60,
    kTexFormat61 = 61,
    kTexFormatTotalCount = 62,
    // Only image buffers and the pixel conversions take it: bytes alpha, blue, green, red.
    kTexFormatABGR32 = 1000
};

enum TextureColorSpace : int32_t
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
    kTexColorSpaceSRGBXenon = 2   // sRGB with the piecewise Xenon curve
};

// Render-target colour formats. 7 and 9 stand for the device's default colour
// and HDR formats and are resolved before a target is created; the values
// without a named meaning are mapped (or refused) by each device.
enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,            // depth buffer only, no colour surface
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,        // depth buffer only
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatARGB2101010 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormat10 = 10,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormat17 = 17,
    kRTFormat18 = 18,
    kRTFormat19 = 19,
    kRTFormat20 = 20,
    kRTFormat21 = 21,
    kRTFormatCount = 22
};

// Bytes per pixel of each render-target format.
extern const int kRenderTextureFormatBPP[kRTFormatCount];
// Bytes per depth sample of the depth-buffer formats (none, 16-bit, 24-bit).
extern const int kDepthFormatBPP[3];

// True for the half-float targets 2, 13 and 15, and also for the two depth
// formats 1 and 3, which callers treat like half targets when they choose
// precision.
bool IsHalfRTFormat(RenderTextureFormat format);
bool IsFloatRTFormat(RenderTextureFormat format);

// How the channels of an uncompressed layout sit in a pixel. For integer
// layouts each channel is (bit count, shift, mask) inside the little-endian
// pixel word, all zero when the channel is missing; for float and half layouts
// it is (1, component index, 1 << component index).
struct TextureFormatChannel
{
    int bits;
    int shift;
    uint32_t mask;
};

struct TextureFormatInfo
{
    enum DataType : uint32_t
    {
        kInteger = 1,
        kFloat = 256,
        kHalf = 65536
    };
    uint32_t dataType;
    int bytesPerPixel;
    TextureFormatChannel unused;   // always zero
    TextureFormatChannel alpha;
    TextureFormatChannel red;
    TextureFormatChannel green;
    TextureFormatChannel blue;
};

extern const TextureFormatInfo gTexFormatA8Info;
extern const TextureFormatInfo gTexFormatRGB565Info;
extern const TextureFormatInfo gTexFormatRGBA4444Info;
extern const TextureFormatInfo gTexFormatARGB4444Info;
extern const TextureFormatInfo gTexFormatRGB888Info;
extern const TextureFormatInfo gTexFormatBGR888Info;
extern const TextureFormatInfo gTexFormatRGBA8888Info;
extern const TextureFormatInfo gTexFormatABGR8888Info;
extern const TextureFormatInfo gTexFormatARGB8888Info;
extern const TextureFormatInfo gTexFormatBGRA8888Info;
extern const TextureFormatInfo gTexFormatRHalfInfo;
extern const TextureFormatInfo gTexFormatRGHalfInfo;
extern const TextureFormatInfo gTexFormatRGBAHalfInfo;
extern const TextureFormatInfo gTexFormatRFloatInfo;
extern const TextureFormatInfo gTexFormatRGFloatInfo;
extern const TextureFormatInfo gTexFormatRGBFloatInfo;
extern const TextureFormatInfo gTexFormatRGBAFloatInfo;
extern const TextureFormatInfo gTexFormatARGBFloatInfo;

// The descriptor of a format: 1, 2, 3, 5, 6, 7, 8, 13-20 and 23 have their own,
// 1000 the ABGR 8888 one, and 4 and every other value the RGBA 8888 one.
const TextureFormatInfo& GetTextureFormatInfo(TextureFormat format);

int GetBytesFromTextureFormat(TextureFormat format);
// 0 for the block-compressed formats, else the bytes per pixel.
int GetBytesForOnePixel(TextureFormat format);
// The largest pixel of any format: image buffers keep this many spare bytes.
int GetMaxBytesPerPixel(TextureFormat format);
// Saturates at INT_MAX: callers refuse a saturated row.
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
bool IsValidTextureFormat(TextureFormat format);
int GetTextureSizeAllowedMultiple(TextureFormat format);
int GetMinimumTextureMipSizeForFormat(TextureFormat format);
int GetMinimumTextureMipWidthForFormat(TextureFormat format);
int GetMinimumTextureMipHeightForFormat(TextureFormat format);
bool IsAlphaOnlyTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
TextureFormat ConvertToAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
// Block-compressed (DXT, crunched, PVRTC, ETC, ATC, EAC, ETC2, ASTC): values
// 10-12, 28-36 and 41-59.
bool IsCompressedTextureFormat(TextureFormat format);
const char* GetCompressionTypeString(TextureFormat format);
const char* GetTextureFormatString(TextureFormat format);
const char* GetTextureColorSpaceString(TextureColorSpace space);

// A linear project stores textures linear; a gamma project stores them as sRGB,
// with the Xenon curve for build target 11.
TextureColorSpace ColorSpaceToTextureColorSpace(BuildTargetPlatform platform, ColorSpace space);
ColorSpace TextureColorSpaceToColorSpace(TextureColorSpace space);

// Byte size of one image (block formats rounded up to whole blocks). Saturates
// at INT_MAX: callers refuse a saturated size.
int CalculateImageSize(int width, int height, TextureFormat format);
// As CalculateImageSize, with 24-bit pixels counted as 32-bit ones, as graphics
// memory stores them.
int CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format);
// Levels of a full chain down to 1 x 1 x 1; 0 when all three are 0.
int CalculateMipMapCount3D(int width, int height, int depth);
int CalculateImageMipLevelSize(int width, int height, TextureFormat format, int level);
// Byte offset of a level in a chain stored largest first.
int CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
int CalculateImageMipMapSize(int width, int height, TextureFormat format);
// Bytes of levels 0 .. mipCount - 1 of a chain, each level measured alone; at
// least 1 x 1 per level. 64-bit, so that hostile sizes cannot wrap.
int64_t CalculateMipChainSize(int width, int height, TextureFormat format, int mipCount);
// Edge of a mip level: max(extent >> level, 1), 1 for levels past the 31st.
int MipExtent(int extent, int level);
// Index of the highest set bit; -1 for 0.
int HighestBit(uint32_t value);
