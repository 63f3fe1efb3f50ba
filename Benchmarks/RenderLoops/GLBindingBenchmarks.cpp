// GL.Vertex3 per call from a script (mcs-compiled, through the binding and the
// device's immediate mode) against the device's ImmediateVertex called from
// native code for the same vertices, on the legacy GL device off screen.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"

namespace
{
// Starts the scripting runtime and the GL device once, then sends equal numbers of immediate-mode
// vertices from a managed method and from a native loop. World() holds the shared state, and its
// constructor leaves a frame open in which both benchmarks draw. The count must stay a multiple of
// 4, as the native side draws quads: 4,000 vertices make 1,000 of them. Both report vertices as
// items, so their rates compare directly.
constexpr int kVerticesPerInvoke = 4000;

struct LegacyRendererList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        static const int32_t s_Renderer = kGfxRendererOpenGL;
        *apis = &s_Renderer;
        *count = 1;
        return true;
    }
};
LegacyRendererList s_LegacyRendererList;

struct GLBindingWorld
{
    MonoClass* calls = nullptr;
    bool device = false;

    GLBindingWorld()
    {
        // The runtime comes up before the device, and the manager is put in the context before the
        // class lookup.
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchGLBindings.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        calls = manager->GetMonoClassWithAssemblyName("GLCalls", "Bench", "BenchGLBindings.dll");
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_LegacyRendererList);
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        device = InitializeGfxDevice();
        if (device)
            GetGfxDevice()->BeginFrame();
    }

    bool Call(int count)
    {
        // The lookup matches the name and a parameter count of 2; a missing class or method makes
        // the call return false.
        MonoMethod* target = calls != nullptr ? mono_class_get_method_from_name(calls, "Vertices", 2) : nullptr;
        if (target == nullptr)
            return false;
        int unused = 0;
        // Mono takes value-type arguments as pointers to their storage, so both integers must live
        // until the invoke returns.
        void* args[2] = {&count, &unused};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(target, nullptr, args, &exception);
        // A managed exception does not unwind into native code; it arrives through this pointer.
        return exception == nullptr;
    }
};

GLBindingWorld& World()
{
    static GLBindingWorld* world = new GLBindingWorld();
    return *world;
}

void BM_ScriptGLVertex3(benchmark::State& state)
{
    GLBindingWorld& world = World();
    // One quad as a trial run, which also has the method compiled before the timing starts. It is
    // not attempted without a device.
    if (!world.device || !world.Call(4))
    {
        state.SkipWithError("no GL device or the managed loop failed");
        return;
    }
    for (auto _ : state)
        world.Call(kVerticesPerInvoke);
    state.SetItemsProcessed(state.iterations() * kVerticesPerInvoke);
}
BENCHMARK(BM_ScriptGLVertex3)->Unit(benchmark::kMicrosecond);

// The anchor: the same quads through the device's immediate mode.
void BM_DeviceImmediateVertexAnchor(benchmark::State& state)
{
    GLBindingWorld& world = World();
    if (!world.device)
    {
        state.SkipWithError("no GL device");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    for (auto _ : state)
    {
        device.ImmediateBegin(kPrimitiveQuads, nullptr);
        // The low six bits give the column and the next six the row: vertex 200 lands at (8, 3).
        for (int i = 0; i < kVerticesPerInvoke; ++i)
            device.ImmediateVertex(float(i & 63), float((i >> 6) & 63), 0.0f);
        device.ImmediateEnd();
    }
    state.SetItemsProcessed(state.iterations() * kVerticesPerInvoke);
}
BENCHMARK(BM_DeviceImmediateVertexAnchor)->Unit(benchmark::kMicrosecond);
}  // namespace
