// Type-tree generation per class and the layout comparison that chooses between
// the streamed and the tolerant reader, per type.
//
// A serialized-file reader generates the current tree of each class it meets and
// compares it with the stored one once per type, so both costs are per type, not
// per object. The anchor is copying the generated tree (what a cache of trees
// would cost instead of generating).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTreeUtility.h"
#include "Runtime/Serialization/TypeTreeIO.h"

namespace
{
// A wide asset-like layout: 100 scalar fields, strings, arrays and a map.
struct WideLayout
{
    float scalars[100] = {};
    std::string names[8];
    std::vector<int> lists[8];
    std::map<std::string, float> table;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static std::vector<std::string> fieldNames = [] {
            std::vector<std::string> result;
            for (int i = 0; i < 116; ++i)
                result.push_back("m_Field" + std::to_string(i));
            return result;
        }();
        for (int i = 0; i < 100; ++i)
            transfer.Transfer(scalars[i], fieldNames[i].c_str());
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(names[i], fieldNames[100 + i].c_str());
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(lists[i], fieldNames[108 + i].c_str());
        transfer.Transfer(table, "m_Table");
    }
};

void GenerateWide(TypeTree& tree)
{
    static WideLayout layout;
    tree = TypeTree();
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &layout, sizeof(layout));
    proxy.BeginTransfer("Base", "WideLayout", nullptr, kNoTransferFlags);
    layout.Transfer(proxy);
    proxy.EndTransfer();
}

Object* ProduceForBenchmark(ClassIDType classID)
{
    if (Object::ClassIDToRTTI(kGameObjectClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

void BM_GenerateTypeTree(benchmark::State& state, ClassIDType classID)
{
    Object* object = ProduceForBenchmark(classID);
    if (object == nullptr)
    {
        state.SkipWithError("class not producible");
        return;
    }
    TypeTree tree;
    for (auto _ : state)
    {
        GenerateTypeTree(*object, tree);
        benchmark::DoNotOptimize(tree.GetNodes().data());
    }
    state.counters["nodes"] = static_cast<double>(tree.GetNodes().size());
    DestroySingleObject(object);
}
BENCHMARK_CAPTURE(BM_GenerateTypeTree, Component, kComponentClassID);
BENCHMARK_CAPTURE(BM_GenerateTypeTree, GameObject, kGameObjectClassID);
BENCHMARK_CAPTURE(BM_GenerateTypeTree, TagManager, kTagManagerClassID);

void BM_GenerateWideLayout(benchmark::State& state)
{
    TypeTree tree;
    for (auto _ : state)
    {
        GenerateWide(tree);
        benchmark::DoNotOptimize(tree.GetNodes().data());
    }
    state.counters["nodes"] = static_cast<double>(tree.GetNodes().size());
}
BENCHMARK(BM_GenerateWideLayout);

// The anchor: a copy of the finished tree.
void BM_CopyWideLayoutTree(benchmark::State& state)
{
    TypeTree generated;
    GenerateWide(generated);
    TypeTree copy;
    for (auto _ : state)
    {
        copy = generated;
        benchmark::DoNotOptimize(copy.GetNodes().data());
    }
}
BENCHMARK(BM_CopyWideLayoutTree);

// The comparison of a generated tree with the same layout read back from its
// stored blob (local strings against common ones resolve as text).
void CompareAgainstStored(benchmark::State& state, const TypeTree& generated)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteTypeTree(generated, bytes, false);
    TypeTree stored;
    const uint8_t* cursor = bytes.data();
    if (!ReadTypeTree(stored, cursor, bytes.data() + bytes.size(), 15, false))
    {
        state.SkipWithError("stored tree did not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(IsStreamedBinaryCompatible(generated.Root(), stored.Root()));
    state.counters["nodes"] = static_cast<double>(generated.GetNodes().size());
}

void BM_IsStreamedBinaryCompatible(benchmark::State& state, ClassIDType classID)
{
    Object* object = ProduceForBenchmark(classID);
    if (object == nullptr)
    {
        state.SkipWithError("class not producible");
        return;
    }
    TypeTree generated;
    GenerateTypeTree(*object, generated);
    DestroySingleObject(object);
    CompareAgainstStored(state, generated);
}
BENCHMARK_CAPTURE(BM_IsStreamedBinaryCompatible, GameObject, kGameObjectClassID);
BENCHMARK_CAPTURE(BM_IsStreamedBinaryCompatible, TagManager, kTagManagerClassID);

void BM_IsStreamedBinaryCompatibleWide(benchmark::State& state)
{
    TypeTree generated;
    GenerateWide(generated);
    CompareAgainstStored(state, generated);
}
BENCHMARK(BM_IsStreamedBinaryCompatibleWide);
}
