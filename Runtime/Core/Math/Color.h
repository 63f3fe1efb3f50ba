// Float and 8-bit RGBA colours.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/MathUtility.h"

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBAf(const float* c) : r(c[0]), g(c[1]), b(c[2]), a(c[3]) {}

    void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator-=(const ColorRGBAf& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& c) { return c * s; }
inline ColorRGBAf Lerp(const ColorRGBAf& x, const ColorRGBAf& y, float t) { return x + (y - x) * t; }

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel clamped to [0, 1] and scaled by 255, rounding to nearest.
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

    void Set(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) { r = inR; g = inG; b = inB; a = inA; }
    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }
    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    operator ColorRGBAf() const
    {
        const float k = 1.0f / 255.0f;
        return ColorRGBAf(r * k, g * k, b * k, a * k);
    }

    static uint8_t ToByte(float v) { return (uint8_t)(Clamp01(v) * 255.0f + 0.5f); }
};

// 0 gamma, 1 linear.
enum ColorSpace
{
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

// The sRGB curves on one value: gamma to linear gives x / 12.92 up to 0.04045,
// ((x + 0.055) / 1.055)^2.4 below 1 and x^2.2 from 1 on; linear to gamma gives 0
// up to 0, 12.92 x up to 0.0031308, 1.055 x^0.41666 - 0.055 below 1 and
// x^(1/2.2) from 1 on. Values of 1 and more keep the plain power curve so that
// HDR colours stay monotonic.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// -1 before the player settings exist; otherwise their colour space when the
// graphics device can read and write sRGB, else gamma.
int GetActiveColorSpace();

// What the colour-space query needs from the player settings and the device. The
// settings install it when they exist and clear it (null) when they go.
struct ColorSpaceSource
{
    virtual ~ColorSpaceSource() {}
    virtual int GetDesiredColorSpace() const = 0;
    virtual bool DeviceHasSRGBReadWrite() const = 0;
};
void SetColorSpaceSource(const ColorSpaceSource* source);
// Clears the source only while it is this one (a later source stays).
void ClearColorSpaceSource(const ColorSpaceSource* source);

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of 22 colour names (ASCII case
// ignored). out is opaque white whenever the result is false.
bool TryParseHtmlColor(const std::string& text, ColorRGBA32& out);
