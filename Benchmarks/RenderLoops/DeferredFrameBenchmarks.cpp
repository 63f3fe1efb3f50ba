// Deferred shading beside the forward path on the same scene, on the legacy
// GL device off screen (Mesa), as the deferred GL tests run it:
// - whole frames (glFinish at the end) of 100 lit cubes under 1, 8 and 32
//   point lights, every light drawn per pixel on both paths;
// - the deferred frame of 32 point lights with the lights' stencil tag on and
//   off, with the frame's fragments counted by an occlusion query;
// - the main thread's time of a frame of 1,000 cubes and no light: the
//   G-buffer pass against the forward base pass (the GPU finish is left out
//   of the timed part).
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
// One world is built on first use and holds two scenes that are switched on in turn. Each
// benchmark goes through SceneOrSkip, picks a scene and a rendering path, draws at least one
// untimed frame, and then times RenderFrame. Camera, target, queries and the deferred light
// globals are shared by all runs, so a benchmark has to set the scene and path it needs instead of
// relying on what ran before. Fragment counts are taken outside the timed loops because reading a
// query back stalls.
const int kWidth = 320, kHeight = 240;
// Number of lamps created, and so the upper limit of a useful light argument: UseLitScene(40)
// would still light 32. It also scales the spiral, which reaches its full radius at the last lamp.
const int kMaxLights = 32;
int32_t s_LegacyRenderer = kGfxRendererOpenGL;
struct LegacyOnlyList final : IGraphicsAPIList
{
    // The caller receives a pointer, not a copy, so the renderer value sits in static storage and
    // outlives the call.
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_LegacyRenderer;
        *count = 1;
        return true;
    }
};
LegacyOnlyList s_LegacyOnlyList;

// A file that cannot be opened gives an empty string and no error; the caller has to notice the
// failure from what it does with the text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives null when the shader does not end up supported on the current device, so it can only run
// once the device exists. A non-zero instanceID places the shader under a fixed identity, which is
// how the built-in shaders become findable by ID.
Shader* LoadShader(const std::string& path, int instanceID = 0)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(ReadText(path), false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader->IsSupported() ? shader : nullptr;
}

// Mesh and material are handed over as instance IDs, so both objects must already exist. The
// component names end in nullptr because a variadic call carries no length.
Vezod::GameObject* MakeCubeObject(const Vector3f& position, int mesh, Vezod::Material& material)
{
    Vezod::GameObject* cube = CreateGameObject("Cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    static_cast<Transform*>(cube->QueryComponentTransform())->SetPosition(position);
    static_cast<MeshFilter*>(cube->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(cube->QueryComponentImplementation(kMeshRendererClassID));
    // The slot count is set first so that index 0 exists when the material is assigned.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialReference(material.GetInstanceID()), 0);
    return cube;
}

// Two scenes in one world, each switched on as a whole: 100 cubes under up to
// 32 point lights, and 1,000 small cubes with no light.
struct DeferredScene
{
    // Set only by the constructor's last statement. Every early return leaves it false, and the
    // pointers below may then still be null.
    bool ready = false;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    std::vector<Vezod::GameObject*> litCubes, manyCubes;
    std::vector<Light*> lights;
    // Occlusion query for whole frames; the per-light counts use s_LightQuery instead.
    GLuint query = 0;

    DeferredScene()
    {
        // Class registration and message set-up precede the first Object::Produce and
        // CreateGameObject calls further down.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        // SDL picks its video driver while the subsystem starts, so the hint has to come first.
        // The offscreen driver needs no display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        // The API list and the threading mode are inputs to InitializeGfxDevice and must be in
        // place before it runs.
        SetGraphicsAPIList(&s_LegacyOnlyList);
        // The queries in this file call GL directly from the benchmark's thread, which works only
        // while the context is current on that thread.
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        // The capabilities are looked at only after the device came up; a device without the
        // deferred loop ends the set-up here with ready still false.
        if (!InitializeGfxDevice() || !gGraphicsCaps.hasDeferredRenderLoop)
            return;
        RenderBufferManager::InitRenderBufferManager();
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        if (!MakeBuiltinResources())
            return;

        Shader* lit = LoadShader(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader");
        if (lit == nullptr)
            return;
        Texture2D* white = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        white->Reset();
        white->InitTexture(2, 2, kTexFormatRGBA32, 0);
        // All four texels are equal, so a sample is white at any coordinate and under any filter,
        // and the cubes differ by their tint alone.
        const ColorRGBA32 texels[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                       ColorRGBA32(255, 255, 255, 255)};
        white->SetPixels32(0, texels, 4);
        white->Apply(false, false);
        Rizuzev::FastPropertyName color, mainTex;
        color.Init("_Color");
        mainTex.Init("_MainTex");
        Vezod::Material* materials[2];
        const ColorRGBAf tints[2] = {ColorRGBAf(0.8f, 0.6f, 0.4f, 1), ColorRGBAf(0.3f, 0.7f, 0.9f, 1)};
        for (int i = 0; i < 2; ++i)
        {
            materials[i] = Vezod::Material::CreateMaterial(*lit, 0);
            materials[i]->SetColor(color, tints[i]);
            materials[i]->SetTexture(mainTex, white);
        }
        std::string error;
        MeshSpec spec;
        spec.shape = "cube";
        spec.size = 1.0f;
        Object* bigCube = MakeShapeMesh(spec, error);
        // The spec is reused with only the size changed. The unit cubes stand 1.2 apart, which
        // leaves gaps of 0.2 between neighbours.
        spec.size = 0.5f;
        Object* smallCube = MakeShapeMesh(spec, error);
        if (bigCube == nullptr || smallCube == nullptr)
            return;

        // A 10 x 10 floor of cubes seen from above at an angle; the lights
        // hover over it on a spiral, their volumes clear of both clip planes.
        for (int i = 0; i < 100; ++i)
            litCubes.push_back(MakeCubeObject(Vector3f(float(i % 10) * 1.2f - 5.4f, 0, float(i / 10) * 1.2f - 5.4f), bigCube->GetInstanceID(),
                                              *materials[i % 2]));
        for (int i = 0; i < kMaxLights; ++i)
        {
            // 2.4 radians is about 137.5 degrees, close to the golden angle, so successive lamps
            // never line up in spokes.
            const float angle = float(i) * 2.4f;
            // The square root spreads the lamps evenly over the area. Lamp 0 gets 0.6 + 4.4 *
            // sqrt(1/32), about 1.38; lamp 7 gets 2.8; lamp 31 gets 5.0. As the scenes light the
            // first N lamps, 8 lights stay within 2.8 of the centre while 32 cover nearly the
            // whole floor.
            const float radius = 0.6f + 4.4f * std::sqrt(float(i + 1) / kMaxLights);
            Vezod::GameObject* object = CreateGameObject("Lamp", "Transform", "Light", nullptr);
            static_cast<Transform*>(object->QueryComponentTransform())
                ->SetPosition(Vector3f(radius * std::cos(angle), 1.2f, radius * std::sin(angle)));
            Light* light = static_cast<Light*>(object->QueryComponentImplementation(kLightClassID));
            light->SetType(kLightPoint);
            // One channel is raised to 1 by the index modulo 3 and the others stay at 0.5: lamp 4
            // has remainder 1 and becomes (0.5, 1, 0.5).
            light->SetColor(ColorRGBAf(0.5f + 0.5f * float(i % 3 == 0), 0.5f + 0.5f * float(i % 3 == 1), 0.5f + 0.5f * float(i % 3 == 2), 1));
            light->SetIntensity(0.6f);
            // From a height of 1.2 this range cuts the plane y = 0 in a circle of radius sqrt(6.25
            // - 1.44), about 2.2, so neighbouring lamps overlap once many are on.
            light->SetRange(2.5f);
            light->SetRenderMode(kLightRenderModeImportant);
            light->AwakeFromLoad(kDefaultAwakeFromLoad);
            lights.push_back(light);
        }
        // 1,000 cubes 0.5 apart, all in view.
        for (int i = 0; i < 1000; ++i)
            manyCubes.push_back(MakeCubeObject(Vector3f(float(i % 10) - 4.5f, float(i / 10 % 10) - 4.5f, float(i / 100) - 4.5f),
                                               smallCube->GetInstanceID(), *materials[i % 2]));

        target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        target->Reset();
        target->SetWidth(kWidth);
        target->SetHeight(kHeight);
        target->SetDepthFormat(kDepthFormat24);
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        // The size and depth format are set before the surface is created, and creation has to
        // succeed before the camera is given the target.
        if (!target->Create())
            return;
        Vezod::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetTargetTexture(target);
        glGenQueries(1, &query);
        // GL never hands out 0 as a query name, so a zero left here means that none was generated.
        ready = query != 0;
    }

    // The built-in light meshes, the error and blit shaders under the built-in
    // file's identifiers, and graphics settings naming the deferred shaders.
    bool MakeBuiltinResources()
    {
        // The managers are created only where they are absent, so ones that already exist are
        // kept.
        if (GetPersistentManagerPtr() == nullptr)
            InitPathNamePersistentManager();
        if (GetBuiltinResourceManager() == nullptr)
            BuiltinResourceManager::StaticInitialize();
        if (!BuiltinResourceManager::AreResourcesInitialized())
            BuiltinResourceManager::InitializeAllResources();
        const struct
        {
            int64_t local;
            const char* shape;
        } meshes[] = {{10211, "icosphere"}, {10212, "icosahedron"}, {10213, "pyramid"}, {10202, "cube"}};
        for (const auto& entry : meshes)
        {
            // Path and file-local number map to one instance ID. The mesh made under that ID is
            // then what a lookup of the built-in resource finds.
            const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID("library/vezod default resources", entry.local);
            MeshSpec spec;
            spec.shape = entry.shape;
            std::string error;
            // An object already living under the ID is left alone; the mesh is built only when the
            // slot is empty.
            if (Object::IDToPointer(id) == nullptr && MakeShapeMesh(spec, error, id) == nullptr)
                return false;
        }
        const std::string builtin = std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/";
        const int blitID = GetPersistentManager().GetInstanceIDFromPathAndFileID("library/vezod default resources", 66);
        if (LoadShader(builtin + "Internal-BlitCopy.shader", blitID) == nullptr)
            return false;
        // The error shader is the default material's, which tags the lights.
        const int errorID = GetPersistentManager().GetInstanceIDFromPathAndFileID("library/vezod default resources", 17);
        if (LoadShader(builtin + "Internal-ErrorShader.shader", errorID) == nullptr)
            return false;
        Shader::LoadDefaultShaders();
        // Has to follow the mesh loop above, and the return value below checks its outcome.
        InitLightMeshes();
        GraphicsSettings* settings =
            static_cast<GraphicsSettings*>(Object::Produce(kGraphicsSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        settings->m_Deferred.m_Shader = LoadShader(builtin + "Internal-DeferredShading.shader");
        settings->m_LegacyDeferred.m_Shader = LoadShader(builtin + "Internal-PrePassLighting.shader");
        settings->m_DeferredReflections.m_Shader = LoadShader(builtin + "Internal-DeferredReflections.shader");
        // The settings are published only after their three deferred shaders are filled in.
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
        // A zero ID means the light mesh was not found. The icosphere and the pyramid stand for
        // the whole set-up in this check.
        return GetLightMeshInstanceID(kLightMeshIcosphere) != 0 && GetLightMeshInstanceID(kLightMeshPyramid) != 0;
    }

    // Lights the first lightCount lamps. Zero is valid and gives the unlit frame that the stencil
    // benchmark uses as its base.
    void UseLitScene(int lightCount)
    {
        QueryTransform(camera->GetGameObject())->SetPosition(Vector3f(0, 7, -9));
        // A pitch of 0.65 radians is about 37 degrees. From a height of 7 the view axis meets the
        // floor 7 / tan(0.65), about 9.2, further on, at z near 0.2, so the grid is centred in the
        // picture.
        QueryTransform(camera->GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.65f));
        for (Vezod::GameObject* cube : manyCubes)
            cube->SetSelfActive(false);
        for (Vezod::GameObject* cube : litCubes)
            cube->SetSelfActive(true);
        // Runs over all lamps, not just the first lightCount, so that those left on by a run with
        // more lights are switched off.
        for (int i = 0; i < kMaxLights; ++i)
            lights[size_t(i)]->GetGameObject().SetSelfActive(i < lightCount);
        // Brings the renderers up to date with the activation changes before the next frame is
        // drawn.
        Renderer::UpdateAllRenderersInternal(true);
    }

    void UseManyCubesScene()
    {
        // Cube centres span -4.5 to 4.5 on each axis, so from z = -16 the nearest layer is 11.5
        // away and the farthest 20.5.
        QueryTransform(camera->GetGameObject())->SetPosition(Vector3f(0, 0, -16));
        QueryTransform(camera->GetGameObject())->SetLocalRotation(Quaternionf::identity());
        for (Vezod::GameObject* cube : litCubes)
            cube->SetSelfActive(false);
        for (Vezod::GameObject* cube : manyCubes)
            cube->SetSelfActive(true);
        for (Light* light : lights)
            light->GetGameObject().SetSelfActive(false);
        Renderer::UpdateAllRenderersInternal(true);
    }

    // Does not wait for the GPU. Callers add FinishRendering where they want it, inside or outside
    // their timed part.
    static void RenderFrame()
    {
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        device.EndFrame();
    }

    // Samples that passed depth and stencil over one whole frame.
    GLuint CountFrameFragments()
    {
        GetGfxDevice()->FinishRendering();
        // GL allows one active query per target, so no light draw observer may be installed while
        // this one is open; its own glBeginQuery would fail.
        glBeginQuery(GL_SAMPLES_PASSED, query);
        RenderFrame();
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        // Asking for the result blocks until the GPU has finished the counted draws.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        return samples;
    }
};

DeferredScene& Scene()
{
    // Built on the first call, inside the first benchmark that runs, and kept for the process. A
    // failed set-up is not retried; later benchmarks are skipped too.
    static DeferredScene s_Scene;
    return s_Scene;
}

// SkipWithError does not leave the benchmark function, so a caller must return by itself when this
// gives false.
bool SceneOrSkip(benchmark::State& state)
{
    if (Scene().ready)
        return true;
    state.SkipWithError("no legacy GL device with a deferred path, or no scene");
    return false;
}

void TimeWholeFrames(benchmark::State& state, int path)
{
    if (!SceneOrSkip(state))
        return;
    DeferredScene& scene = Scene();
    scene.UseLitScene(static_cast<int>(state.range(0)));
    scene.camera->SetRenderingPath(path);
    // An untimed frame takes the first-use costs of the new scene and path, so they do not land in
    // the first iteration.
    DeferredScene::RenderFrame();
    for (auto _ : state)
    {
        DeferredScene::RenderFrame();
        // Waiting inside the loop makes the figure cover the GPU's work as well as the submission.
        GetGfxDevice()->FinishRendering();
    }
    state.counters["fragments"] = static_cast<double>(scene.CountFrameFragments());
}

void BM_ForwardFramePointLights(benchmark::State& state)
{
    TimeWholeFrames(state, kRenderPathForward);
}
BENCHMARK(BM_ForwardFramePointLights)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_DeferredFramePointLights(benchmark::State& state)
{
    TimeWholeFrames(state, kRenderPathDeferred);
}
BENCHMARK(BM_DeferredFramePointLights)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The samples each kind of light draw let through, summed over a frame.
GLuint s_LightQuery = 0;
// Sums over all draws of one observed frame; the benchmark clears them before it installs the
// observer.
double s_TagSamples = 0, s_LitSamples = 0;
// Called in pairs around a light draw, begin first. The pairs must not overlap, because both kinds
// of draw share one query object.
void CountLightDraw(bool tagPass, bool begin)
{
    if (begin)
    {
        glBeginQuery(GL_SAMPLES_PASSED, s_LightQuery);
        return;
    }
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    // This stalls once per light draw, which is why the observer is installed for a single frame
    // after the timing.
    glGetQueryObjectuiv(s_LightQuery, GL_QUERY_RESULT, &samples);
    (tagPass ? s_TagSamples : s_LitSamples) += samples;
}

// Argument 1: lights tagged in the stencil before they are lit; 0: untagged.
// "lit fragments" are those the lighting passes shade, "tag fragments" those
// of the tagging draws (no colour written), "frame fragments" the whole
// frame's, "base fragments" the frame's with no light (G-buffer and final pass).
void BM_DeferredStencilTagging(benchmark::State& state)
{
    if (!SceneOrSkip(state))
        return;
    DeferredScene& scene = Scene();
    scene.camera->SetRenderingPath(kRenderPathDeferred);
    // The unlit frame is measured first, with the same camera and cubes, so that the base count
    // differs from the later one by the lights alone.
    scene.UseLitScene(0);
    DeferredScene::RenderFrame();
    const GLuint base = scene.CountFrameFragments();
    scene.UseLitScene(kMaxLights);
    // A global switch read by later frames; it is put back to true at the end so that an untagged
    // run does not affect other benchmarks.
    g_DeferredLightTagging = state.range(0) != 0;
    DeferredScene::RenderFrame();
    for (auto _ : state)
    {
        DeferredScene::RenderFrame();
        GetGfxDevice()->FinishRendering();
    }
    // Has to come before the observer is set, since the whole-frame query and the per-light
    // queries use the same target.
    const GLuint fragments = scene.CountFrameFragments();
    // Created here rather than at start-up because a GL context must exist first; later runs reuse
    // it.
    if (s_LightQuery == 0)
        glGenQueries(1, &s_LightQuery);
    // The library may call this function several times to settle the iteration count, so sums from
    // an earlier call are dropped.
    s_TagSamples = s_LitSamples = 0;
    g_DeferredLightDrawObserver = &CountLightDraw;
    DeferredScene::RenderFrame();
    g_DeferredLightDrawObserver = nullptr;
    g_DeferredLightTagging = true;
    state.counters["frame fragments"] = static_cast<double>(fragments);
    state.counters["base fragments"] = static_cast<double>(base);
    state.counters["lit fragments"] = s_LitSamples;
    state.counters["tag fragments"] = s_TagSamples;
}
BENCHMARK(BM_DeferredStencilTagging)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The main thread's share of a frame of 1,000 cubes and no light: the
// deferred camera's G-buffer pass (its light pass is empty and its final
// pass one quad) against the forward camera's base pass. The GPU finishes
// outside the timed part.
void TimeManyCubes(benchmark::State& state, int path)
{
    if (!SceneOrSkip(state))
        return;
    DeferredScene& scene = Scene();
    scene.UseManyCubesScene();
    scene.camera->SetRenderingPath(path);
    DeferredScene::RenderFrame();
    for (auto _ : state)
    {
        DeferredScene::RenderFrame();
        // The clock stops while the GPU catches up. Without the wait, queued work would pile up
        // and could block the submission of a later, timed frame.
        state.PauseTiming();
        GetGfxDevice()->FinishRendering();
        state.ResumeTiming();
    }
    // Counts cubes rather than frames: 250 iterations report 250,000 items, and the rate reads as
    // cubes per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.manyCubes.size()));
}

void BM_GBufferPass1000Cubes(benchmark::State& state)
{
    TimeManyCubes(state, kRenderPathDeferred);
}
BENCHMARK(BM_GBufferPass1000Cubes)->Unit(benchmark::kMillisecond);

void BM_ForwardBasePass1000Cubes(benchmark::State& state)
{
    TimeManyCubes(state, kRenderPathForward);
}
BENCHMARK(BM_ForwardBasePass1000Cubes)->Unit(benchmark::kMillisecond);
}  // namespace
