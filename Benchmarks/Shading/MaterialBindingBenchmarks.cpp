// Material.SetFloat called from a script through the binding, against the
// native Material::SetFloat with the same name and values, on materials made
// from one shader text on the GL core device (Mesa). Every managed loop runs
// many calls per runtime invoke, so the invoke's own cost stays out.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Tools/ComputeRun/ComputeFixture.h"

namespace
{
// Both rows make this many SetFloat calls per iteration and report them as items, so their
// per-item rates compare directly. On the managed side one invoke is spread over 1000 calls.
constexpr int kCallsPerInvoke = 1000;

const char* const kShaderText =
    "Shader \"Bench/MaterialBinding\" { Properties { _Glossiness (\"Gloss\", Float) = 0.5 _Color (\"Colour\", Color) = (1, 1, 1, 1) } "
    "SubShader { Pass { Program \"vp\" { SubProgram \"glcore \" { Vector 0 [_Color] \"!!GL4x\n#version 410\n#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 color;\n"
    "uniform vec4 _Color;\nuniform float _Glossiness;\nvoid main() { color = _Color * _Glossiness; }\n#endif\n\" } } "
    "Program \"fp\" { SubProgram \"glcore \" { \"!!GL4x\" } } } } Fallback Off }";

// Holds the script class and the native material for both rows. The constructor works in order:
// device, scripting runtime, native material, then the script's own material. If the device does
// not start, it returns early with ready false and both pointers null.
struct MaterialBindingWorld
{
    MonoClass* bindings = nullptr;
    Vezod::Material* native = nullptr;
    bool ready = false;

    MaterialBindingWorld()
    {
        if (!computefixture::StartGLCoreDevice())
            return;
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchMaterialBindings.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        bindings = manager->GetMonoClassWithAssemblyName("MaterialBindings", "Bench", "BenchMaterialBindings.dll");
        native = Vezod::Material::CreateMaterialFromString(kShaderText, 0);
        // The order of the tests matters: Call looks its method up in bindings, so it may run only
        // once that is known not to be null. The script gets the same shader text as a managed
        // string and must answer 1.
        ready = bindings != nullptr && native != nullptr && native->GetPropertySheet() != nullptr &&
                Call("MakeMaterial", reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), kShaderText))) == 1;
    }

    // Finds a two-parameter method by name on each call and invokes it without an instance, so the
    // script methods must be static and return an int. A missing method, a managed exception or a
    // null result all come back as -1.
    int Call(const char* method, MonoObject* argument)
    {
        MonoMethod* target = mono_class_get_method_from_name(bindings, method, 2);
        if (target == nullptr)
            return -1;
        // Mono takes reference arguments as the object pointer itself, which is why the count is
        // passed boxed. The second argument is always null.
        void* args[2] = {argument, nullptr};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(target, nullptr, args, &exception);
        return exception == nullptr && result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
    }
};

MaterialBindingWorld& World()
{
    // Made on first use and never deleted, so no destructor runs at exit.
    static MaterialBindingWorld* world = new MaterialBindingWorld();
    return *world;
}

void BM_MaterialSetFloatThroughTheBinding(benchmark::State& state)
{
    MaterialBindingWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("no GL core device, or the script's material was not made");
        return;
    }
    int count = kCallsPerInvoke;
    // Boxed once outside the loop; each iteration then costs one method lookup and one invoke on
    // top of the calls themselves.
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_int32_class(), &count);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Call("SetFloats", boxed));
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_MaterialSetFloatThroughTheBinding)->Unit(benchmark::kMicrosecond);

void BM_MaterialSetFloatNativeAnchor(benchmark::State& state)
{
    MaterialBindingWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("no GL core device, or the native material was not made");
        return;
    }
    Rizuzev::FastPropertyName gloss;
    // The name is initialised once, so the native loop times SetFloat without turning the string
    // into a property name again.
    gloss.Init("_Glossiness");
    for (auto _ : state)
    {
        // The value runs from 0 to 0.999 in steps of 0.001, so each call stores something
        // different from the one before.
        for (int i = 0; i < kCallsPerInvoke; ++i)
            world.native->SetFloat(gloss, i * 0.001f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_MaterialSetFloatNativeAnchor)->Unit(benchmark::kMicrosecond);
}  // namespace
