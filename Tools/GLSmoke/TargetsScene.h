// The render-target scene of the smoke command, the same operations through
// any device and once with plain GL calls: clears of the back buffer, a colour
// and depth target, two colour targets at once, a multisampled target
// resolved into a texture, a grab of a region into another texture, and
// read-back as 8-bit and float RGBA. Each step leaves one image (bottom-up
// RGBA rows, size x size) so runs on different devices can be compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GfxDevice;
class ApiGLES;

namespace glsmoke
{
    struct TargetImages
    {
        std::vector<std::string> names;
        std::vector<std::vector<uint8_t> > images;
        // The float read-back of the colour target's lower left pixel.
        float floatPixel[4] = {};
    };

    // Through the device; false when a step could not read its image.
    bool DrawTargetsScene(GfxDevice& device, int size, TargetImages& out);
    // The same with plain GL calls of the API's table (no device, no caches).
    bool DrawTargetsSceneRawGL(ApiGLES& api, int size, TargetImages& out);
}
