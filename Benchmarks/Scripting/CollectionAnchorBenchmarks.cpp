// The anchor of ScriptingCollectionBenchmarks: the same forced full collections
// in a plain embedding of the runtime, with no engine: 1,000 plain objects held
// by handles stand for the behaviours' managed instances, and the same 100 MB
// of small objects.
#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

namespace
{
// The constructor aims for this many objects and the first benchmark compares the handle count
// with it, so an assembly that does not open or a class that is not found ends in a skipped row,
// not in a timing of a nearly empty heap.
constexpr int kPlainObjects = 1000;
constexpr int kHoardMegabytes = 100;

// Owns the one runtime of the process. Failures leave the fields at their defaults and are not
// reported here, so the benchmarks test handles.size() and hoarded before they time anything.
struct PlainEmbedding
{
    MonoDomain* domain = nullptr;
    MonoClass* hoard = nullptr;
    std::vector<uint32_t> handles;
    int hoarded = 0;

    PlainEmbedding()
    {
        mono_config_parse(nullptr);
        domain = mono_jit_init_version("Anchor", "v4.0.30319");
        std::string path = std::string(VEZOD_SCRIPTING_BENCHMARK_FOLDER) + "/Data/Managed/BenchCollection.dll";
        MonoAssembly* assembly = mono_domain_assembly_open(domain, path.c_str());
        if (assembly == nullptr)
            return;
        MonoImage* image = mono_assembly_get_image(assembly);
        MonoClass* plain = mono_class_from_name(image, "Bench", "PlainCounter");
        hoard = mono_class_from_name(image, "Bench", "Hoard");
        for (int i = 0; i < kPlainObjects && plain != nullptr; ++i)
        {
            MonoObject* object = mono_object_new(domain, plain);
            mono_runtime_object_init(object);
            // The vector is native memory the collector does not scan, so a strong handle keeps
            // each object alive through the forced collections. The 0 asks for an unpinned handle.
            handles.push_back(mono_gchandle_new(object, 0));
        }
    }

    // Runs the fill once per process. The library may enter a benchmark function several times
    // while it settles the iteration count, and a nonzero hoarded makes the later entries return
    // at once.
    void Hoard()
    {
        if (hoarded != 0 || hoard == nullptr)
            return;
        int megabytes = kHoardMegabytes;
        void* arguments[] = {&megabytes};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(mono_class_get_method_from_name(hoard, "Fill", 1), nullptr, arguments, &exception);
        // An exception or a null result becomes 0, which the benchmark turns into an error;
        // otherwise the boxed int is the number of objects made.
        hoarded = exception == nullptr && result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : 0;
    }
};

PlainEmbedding& Embedding()
{
    static PlainEmbedding* embedding = new PlainEmbedding();
    return *embedding;
}

void BM_FullCollection_1000Behaviours(benchmark::State& state)
{
    if (Embedding().handles.size() != kPlainObjects)
    {
        state.SkipWithError("the plain objects were not made");
        return;
    }
    for (auto _ : state)
        mono_gc_collect(mono_gc_max_generation());
}
BENCHMARK(BM_FullCollection_1000Behaviours)->Unit(benchmark::kMillisecond);

// Stays registered after the plain row: both share one heap and nothing here undoes the fill, so
// running it first would load the other row too.
void BM_FullCollection_1000Behaviours_100MBSmallObjects(benchmark::State& state)
{
    Embedding().Hoard();
    if (Embedding().hoarded == 0)
    {
        state.SkipWithError("the small objects were not made");
        return;
    }
    for (auto _ : state)
        mono_gc_collect(mono_gc_max_generation());
    state.counters["objects"] = Embedding().hoarded;
}
BENCHMARK(BM_FullCollection_1000Behaviours_100MBSmallObjects)->Unit(benchmark::kMillisecond);
}  // namespace
