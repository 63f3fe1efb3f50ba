// Shadow maps of 400 cubes on a floor on the legacy GL device on Mesa off
// screen: the preparation job of one light (a sun at 1, 2 and 4 cascades, a
// spot and a point light), run again on the same header (casters, parts,
// cascade fits and caster culling, or the spot and cube-face matrices), and
// the drawing of one sun cascade into its map, the GPU finished (reported).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

// The component names must end with a null pointer.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
// Static because GetGraphicsAPIs hands out its address, which has to stay valid after the call
// returns.
int32_t s_LegacyRenderer = kGfxRendererOpenGL;
// A list with a single entry, so that device creation is offered the legacy GL renderer and
// nothing to fall back on.
struct LegacyOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_LegacyRenderer;
        *count = 1;
        return true;
    }
};
LegacyOnlyList s_LegacyOnlyList;

// The grid loop below splits an index into a column and a row of 20, so 400 fills exactly 20 rows.
const int kCubeCount = 400;

// Builds the engine state, the cubes, the lights and the camera once for both benchmarks, which
// then only change the quality settings and prepare a light.
struct ShadowScene
{
    // Set as the last step of the constructor. Any earlier failure returns with it false and may
    // leave the pointers below null, so it is checked before they are used.
    bool ready = false;
    Camera* camera = nullptr;
    // The order matches the tables in the constructor and the index the preparation benchmark
    // derives from its argument.
    Light* lights[3] = {};  // sun, spot, point
    MinMaxAABB receivers;

    ShadowScene()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
        // Batch mode, the player device, the API list and the threading mode are all chosen before
        // the device is created from them.
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_LegacyOnlyList);
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        if (!InitializeGfxDevice())
            return;
        // Comes after the device exists; the pool is where RenderOneCascade returns its maps.
        RenderBufferManager::InitRenderBufferManager();
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        Shader::LoadDefaultShaders();
        std::ifstream in(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader");
        std::stringstream text;
        text << in.rdbuf();
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text.str(), false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (!shader->IsSupported())
            return;
        Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 0);
        std::string error;
        MeshSpec spec;
        spec.shape = "cube";
        spec.size = 1.0f;
        Object* mesh = MakeShapeMesh(spec, error);
        if (mesh == nullptr)
            return;
        // All the cubes and the floor share one mesh and one material and differ only in position
        // and scale.
        auto addCube = [&](const Vector3f& position, const Vector3f& scale) {
            Vezod::GameObject* cube = CreateGameObject("Cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            Transform* transform = static_cast<Transform*>(cube->QueryComponentTransform());
            transform->SetPosition(position);
            transform->SetLocalScale(scale);
            static_cast<MeshFilter*>(cube->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
            MeshRenderer* renderer = static_cast<MeshRenderer*>(cube->QueryComponentImplementation(kMeshRendererClassID));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(MaterialReference(material->GetInstanceID()), 0);
        };
        // A 20 x 20 grid of cubes two units apart on a 44 x 44 floor.
        addCube(Vector3f(0, -0.05f, 0), Vector3f(44, 0.1f, 44));
        // Index 45 is column 5 and row 2, so x is -9 and z is -15; the whole grid runs from -19 to
        // 19. The floor's top lies at 0 and the unit cubes are centered at 0.5, so they stand on
        // it.
        for (int i = 0; i < kCubeCount; ++i)
            addCube(Vector3f(float(i % 20) * 2.0f - 19.0f, 0.5f, float(i / 20) * 2.0f - 19.0f), Vector3f(1, 1, 1));
        // Written by hand to enclose the floor and the cubes: 22 units each way, from the floor's
        // underside at -0.1 to the cube tops at 1. It has to be changed along with the scene.
        receivers = MinMaxAABB(Vector3f(-22, -0.1f, -22), Vector3f(22, 1, 22));

        const LightType types[3] = {kLightDirectional, kLightSpot, kLightPoint};
        const Vector3f positions[3] = {Vector3f(0, 20, 0), Vector3f(0, 8, 0), Vector3f(3, 3, 3)};
        // The sun's axis is normalized because the rotation expects a unit axis; the spot's
        // already is one. The spot's quarter turn about x takes +z to -y, straight down, and the
        // point light needs no direction.
        const Quaternionf rotations[3] = {AxisAngleToQuaternion(Normalize(Vector3f(1, 0.3f, 0)), 2.2f),
                                          AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f * 0.5f), Quaternionf::identity()};
        for (int i = 0; i < 3; ++i)
        {
            Vezod::GameObject* lightObject = CreateGameObject("Light", "Transform", "Light", nullptr);
            Transform* transform = static_cast<Transform*>(lightObject->QueryComponentTransform());
            transform->SetPosition(positions[i]);
            transform->SetLocalRotation(rotations[i]);
            lights[i] = static_cast<Light*>(lightObject->QueryComponentImplementation(kLightClassID));
            lights[i]->SetType(types[i]);
            lights[i]->SetRange(12.0f);
            lights[i]->SetSpotAngle(80.0f);
            lights[i]->SetShadows(1);
            lights[i]->AwakeFromLoad(kDefaultAwakeFromLoad);
        }

        // The camera draws to this texture, so no window is needed. Size and depth format are set
        // before it is created, and a failure leaves the scene not ready.
        RenderTexture* target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        target->Reset();
        target->SetWidth(320);
        target->SetHeight(240);
        target->SetDepthFormat(kDepthFormat24);
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (!target->Create())
            return;
        Vezod::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        Transform* cameraTransform = static_cast<Transform*>(cameraObject->QueryComponentTransform());
        cameraTransform->SetPosition(Vector3f(0, 12, -16));
        // A pitch of 36 degrees. From a height of 12 the view axis meets the floor about 16.5
        // units ahead, close to the middle of the grid as the camera stands 16 back.
        cameraTransform->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 5.0f));
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        camera->SetRenderingPath(kRenderPathForward);
        camera->SetFar(80.0f);
        camera->SetTargetTexture(target);
        // Runs after all the objects are placed, so that the renderers are brought up to date with
        // their final transforms.
        Renderer::UpdateAllRenderersInternal(true);
        ready = true;
    }

    // Installs new quality settings with a single level. It has to run before Prepare, so that the
    // header is made for the wanted number of cascades.
    void UseCascades(int cascades)
    {
        QualitySettings* quality =
            static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        quality->Reset();
        QualitySettings::StoredFields fields = quality->GetStoredFields();
        fields.levels.assign(1, QualitySettings::QualitySetting());
        fields.levels[0].shadows = 1;
        fields.levels[0].shadowDistance = 50.0f;
        fields.levels[0].shadowProjection = 1;
        fields.levels[0].shadowCascades = cascades;
        // High: a 1024-texel sun map for this view.
        fields.levels[0].shadowResolution = 2;
        // The list holds just one level, so 0 is the only valid index.
        fields.currentQuality = 0;
        quality->SetStoredFields(std::move(fields));
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    }

    // Culls and prepares the map of one light; null when it gets none.
    ShadowMapJobHeader* Prepare(const Light* light, CullResults& results)
    {
        camera->Cull(results);
        // Culling may still be running in jobs, so the light lists are read only after this wait.
        SyncFenceCullResults(results);
        for (const ShadowedLight& shadowed : results.shadowedLights)
        {
            // A shadowed light holds an index into the active lights, and the light itself is
            // found through that.
            const ActiveLight& active = results.activeLights.lights[shadowed.lightIndex];
            if (active.light != light)
                continue;
            ShadowMapJobHeader* header = PrepareShadowMaps(results, active, receivers);
            // Waits for the first preparation, so the caller can read the header and run the job
            // on it again without two runs writing to it at once.
            if (header != nullptr)
                CompleteFenceInternal(header->prepareFence);
            return header;
        }
        return nullptr;
    }
};

// Built by the first benchmark that asks, ahead of its timed loop, and kept for the rest of the
// run.
ShadowScene& GetShadowScene()
{
    static ShadowScene s_Scene;
    return s_Scene;
}

// Arg: 1, 2 or 4 sun cascades; 10 the spot light; 20 the point light.
void BM_PrepareShadowMapsJob(benchmark::State& state)
{
    ShadowScene& scene = GetShadowScene();
    if (!scene.ready)
    {
        state.SkipWithError("no legacy GL device or scene");
        return;
    }
    const int arg = static_cast<int>(state.range(0));
    scene.UseCascades(arg < 10 ? arg : 1);
    // Arguments below 10 are cascade counts for the sun, light 0. Above that the tens pick the
    // light: 10 gives light 1, the spot, and 20 gives light 2, the point light.
    const Light* light = scene.lights[arg < 10 ? 0 : arg / 10];
    CullResults results;
    ShadowMapJobHeader* header = scene.Prepare(light, results);
    if (header == nullptr)
    {
        state.SkipWithError("the light got no shadow map");
        return;
    }
    for (auto _ : state)
    {
        // The job fills these from empty.
        header->casters.clear();
        // Left filled, the lists would carry the casters of earlier iterations into the next run
        // and the bounds could never shrink.
        header->casterParts.clear();
        header->casterBounds = MinMaxAABB();
        // Called directly on this thread, so the time holds the job's own work without scheduling,
        // and without the culling done in Prepare.
        PrepareShadowMapsJob(header);
        benchmark::DoNotOptimize(header->worldToShadow[0]);
    }
    state.counters["casters"] = static_cast<double>(header->casters.size());
    // Only a directional light has cascades to report; the others show 0.
    state.counters["cascades"] = header->lightType == kLightDirectional ? header->cascadeCount : 0;
    state.counters["map width"] = header->shadowMapWidth;
    // The counters above read from the header, so it is released after them.
    ReleaseShadowMapJobHeader(header);
    // Takes away the settings installed by UseCascades, so they do not carry over into the next
    // benchmark.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
}
BENCHMARK(BM_PrepareShadowMapsJob)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// One cascade: the sun's single-cascade map drawn (clear, sorted casters,
// batched draws), the GPU finished, the map handed back to the pool.
void BM_RenderOneCascade(benchmark::State& state)
{
    ShadowScene& scene = GetShadowScene();
    if (!scene.ready)
    {
        state.SkipWithError("no legacy GL device or scene");
        return;
    }
    scene.UseCascades(1);
    CullResults results;
    ShadowMapJobHeader* header = scene.Prepare(scene.lights[0], results);
    if (header == nullptr)
    {
        state.SkipWithError("the sun got no shadow map");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    dynamic_array<ShadowMapRecord> maps;
    for (auto _ : state)
    {
        // Emptied each time, so after the loop it describes the last map alone.
        maps.clear();
        g_ShadowMapLog = &maps;
        device.BeginFrame();
        RenderTexture* map = RenderShadowMaps(header, *Rizuzev::g_SharedPassContext);
        device.EndFrame();
        // Drawing only hands commands to the GPU; waiting here brings their execution into the
        // measured time.
        device.FinishRendering();
        // The log is a global pointer to a local array, so it is cleared right after the drawing
        // and before any way out of the loop.
        g_ShadowMapLog = nullptr;
        if (map == nullptr)
        {
            state.SkipWithError("the map was not drawn");
            // Leaves the loop but not the function, so the header and the settings are still
            // released below.
            break;
        }
        // Returned in each iteration so that the pool can hand the buffer out again; otherwise
        // every iteration would hold on to one more map.
        GetRenderBufferManagerPtr()->ReleaseTempBuffer(map);
        // The map belongs to the pool again, so the header must not keep a pointer to it into the
        // next iteration or its own release.
        header->shadowMap = nullptr;
    }
    // The log can be empty when nothing was drawn, and then there is no first record to read.
    if (!maps.empty())
    {
        state.counters["parts drawn"] = maps[0].drawnParts;
        state.counters["map width"] = maps[0].width;
    }
    ReleaseShadowMapJobHeader(header);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
}
// Measured in wall time, since CPU time would leave out the part spent waiting for the GPU.
BENCHMARK(BM_RenderOneCascade)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
