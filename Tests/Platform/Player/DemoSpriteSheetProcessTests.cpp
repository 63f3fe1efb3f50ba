// The demo's sprite sheet as the player shows it, headless: its picture held
// pixel by pixel against a reference drawn here from the sheet's sprites as
// the demo's script describes them (the warning texture's rectangles, their
// screen places at 100 pixels per unit under a camera of 0.01 units a pixel,
// their tints as the device's bytes), with the builder's own formula for the
// texture's texels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerPictures.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace spritesheettest
{
using Picture = RgbPicture;

// The builder's 64 x 64 warning picture, in its single-precision arithmetic
// (the triangle's edges fall where that rounding puts them): a yellow
// triangle, point up, with a black exclamation mark; clear elsewhere. Row 0
// is the picture's bottom.
bool WarningTexel(int x, int y, int (&rgb)[3])
{
    const float u = (x + 0.5f) / 64, v = (y + 0.5f) / 64;
    if (!(v >= 0.08f && v <= 0.92f && std::fabs(u - 0.5f) <= (0.92f - v) * 0.55f))
        return false;
    const bool stroke = std::fabs(u - 0.5f) <= 0.05f && v >= 0.35f && v <= 0.72f;
    const bool dot = std::fabs(u - 0.5f) <= 0.05f && v >= 0.18f && v <= 0.27f;
    const int yellow[3] = {255, 204, 0};
    for (int c = 0; c < 3; ++c)
        rgb[c] = stroke || dot ? 0 : yellow[c];
    return true;
}

// A tint as the sprite renderer hands it to the device (gamma space: each
// channel rounded to a byte).
int TintByte(double value) { return int(std::lround(value * 255.0)); }

// One sprite of the sheet: the texture rectangle it shows, its centre (the
// pivot) in units from the camera's centre, and its tint as bytes.
struct SheetSprite
{
    const char* name;
    int rectX, rectY, rectWidth, rectHeight;
    double x, y;
    int tint[3];
};

// The sheet as SpriteSheet.cs lays it out.
std::vector<SheetSprite> Sheet()
{
    std::vector<SheetSprite> sheet = {{"quad", 0, 0, 64, 64, -0.96, 0.5, {255, 255, 255}},
                                      {"tight", 0, 0, 64, 64, 0.0, 0.5, {255, 255, 255}},
                                      {"tinted", 0, 0, 64, 64, 0.96, 0.5, {TintByte(1.0), TintByte(0.5), TintByte(0.25)}}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 10; ++column)
            sheet.push_back({"tile", 24, 8, 16, 16, -1.08 + 0.24 * column, -0.2 - 0.24 * row,
                             {255 - 12 * column, 255 - 40 * row, 100 + 15 * column}});
    return sheet;
}

// The screen rectangle a sprite covers (columns from the left, rows from
// the top, the last ones excluded): 100 pixels a unit about the centre of a
// 320 x 240 screen.
struct Place
{
    int left, top, right, bottom;
};

Place PlaceOf(const SheetSprite& sprite)
{
    const int left = 160 + int(std::lround(sprite.x * 100.0)) - sprite.rectWidth / 2;
    const int top = 120 - int(std::lround(sprite.y * 100.0)) - sprite.rectHeight / 2;
    return {left, top, left + sprite.rectWidth, top + sprite.rectHeight};
}

// The picture the sheet's camera should take.
std::vector<int> Reference(int width, int height)
{
    const double background[3] = {0.1, 0.16, 0.14};
    std::vector<int> expected(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                expected[(size_t(y) * width + x) * 3 + c] = int(std::lround(background[c] * 255.0));
    for (const SheetSprite& sprite : Sheet())
    {
        const Place place = PlaceOf(sprite);
        for (int y = place.top; y < place.bottom; ++y)
            for (int x = place.left; x < place.right; ++x)
            {
                int texel[3];
                if (!WarningTexel(sprite.rectX + x - place.left, sprite.rectY + place.bottom - 1 - y, texel))
                    continue;
                for (int c = 0; c < 3; ++c)
                    expected[(size_t(y) * width + x) * 3 + c] = int(std::lround(texel[c] * sprite.tint[c] / 255.0));
            }
    }
    return expected;
}
}  // namespace spritesheettest

using namespace spritesheettest;

// The sheet's picture: every pixel of the screen as the reference has it (to
// 2 in each channel, the device's rounding of the tint's product), each of
// the 40 batched tiles in its own place and tint, and the tight sprite
// exactly the quad sprite's pixels (its triangles leave out only texels the
// quad shows clear).
TEST(DemoSpriteSheet, TheSheetsPictureMatchesItsSpritesDrawnOneTexelAPixel)
{
    const DemoPictureRun& run = SharedDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    const std::string& data = run.data;
    const std::string& output = run.output;
    EXPECT_NE(output.find("\nDemo: the sprite sheet holds a quad and a tight sprite of 64 x 64 texels (7 and 4 vertices), a tinted one and 40 "
                          "of 16 x 16 texels, 6 indices each\n"),
              std::string::npos)
        << output;
    ASSERT_NE(output.find(", into shot-sprites.png\n"), std::string::npos) << output;
    ASSERT_NE(output.find("\nSprites: the sprite sheet through its own camera, frame "), std::string::npos) << output;

    Picture shot;
    ASSERT_TRUE(ReadRgbPng(data + "/shot-sprites.png", shot));
    ASSERT_EQ(shot.width, 320) << output;
    ASSERT_EQ(shot.height, 240);
    const std::vector<int> expected = Reference(shot.width, shot.height);
    int failed = 0;
    std::ostringstream failures;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint8_t* pixel = shot.At(x, y);
            const int* want = &expected[(size_t(y) * shot.width + x) * 3];
            for (int c = 0; c < 3; ++c)
                if (std::abs(pixel[c] - want[c]) > 2)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]) << " for "
                                 << want[0] << "," << want[1] << "," << want[2] << "\n";
                    break;
                }
        }
    EXPECT_EQ(failed, 0) << "sprite sheet pixels off the reference (the first 40):\n" << failures.str();

    const std::vector<SheetSprite> sheet = Sheet();
    const Place quad = PlaceOf(sheet[0]), tight = PlaceOf(sheet[1]);
    int differing = 0, opaque = 0;
    for (int y = quad.top; y < quad.bottom; ++y)
        for (int x = quad.left; x < quad.right; ++x)
        {
            const uint8_t* a = shot.At(x, y);
            const uint8_t* b = shot.At(tight.left + x - quad.left, y);
            differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] ? 1 : 0;
            opaque += a[1] > 150 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0) << "the tight sprite's pixels against the quad sprite's";
    EXPECT_GT(opaque, 1000);
}
