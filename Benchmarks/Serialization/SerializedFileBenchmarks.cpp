// Opening a serialized file whose metadata lists 100,000 objects (one type,
// no type trees, the current format in both byte orders), from memory, against
// a plain copy of the same metadata bytes: the parse's cost per entry.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
const int kEntries = 100000;

dynamic_array<uint8_t>& BuiltFile(bool bigEndian)
{
    static dynamic_array<uint8_t> s_Files[2] = {dynamic_array<uint8_t>(kMemDefault), dynamic_array<uint8_t>(kMemDefault)};
    dynamic_array<uint8_t>& file = s_Files[bigEndian ? 1 : 0];
    if (file.empty())
    {
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        options.bigEndian = bigEndian;
        options.objectAlignment = 4;
        SerializedFileWriter writer(options);
        const uint8_t data[4] = {1, 2, 3, 4};
        for (int i = 0; i < kEntries; ++i)
            writer.AddObjectBytes(i + 1, 21, 21, data, sizeof(data));
        writer.Write(file);
    }
    return file;
}

void BM_SerializedFileMetadataParse(benchmark::State& state)
{
    dynamic_array<uint8_t>& file = BuiltFile(state.range(0) != 0);
    for (auto _ : state)
    {
        SerializedFile* opened = VEZOD_NEW(SerializedFile, kMemSerialization)();
        ResourceImageGroup noImages;
        int result = opened->InitializeRead(VEZOD_NEW(MemoryCacheReader, kMemFile)(file), noImages, kNoTransferInstructionFlags);
        if (result != SerializedFile::kOpened || opened->GetObjects().size() != kEntries)
            state.SkipWithError("the file did not open");
        opened->Release();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The anchor: copying the metadata bytes once, which any parse must at least do.
void BM_SerializedFileMetadataCopy(benchmark::State& state)
{
    dynamic_array<uint8_t>& file = BuiltFile(false);
    uint32_t metadataSize = (uint32_t(file[0]) << 24) | (uint32_t(file[1]) << 16) | (uint32_t(file[2]) << 8) | file[3];
    dynamic_array<uint8_t> copy(metadataSize, kMemDefault);
    for (auto _ : state)
    {
        memcpy(copy.data(), file.data() + SerializedFile::kHeaderSize, metadataSize);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
}

BENCHMARK(BM_SerializedFileMetadataParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializedFileMetadataCopy)->Unit(benchmark::kMillisecond);
