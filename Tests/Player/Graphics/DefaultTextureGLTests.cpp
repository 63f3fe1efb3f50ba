// A material texture property without a texture, on both GL devices, with the
// player's built-in textures made: the property binds the built-in texture
// its shader names as the default ("white", "black", "grey", "red"), and a
// name that is no built-in texture, or none, binds the default 2D texture
// (mid-grey). The cube fills the view; its colour is the texture's times the
// material's tint. A texture the previous draw left bound must not show.
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"

namespace
{
class DefaultTextureGLTest : public ShadowSceneFixture
{
protected:
    // The demo's textured shader with the default the case names.
    static std::string TexturedShader(const std::string& defaultName)
    {
        std::string text = ReadTextFile(std::string(VEZOD_DEMO_SHADERS) + "/Textured.shader");
        const std::string from = "_MainTex (\"Texture\", 2D) = \"white\"";
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return std::string();
        text.replace(at, from.size(), "_MainTex (\"Texture\", 2D) = \"" + defaultName + "\"");
        const std::string name = "Shader \"Demo/Textured\"";
        text.replace(text.find(name), name.size(), "Shader \"Tests/Default " + defaultName + "\"");
        return text;
    }
};

TEST_P(DefaultTextureGLTest, APropertyWithoutATextureBindsItsShadersDefault)
{
    builtintex::GenerateBuiltinTextures();
    const int size = 16;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeCamera(Vector3f(0, 0, -2));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    MakeCubeMesh(3.0f);
    const ColorRGBAf tint(0.8f, 0.6f, 0.4f, 1.0f);
    const struct
    {
        const char* defaultName;
        int r, g, b;  // the texture's bytes
    } cases[] = {
        {"white", 255, 255, 255}, {"black", 0, 0, 0}, {"grey", 128, 128, 128}, {"red", 255, 0, 0},
        {"noSuchTexture", 128, 128, 128}, {"", 128, 128, 128},
    };
    Rizuzev::FastPropertyName color, mainTex;
    color.Init("_Color");
    mainTex.Init("_MainTex");
    // First a cube with a texture of its own, which stays bound after it.
    Vezod::Material& textured = MakeTintedMaterial(*LoadShader(TexturedShader("white")), tint);
    MeshRenderer& first = MakeCube(Vector3f(0, 0, 0), textured);
    const std::vector<GLRenderPixel> own = Render(camera, target);
    EXPECT_NEAR(Byte(tint.r), own[size * size / 2 + size / 2].r, 1);
    first.SetEnabled(false);
    for (const auto& c : cases)
    {
        for (bool cleared : {false, true})
        {
            SCOPED_TRACE(std::string("default \"") + c.defaultName + (cleared ? "\", slot cleared" : "\", never assigned"));
            Shader* shader = LoadShader(TexturedShader(c.defaultName));
            ASSERT_NE(nullptr, shader);
            Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 0);
            Track(material->GetInstanceID());
            material->SetColor(color, tint);
            // A loaded material with an empty slot assigns no texture to it.
            if (cleared)
                material->SetTexture(mainTex, nullptr);
            MeshRenderer& cube = MakeCube(Vector3f(0, 0, 0), *material);
            const std::vector<GLRenderPixel> pixels = Render(camera, target);
            const GLRenderPixel centre = pixels[size * size / 2 + size / 2];
            EXPECT_NEAR(std::lround(c.r * tint.r), centre.r, 2);
            EXPECT_NEAR(std::lround(c.g * tint.g), centre.g, 2);
            EXPECT_NEAR(std::lround(c.b * tint.b), centre.b, 2);
            cube.SetEnabled(false);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, DefaultTextureGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
