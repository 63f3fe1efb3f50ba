// The GL devices off screen for the render-loop tests: the device of the
// parameter (legacy GL or GL core) made directly on Mesa with the built-in
// error shader that the default material draws with, a cube mesh, shaders
// from text, render targets, and a camera's frame through the real render
// manager read back as RGB bytes (and a target's stencil as bytes, its colour
// as floats).
#pragma once

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

class GraphicsSettings;
class ScriptMapper;

struct GLRenderPixel
{
    int r, g, b;
};

class GLRenderFixture : public CameraTest, public ::testing::WithParamInterface<int32_t>
{
public:
    // The stencil of the target's depth buffer, one byte a pixel, rows bottom
    // first (also from hooks that run inside a camera's render).
    static std::vector<uint8_t> ReadStencil(RenderTexture& target);
    // The target's colour as floats, RGBA a pixel (high dynamic range values
    // unclamped), rows bottom first.
    static std::vector<float> ReadColorFloats(RenderTexture& target);
    // The target's depth buffer (0 near to 1 far), rows bottom first.
    static std::vector<float> ReadDepth(RenderTexture& target);
    // The red channel as floats, of one cube face when face is 0 to 5.
    static std::vector<float> ReadRedFloats(RenderTexture& target, int face = -1);

protected:
    void SetUp() override;
    void TearDown() override;

    void Track(int id) { m_Objects.push_back(id); }
    // Null (and a failure) when the text does not make a supported shader.
    Shader* LoadShader(const std::string& text);
    // A built-in shader's source file.
    static std::string BuiltinShaderPath(const char* file);
    // The shader of the file, which must carry the expected name.
    Shader* LoadShaderFile(const std::string& path, const char* expectedName);
    // Makes the shader findable by name as in a player: the test's script
    // mapper (made and put in the context on first use, taken out at
    // tear-down) lists it.
    void AddToScriptMapper(Shader& shader);
    // The built-in screen-space shadow collect shader, findable by name.
    Shader* UseCollectShader();
    void MakeCubeMesh(float size);
    MeshRenderer& MakeCube(const Vector3f& position, Vezod::Material& material);
    // A light of the type at the position, turned by the rotation, woken up.
    Light& MakeLight(LightType type, const Vector3f& position, const Quaternionf& rotation, const ColorRGBAf& color, float intensity,
                     float range);
    // With a depth buffer; half-float colour for high dynamic range.
    RenderTexture& MakeTarget(int width, int height, bool hdr = false);
    // A white 2 x 2 texture of our own: the tests make no built-in textures.
    Texture2D& WhiteTexture();
    // A material drawing with the shader, its "_Color" the tint, its
    // "_MainTex" the white texture.
    Vezod::Material& MakeTintedMaterial(Shader& shader, const ColorRGBAf& tint);
    // The light meshes, the reflection box and the blit shader (a camera on a
    // deferred path copies its temporary into its target with it) as the
    // built-in resources hold them: objects under the built-in file's
    // identifiers.
    void MakeDeferredBuiltinResources();
    // Those resources, and graphics settings in the context holding the
    // built-in deferred-shading, light pre-pass and reflection shaders; taken
    // out again at tear-down.
    GraphicsSettings& UseDeferredGraphicsSettings();
    // Rows bottom first, as the device reads them.
    std::vector<GLRenderPixel> Render(Camera& camera, RenderTexture& target);
    // The renderer the next device is made for (the build's list of one).
    static void UseRenderer(int32_t renderer);

    std::vector<int> m_Objects;
    int m_ErrorShader = 0;
    int m_Mesh = 0;
    Texture2D* m_White = nullptr;
    int32_t m_SavedThreading = 0;
    // How the device is made: directly (the default) or behind the
    // recording client (a fixture sets it before SetUp).
    int32_t m_ThreadingMode = kGfxThreadingModeDirect;
    GraphicsSettings* m_DeferredSettings = nullptr;
    ScriptMapper* m_ScriptMapper = nullptr;
};

std::string GLRendererName(const ::testing::TestParamInfo<int32_t>& info);

// The whole text of a file (shader sources of the demo and the built-in
// resources); empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
