// What the environment tests share: the camera tests' environment on the GL
// core device made off screen on Mesa, render targets, read-backs, and sky
// shaders written here (flat colours per pass, or a colour per direction).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

class RenderTexture;
class Shader;
namespace Vezod
{
    class Material;
}

namespace envtest
{
struct Pixel
{
    uint8_t r, g, b, a;
};
Pixel ToPixel(const ColorRGBAf& c);
bool Near(const Pixel& a, const Pixel& b, int tolerance = 1);
inline bool operator==(const Pixel& a, const Pixel& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
std::ostream& operator<<(std::ostream& out, const Pixel& p);

// One pass per colour, each drawing its colour flat; a light mode for all.
std::string FlatPassesShader(const std::string& name, const std::vector<ColorRGBAf>& colors, const std::string& lightMode = "Always");
// One pass drawing its first texture coordinate (a direction) as 0.5 + 0.5 × it.
std::string DirectionShader(const std::string& name);
}  // namespace envtest

class EnvironmentGLTest : public CameraTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    RenderTexture& MakeTarget(int width, int height, bool cube = false, bool mips = false);
    Vezod::Material& MakeMaterial(const std::string& shaderText);
    static std::vector<envtest::Pixel> ReadTarget(RenderTexture& texture, int face = -1, int mip = 0);
    static void RenderFrame();
    void Track(Object& object);
    // A shader name map in its slot holding the cube-map passes' hidden
    // shaders, parsed from their files (made once for the binary).
    static void InstallHiddenShaders();
    // Each face of mip 0 cleared to its colour.
    static void FillFaces(RenderTexture& cube, const std::vector<ColorRGBAf>& colors);
    static envtest::Pixel FaceCentre(RenderTexture& cube, int face, int mip = 0);

    std::vector<int> m_Objects;
    static bool s_HasDevice;
};
