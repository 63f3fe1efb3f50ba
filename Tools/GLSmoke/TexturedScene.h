// The smoke command's textured scene: a "!!GLSL" program made through the
// device draws two quads into a render texture, one textured with RGBA 32
// texels and one with the same texels as DXT1 blocks, tinted by a uniform; the
// pixels come back through the device's read-back (bottom row first) and a
// few are checked against what the scene must show.
#pragma once

#include <cstdint>
#include <vector>

class GfxThreadableDevice;

// True when every checked pixel is right; the checks are printed.
bool DrawTexturedScene(GfxThreadableDevice& device, int size, std::vector<uint8_t>& pixels);
