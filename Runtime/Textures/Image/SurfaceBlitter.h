// The software pixel kit: 24 pixel formats described by one table, views of raw
// pixel memory (`Surface`) and owning ones (`Bitmap`), and the four operations
// the image buffers build on: blits (copy, conversion between formats, nearest
// and bilinear scaling), clears of chosen channels, row flips and blits at an
// offset.
//
// Format names describe a pixel as an integer from its most significant channel
// down, so on this little-endian machine the bytes come in the reverse order:
// kPixelFormatARGB8888 is stored B, G, R, A.
//
// Everything works a row at a time through row functions chosen from tables, so
// per-pixel loops carry no format decisions. A pair of formats without row
// functions is refused without touching either surface. Scaling positions are
// unsigned 16.16 fixed point, so a scaled blit with a side of 65,536 or more is
// refused as well. The kit has no locks: a surface may be blitted on any thread
// as long as no other thread touches the same pixels.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Image/HalfFloat.h"

namespace prcore
{
    enum PixelFormatId : int32_t
    {
        kPixelFormatNone = 0,
        kPixelFormatA8 = 1,
        kPixelFormatI8 = 2,            // the intensity sits in the blue slot of the table
        kPixelFormatRGB332 = 3,
        kPixelFormatRGB565 = 4,
        kPixelFormatRGB888 = 5,
        kPixelFormatBGR888 = 6,
        kPixelFormatARGB1555 = 7,
        kPixelFormatARGB4444 = 8,
        kPixelFormatRGBA4444 = 9,
        kPixelFormatARGB8888 = 10,
        kPixelFormatABGR8888 = 11,
        kPixelFormatBGRA8888 = 12,
        kPixelFormatRGBA8888 = 13,
        kPixelFormatGR88 = 14,
        kPixelFormatRG88 = 15,
        kPixelFormatRFloat = 16,
        kPixelFormatRGFloat = 17,
        kPixelFormatRGBFloat = 18,
        kPixelFormatRGBAFloat = 19,
        kPixelFormatARGBFloat = 20,
        kPixelFormatRHalf = 21,
        kPixelFormatRGHalf = 22,
        kPixelFormatRGBAHalf = 23,
        kPixelFormatCount = 24
    };

    enum PixelFlags : uint32_t
    {
        kPixelFlagBitsMask = 0xFFFFu,          // bits per pixel
        kPixelFlagSingleChannel = 1u << 27,    // one 8-bit alpha or intensity channel
        kPixelFlagMultiChannel = 1u << 28,     // channels addressed by masks
        kPixelFlagFloat = 1u << 29,            // 32-bit float channels
        kPixelFlagHalf = 1u << 30,             // 16-bit half channels
        kPixelFlagInteger = 1u << 31           // packed integer channels
    };

    // Channel indices of the per-channel arrays.
    enum PixelChannel
    {
        kChannelR = 0,
        kChannelG = 1,
        kChannelB = 2,
        kChannelA = 3
    };

    struct PixelFormat
    {
        uint32_t m_Flags;
        // Integer formats: the channel's bit mask inside the pixel value. Float
        // and half formats: a presence bit (R 1, G 2, B 4, A 8). 0 when absent.
        uint32_t m_ChannelMask[4];
        // Bits of the channel (1 for each present float or half channel).
        uint8_t m_ChannelBits[4];
        // Integer formats: the index of the channel's highest bit; float and half
        // formats: the component index. 255 when absent (kPixelFormatA8 keeps 0
        // in its absent R and G slots).
        uint8_t m_ChannelPos[4];

        int GetBits() const { return static_cast<int>(m_Flags & kPixelFlagBitsMask); }
        int GetBytes() const { return static_cast<int>((m_Flags >> 3) & 0x1FFF); }
        bool IsFloat() const { return (m_Flags & kPixelFlagFloat) != 0; }
        bool IsHalf() const { return (m_Flags & kPixelFlagHalf) != 0; }
        bool IsFloatOrHalf() const { return (m_Flags & (kPixelFlagFloat | kPixelFlagHalf)) != 0; }
        bool IsInteger() const { return (m_Flags & kPixelFlagInteger) != 0; }
        bool IsSingleChannel() const { return (m_Flags & kPixelFlagSingleChannel) != 0; }

        static const PixelFormat m_FormatTable[kPixelFormatCount];
        // Ids outside the table get the record of kPixelFormatNone.
        static const PixelFormat& ById(PixelFormatId id);
    };

    // Constant data, so it is complete before any static initialiser runs.
    inline constexpr PixelFormat PixelFormat::m_FormatTable[kPixelFormatCount] = {
        // flags       masks R, G, B, A                              bits          positions
        {0x00000000u, {0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}, {0, 0, 0, 0}, {0, 0, 0, 0}},         // None
        {0x88000008u, {0x00000000u, 0x00000000u, 0x00000000u, 0x000000FFu}, {0, 0, 0, 8}, {0, 0, 255, 7}},       // A8
        {0x88000008u, {0x00000000u, 0x00000000u, 0x000000FFu, 0x00000000u}, {0, 0, 8, 0}, {0, 0, 7, 255}},       // I8
        {0x90000008u, {0x000000E0u, 0x0000001Cu, 0x00000003u, 0x00000000u}, {3, 3, 2, 0}, {7, 4, 1, 255}},       // RGB332
        {0x90000010u, {0x0000F800u, 0x000007E0u, 0x0000001Fu, 0x00000000u}, {5, 6, 5, 0}, {15, 10, 4, 255}},     // RGB565
        {0x90000018u, {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00000000u}, {8, 8, 8, 0}, {23, 15, 7, 255}},     // RGB888
        {0x90000018u, {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0x00000000u}, {8, 8, 8, 0}, {7, 15, 23, 255}},     // BGR888
        {0x90000010u, {0x00007C00u, 0x000003E0u, 0x0000001Fu, 0x00008000u}, {5, 5, 5, 1}, {14, 9, 4, 15}},       // ARGB1555
        {0x90000010u, {0x00000F00u, 0x000000F0u, 0x0000000Fu, 0x0000F000u}, {4, 4, 4, 4}, {11, 7, 3, 15}},       // ARGB4444
        {0x90000010u, {0x0000F000u, 0x00000F00u, 0x000000F0u, 0x0000000Fu}, {4, 4, 4, 4}, {15, 11, 7, 3}},       // RGBA4444
        {0x90000020u, {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}, {8, 8, 8, 8}, {23, 15, 7, 31}},      // ARGB8888
        {0x90000020u, {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u}, {8, 8, 8, 8}, {7, 15, 23, 31}},      // ABGR8888
        {0x90000020u, {0x0000FF00u, 0x00FF0000u, 0xFF000000u, 0x000000FFu}, {8, 8, 8, 8}, {15, 23, 31, 7}},      // BGRA8888
        {0x90000020u, {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu}, {8, 8, 8, 8}, {31, 23, 15, 7}},      // RGBA8888
        {0x90000010u, {0x000000FFu, 0x0000FF00u, 0x00000000u, 0x00000000u}, {8, 8, 0, 0}, {7, 15, 255, 255}},    // GR88
        {0x90000010u, {0x0000FF00u, 0x000000FFu, 0x00000000u, 0x00000000u}, {8, 8, 0, 0}, {15, 7, 255, 255}},    // RG88
        {0x30000020u, {0x00000001u, 0x00000000u, 0x00000000u, 0x00000000u}, {1, 0, 0, 0}, {0, 255, 255, 255}},   // RFloat
        {0x30000040u, {0x00000001u, 0x00000002u, 0x00000000u, 0x00000000u}, {1, 1, 0, 0}, {0, 1, 255, 255}},     // RGFloat
        {0x30000060u, {0x00000001u, 0x00000002u, 0x00000004u, 0x00000000u}, {1, 1, 1, 0}, {0, 1, 2, 255}},       // RGBFloat
        {0x30000080u, {0x00000001u, 0x00000002u, 0x00000004u, 0x00000008u}, {1, 1, 1, 1}, {0, 1, 2, 3}},         // RGBAFloat
        {0x30000080u, {0x00000002u, 0x00000004u, 0x00000008u, 0x00000001u}, {1, 1, 1, 1}, {1, 2, 3, 0}},         // ARGBFloat
        {0x50000010u, {0x00000001u, 0x00000000u, 0x00000000u, 0x00000000u}, {1, 0, 0, 0}, {0, 255, 255, 255}},   // RHalf
        {0x50000020u, {0x00000001u, 0x00000002u, 0x00000000u, 0x00000000u}, {1, 1, 0, 0}, {0, 1, 255, 255}},     // RGHalf
        {0x50000040u, {0x00000001u, 0x00000002u, 0x00000004u, 0x00000008u}, {1, 1, 1, 1}, {0, 1, 2, 3}},         // RGBAHalf
    };

    inline const PixelFormat& PixelFormat::ById(PixelFormatId id)
    {
        return m_FormatTable[id >= 0 && id < kPixelFormatCount ? id : kPixelFormatNone];
    }

    // The argument of every row function.
    struct InnerInfo
    {
        uint8_t* dest;
        const uint8_t* src;
        const uint8_t* src2;   // the row below, for the bilinear stretchers
        int count;             // pixels to produce
        uint32_t ustart;       // 16.16 source x of the first pixel
        uint32_t ustep;        // 16.16 source step per pixel
        uint32_t vfrac;        // 0..65535, the weight of the second row
    };

    typedef void (*InnerFunc)(const InnerInfo& info);

    // A converter of rows between two integer formats, in one stage or in two
    // through a temporary row of kPixelFormatARGB8888.
    class RemapBlitter
    {
    public:
        RemapBlitter() = default;
        RemapBlitter(InnerFunc first, InnerFunc second);
        ~RemapBlitter();
        RemapBlitter(RemapBlitter&& other) noexcept;
        RemapBlitter& operator=(RemapBlitter&& other) noexcept;
        RemapBlitter(const RemapBlitter&) = delete;
        RemapBlitter& operator=(const RemapBlitter&) = delete;

        // False when the pair has no converter: nothing may be written then.
        bool IsValid() const { return m_First != nullptr && (!m_TwoStage || m_Second != nullptr); }
        bool IsTwoStage() const { return m_TwoStage; }
        // Converts count pixels; false when the temporary row could not be had.
        bool Convert(uint8_t* destination, const uint8_t* source, int count);

    private:
        bool m_TwoStage = false;
        InnerFunc m_First = nullptr;
        InnerFunc m_Second = nullptr;
        uint8_t* m_Temp = nullptr;
        int m_TempCapacity = 0;              // pixels
        int m_IntermediateBytes = 4;         // kPixelFormatARGB8888
    };

    RemapBlitter CreateRemapAnyBlitter(PixelFormatId source, PixelFormatId destination);
    // True when an unscaled blit between the two formats has row functions.
    bool CanBlitCopy(PixelFormatId from, PixelFormatId to);
    // True when a scaled blit (nearest or bilinear) from a surface of the format
    // into a surface of the same format and another size writes pixels: half
    // formats and float formats narrower than four channels are refused, as are
    // the integer formats without a stretcher.
    bool CanScale(PixelFormatId id);

    // A view of pixels it does not own. Usable when width, height and image are
    // all non-zero.
    class Surface
    {
    public:
        enum BlitMode : int32_t
        {
            kBlitCopy = 0,
            kBlitScale = 1,
            kBlitBilinearScale = 2
        };

        enum ClearMode : int32_t
        {
            kClearColor = 1,          // R, G and B, or the intensity
            kClearAlpha = 2,
            kClearColorAlpha = 3
        };

        Surface() = default;
        Surface(uint32_t width, uint32_t height, uint32_t pitch, PixelFormatId format, void* image)
            : m_Width(width), m_Height(height), m_Pitch(pitch), m_Format(format), m_Image(static_cast<uint8_t*>(image))
        {
        }

        uint32_t GetWidth() const { return m_Width; }
        uint32_t GetHeight() const { return m_Height; }
        uint32_t GetPitch() const { return m_Pitch; }
        PixelFormatId GetFormat() const { return m_Format; }
        uint8_t* GetImage() const { return m_Image; }
        uint8_t* GetRow(uint32_t y) const { return m_Image + static_cast<uint64_t>(y) * m_Pitch; }
        const PixelFormat& GetPixelFormat() const { return PixelFormat::ById(m_Format); }
        bool IsUsable() const { return m_Width != 0 && m_Height != 0 && m_Image != nullptr; }

        // Writes this surface from the source: a copy or conversion of the common
        // top-left area, or with kBlitScale / kBlitBilinearScale and different
        // sizes a scaled blit.
        void BlitImage(const Surface& source, BlitMode mode = kBlitCopy);
        // Copies the source unscaled with its top-left corner at (x, y), clipped.
        void BlitImage(int x, int y, const Surface& source);
        // The float and half part of BlitImage.
        void BlitImageFloat(const Surface& source, BlitMode mode);
        // Fills the channels the mode selects; float and half surfaces are refused.
        void ClearImage(const ColorRGBA32& color, ClearMode mode);
        // The same for float and half surfaces (each component byte / 255).
        void ClearImageFloat(const ColorRGBA32& color, ClearMode mode);
        // Reverses the order of the rows in place.
        void FlipImageY();

    protected:
        uint32_t m_Width = 0;
        uint32_t m_Height = 0;
        uint32_t m_Pitch = 0;
        PixelFormatId m_Format = kPixelFormatNone;
        uint8_t* m_Image = nullptr;
    };

    // A surface that owns its rows, packed (pitch = width x bytes per pixel), in
    // one allocation with one spare pixel. A failed allocation leaves it
    // without image (unusable).
    class Bitmap : public Surface
    {
    public:
        Bitmap() = default;
        Bitmap(uint32_t width, uint32_t height, PixelFormatId format);
        explicit Bitmap(const Surface& source);
        Bitmap(const Bitmap& other);
        Bitmap& operator=(const Bitmap& other);
        ~Bitmap();

    private:
        void Allocate(uint32_t width, uint32_t height, PixelFormatId format);
        void CopyRowsFrom(const Surface& source);
        void Release();
    };

    // 1.0 as a float or as a half (0x3c00): the value of channels a source lacks.
    template<typename T>
    T GetValue1p0();
    template<>
    inline float GetValue1p0<float>() { return 1.0f; }
    template<>
    inline half GetValue1p0<half>() { return half::FromBits(0x3C00); }

    // The luminance table: for each i the truncations of 0.299 i, 0.587 i and
    // 0.114 i, and a zero byte. Built once under a once-guard, so any thread may
    // read it.
    const uint8_t (&GetPalmono())[256][4];
    // palmono[r][0] + palmono[g][1] + palmono[b][2]; white gives 254.
    uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b);
}
