/*
 * Starts the engine and Mono on the benchmark data folder, hands the caller a script manager with
 * its assemblies loaded, and times managed loops by invoking them through Mono. The start has to
 * come first, because the loop runner resolves and invokes methods in the runtime it sets up. A
 * loop that cannot run is reported through the benchmark state.
 */
#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"

#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"

namespace
{
bool QuietBenchmarkStart(LogType, const char*, va_list)
{
    return false;
}
}  // namespace

MonoManager* StartScriptingBenchmarkRuntime(const char* benchmarkAssembly)
{
    std::string folder = VEZOD_SCRIPTING_BENCHMARK_FOLDER;
    StartBenchmarkEngine();
    SetApplicationPath(folder + "/Bundle");
    File::SetCurrentDirectory(folder + "/Data");
    SetLogEntryHandler(QuietBenchmarkStart);
    InitializeMonoFromMain({folder + "/Data/Managed"}, folder + "/Data/Managed/etc", 0, nullptr);
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames({"VezodEngine.dll", "", benchmarkAssembly});
    manager->ReloadAssembly();
    SetLogEntryHandler(nullptr);
    return manager;
}

void RunManagedCallLoop(benchmark::State& state, MonoClass* benchClass, uint32_t objectHandle, const char* name, int count)
{
    MonoMethod* loop = benchClass != nullptr ? mono_class_get_method_from_name(benchClass, name, 2) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("no benchmark script");
    // Mono takes a reference argument as the object pointer itself and a value type by address,
    // hence the target as it is but &count.
    void* args[2] = {mono_gchandle_get_target(objectHandle), &count};
    MonoObject* exception = nullptr;
    // This untimed run brings out a missing setup early and keeps the JIT compilation of the loop
    // out of the measurement.
    mono_runtime_invoke(loop, nullptr, args, &exception);
    if (exception != nullptr)
        return state.SkipWithError("the managed loop raised");
    for (auto _ : state)
        mono_runtime_invoke(loop, nullptr, args, nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}
