// What the canvas GL tests share: the canvas tests' environment on the GL
// core device made off screen on Mesa, render targets read back as RGBA rows
// from the top, overlay frames drawn into a target, dynamic fonts over font
// files, and the plain-GL reference (RawGLReference.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tests/UI/Support/CanvasTestSupport.h"
#include "Tests/UI/Support/RawGLReference.h"

class RenderTexture;
namespace TextRenderingPrivate
{
class Font;
}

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
