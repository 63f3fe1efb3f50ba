// Reads arbitrary bytes as a controller's stored blob (a size field, then the
// controller constant) the way the controller asset reads it: both streamed
// readers, and the tolerant reader over the blob's own type tree, once as
// stored and once with its states and blend-tree nodes claiming version 1 (so
// the conversions run on whatever was read). Each blob is then checked; one
// that passes gets the per-animator memory and workspace built for it, and
// every tree of every state is evaluated with the controller's defaults.
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size) and nothing that passed the
// check may index past an array.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/AnimationRuntime/Controller/ControllerValidation.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tests/AnimationRuntime/ControllerBlob.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

// What the fuzzer build has no object model for.
void RegisterBuiltinAllowNameConversions() {}
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void printf_console(const char*, ...) {}
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace
{
using namespace kinetra;

// The clips a controller of the fuzzed data may name.
constexpr uint32_t kClipCount = 8;

void Play(const animation::ControllerConstant& constant)
{
    memory::KinetraAllocator alloc(kMemTempAlloc);
    animation::ControllerMemory* controllerMemory = animation::CreateControllerMemory(&constant, alloc);
    animation::ControllerWorkspace* workspace = animation::CreateControllerWorkspace(&constant, alloc);
    animation::ControllerInput* input = animation::CreateControllerInput(&constant, alloc);
    animation::BlendTreeInput treeInput;
    treeInput.m_ValuesConstant = constant.m_Values.Get();
    treeInput.m_Values = constant.m_DefaultValues.Get();
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray.Get()[m].Get();
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
            for (uint32_t set = 0; set < machine.m_MotionSetCount; ++set)
            {
                const animation::BlendTreeConstant* tree = statemachine::GetBlendTreeConstant(machine.State(s), set);
                if (tree == nullptr)
                    continue;
                animation::BlendTreeOutput* output = animation::CreateBlendTreeOutput(tree->m_NodeCount + 1, alloc);
                animation::BlendTreeWorkspace* treeWorkspace = animation::CreateBlendTreeWorkspace(tree->m_NodeCount, alloc);
                if (output != nullptr && treeWorkspace != nullptr)
                    animation::EvaluateBlendTree(*tree, treeInput, *output, *treeWorkspace, nullptr);
                animation::DestroyBlendTreeWorkspace(treeWorkspace, alloc);
                animation::DestroyBlendTreeOutput(output, alloc);
            }
    }
    animation::DestroyControllerInput(input, alloc);
    animation::DestroyControllerWorkspace(workspace, alloc);
    animation::DestroyControllerMemory(controllerMemory, alloc);
}

void Check(ControllerBlob& blob)
{
    if (animation::CheckControllerConstant(blob.root, kClipCount, "Fuzzed"))
        if (blob.root != nullptr)
            Play(*blob.root);
}

template<bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    ControllerBlob blob;
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    blob.Transfer(transfer);
    transfer.GetCachedReader().End();
    Check(blob);
}

void SetVersions(TypeTree& tree, TypeTreeIterator node)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Type(), "StateConstant") == 0 || std::strcmp(child.Type(), "BlendTreeNodeConstant") == 0)
            tree.GetNode(child).m_Version = 1;
        SetVersions(tree, child);
    }
}

// The blob's own type tree; with old set, states and nodes claim version 1.
TypeTree& StoredTree(bool old)
{
    static TypeTree* s_Trees[2] = {nullptr, nullptr};
    TypeTree*& tree = s_Trees[old ? 1 : 0];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTempAlloc);
        ControllerBlob shape;
        ProxyTransfer proxy(*tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
        proxy.BeginTransfer("Base", "AnimatorController", nullptr, kNoTransferFlags);
        shape.Transfer(proxy);
        proxy.EndTransfer();
        if (old)
            SetVersions(*tree, tree->Root());
    }
    return *tree;
}

void ReadTolerantly(dynamic_array<uint8_t>& bytes, bool old)
{
    MemoryCacheReader cacher(bytes);
    ControllerBlob blob;
    SafeBinaryRead reader;
    reader.Init(StoredTree(old).Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", "AnimatorController", nullptr, false);
    blob.Transfer(reader);
    reader.EndTransfer();
    Check(blob);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeStdConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(exact.get(), data, size);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(exact.get(), exact.get() + size);
    ReadStreamed<false>(bytes);
    ReadStreamed<true>(bytes);
    ReadTolerantly(bytes, false);
    ReadTolerantly(bytes, true);
    return 0;
}
