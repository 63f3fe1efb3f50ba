#include "Runtime/Core/Math/Color.h"

#include <atomic>
#include <cmath>

namespace
{
std::atomic<const ColorSpaceSource*> s_ColorSpaceSource(nullptr);

struct NamedColor
{
    const char* name;
    uint8_t r, g, b;
};

// Searched in this order; the first equal name wins.
const NamedColor kNamedColors[] = {
    { "red", 255, 0, 0 }, { "cyan", 0, 255, 255 }, { "blue", 0, 0, 255 },
    { "darkblue", 0, 0, 160 }, { "lightblue", 173, 216, 230 }, { "purple", 128, 0, 128 },
    { "yellow", 255, 255, 0 }, { "lime", 0, 255, 0 }, { "fuchsia", 255, 0, 255 },
    { "white", 255, 255, 255 }, { "silver", 192, 192, 192 }, { "grey", 128, 128, 128 },
    { "black", 0, 0, 0 }, { "orange", 255, 165, 0 }, { "brown", 165, 42, 42 },
    { "maroon", 128, 0, 0 }, { "green", 0, 128, 0 }, { "olive", 128, 128, 0 },
    { "navy", 0, 0, 128 }, { "teal", 0, 128, 128 }, { "aqua", 0, 255, 255 },
    { "magenta", 255, 0, 255 } };

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(const std::string& text, const char* name)
{
    size_t i = 0;
    for (; i < text.size() && name[i] != 0; ++i)
        if (ToLowerAscii(text[i]) != name[i])
            return false;
    return i == text.size() && name[i] == 0;
}

// digits holds 6 or 8 hex digits (already checked): RRGGBB[AA].
ColorRGBA32 ParseHexDigits(const char* digits, size_t count)
{
    uint8_t bytes[4] = { 255, 255, 255, 255 };
    for (size_t i = 0; i < count / 2; ++i)
        bytes[i] = (uint8_t)(HexDigitValue(digits[2 * i]) * 16 + HexDigitValue(digits[2 * i + 1]));
    return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool ParseHashColor(const std::string& text, ColorRGBA32& out)
{
    size_t length = text.size();
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
        if (HexDigitValue(text[i]) < 0)
            return false;

    char digits[8];
    size_t count = length - 1;
    if (length == 4 || length == 5)
    {
        // Short forms double every digit: #F0A reads as #FF00AA.
        for (size_t i = 0; i < count; ++i)
            digits[2 * i] = digits[2 * i + 1] = text[1 + i];
        count *= 2;
    }
    else if (length == 7 || length == 9)
    {
        for (size_t i = 0; i < count; ++i)
            digits[i] = text[1 + i];
    }
    else
    {
        return false;
    }
    out = ParseHexDigits(digits, count);
    return true;
}
}

void SetColorSpaceSource(const ColorSpaceSource* source)
{
    s_ColorSpaceSource.store(source);
}

void ClearColorSpaceSource(const ColorSpaceSource* source)
{
    s_ColorSpaceSource.compare_exchange_strong(source, nullptr);
}

int GetActiveColorSpace()
{
    const ColorSpaceSource* source = s_ColorSpaceSource.load();
    if (source == nullptr)
        return -1;
    return source->DeviceHasSRGBReadWrite() ? source->GetDesiredColorSpace() : (int)kGammaColorSpace;
}

bool TryParseHtmlColor(const std::string& text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    if (!text.empty() && text[0] == '#')
        return ParseHashColor(text, out);

    for (const NamedColor& named : kNamedColors)
    {
        if (EqualsIgnoringAsciiCase(text, named.name))
        {
            out = ColorRGBA32(named.r, named.g, named.b, 255);
            return true;
        }
    }
    return false;
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666f) - 0.055f;
    return std::pow(value, 0.45454547f);
}
