/*
 * Answers questions about the size, layout and kind of texture formats from constant tables and id
 * ranges, with no mutable state. Image and mip sizes come from one 64-bit routine, which gives
 * block formats their own rules and takes the rest from a bytes-per-pixel table; functions
 * returning such a size as int cap it at INT_MAX. The mip functions shrink both sides per level
 * and sum that routine over the levels. Channel layouts are separate constants picked by a switch.
 * Many checks use literal ids, so renumbering a format means revisiting the ranges as well as the
 * tables.
 */
#include "Runtime/Textures/Image/TextureFormat.h"

#include <algorithm>
#include <climits>

namespace
{
    // Bytes per pixel of values 0-61; 0 for block formats and unused values.
    const uint8_t kTextureByteTable[kTexFormatTotalCount] = {
        0, 1, 2, 3, 4, 4, 16, 2, 3, 2,      // 0-9
        0, 0, 0, 2, 4, 2, 4, 8, 4, 8,       // 10-19
        16, 2, 0, 12, 0, 0, 0, 0, 0, 0,     // 20-29
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // 30-39
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // 40-49
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // 50-59
        0, 0                                // 60-61
    };

    // Indexed by format id. A string left out of the list would shift the later names and leave a
    // null pointer at the end, not a compile error.
    const char* const kTextureFormatNames[60] = {
        "Unsupported",
        "Alpha 8", "ARGB 16 bit", "RGB 24 bit", "RGBA 32 bit", "ARGB 32 bit", "ARGB float", "RGB 16 bit", "BGR 24 bit", "Alpha 16 bit",
        "RGB Compressed DXT1", "RGBA Compressed DXT3", "RGBA Compressed DXT5", "RGBA 16 bit", "BGRA 32 bit",
        "R Half", "RG Half", "RGBA Half", "R FLoat", "RG Float", "RGBA Float",
        "Unsupported", "Unsupported", "Unsupported", "Unsupported", "Unsupported", "Unsupported", "Unsupported",
        "RGB Crunched DXT1", "RGBA Crunched DXT5",
        "RGB Compressed PVRTC 2 bits", "RGBA Compressed PVRTC 2 bits", "RGB Compressed PVRTC 4 bits", "RGBA Compressed PVRTC 4 bits",
        "RGB Compressed ETC 4 bits", "RGB Compressed ATC 4 bits", "RGBA Compressed ATC 8 bits",
        "Unsupported", "Unsupported", "Unsupported", "Unsupported",
        "11-bit R Compressed EAC 4 bit", "11-bit signed R Compressed EAC 4 bit", "11-bit RG Compressed EAC 8 bit",
        "11-bit signed RG Compressed EAC 8 bit", "RGB Compressed ETC2 4 bits", "RGB + 1-bit Alpha Compressed ETC2 4 bits",
        "RGBA Compressed ETC2 8 bits",
        "RGB Compressed ASTC 4x4 block", "RGB Compressed ASTC 5x5 block", "RGB Compressed ASTC 6x6 block", "RGB Compressed ASTC 8x8 block",
        "RGB Compressed ASTC 10x10 block", "RGB Compressed ASTC 12x12 block",
        "RGBA Compressed ASTC 4x4 block", "RGBA Compressed ASTC 5x5 block", "RGBA Compressed ASTC 6x6 block",
        "RGBA Compressed ASTC 8x8 block", "RGBA Compressed ASTC 10x10 block", "RGBA Compressed ASTC 12x12 block",
    };

    bool InRange(int value, int first, int last) { return value >= first && value <= last; }

    // Takes ASTC ids only. The six RGB ids are followed by six RGBA ids with the same block sizes,
    // so the remainder folds both groups onto one list: id 57 is 9 past the first, 9 % 6 = 3, edge
    // 8.
    int AstcBlockEdge(int format)
    {
        static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
        return kEdges[(format - kTexFormatASTC_RGB_4x4) % 6];
    }

    // Rounds up, since a partly covered block is stored whole: 5 pixels with edge 4 give (5 + 3) /
    // 4 = 2 blocks. An extent of 0 gives 0.
    int64_t Blocks(int64_t extent, int64_t edge) { return (extent + edge - 1) / edge; }

    // Works in 64 bits because the product of two int sides and a pixel size can pass INT_MAX;
    // callers decide how to narrow it. Crunched formats have no case here and a table entry of 0,
    // so their size comes out as 0.
    int64_t CalculateImageSize64(int width, int height, TextureFormat format)
    {
        // Negative sides count as 0, so they can't turn into a negative size or, multiplied
        // together, a positive one.
        const int64_t w = std::max(width, 0);
        const int64_t h = std::max(height, 0);
        switch (format)
        {
            case kTexFormatDXT1:
            case kTexFormatATC_RGB4:
                return Blocks(w, 4) * Blocks(h, 4) * 8;
            case kTexFormatDXT3:
            case kTexFormatDXT5:
            case kTexFormatATC_RGBA8:
                return Blocks(w, 4) * Blocks(h, 4) * 16;
            case kTexFormatPVRTC_RGB2:
            case kTexFormatPVRTC_RGBA2:
                // Two bits per pixel with a floor of 16 x 8 pixels, so a 1 x 1 mip still takes 16
                // * 8 * 2 / 8 = 32 bytes. The floor also applies to a side of 0, unlike the
                // block-counted formats above.
                return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8;
            case kTexFormatPVRTC_RGB4:
            case kTexFormatPVRTC_RGBA4:
                return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8;
            case kTexFormatETC_RGB4:
            case kTexFormatEAC_R:
            case kTexFormatEAC_R_SIGNED:
            case kTexFormatETC2_RGB:
            case kTexFormatETC2_RGBA1:
                // Four bits per pixel with a floor of one 4 x 4 block, which is 8 bytes.
                return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8;
            case kTexFormatEAC_RG:
            case kTexFormatEAC_RG_SIGNED:
            case kTexFormatETC2_RGBA8:
                // Eight bits per pixel, so the pixel count is the byte count; the smallest result
                // is 16.
                return std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4);
            default:
                break;
        }
        if (InRange(format, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12))
        {
            // An ASTC block takes 16 bytes whatever its edge, so larger blocks mean fewer bytes:
            // 12 x 12 pixels need 9 * 16 = 144 bytes at edge 4 but 16 at edge 12.
            const int edge = AstcBlockEdge(format);
            return Blocks(w, edge) * Blocks(h, edge) * 16;
        }
        return w * h * GetBytesFromTextureFormat(format);
    }
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    // The range check guards the table read, so an id outside the table yields 0, the same answer
    // as a block format.
    return InRange(format, 0, kTexFormatTotalCount - 1) ? kTextureByteTable[format] : 0;
}

int GetBytesForOnePixel(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

int GetMaxBytesPerPixel(TextureFormat)
{
    // The largest entry in the byte table, whatever format is passed; usable as an upper bound for
    // a pixel buffer.
    return 16;
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // The multiplication is widened first so that it can't overflow int before the cap applies.
    // Block formats give 0, as they have no per-pixel size.
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(width) * GetBytesFromTextureFormat(format), INT_MAX));
}

bool IsValidTextureFormat(TextureFormat format)
{
    // Ids 0, 23-27 and 37-40 are rejected. A valid id may still have no bytes per pixel, as block
    // formats do.
    return InRange(format, 1, 22) || InRange(format, 28, 36) || InRange(format, 41, 61);
}

int GetTextureSizeAllowedMultiple(TextureFormat format)
{
    // The whole chain of ranges is the condition of the ?: operator. The DXT, ATC, ETC and EAC ids
    // need sides in multiples of 4; PVRTC, ASTC and crunched ids get 1 here.
    return InRange(format, 10, 12) || InRange(format, 34, 36) || InRange(format, 41, 47) ? 4 : 1;
}

int GetMinimumTextureMipSizeForFormat(TextureFormat format)
{
    return GetMinimumTextureMipWidthForFormat(format);
}

int GetMinimumTextureMipWidthForFormat(TextureFormat format)
{
    // The PVRTC floors must match those in CalculateImageSize64, or the smallest mips would be
    // laid out and sized differently.
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return GetTextureSizeAllowedMultiple(format);
}

int GetMinimumTextureMipHeightForFormat(TextureFormat format)
{
    // PVRTC needs 8 rows at both bit rates; only its minimum width depends on the rate.
    if (InRange(format, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA4))
        return 8;
    return GetTextureSizeAllowedMultiple(format);
}

bool IsAlphaOnlyTextureFormat(TextureFormat format)
{
    return format == kTexFormatAlpha8;
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
        case 29: case 31: case 33: case 36: case 46: case 47:
            return true;
        default:
            // The ASTC ids with alpha; the RGB ones, 48-53, fall outside and give false.
            return InRange(format, 54, 59);
    }
}

// The result may be of another kind and size: ETC at 4 bits per pixel becomes an uncompressed
// 16-bit format. Formats without a case come back unchanged, whether or not they have alpha, so
// check the result with HasAlphaTextureFormat if alpha is required.
TextureFormat ConvertToAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRGB24:
        case kTexFormatBGR24:
            return kTexFormatARGB32;
        case kTexFormatRGB565:
        case kTexFormatETC_RGB4:
            return kTexFormatARGB4444;
        case kTexFormatDXT1:
            return kTexFormatDXT5;
        case kTexFormatPVRTC_RGB2:
            return kTexFormatPVRTC_RGBA2;
        case kTexFormatPVRTC_RGB4:
            return kTexFormatPVRTC_RGBA4;
        case kTexFormatATC_RGB4:
            return kTexFormatATC_RGBA8;
        case kTexFormatETC2_RGB:
            return kTexFormatETC2_RGBA8;
        default:
            return format;
    }
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return InRange(format, kTexFormatRHalf, kTexFormatRGBAHalf);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    // Two of the float formats lie outside the contiguous range and are tested by name. Half
    // formats are not counted as float.
    return format == kTexFormatARGBFloat || InRange(format, kTexFormatRFloat, kTexFormatRGBAFloat) || format == kTexFormatRGBFloat;
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return InRange(format, 10, 12) || InRange(format, 28, 36) || InRange(format, 41, 59);
}

const char* GetCompressionTypeString(TextureFormat format)
{
    if (InRange(format, 48, 59))
        return "ASTC";
    switch (format)
    {
        case kTexFormatDXT1: return "DXT1";
        case kTexFormatDXT3: return "DXT3";
        case kTexFormatDXT5: return "DXT5";
        case kTexFormatDXT1Crunched:
        case kTexFormatDXT5Crunched: return "Crunch";
        case kTexFormatETC_RGB4: return "ETC1";
        case kTexFormatATC_RGB4:
        case kTexFormatATC_RGBA8: return "ATC";
        default: break;
    }
    if (InRange(format, 30, 33))
        return "PVRTC";
    if (InRange(format, 41, 44))
        return "EAC";
    if (InRange(format, 45, 47))
        return "ETC2";
    // Also the answer for ids that name no format at all, so it doesn't prove that the id is
    // valid.
    return "Uncompressed";
}

const char* GetTextureFormatString(TextureFormat format)
{
    // The name table ends at 59, so ids 60 and 61 must be stopped here even though
    // IsValidTextureFormat accepts them.
    return InRange(format, 1, 59) ? kTextureFormatNames[format] : "Unsupported";
}

const char* GetTextureColorSpaceString(TextureColorSpace space)
{
    switch (space)
    {
        case kTexColorSpaceLinear: return "Linear";
        case kTexColorSpaceSRGB: return "sRGB";
        case kTexColorSpaceSRGBXenon: return "sRGB (Xenon)";
        default: return "Unsupported";
    }
}

int CalculateImageSize(int width, int height, TextureFormat format)
{
    // The cap keeps a huge image from wrapping to a small or negative size: 32768 x 32768 at 4
    // bytes is 4294967296, returned as 2147483647. A result of INT_MAX is therefore a limit, not
    // an exact size.
    return static_cast<int>(std::min<int64_t>(CalculateImageSize64(width, height, format), INT_MAX));
}

int CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format)
{
    // Three-byte pixels are counted as four, so 100 x 100 gives 40000 bytes instead of 30000. Use
    // this for memory estimates, not for the size of the source data.
    if (format == kTexFormatRGB24 || format == kTexFormatBGR24)
        format = kTexFormatARGB32;
    return CalculateImageSize(width, height, format);
}

TextureColorSpace ColorSpaceToTextureColorSpace(BuildTargetPlatform platform, ColorSpace space)
{
    if (space != kGammaColorSpace)
        return kTexColorSpaceLinear;
    // Only gamma space depends on the platform. TextureColorSpaceToColorSpace maps both sRGB
    // variants back to gamma, so a round trip keeps the colour space.
    return static_cast<int32_t>(platform) == 11 ? kTexColorSpaceSRGBXenon : kTexColorSpaceSRGB;
}

ColorSpace TextureColorSpaceToColorSpace(TextureColorSpace space)
{
    return space == kTexColorSpaceLinear ? kLinearColorSpace : kGammaColorSpace;
}

// Entries go by the numeric value of the render texture format. A missing one would be zero-filled
// without a compile error, so extend the list together with the enum.
const int kRenderTextureFormatBPP[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
const int kDepthFormatBPP[3] = {0, 2, 4};

// Depth and shadow map formats count as half here, next to the real half formats. Formats for
// which both this and IsFloatRTFormat return false are neither.
bool IsHalfRTFormat(RenderTextureFormat format)
{
    switch (format)
    {
        case kRTFormatDepth:
        case kRTFormatARGBHalf:
        case kRTFormatShadowMap:
        case kRTFormatRGHalf:
        case kRTFormatRHalf:
            return true;
        default:
            return false;
    }
}

bool IsFloatRTFormat(RenderTextureFormat format)
{
    return format == kRTFormatARGBFloat || format == kRTFormatRGFloat || format == kRTFormatRFloat;
}

namespace
{
    constexpr TextureFormatChannel kNoChannel = {0, 0, 0};

    // Describes a packed integer channel: Bits(5, 11) gives the mask 31 << 11 = 0xF800. The
    // unsigned literals let an 8-bit channel at shift 24 reach the top bit without signed
    // overflow; bits must stay below 32.
    constexpr TextureFormatChannel Bits(int bits, int shift)
    {
        return {bits, shift, ((1u << bits) - 1u) << shift};
    }

    // For float and half formats the position is a component index and the mask has one bit per
    // component, so Component(2) is {1, 2, 4}. Neither can be used to shift or mask pixel data;
    // look at the format's kind first.
    constexpr TextureFormatChannel Component(int index)
    {
        return {1, index, 1u << index};
    }

    constexpr uint32_t kInt = TextureFormatInfo::kInteger;
    constexpr uint32_t kFloat = TextureFormatInfo::kFloat;
    constexpr uint32_t kHalf = TextureFormatInfo::kHalf;
}

// Channels in the order alpha, red, green, blue.
const TextureFormatInfo gTexFormatA8Info = {kInt, 1, kNoChannel, Bits(8, 0), kNoChannel, kNoChannel, kNoChannel};
const TextureFormatInfo gTexFormatRGB565Info = {kInt, 2, kNoChannel, kNoChannel, Bits(5, 11), Bits(6, 5), Bits(5, 0)};
const TextureFormatInfo gTexFormatRGBA4444Info = {kInt, 2, kNoChannel, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4)};
// The 16-bit layouts name their channels from the highest bits down, so alpha is at shift 12. The
// 8-bit-per-channel layouts below go from the lowest byte up, which puts alpha at shift 0 in
// gTexFormatARGB8888Info.
const TextureFormatInfo gTexFormatARGB4444Info = {kInt, 2, kNoChannel, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0)};
const TextureFormatInfo gTexFormatRGB888Info = {kInt, 3, kNoChannel, kNoChannel, Bits(8, 0), Bits(8, 8), Bits(8, 16)};
const TextureFormatInfo gTexFormatBGR888Info = {kInt, 3, kNoChannel, kNoChannel, Bits(8, 16), Bits(8, 8), Bits(8, 0)};
const TextureFormatInfo gTexFormatRGBA8888Info = {kInt, 4, kNoChannel, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16)};
const TextureFormatInfo gTexFormatABGR8888Info = {kInt, 4, kNoChannel, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8)};
const TextureFormatInfo gTexFormatARGB8888Info = {kInt, 4, kNoChannel, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24)};
const TextureFormatInfo gTexFormatBGRA8888Info = {kInt, 4, kNoChannel, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0)};
const TextureFormatInfo gTexFormatRHalfInfo = {kHalf, 2, kNoChannel, kNoChannel, Component(0), kNoChannel, kNoChannel};
const TextureFormatInfo gTexFormatRGHalfInfo = {kHalf, 4, kNoChannel, kNoChannel, Component(0), Component(1), kNoChannel};
const TextureFormatInfo gTexFormatRGBAHalfInfo = {kHalf, 8, kNoChannel, Component(3), Component(0), Component(1), Component(2)};
const TextureFormatInfo gTexFormatRFloatInfo = {kFloat, 4, kNoChannel, kNoChannel, Component(0), kNoChannel, kNoChannel};
const TextureFormatInfo gTexFormatRGFloatInfo = {kFloat, 8, kNoChannel, kNoChannel, Component(0), Component(1), kNoChannel};
const TextureFormatInfo gTexFormatRGBFloatInfo = {kFloat, 12, kNoChannel, kNoChannel, Component(0), Component(1), Component(2)};
const TextureFormatInfo gTexFormatRGBAFloatInfo = {kFloat, 16, kNoChannel, Component(3), Component(0), Component(1), Component(2)};
// Same size as the RGBA float layout but with alpha as component 0, so converting between the two
// means reordering components.
const TextureFormatInfo gTexFormatARGBFloatInfo = {kFloat, 16, kNoChannel, Component(0), Component(1), Component(2), Component(3)};

const TextureFormatInfo& GetTextureFormatInfo(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return gTexFormatA8Info;
        case kTexFormatARGB4444: return gTexFormatARGB4444Info;
        case kTexFormatRGB24: return gTexFormatRGB888Info;
        case kTexFormatARGB32: return gTexFormatARGB8888Info;
        case kTexFormatARGBFloat: return gTexFormatARGBFloatInfo;
        case kTexFormatRGB565: return gTexFormatRGB565Info;
        case kTexFormatBGR24: return gTexFormatBGR888Info;
        case kTexFormatRGBA4444: return gTexFormatRGBA4444Info;
        case kTexFormatBGRA32: return gTexFormatBGRA8888Info;
        case kTexFormatRHalf: return gTexFormatRHalfInfo;
        case kTexFormatRGHalf: return gTexFormatRGHalfInfo;
        case kTexFormatRGBAHalf: return gTexFormatRGBAHalfInfo;
        case kTexFormatRFloat: return gTexFormatRFloatInfo;
        case kTexFormatRGFloat: return gTexFormatRGFloatInfo;
        case kTexFormatRGBAFloat: return gTexFormatRGBAFloatInfo;
        case kTexFormatRGBFloat: return gTexFormatRGBFloatInfo;
        case kTexFormatABGR32: return gTexFormatABGR8888Info;
        // Serves the 32-bit RGBA format and also every id without a case, compressed ones
        // included. The result therefore doesn't show whether the format has a layout of its own.
        default: return gTexFormatRGBA8888Info;
    }
}

// Returns the floor of the base-2 logarithm, or -1 for 0, by halving the search range: 1024 is
// 0x400, the 8-bit step leaves 4 with base 8, and the table gives 2, so the result is 10.
int HighestBit(uint32_t value)
{
    static const int8_t kHighestBitLut[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (value > 0xFFFF)
    {
        value >>= 16;
        base += 16;
    }
    if (value & 0xFF00)
    {
        value >>= 8;
        base += 8;
    }
    if (value & 0xF0)
    {
        value >>= 4;
        base += 4;
    }
    // The steps above have cut the value to at most 15, which keeps the index inside the table.
    const int nibble = kHighestBitLut[value];
    return nibble < 0 ? -1 : base + nibble;
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(std::max(width, height), std::max(depth, 0));
    // The largest side decides, as smaller ones stay at 1 once they reach it: 1024 x 512 x 1 gives
    // 1 + 10 = 11 levels. With no positive side, HighestBit returns -1 and the count is 0.
    return 1 + HighestBit(static_cast<uint32_t>(std::max(largest, 0)));
}

int MipExtent(int extent, int level)
{
    // Rounds down at each level, so 5 goes to 2 and then 1. The early return avoids shifts as wide
    // as int, which are undefined; level must not be negative.
    return level >= 31 ? 1 : std::max(extent >> level, 1);
}

int CalculateImageMipLevelSize(int width, int height, TextureFormat format, int level)
{
    return CalculateImageSize(MipExtent(width, level), MipExtent(height, level), format);
}

int CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    // MipExtent would raise a side of 0 to 1 and give an empty image a non-zero offset, hence the
    // early return.
    if (width == 0 || height == 0 || level <= 0)
        return 0;
    // The offset of a level is the size of the levels before it, so the level number serves as the
    // count: level 2 of a 4 x 4 image at 4 bytes per pixel starts at 64 + 16 = 80.
    return static_cast<int>(std::min<int64_t>(CalculateMipChainSize(width, height, format, level), INT_MAX));
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    if (width == 0 || height == 0)
        return 0;
    // Depth 1 leaves the count to width and height. A 4 x 4 image at 4 bytes per pixel has 3
    // levels and 64 + 16 + 4 = 84 bytes.
    const int count = CalculateMipMapCount3D(width, height, 1);
    return static_cast<int>(std::min<int64_t>(CalculateMipChainSize(width, height, format, count), INT_MAX));
}

int64_t CalculateMipChainSize(int width, int height, TextureFormat format, int mipCount)
{
    // Levels past 1 x 1 stay 1 x 1; a hostile count is cut where the sum can no
    // longer change what a caller compares it with.
    int64_t total = 0;
    // Each level is sized on its own because of the block minimums: DXT1 at 8 x 8 with 4 levels
    // takes 32 + 8 + 8 + 8 = 56 bytes. A count of 0 or less gives 0.
    for (int level = 0; level < mipCount && level < 64; ++level)
        total += CalculateImageSize64(MipExtent(width, level), MipExtent(height, level), format);
    return total;
}
