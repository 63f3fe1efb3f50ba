// Calls across the managed boundary, invocation overhead, string conversion and
// assembly reloads, each beside its anchor.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace
{
// Large enough that the one invocation which enters the loop adds little to the cost of each call
// inside it.
constexpr int kCallsPerLoop = 100000;

int Add(int a, int b)
{
    return a + b;
}

bool Quiet(LogType, const char*, va_list)
{
    return false;
}

// The state the benchmarks in this file share. Construction runs in dependency order: file system
// and classes, then the folders, then Mono, then the internal calls, and last the manager that
// loads the assemblies, from which the class holding the benchmark methods is looked up.
struct ScriptingBenchmarkRuntime
{
    MonoManager* manager = nullptr;
    MonoClass* native = nullptr;

    ScriptingBenchmarkRuntime()
    {
        std::string folder = VEZOD_SCRIPTING_BENCHMARK_FOLDER;
        FileSystem::Start();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        SetApplicationPath(folder + "/Bundle");
        File::SetCurrentDirectory(folder + "/Data");
        SetLogEntryHandler(Quiet);
        InitializeMonoFromMain({folder + "/Data/Managed"}, folder + "/Data/Managed/etc", 0, nullptr);
        // Both managed names bind to the same native Add, so the raw and wrapped loops compare the
        // way a call is registered, not the work it does.
        RegisterInternalCall("Bench.Native::RawAdd", reinterpret_cast<const void*>(&Add));
        // The anchor: the registration every call goes through a GC-safe transition for.
        mono_add_internal_call("Bench.Native::WrappedAdd", reinterpret_cast<const void*>(&Add));
        manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->SetAssemblyNames({"VezodEngine.dll", "", "BenchCalls.dll"});
        manager->ReloadAssembly();
        SetLogEntryHandler(nullptr);
        native = manager->GetMonoClassWithAssemblyName("Native", "Bench", "BenchCalls.dll");
    }

    // A parameter count of -1 matches any signature, so lookup is by name alone and an overloaded
    // name would be ambiguous.
    MonoMethod* Method(const char* name) { return mono_class_get_method_from_name(native, name, -1); }
};

ScriptingBenchmarkRuntime& Runtime()
{
    // Built by the first benchmark that asks and reused by the later ones, so its start-up cost is
    // paid once. It is never deleted, which keeps Mono and the manager usable until the process
    // ends.
    static ScriptingBenchmarkRuntime* runtime = new ScriptingBenchmarkRuntime();
    return *runtime;
}

// Each iteration is one invocation of a managed loop that is passed the call count. The inverted
// rate divides elapsed time by all calls: 10 iterations taking 5 ms in total are 1,000,000 calls,
// so per_call shows 5 ns.
void RunLoop(benchmark::State& state, const char* loopName)
{
    MonoMethod* loop = Runtime().Method(loopName);
    int count = kCallsPerLoop;
    void* arguments[1] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    // Seconds per call (printed with an SI prefix, n for nanoseconds).
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerLoop, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InternalCallRaw(benchmark::State& state)
{
    RunLoop(state, "LoopRaw");
}
BENCHMARK(BM_InternalCallRaw)->Unit(benchmark::kMillisecond);

void BM_InternalCallWrapped_Anchor(benchmark::State& state)
{
    RunLoop(state, "LoopWrapped");
}
BENCHMARK(BM_InternalCallWrapped_Anchor)->Unit(benchmark::kMillisecond);

void BM_PlatformCall_Anchor(benchmark::State& state)
{
    RunLoop(state, "LoopPlatform");
}
BENCHMARK(BM_PlatformCall_Anchor)->Unit(benchmark::kMillisecond);

void BM_ScriptingInvocationNoArguments(benchmark::State& state)
{
    // Looked up and converted before the loop, so only building the invocation and invoking it are
    // timed.
    ScriptingMethodMono method = scripting_produce_method_from_backend(Runtime().Method("Empty"));
    for (auto _ : state)
    {
        ScriptingInvocation invocation(method);
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(invocation.Invoke(&exception));
    }
}
BENCHMARK(BM_ScriptingInvocationNoArguments);

void BM_MonoRuntimeInvokeNoArguments_Anchor(benchmark::State& state)
{
    MonoMethod* method = Runtime().Method("Empty");
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, nullptr, &exception));
    }
}
BENCHMARK(BM_MonoRuntimeInvokeNoArguments_Anchor);

void BM_ScriptingInvocationThreeArguments(benchmark::State& state)
{
    ScriptingMethodMono method = scripting_produce_method_from_backend(Runtime().Method("WithArguments"));
    for (auto _ : state)
    {
        // Built anew each time because the arguments are added to the invocation itself; filling
        // them in is part of the measured cost.
        ScriptingInvocation invocation(method);
        invocation.arguments.AddInt(3);
        invocation.arguments.AddFloat(0.5f);
        invocation.arguments.AddString("name");
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(invocation.Invoke(&exception));
    }
}
BENCHMARK(BM_ScriptingInvocationThreeArguments);

void BM_MonoRuntimeInvokeThreeArguments_Anchor(benchmark::State& state)
{
    MonoMethod* method = Runtime().Method("WithArguments");
    for (auto _ : state)
    {
        int a = 3;
        float b = 0.5f;
        // The integers and floats go in by address, the string as an object. The string is
        // allocated in every iteration, so its allocation is timed too.
        void* arguments[3] = {&a, &b, mono_string_new(mono_domain_get(), "name")};
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
    }
}
BENCHMARK(BM_MonoRuntimeInvokeThreeArguments_Anchor);

// Strings of the benchmark's length: short ASCII names and paths take the fast
// path up to 256 units; a non-ASCII one takes the runtime's conversion.
MonoString* TestString(int64_t length, bool ascii)
{
    std::string text(static_cast<size_t>(length), 'n');
    // Two bytes are replaced by the two UTF-8 bytes of one character, so the byte length stays the
    // same while the managed string is one unit shorter: 64 bytes become 63 units.
    if (!ascii)
        text.replace(0, 2, "\xC3\xA9");
    return MonoStringNew(text);
}

void BM_MonoStringToCpp(benchmark::State& state)
{
    // Mono has to be running before a managed string can be created.
    Runtime();
    MonoString* text = TestString(state.range(0), state.range(1) != 0);
    // The loop keeps using the raw pointer, so the handle is a pinned one (the 1): the collector
    // may neither move nor free the string until the handle is released.
    uint32_t pin = mono_gchandle_new(reinterpret_cast<MonoObject*>(text), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(MonoStringToCpp(text));
    mono_gchandle_free(pin);
}
// Four runs: ASCII at 16, 64 and 256, and the non-ASCII string at 64.
BENCHMARK(BM_MonoStringToCpp)->ArgsProduct({{16, 64, 256}, {1}})->Args({64, 0});

void BM_MonoStringToUtf8_Anchor(benchmark::State& state)
{
    Runtime();
    MonoString* text = TestString(state.range(0), state.range(1) != 0);
    uint32_t pin = mono_gchandle_new(reinterpret_cast<MonoObject*>(text), 1);
    for (auto _ : state)
    {
        char* utf8 = mono_string_to_utf8(text);
        std::string result(utf8);
        // The converted buffer belongs to the caller and must go back through mono_free. The copy
        // into a std::string and this release both count towards the time.
        mono_free(utf8);
        benchmark::DoNotOptimize(result);
    }
    mono_gchandle_free(pin);
}
BENCHMARK(BM_MonoStringToUtf8_Anchor)->ArgsProduct({{16, 64, 256}, {1}})->Args({64, 0});

// A whole reload (engine assembly, then the script assemblies, the class maps
// and the common classes) in a fresh domain each time, which is unloaded after.
void BM_ReloadAssemblies(benchmark::State& state)
{
    Runtime();
    std::vector<std::string> names = {"VezodEngine.dll", ""};
    // The argument is the number of script assemblies: 10 adds BenchReload0.dll to
    // BenchReload9.dll, 12 entries with the two above.
    for (int64_t i = 0; i < state.range(0); ++i)
        names.push_back("BenchReload" + std::to_string(i) + ".dll");
    MonoDomain* root = mono_get_root_domain();
    SetLogEntryHandler(Quiet);
    for (auto _ : state)
    {
        // Only the reload itself is timed; creating the domain and the manager, and tearing them
        // down, happen while the clock is stopped.
        state.PauseTiming();
        MonoDomain* domain = mono_domain_create_appdomain(const_cast<char*>("Reload"), nullptr);
        // Made current before the manager is produced, so that the reload loads into this domain
        // and not into the one the other benchmarks use.
        mono_domain_set(domain, 0);
        MonoManager* manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->SetAssemblyNames(names);
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager->ReloadAssembly());
        state.PauseTiming();
        // The order matters: the manager goes while its domain still exists, then the thread
        // returns to the root domain, because a domain must not be unloaded while it is current.
        DestroySingleObject(manager);
        mono_domain_set(root, 0);
        mono_domain_unload(domain);
        state.ResumeTiming();
    }
    SetLogEntryHandler(nullptr);
    // The loop produced and destroyed other managers of this class, so the context is pointed back
    // at the shared one for whatever runs next.
    SetManagerPtrInContext(ManagerContext::kMonoManager, Runtime().manager);
}
BENCHMARK(BM_ReloadAssemblies)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
}  // namespace
