// The runtime the behaviour and binding benchmarks share: classes, the file
// system and Mono started on the benchmark's data folder, and a script manager
// that has loaded the engine assembly and one benchmark assembly, quietly.
#pragma once

#include <cstdint>

namespace benchmark
{
class State;
}
class MonoManager;
struct _MonoClass;

// Once per process.
MonoManager* StartScriptingBenchmarkRuntime(const char* benchmarkAssembly);

// Times the benchmark class's static method name(object, count), which makes
// count calls on the object behind the GC handle; skipped when the method is
// missing or raises on its first run. Items are the calls made.
void RunManagedCallLoop(benchmark::State& state, _MonoClass* benchClass, uint32_t objectHandle, const char* name, int count);
