// Pictures the player wrote, read back by the demo's picture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture the player wrote, as 8-bit RGB rows from the top.
struct RgbPicture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
// Reads a PNG file into the picture; false when it cannot be read.
bool ReadRgbPng(const std::string& path, RgbPicture& picture);
// FreeType's coverage (0 to 255 a pixel, rows from the top) of a line of text
// in the built-in default font (Liberation Sans) at 16 pixels, placed by hand
// from FreeType's own metrics, with the text's top left corner at (left, top)
// of a box of the size.
std::vector<int> FreeTypeCoverage(const char* text, int boxWidth, int boxHeight, int left, int top);

// The demo's screen is multisampled (its quality level's two samples, which
// Mesa's software renderer gives as four) and its pictures are read back
// resolved: each pixel is the mean of four samples at these positions, in
// pixels from its top left corner (the standard four-sample pattern, as the
// renderer reports it, rows growing downwards).
constexpr int kScreenSampleCount = 4;
constexpr double kScreenSamplePositions[kScreenSampleCount][2] = {{0.375, 0.125}, {0.875, 0.375}, {0.125, 0.625}, {0.625, 0.875}};
// The resolved colour of four samples showing the colours given, rounded as
// the resolve rounds.
void MeanOfSamples(const int (*const samples[kScreenSampleCount])[3], int out[3]);
// Whether a pixel, within the tolerance on every channel, is the mean of four
// samples each showing one of the colours.
bool IsMeanOfSamplesOf(const uint8_t* pixel, const std::vector<const int (*)[3]>& colours, int tolerance);
