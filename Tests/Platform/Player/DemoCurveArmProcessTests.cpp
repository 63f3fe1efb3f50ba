// The demo's curve arm as the player shows it, headless: the bar that a
// script's edited legacy clip scales, held pixel by pixel against the
// rectangle its pose gives through the arm's orthographic eye. The pose comes
// from the script's description: the height curve's key at 0.5 s, whose value
// the script set to 3, is where the clip is sampled and held (a curve passes
// through its keys), and the width curve is 0.5 throughout; the eye shows 2
// units above and below its centre on a 240-pixel screen, 60 pixels a unit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerPictures.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace curvearmtest
{
using Picture = RgbPicture;

constexpr double kPixelsPerUnit = 240.0 / (2.0 * 2.0);
constexpr double kWidth = 0.5;
constexpr double kHeight = 3.0;

int Byte(double value) { return int(std::lround(value * 255.0)); }
}  // namespace curvearmtest

TEST(DemoCurveArm, TheBarStandsAsTheEditedCurvePosesIt)
{
    // Qualified: other demo tests' helpers of the same names share a batch.
    using curvearmtest::Byte;
    using curvearmtest::kHeight;
    using curvearmtest::kPixelsPerUnit;
    using curvearmtest::kWidth;
    const DemoPictureRun& run = SharedDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    const std::string& data = run.data;
    const std::string& output = run.output;
    EXPECT_NE(output.find("\nDemo: the curve arm's clip Reach, sampled at 0.50 s where the script set its key to 3.00, makes the bar 0.50 wide"
                          " and 3.00 high\n"),
              std::string::npos)
        << output;
    // The pose still holds in the frame the picture shows.
    std::smatch line;
    ASSERT_TRUE(std::regex_search(output, line, std::regex("\nArm: the curve arm through its own camera, ([0-9.]+) high, frame [0-9]+, "
                                                           "into shot-arm\\.png\n")))
        << output;
    EXPECT_EQ("3.00", line[1].str());

    curvearmtest::Picture shot;
    ASSERT_TRUE(ReadRgbPng(data + "/shot-arm.png", shot));
    ASSERT_EQ(shot.width, 320) << output;
    ASSERT_EQ(shot.height, 240);
    const int left = int(std::lround(shot.width / 2.0 - kWidth / 2.0 * kPixelsPerUnit));
    const int right = int(std::lround(shot.width / 2.0 + kWidth / 2.0 * kPixelsPerUnit));
    const int top = int(std::lround(shot.height / 2.0 - kHeight / 2.0 * kPixelsPerUnit));
    const int bottom = int(std::lround(shot.height / 2.0 + kHeight / 2.0 * kPixelsPerUnit));
    const int bar[3] = {Byte(0.9), Byte(0.5), Byte(0.1)};
    const int background[3] = {Byte(0.1), Byte(0.1), Byte(0.14)};
    int failed = 0, barPixels = 0;
    std::ostringstream failures;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            barPixels += inside ? 1 : 0;
            const int* want = inside ? bar : background;
            const uint8_t* pixel = shot.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(pixel[c] - want[c]) > 1)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]) << " for "
                                 << want[0] << "," << want[1] << "," << want[2] << "\n";
                    break;
                }
        }
    EXPECT_EQ(barPixels, 30 * 180);
    EXPECT_EQ(failed, 0) << "curve arm pixels off the pose's rectangle (the first 40):\n" << failures.str();
}
