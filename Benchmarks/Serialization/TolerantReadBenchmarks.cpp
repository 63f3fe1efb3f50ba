// Tolerant reading of a stream of 10,000 small objects against the streamed
// reading of the same bytes. The objects look like scene components: scalars
// with alignment, a name, a reference, a small array and a nested structure.
// The tolerant reader finds every field by name in the stored tree and computes
// its position; the ratio of the two is its price when a class's layout changed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

namespace
{
constexpr int kObjectCount = 10000;

struct Offset
{
    float x = 1, y = 2, z = 3;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct Component
{
    int32_t gameObject = 0;
    int64_t pathID = 0;
    bool enabled = true;
    std::string name = "Component name";
    Offset center;
    float radius = 0.5f;
    int32_t layer = 3;
    std::vector<int32_t> indices = {1, 2, 3, 4, 5, 6};
    uint8_t mode = 2;
    double weight = 0.25;
    static const char* GetTypeString() { return "Component"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(indices, "m_Indices");
        transfer.Transfer(mode, "m_Mode");
        transfer.Align();
        transfer.Transfer(weight, "m_Weight");
    }
};

struct Stream
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    std::vector<size_t> starts;
    TypeTree tree{kMemTempAlloc};
};

const Stream& GetStream()
{
    static Stream* s_Stream = nullptr;
    if (s_Stream != nullptr)
        return *s_Stream;
    s_Stream = new Stream();
    MemoryCacheWriter cacher(s_Stream->bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    for (int i = 0; i < kObjectCount; ++i)
    {
        Component component;
        component.layer = i;
        s_Stream->starts.push_back(writer.GetCachedWriter().GetPosition());
        writer.Transfer(component, "Base");
    }
    s_Stream->starts.push_back(writer.GetCachedWriter().GetPosition());
    writer.GetCachedWriter().CompleteWriting();
    Component prototype;
    ProxyTransfer proxy(s_Stream->tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(prototype, "Base");
    return *s_Stream;
}

void BM_StreamedRead(benchmark::State& state)
{
    const Stream& stream = GetStream();
    MemoryCacheReader cacher(stream.bytes);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            Component component;
            StreamedBinaryRead<false> reader;
            reader.Init(kNoTransferInstructionFlags, kMemTempAlloc)
                .InitRead(cacher, stream.starts[i], stream.starts[i + 1] - stream.starts[i]);
            reader.Transfer(component, "Base");
            reader.GetCachedReader().End();
            benchmark::DoNotOptimize(component.layer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.bytes.size()));
}
BENCHMARK(BM_StreamedRead)->Unit(benchmark::kMillisecond);

void BM_TolerantRead(benchmark::State& state)
{
    const Stream& stream = GetStream();
    MemoryCacheReader cacher(stream.bytes);
    SafeBinaryRead reader;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            Component component;
            size_t size = stream.starts[i + 1] - stream.starts[i];
            reader.Init(stream.tree.Root(), stream.starts[i], size, kNoTransferInstructionFlags, kMemTempAlloc)
                .InitRead(cacher, stream.starts[i], size);
            reader.Transfer(component, "Base");
            reader.GetCachedReader().End();
            benchmark::DoNotOptimize(component.layer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.bytes.size()));
}
BENCHMARK(BM_TolerantRead)->Unit(benchmark::kMillisecond);
}
