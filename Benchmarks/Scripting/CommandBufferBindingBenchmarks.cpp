// Recording 10,000 commands into a CommandBuffer from a script (mcs-compiled,
// one internal call per command) against recording the same commands natively
// into a RenderingCommandBuffer; a float and a matrix (passed by reference)
// global each. Both empty the buffer after the 10,000.
#include <cstring>

#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"

namespace
{
// Used for the script loops, the native loops and the item count alike, so the rates compare
// directly: an iteration of 2 ms means 200 ns per command in either row.
constexpr int kCommandsPerInvoke = 10000;

// Keeps the class with the managed loops and one managed CommandBuffer for the whole process, so
// neither the class lookup nor the buffer's creation is timed.
struct CommandBufferWorld
{
    MonoClass* calls = nullptr;
    uint32_t buffer = 0;

    CommandBufferWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchCommandBuffers.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        calls = manager->GetMonoClassWithAssemblyName("CommandBufferCalls", "Bench", "BenchCommandBuffers.dll");
        MonoClass* klass = manager->GetMonoClassWithAssemblyName("CommandBuffer", "VezodEngine.Rendering", "VezodEngine.dll");
        // Without the class there is nothing to create, and buffer keeps 0, a value that stands
        // for no handle.
        if (klass == nullptr)
            return;
        MonoObject* object = mono_object_new(mono_domain_get(), klass);
        // mono_object_new only allocates; this call runs the managed default constructor, which
        // has to happen before a script uses the object.
        mono_runtime_object_init(object);
        // The handle keeps the object alive between benchmarks, as the native world is not scanned
        // by the collector. It is not pinned, so the handle is stored and not the object's
        // address.
        buffer = mono_gchandle_new(object, 0);
    }
};

CommandBufferWorld& World()
{
    static CommandBufferWorld* world = new CommandBufferWorld();
    return *world;
}

// Sets the index directly, so no lookup of a property by its string enters the native rows. Each
// command of a native row uses this same name.
Rizuzev::FastPropertyName SeventhProperty()
{
    Rizuzev::FastPropertyName name;
    name.index = 7;
    return name;
}

void BM_CommandBufferRecordFloatsFromScript(benchmark::State& state)
{
    CommandBufferWorld& world = World();
    RunManagedCallLoop(state, world.calls, world.buffer, "RecordFloats", kCommandsPerInvoke);
}
BENCHMARK(BM_CommandBufferRecordFloatsFromScript);

// Anchor: the same 10,000 recorded natively.
void BM_CommandBufferRecordFloatsFromScript_Anchor_NativeRecording(benchmark::State& state)
{
    // One buffer serves all iterations. ClearCommands ends each of them, so every pass records its
    // 10,000 commands into an emptied buffer.
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    const Rizuzev::FastPropertyName name = SeventhProperty();
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerInvoke; ++i)
            buffer->AddSetGlobalFloat(name, static_cast<float>(i));
        // Makes the recorded data count as used, so the compiler cannot drop the recording; it has
        // to stand before the clear.
        benchmark::DoNotOptimize(buffer->GetBufferData());
        buffer->ClearCommands();
    }
    state.SetItemsProcessed(state.iterations() * kCommandsPerInvoke);
    // The buffer is given up through Release and not with delete, after the last iteration has
    // emptied it.
    buffer->Release();
}
BENCHMARK(BM_CommandBufferRecordFloatsFromScript_Anchor_NativeRecording);

void BM_CommandBufferRecordMatricesFromScript(benchmark::State& state)
{
    CommandBufferWorld& world = World();
    RunManagedCallLoop(state, world.calls, world.buffer, "RecordMatrices", kCommandsPerInvoke);
}
BENCHMARK(BM_CommandBufferRecordMatricesFromScript);

// Anchor: the same 10,000 recorded natively.
void BM_CommandBufferRecordMatricesFromScript_Anchor_NativeRecording(benchmark::State& state)
{
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    const Rizuzev::FastPropertyName name = SeventhProperty();
    Matrix4x4f matrix;
    // Clears all 16 floats, 64 bytes, so that the recorded matrix has defined contents. The values
    // do not matter, since the commands are recorded and then cleared, not executed.
    std::memset(matrix.GetPtr(), 0, sizeof(float) * 16);
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandsPerInvoke; ++i)
            buffer->AddSetGlobalMatrix(name, matrix);
        benchmark::DoNotOptimize(buffer->GetBufferData());
        buffer->ClearCommands();
    }
    state.SetItemsProcessed(state.iterations() * kCommandsPerInvoke);
    buffer->Release();
}
BENCHMARK(BM_CommandBufferRecordMatricesFromScript_Anchor_NativeRecording);
}  // namespace
