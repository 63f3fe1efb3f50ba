// The forward frame of 1,000 cubes on the GL core device on Mesa off screen,
// beside its anchor in the same run: the reference renderer of plain GL and
// GLM matrices drawing the same 1,000 boxes with the same GLSL into a target of
// the same size. Both end with the GPU finished (glFinish), so the figures are
// whole frames: culling, queues, sort, state set-up and draws on the engine's
// side, uniforms and draws on the raw side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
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
#include "Tests/RenderLoops/Support/RawGLBoxes.h"
#include "Benchmarks/Support/LitCubeScene.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
const int kWidth = 320, kHeight = 240;

struct CubeFrame
{
    bool ready = false;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    rawgl::BoxScene scene;
    rawgl::BoxRenderer reference;
    bool referenceReady = false;

    CubeFrame()
    {
        if (!StartOffscreenCoreDevice())
            return;
        LitCubes cubes;
        if (!MakeLitCubes(VEZOD_DEMO_SHADERS, cubes))
            return;
        const ColorRGBAf* tints = cubes.tints;

        // 10 x 10 x 10 cubes one unit apart, all in view.
        scene.width = kWidth;
        scene.height = kHeight;
        scene.boxSize = 0.5f;
        scene.cameraPosition = glm::vec3(0, 0, -16);
        for (int i = 0; i < 1000; ++i)
        {
            const glm::vec3 position(float(i % 10) - 4.5f, float(i / 10 % 10) - 4.5f, float(i / 100) - 4.5f);
            const int which = i % 2;
            scene.boxes.push_back({position, glm::vec4(tints[which].r, tints[which].g, tints[which].b, 1)});
            AddLitCube(cubes, Vector3f(position.x, position.y, position.z), which);
        }
        scene.lightRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0));
        scene.lightColor = glm::vec3(0.9f, 0.81f, 0.63f);
        Vezod::GameObject* lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
        static_cast<Transform*>(lightObject->QueryComponentTransform())
            ->SetLocalRotation(Quaternionf(scene.lightRotation.x, scene.lightRotation.y, scene.lightRotation.z, scene.lightRotation.w));
        Light* light = static_cast<Light*>(lightObject->QueryComponentImplementation(kLightClassID));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1.0f, 0.9f, 0.7f, 1));
        light->SetIntensity(0.9f);
        light->AwakeFromLoad(kDefaultAwakeFromLoad);

        target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        target->Reset();
        target->SetWidth(kWidth);
        target->SetHeight(kHeight);
        target->SetDepthFormat(kDepthFormat24);
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (!target->Create())
            return;
        Vezod::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        static_cast<Transform*>(cameraObject->QueryComponentTransform())->SetPosition(Vector3f(0, 0, -16));
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetRenderingPath(kRenderPathForward);
        camera->SetTargetTexture(target);
        Renderer::UpdateAllRenderersInternal(true);
        ready = true;
        std::string error;
        referenceReady = reference.Init(rawgl::FirstCoreProgram(cubes.shaderText), kWidth, kHeight, error);
    }
};

CubeFrame& GetCubeFrame()
{
    static CubeFrame s_Frame;
    return s_Frame;
}

void BM_ForwardFrame1000Cubes(benchmark::State& state)
{
    CubeFrame& frame = GetCubeFrame();
    if (!frame.ready)
    {
        state.SkipWithError("no GL core device or scene");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    dynamic_array<ForwardDrawRecord> draws;
    for (auto _ : state)
    {
        draws.clear();
        g_ForwardDrawLog = &draws;
        device.BeginFrame();
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        device.EndFrame();
        device.FinishRendering();
        g_ForwardDrawLog = nullptr;
    }
    state.counters["cubes drawn"] = static_cast<double>(draws.size());
}
BENCHMARK(BM_ForwardFrame1000Cubes)->Unit(benchmark::kMillisecond);

// Anchor: the raw program's frame of the same boxes.
void BM_RawGLFrame1000Cubes(benchmark::State& state)
{
    CubeFrame& frame = GetCubeFrame();
    if (!frame.referenceReady)
    {
        state.SkipWithError("no reference context");
        return;
    }
    for (auto _ : state)
        frame.reference.Draw(frame.scene);
    state.counters["cubes drawn"] = static_cast<double>(frame.scene.boxes.size());
}
BENCHMARK(BM_RawGLFrame1000Cubes)->Unit(benchmark::kMillisecond);
}  // namespace
