#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Math/Color.h"

namespace
{
struct ParseCase
{
    const char* text;
    bool ok;
    ColorRGBA32 expected;
};

const ColorRGBA32 kWhite(255, 255, 255, 255);

struct FakeColorSpaceSource : ColorSpaceSource
{
    int desired = kLinearColorSpace;
    bool srgb = true;
    int GetDesiredColorSpace() const override { return desired; }
    bool DeviceHasSRGBReadWrite() const override { return srgb; }
};
}

TEST(Color, TryParseHtmlColor)
{
    const ParseCase cases[] = {
        { "#F00", true, ColorRGBA32(255, 0, 0, 255) },
        { "#f00a", true, ColorRGBA32(255, 0, 0, 170) },
        { "#F0A", true, ColorRGBA32(255, 0, 170, 255) },
        { "#12345678", true, ColorRGBA32(18, 52, 86, 120) },
        { "#aBcDeF", true, ColorRGBA32(171, 205, 239, 255) },
        { "RED", true, ColorRGBA32(255, 0, 0, 255) },
        { "Red", true, ColorRGBA32(255, 0, 0, 255) },
        { "lightBlue", true, ColorRGBA32(173, 216, 230, 255) },
        { "MAGENTA", true, ColorRGBA32(255, 0, 255, 255) },
        { "grey", true, ColorRGBA32(128, 128, 128, 255) },
        { "black", true, ColorRGBA32(0, 0, 0, 255) },
        { "gray", false, kWhite },
        { "#12", false, kWhite },
        { "#", false, kWhite },
        { "#123456789", false, kWhite },
        { "#GG0000", false, kWhite },
        { "#12345G", false, kWhite },
        { "#1234567890", false, kWhite },
        { "#12345678901", false, kWhite },
        { "#123456", true, ColorRGBA32(18, 52, 86, 255) },
        { "", false, kWhite },
        { "reds", false, kWhite },
        { "re", false, kWhite },
        { " red", false, kWhite },
    };
    for (const ParseCase& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(c.ok, TryParseHtmlColor(c.text, out)) << c.text;
        EXPECT_EQ(c.expected, out) << c.text;
    }
}

TEST(Color, NamesWithEmbeddedNulDoNotMatch)
{
    ColorRGBA32 out;
    EXPECT_FALSE(TryParseHtmlColor(std::string("red\0x", 5), out));
    EXPECT_EQ(kWhite, out);
}

TEST(Color, ActiveColorSpaceFollowsSettingsAndDevice)
{
    EXPECT_EQ(-1, GetActiveColorSpace());
    FakeColorSpaceSource source;
    SetColorSpaceSource(&source);
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());
    source.srgb = false;
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
    source.srgb = true;
    source.desired = kGammaColorSpace;
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
    SetColorSpaceSource(nullptr);
    EXPECT_EQ(-1, GetActiveColorSpace());
}

TEST(Color, ByteAndFloatConversions)
{
    ColorRGBA32 c(ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f));
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), c);
    ColorRGBAf f = ColorRGBA32(255, 0, 51, 255);
    EXPECT_FLOAT_EQ(1.0f, f.r);
    EXPECT_FLOAT_EQ(0.2f, f.b);
}
