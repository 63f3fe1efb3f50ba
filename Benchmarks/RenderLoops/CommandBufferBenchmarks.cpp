// Command buffers and image filters beside their anchors in one run: replaying
// 10,000 SetGlobalFloat commands against 10,000 direct SetFloat calls on the
// same sheet; recording one command against a memcpy of its record; three
// blit-copy filters through the image-filter chain against three raw-GL
// full-screen quads drawn with the same copy shader (the anchor, checked to
// copy the same pixels) and three glBlitFramebuffer calls of the same size,
// on the legacy GL device off screen (each timed run ends with glFinish).
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
constexpr int kCommands = 10000;

void EnsureClasses()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
    Rizuzev::ShaderPassContextStaticInitialize();
}

std::vector<Rizuzev::FastPropertyName> Names()
{
    std::vector<Rizuzev::FastPropertyName> names(64);
    for (size_t i = 0; i < names.size(); ++i)
        names[i].Init(("_BenchFloat" + std::to_string(i)).c_str());
    return names;
}

struct FilterScene;
FilterScene& Scene();
bool SceneReady();

// Replay needs a device, as every command buffer runs against one.
void BM_ReplaySetGlobalFloat(benchmark::State& state)
{
    if (!SceneReady())
    {
        state.SkipWithError("no GL device");
        return;
    }
    const std::vector<Rizuzev::FastPropertyName> names = Names();
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    for (int i = 0; i < kCommands; ++i)
        buffer->AddSetGlobalFloat(names[size_t(i) % names.size()], float(i));
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    for (auto _ : state)
        buffer->ExecuteCommandBuffer(context);
    state.SetItemsProcessed(state.iterations() * kCommands);
    buffer->Release();
}
BENCHMARK(BM_ReplaySetGlobalFloat)->Unit(benchmark::kMicrosecond);

// The anchor: the same values set straight on the sheet.
void BM_SheetSetFloatAnchor(benchmark::State& state)
{
    EnsureClasses();
    const std::vector<Rizuzev::FastPropertyName> names = Names();
    Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
    for (auto _ : state)
        for (int i = 0; i < kCommands; ++i)
            benchmark::DoNotOptimize(sheet.SetFloat(names[size_t(i) % names.size()], float(i)));
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_SheetSetFloatAnchor)->Unit(benchmark::kMicrosecond);

void BM_RecordSetGlobalVector(benchmark::State& state)
{
    Rizuzev::FastPropertyName name;
    name.index = 7;
    RenderingCommandBuffer buffer;
    for (auto _ : state)
    {
        buffer.ClearCommands();
        for (int i = 0; i < kCommands; ++i)
            buffer.AddSetGlobalVector(name, Vector4f(float(i), 1, 2, 3));
        benchmark::DoNotOptimize(buffer.GetBufferData());
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * 24);
}
BENCHMARK(BM_RecordSetGlobalVector)->Unit(benchmark::kMicrosecond);

// The anchor: the kind word and the 20-byte record copied into a buffer of
// the final size.
void BM_RecordMemcpyAnchor(benchmark::State& state)
{
    std::vector<char> stream(size_t(kCommands) * 24);
    struct Record
    {
        int32_t kind, name;
        float value[4];
    };
    for (auto _ : state)
    {
        for (int i = 0; i < kCommands; ++i)
        {
            const Record record = {11, 7, {float(i), 1, 2, 3}};
            std::memcpy(stream.data() + size_t(i) * sizeof(Record), &record, sizeof(Record));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * 24);
}
BENCHMARK(BM_RecordMemcpyAnchor)->Unit(benchmark::kMicrosecond);

struct LegacyOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        static const int32_t s_Renderer = kGfxRendererOpenGL;
        *apis = &s_Renderer;
        *count = 1;
        return true;
    }
};
LegacyOnlyList s_LegacyOnlyList;

// A camera with a target of the given size and "Hidden/BlitCopy" in the name map.
struct FilterScene
{
    bool ready = false;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;

    FilterScene()
    {
        EnsureClasses();
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_LegacyOnlyList);
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        if (!InitializeGfxDevice())
            return;
        RenderBufferManager::InitRenderBufferManager();
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        std::ifstream in(VEZOD_BLIT_SHADER_FILE);
        std::stringstream text;
        text << in.rdbuf();
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text.str(), false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (!shader->IsSupported())
            return;
        mapper->AddShader(*shader);
        Vezod::GameObject* owner = CreateGameObject("Viewer", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(owner->QueryComponentImplementation(kCameraClassID));
        target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        target->Reset();
        target->SetWidth(512);
        target->SetHeight(512);
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        ready = target->Create() && camera != nullptr;
        camera->SetTargetTexture(target);
        GetRenderManager().SetCurrentCamera(camera);
        GetGfxDevice()->BeginFrame();
    }
};

FilterScene& Scene()
{
    static FilterScene* s_Scene = new FilterScene();
    return *s_Scene;
}

bool SceneReady()
{
    return Scene().ready;
}

void CopyFilter(Vezod::Component*, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination);
}
void CopyFilterB(Vezod::Component* c, RenderTexture* s, RenderTexture* d)
{
    CopyFilter(c, s, d);
}
void CopyFilterC(Vezod::Component* c, RenderTexture* s, RenderTexture* d)
{
    CopyFilter(c, s, d);
}

void BM_ThreeBlitCopyFilters(benchmark::State& state)
{
    FilterScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device or copy shader");
        return;
    }
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilter, false, false));
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilterB, false, false));
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilterC, false, false));
    for (auto _ : state)
    {
        filters.Prepare(false, false, 1);
        filters.DoRender(scene.target, false, false, false, false);
        glFinish();
        // Each run is a frame: the player loop hands the frame's geometry
        // buffers back at its end, so the next frame reuses them.
        GetGfxDevice()->SwapDynamicVBOBuffers();
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ThreeBlitCopyFilters)->Unit(benchmark::kMicrosecond);

// The anchor: three framebuffer copies of the same size between two textures.
void BM_ThreeGlBlitFramebufferAnchor(benchmark::State& state)
{
    FilterScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device");
        return;
    }
    GLuint textures[2], framebuffers[2];
    glGenTextures(2, textures);
    glGenFramebuffers(2, framebuffers);
    for (int i = 0; i < 2; ++i)
    {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 512, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < 3; ++i)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[i % 2]);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[(i + 1) % 2]);
            glBlitFramebuffer(0, 0, 512, 512, 0, 0, 512, 512, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(2, textures);
    // The device's own binding is stale now: it binds again on the next target change.
    RenderTexture::SetActive(nullptr);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ThreeGlBlitFramebufferAnchor)->Unit(benchmark::kMicrosecond);

// The copy shader's GLSL for the legacy device, as the device compiles it:
// the stage's define after the version line.
std::string LegacyBlitSource()
{
    std::ifstream in(VEZOD_BLIT_SHADER_FILE);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::string marker = "\"!!GLSL\n";
    const size_t start = all.find(marker);
    if (start == std::string::npos)
        return std::string();
    const size_t begin = start + marker.size();
    const size_t end = all.find('"', begin);
    return end == std::string::npos ? std::string() : all.substr(begin, end - begin);
}

GLuint CompileStage(GLenum stage, const std::string& source, const char* define)
{
    std::string text = source;
    const size_t version = text.find('\n');
    text.insert(version == std::string::npos ? 0 : version + 1, define);
    const char* pointer = text.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status ? shader : 0;
}

// Two 512 x 512 targets and the copy program in plain GL: the anchor draws
// the same full-screen quad with the same GLSL the chain's material binds.
struct RawBlitQuads
{
    GLuint program = 0, textures[2] = {}, framebuffers[2] = {};

    bool Create()
    {
        const std::string source = LegacyBlitSource();
        const GLuint vertex = CompileStage(GL_VERTEX_SHADER, source, "#define VERTEX\n");
        const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, source, "#define FRAGMENT\n");
        if (vertex == 0 || fragment == 0)
            return false;
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
            return false;
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "_MainTex"), 0);
        glGenTextures(2, textures);
        glGenFramebuffers(2, framebuffers);
        for (int i = 0; i < 2; ++i)
        {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            // The storage and sampling the device gives a default target:
            // Mesa picks its storage layout from this format pair, and its
            // rasterizer copies fastest in the layout it picks for it.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 512, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // The fixed state a copy draws with (no depth test, no blending, no
    // culling) and the unit square in front of an orthographic camera.
    void Begin()
    {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 1.0, 0.0, 1.0, 1.0, -100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glViewport(0, 0, 512, 512);
    }

    // Copies the texture the previous draw wrote into the other one, three times.
    void ThreeDraws()
    {
        for (int i = 0; i < 3; ++i)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[(i + 1) % 2]);
            glBindTexture(GL_TEXTURE_2D, textures[i % 2]);
            glBegin(GL_QUADS);
            glTexCoord2f(0.0f, 0.0f);
            glVertex3f(0.0f, 0.0f, 0.1f);
            glTexCoord2f(0.0f, 1.0f);
            glVertex3f(0.0f, 1.0f, 0.1f);
            glTexCoord2f(1.0f, 1.0f);
            glVertex3f(1.0f, 1.0f, 0.1f);
            glTexCoord2f(1.0f, 0.0f);
            glVertex3f(1.0f, 0.0f, 0.1f);
            glEnd();
        }
    }

    void Destroy()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(2, framebuffers);
        glDeleteTextures(2, textures);
        glDeleteProgram(program);
    }
};

// Four quadrants of four colours in the bound framebuffer: a copy that flips,
// shifts or drops a draw no longer matches.
void ClearToQuadrants()
{
    glEnable(GL_SCISSOR_TEST);
    const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        glScissor((i % 2) * 256, (i / 2) * 256, 256, 256);
        glClearColor(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

std::vector<uint8_t> ReadBound()
{
    std::vector<uint8_t> pixels(size_t(512) * 512 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The chain and the anchor copy the same picture to the same pixels.
bool ChainMatchesAnchor(FilterScene& scene, RawBlitQuads& raw)
{
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilter, false, false));
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilterB, false, false));
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilterC, false, false));
    filters.Prepare(false, false, 1);
    RenderTexture::SetActive(filters.GetTargetBeforeOpaque());
    ClearToQuadrants();
    GetGfxDevice()->InvalidateState();
    filters.DoRender(scene.target, false, false, false, false);
    RenderTexture::SetActive(scene.target);
    const std::vector<uint8_t> chain = ReadBound();

    raw.Begin();
    glBindFramebuffer(GL_FRAMEBUFFER, raw.framebuffers[0]);
    ClearToQuadrants();
    raw.ThreeDraws();
    const std::vector<uint8_t> anchor = ReadBound();
    GetGfxDevice()->InvalidateState();
    RenderTexture::SetActive(nullptr);
    return chain == anchor && anchor[0] == 255 && anchor[3] == 255;
}

// The anchor: three full-screen quads with the copy shader, each reading the
// texture the previous one wrote.
void BM_ThreeRawGLBlitQuadsAnchor(benchmark::State& state)
{
    FilterScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device");
        return;
    }
    RawBlitQuads raw;
    if (!raw.Create())
    {
        raw.Destroy();
        state.SkipWithError("the copy shader does not compile in plain GL");
        return;
    }
    if (!ChainMatchesAnchor(scene, raw))
    {
        raw.Destroy();
        state.SkipWithError("the chain and the raw quads copy different pixels");
        return;
    }
    raw.Begin();
    for (auto _ : state)
    {
        raw.ThreeDraws();
        glFinish();
    }
    raw.Destroy();
    // The device's own binding and state are stale now.
    GetGfxDevice()->InvalidateState();
    RenderTexture::SetActive(nullptr);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ThreeRawGLBlitQuadsAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace
