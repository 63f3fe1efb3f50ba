#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
struct BenchmarkColorSpace : ColorSpaceSource
{
    int space = kGammaColorSpace;
    int GetDesiredColorSpace() const override { return space; }
    bool DeviceHasSRGBReadWrite() const override { return true; }
};
BenchmarkColorSpace s_ColorSpace;

// One scene's worth of state: classes, a recording device with the built-in
// textures, active render settings and one light on an active game object.
struct LightScene
{
    std::unique_ptr<RecordingGfxDevice> device;
    RenderSettings* settings = nullptr;
    Vezod::GameObject* gameObject = nullptr;
    Light* light = nullptr;

    LightScene(LightType type, bool linear)
    {
        static bool s_Ready = false;
        if (!s_Ready)
        {
            s_Ready = true;
            RegisterAllClasses();
            Object::InitializeAllClasses();
            Vezod::GameObject::InitializeMessageIdentifiers();
            RenderSettings::InitializeClass();
            Light::InitializeClass();
            Vezod::GameObject::InitializeMessageHandlers();
            Rizuzev::ShaderPassContextStaticInitialize();
        }
        RecordingGfxDevice::Options options;
        options.logCalls = false;
        device.reset(new RecordingGfxDevice(options));
        SetGfxDevice(device.get());
        builtintex::GenerateBuiltinTextures();
        s_ColorSpace.space = linear ? kLinearColorSpace : kGammaColorSpace;
        SetColorSpaceSource(&s_ColorSpace);
        settings = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        gameObject = CreateGameObject("Light", "Transform", "Light", nullptr);
        light = static_cast<Light*>(gameObject->QueryComponentImplementation(kLightClassID));
        light->SetType(type);
        light->SetColor(ColorRGBAf(0.9f, 0.7f, 0.5f, 1.0f));
    }
    ~LightScene()
    {
        DestroyGameObjectHierarchy(*gameObject);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        DestroySingleObject(settings);
        ClearColorSpaceSource(&s_ColorSpace);
        SetGfxDevice(nullptr);
    }
};

// Precalc of one light: arguments light type (0 spot, 1 directional, 2 point)
// and colour space (0 gamma, 1 linear).
void BM_Precalc(benchmark::State& state)
{
    LightScene scene(static_cast<LightType>(state.range(0)), state.range(1) != 0);
    float angle = 30.0f;
    for (auto _ : state)
    {
        // A new angle each time, so nothing the call computes can be kept.
        angle = angle > 170.0f ? 30.0f : angle + 0.25f;
        scene.light->SetSpotAngle(angle);
        scene.light->Precalc();
        benchmark::DoNotOptimize(scene.light->GetCotanHalfSpotAngle());
    }
    state.SetLabel(state.range(1) != 0 ? "linear" : "gamma");
}
BENCHMARK(BM_Precalc)->ArgsProduct({{0, 1, 2}, {0, 1}});

// The floor: the colour and cone arithmetic of Precalc alone (the three curve
// evaluations of a linear project included), without the texture, keyword,
// halo and flare set-ups.
void BM_PrecalcArithmeticAnchor(benchmark::State& state)
{
    const bool linear = state.range(0) != 0;
    ColorRGBAf color(0.9f, 0.7f, 0.5f, 1.0f);
    float intensity = 1.0f;
    float angle = 30.0f;
    for (auto _ : state)
    {
        angle = angle > 170.0f ? 30.0f : angle + 0.25f;
        benchmark::DoNotOptimize(intensity);
        ColorRGBAf final = color * intensity;
        if (linear)
            final = ColorRGBAf(GammaToLinearSpace(final.r), GammaToLinearSpace(final.g), GammaToLinearSpace(final.b), final.a);
        const float h = angle * 0.5f / 360.0f * 2.0f * 3.1415927f;
        const float cotan = std::cos(h) / std::sin(h);
        const float invCos = 1.0f / std::cos(h);
        benchmark::DoNotOptimize(final);
        benchmark::DoNotOptimize(cotan);
        benchmark::DoNotOptimize(invCos);
    }
    state.SetLabel(linear ? "linear" : "gamma");
}
BENCHMARK(BM_PrecalcArithmeticAnchor)->Arg(0)->Arg(1);

// The render settings' fog write (built-in vectors, fog mode, keywords) per call.
void BM_ApplyFogParams(benchmark::State& state)
{
    LightScene scene(kLightPoint, false);
    scene.settings->SetUseFog(true);
    scene.settings->SetFogMode(RenderSettings::kFogLinear);
    for (auto _ : state)
        scene.settings->ApplyFogParams();
}
BENCHMARK(BM_ApplyFogParams);
}  // namespace
