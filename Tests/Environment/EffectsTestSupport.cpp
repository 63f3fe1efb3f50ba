/*
 * Prepares the halo, flare and projector tests and turns their frames into pixels. The suite
 * set-up first brings up the base environment with its device, then once per binary parses the two
 * effect shaders into the shader name map, where they stay for later suites. Each test then makes
 * textures and a camera with its own target, and renders and reads back through one call. Textures
 * and targets made here are tracked by the base fixture, which destroys them after the test.
 */
#include "Tests/Environment/EffectsTestSupport.h"

#include <png.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"
#include "Runtime/Environment/FlareManager.h"
#include "Runtime/Environment/Halo.h"
#include "Runtime/Environment/Projector.h"

namespace
{
// The class initialisers the player runs at start: halos and lens flares
// follow their transforms through the transform message; the projector
// registers its old field names.
const bool s_EffectsHandlersRegistered = [] {
    cameratest::AddCameraTestHandlerRegistration([] {
        Halo::InitializeClass();
        LensFlare::InitializeClass();
        Projector::InitializeClass();
    });
    // The value itself is unimportant; initialising the constant is what makes the registration
    // run before main.
    return true;
}();
}  // namespace

void EffectsGLTest::SetUpTestSuite()
{
    EnvironmentGLTest::SetUpTestSuite();
    static bool s_Installed = false;
    // The base set-up above has to run for every suite because each one makes its device anew,
    // while the shaders and the map are installed just once.
    if (s_Installed)
        return;
    s_Installed = true;
    ScriptMapper* mapper = GetScriptMapperPtr();
    // The base fixture's InstallHiddenShaders fills the same manager slot, so whichever runs first
    // makes the map and the other adds to it.
    if (mapper == nullptr)
    {
        mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    }
    for (const char* file : {"Internal-Halo.shader", "Internal-Flare.shader"})
    {
        std::string text, error;
        ASSERT_TRUE(ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/" + file, text, error)) << error;
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text, false);
        // The script text has to be in place before this call, and the support check below depends
        // on the outcome. The shader is not tracked, so TearDown leaves it alive for the name map.
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_TRUE(shader->IsSupported()) << file;
        mapper->AddShader(*shader);
    }
}

void EffectsGLTest::SetUp()
{
    EnvironmentGLTest::SetUp();
}

void EffectsGLTest::TearDown()
{
    EnvironmentGLTest::TearDown();
}

Texture2D& EffectsGLTest::MakeSolidTexture(const ColorRGBA32& color)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0);
    // Sixteen pixels fill the 4 x 4 texture exactly; a change of size must change this count and
    // the one passed to SetPixels32.
    std::vector<ColorRGBA32> pixels(16, color);
    texture->SetPixels32(0, pixels.data(), 16);
    texture->Apply(false, false);
    Track(*texture);
    return *texture;
}

Camera& EffectsGLTest::MakeTargetCamera(const Vector3f& position, int size, RenderTexture*& target)
{
    // The target comes back through the reference parameter, since the caller needs it for the
    // read-back, and remains owned by the fixture.
    target = &MakeTarget(size, size);
    Camera& camera = MakeCamera(position);
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetFov(60.0f);
    camera.SetTargetTexture(target);
    return camera;
}

std::vector<envtest::Pixel> EffectsGLTest::RenderAndRead(RenderTexture& target, const std::string& name)
{
    RenderFrame();
    std::vector<envtest::Pixel> pixels = ReadTarget(target);
    // libpng's simplified API expects the structure zeroed before its version and size are filled
    // in.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(target.GetWidth());
    image.height = static_cast<png_uint_32>(target.GetHeight());
    image.format = PNG_FORMAT_RGBA;
    const std::string path = ::testing::TempDir() + name + ".png";
    // Read-backs start at the bottom row; the file starts at the top.
    const int stride = -static_cast<int>(image.width) * 4;
    // A negative stride tells libpng that the buffer holds the bottom row first, while the pointer
    // still names the buffer's start. A target 64 pixels wide gives -256. A failed write fails the
    // test but the pixels are still returned.
    EXPECT_NE(0, png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), stride, nullptr)) << path;
    return pixels;
}

void EffectsGLTest::SetHaloFalloff(Texture2D& texture)
{
    Rizuzev::FastPropertyName name;
    name.Init("_HaloFalloff");
    // Set on the shared pass context rather than on a material, so it applies to whatever is drawn
    // with that context.
    Rizuzev::g_SharedPassContext->GetProperties().SetTexture(name, &texture);
}
