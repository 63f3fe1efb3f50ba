// The runtime the behaviour and binding benchmarks share: classes, the file
// system and Mono started on the benchmark's data folder, and a script manager
// that has loaded the engine assembly and one benchmark assembly, quietly.
#pragma once

class MonoManager;

// Once per process.
MonoManager* StartScriptingBenchmarkRuntime(const char* benchmarkAssembly);
