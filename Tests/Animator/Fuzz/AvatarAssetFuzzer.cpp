// Reads arbitrary bytes as an avatar asset's stored form (its name, the blob's
// size, the blob, the table from path hashes to paths) with the asset's own
// field list, through both streamed readers and through the tolerant reader
// over the asset's stored tree with the blob claiming versions 1, 2 and 3.
// The records are stand-ins with the asset's stored layout: this build has no
// object model.
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size), a blob kept after the read
// must pass the avatar check (its human index rebuilt when its length was
// wrong), the table can hold no more entries than the bytes could, and what
// was read once writes, reads and writes again to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/Animator/Assets/AvatarStoredForm.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Animator/Fuzz/AnimatorFuzzSupport.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

// What the fuzzer build has no object model for.

namespace
{
using animatorfuzz::Fail;

// The asset's stored record: the name, then the avatar's own fields.
struct AvatarRecord
{
    std::string m_Name;
    struct Stored
    {
        kinetra::memory::ChainedAllocator m_Allocator{kinetra::memory::ChainedAllocator::kDefaultBlockSize};
        kinetra::animation::AvatarConstant* m_Avatar = nullptr;
        std::map<uint32_t, std::string> m_TOS;
        uint32_t m_AvatarSize = 0;
    } stored;

    static const char* GetTypeString() { return "Avatar"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        AvatarStoredForm::TransferAvatarFields(transfer, stored, m_Name.c_str());
    }
};

void CheckRead(AvatarRecord& record, size_t size, const char* what)
{
    // An entry takes at least its key and its string's length.
    if (record.stored.m_TOS.size() > size / 8 + 1)
        Fail(what, "the table holds " + std::to_string(record.stored.m_TOS.size()) + " entries from " + std::to_string(size) + " bytes");
    if (record.stored.m_Avatar != nullptr)
    {
        std::string problem;
        if (!kinetra::animation::ValidateAvatarConstant(*record.stored.m_Avatar, problem))
            Fail(what, "a kept avatar does not validate: " + problem);
    }
    // What was read writes back; reading that and writing again gives the same.
    const std::vector<uint8_t> first = animatorfuzz::WriteRecord(record);
    AvatarRecord again;
    animatorfuzz::ReadRecordInto<false>(first.data(), first.size(), again);
    if (animatorfuzz::WriteRecord(again) != first)
        Fail(what, "a rewritten avatar reads back differently");
}

TypeTree& StoredTree(int version)
{
    static TypeTree* s_Trees[3] = {nullptr, nullptr, nullptr};
    TypeTree*& tree = s_Trees[version - 1];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTempAlloc);
        AvatarRecord shape;
        ProxyTransfer proxy(*tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
        proxy.BeginTransfer("Base", "Avatar", nullptr, kNoTransferFlags);
        shape.Transfer(proxy);
        proxy.EndTransfer();
        for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull(); child = child.Next())
            if (std::strcmp(child.Name(), "m_Avatar") == 0)
                tree->GetNode(child).m_Version = int16_t(version);
    }
    return *tree;
}

void ReadTolerantly(const uint8_t* data, size_t size, int version)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader cacher(bytes);
    AvatarRecord record;
    SafeBinaryRead reader;
    reader.Init(StoredTree(version).Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    reader.BeginTransfer("Base", "Avatar", nullptr, false);
    record.Transfer(reader);
    reader.EndTransfer();
    CheckRead(record, size, "tolerant");
}

// A generic avatar of three nodes with a root-motion bone and its paths.
void WriteSeed(const char* folder)
{
    kinetra::memory::ChainedAllocator alloc;
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(3, 0, alloc);
    for (uint32_t i = 0; i < 3; ++i)
    {
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_ID[i] = 100u + i;
    }
    kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose(skeleton, alloc);
    kinetra::skeleton::Skeleton* root = kinetra::skeleton::CreateSkeleton(2, 0, alloc);
    for (uint32_t i = 0; i < 2; ++i)
    {
        root->m_Node[i].m_ParentId = int32_t(i) - 1;
        root->m_ID[i] = 100u + i;
    }
    AvatarRecord seed;
    seed.m_Name = "Seed";
    seed.stored.m_Avatar = kinetra::animation::CreateAvatarConstant(skeleton, pose, pose, nullptr, root, 1, math::xform(), alloc);
    seed.stored.m_TOS = {{100u, ""}, {101u, "Root"}, {102u, "Root/Tip"}};
    const std::vector<uint8_t> bytes = animatorfuzz::WriteRecord(seed);
    seed.stored.m_Avatar = nullptr;
    const std::string path = std::string(folder) + "/seed-generic-avatar";
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeStdConverters();
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeed(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(exact.get(), data, size);
    {
        AvatarRecord record;
        animatorfuzz::ReadRecordInto<false>(exact.get(), size, record);
        CheckRead(record, size, "streamed");
    }
    {
        AvatarRecord record;
        animatorfuzz::ReadRecordInto<true>(exact.get(), size, record);
        CheckRead(record, size, "streamed, swapped");
    }
    for (int version : {1, 2, 3})
        ReadTolerantly(exact.get(), size, version);
    FuzzResetLoggedErrors();
    return 0;
}
