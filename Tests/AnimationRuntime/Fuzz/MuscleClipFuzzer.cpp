// Reads arbitrary bytes as a clip's stored blob ("m_MuscleClipSize", then the
// muscle constant) the way the clip reads it: through both streamed readers
// and through the tolerant reader over stored trees of both versions, each
// into the blob's chained allocator. Then the constant is checked, and a
// constant the check passes is walked the way playback will walk it: every key
// stream group and key, every dense sample, every muscle index and value
// delta.
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size), the chain must stay near the
// size of the bytes (a stored size or count never sizes a block by itself),
// and a constant that passes the check must be safe to walk and to play:
// sampled, evaluated in muscle space and for root motion over steps that
// cross loops both ways, jump a billion cycles and carry NaN times.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/KeyStream.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AnimationRuntime/MuscleClipBlob.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

// What the fuzzer build has no object model for.
void RegisterBuiltinAllowNameConversions() {}
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void ResolveImmediateReference(int, TransferInstructionFlags) {}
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
using kinetra::animation::ClipMuscleConstant;

using Blob = MuscleClipBlob;

[[noreturn]] void Fail(const char* what, const char* problem)
{
    fprintf(stderr, "MuscleClipFuzzer: %s: %s\n", what, problem);
    abort();
}

// Reads of every value playback reaches; a sanitizer reports any that is out
// of its block.
volatile float s_Sink;

void Walk(const ClipMuscleConstant& constant, const char* what)
{
    // A tolerant read of data without the clip keeps the pointer null.
    const kinetra::animation::Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return;
    const kinetra::animation::StreamedClip& streamed = clip->m_StreamedClip;
    if (streamed.dataSize != 0)
    {
        kinetra::animation::KeyStreamReader reader(streamed.data.Get(), streamed.dataSize);
        kinetra::animation::KeyStreamGroup group;
        while (reader.Next(group))
            for (uint32_t k = 0; k < group.keyCount; ++k)
            {
                const kinetra::animation::KeyStreamKey key = group.GetKey(k);
                if (key.curve >= streamed.curveCount)
                    Fail(what, "a checked key stream names a curve past its part");
                s_Sink = key.coefficients[3];
            }
    }
    const kinetra::animation::DenseClip& dense = clip->m_DenseClip;
    // Every sample, and the last frame's last curve by its frame-major index
    // (a part of no curves may claim any number of frames).
    for (uint32_t i = 0; i < dense.m_SampleArraySize; ++i)
        s_Sink = dense.m_SampleArray.Get()[i];
    if (dense.m_FrameCount > 0 && dense.m_CurveCount > 0)
        s_Sink = dense.m_SampleArray.Get()[uint64_t(dense.m_FrameCount - 1) * dense.m_CurveCount + dense.m_CurveCount - 1];
    for (uint32_t j = 0; j < clip->m_ConstantClip.dataSize; ++j)
        s_Sink = clip->m_ConstantClip.data.Get()[j];
    const uint64_t curves = kinetra::animation::GetClipCurveCount(constant);
    for (int i = 0; i < kinetra::animation::kClipMuscleCount; ++i)
    {
        const int32_t index = constant.m_IndexArray[i];
        if (index >= 0)
        {
            if (uint64_t(index) >= curves)
                Fail(what, "a checked muscle index past the curves");
            s_Sink = constant.m_ValueArrayDelta.Get()[index].m_Start;
        }
    }
}

// Plays the constant as the clip playable will: the previous transforms,
// the sampled values, the muscle evaluation and the root motion.
void Play(const ClipMuscleConstant& constant)
{
    using namespace kinetra::animation;
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return;
    kinetra::memory::KinetraAllocator alloc(kMemTempAlloc);
    ClipMemory* memory = CreateClipMemory(*clip, alloc);
    ClipOutput* values = CreateClipOutput(*clip, alloc);
    if (memory != nullptr && values != nullptr)
    {
        struct Step
        {
            float previous, current, speed, target;
            int32_t targetIndex;
        };
        const Step steps[] = {{0.2f, 0.3f, 1.0f, 0.9f, 0}, {0.9f, 2.2f, 1.0f, 3.5f, 2}, {0.1f, -0.2f, -1.0f, 1.0f, 5},
                              {0.0f, 1e9f, 1.0f, 2e9f, 1}, {__builtin_nanf(""), 0.5f, -0.0f, __builtin_nanf(""), 3}};
        for (const Step& step : steps)
        {
            ClipMuscleInput input;
            input.m_PreviousTime = step.previous;
            input.m_Time = step.current;
            input.m_Speed = step.speed;
            input.m_TargetTime = step.target;
            input.m_TargetIndex = step.targetIndex;
            input.m_Mirror = step.targetIndex % 2 != 0;
            MotionOutput output;
            kinetra::human::HumanPose pose;
            EvaluateClipMusclePrevTime(constant, input, output, *memory);
            float u, whole;
            ClipInput at;
            at.m_Time = ComputeClipTime(step.current == step.current ? step.current : 0.0f, constant.m_StartTime, constant.m_StopTime,
                                        constant.m_CycleOffset, constant.m_LoopTime, step.speed, u, whole, step.current < 0.0f);
            EvaluateClip(*clip, at, *memory, *values);
            EvaluateClipMuscle(constant, input, *values, output, pose, *memory);
            EvaluateClipRootMotionDeltaX(constant, input, output, *memory);
            s_Sink = pose.m_RootX.t.x + output.m_Velocity.z + output.m_TargetX.q.w;
        }
    }
    DestroyClipOutput(values, alloc);
    DestroyClipMemory(memory, alloc);
}

void Check(Blob& blob, size_t size, const char* what)
{
    size_t chain = 0;
    for (const kinetra::memory::ChainedAllocator::Block* block = blob.allocator.GetFirstBlock(); block != nullptr; block = block->next)
        chain += block->capacity;
    // The root, its first block, and per stored byte at most a few bytes of
    // elements (a bool stored as one byte, a record's padding).
    if (chain > 4 * 4096 + 32 * size)
        Fail(what, "the chain grew far past the data");
    if (blob.root == nullptr)
        return;
    std::string problem;
    if (ValidateClipMuscleConstant(*blob.root, problem))
    {
        Walk(*blob.root, what);
        Play(*blob.root);
    }
}

template<bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    Blob blob;
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    blob.Transfer(transfer);
    transfer.GetCachedReader().End();
    Check(blob, bytes.size(), kSwap ? "streamed, swapped" : "streamed");
}

class TreeBuilder
{
public:
    explicit TreeBuilder(TypeTree& tree) : m_Tree(tree) {}
    TypeTreeIterator Add(TypeTreeIterator father, const char* type, const char* name, int32_t size, uint32_t meta = 0, bool array = false)
    {
        TypeTreeIterator node = father.IsNull() ? m_Tree.Root() : m_Tree.AddChild(father);
        m_Tree.AssignTypeString(node, type);
        m_Tree.AssignNameString(node, name);
        TypeTreeNode& stored = m_Tree.GetNode(node);
        stored.m_ByteSize = size;
        stored.m_MetaFlag = meta;
        stored.m_IsArray = array ? 1 : 0;
        return node;
    }
    // A "vector" (or "staticvector") of elements of the type; the element node.
    TypeTreeIterator AddArray(TypeTreeIterator father, const char* container, const char* name, const char* element, int32_t size)
    {
        TypeTreeIterator list = Add(father, container, name, -1);
        TypeTreeIterator array = Add(list, "Array", "Array", -1, 0, true);
        Add(array, "int", "size", 4);
        return Add(array, element, "data", size);
    }

private:
    TypeTree& m_Tree;
};

// The stored tree of the clip's blob fields, of a given root version. The
// pose and the transforms are left out: a tolerant read keeps their defaults,
// and the pointers, arrays and flags are what a hostile tree can misuse.
void BuildTree(TypeTree& tree, int version)
{
    TreeBuilder b(tree);
    TypeTreeIterator base = b.Add(TypeTreeIterator(), "AnimationClip", "Base", -1);
    b.Add(base, "unsigned int", "m_MuscleClipSize", 4);
    TypeTreeIterator root = b.Add(base, "ClipMuscleConstant", "m_MuscleClip", -1, kMetaChildAligns);
    tree.GetNode(root).m_Version = static_cast<int16_t>(version);
    TypeTreeIterator clipPointer = b.Add(root, "OffsetPtr", "m_Clip", -1);
    TypeTreeIterator clip = b.Add(clipPointer, "Clip", "data", -1);
    TypeTreeIterator streamed = b.Add(clip, "StreamedClip", "m_StreamedClip", -1);
    b.AddArray(streamed, "vector", "data", "unsigned int", 4);
    b.Add(streamed, "unsigned int", "curveCount", 4);
    TypeTreeIterator dense = b.Add(clip, "DenseClip", "m_DenseClip", -1);
    b.Add(dense, "int", "m_FrameCount", 4);
    b.Add(dense, "unsigned int", "m_CurveCount", 4);
    b.Add(dense, "float", "m_SampleRate", 4);
    b.Add(dense, "float", "m_BeginTime", 4);
    b.AddArray(dense, "vector", "m_SampleArray", "float", 4);
    TypeTreeIterator constant = b.Add(clip, "ConstantClip", "m_ConstantClip", -1);
    b.AddArray(constant, "vector", "data", "float", 4);
    TypeTreeIterator bindingPointer = b.Add(clip, "OffsetPtr", "m_Binding", -1);
    TypeTreeIterator binding = b.Add(bindingPointer, "ValueArrayConstant", "data", -1);
    TypeTreeIterator value = b.AddArray(binding, "vector", "m_ValueArray", "ValueConstant", 16);
    for (const char* name : {"m_ID", "m_TypeID", "m_Type", "m_Index"})
        b.Add(value, "unsigned int", name, 4);
    for (const char* name : {"m_StartTime", "m_StopTime", "m_OrientationOffsetY", "m_Level", "m_CycleOffset", "m_AverageAngularSpeed"})
        b.Add(root, "float", name, 4);
    b.AddArray(root, "staticvector", "m_IndexArray", "int", 4);
    TypeTreeIterator delta = b.AddArray(root, "vector", "m_ValueArrayDelta", "ValueDelta", 8);
    b.Add(delta, "float", "m_Start", 4);
    b.Add(delta, "float", "m_Stop", 4);
    for (const char* name : {"m_Mirror", "m_LoopTime", "m_LoopBlend", "m_LoopBlendOrientation", "m_LoopBlendPositionY",
                             "m_LoopBlendPositionXZ", "m_KeepOriginalOrientation", "m_KeepOriginalPositionY",
                             "m_KeepOriginalPositionXZ", "m_HeightFromFeet"})
        b.Add(root, "bool", name, 1);
}

TypeTree& StoredTree(int version)
{
    static TypeTree* s_Trees[2] = {nullptr, nullptr};
    TypeTree*& tree = s_Trees[version == 1 ? 0 : 1];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTempAlloc);
        BuildTree(*tree, version);
    }
    return *tree;
}

void ReadTolerantly(dynamic_array<uint8_t>& bytes, int version, bool swap)
{
    MemoryCacheReader cacher(bytes);
    Blob blob;
    SafeBinaryRead reader;
    reader.Init(StoredTree(version).Root(), 0, bytes.size(), swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc)
        .InitRead(cacher, 0, bytes.size());
    reader.Transfer(blob, "Base");
    Check(blob, bytes.size(), swap ? "tolerant, swapped" : "tolerant");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeStdConverters();
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        // A default blob as the writer stores it.
        Blob seed;
        dynamic_array<uint8_t> array(kMemTempAlloc);
        MemoryCacheWriter cacher(array);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        seed.Transfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        const std::string path = std::string(folder) + "/seed-muscle-clip";
        if (FILE* file = fopen(path.c_str(), "wb"))
        {
            fwrite(array.data(), 1, array.size(), file);
            fclose(file);
        }
    }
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
    for (int version : {1, 2})
        for (bool swap : {false, true})
            ReadTolerantly(bytes, version, swap);
    return 0;
}
