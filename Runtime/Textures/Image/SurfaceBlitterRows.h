// The row-function tables behind the surface blitters, shared by the blit
// dispatch (SurfaceBlitter.cpp), the integer rows (SurfaceBlitterInteger.cpp) and
// the float and half rows (SurfaceBlitterFloat.cpp). Internal to the image code.
#pragma once

#include <array>
#include <cstdint>

#include "Runtime/Textures/Image/SurfaceBlitter.h"

namespace prcore
{
    constexpr int kIntegerRemapFormatCount = 13;
    constexpr int kFloatRemapFormatCount = 8;
    constexpr int kBilinearWorkFormatCount = 11;

    // The integer formats with row converters; their positions index the two
    // tables below (source row by destination column, null where there is none).
    extern const PixelFormatId gIntegerRemapBlitFormats[kIntegerRemapFormatCount];
    extern const InnerFunc gIntegerRemapBlitTable[kIntegerRemapFormatCount][kIntegerRemapFormatCount];
    extern const InnerFunc gIntegerBilitearFilterTable[kIntegerRemapFormatCount];
    // Nearest-neighbour stretchers for 1, 2, 3 and 4 bytes per pixel.
    extern const InnerFunc gIntegerPointFilterTable[4];
    // The float and half ids 16-23; every ordered pair of different ones has a converter.
    extern const PixelFormatId gFloatToFloatRemapFormats[kFloatRemapFormatCount];
    extern const std::array<InnerFunc, kFloatRemapFormatCount> gFloatToFloatRemapBlitTable[kFloatRemapFormatCount];
    // The formats a bilinear blit between two different formats may work in, by preference.
    extern const PixelFormatId gBilinearWorkFormats[kBilinearWorkFormatCount];

    // Position of an id in gIntegerRemapBlitFormats, -1 when it has none.
    int IntegerRemapPosition(PixelFormatId id);
    // The converter of a pair of float or half formats; null for equal formats
    // and for ids outside 16-23.
    InnerFunc FloatRemapFunction(PixelFormatId source, PixelFormatId destination);

    // pixel = (value & replaceMask) | (pixel & ~replaceMask) over count pixels of
    // 1, 2, 3 or 4 bytes (3-byte pixels as three little-endian bytes).
    void inner_clear(uint8_t* row, int count, uint32_t value, uint32_t replaceMask, int bytesPerPixel);
    // Swaps two rows element by element (elementBytes 1, 2, 3 or 4).
    void inner_flip(uint8_t* a, uint8_t* b, uint32_t elementCount, int elementBytes);

    // Float and half work (SurfaceBlitterFloat.cpp). The two internal blits
    // convert the common area between an integer and a float or half surface,
    // directly for six integer formats and through kPixelFormatARGB8888 for the
    // rest; false when the pair has no converter (nothing written). The bilinear
    // blit logs and returns false unless both surfaces share a 128-bit format.
    bool BlitIntegerToFloatInternal(const Surface& destination, const Surface& source);
    bool BlitFloatToIntegerInternal(const Surface& destination, const Surface& source);
    bool BlitBilinearFloat(const Surface& destination, const Surface& source);

    // The two float scaling messages and their log lines.
    void LogFloatBlitterDifferentFormats();
    void LogFloatBlitterNotRGBAFloat();

    // Sampling of one axis of a scaled blit in 16.16 fixed point.
    struct AxisStep
    {
        uint32_t start;
        uint32_t step;
    };
    AxisStep NearestAxis(uint32_t sourceSize, uint32_t destinationSize);
    AxisStep BilinearAxis(uint32_t sourceSize, uint32_t destinationSize);
    // Scaling works only below this side (16.16 positions).
    constexpr uint32_t kMaxScaledSide = 65536;

    // The integer formats that convert to and from float and half surfaces
    // without going through kPixelFormatARGB8888.
    bool HasDirectFloatConversion(PixelFormatId id);

    inline uint32_t MinSide(uint32_t a, uint32_t b) { return a < b ? a : b; }

    // Scaling happens when the sizes differ and the mode asks for it.
    inline bool IsScalingBlit(const Surface& destination, const Surface& source, Surface::BlitMode mode)
    {
        const bool sizesDiffer = destination.GetWidth() != source.GetWidth() || destination.GetHeight() != source.GetHeight();
        return sizesDiffer && (mode == Surface::kBlitScale || mode == Surface::kBlitBilinearScale);
    }

    inline bool SidesAllowScaling(const Surface& a, const Surface& b)
    {
        return a.GetWidth() < kMaxScaledSide && a.GetHeight() < kMaxScaledSide && b.GetWidth() < kMaxScaledSide &&
               b.GetHeight() < kMaxScaledSide;
    }
}
