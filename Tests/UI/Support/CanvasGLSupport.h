// What the canvas GL tests share: the canvas tests' environment on the GL
// core device made off screen on Mesa, render targets read back as RGBA rows
// from the top, overlay frames drawn into a target, dynamic fonts over font
// files, and a reference of its own: triangles with vertex colours blended
// over a clear colour by plain GL in an EGL context of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Tests/UI/Support/CanvasTestSupport.h"

class RenderTexture;
namespace TextRenderingPrivate
{
class Font;
}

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

class CanvasGLTest : public CanvasTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    RenderTexture& MakeTarget(int width, int height);
    // The target's pixels, RGBA rows from the top.
    static std::vector<uint8_t> ReadTarget(RenderTexture& target);
    // The screen set to the target's size, the target cleared, the canvases
    // updated and the overlays drawn into it.
    std::vector<uint8_t> DrawOverlaysInto(RenderTexture& target, const ColorRGBA32& clear);
    // A dynamic font over the file at the size, with its own alpha texture.
    TextRenderingPrivate::Font& MakeDynamicFont(const char* path, int size);
    // Writes the RGBA rows to "<name>.png" in the test output folder for a person to look at.
    static void WritePNG(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba);

    std::vector<int> m_Owned;
    static bool s_HasDevice;
};
