/*
 * Times reflection probe lookup, the ambient probe bake, the rendering of one probe face and the
 * cube map convolution, the first three beside a plainer anchor. The scenes are function-local
 * statics, built by the first benchmark that asks for them and kept until exit, so their setup
 * stays out of the timed loops. The lookup rows need only the registered classes and the global
 * probe manager. The GPU rows all go through GetBakeScene, which creates the graphics device once;
 * its ready flag must be tested before the device is used, and a row whose setup failed reports an
 * error and is skipped.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapProcessing.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Environment/ProbeRenderer.h"
#include "Runtime/Environment/AmbientProbeBaker.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

// The arguments after the name are component names. A variadic function cannot count them, so each
// call must end the list with nullptr.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
void EnsureClasses()
{
    // ProbeScene and BakeScene both call this, and which comes first depends on the benchmarks
    // selected, so the flag lets the registration run only once.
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

// 64 probes on an 8 x 8 grid 10 apart, boxes of 14 (neighbours overlap), and
// 1,000 renderer boxes spread over the grid.
struct ProbeScene
{
    std::vector<AABB> renderers;
    ProbeScene()
    {
        EnsureClasses();
        for (int i = 0; i < 64; ++i)
        {
            Vezod::GameObject* owner = CreateGameObject("Probe", "Transform", nullptr);
            // Columns run along x and rows along z: probe 13 stands at x = 10 * 5 = 50, z = 10 * 1
            // = 10.
            QueryTransform(*owner)->SetPosition(Vector3f(10.0f * (i % 8), 0.0f, 10.0f * (i / 8)));
            std::string error;
            ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(*owner, kReflectionProbeClassID, nullptr, &error));
            probe->m_BoxSize = Vector3f(14, 14, 14);
            // A row holds eight probes, an even number, so importance alternates along x and is
            // equal along z: probes 1 and 9, both at x = 10, have importance 2. Overlapping
            // neighbours thus include both equal and unequal pairs.
            probe->m_Importance = 1 + i % 2;
        }
        // Comes after all the probes have their position, box and importance. It is not repeated
        // in the timed loops, which therefore measure the lookup alone.
        GetReflectionProbes().UpdateSampleData();
        // x climbs steadily from 0 to about 71, while z jumps about: box 100 has x = 7.1 and z =
        // (3700 % 1000) * 0.07 = 49. As 37 and 1000 share no factor, each of the 1,000 z steps is
        // used once, and the boxes cover the grid instead of lying on a line.
        for (int i = 0; i < 1000; ++i)
            renderers.push_back(AABB(Vector3f(0.071f * i * 1.0f, 0.5f, (i * 37 % 1000) * 0.07f), Vector3f(1.0f, 1.0f, 1.0f)));
    }
};

ProbeScene& GetProbeScene()
{
    static ProbeScene s_Scene;
    return s_Scene;
}

void BM_GetSample_1000Renderers64Probes(benchmark::State& state)
{
    ProbeScene& scene = GetProbeScene();
    const ReflectionProbes& probes = GetReflectionProbes();
    ReflectionSample sample;
    for (auto _ : state)
        for (const AABB& bounds : scene.renderers)
        {
            probes.GetSample(bounds, nullptr, kUsageBlendProbes, sample);
            benchmark::DoNotOptimize(sample.blendFactor);
        }
    // One item is one renderer box, here and in the anchor, so the two item rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GetSample_1000Renderers64Probes);

// The anchor: the same influences, summed, with no candidate list and no sort.
void BM_InfluenceLoop_1000Renderers64Probes(benchmark::State& state)
{
    // Needed for more than the renderer boxes: building the scene also fills the probe manager
    // that the next line reads.
    ProbeScene& scene = GetProbeScene();
    const dynamic_array<AABB>& boxes = GetReflectionProbes().GetRuntimeData().m_CubeBounds;
    for (auto _ : state)
        for (const AABB& bounds : scene.renderers)
        {
            float sum = 0.0f;
            for (const AABB& box : boxes)
            {
                const float w = CalculateProbeInfluence(bounds, box);
                // Boxes without a positive influence add nothing to the sum.
                if (w > 0.0f)
                    sum += w;
            }
            benchmark::DoNotOptimize(sum);
        }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_InfluenceLoop_1000Renderers64Probes);

// ---- The bake on the GL core device off screen ----

const int32_t s_BenchCore = kGfxRendererOpenGLCore;
// Offers a single graphics API, so device creation has no other one to fall back on. The pointer
// it hands out refers to a constant at namespace scope and stays valid after the call.
struct BenchCoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_BenchCore;
        *count = 1;
        return true;
    }
};
BenchCoreOnlyList s_BenchCoreOnlyList;

std::string FlatSkyShader()
{
    std::ostringstream s;
    s << "Shader \"Bench/Sky\" {\nSubShader {\n";
    // The six passes differ only in their red value, pass / 5: pass 3 writes 0.6. The first and
    // last are printed as 0 and 1 without a decimal point, which a GLSL vec4 constructor accepts.
    // Both stages sit in the "vp" text behind VERTEX and FRAGMENT, so the "fp" program is only a
    // stub.
    for (int pass = 0; pass < 6; ++pass)
        s << "Pass {\n Cull Off ZWrite Off\n Program \"vp\" {\n  SubProgram \"glcore \" {\n   Bind \"vertex\" Vertex\n   Matrix 0 [glstate_matrix_mvp]\n"
          << "   \"!!GL4x\n#version 410\n#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nin vec4 in_POSITION0;\nvoid main() { gl_Position = "
             "glstate_matrix_mvp * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4("
          << pass / 5.0f << ", 0.5, 1.0, 1.0); }\n#endif\n\"\n  }\n }\n Program \"fp\" {\n  SubProgram \"glcore \" { \"!!GL4x\" }\n }\n}\n";
    s << "}\nFallback Off\n}\n";
    return s.str();
}

struct BakeScene
{
    bool ready = false;
    Vezod::Material* material = nullptr;
    BakeScene()
    {
        EnsureClasses();
        // Batch mode, the player device, the API list and the threading mode are all set before
        // InitializeGfxDevice, since they are choices about the device it creates.
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_BenchCoreOnlyList);
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        if (!InitializeGfxDevice())
            return;
        // Follows device creation and comes before any GetTempBuffer call, which the read-back row
        // and FaceScene both make.
        RenderBufferManager::InitRenderBufferManager();
        const std::string text = FlatSkyShader();
        material = Vezod::Material::CreateMaterialFromString(text.c_str(), 0);
        // Also false when the device exists but the sky material could not be made.
        ready = material != nullptr;
    }
};

BakeScene& GetBakeScene()
{
    static BakeScene s_Scene;
    return s_Scene;
}

void BM_BakeAmbientProbe(benchmark::State& state)
{
    BakeScene& scene = GetBakeScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    SphericalHarmonicsL2 probe;
    for (auto _ : state)
    {
        AmbientProbeBaker::BakeAmbientProbe(scene.material, AmbientProbeBaker::kLinear, probe);
        benchmark::DoNotOptimize(probe.sh[0]);
    }
    // Placed after the loop, so finishing the outstanding work is not part of the measured time.
    GetGfxDevice()->FinishRendering();
}
BENCHMARK(BM_BakeAmbientProbe)->Unit(benchmark::kMillisecond);

// The anchor: the bake's six read-backs of a 128 x 128 half-float target alone.
void BM_SixFaceReadbacks(benchmark::State& state)
{
    BakeScene& scene = GetBakeScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(128, 128, kDepthFormat16, static_cast<RenderTextureFormat>(2), 0,
                                                                  static_cast<RenderTextureReadWrite>(0), 1);
    // The image holds full floats while the target holds half floats, so the widening is part of
    // the cost.
    Image image(128, 128, kTexFormatARGBFloat);
    device.BeginFrame();
    RenderTexture::SetActive(target);
    for (auto _ : state)
        for (int face = 0; face < 6; ++face)
        {
            // Clearing each time puts new GPU work in front of each read-back, so its small cost
            // is included in the row.
            device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            device.ReadbackImage(image, 0, 0, 128, 128, 0, 0);
            benchmark::DoNotOptimize(image.GetImageData()[0]);
        }
    // The target is made inactive before it goes back to the manager, so a released buffer is not
    // left as the active one.
    RenderTexture::SetActive(nullptr);
    device.EndFrame();
    GetRenderBufferManager().ReleaseTempBuffer(target);
}
BENCHMARK(BM_SixFaceReadbacks)->Unit(benchmark::kMillisecond);

// One face of a probe (its capture camera moved, set up and rendered into a
// cube face) against a plain camera render of the same view into a 2D target.
struct FaceScene
{
    bool ready = false;
    ReflectionProbe* probe = nullptr;
    ProbeRenderer* renderer = nullptr;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    FaceScene()
    {
        // Asking for the bake scene is what creates the device. On failure the pointers stay null
        // and ready stays false.
        if (!GetBakeScene().ready)
            return;
        Camera::InitializeClass();
        Vezod::GameObject* owner = CreateGameObject("FaceProbe", "Transform", nullptr);
        std::string error;
        probe = static_cast<ReflectionProbe*>(AddComponent(*owner, kReflectionProbeClassID, nullptr, &error));
        // The same 128 x 128 size and solid colour clear as the plain camera below, so the two
        // rows fill the same number of pixels and neither draws a sky.
        probe->m_Resolution = 128;
        probe->m_HDR = false;
        probe->m_ClearFlags = kClearSolidColor;
        renderer = GetReflectionProbes().AcquireRenderer(*probe);
        Vezod::GameObject* eye = CreateGameObject("FaceCamera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(eye->QueryComponentExactTypeImplementation(kCameraClassID));
        target = GetRenderBufferManager().GetTempBuffer(128, 128, kDepthFormat24, static_cast<RenderTextureFormat>(0), 0,
                                                        static_cast<RenderTextureReadWrite>(0), 1);
        camera->SetClearFlags(kClearSolidColor);
        // A 90 degree view with aspect 1 covers exactly one face of a cube, so the plain render
        // sees as wide a view as a probe face does.
        camera->SetFov(90.0f);
        camera->SetAspect(1.0f);
        camera->SetTargetTexture(target);
        camera->SetEnabled(false);
        ready = camera != nullptr && renderer != nullptr && target != nullptr;
    }
};

FaceScene& GetFaceScene()
{
    static FaceScene s_Scene;
    return s_Scene;
}

void BM_ProbeFace(benchmark::State& state)
{
    FaceScene& scene = GetFaceScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    for (auto _ : state)
        scene.renderer->Render(scene.probe, 1, false);
    GetGfxDevice()->FinishRendering();
}
BENCHMARK(BM_ProbeFace)->Unit(benchmark::kMicrosecond);

void BM_PlainCameraRender(benchmark::State& state)
{
    FaceScene& scene = GetFaceScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    for (auto _ : state)
        scene.camera->StandaloneRender(0, nullptr, std::string());
    GetGfxDevice()->FinishRendering();
}
BENCHMARK(BM_PlainCameraRender)->Unit(benchmark::kMicrosecond);
// The convolution of a cube target's whole mip chain (all six faces), per
// face size; reported, no anchor.
RenderTexture* MakeCubeTarget(int size)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(kTexDimCUBE);
    // The mip chain is asked for but its automatic generation is turned off on the next line, as
    // the convolution fills the levels itself.
    texture->SetMipMap(true);
    texture->SetGenerateMips(false);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Null when the target cannot be created, so callers must test the result. A target that is
    // returned belongs to the caller, which ends it with DestroySingleObject.
    return texture->Create() ? texture : nullptr;
}

// The cube passes' hidden shaders, as the built-in resources hold them, found
// through the name map.
bool InstallCubeShaders()
{
    // Becomes true only after all three shaders are in the map, so a failed attempt is tried again
    // by the next size's run.
    static bool s_Installed = false;
    if (s_Installed)
        return true;
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
    {
        mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    }
    for (const char* file : {"CubeBlend.shader", "CubeCopy.shader", "CubeBlur.shader"})
    {
        std::ifstream in(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text.str(), false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        // Reading through rdbuf leaves the state of in alone, so the failure set by a file that
        // did not open is still seen here.
        if (!in || !shader->IsSupported())
            return false;
        mapper->AddShader(*shader);
    }
    s_Installed = true;
    return true;
}

void BM_CubeConvolution(benchmark::State& state)
{
    // The order matters: the shaders are loaded and tested for support only once a device exists.
    if (!GetBakeScene().ready || !InstallCubeShaders())
    {
        state.SkipWithError("no GL core device or cube shaders");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    RenderTexture* p = MakeCubeTarget(size);
    RenderTexture* s = MakeCubeTarget(size);
    if (p == nullptr || s == nullptr)
    {
        state.SkipWithError("cube targets not created");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    // One untimed call first, to catch a negative result and to take any first-use cost out of the
    // measurement. After SkipWithError the loop below runs zero times, so control still reaches
    // EndFrame and both targets are destroyed.
    if (CubemapGPUConvolution(p, s, false, 63, 0, 0xFFFFFFFFu, true) < 0)
        state.SkipWithError("the convolution refused its targets");
    for (auto _ : state)
        benchmark::DoNotOptimize(CubemapGPUConvolution(p, s, false, 63, 0, 0xFFFFFFFFu, true));
    device.EndFrame();
    GetGfxDevice()->FinishRendering();
    DestroySingleObject(p);
    DestroySingleObject(s);
}
// Each size has a full chain below it: 128 goes 128, 64, 32 and so on down to 1, which is 8
// levels. Going from 128 to 256 makes about four times as many texels.
BENCHMARK(BM_CubeConvolution)->Arg(16)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
}  // namespace
