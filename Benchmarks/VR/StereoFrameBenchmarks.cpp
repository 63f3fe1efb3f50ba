// A stereo frame of 1,000 cubes through the headset device (the substitute
// plug-in, eyes of 640 x 480: one cull from the culling eye, then each eye
// rendered into its eye texture, and the frame submitted) beside its anchor:
// the same camera rendered twice without VR into a target of the eye size,
// once from each eye's position. GL core device on Mesa off screen; both end
// with the GPU finished.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/FileSystem.h"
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
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/VR/OVRPlugin.h"
#include "Runtime/VR/VRDeviceOculus.h"
#include "Runtime/VR/VRModule.h"
#include "Benchmarks/Support/LitCubeScene.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
const int kEyeWidth = 640, kEyeHeight = 480;

struct StereoScene
{
    bool ready = false;
    Camera* camera = nullptr;
    Transform* cameraTransform = nullptr;
    RenderTexture* target = nullptr;
    VRDeviceOculus* device = nullptr;

    StereoScene()
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
        if (!StartOffscreenCoreDevice())
            return;
        LitCubes cubes;
        if (!MakeLitCubes(VEZOD_DEMO_SHADERS, cubes))
            return;

        // 10 x 10 x 10 cubes one unit apart, all in view.
        for (int i = 0; i < 1000; ++i)
        {
            const Vector3f position(float(i % 10) - 4.5f, float(i / 10 % 10) - 4.5f, float(i / 100) - 4.5f);
            const int which = i % 2;
            AddLitCube(cubes, position, which);
        }
        const Quaternionf lightRotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), 30.0f * kDeg2Rad) * AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad);
        Vezod::GameObject* lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
        static_cast<Transform*>(lightObject->QueryComponentTransform())
            ->SetLocalRotation(lightRotation);
        Light* light = static_cast<Light*>(lightObject->QueryComponentImplementation(kLightClassID));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1.0f, 0.9f, 0.7f, 1));
        light->SetIntensity(0.9f);
        light->AwakeFromLoad(kDefaultAwakeFromLoad);


        target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        target->Reset();
        target->SetWidth(kEyeWidth);
        target->SetHeight(kEyeHeight);
        target->SetDepthFormat(kDepthFormat24);
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (!target->Create())
            return;
        Vezod::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        cameraTransform = static_cast<Transform*>(cameraObject->QueryComponentTransform());
        cameraTransform->SetPosition(Vector3f(0, 0, -16));
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetRenderingPath(kRenderPathForward);
        Renderer::UpdateAllRenderersInternal(true);
        ready = true;
    }

    // The headset, made once the mono frames are measured: while it is active
    // every on-screen camera renders in stereo. Its plug-in is loaded from a
    // bundle's Contents/Plugins, as the player loads it.
    bool StartHeadset()
    {
        if (device != nullptr)
            return true;
        char pattern[] = "/tmp/vezod-stereo-bench-XXXXXX";
        const char* root = mkdtemp(pattern);
        if (root == nullptr)
            return false;
        const std::string plugins = std::string(root) + "/Game.app/Contents/Plugins";
        if (system(("mkdir -p '" + plugins + "'").c_str()) != 0)
            return false;
        {
            std::ifstream in(VEZOD_OVRPLUGIN_SUBSTITUTE, std::ios::binary);
            std::ofstream out(plugins + "/libOVRPlugin.so", std::ios::binary);
            out << in.rdbuf();
            if (!in.good() || !out.good())
                return false;
        }
        SetApplicationPath(std::string(root) + "/Game.app");
        setenv("OVRSUB_EYE_TEXTURE_SIZE", "640x480", 1);
        InitializeVRModule();
        SetIsWorldPlaying(true);
        CreateVRModule(kVRDeviceOculus);
        device = dynamic_cast<VRDeviceOculus*>(GetVRDevice());
        if (device == nullptr)
            return false;
        device->EnterPlayMode();
        return device->GetActive() && camera->GetStereoEnabled();
    }
};

StereoScene& GetScene()
{
    static StereoScene s_Scene;
    return s_Scene;
}

// Anchor: the camera without VR, rendered into a target of the eye size from
// each eye's place (the substitute's eyes stand 32 mm either side).
void BM_TwoMonoRenders1000Cubes(benchmark::State& state)
{
    StereoScene& scene = GetScene();
    if (!scene.ready || scene.device != nullptr)
    {
        state.SkipWithError("no GL core device or scene, or the headset is on already");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    scene.camera->SetTargetTexture(scene.target);
    dynamic_array<ForwardDrawRecord> draws;
    for (auto _ : state)
    {
        draws.clear();
        g_ForwardDrawLog = &draws;
        device.BeginFrame();
        for (float x : {-0.032f, 0.032f})
        {
            scene.cameraTransform->SetPosition(Vector3f(x, 0, -16));
            GetPlayerGraphicsServices().RenderOffscreenCameras();
        }
        device.EndFrame();
        device.FinishRendering();
        g_ForwardDrawLog = nullptr;
    }
    state.counters["cubes drawn"] = static_cast<double>(draws.size());
    scene.cameraTransform->SetPosition(Vector3f(0, 0, -16));
    scene.camera->SetTargetTexture(nullptr);
}
BENCHMARK(BM_TwoMonoRenders1000Cubes)->Unit(benchmark::kMillisecond);

// The stereo frame: the headset's frame around the on-screen camera, which
// culls once and renders both eyes into the eye textures.
void BM_StereoFrame1000Cubes(benchmark::State& state)
{
    StereoScene& scene = GetScene();
    if (!scene.ready || !scene.StartHeadset())
    {
        state.SkipWithError("no GL core device, scene or headset");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    dynamic_array<ForwardDrawRecord> draws;
    for (auto _ : state)
    {
        draws.clear();
        g_ForwardDrawLog = &draws;
        device.BeginFrame();
        scene.device->BeginFrame();
        scene.device->Update();
        GetPlayerGraphicsServices().RenderCameras();
        scene.device->EndFrame();
        device.EndFrame();
        device.FinishRendering();
        g_ForwardDrawLog = nullptr;
    }
    state.counters["cubes drawn"] = static_cast<double>(draws.size());
    state.counters["eye textures"] = static_cast<double>(scene.device->GetEyeTextures().size());
}
BENCHMARK(BM_StereoFrame1000Cubes)->Unit(benchmark::kMillisecond);
}  // namespace
