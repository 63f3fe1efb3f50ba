// PNG and JPEG fixtures for the texture tests, made and read with the system's
// libraries directly (libpng's simplified API and its classic writer,
// libjpeg-turbo), as oracles independent of the engine's codecs, and the
// command-line tools (pngcheck, ImageMagick) as further oracles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagefixtures
{
// A PNG of the given kind, rows top first as the file stores them. `samples`
// holds the values: one per channel per pixel at the bit depth (for palette
// images the palette indices; `palette` is RGB triples, `transparency` one
// alpha per palette entry).
struct PngSpec
{
    int width = 1;
    int height = 1;
    int colorType = 2;   // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    double gamma = 0.0;  // a gAMA chunk when not 0
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> transparency;
};
std::vector<uint8_t> WritePng(const PngSpec& spec);
// A PNG that holds only its header (and an end): what a file declaring a huge
// picture looks like before any pixel data.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height, int colorType, int bitDepth);

// RGBA 8-bit pixels, rows top first, as libpng's simplified API decodes the file
// (gamma as the file says, 16-bit reduced to 8). Empty when it cannot.
std::vector<uint8_t> DecodePngRGBA(const std::vector<uint8_t>& file, int& width, int& height);
// RGB pixels, rows top first, as libjpeg-turbo decodes the file. Empty when it cannot.
std::vector<uint8_t> DecodeJpegRGB(const std::vector<uint8_t>& file, int& width, int& height);
// A baseline JPEG of RGB pixels (rows top first) at a quality.
std::vector<uint8_t> WriteJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality);

// The colour type and bit depth of a PNG's header; false for no PNG.
bool ReadPngHeader(const std::vector<uint8_t>& file, int& width, int& height, int& colorType, int& bitDepth);

// Runs a command line; its exit status and what it printed.
int RunCommand(const std::string& command, std::string* output = nullptr);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
// A folder for the test's files (made on first use).
std::string ScratchFolder();
}  // namespace imagefixtures
