// Realtime GI's inputs beside their anchors, on the legacy GL device off
// screen: one system's albedo update (a 256 x 256 albedo image of 16
// rectangles: drawn at twice the size through their meta pass, filled and
// outlined, read back, dilated inside its charts and halved) against a raw GL
// draw of the same 16 quads into a framebuffer of the same size and its
// read-back (and a second anchor drawing them through the same meta program);
// and the per-frame check of 1,000 unchanged lights (extracted, digested,
// compared with the lights sent) against hashing the same bytes in a loop.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/AlbedoInputs.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Benchmarks/GI/GIBenchmarkScenes.h"
#include "Tools/DemoGame/DemoGIRoom.h"

namespace
{
// Scales and offsets are multiples of 1 / 4, which floats hold exactly, so neighbouring rectangles
// share their edges without gaps. Drawn at 512 x 512, each rectangle covers 128 x 128 pixels.
constexpr int kGrid = 4;          // 4 x 4 rectangles
constexpr int kAlbedoSize = 256;  // the system's albedo image
constexpr int kLights = 1000;

// Offers the device creation a single choice, the legacy GL renderer, so that the engine's draws
// and the fixed-function anchor run on the same kind of context.
struct LegacyOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        // Static because the caller receives its address and reads it after this method has
        // returned.
        static const int32_t s_Renderer = kGfxRendererOpenGL;
        *apis = &s_Renderer;
        *count = 1;
        return true;
    }
};
// Lives at namespace scope because SetGraphicsAPIList is given its address, not a local that would
// be gone after the constructor.
LegacyOnlyList s_LegacyOnlyList;

// Both scenes call this, and either may be built first when benchmarks are filtered. The flag lets
// the class registration and initialisation run once per process; the classes are registered
// before they are initialised, and both come before the first object is produced.
void EnsureEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    RenderSettings::InitializeClass();
    Light::InitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    Rizuzev::ShaderPassContextStaticInitialize();
    if (!FileSystemIsMounted())
        FileSystem::Start();
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass();
}

// One system whose 16 rectangles fill its UV space: a hand-made system of
// one cluster with a 256 x 256 albedo image, so that the precompute of that
// many clusters is not what is measured.
struct AlbedoScene
{
    // Stays false on every early return of the constructor, and the benchmarks then skip instead
    // of using a half-built scene. It is set at the very end, once the system and the anchor's
    // framebuffer are both there.
    bool ready = false;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    Geo::GeoGuid guid = Geo::GeoGuid{7, 7};
    GLuint fbo = 0, colour = 0;
    std::string metaProgram;  // the shader's legacy meta program text

    AlbedoScene()
    {
        EnsureEngine();
        // These four choices come before InitializeGfxDevice, which creates the device. The
        // anchors call GL directly from this thread, so the context must be current here; that is
        // why the direct threading mode is asked for.
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_LegacyOnlyList);
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        if (!InitializeGfxDevice())
            return;
        RenderBufferManager::InitRenderBufferManager();
        std::ifstream in(VEZOD_GI_ROOM_SHADER);
        std::stringstream text;
        // A shader file that cannot be opened leaves the text empty. Even if the constructor then
        // got as far as the search below, nothing would be found and ready would stay false.
        text << in.rdbuf();
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text.str(), false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (!shader->IsSupported())
            return;
        const std::string source = text.str();
        // Cuts the program text out of the first GLSL block after the META pass name. The opening
        // mark is 8 characters long (a quote, !!GLSL and a newline), so the text starts at begin +
        // 8. The block ends at a newline followed by a quote, and end + 1 keeps that newline: with
        // the mark at 0 and the body "ab", end is 10 and the 3 characters "ab" and newline are
        // taken.
        const size_t meta = source.find("Name \"META\"");
        const size_t begin = source.find("\"!!GLSL\n", meta);
        // A missing opening mark is passed on as npos; adding 8 to it would wrap round to a small
        // index and search from near the start. A missing META also ends here, since a search
        // starting at npos finds nothing.
        const size_t end = begin == std::string::npos ? begin : source.find("\n\"", begin + 8);
        if (meta == std::string::npos || end == std::string::npos)
            return;
        metaProgram = source.substr(begin + 8, end + 1 - (begin + 8));
        Texture2D* white = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        white->Reset();
        white->InitTexture(2, 2, kTexFormatRGBA32, 0);
        const ColorRGBA32 texels[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                       ColorRGBA32(255, 255, 255, 255)};
        white->SetPixels32(0, texels, 4);
        white->Apply(false, false);
        Enlighten::PrecomputedSystem system;
        Enlighten::DataHeader header = {};
        header.guid = guid;
        // The same guid goes into each block, the visibility block below included, so that they
        // all belong to one system. The manager is later asked for the system by this guid.
        system.core.header = system.workspace.header = system.albedo.header = header;
        // The output is half the albedo image on each side, 128 x 128 for 256 x 256, so the two
        // cluster maps have 16,384 and 65,536 entries. All of them name cluster 0, the only one.
        system.core.outputWidth = system.core.outputHeight = kAlbedoSize / 2;
        system.core.albedoWidth = system.core.albedoHeight = kAlbedoSize;
        system.core.numClusters = 1;
        // Row 0 runs from entry 0 to entry 0: the cluster has no form factors. rowStart needs one
        // more element than there are clusters, since a row's end is read from the next element.
        system.core.rowStart = {0, 0};
        system.core.texelCluster.assign(size_t(kAlbedoSize / 2) * (kAlbedoSize / 2), 0);
        system.workspace.numClusters = 1;
        system.workspace.points.push_back(Enlighten::InputPoint{{0, 0, 0}, {0, 1, 0}, 0});
        // The visibility data is a raw block of bytes sized for one point and zeroed. Its header
        // therefore has to be written in place through the cast pointer, magic and version
        // included.
        system.visibility.assign(Enlighten::GetVisibilityBlockSize(1), 0);
        auto* vis = reinterpret_cast<Enlighten::PrecomputedVisibilityData*>(system.visibility.data());
        vis->header = header;
        vis->header.magic = Enlighten::kMagicVisibility;
        vis->header.version = Enlighten::kDataVersion;
        vis->numPoints = 1;
        system.albedo.width = system.albedo.height = kAlbedoSize;
        system.albedo.texelCluster.assign(size_t(kAlbedoSize) * kAlbedoSize, 0);
        system.centres = {0, 0, 0};
        system.normals = {0, 1, 0};
        system.areas = {1};
        system.clusterQuad = {0};
        char pattern[] = "/tmp/vezod-gi-input-bench-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        // Two identities are in play: this hash finds the files on disk, while guid {7, 7} names
        // the system. MapOneSystem records both, and the files must be written under the same hash
        // that the mapping gets.
        const Hash128 data = GuidToHash128(Geo::GeoGuid{9, 9});
        if (!WriteSystemFiles(folder, data, system))
            return;
        EnlightenSceneMapping mapping;
        // The renderer count given here must equal the number of records pushed below: 4 * 4 = 16.
        LightmapSettings& settings = MapOneSystem(mapping, kAlbedoSize, guid, data, kGrid * kGrid);
        DemoGIQuad quad;
        quad.edgeU = Vector3f(1, 0, 0);
        quad.edgeV = Vector3f(0, 1, 0);
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i)
            {
                Vezod::GameObject* owner = CreateGameObject("Rectangle", "Transform", "MeshFilter", "MeshRenderer", nullptr);
                Mesh* mesh = MakeDemoGIQuadMesh(quad, 0);
                static_cast<MeshFilter*>(owner->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
                MeshRenderer* renderer = static_cast<MeshRenderer*>(owner->QueryComponentImplementation(kMeshRendererClassID));
                Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 0);
                // The colour tells the rectangles apart: red grows with i and green with j, so i =
                // 2, j = 1 gives (0.3, 0.4, 0.5). Both raw GL anchors repeat this formula, and the
                // comparison with the engine's draw depends on the three staying alike.
                material->SetColor(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_Color")),
                                   ColorRGBAf(0.2f + 0.05f * i, 0.3f + 0.1f * j, 0.5f, 1.0f));
                material->SetTexture(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_MainTex")), white);
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(MaterialReference(material->GetInstanceID()), 0);
                EnlightenRendererInformation record;
                record.renderer = PPtr<Object>(renderer->GetInstanceID());
                // Scale in x and y, offset in z and w. For i = 2, j = 1 this is (0.25, 0.25, 0.5,
                // 0.25), which places the quad at 0.5 to 0.75 across and 0.25 to 0.5 up. The 16
                // placements tile the unit square without overlap.
                record.dynamicLightmapSTInSystem = Vector4f(1.0f / kGrid, 1.0f / kGrid, float(i) / kGrid, float(j) / kGrid);
                mapping.GetRenderers().push_back(record);
            }
        Renderer::UpdateAllRenderersInternal(true);
        // The tables are built after the last renderer record is in, and the settings get the
        // mapping only then. The manager is created and synchronised after that, when the mapping
        // is in place and the files are written.
        mapping.BuildRemapTables();
        settings.SetEnlightenSceneMapping(mapping);
        manager.reset(new EnlightenRuntimeManager(4));
        manager->SyncRuntimeData(folder);
        GetGfxDevice()->BeginFrame();
        // The anchor's own framebuffer at the size drawn.
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        // Storage only, with undefined contents, which is why the anchors clear before they draw.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2 * kAlbedoSize, 2 * kAlbedoSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        // The framebuffer check looks at the one currently bound, so it must come before the
        // unbinding on the next line.
        ready = manager->GetSystems().size() == 1 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Back to the default framebuffer, so that later draws do not land in the anchor's
        // texture.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

// Built on first use, so a run filtered to the light benchmarks creates no GL device. The scene is
// never deleted, so no manager is torn down during process exit.
AlbedoScene& Albedo()
{
    static AlbedoScene* s_Scene = new AlbedoScene();
    return *s_Scene;
}

// UpdateAlbedo of the system: albedo only, as with realtime GI off.
void BM_UpdateAlbedo256(benchmark::State& state)
{
    AlbedoScene& scene = Albedo();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device or no system");
        return;
    }
    // The scene was built above, outside the loop; only the update itself is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateAlbedo(scene.manager.get(), scene.guid, false, false));
}
BENCHMARK(BM_UpdateAlbedo256)->Unit(benchmark::kMicrosecond);

// Its two halves: the draw and read-back alone, and the dilation and
// halving of the image read.
dynamic_array<AlbedoRendererObject> ObjectsOf(const AlbedoScene& scene)
{
    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    // The records come from the context's current lightmap settings, not from the scene passed in.
    // LightScene installs settings of its own, so the albedo benchmarks have to run before it is
    // built, as their order of registration has it; afterwards the 16 rectangles would no longer
    // be found here.
    for (const EnlightenRendererInformation& record : GetLightmapSettingsPtr()->GetEnlightenSceneMapping().GetRenderers())
    {
        AlbedoRendererObject object;
        object.instanceID = record.renderer.GetInstanceID();
        object.lightmapST = record.dynamicLightmapSTInSystem;
        objects.push_back(object);
    }
    (void)scene;
    return objects;
}

// Draws at 512 x 512, twice the albedo size on each side, the same size as the raw anchors'
// framebuffer. The object list is gathered before the timing starts.
void BM_AlbedoDrawAndReadback256(benchmark::State& state)
{
    AlbedoScene& scene = Albedo();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device or no system");
        return;
    }
    const dynamic_array<AlbedoRendererObject> objects = ObjectsOf(scene);
    Image image;
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderObjects(kRenderTextureAlbedo, 2 * kAlbedoSize, 2 * kAlbedoSize, objects, kGIRenderAlbedo, image));
}
BENCHMARK(BM_AlbedoDrawAndReadback256)->Unit(benchmark::kMicrosecond);

void BM_AlbedoDilateAndHalve256(benchmark::State& state)
{
    AlbedoScene& scene = Albedo();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device or no system");
        return;
    }
    const dynamic_array<AlbedoRendererObject> objects = ObjectsOf(scene);
    Image image;
    // Drawn once before the loop, so that the timing holds the work on the image and not the draw
    // that produced it.
    if (!RenderObjects(kRenderTextureAlbedo, 2 * kAlbedoSize, 2 * kAlbedoSize, objects, kGIRenderAlbedo, image))
    {
        state.SkipWithError("the draw failed");
        return;
    }

    // Sized for the halved image: 256 * 256 texels of 4 bytes, 262,144 bytes, from a source of 512
    // x 512.
    std::vector<uint8_t> output(size_t(kAlbedoSize) * kAlbedoSize * 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(DilateAndDownsample(image, 1, 1, output.data(), nullptr));
}
BENCHMARK(BM_AlbedoDilateAndHalve256)->Unit(benchmark::kMicrosecond);

// Anchor: the same 16 quads drawn in plain GL into a framebuffer of the same
// size, cleared first, and read back as RGBA bytes.
void BM_RawGLDrawAndReadback256(benchmark::State& state)
{
    AlbedoScene& scene = Albedo();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device or no system");
        return;
    }
    const int size = 2 * kAlbedoSize;
    // 512 * 512 * 4 bytes, 1 MiB. A row is 2,048 bytes, a multiple of 4, so GL's default pack
    // alignment adds no padding and the rows lie tightly one after another.
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
        glViewport(0, 0, size, size);
        // Program 0 selects the fixed-function pipeline; a program left bound by the engine would
        // otherwise shade these quads.
        glUseProgram(0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Maps the unit square onto the whole viewport, so the rectangles' UV placements serve
        // directly as vertex positions.
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i)
            {
                // For i = 2, j = 1 the corners are (0.5, 0.25) and (0.75, 0.5), which are pixels
                // 256 to 383 across and 128 to 255 up.
                const float x0 = float(i) / kGrid, y0 = float(j) / kGrid, x1 = x0 + 1.0f / kGrid, y1 = y0 + 1.0f / kGrid;
                glColor4f(0.2f + 0.05f * i, 0.3f + 0.1f * j, 0.5f, 1.0f);
                glVertex2f(x0, y0);
                glVertex2f(x1, y0);
                glVertex2f(x1, y1);
                glVertex2f(x0, y1);
            }
        glEnd();
        // Reading into client memory has to wait until the quads are drawn. Without it the loop
        // would time little more than the queuing of commands.
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The loop changed GL state without the device knowing, so the device is told not to rely on
    // the state it remembers. Each benchmark that makes raw GL calls must end this way before the
    // engine draws again.
    GetGfxDevice()->InvalidateState();
}
BENCHMARK(BM_RawGLDrawAndReadback256)->Unit(benchmark::kMicrosecond);

// Second anchor: the same 16 quads drawn in plain GL through the material's
// own meta program (compiled here from the same text, its uniforms set by
// hand, a 2 x 2 white texture bound) and read back: the cost of the
// program's fragments without the engine around them.
struct RawMetaProgram
{
    // A program of 0 after construction means the build failed; the benchmark tests this before it
    // draws.
    GLuint program = 0, texture = 0;
    // GL silently ignores a uniform set at location -1, so a uniform that the linker dropped as
    // unused needs no special case.
    GLint control = -1, st = -1, mainST = -1, colour = -1, emission = -1, fragment = -1, boost = -1, limit = -1, linear = -1, sampler = -1;
    explicit RawMetaProgram(const std::string& text)
    {
        // GLSL wants the version directive ahead of other code, so the stage's define goes in
        // after the first line and not at the very top. Without any newline, line + 1 wraps to 0:
        // version is empty and the whole text follows the define.
        const size_t line = text.find('\n');
        const std::string version = text.substr(0, line + 1), rest = text.substr(line + 1);
        auto compile = [&](GLenum stage, const char* define) {
            const std::string full = version + define + rest;
            const char* chars = full.c_str();
            const GLuint shader = glCreateShader(stage);
            glShaderSource(shader, 1, &chars, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            return ok ? shader : 0u;
        };
        // Both stages come from the same text, and the define chooses which part is compiled. A
        // failed compile yields 0, which the next check catches.
        const GLuint vertex = compile(GL_VERTEX_SHADER, "#define VERTEX\n"), fragmentShader = compile(GL_FRAGMENT_SHADER, "#define FRAGMENT\n");
        if (!vertex || !fragmentShader)
            return;
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            program = 0;
            return;
        }
        // Locations exist only once the program has linked, so they are looked up here and kept
        // for the draws.
        control = glGetUniformLocation(program, "vezod_MetaVertexControl");
        st = glGetUniformLocation(program, "vezod_DynamicLightmapST");
        mainST = glGetUniformLocation(program, "_MainTex_ST");
        colour = glGetUniformLocation(program, "_Color");
        emission = glGetUniformLocation(program, "_EmissionColor");
        fragment = glGetUniformLocation(program, "vezod_MetaFragmentControl");
        boost = glGetUniformLocation(program, "vezod_OneOverOutputBoost");
        limit = glGetUniformLocation(program, "vezod_MaxOutputValue");
        linear = glGetUniformLocation(program, "vezod_UseLinearSpace");
        sampler = glGetUniformLocation(program, "_MainTex");
        const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mip levels. This texture has a single level and
        // would count as incomplete with it, so a filter without mips is set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
};

void BM_RawGLMetaProgramDrawAndReadback256(benchmark::State& state)
{
    AlbedoScene& scene = Albedo();
    if (!scene.ready)
    {
        state.SkipWithError("no GL device or no system");
        return;
    }
    // Static, so the program is compiled once even though the function may be called several times
    // to settle the iteration count. It must stay below the ready check, since its constructor
    // needs a GL context and the program text.
    static RawMetaProgram s_Raw(scene.metaProgram);
    if (!s_Raw.program)
    {
        state.SkipWithError("the meta program did not build");
        return;
    }
    const int size = 2 * kAlbedoSize;
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
        glViewport(0, 0, size, size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(s_Raw.program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s_Raw.texture);
        // The sampler takes the number of the texture unit, 0, and not the texture's name; it
        // matches the unit made active above.
        glUniform1i(s_Raw.sampler, 0);
        // These uniforms are the same for all 16 rectangles and are set once per pass, after
        // glUseProgram, since glUniform acts on the program in use.
        glUniform4f(s_Raw.control, 0, 1, 0, 0);
        glUniform4f(s_Raw.mainST, 1, 1, 0, 0);
        glUniform4f(s_Raw.emission, 0, 0, 0, 1);
        glUniform4f(s_Raw.fragment, 1, 0, 0, 0);
        glUniform1f(s_Raw.boost, 1.0f);
        glUniform1f(s_Raw.limit, 0.97f);
        glUniform1f(s_Raw.linear, 0.0f);
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i)
            {
                // Uniforms may not change between glBegin and glEnd, so each rectangle gets a pair
                // of its own, where the fixed-function anchor puts all 16 quads into one.
                glUniform4f(s_Raw.st, 1.0f / kGrid, 1.0f / kGrid, float(i) / kGrid, float(j) / kGrid);
                glUniform4f(s_Raw.colour, 0.2f + 0.05f * i, 0.3f + 0.1f * j, 0.5f, 1.0f);
                glBegin(GL_QUADS);
                const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (const auto& c : corners)
                {
                    // glVertex takes whatever texture coordinates are current, so both sets must
                    // be given before it. Every quad has the same unit corners; the placement
                    // uniform is what tells one quad's position from another's.
                    glMultiTexCoord2f(GL_TEXTURE0, c[0], c[1]);
                    glMultiTexCoord2f(GL_TEXTURE2, c[0], c[1]);
                    glVertex2f(c[0], c[1]);
                }
                glEnd();
            }
        glUseProgram(0);
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GetGfxDevice()->InvalidateState();
    // The anchor must draw what the engine draws: each rectangle's centre.
    Image drawn;
    if (!RenderObjects(kRenderTextureAlbedo, size, size, ObjectsOf(scene), kGIRenderAlbedo, drawn))
        state.SkipWithError("the engine's draw failed");
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
        {
            // The centre of rectangle (i, j) in pixels: with size 512 and kGrid 4, i = 0 to 3
            // gives x = 64, 192, 320 and 448, each 64 pixels from the nearest edge, so that edge
            // pixels play no part in the comparison.
            const int x = (2 * i + 1) * size / (2 * kGrid), y = (2 * j + 1) * size / (2 * kGrid);
            const uint8_t* raw = pixels.data() + (size_t(y) * size + x) * 4;
            // The engine's image is stepped by its own row size, which may differ from width times
            // 4; the raw pixels are tightly packed.
            const uint8_t* engine = drawn.GetImageData() + size_t(y) * drawn.GetRowBytes() + size_t(x) * 4;
            for (int k = 0; k < 4; ++k)
                if (std::abs(int(raw[k]) - int(engine[k])) > 1)
                {
                    state.SkipWithError(("the raw draw differs from the engine's at rectangle " + std::to_string(i) + ", " + std::to_string(j)).c_str());
                    return;
                }
        }
}
BENCHMARK(BM_RawGLMetaProgramDrawAndReadback256)->Unit(benchmark::kMicrosecond);

// 1,000 realtime point lights, all sent once.
struct LightScene
{
    std::unique_ptr<EnlightenRuntimeManager> manager;
    std::vector<Light*> lights;
    LightScene()
    {
        EnsureEngine();
        LightmapSettings* settings = static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        for (int i = 0; i < kLights; ++i)
        {
            Vezod::GameObject* owner = CreateGameObject("Lamp", "Transform", "Light", nullptr);
            // Spreads the lights out 37 to a row, so no two share a position: light 40 stands at
            // (3, 1, 20).
            QueryTransform(*owner)->SetPosition(Vector3f(float(i % 37), float(i / 37), 0.5f * i));
            Light* light = static_cast<Light*>(owner->QueryComponentImplementation(kLightClassID));
            light->SetType(kLightPoint);
            lights.push_back(light);
        }
        manager.reset(new EnlightenRuntimeManager(4));
        // Called for its effect alone, before the lights are handed over; the returned manager is
        // not used here.
        manager->GetUpdateManager();
        // This first call sends all the lights. The timed calls then compare against what was sent
        // and find nothing new.
        manager->UpdateLights();
    }
};

// Kept for the whole process, like the albedo scene. Building it makes its own lightmap settings
// the context's.
LightScene& Lights()
{
    static LightScene* s_Scene = new LightScene();
    return *s_Scene;
}

// The per-frame check: nothing changed, nothing is sent.
void BM_CheckUnchangedLights1000(benchmark::State& state)
{
    LightScene& scene = Lights();
    // If fewer lights had been taken, the time would be for less work than the 1,000 items
    // reported below.
    if (scene.manager->GetLightInputs().size() != size_t(kLights))
    {
        state.SkipWithError("the lights were not all taken");
        return;
    }
    for (auto _ : state)
        scene.manager->UpdateLights();
    // Counting lights as items gives a rate per light, which compares directly with the hashing
    // anchor's.
    state.SetItemsProcessed(state.iterations() * kLights);
}
BENCHMARK(BM_CheckUnchangedLights1000)->Unit(benchmark::kMicrosecond);

// The bytes a light's digest covers, gathered once.
std::vector<LightDigestFields> BytesOf(const LightScene& scene)
{
    // Sized up front and filled by index, so entry i belongs to light i. Gathering happens outside
    // the anchor's loop, which leaves only the hashing in its time.
    std::vector<LightDigestFields> out(scene.lights.size());
    for (size_t i = 0; i < scene.lights.size(); ++i)
        GetLightDigestFields(*scene.lights[i], out[i]);
    return out;
}

// Anchor: one SpookyHash over each light's bytes.
void BM_HashLightBytes1000(benchmark::State& state)
{
    const std::vector<LightDigestFields> bytes = BytesOf(Lights());
    for (auto _ : state)
        for (const LightDigestFields& b : bytes)
        {
            // SpookyHash reads its two seeds from these variables and writes the hash back to
            // them, so they are set to 0 again for each light; otherwise one light's hash would
            // seed the next.
            uint64_t h1 = 0, h2 = 0;
            SpookyHash::Hash128(&b, sizeof(b), &h1, &h2);
            benchmark::DoNotOptimize(h1);
        }
    state.SetItemsProcessed(state.iterations() * kLights);
}
BENCHMARK(BM_HashLightBytes1000)->Unit(benchmark::kMicrosecond);
}  // namespace
