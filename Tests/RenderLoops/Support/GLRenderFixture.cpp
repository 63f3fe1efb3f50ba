/*
 * Runs each test on a graphics device of its own and supplies the shaders, meshes, lights and
 * targets drawn on it, along with the means to read the result back. SetUp puts the renderer list
 * and threading mode in place, makes the device from them, then the managers and the error shader
 * that the default shader comes from. Shaders, meshes, textures and materials made by the helpers
 * are remembered by id in m_Objects, and TearDown destroys those still alive before it cleans up
 * the device. Render plays one whole frame through the player's camera loop, while the Read
 * functions share one helper that lets the device bind the target before raw GL reads it.
 */
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

// The same GL header set as the raw GL reference beside it, which may share
// this file's translation unit in a batched build.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <fstream>
#include <sstream>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
// The list below hands out this variable's address, not a copy, so it has to be static, and a new
// value is seen at the next query without installing the list again.
int32_t s_FixtureRenderer = kGfxRendererOpenGL;
struct OneRendererForFixtureList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_FixtureRenderer;
        *count = 1;
        return true;
    }
};
// Installed by pointer in SetUp and taken out in TearDown, so it has to outlive every fixture
// object.
OneRendererForFixtureList s_OneRendererForFixtureList;

// The error shader under its identifier in the built-in resources, where the
// player finds its default shader: the default material draws with it (the
// deferred lights tag their volumes in the stencil with that material).
int MakeBuiltinErrorShader()
{
    // The managers are made where absent and stay for the whole process; TearDown leaves them, so
    // later tests pass straight through. The persistent manager comes first because the id lookup
    // below goes through it.
    if (GetPersistentManagerPtr() == nullptr)
        InitPathNamePersistentManager();
    if (GetBuiltinResourceManager() == nullptr)
        BuiltinResourceManager::StaticInitialize();
    if (!BuiltinResourceManager::AreResourcesInitialized())
        BuiltinResourceManager::InitializeAllResources();
    const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID("library/vezod default resources", 17);
    // An object already living under the id is taken as it is, since a second one cannot share its
    // identity.
    if (Object::IDToPointer(id) != nullptr)
        return id;
    const std::string text = ReadTextFile(std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/Internal-ErrorShader.shader");
    // Produced under the looked-up id, where LoadShader passes 0: whoever resolves the built-in
    // path and file id then arrives at this very object.
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, id, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(text, false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return id;
}
}  // namespace

void GLRenderFixture::SetUp()
{
    CameraTest::SetUp();
    // Messages said once are said once per test, as in a new player process.
    ClearRepeatingLogMessageState();
    // From here to the device's creation the order matters: the list and the threading mode are
    // read while the device is made, so changing either afterwards has no effect on it.
    SetGraphicsBatchMode(true);
    InstallGLPlayerDevice();
    // Written anew for each test, so a renderer chosen through UseRenderer in one test does not
    // carry over to the next.
    s_FixtureRenderer = GetParam();
    SetGraphicsAPIList(&s_OneRendererForFixtureList);
    // The mode is a process-wide global; the old value is kept so that TearDown can put it back
    // for tests of other fixtures.
    m_SavedThreading = g_ForcedGfxThreadingMode;
    g_ForcedGfxThreadingMode = m_ThreadingMode;
    {
        // Each test has a device of its own, of its parameter's kind: the
        // first is made as at start-up, every later one as the player makes
        // its device again after destroying it (tear-down below), with the
        // shaders, hidden materials and pooled textures of earlier tests
        // carried across.
        LogCapture quiet;
        // One flag for the process, not one per parameter: if the first test runs on legacy GL and
        // the second on GL core, the second already takes the recreate branch.
        static bool s_MadeBefore = false;
        if (s_MadeBefore)
            RecreateAllGfxDeviceResources();
        else
            InitializeGfxDevice();
        s_MadeBefore = true;
        // A failure here ends SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown, with m_ErrorShader still 0.
        ASSERT_NE(nullptr, GetGfxDevice());
    }
    if (GetRenderBufferManagerPtr() == nullptr)
        RenderBufferManager::InitRenderBufferManager();
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass();
    // Has to come before LoadDefaultShaders, which looks for the default shader under the built-in
    // id; the assertion after it confirms that it was found.
    m_ErrorShader = MakeBuiltinErrorShader();
    Shader::LoadDefaultShaders();
    ASSERT_NE(nullptr, Shader::GetDefault());
}

void GLRenderFixture::TearDown()
{
    // This global outlives the test, so it is cleared before anything else, lest a later draw
    // write to a log that is gone.
    g_ForwardDrawLog = nullptr;
    // The slot is emptied only if this test filled it. The settings object is also in m_Objects,
    // so the context must let go of it before the loop below destroys it.
    if (m_DeferredSettings != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
        m_DeferredSettings = nullptr;
    }
    // The same order holds for the script mapper: out of the context first, destroyed with the
    // tracked objects after.
    if (m_ScriptMapper != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        m_ScriptMapper = nullptr;
    }
    // The active target may be one of the tracked textures, so it is released before they are
    // destroyed.
    RenderTexture::SetActive(nullptr);
    CameraTest::TearDown();
    // Going by id rather than by pointer lets a test destroy an object itself: the lookup then
    // gives null and the entry is passed over. The list is not cleared, as GoogleTest makes a new
    // fixture object for each test.
    for (int id : m_Objects)
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    // Kept apart from m_Objects, as SetUp makes it. Once it is gone, the next SetUp finds the id
    // free and builds the shader again for the new device.
    if (Object* errorShader = Object::IDToPointer(m_ErrorShader))
        DestroySingleObject(errorShader);
    {
        LogCapture quiet;
        // The device's resources go after the objects, which may still hold some of them. The next
        // SetUp's recreate call is the counterpart of this one.
        CleanupAllGfxDeviceResources();
    }
    // The list and the threading mode are put back only once the device made from them has been
    // cleaned up.
    SetGraphicsAPIList(nullptr);
    g_ForcedGfxThreadingMode = m_SavedThreading;
}

void GLRenderFixture::UseRenderer(int32_t renderer)
{
    // Changes the list's single entry and nothing else: the device in use stays as it is until
    // another is made.
    s_FixtureRenderer = renderer;
}

Shader* GLRenderFixture::LoadShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(text, false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Tracked before the support check, so a shader that is turned down below is still destroyed
    // at tear-down.
    Track(shader->GetInstanceID());
    // An EXPECT, because GoogleTest's ASSERT macros work only in functions returning void. The
    // test runs on after a failure, so callers have to handle the null.
    EXPECT_TRUE(shader->IsSupported()) << shader->GetName();
    return shader->IsSupported() ? shader : nullptr;
}

void GLRenderFixture::MakeCubeMesh(float size)
{
    std::string error;
    MeshSpec spec;
    spec.shape = "cube";
    spec.size = size;
    Object* mesh = MakeShapeMesh(spec, error);
    ASSERT_NE(nullptr, mesh) << error;
    // MakeCube gives this mesh to its filters, so MakeCubeMesh has to run first. A second call
    // changes the mesh of later cubes only; the earlier one stays tracked.
    m_Mesh = mesh->GetInstanceID();
    Track(m_Mesh);
}

MeshRenderer& GLRenderFixture::MakeCube(const Vector3f& position, Vezod::Material& material)
{
    // The null ends the list of component names. The casts below rely on both components having
    // been made here.
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    QueryTransform(gameObject)->SetPosition(position);
    static_cast<MeshFilter*>(gameObject.QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(gameObject.QueryComponentImplementation(kMeshRendererClassID));
    // The slot count is set first, so that slot 0 exists when the material is put into it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(MaterialReference(material.GetInstanceID()), 0);
    UpdatePass();
    return renderer;
}

Light& GLRenderFixture::MakeLight(LightType type, const Vector3f& position, const Quaternionf& rotation, const ColorRGBAf& color,
                                  float intensity, float range)
{
    Vezod::GameObject& gameObject = MakeGameObject("Light", nullptr);
    QueryTransform(gameObject)->SetPosition(position);
    QueryTransform(gameObject)->SetLocalRotation(rotation);
    Light& light = *static_cast<Light*>(gameObject.QueryComponentImplementation(kLightClassID));
    light.SetType(type);
    light.SetColor(color);
    light.SetIntensity(intensity);
    light.SetRange(range);
    // Woken after the setters, so the light starts with its final type, colour, intensity and
    // range.
    light.AwakeFromLoad(kDefaultAwakeFromLoad);
    return light;
}

RenderTexture& GLRenderFixture::MakeTarget(int width, int height, bool hdr)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    // Size and formats have to be settled before Create makes the surfaces. Without hdr the colour
    // format stays as Reset left it.
    texture->SetDepthFormat(kDepthFormat24);
    if (hdr)
        texture->SetColorFormat(kRTFormatARGBHalf);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->Create());
    Track(texture->GetInstanceID());
    return *texture;
}

std::vector<GLRenderPixel> GLRenderFixture::Render(Camera& camera, RenderTexture& target)
{
    // The loop below is not told which camera to draw: having a target texture is what makes this
    // one an off-screen camera. The target stays set on the camera afterwards.
    camera.SetTargetTexture(&target);
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    device.EndFrame();
    // The frame may end with another target active, and the capture reads the active one.
    RenderTexture::SetActive(&target);
    std::vector<uint8_t> bytes(size_t(target.GetWidth()) * target.GetHeight() * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, target.GetWidth(), target.GetHeight(), bytes.data()));
    std::vector<GLRenderPixel> pixels;
    // Four bytes a pixel, the alpha dropped: a 2 x 2 target gives 16 bytes and 4 pixels, the last
    // starting at byte 12. The pixel at x, y is found at y * width + x.
    for (size_t i = 0; i < bytes.size(); i += 4)
        pixels.push_back(GLRenderPixel{bytes[i], bytes[i + 1], bytes[i + 2]});
    return pixels;
}

namespace
{
// The GL core device binds a target's framebuffer lazily, before its next
// draw or read: a read through the device binds it, and the rest is then read
// from the framebuffer the device bound. A target without colour (a shadow
// map) has nothing for the colour read to return: GL's complaint about it is
// taken off the error queue, and only the read of the values counts.
void ReadThroughTheDevice(RenderTexture& target, GLenum format, GLenum type, void* pixels, int face = -1)
{
    // A face of -1 stands for a target without faces; 0 to 5 select a cube face.
    RenderTexture::SetActive(&target, 0, face < 0 ? kCubeFaceUnknown : static_cast<CubemapFace>(face));
    const bool colorless = target.GetColorFormat() == kRTFormatDepth || target.GetColorFormat() == kRTFormatShadowMap;
    uint8_t rgba[4];
    // One pixel is enough, as the read is wanted for the binding it forces; its value is not used.
    const bool read = GetGfxDevice()->CaptureScreenshot(0, 0, 1, 1, rgba);
    // glGetError hands back one flag a call, hence the loop. Left in the queue, the error would
    // fail the check at the end of this function.
    if (colorless)
        while (glGetError() != GL_NO_ERROR)
        {
        }
    else
        EXPECT_TRUE(read);
    // The raw read below is GL work of others, bracketed as a plug-in's is:
    // the device then has the whole target (its depth and stencil) attached.
    GetGfxDevice()->BeforePluginRender();
    // At GL's default alignment of 4 each row is padded to a multiple of 4 bytes: a stencil row 5
    // pixels wide would take 8 bytes and run past a buffer sized for 5. The old value is put back
    // because the device shares this context.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.GetWidth(), target.GetHeight(), format, type, pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}
}  // namespace

std::vector<float> GLRenderFixture::ReadDepth(RenderTexture& target)
{
    // Depth lies between 0 and 1, so a -1 left in the result marks a pixel that the read did not
    // write.
    std::vector<float> depth(size_t(target.GetWidth()) * target.GetHeight(), -1.0f);
    ReadThroughTheDevice(target, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

std::vector<float> GLRenderFixture::ReadRedFloats(RenderTexture& target, int face)
{
    std::vector<float> red(size_t(target.GetWidth()) * target.GetHeight(), -1.0f);
    ReadThroughTheDevice(target, GL_RED, GL_FLOAT, red.data(), face);
    return red;
}

std::vector<uint8_t> GLRenderFixture::ReadStencil(RenderTexture& target)
{
    std::vector<uint8_t> stencil(size_t(target.GetWidth()) * target.GetHeight(), 0);
    ReadThroughTheDevice(target, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    return stencil;
}

std::vector<float> GLRenderFixture::ReadColorFloats(RenderTexture& target)
{
    std::vector<float> color(size_t(target.GetWidth()) * target.GetHeight() * 4, 0.0f);
    ReadThroughTheDevice(target, GL_RGBA, GL_FLOAT, color.data());
    return color;
}

Texture2D& GLRenderFixture::WhiteTexture()
{
    // Made on first use and shared by all tinted materials of the test; being tracked, it goes
    // with them at tear-down.
    if (m_White == nullptr)
    {
        m_White = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_White->Reset();
        m_White->InitTexture(2, 2, kTexFormatRGBA32, 0);
        const ColorRGBA32 white(255, 255, 255, 255);
        const ColorRGBA32 texels[4] = {white, white, white, white};
        m_White->SetPixels32(0, texels, 4);
        m_White->Apply(false, false);
        Track(m_White->GetInstanceID());
    }
    return *m_White;
}

Vezod::Material& GLRenderFixture::MakeTintedMaterial(Shader& shader, const ColorRGBAf& tint)
{
    Vezod::Material* material = Vezod::Material::CreateMaterial(shader, 0);
    Rizuzev::FastPropertyName color, mainTex;
    color.Init("_Color");
    mainTex.Init("_MainTex");
    material->SetColor(color, tint);
    // In a shader that multiplies texture and colour, white leaves the tint unchanged, so the
    // expected colour can be worked out from the tint alone.
    material->SetTexture(mainTex, &WhiteTexture());
    Track(material->GetInstanceID());
    return *material;
}

std::string GLRenderFixture::BuiltinShaderPath(const char* file)
{
    return std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/" + file;
}

Shader* GLRenderFixture::LoadShaderFile(const std::string& path, const char* expectedName)
{
    // A file that cannot be read arrives here as empty text, so a wrong path shows up as a shader
    // failure rather than a file error.
    Shader* shader = LoadShader(ReadTextFile(path));
    if (shader != nullptr)
    {
        // A wrong name fails the test, yet the shader is still returned.
        EXPECT_STREQ(expectedName, shader->GetName());
    }
    return shader;
}

void GLRenderFixture::AddToScriptMapper(Shader& shader)
{
    // One mapper serves the whole test, so shaders added later join the earlier ones instead of
    // replacing them.
    if (m_ScriptMapper == nullptr)
    {
        m_ScriptMapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Track(m_ScriptMapper->GetInstanceID());
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_ScriptMapper);
    }
    m_ScriptMapper->AddShader(shader);
}

Shader* GLRenderFixture::UseCollectShader()
{
    Shader* collect = LoadShaderFile(BuiltinShaderPath("Internal-PrePassCollectShadows.shader"), "Hidden/Internal-PrePassCollectShadows");
    if (collect != nullptr)
        AddToScriptMapper(*collect);
    return collect;
}

GraphicsSettings& GLRenderFixture::UseDeferredGraphicsSettings()
{
    // An assertion failing inside ends only that call: this function carries on, with the test
    // already marked as failed.
    MakeDeferredBuiltinResources();
    m_DeferredSettings = static_cast<GraphicsSettings*>(Object::Produce(kGraphicsSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_DeferredSettings->Reset();
    Track(m_DeferredSettings->GetInstanceID());
    m_DeferredSettings->m_Deferred.m_Shader = LoadShaderFile(BuiltinShaderPath("Internal-DeferredShading.shader"), "Hidden/Internal-DeferredShading");
    m_DeferredSettings->m_LegacyDeferred.m_Shader =
        LoadShaderFile(BuiltinShaderPath("Internal-PrePassLighting.shader"), "Hidden/Internal-PrePassLighting");
    m_DeferredSettings->m_DeferredReflections.m_Shader =
        LoadShaderFile(BuiltinShaderPath("Internal-DeferredReflections.shader"), "Hidden/Internal-DeferredReflections");
    // Put into the context once the three shaders are set, so nobody finds the settings half
    // filled.
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_DeferredSettings);
    return *m_DeferredSettings;
}

void GLRenderFixture::MakeDeferredBuiltinResources()
{
    // Each row pairs an object's file id in the built-in resources with the shape built under it;
    // size is left at the spec's default.
    const struct
    {
        int64_t local;
        const char* shape;
    } meshes[] = {{10211, "icosphere"}, {10212, "icosahedron"}, {10213, "pyramid"}, {10202, "cube"}};
    for (const auto& entry : meshes)
    {
        const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID("library/vezod default resources", entry.local);
        // An object that is already there is kept and not tracked, so tear-down does not destroy
        // what this test did not make.
        if (Object::IDToPointer(id) != nullptr)
            continue;
        MeshSpec spec;
        spec.shape = entry.shape;
        std::string error;
        ASSERT_NE(nullptr, MakeShapeMesh(spec, error, id)) << error;
        Track(id);
    }
    const int blitID = GetPersistentManager().GetInstanceIDFromPathAndFileID("library/vezod default resources", 66);
    if (Object::IDToPointer(blitID) == nullptr)
    {
        Shader* blit = static_cast<Shader*>(Object::Produce(kShaderClassID, blitID, kMemBaseObject, kCreateObjectDefault));
        blit->Reset();
        blit->SetScript(ReadTextFile(std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/Internal-BlitCopy.shader"), false);
        blit->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_TRUE(blit->IsSupported());
        Track(blitID);
    }
    // Runs after the loop, since it looks for the meshes just made; a zero id below means that one
    // was not found.
    InitLightMeshes();
    ASSERT_NE(0, GetLightMeshInstanceID(kLightMeshIcosphere));
    ASSERT_NE(0, GetLightMeshInstanceID(kLightMeshIcosahedron));
    ASSERT_NE(0, GetLightMeshInstanceID(kLightMeshPyramid));
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    // If the file did not open, nothing is inserted and the text stays empty, so callers cannot
    // tell a missing file from an empty one.
    text << in.rdbuf();
    return text.str();
}

std::string GLRendererName(const ::testing::TestParamInfo<int32_t>& info)
{
    // This becomes part of the test's name, which GoogleTest wants unique and made of letters,
    // digits and underscores. Every renderer but legacy GL is called GLCore, so a parameter list
    // can hold just one other.
    return info.param == kGfxRendererOpenGL ? "LegacyGL" : "GLCore";
}
