// Reads arbitrary bytes as the stored form of a director player: its owner
// reference, then the behaviour's enabled flag aligned to four bytes, then the
// player's own alignment. The bytes go through both streamed readers, and
// through the tolerant reader over the stored tree of that form and over one
// that stores no enabled flag.
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size); a tree without the flag leaves
// the player enabled; and what a streamed read found, written back and read
// again, comes back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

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
// The owner reference as stored: file and path identifiers.
struct OwnerReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<GameObject>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

// The fields in the order and with the flags the player's transfer uses (the
// component's owner, the behaviour's flag and alignment, the player's alignment).
struct Fields
{
    OwnerReference owner;
    uint8_t enabled = 1;
    static const char* GetTypeString() { return "DirectorPlayer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(owner, "m_GameObject", static_cast<TransferMetaFlags>(0x10041));
        transfer.Transfer(enabled, "m_Enabled", static_cast<TransferMetaFlags>(0x101));
        transfer.Align();
        transfer.Align();
    }
    bool operator==(const Fields& other) const
    {
        return owner.fileID == other.owner.fileID && owner.pathID == other.owner.pathID && enabled == other.enabled;
    }
};

TypeTreeIterator AddNode(TypeTree& tree, TypeTreeIterator father, const char* type, const char* name, int32_t size, uint32_t meta = 0)
{
    TypeTreeIterator node = father.IsNull() ? tree.Root() : tree.AddChild(father);
    tree.AssignTypeString(node, type);
    tree.AssignNameString(node, name);
    TypeTreeNode& stored = tree.GetNode(node);
    stored.m_ByteSize = size;
    stored.m_MetaFlag = meta;
    return node;
}

void BuildTree(TypeTree& tree, bool withFlag)
{
    TypeTreeIterator root = AddNode(tree, TypeTreeIterator(), "DirectorPlayer", "Base", -1);
    TypeTreeIterator owner = AddNode(tree, root, "PPtr<GameObject>", "m_GameObject", 12, 0x10041);
    AddNode(tree, owner, "int", "m_FileID", 4);
    AddNode(tree, owner, "SInt64", "m_PathID", 8);
    if (withFlag)
        AddNode(tree, root, "UInt8", "m_Enabled", 1, 0x101 | kMetaAlignAfter);
}

struct Fixture
{
    TypeTree current{kMemTempAlloc};
    TypeTree withoutFlag{kMemTempAlloc};
    Fixture()
    {
        BuildTree(current, true);
        BuildTree(withoutFlag, false);
        InitializeStdConverters();
    }
};

Fixture& GetFixture()
{
    static Fixture* s_Fixture = new Fixture();
    return *s_Fixture;
}

[[noreturn]] void Fail(const char* what, const char* why)
{
    fprintf(stderr, "DirectorPlayerFieldsFuzzer: %s: %s\n", what, why);
    abort();
}

template<bool kSwap>
void ReadStreamed(MemoryCacheReader& cacher, size_t size)
{
    Fields fields;
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    fields.Transfer(transfer);
    transfer.GetCachedReader().End();

    std::vector<uint8_t> written = WriteToBytes<kSwap>(fields);
    Fields again;
    again.enabled = static_cast<uint8_t>(fields.enabled + 1);
    ReadResult result = ReadFromBytes<kSwap>(written, again);
    if (result.outOfBounds || result.endPosition != written.size() || !(again == fields))
        Fail(kSwap ? "streamed, swapped" : "streamed", "a write and read back differs");
}

void ReadTolerantly(MemoryCacheReader& cacher, size_t size, TypeTree& tree, bool swap, bool withFlag)
{
    Fields fields;
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, size, swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    reader.Transfer(fields, "Base");
    if (!withFlag && fields.enabled != 1)
        Fail(swap ? "tolerant, swapped" : "tolerant", "a tree without the flag changed it");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        Fields seed;
        seed.owner.fileID = 1;
        seed.owner.pathID = 42;
        std::vector<uint8_t> bytes = WriteToBytes<false>(seed);
        std::string path = std::string(folder) + "/seed-director-player-fields";
        if (FILE* file = fopen(path.c_str(), "wb"))
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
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
    Fixture& fixture = GetFixture();
    {
        MemoryCacheReader cacher(bytes);
        ReadStreamed<false>(cacher, size);
    }
    {
        MemoryCacheReader cacher(bytes);
        ReadStreamed<true>(cacher, size);
    }
    for (bool withFlag : {true, false})
        for (bool swap : {false, true})
        {
            MemoryCacheReader cacher(bytes);
            ReadTolerantly(cacher, size, withFlag ? fixture.current : fixture.withoutFlag, swap, withFlag);
        }
    return 0;
}
