/*
 * Runs tests against a real OpenGL core device and gives them targets, shaders and read-backs.
 * Each suite makes the device at its start and releases its resources at its end, while the render
 * buffer pool spans the whole binary. Within a test, objects are registered by instance ID as they
 * are made and destroyed in reverse order by TearDown. Rendering goes through the player's own
 * camera calls, and results come back by making a target active and capturing it, so the active
 * target is shared state that helpers change.
 */
#include "Tests/Environment/EnvironmentTestSupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"

namespace envtest
{
// Clamps each channel to 0..1 before scaling, then rounds to nearest: 0.5 gives 127.5 and so 128,
// and 1.7 gives 255.
Pixel ToPixel(const ColorRGBAf& c)
{
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); };
    return Pixel{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Alpha is left out of the comparison. The byte operands are promoted to int before subtracting,
// so 3 - 5 gives -2 and not a wrapped value.
bool Near(const Pixel& a, const Pixel& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    // Without the casts the bytes would print as characters in failure messages.
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

namespace
{
// Builds the text of one pass. Both stages sit in the vertex program's single GLSL source, split
// by the VERTEX and FRAGMENT defines, so the fragment program carries only its header.
std::string PassText(const std::string& lightMode, const std::string& vertexOut, const std::string& fragment, bool texcoord)
{
    std::ostringstream s;
    s << "    Pass {\n        Tags { \"LightMode\" = \"" << lightMode << "\" }\n        Cull Off ZWrite Off\n"
      << "        Program \"vp\" {\n            SubProgram \"glcore \" {\n                Bind \"vertex\" Vertex\n";
    // The texcoord flag has to switch the binding, the vertex input and the varying together. Code
    // passed in may use in_TEXCOORD0 and dir only when it is true.
    if (texcoord)
        s << "                Bind \"texcoord\" TexCoord0\n";
    s << "                Matrix 0 [glstate_matrix_mvp]\n                \"!!GL4x\n#version 410\n#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\n"
      << "in vec4 in_POSITION0;\n"
      << (texcoord ? "in vec4 in_TEXCOORD0;\nout vec3 dir;\n" : "") << "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; "
      << vertexOut << " }\n#endif\n#ifdef FRAGMENT\n"
      << (texcoord ? "in vec3 dir;\n" : "") << "out vec4 color;\nvoid main() { " << fragment << " }\n#endif\n\"\n            }\n        }\n"
      << "        Program \"fp\" {\n            SubProgram \"glcore \" { \"!!GL4x\" }\n        }\n    }\n";
    return s.str();
}
}  // namespace

std::string FlatPassesShader(const std::string& name, const std::vector<ColorRGBAf>& colors, const std::string& lightMode)
{
    std::ostringstream s;
    s << "Shader \"" << name << "\" {\nSubShader {\n    Tags { \"Queue\" = \"Background\" }\n";
    for (const ColorRGBAf& c : colors)
    {
        std::ostringstream fragment;
        // Whole numbers print without a decimal point, as in vec4(1, 0, 0, 1), which the GLSL vec4
        // constructor accepts.
        fragment << "color = vec4(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ");";
        s << PassText(lightMode, "", fragment.str(), false);
    }
    s << "}\nFallback Off\n}\n";
    return s.str();
}

std::string DirectionShader(const std::string& name)
{
    std::ostringstream s;
    // Components from -1 to 1 are mapped to 0..1 so a colour target can hold them: direction (0,
    // 0, 1) is drawn as (0.5, 0.5, 1).
    s << "Shader \"" << name << "\" {\nSubShader {\n    Tags { \"Queue\" = \"Background\" }\n"
      << PassText("Always", "dir = in_TEXCOORD0.xyz;", "color = vec4(normalize(dir) * 0.5 + 0.5, 1.0);", true) << "}\nFallback Off\n}\n";
    return s.str();
}
}  // namespace envtest

namespace
{
// Lives at namespace scope because the list below hands out its address, which must stay valid
// after the call.
const int32_t s_EnvCore = kGfxRendererOpenGLCore;
struct EnvCoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_EnvCore;
        *count = 1;
        return true;
    }
};
EnvCoreOnlyList s_EnvCoreOnlyList;
}  // namespace

bool EnvironmentGLTest::s_HasDevice = false;

namespace
{
// Every suite makes its device and destroys it at its end, as the player
// does when it makes its device again: the hidden shaders and materials, the
// sky buffers and the probe renderers' textures one suite made live on into
// the next, on the device made after them.
bool s_DeviceMadeBefore = false;
// Carries the threading mode from suite set-up to suite tear-down, so this fixture leaves the
// global as it found it.
int32_t s_SavedThreading = 0;
}  // namespace

// The pool outlives the suites' devices; it goes at the end of the binary.
class EnvironmentPool : public ::testing::Environment
{
public:
    // Google Test runs global environments before the first suite and after the last one, so the
    // pool exists before any device is made.
    void SetUp() override { RenderBufferManager::InitRenderBufferManager(); }
    void TearDown() override { RenderBufferManager::CleanupRenderBufferManager(); }
};
::testing::Environment* const s_EnvironmentPool = ::testing::AddGlobalTestEnvironment(new EnvironmentPool);

// Chooses the API and the threading mode first, because device creation below depends on both,
// then makes the device or makes it again.
void EnvironmentGLTest::SetUpTestSuite()
{
    CameraTest::SetUpTestSuite();
    SetGraphicsBatchMode(true);
    InstallGLPlayerDevice();
    SetGraphicsAPIList(&s_EnvCoreOnlyList);
    // Must be read before the next line overwrites it.
    s_SavedThreading = g_ForcedGfxThreadingMode;
    g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    // Takes in the log output of device creation until this function returns, on either path.
    LogCapture quiet;
    // A second suite finds the resources of the first released but its objects still alive, so
    // they are recreated on the new device rather than initialised from nothing.
    if (s_DeviceMadeBefore)
    {
        RecreateAllGfxDeviceResources();
        s_HasDevice = GetGfxDevice() != nullptr;
        return;
    }
    s_DeviceMadeBefore = true;
    s_HasDevice = InitializeGfxDevice();
    // Needed on the first path only, and only with a device to hold the textures.
    if (s_HasDevice)
        builtintex::GenerateBuiltinTextures();
}

void EnvironmentGLTest::TearDownTestSuite()
{
    {
        LogCapture quiet;
        // Runs while the API list and the direct threading mode are still in force; both are put
        // back only afterwards.
        CleanupAllGfxDeviceResources();
    }
    SetGraphicsAPIList(nullptr);
    g_ForcedGfxThreadingMode = s_SavedThreading;
}

void EnvironmentGLTest::SetUp()
{
    CameraTest::SetUp();
    // A fatal failure here makes Google Test skip the test body, which would otherwise use a null
    // device.
    ASSERT_TRUE(s_HasDevice);
}

void EnvironmentGLTest::TearDown()
{
    // Unbinds the active target first, since it may be one of the textures destroyed below.
    RenderTexture::SetActive(nullptr);
    CameraTest::TearDown();
    // Going backwards destroys users before what they use: MakeMaterial tracks the shader and then
    // the material, so the material goes first. Looking objects up by ID lets the loop pass over
    // those already destroyed.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    m_Objects.clear();
}

void EnvironmentGLTest::Track(Object& object)
{
    m_Objects.push_back(object.GetInstanceID());
}

RenderTexture& EnvironmentGLTest::MakeTarget(int width, int height, bool cube, bool mips)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    // Cube targets get no depth buffer, so passes drawn into them cannot rely on depth testing.
    texture->SetDepthFormat(cube ? kDepthFormatNone : kDepthFormat24);
    if (cube)
        texture->SetDimension(kTexDimCUBE);
    texture->SetMipMap(mips);
    // Mip levels are allocated on request but not filled automatically, so what they hold comes
    // from the code under test.
    texture->SetGenerateMips(false);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->Create());
    Track(*texture);
    return *texture;
}

Vezod::Material& EnvironmentGLTest::MakeMaterial(const std::string& shaderText)
{
    Vezod::Material* material = Vezod::Material::CreateMaterialFromString(shaderText.c_str(), 0);
    EXPECT_NE(nullptr, material);
    // The order of these two calls matters, because TearDown destroys in reverse.
    Track(*material->GetShader());
    Track(*material);
    return *material;
}

std::vector<envtest::Pixel> EnvironmentGLTest::ReadTarget(RenderTexture& texture, int face, int mip)
{
    // A negative face stands for a plain 2D target. The texture is left active after the read;
    // TearDown resets it.
    RenderTexture::SetActive(&texture, mip, face < 0 ? kCubeFaceUnknown : static_cast<CubemapFace>(face));
    // Each level halves the size and stops at one: a width of 64 is 8 at mip 3, and at mip 7 the
    // shift gives 0, which is raised to 1.
    const int width = std::max(1, texture.GetWidth() >> mip), height = std::max(1, texture.GetHeight() >> mip);
    std::vector<envtest::Pixel> pixels(size_t(width) * height);
    // Relies on Pixel being exactly four packed bytes in red, green, blue, alpha order.
    EXPECT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, width, height, reinterpret_cast<uint8_t*>(pixels.data())));
    return pixels;
}

void EnvironmentGLTest::RenderFrame()
{
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    // Off-screen cameras go before the others, and both calls must fall between BeginFrame and
    // EndFrame.
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    GetPlayerGraphicsServices().RenderCameras();
    device.EndFrame();
}

void EnvironmentGLTest::InstallHiddenShaders()
{
    // The shaders are never tracked, so they outlast the test that first asks for them and one
    // installation is enough.
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
    {
        mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    }
    for (const char* file : {"CubeBlend.shader", "CubeCopy.shader", "CubeBlur.shader"})
    {
        std::string text, error;
        ASSERT_TRUE(ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/" + file, text, error)) << error;
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text, false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_TRUE(shader->IsSupported()) << file;
        mapper->AddShader(*shader);
    }
}

void EnvironmentGLTest::FillFaces(RenderTexture& cube, const std::vector<ColorRGBAf>& colors)
{
    // The colour list must hold at least six entries, one per face, as its length is not checked.
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(&cube, 0, static_cast<CubemapFace>(face));
        // Only the colour flag is passed, so the depth and stencil arguments have no effect.
        GetGfxDevice()->Clear(kGfxClearColor, colors[face], 1.0f, 0);
    }
    RenderTexture::SetActive(nullptr);
}

envtest::Pixel EnvironmentGLTest::FaceCentre(RenderTexture& cube, int face, int mip)
{
    const std::vector<envtest::Pixel> pixels = ReadTarget(cube, face, mip);
    const int size = std::max(1, cube.GetWidth() >> mip);
    // Cube faces are square, so the width serves for both axes. A face of 64 reads index 32 * 64 +
    // 32 = 2080, and a face of 1 reads index 0.
    return pixels[size_t(size / 2) * size + size / 2];
}
