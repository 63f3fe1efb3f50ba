#include "Runtime/Core/Math/Gradient.h"

#include <cstring>

namespace
{
// NaN is held to 0 like a negative value, so no conversion sees it.
inline float Saturate(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

inline uint8_t ToByte(float x)
{
    return (uint8_t)(Saturate(x) * 255.0f + 0.5f);
}

inline uint16_t ToTime(float x)
{
    return (uint16_t)(Saturate(x) * 65535.0f + 0.5f);
}

inline uint32_t Pack(ColorRGBA32 c)
{
    uint32_t v;
    std::memcpy(&v, &c, 4);
    return v;
}

inline ColorRGBA32 Unpack(uint32_t v)
{
    ColorRGBA32 c;
    std::memcpy(&c, &v, 4);
    return c;
}

// lo + floor((hi - lo) * f / 256) per byte, f in 0..256, two bytes per step.
// Written as (lo * (256 - f) + hi * f) >> 8: each 16-bit lane stays below 65536,
// so the lanes never carry into each other.
inline uint32_t LerpPacked(uint32_t lo, uint32_t hi, uint32_t f)
{
    uint32_t g = 256 - f;
    uint32_t rb = (((lo & 0x00FF00FFu) * g + (hi & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    uint32_t ga = ((((lo >> 8) & 0x00FF00FFu) * g + ((hi >> 8) & 0x00FF00FFu) * f)) & 0xFF00FF00u;
    return rb | ga;
}

// Segment and 8-bit fraction of time t among count (>= 2) sorted times.
inline uint32_t FindSegment(const uint16_t* times, int count, uint32_t t, int& index)
{
    uint32_t first = times[0], last = times[count - 1];
    if (t > last)
        t = last;
    if (t < first)
        t = first;
    int i = 0;
    while (i + 2 < count && t > times[i + 1])
        ++i;
    uint32_t span = times[i + 1] > times[i] ? (uint32_t)(times[i + 1] - times[i]) : 1u;
    uint32_t f = (((t - times[i]) * 65536u) / span) >> 8;
    index = i;
    // Only unsorted stored times can push the fraction past a whole segment.
    return f > 256u ? 256u : f;
}

template<class Swap>
void GnomeSort(const uint16_t* times, int count, Swap swap)
{
    int i = 0;
    while (i + 1 < count)
    {
        if (times[i + 1] < times[i])
        {
            swap(i, i + 1);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }
}

inline int HeldCount(int n)
{
    return n < 0 ? 0 : (n > GradientNEW::kMaxNumKeys ? (int)GradientNEW::kMaxNumKeys : n);
}
} // namespace

GradientNEW::GradientNEW()
{
    std::memset(m_Keys, 0, sizeof(m_Keys));
    std::memset(m_ColorTimes, 0, sizeof(m_ColorTimes));
    std::memset(m_AlphaTimes, 0, sizeof(m_AlphaTimes));
    m_Keys[0] = m_Keys[1] = Unpack(0xFFFFFFFFu);
    m_ColorTimes[1] = m_AlphaTimes[1] = 65535;
    m_NumColorKeys = m_NumAlphaKeys = 2;
}

void GradientNEW::SetColorKeys(const ColorKey* keys, int count)
{
    int n = HeldCount(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = ToByte(keys[i].m_Color.r);
        m_Keys[i].g = ToByte(keys[i].m_Color.g);
        m_Keys[i].b = ToByte(keys[i].m_Color.b);
        m_ColorTimes[i] = ToTime(keys[i].m_Time);
    }
    m_NumColorKeys = (uint8_t)n;
    if (n > 1)
        GnomeSort(m_ColorTimes, n, [this](int i, int j) { SwapColorKeys(i, j); });
    ValidateColorKeys();
}

void GradientNEW::SetAlphaKeys(const AlphaKey* keys, int count)
{
    int n = HeldCount(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = ToByte(keys[i].m_Alpha);
        m_AlphaTimes[i] = ToTime(keys[i].m_Time);
    }
    m_NumAlphaKeys = (uint8_t)n;
    if (n > 1)
        GnomeSort(m_AlphaTimes, n, [this](int i, int j) { SwapAlphaKeys(i, j); });
    ValidateAlphaKeys();
}

void GradientNEW::SetKeys(const ColorKey* colorKeys, int colorCount, const AlphaKey* alphaKeys, int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void GradientNEW::SwapColorKeys(int i, int j)
{
    if (i < 0 || j < 0 || i >= kMaxNumKeys || j >= kMaxNumKeys)
        return;
    ColorRGBA32 a = m_Keys[i], b = m_Keys[j];
    m_Keys[i].r = b.r; m_Keys[i].g = b.g; m_Keys[i].b = b.b;
    m_Keys[j].r = a.r; m_Keys[j].g = a.g; m_Keys[j].b = a.b;
    uint16_t t = m_ColorTimes[i];
    m_ColorTimes[i] = m_ColorTimes[j];
    m_ColorTimes[j] = t;
}

void GradientNEW::SwapAlphaKeys(int i, int j)
{
    if (i < 0 || j < 0 || i >= kMaxNumKeys || j >= kMaxNumKeys)
        return;
    uint8_t a = m_Keys[i].a;
    m_Keys[i].a = m_Keys[j].a;
    m_Keys[j].a = a;
    uint16_t t = m_AlphaTimes[i];
    m_AlphaTimes[i] = m_AlphaTimes[j];
    m_AlphaTimes[j] = t;
}

void GradientNEW::ValidateColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void GradientNEW::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

void GradientNEW::SetConstantColor(ColorRGBA32 color)
{
    m_Keys[0] = color;
    m_NumColorKeys = 1;
    m_NumAlphaKeys = 1;
}

void GradientNEW::RepairKeyCountsAfterRead()
{
    if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;
    ValidateColorKeys();
    ValidateAlphaKeys();
}

ColorRGBA32 GradientNEW::Evaluate(float time) const
{
    uint32_t t = ToTime(time);
    // Counts are held to eight here too: a gradient is a plain value that can be
    // filled from anywhere, and a bad count must not read past the arrays.
    int colorCount = HeldCount(m_NumColorKeys);
    int alphaCount = HeldCount(m_NumAlphaKeys);

    uint32_t color = 0xFFFFFFFFu;
    if (colorCount >= 2)
    {
        int i;
        uint32_t f = FindSegment(m_ColorTimes, colorCount, t, i);
        color = LerpPacked(Pack(m_Keys[i]), Pack(m_Keys[i + 1]), f);
    }
    if (alphaCount >= 2)
    {
        int i;
        uint32_t f = FindSegment(m_AlphaTimes, alphaCount, t, i);
        uint32_t lo = m_Keys[i].a, hi = m_Keys[i + 1].a;
        uint32_t alpha = (lo * (256 - f) + hi * f) >> 8;
        color = (color & 0x00FFFFFFu) | (alpha << 24);
    }
    return Unpack(color);
}

void GradientNEW::InitializeOptimized(OptimizedGradient& out) const
{
    uint32_t times[2 * kMaxNumKeys];
    int count = 0;
    int colorCount = HeldCount(m_NumColorKeys);
    int alphaCount = HeldCount(m_NumAlphaKeys);
    for (int i = 0; i < colorCount; ++i)
        times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = m_AlphaTimes[i];

    // Drop duplicates: the entry swapped in from the end is examined again.
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count;)
        {
            if (times[j] == times[i])
            {
                uint32_t t = times[j];
                times[j] = times[count - 1];
                times[count - 1] = t;
                --count;
            }
            else
                ++j;
        }
    }

    int i = 0;
    while (i + 1 < count)
    {
        if (times[i + 1] < times[i])
        {
            uint32_t t = times[i];
            times[i] = times[i + 1];
            times[i + 1] = t;
            if (i > 0)
                --i;
        }
        else
            ++i;
    }

    for (int k = 0; k < count; ++k)
    {
        out.times[k] = times[k];
        out.colors[k] = Evaluate((float)times[k] / 65535.0f);
    }
    for (int k = 1; k < count; ++k)
    {
        uint32_t span = times[k] != times[k - 1] ? times[k] - times[k - 1] : 1u;
        out.multipliers[k] = 16777216u / span + 1u;
    }
    out.count = (uint32_t)count;
}

ColorRGBA32 OptimizedGradient::Evaluate(uint32_t t) const
{
    if (count == 0)
        return Unpack(0xFFFFFFFFu);
    if (count == 1)
        return colors[0];
    if (t < times[0])
        t = times[0];
    if (t > times[count - 1])
        t = times[count - 1];
    uint32_t i = 0;
    while (i + 2 < count && times[i + 1] < t)
        ++i;
    uint32_t f = ((t - times[i]) * multipliers[i + 1]) >> 16;
    return Unpack(LerpPacked(Pack(colors[i]), Pack(colors[i + 1]), f > 256u ? 256u : f));
}
