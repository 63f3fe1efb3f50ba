// Reads arbitrary bytes as a stored avatar constant and as a stored controller
// memory (a size field, then the root) the way their owners read them: both
// streamed readers, and for the avatar the tolerant reader over its own type
// tree claiming versions 1, 2 and 3 (so the upgrades run on whatever was
// read). An avatar is then validated; one that passes is walked the way
// binding and evaluation walk it, copied with CopyBlob, and the copy must
// validate too. A controller memory is walked and copied.
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size) and nothing that passed the
// validation may index past an array.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AnimationRuntime/AvatarBlob.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

// What the fuzzer build has no object model for.
void RegisterBuiltinAllowNameConversions() {}
// A stored reference becomes its file ID unchanged and the second number is dropped, so a
// reference with file ID 7 reads back as instance ID 7 and nothing is looked up.
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void ResolveImmediateReference(int, TransferInstructionFlags) {}
void printf_console(const char*, ...) {}
// The parameter list must stay in step with the operator delete below: when a constructor throws
// inside a labelled new expression, the language calls the delete whose extra parameters match.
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
using kinetra::animation::AvatarConstant;
using kinetra::animation::ControllerMemory;

// Ends the process through abort, which the fuzzing engine records as a crash together with the
// input that caused it. Callers rely on it not returning and go on without a check of their own.
[[noreturn]] void Fail(const char* what, const char* problem)
{
    // Goes to stderr directly because printf_console has an empty body in this build.
    fprintf(stderr, "AvatarBlobFuzzer: %s: %s\n", what, problem);
    abort();
}

// Writes to a volatile may not be optimised away, so each array read whose value ends up in a sink
// really happens and the address sanitizer sees it.
volatile int64_t s_Sink;
volatile float s_FloatSink;

// Uses each stored index the way a consumer would. A negative parent or axes index means none and
// is skipped; any other is followed without a bounds check, so a parent of 9 in a skeleton of 5
// nodes that got past validation shows up here as a bad read.
void WalkSkeleton(const kinetra::skeleton::Skeleton* skeleton)
{
    if (skeleton == nullptr)
        return;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const kinetra::skeleton::Node& node = skeleton->m_Node.Get()[i];
        s_Sink = skeleton->m_ID.Get()[i];
        if (node.m_ParentId >= 0)
            s_Sink = skeleton->m_Node.Get()[node.m_ParentId].m_AxesId;
        if (node.m_AxesId >= 0)
            s_FloatSink = skeleton->m_AxesArray.Get()[node.m_AxesId].m_Length;
    }
}

// The bound is the skeleton's node count, not the pose's own: an empty pose is allowed, but one
// with entries must cover every node. With 20 nodes and a pose of 19, the last pass reads past the
// array.
void WalkPose(const kinetra::skeleton::SkeletonPose* pose, uint32_t nodes)
{
    if (pose != nullptr && pose->m_Count != 0)
        for (uint32_t i = 0; i < nodes; ++i)
            s_FloatSink = pose->m_X.Get()[i].t.x;
}

void WalkAvatar(const AvatarConstant& a)
{
    const kinetra::skeleton::Skeleton* skeleton = a.m_AvatarSkeleton.Get();
    // Without a skeleton the count is 0, so the pose and name loops below do nothing.
    const uint32_t nodes = skeleton ? skeleton->m_Count : 0;
    WalkSkeleton(skeleton);
    WalkPose(a.m_AvatarSkeletonPose.Get(), nodes);
    WalkPose(a.m_DefaultPose.Get(), nodes);
    if (a.m_SkeletonNameIDCount != 0)
        for (uint32_t i = 0; i < nodes; ++i)
            s_Sink = a.m_SkeletonNameIDArray.Get()[i];
    // The skeleton is dereferenced with no null check here and in the human part: validation has
    // to guarantee that it exists and that the index lies inside it.
    if (a.HasRootMotion())
        s_Sink = skeleton->m_Node.Get()[a.m_RootMotionBoneIndex].m_ParentId;
    if (a.IsHuman())
    {
        const kinetra::human::Human& human = *a.m_Human.Get();
        const kinetra::skeleton::Skeleton* humanSkeleton = human.m_Skeleton.Get();
        WalkSkeleton(humanSkeleton);
        WalkPose(human.m_SkeletonPose.Get(), humanSkeleton->m_Count);
        // The evaluation re-expresses the hips under the avatar node of the
        // human root.
        s_Sink = skeleton->m_Node.Get()[a.m_HumanSkeletonIndexArray.Get()[0]].m_ParentId;
        for (uint32_t i = 0; i < humanSkeleton->m_Count; ++i)
            if (a.m_HumanSkeletonIndexArray.Get()[i] >= 0)
                s_Sink = skeleton->m_ID.Get()[a.m_HumanSkeletonIndexArray.Get()[i]];
        // The reverse array maps the other way, so its values index the human skeleton, while
        // those of the array above index the avatar skeleton.
        for (uint32_t k = 0; k < a.m_HumanSkeletonReverseIndexCount; ++k)
            if (a.m_HumanSkeletonReverseIndexArray.Get()[k] >= 0)
                s_Sink = humanSkeleton->m_ID.Get()[a.m_HumanSkeletonReverseIndexArray.Get()[k]];
        for (int b = 0; b < kinetra::human::kLastBone; ++b)
        {
            if (human.m_HumanBoneIndex[b] >= 0)
                s_Sink = humanSkeleton->m_ID.Get()[human.m_HumanBoneIndex[b]];
            if (human.m_ColliderIndex[b] >= 0)
                s_Sink = human.m_ColliderArray.Get()[human.m_ColliderIndex[b]].m_Type;
        }
    }
    if (const kinetra::skeleton::Skeleton* root = a.m_RootMotionSkeleton.Get())
    {
        WalkSkeleton(root);
        // These entries point into the avatar's skeleton, not into the root motion skeleton just
        // walked.
        for (uint32_t i = 0; i < a.m_RootMotionSkeletonIndexCount; ++i)
            if (a.m_RootMotionSkeletonIndexArray.Get()[i] >= 0)
                s_Sink = skeleton->m_ID.Get()[a.m_RootMotionSkeletonIndexArray.Get()[i]];
    }
}

void CheckAvatar(AvatarBlob& blob, const char* what)
{
    if (blob.root == nullptr)
        return;
    // A refusal does not end the check. What the call leaves in the blob must pass a plain
    // validation, and it is then walked and copied like an accepted avatar.
    if (!CheckAvatarConstant(*blob.root, what))
    {
        std::string problem;
        if (!ValidateAvatarConstant(*blob.root, problem))
            Fail(what, "a refused avatar does not validate after clearing");
    }
    WalkAvatar(*blob.root);
    kinetra::memory::KinetraAllocator alloc(kMemTempAlloc);
    uint32_t size = 0;
    if (AvatarConstant* copy = kinetra::CopyBlob(*blob.root, alloc, size))
    {
        std::string problem;
        if (!ValidateAvatarConstant(*copy, problem))
            Fail(what, ("the copy of a valid avatar does not validate: " + problem).c_str());
        // The copy is walked as well as validated, since its arrays are reached through its own
        // pointers. This has to come before the Deallocate.
        WalkAvatar(*copy);
        alloc.Deallocate(copy);
    }
}

// There is no validation step for a controller memory, so the walk relies directly on the counts
// and arrays the reader produced.
void CheckControllerMemory(ControllerMemoryBlob& blob, const char* what)
{
    if (blob.root == nullptr)
        return;
    const ControllerMemory& m = *blob.root;
    for (uint32_t i = 0; i < m.m_StateMachineCount; ++i)
    {
        const kinetra::statemachine::StateMachineMemory* machine = m.m_StateMachineMemory.Get()[i].Get();
        // A null entry below the count is a failure, not something to skip.
        if (machine == nullptr)
            Fail(what, "a read state machine memory is missing");
        for (uint32_t k = 0; k < machine->m_MotionSetCount; ++k)
            s_FloatSink = machine->m_MotionSetAutoWeightArray[k];
    }
    for (uint32_t i = 0; i < m.m_LayerCount; ++i)
        s_FloatSink = m.m_LayerWeights[i];
    kinetra::memory::KinetraAllocator alloc(kMemTempAlloc);
    uint32_t size = 0;
    if (ControllerMemory* copy = kinetra::CopyBlob(*blob.root, alloc, size))
        alloc.Deallocate(copy);
}

// Both root types are read from the same bytes, each in its own scope with a new cacher, so the
// second read starts at offset 0 again. The reader is ended before the blob is checked.
template<bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes)
{
    {
        MemoryCacheReader cacher(bytes);
        AvatarBlob blob;
        StreamedBinaryRead<kSwap> transfer;
        transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        blob.Transfer(transfer);
        transfer.GetCachedReader().End();
        CheckAvatar(blob, kSwap ? "avatar, streamed, swapped" : "avatar, streamed");
    }
    {
        MemoryCacheReader cacher(bytes);
        ControllerMemoryBlob blob;
        StreamedBinaryRead<kSwap> transfer;
        transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        blob.Transfer(transfer);
        transfer.GetCachedReader().End();
        CheckControllerMemory(blob, kSwap ? "controller memory, streamed, swapped" : "controller memory, streamed");
    }
}

// The avatar's own type tree, its root version patched to the one claimed.
TypeTree& StoredTree(int version)
{
    // One tree per version, built on first use and kept for later inputs. The version is used as
    // an index less 1, so only 1 to 3 are valid.
    static TypeTree* s_Trees[3] = {nullptr, nullptr, nullptr};
    TypeTree*& tree = s_Trees[version - 1];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTempAlloc);
        AvatarBlob shape;
        // The blob is empty and only lends its layout: running its Transfer through the proxy
        // records the fields in the tree.
        ProxyTransfer proxy(*tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
        proxy.BeginTransfer("Base", "StoredBlob", nullptr, kNoTransferFlags);
        shape.Transfer(proxy);
        proxy.EndTransfer();
        // Only the m_Root child gets the claimed version; the enclosing Base node keeps its own.
        for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull(); child = child.Next())
            if (std::strcmp(child.Name(), "m_Root") == 0)
                tree->GetNode(child).m_Version = int16_t(version);
    }
    return *tree;
}

void ReadTolerantly(dynamic_array<uint8_t>& bytes, int version)
{
    MemoryCacheReader cacher(bytes);
    AvatarBlob blob;
    SafeBinaryRead reader;
    reader.Init(StoredTree(version).Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    // The names must match those given to the proxy in StoredTree.
    reader.BeginTransfer("Base", "StoredBlob", nullptr, false);
    blob.Transfer(reader);
    reader.EndTransfer();
    CheckAvatar(blob, "avatar, tolerant");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Done once, before the first input, so that the converters are registered by the time
    // SafeBinaryRead runs.
    InitializeStdConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input still gets one byte allocated, but the range passed on below has length 0.
    // Being declared before the array that refers to it, the buffer is also destroyed after it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(exact.get(), data, size);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(exact.get(), exact.get() + size);
    ReadStreamed<false>(bytes);
    ReadStreamed<true>(bytes);
    // With the two streamed passes, which read two roots each, one input is read seven times.
    for (int version : {1, 2, 3})
        ReadTolerantly(bytes, version);
    // Problems are reported by aborting, never through this value.
    return 0;
}
