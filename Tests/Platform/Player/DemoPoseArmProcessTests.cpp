// The demo's pose arm as the player shows it, headless: two cubes under an
// Animator whose controller lays a synced, additive elbow layer over its base
// layer, held pixel by pixel against the pose its clips' keys give, and its
// TextMesh label against FreeType's rendering of the logged text.
//
// The pose comes from the demo's description, worked out in double: the
// picture waits for both layers to play Reach past its end, where the once
// clips hold their last frames. The base layer turns the shoulder from 0 to
// 60 degrees about z and holds the elbow at 20; the additive Elbow layer
// (weight 1) turns the elbow from 30 to 75, so it adds the turn from its
// first frame to its last. The elbow sits 1.5 units along the shoulder's x.
// Each joint is a cube of side 0.5 whose front face the orthographic eye
// (1, 0.4) from the arm's root, 2 units half high on 240 pixels) sees as a
// square, 60 pixels a unit; the label's eye covers the bottom 30 pixels. The
// screen is multisampled: each pixel is the mean of its four samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Platform/Player/DemoBuilderRefusals.h"
#include "Tests/Platform/Player/PlayerPictures.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace posearmtest
{
using Picture = RgbPicture;

int Byte(double value) { return int(std::lround(value * 255.0)); }

struct Quat
{
    double x, y, z, w;
};

Quat Mul(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat Conj(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quat AboutZ(double degrees)
{
    const double half = degrees * M_PI / 360.0;
    return {0, 0, std::sin(half), std::cos(half)};
}

// The point (x, y, 0) turned by q.
void Turn(const Quat& q, double x, double y, double& outX, double& outY)
{
    const Quat turned = Mul(Mul(q, {x, y, 0, 0}), Conj(q));
    outX = turned.x;
    outY = turned.y;
}

// A joint's square on screen: its centre in pixels and its axes' directions.
struct Square
{
    double centreX, centreY, axisX, axisY;
    int colour[3];
};
}  // namespace posearmtest

TEST(DemoPoseArm, TheLayeredPoseAndItsLabelShowAsTheirReferences)
{
    // Qualified: other demo tests' helpers of the same names share a batch.
    using posearmtest::AboutZ;
    using posearmtest::Byte;
    using posearmtest::Conj;
    using posearmtest::Mul;
    using posearmtest::Quat;
    using posearmtest::Square;
    using posearmtest::Turn;
    const DemoPictureRun& run = SharedDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    const std::string& data = run.data;
    const std::string& output = run.output;
    std::smatch line;
    ASSERT_TRUE(std::regex_search(output, line, std::regex("\nArm: the pose arm in Reach, normalized time ([0-9.]+), label \"([^\"]*)\", "
                                                           "frame [0-9]+, into shot-pose\\.png\n")))
        << EndOfOutputFirst(output);
    EXPECT_GE(std::stod(line[1].str()), 1.0);
    // The values the scripts read back: Bend set by name on this Animator,
    // Speed on the scripted one.
    const std::string label = line[2].str();
    EXPECT_EQ(label, "Reach, Bend 1.00, Speed 1.50");

    posearmtest::Picture shot;
    ASSERT_TRUE(ReadRgbPng(data + "/shot-pose.png", shot));
    ASSERT_EQ(shot.width, 320) << output;
    ASSERT_EQ(shot.height, 240);

    // The pose: base layer last frames, the additive layer's turn from its
    // first frame to its last laid over the elbow.
    const Quat shoulder = AboutZ(60.0);
    const Quat elbow = Mul(AboutZ(20.0), Mul(Conj(AboutZ(30.0)), AboutZ(75.0)));
    double elbowX = 0, elbowY = 0;
    Turn(shoulder, 1.5, 0.0, elbowX, elbowY);
    const Quat elbowWorld = Mul(shoulder, elbow);
    const double kPixelsPerUnit = 60.0, eyeX = 1.0, eyeY = 0.4, half = 0.25 * kPixelsPerUnit;
    auto square = [&](double x, double y, const Quat& q, double r, double g, double b) {
        double ax = 0, ay = 0;
        Turn(q, 1.0, 0.0, ax, ay);
        // Screen rows grow downwards.
        return Square{160.0 + (x - eyeX) * kPixelsPerUnit, 120.0 - (y - eyeY) * kPixelsPerUnit, ax, -ay, {Byte(r), Byte(g), Byte(b)}};
    };
    const Square joints[2] = {square(0, 0, shoulder, 0.2, 0.7, 0.3), square(elbowX, elbowY, elbowWorld, 0.3, 0.4, 0.9)};
    const int background[3] = {Byte(0.1), Byte(0.1), Byte(0.14)};
    const int labelTop = 240 - 30;
    // The colour at a point of the screen: a square's inside it (they lie
    // apart), else the clear colour.
    auto colourAt = [&](double px, double py) -> const int(*)[3] {
        const int(*colour)[3] = &background;
        for (int j = 0; j < 2; ++j)
        {
            const Square& s = joints[j];
            const double dx = px - s.centreX, dy = py - s.centreY;
            // The point in the square's own axes (the second axis a quarter
            // turn from the first, upwards on screen).
            const double u = dx * s.axisX + dy * s.axisY, v = -dx * s.axisY + dy * s.axisX;
            if (std::fabs(u) < half && std::fabs(v) < half)
                colour = &s.colour;
        }
        return colour;
    };
    // Every pixel, its edges too, is the mean of its four samples.
    int failed = 0, seen[2] = {0, 0};
    std::ostringstream failures;
    for (int y = 0; y < labelTop; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const int(*samples[kScreenSampleCount])[3];
            for (int k = 0; k < kScreenSampleCount; ++k)
                samples[k] = colourAt(x + kScreenSamplePositions[k][0], y + kScreenSamplePositions[k][1]);
            for (int j = 0; j < 2; ++j)
                seen[j] += std::all_of(samples, samples + kScreenSampleCount, [&](const int(*c)[3]) { return c == &joints[j].colour; }) ? 1 : 0;
            int want[3];
            MeanOfSamples(samples, want);
            const uint8_t* pixel = shot.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(pixel[c] - want[c]) > 1)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]) << " for " << want[0]
                                 << "," << want[1] << "," << want[2] << "\n";
                    break;
                }
        }
    // A 30-pixel square has about 900 pixels, some 30 of them along its
    // edges with samples on both sides.
    EXPECT_GT(seen[0], 830);
    EXPECT_GT(seen[1], 830);
    // The pixels each joint fills alone centre on its reference square: the
    // samples around each pixel's centre keep the picture on the centres.
    for (int j = 0; j < 2; ++j)
    {
        double sumX = 0, sumY = 0;
        int count = 0;
        for (int y = 0; y < labelTop; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const uint8_t* pixel = shot.At(x, y);
                if (std::abs(pixel[0] - joints[j].colour[0]) <= 1 && std::abs(pixel[1] - joints[j].colour[1]) <= 1 &&
                    std::abs(pixel[2] - joints[j].colour[2]) <= 1)
                {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
            }
        ASSERT_GT(count, 0) << "joint " << j;
        EXPECT_NEAR(sumX / count, joints[j].centreX, 0.1) << "joint " << j;
        EXPECT_NEAR(sumY / count, joints[j].centreY, 0.1) << "joint " << j;
        EXPECT_EQ(count, seen[j]) << "joint " << j;
    }
    EXPECT_EQ(failed, 0) << "pose arm pixels off the pose's squares (the first 40):\n" << failures.str();

    // The label: white text 4 pixels in from its eye's top left corner over
    // the eye's clear colour (0.05, 0.05, 0.1), one text pixel a pixel.
    const std::vector<int> coverage = FreeTypeCoverage(label.c_str(), 320, 30, 4, 4);
    const int clear[3] = {Byte(0.05), Byte(0.05), Byte(0.1)};
    int labelFailed = 0, inked = 0;
    std::ostringstream labelFailures;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const int a = coverage[size_t(y) * 320 + x];
            inked += a > 128 ? 1 : 0;
            const uint8_t* pixel = shot.At(x, labelTop + y);
            for (int c = 0; c < 3; ++c)
            {
                const int expected = int(std::lround(clear[c] + (255 - clear[c]) * a / 255.0));
                if (std::abs(pixel[c] - expected) > 1)
                {
                    if (++labelFailed <= 40)
                        labelFailures << " (" << x << "," << labelTop + y << ") channel " << c << ": " << int(pixel[c]) << " for " << expected
                                      << " (coverage " << a << ")\n";
                    break;
                }
            }
        }
    EXPECT_GT(inked, 150) << "the label's glyphs cover pixels";
    EXPECT_EQ(labelFailed, 0) << "label pixels far from FreeType's rendering (the first 40):\n" << labelFailures.str();
}

// The builder's bound clips and layered controller texts: bad words, bad
// numbers, layers that play what the machine lacks; each refused with its
// reason and no data folder.
TEST(DemoPoseArm, TheBuilderRefusesBadBoundClipsAndLayers)
{
    PlayerBundle bundle("BadBoundClips");
    const char* kMachine = "param Bend float 0\nmotionsets 2\nclip 1\nstate A\n  tree 0\n    leaf 0\n  end\ndefault A\n";
    const struct
    {
        const char* statement;
        const char* layers;
        const char* reason;
    } cases[] = {
        {"bound-clip Animations/A", "", "bound-clip needs a path, then once or loop"},
        {"bound-clip Animations/A forever rotation Upper 0 0 0 0 0 1", "", "bound-clip needs a path, then once or loop"},
        {"bound-clip Animations/A once", "", "bound-clip needs at least one rotation"},
        {"bound-clip Animations/A once rotation Upper 0 0 0 0 0", "", "bound-clip: bad or unknown \"rotation\""},
        {"bound-clip Animations/A once rotation Upper 0 0 nan 0 0 1", "", "bound-clip: bad or unknown \"rotation\""},
        {"bound-clip Animations/A once position Upper 0 0 0 0 0 1", "", "bound-clip: bad or unknown \"position\""},
        {"bound-clip Animations/A once rotation Upper 0 0 0 0 0 1\nbound-clip Animations/A loop rotation Upper 0 0 0 0 0 1", "",
         "bound-clip path \"Animations/A\" is described twice"},
        // Layers: a motion set past the machine's, the first layer's own set,
        // words it does not take, a weight that is no number.
        {"bound-clip Animations/A once rotation Upper 0 0 0 0 0 1\ncontroller C m.txt clips Animations/A", "layer Elbow synced 2\n",
         "layer Elbow plays a motion set the machine lacks"},
        {"bound-clip Animations/A once rotation Upper 0 0 0 0 0 1\ncontroller C m.txt clips Animations/A", "layer Elbow synced 0\n",
         "a layer needs a name, then \"synced\" and a motion set from 1"},
        {"bound-clip Animations/A once rotation Upper 0 0 0 0 0 1\ncontroller C m.txt clips Animations/A", "layer Elbow own 1\n",
         "a layer needs a name, then \"synced\" and a motion set from 1"},
        {"bound-clip Animations/A once rotation Upper 0 0 0 0 0 1\ncontroller C m.txt clips Animations/A", "layer Elbow synced 1 masked\n",
         "unknown layer setting \"masked\""},
        {"bound-clip Animations/A once rotation Upper 0 0 0 0 0 1\ncontroller C m.txt clips Animations/A", "layer Elbow synced 1 weight heavy\n",
         "m.txt: line 9"},
    };
    for (const auto& c : cases)
    {
        bundle.WriteFile(bundle.Root() + "/m.txt", std::string(kMachine) + c.layers);
        SCOPED_TRACE(c.layers);
        ExpectTheDemoBuilderRefuses(bundle, std::string("object Holder\n") + c.statement + "\n", c.reason, &c == &cases[0]);
    }
}
