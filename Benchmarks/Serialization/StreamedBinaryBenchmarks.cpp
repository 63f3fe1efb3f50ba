// Streamed reading and writing of a 1 MB object of mixed fields, against memcpy
// of the same bytes (the limit any reader of a byte stream works under).
//
// The object is shaped like a mesh asset: bulk arrays of plain elements (read in
// one copy), an array of records read field by field, strings, a map and a few
// scalars with alignment. All runs report bytes per second of stored data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

namespace
{
struct Position
{
    float x, y, z;
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// Eight scalars transferred one by one.
struct BoneWeight
{
    float weight[4];
    int32_t index[4];
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(index[0], "boneIndex[0]");
        transfer.Transfer(index[1], "boneIndex[1]");
        transfer.Transfer(index[2], "boneIndex[2]");
        transfer.Transfer(index[3], "boneIndex[3]");
    }
};

struct SubMesh
{
    uint32_t firstByte, indexCount, topology;
    bool isStrip;
    float center[3], extent[3];
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(isStrip, "isStrip");
        transfer.Align();
        for (float& value : center)
            transfer.Transfer(value, "m_Center");
        for (float& value : extent)
            transfer.Transfer(value, "m_Extent");
    }
};

struct MixedAsset
{
    std::string name;
    bool readable = true;
    int32_t meshUsage = 0;
    std::vector<Position> vertices;
    dynamic_array<uint16_t> indices{kMemDefault};
    std::vector<BoneWeight> skin;
    std::vector<SubMesh> subMeshes;
    std::vector<std::string> boneNames;
    std::map<int32_t, float> blendWeights;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(meshUsage, "m_MeshUsageFlags");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(indices, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(boneNames, "m_BoneNames");
        transfer.Transfer(blendWeights, "m_BlendWeights");
    }
};

// Which parts of the asset are filled; the others stay empty (4 bytes each).
enum AssetParts
{
    kPlainArrays = 1,  // positions and indices: one copy each
    kRecords = 2,      // skin weights and sub-meshes: field by field
    kStrings = 4,      // bone names
    kMap = 8,          // blend weights: one node per entry
    kAllParts = 15
};

MixedAsset MakeAsset(int parts)
{
    MixedAsset asset;
    asset.name = "Character Body LOD0";
    asset.meshUsage = 3;
    if (parts & kPlainArrays)
    {
        asset.vertices.resize(50000);
        for (size_t i = 0; i < asset.vertices.size(); ++i)
            asset.vertices[i] = {float(i), float(i) * 0.5f, -float(i)};
        asset.indices.resize_initialized(60000);
        for (size_t i = 0; i < asset.indices.size(); ++i)
            asset.indices[i] = static_cast<uint16_t>(i * 3);
    }
    if (parts & kRecords)
    {
        asset.skin.resize(8000);
        for (size_t i = 0; i < asset.skin.size(); ++i)
            asset.skin[i] = {{0.7f, 0.2f, 0.1f, 0.0f}, {int32_t(i % 60), 1, 2, 0}};
        asset.subMeshes.resize(64);
    }
    if (parts & kStrings)
    {
        asset.boneNames.resize(2000);
        for (size_t i = 0; i < asset.boneNames.size(); ++i)
            asset.boneNames[i] = "Armature/Spine/Bone." + std::to_string(i);
    }
    if (parts & kMap)
    {
        for (int32_t i = 0; i < 1000; ++i)
            asset.blendWeights[i] = float(i) / 1000.0f;
    }
    return asset;
}

template<bool kSwap>
void Write(MixedAsset& asset, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    transfer.Transfer(asset, "Base");
    transfer.GetCachedWriter().CompleteWriting();
}

template<bool kSwap>
bool Read(const dynamic_array<uint8_t>& bytes, MixedAsset& asset)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemDefault).InitRead(cacher, 0, bytes.size());
    transfer.Transfer(asset, "Base");
    return transfer.GetCachedReader().End() == bytes.size() && !transfer.GetCachedReader().IsOutOfBounds();
}

template<bool kSwap>
dynamic_array<uint8_t> StoreAsset(int parts)
{
    dynamic_array<uint8_t> bytes(kMemDefault);
    MixedAsset asset = MakeAsset(parts);
    Write<kSwap>(asset, bytes);
    return bytes;
}

// Reads the asset's stored bytes into the same object again and again, so the
// containers keep their storage and the run measures the transfer itself (map
// nodes and long strings are still allocated on every read).
template<bool kSwap>
void BM_StreamedRead(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = StoreAsset<kSwap>(static_cast<int>(state.range(0)));
    MixedAsset asset;
    for (auto _ : state)
    {
        if (!Read<kSwap>(bytes, asset))
            state.SkipWithError("the stored asset did not read back");
        benchmark::DoNotOptimize(asset.vertices.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["bytes"] = double(bytes.size());
}

template<bool kSwap>
void BM_StreamedWrite(benchmark::State& state)
{
    MixedAsset asset = MakeAsset(static_cast<int>(state.range(0)));
    dynamic_array<uint8_t> bytes(kMemDefault);
    for (auto _ : state)
    {
        Write<kSwap>(asset, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["bytes"] = double(bytes.size());
}

// The anchor: copying the same stored bytes into a buffer of their size.
void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = StoreAsset<false>(static_cast<int>(state.range(0)));
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state)
    {
        memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["bytes"] = double(bytes.size());
}

// The whole asset first, then each part alone.
void Parts(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("parts");
    for (int parts : {kAllParts, kPlainArrays, kRecords, kStrings, kMap})
        benchmark->Arg(parts);
}
}

BENCHMARK(BM_MemcpyOfTheSameBytes)->Apply(Parts);
BENCHMARK_TEMPLATE(BM_StreamedRead, false)->Name("BM_StreamedRead/native")->Apply(Parts);
BENCHMARK_TEMPLATE(BM_StreamedRead, true)->Name("BM_StreamedRead/swapped")->Apply(Parts);
BENCHMARK_TEMPLATE(BM_StreamedWrite, false)->Name("BM_StreamedWrite/native")->Apply(Parts);
BENCHMARK_TEMPLATE(BM_StreamedWrite, true)->Name("BM_StreamedWrite/swapped")->Apply(Parts);
