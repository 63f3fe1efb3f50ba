// The canvas pictures' independent reference: triangles with vertex colours
// blended over a clear colour by plain GL in an EGL context of its own (the
// engine's context, when one is current, is put back afterwards). Shared by
// the canvas GL tests and vezod-canvas-scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"

namespace uitest
{
struct ColoredVertex
{
    Vector2f pixel;  // from the bottom-left corner of the target
    ColorRGBA32 color;
};

// Draws triangle lists (three vertices each) in pixel space with alpha
// blending over the clear colour; RGBA rows from the top. Empty with a
// message when no context could be made.
std::vector<uint8_t> DrawWithRawGL(int width, int height, const ColorRGBA32& clear, const std::vector<ColoredVertex>& triangles, std::string& error);
}  // namespace uitest
