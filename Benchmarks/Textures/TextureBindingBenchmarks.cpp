// Texture2D.GetPixels32 of a 1024 x 1024 RGBA 32 texture from a script (the
// binding makes a managed Color32 array and copies the level into it) against
// a memcpy of the same 4 MB into a buffer allocated per call, and into memory
// fresh from the system per call (as a new managed array of that size is).
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
constexpr int kSide = 1024;
constexpr int kCallsPerInvoke = 4;

struct TextureBenchmarkWorld
{
    MonoClass* textures = nullptr;
    Texture2D* texture = nullptr;
    uint32_t wrapper = 0;

    TextureBenchmarkWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchTextures.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        textures = manager->GetMonoClassWithAssemblyName("Textures", "Bench", "BenchTextures.dll");
        texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0);
        uint8_t* bytes = texture->GetRawImageData();
        for (int i = 0; i < kSide * kSide * 4; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        wrapper = mono_gchandle_new(Scripting::ScriptingWrapperFor(texture), 0);
    }
};

TextureBenchmarkWorld& World()
{
    static TextureBenchmarkWorld* world = new TextureBenchmarkWorld();
    return *world;
}

void BM_GetPixels32Binding1024(benchmark::State& state)
{
    TextureBenchmarkWorld& world = World();
    MonoMethod* loop = world.textures ? mono_class_get_method_from_name(world.textures, "GetPixels32Calls", 2) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("no benchmark script");
    int count = kCallsPerInvoke;
    void* args[2] = {mono_gchandle_get_target(world.wrapper), &count};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(loop, nullptr, args, &exception);
    if (exception != nullptr || result == nullptr || *static_cast<int*>(mono_object_unbox(result)) != kSide * kSide * kCallsPerInvoke)
        return state.SkipWithError("the managed loop failed");
    for (auto _ : state)
        mono_runtime_invoke(loop, nullptr, args, nullptr);
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
    state.SetBytesProcessed(state.iterations() * kCallsPerInvoke * static_cast<int64_t>(kSide) * kSide * 4);
}
BENCHMARK(BM_GetPixels32Binding1024)->Unit(benchmark::kMillisecond);

// Anchor: the same bytes copied into a fresh buffer per call.
void BM_Memcpy1024RGBA(benchmark::State& state)
{
    TextureBenchmarkWorld& world = World();
    const uint8_t* source = world.texture->GetRawImageData();
    const size_t size = static_cast<size_t>(kSide) * kSide * 4;
    for (auto _ : state)
        for (int i = 0; i < kCallsPerInvoke; ++i)
        {
            uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
            std::memcpy(copy, source, size);
            benchmark::DoNotOptimize(copy);
            std::free(copy);
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
    state.SetBytesProcessed(state.iterations() * kCallsPerInvoke * static_cast<int64_t>(size));
}
BENCHMARK(BM_Memcpy1024RGBA)->Unit(benchmark::kMillisecond);

// Second anchor: the same copy into pages new to the process each call, so the
// page faults a new managed array of 4 MB takes are counted too (malloc above
// hands back the pages of the previous call).
void BM_MemcpyIntoFreshPages1024RGBA(benchmark::State& state)
{
    TextureBenchmarkWorld& world = World();
    const uint8_t* source = world.texture->GetRawImageData();
    const size_t size = static_cast<size_t>(kSide) * kSide * 4;
    for (auto _ : state)
        for (int i = 0; i < kCallsPerInvoke; ++i)
        {
            void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED)
                return state.SkipWithError("no memory");
            std::memcpy(pages, source, size);
            benchmark::DoNotOptimize(pages);
            munmap(pages, size);
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
    state.SetBytesProcessed(state.iterations() * kCallsPerInvoke * static_cast<int64_t>(size));
}
BENCHMARK(BM_MemcpyIntoFreshPages1024RGBA)->Unit(benchmark::kMillisecond);
}  // namespace
