// Blit dispatch, scaled blits, clears, flips and offset blits of the surface
// blitters, the luminance table and the owning bitmap. The row functions live in
// SurfaceBlitterInteger.cpp and SurfaceBlitterFloat.cpp.
#include "Runtime/Textures/Image/SurfaceBlitter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Textures/Image/SurfaceBlitterRows.h"

namespace prcore
{
namespace
{
    // Each column is truncated on its own, so a luminance is three lookups and two additions. Red,
    // green and blue use columns 0, 1 and 2.
    struct Palmono
    {
        uint8_t entries[256][4];

        Palmono()
        {
            // Single-precision products truncated toward zero, as the stored
            // luminances have always been (white gives 254).
            for (int i = 0; i < 256; ++i)
            {
                entries[i][0] = static_cast<uint8_t>(0.299f * static_cast<float>(i));
                entries[i][1] = static_cast<uint8_t>(0.587f * static_cast<float>(i));
                entries[i][2] = static_cast<uint8_t>(0.114f * static_cast<float>(i));
                entries[i][3] = 0;
            }
        }
    };

    // Both surfaces must share a pixel format, since the byte count comes from the source's alone.
    // Only the pixels of the common width are moved, so row padding stays as it was, and memmove
    // allows a row to overlap its own source.
    void CopyRows(const Surface& destination, const Surface& source)
    {
        const size_t bytes = static_cast<size_t>(MinSide(destination.GetWidth(), source.GetWidth())) * source.GetPixelFormat().GetBytes();
        const uint32_t height = MinSide(destination.GetHeight(), source.GetHeight());
        for (uint32_t y = 0; y < height; ++y)
            memmove(destination.GetRow(y), source.GetRow(y), bytes);
    }

    // A pair without a converter returns before the first write. A conversion that fails midway
    // leaves the rows above it already written.
    void ConvertedCopy(const Surface& destination, const Surface& source)
    {
        RemapBlitter blitter = CreateRemapAnyBlitter(source.GetFormat(), destination.GetFormat());
        if (!blitter.IsValid())
            return;
        const int count = static_cast<int>(MinSide(destination.GetWidth(), source.GetWidth()));
        const uint32_t height = MinSide(destination.GetHeight(), source.GetHeight());
        for (uint32_t y = 0; y < height; ++y)
            if (!blitter.Convert(destination.GetRow(y), source.GetRow(y), count))
                return;
    }

    // A format that can take part in a scaled blit: it has converters and, as a
    // working format, a stretcher.
    bool CanStretch(PixelFormatId id)
    {
        // ScaledBlit indexes the bilinear table with this same position, so a negative one has to
        // be refused here first.
        return IntegerRemapPosition(id) >= 0 && id != kPixelFormatNone && id != kPixelFormatARGB1555;
    }

    // Picks the format in which pixels are stretched; each end that differs from it costs a
    // conversion per row.
    PixelFormatId ChooseWorkFormat(PixelFormatId source, PixelFormatId destination, bool bilinear, uint32_t sourceWidth, uint32_t destinationWidth)
    {
        if (!bilinear)
        {
            if (source == destination)
                return source;
            // Nearest stretching only picks pixels, so either end's format will do and one
            // conversion is enough. Going from 100 to 200 pixels stretches in the source format
            // and converts the result; going from 200 to 100 converts the source rows first.
            return destinationWidth >= sourceWidth ? source : destination;
        }
        if (source == destination)
            return CanStretch(source) ? source : kPixelFormatARGB8888;
        // The order of the table decides: the first entry that equals either end wins, which saves
        // one conversion. With no match, or a match that cannot be stretched, both ends go through
        // ARGB8888.
        for (PixelFormatId candidate : gBilinearWorkFormats)
            if (candidate == source || candidate == destination)
                return CanStretch(candidate) ? candidate : kPixelFormatARGB8888;
        return kPixelFormatARGB8888;
    }

    // Source rows converted into the working format, two at a time with the row
    // each holds, so that every source row is converted at most once while the
    // destination walks down.
    class ConvertedRows
    {
    public:
        // Nearest blits pass the same buffer twice. That works because they call Get with `both`
        // false, so slot 1 is never filled and never swapped in.
        ConvertedRows(RemapBlitter& blitter, const Surface& source, uint8_t* first, uint8_t* second)
            : m_Blitter(blitter), m_Source(source), m_Buffer{first, second}
        {
        }

        bool Get(uint32_t y0, uint32_t y1, bool both, const uint8_t** row0, const uint8_t** row1)
        {
            // Moving down, the old lower row often becomes the new upper one. After rows 3 and 4,
            // a request for 4 and 5 swaps the pointers and converts only row 5. This relies on y0
            // never decreasing.
            if (m_Row[1] == static_cast<int64_t>(y0))
            {
                std::swap(m_Row[0], m_Row[1]);
                std::swap(m_Buffer[0], m_Buffer[1]);
            }
            if (m_Row[0] != static_cast<int64_t>(y0) && !Fill(0, y0))
                return false;
            *row0 = m_Buffer[0];
            *row1 = m_Buffer[0];
            // For nearest blits, and at the bottom edge where both rows are the same, row1 stays
            // an alias of row0.
            if (!both || y1 == y0)
                return true;
            if (m_Row[1] != static_cast<int64_t>(y1) && !Fill(1, y1))
                return false;
            *row1 = m_Buffer[1];
            return true;
        }

    private:
        bool Fill(int slot, uint32_t y)
        {
            // The slot is marked empty before converting, so a failure cannot leave it claiming a
            // row whose pixels were partly overwritten.
            m_Row[slot] = -1;
            if (!m_Blitter.Convert(m_Buffer[slot], m_Source.GetRow(y), static_cast<int>(m_Source.GetWidth())))
                return false;
            m_Row[slot] = y;
            return true;
        }

        RemapBlitter& m_Blitter;
        const Surface& m_Source;
        uint8_t* m_Buffer[2];
        // Source row held by each slot. The 64-bit type lets -1 mean empty without matching any
        // 32-bit row number.
        int64_t m_Row[2] = {-1, -1};
    };

    void ScaledBlit(const Surface& destination, const Surface& source, Surface::BlitMode mode)
    {
        // The axis steps shift sizes left by 16 within 32 bits: 65,535 still fits, 65,536 would
        // wrap to 0.
        if (destination.GetWidth() >= kMaxScaledSide || destination.GetHeight() >= kMaxScaledSide || source.GetWidth() >= kMaxScaledSide ||
            source.GetHeight() >= kMaxScaledSide)
            return;
        const PixelFormatId from = source.GetFormat();
        const PixelFormatId to = destination.GetFormat();
        if (!CanStretch(from) || !CanStretch(to))
            return;
        const bool bilinear = mode == Surface::kBlitBilinearScale;
        const PixelFormatId work = ChooseWorkFormat(from, to, bilinear, source.GetWidth(), destination.GetWidth());
        const int workBytes = PixelFormat::ById(work).GetBytes();
        // A default blitter stands for "no conversion needed". It reports itself invalid, so the
        // check below asks for validity only where the formats differ.
        RemapBlitter toWork = from != work ? CreateRemapAnyBlitter(from, work) : RemapBlitter();
        RemapBlitter fromWork = work != to ? CreateRemapAnyBlitter(work, to) : RemapBlitter();
        // Blending depends on the channel layout, so the bilinear function is chosen by format;
        // the nearest one is chosen by pixel size alone.
        const InnerFunc stretch = bilinear ? gIntegerBilitearFilterTable[IntegerRemapPosition(work)] : gIntegerPointFilterTable[workBytes - 1];
        if (stretch == nullptr || (from != work && !toWork.IsValid()) || (work != to && !fromWork.IsValid()))
            return;

        // One allocation for every temporary row, each with one spare pixel.
        const size_t sourceRowBytes = from != work ? (static_cast<size_t>(source.GetWidth()) + 1) * workBytes : 0;
        const size_t destinationRowBytes = work != to ? (static_cast<size_t>(destination.GetWidth()) + 1) * workBytes : 0;
        // Layout: one or two converted source rows, then the stretched row awaiting conversion.
        // For a bilinear blit from width 100 to 50 with both conversions through a 4-byte format,
        // that is 2 x 404 + 204 = 1012 bytes. With no conversion the total is 0 and the null
        // buffers go unused.
        const size_t total = sourceRowBytes * (bilinear ? 2 : 1) + destinationRowBytes;
        uint8_t* buffers = nullptr;
        if (total != 0)
        {
            buffers = new (std::nothrow) uint8_t[total];
            if (buffers == nullptr)
                return;
        }
        uint8_t* workRow = buffers + sourceRowBytes * (bilinear ? 2 : 1);
        ConvertedRows converted(toWork, source, buffers, bilinear ? buffers + sourceRowBytes : buffers);

        const AxisStep ux = bilinear ? BilinearAxis(source.GetWidth(), destination.GetWidth()) : NearestAxis(source.GetWidth(), destination.GetWidth());
        const AxisStep vy = bilinear ? BilinearAxis(source.GetHeight(), destination.GetHeight()) : NearestAxis(source.GetHeight(), destination.GetHeight());
        InnerInfo info = {nullptr, nullptr, nullptr, static_cast<int>(destination.GetWidth()), ux.start, ux.step, 0};
        uint32_t v = vy.start;
        for (uint32_t k = 0; k < destination.GetHeight(); ++k, v += vy.step)
        {
            const uint32_t y0 = v >> 16;
            // The last source row has none below it, so it is blended with itself instead of
            // reading past the image.
            const uint32_t y1 = y0 + 1 < source.GetHeight() ? y0 + 1 : y0;
            if (from == work)
            {
                info.src = source.GetRow(y0);
                info.src2 = source.GetRow(y1);
            }
            else if (!converted.Get(y0, y1, bilinear, &info.src, &info.src2))
                break;
            info.vfrac = v & 0xFFFF;
            info.dest = work == to ? destination.GetRow(k) : workRow;
            stretch(info);
            // Failures inside the loop break rather than return, so that the buffers are still
            // freed.
            if (work != to && !fromWork.Convert(destination.GetRow(k), workRow, info.count))
                break;
        }
        delete[] buffers;
    }

    // Shifts the byte so that its highest bit lands on the mask's highest bit, then drops the low
    // bits that do not fit. For 255 and mask 0x07E0 the top bit is 10: 255 << 3 = 0x7F8, masked to
    // 0x7E0.
    uint32_t AlignComponent(uint8_t component, uint32_t mask)
    {
        // An absent channel has mask 0, for which __builtin_clz is undefined.
        if (mask == 0)
            return 0;
        const int top = 31 - __builtin_clz(mask);
        const uint32_t aligned = top >= 7 ? static_cast<uint32_t>(component) << (top - 7) : static_cast<uint32_t>(component) >> (7 - top);
        return aligned & mask;
    }
}

const uint8_t (&GetPalmono())[256][4]
{
    static const Palmono table;
    return table.entries;
}

uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t (&palmono)[256][4] = GetPalmono();
    // The sum cannot overflow a byte: its largest value is 76 + 149 + 29 = 254.
    return static_cast<uint8_t>(palmono[r][0] + palmono[g][1] + palmono[b][2]);
}

// Starts half a step in, so each destination pixel samples at its centre. From 4 to 2 the step is
// 2.0 and the start 1.0, picking pixels 1 and 3; from 2 to 4 the positions 0.25, 0.75, 1.25 and
// 1.75 pick 0, 0, 1, 1. The destination size must not be 0.
AxisStep NearestAxis(uint32_t sourceSize, uint32_t destinationSize)
{
    const uint32_t step = (sourceSize << 16) / destinationSize;
    return {step >> 1, step};
}

AxisStep BilinearAxis(uint32_t sourceSize, uint32_t destinationSize)
{
    if (destinationSize < sourceSize)
    {
        const uint32_t step = (sourceSize << 16) / destinationSize;
        // Taking off half a pixel turns a centre position into a blend position: from 4 to 2 it
        // gives 0.5 and 2.5, equal mixes of pixels 0 and 1, then 2 and 3. The step is at least 1.0
        // here, so the subtraction cannot go below zero.
        return {step / 2 - 0x8000, step};
    }
    // First and last pixels map onto first and last pixels.
    return {0, ((sourceSize << 16) - 0x10000) / (destinationSize > 1 ? destinationSize - 1 : 1)};
}

bool CanBlitCopy(PixelFormatId from, PixelFormatId to)
{
    if (from == to)
        return true;
    const bool fromFloat = PixelFormat::ById(from).IsFloatOrHalf();
    const bool toFloat = PixelFormat::ById(to).IsFloatOrHalf();
    if (fromFloat && toFloat)
        return true;
    // Without a direct conversion, the integer side must be able to reach or leave ARGB8888, so
    // that leg is the one tested.
    if (toFloat)
        return HasDirectFloatConversion(from) || CreateRemapAnyBlitter(from, kPixelFormatARGB8888).IsValid();
    if (fromFloat)
        return HasDirectFloatConversion(to) || CreateRemapAnyBlitter(kPixelFormatARGB8888, to).IsValid();
    return CreateRemapAnyBlitter(from, to).IsValid();
}

bool CanScale(PixelFormatId id)
{
    const PixelFormat& format = PixelFormat::ById(id);
    if (format.IsHalf())
        return false;
    if (format.IsFloat())
        return format.GetBits() == 128;
    return CanStretch(id);
}

void Surface::BlitImage(const Surface& source, BlitMode mode)
{
    // Filled before the first blit, so that no row function meets it half made.
    GetPalmono();
    if (!IsUsable() || !source.IsUsable())
        return;
    const bool scaling = IsScalingBlit(*this, source, mode);
    // Tested before the float branch, so float and half surfaces of equal format and no scaling
    // are plain row copies too.
    if (source.m_Format == m_Format && !scaling)
        CopyRows(*this, source);
    else if (source.GetPixelFormat().IsFloatOrHalf() || GetPixelFormat().IsFloatOrHalf())
        BlitImageFloat(source, mode);
    else if (!scaling)
        ConvertedCopy(*this, source);
    else
        ScaledBlit(*this, source, mode);
}

void Surface::BlitImage(int x, int y, const Surface& source)
{
    if (!IsUsable() || !source.IsUsable())
        return;
    // Clipping is done in 64 bits so that x plus the width cannot overflow. A source 10 wide at x
    // = -3 on a surface 8 wide gives left 0 and right 7: 7 pixels, starting at source column 3.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + source.m_Width, m_Width);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + source.m_Height, m_Height);
    if (right <= left || bottom <= top)
        return;
    const uint32_t width = static_cast<uint32_t>(right - left);
    const uint32_t height = static_cast<uint32_t>(bottom - top);
    const int64_t sourceLeft = left - x;
    const int64_t sourceTop = top - y;
    // Both views borrow the original memory and keep the original pitches, so their rows step
    // correctly through the larger images. Their equal sizes leave nothing to scale.
    Surface target(width, height, m_Pitch, m_Format, GetRow(static_cast<uint32_t>(top)) + left * GetPixelFormat().GetBytes());
    Surface from(width, height, source.m_Pitch, source.m_Format,
                 source.GetRow(static_cast<uint32_t>(sourceTop)) + sourceLeft * source.GetPixelFormat().GetBytes());
    target.BlitImage(from, kBlitCopy);
}

void Surface::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    const PixelFormat& format = GetPixelFormat();
    if (format.IsFloatOrHalf())
    {
        DebugStringToFile("Clearing float images not supported in player", 0, "", 845, kError);
        return;
    }
    if (!IsUsable())
        return;
    // `value` is built from all channels, while `replace` collects only the masks of those the
    // mode selects.
    const uint32_t* masks = format.m_ChannelMask;
    uint32_t value = 0;
    uint32_t replace = 0;
    if (format.IsSingleChannel())
    {
        // A8 has no blue mask and I8 no alpha mask, so one of the two terms is 0.
        value = AlignComponent(Luminance(color.r, color.g, color.b), masks[kChannelB]) | AlignComponent(color.a, masks[kChannelA]);
        if (mode & kClearColor)
            replace |= masks[kChannelB];
    }
    else
    {
        value = AlignComponent(color.r, masks[kChannelR]) | AlignComponent(color.g, masks[kChannelG]) | AlignComponent(color.b, masks[kChannelB]) |
                AlignComponent(color.a, masks[kChannelA]);
        if (mode & kClearColor)
            replace |= masks[kChannelR] | masks[kChannelG] | masks[kChannelB];
    }
    if (mode & kClearAlpha)
        replace |= masks[kChannelA];
    // Reached when the format lacks the selected channels, such as an alpha clear of RGB565 or a
    // colour clear of A8.
    if (replace == 0)
        return;
    for (uint32_t y = 0; y < m_Height; ++y)
        inner_clear(GetRow(y), static_cast<int>(m_Width), value, replace, format.GetBytes());
}

void Surface::FlipImageY()
{
    if (!IsUsable())
        return;
    const PixelFormat& format = GetPixelFormat();
    uint32_t count;
    int elementBytes;
    if (format.IsHalf())
    {
        // Float and half rows are swapped over their whole pitch, padding included; integer rows
        // only over their pixels.
        count = m_Pitch / 2;
        elementBytes = 2;
    }
    else if (format.IsFloat())
    {
        count = m_Pitch / 4;
        elementBytes = 4;
    }
    else if (format.IsInteger() && format.GetBytes() >= 1 && format.GetBytes() <= 4)
    {
        count = m_Width;
        elementBytes = format.GetBytes();
    }
    else
        return;
    // A usable surface has at least one row, so the subtraction cannot wrap. With 5 rows, 0 and 4
    // then 1 and 3 are swapped, and row 2 stays.
    for (uint32_t a = 0, b = m_Height - 1; a < b; ++a, --b)
        inner_flip(GetRow(a), GetRow(b), count, elementBytes);
}

Bitmap::Bitmap(uint32_t width, uint32_t height, PixelFormatId format)
{
    Allocate(width, height, format);
}

Bitmap::Bitmap(const Surface& source)
{
    Allocate(source.GetWidth(), source.GetHeight(), source.GetFormat());
    CopyRowsFrom(source);
}

// The base is default-constructed rather than copied, so the two bitmaps never share, and later
// both delete, one image.
Bitmap::Bitmap(const Bitmap& other) : Surface()
{
    Allocate(other.m_Width, other.m_Height, other.m_Format);
    CopyRowsFrom(other);
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    // Self-assignment would otherwise reach memcpy with identical source and destination rows.
    if (this == &other)
        return *this;
    if (other.m_Image == nullptr)
    {
        Release();
        return *this;
    }
    const uint32_t pitch = other.m_Width * other.GetPixelFormat().GetBytes();
    // The allocation is reused when pitch and height agree, even if the format differs: 4 pixels
    // of ARGB8888 and 8 of RGB565 both take 16 bytes a row.
    if (m_Image == nullptr || pitch != m_Pitch || other.m_Height != m_Height)
    {
        Release();
        Allocate(other.m_Width, other.m_Height, other.m_Format);
    }
    else
    {
        m_Width = other.m_Width;
        m_Format = other.m_Format;
    }
    CopyRowsFrom(other);
    return *this;
}

Bitmap::~Bitmap()
{
    Release();
}

// Does not free an earlier image, so callers release it first. The new pixels are uninitialised.
void Bitmap::Allocate(uint32_t width, uint32_t height, PixelFormatId format)
{
    const uint64_t bytes = PixelFormat::ById(format).GetBytes();
    const uint64_t pitch = static_cast<uint64_t>(width) * bytes;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_Pitch = pitch <= UINT32_MAX ? static_cast<uint32_t>(pitch) : 0;
    m_Image = nullptr;
    // On an empty or too wide image, width and height stay set while the image is null, so
    // IsUsable is what tells the outcome.
    if (pitch == 0 || pitch > UINT32_MAX || height == 0)
        return;
    m_Image = new (std::nothrow) uint8_t[pitch * height + bytes];
}

// Copies this bitmap's packed pitch per row, so width, height and format must already match the
// source. The source steps by its own pitch, which drops its padding: 3 pixels of RGB888 copy 9
// bytes even from a 12-byte pitch.
void Bitmap::CopyRowsFrom(const Surface& source)
{
    if (m_Image == nullptr || source.GetImage() == nullptr)
        return;
    const size_t rowBytes = m_Pitch;
    for (uint32_t y = 0; y < m_Height; ++y)
        memcpy(GetRow(y), source.GetRow(y), rowBytes);
}

// Clearing the pointer makes a second call harmless. The format is left as it was.
void Bitmap::Release()
{
    delete[] m_Image;
    m_Image = nullptr;
    m_Width = m_Height = m_Pitch = 0;
}
}
