// The managed runtime the networking's script benchmarks share in one process:
// the engine assembly and BenchNetworking.dll loaded once, the script manager
// in its slot.
#pragma once

class MonoManager;

MonoManager* NetworkBenchmarkScripts();
