// The smoke command's two scenes, drawn through any device (the GL device
// directly or behind the threaded client), at size x size pixels: a grey render
// texture (colour and depth) with a white sphere, and the back buffer with a
// white cube and a white sphere side by side on blue. Pixels are bottom-up RGBA
// rows, as GL reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GfxDevice;

namespace glsmoke
{
    // Draws the render texture scene, reads it back through the device into
    // pixels (resized) and destroys the texture's surfaces; false when the read
    // failed.
    bool DrawRenderTextureScene(GfxDevice& device, int size, std::vector<uint8_t>& pixels);
    // Binds the back buffer and draws its scene; reading it is the caller's.
    void DrawBackBufferScene(GfxDevice& device, int size);
    // Writes bottom-up RGBA rows (as GL reads them) top-down into a PNG file.
    bool WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);
    // WritePNG, then "Saved PATH" when the file was written, else the reason.
    bool SavePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);
    // The GL core path (--renderer glcore); true when every check passed.
    bool RunGLCoreSmoke(int size, const std::string& folder);
    // One pixel as 0xRRGGBBAA.
    uint32_t Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y);
}
