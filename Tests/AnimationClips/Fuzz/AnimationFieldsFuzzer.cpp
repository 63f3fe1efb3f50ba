// Reads arbitrary bytes as the stored fields of an Animation component, the
// way the component reads them: through both streamed readers and through
// the tolerant reader over the stored trees of the current form (version 3)
// and of the form that kept only "m_AnimateOnlyIfVisible" (version 2, with
// the older "m_PlayFixedFrameRate" name).
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size), build no clip list longer
// than the bytes could fill, and leave a culling type of 0 or 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationStoredFields.h"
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
// The path identifier is ignored, so the references (3, 10) and (3, 20) both come out as instance
// 3.
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void ResolveImmediateReference(int, TransferInstructionFlags) {}
void printf_console(const char*, ...) {}
// The labelled allocation goes to the engine's allocator with its options argument at 0, and the
// unnamed bool is ignored.
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
// The language calls this form by itself only when a constructor throws inside the matching
// labelled new, so its parameters have to mirror that operator's.
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace
{
// A clip reference as stored: file and path identifiers.
struct ClipReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<AnimationClip>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names and order agree with TreeBuilder::AddClipReference, which describes the same four
        // and eight bytes to the tolerant reader.
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

// The defaults already satisfy Check (no clips, culling type 0), so a read that fills nothing in
// passes.
struct Fields
{
    ClipReference defaultClip;
    std::vector<ClipReference> clips;
    int wrapMode = 0;
    bool playAutomatically = true;
    bool animatePhysics = false;
    int cullingType = 0;
    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Field order and conversions come from TransferAnimationFields rather than from a copy
        // here, so Check judges what that function produces.
        TransferAnimationFields(transfer, defaultClip, clips, wrapMode, playAutomatically, animatePhysics, cullingType);
    }
};

class TreeBuilder
{
public:
    explicit TreeBuilder(TypeTree& tree) : m_Tree(tree) {}
    // A null father selects the tree's existing root instead of adding a node, so it suits the
    // first call only: a second one would overwrite the root's type and name. A size of -1 is
    // passed for nodes whose length depends on their content.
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
    void AddClipReference(TypeTreeIterator father, const char* name)
    {
        // 12 is the sum of the two children, 4 + 8, with no padding between them.
        TypeTreeIterator reference = Add(father, "PPtr<AnimationClip>", name, 12);
        Add(reference, "int", "m_FileID", 4);
        Add(reference, "SInt64", "m_PathID", 8);
    }

private:
    TypeTree& m_Tree;
};

void BuildTree(TypeTree& tree, int version)
{
    TreeBuilder b(tree);
    TypeTreeIterator root = b.Add(TypeTreeIterator(), "Animation", "Base", -1, kMetaChildAligns);
    tree.GetNode(root).m_Version = static_cast<int16_t>(version);
    b.AddClipReference(root, "m_Animation");
    TypeTreeIterator list = b.Add(root, "vector", "m_Animations", -1);
    // The list is a vector node holding one array node, whose children are the count and then a
    // single element description that serves for every clip.
    TypeTreeIterator array = b.Add(list, "Array", "Array", -1, 0, true);
    b.Add(array, "int", "size", 4);
    b.AddClipReference(array, "data");
    b.Add(root, "int", "m_WrapMode", 4);
    b.Add(root, "bool", "m_PlayAutomatically", 1);
    if (version >= 3)
    {
        // With two clips the fields before the bools take 12 + 4 + 24 + 4 = 44 bytes, putting the
        // bools at 44 and 45; the alignment flag keeps the next int from starting at 46.
        b.Add(root, "bool", "m_AnimatePhysics", 1, kMetaAlignAfter);
        b.Add(root, "int", "m_CullingType", 4);
    }
    else
    {
        // This tree has no "m_CullingType", and the fixture's rename covers only this first bool.
        b.Add(root, "bool", "m_PlayFixedFrameRate", 1);
        b.Add(root, "bool", "m_AnimateOnlyIfVisible", 1, kMetaAlignAfter);
    }
}

struct Fixture
{
    TypeTree current{kMemTempAlloc};
    TypeTree older{kMemTempAlloc};
    AllowNameConversions* renames = nullptr;
    Fixture()
    {
        BuildTree(current, 3);
        BuildTree(older, 2);
        InitializeStdConverters();
        renames = CreateAllowNameConversions();
        // Lets the version 2 tree's bool be found when the transfer asks for "m_AnimatePhysics".
        RegisterAllowNameConversion(*renames, "Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    }
};

Fixture& GetFixture()
{
    // Built on the first input and never deleted, so the trees and the rename table are shared by
    // all later inputs.
    static Fixture* s_Fixture = new Fixture();
    return *s_Fixture;
}

void Check(const Fields& fields, size_t size, const char* what)
{
    // The bound is loose, since a stored clip takes 12 bytes: 52 bytes hold at most four, yet a
    // count up to 52 passes. An empty input must give an empty list.
    if (fields.clips.size() > size)
    {
        fprintf(stderr, "AnimationFieldsFuzzer: %s: a clip list longer than the data\n", what);
        abort();
    }
    if (fields.cullingType != 0 && fields.cullingType != 1)
    {
        fprintf(stderr, "AnimationFieldsFuzzer: %s: culling type %d\n", what, fields.cullingType);
        abort();
    }
}

// Byte order is fixed at compile time here. On a little-endian host the count bytes 02 00 00 00
// read as 2 unswapped and as 33554432 swapped, a length Check would refuse for any small input.
template<bool kSwap>
void ReadStreamed(MemoryCacheReader& cacher, size_t size)
{
    Fields fields;
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    fields.Transfer(transfer);
    // The cached read is ended before the fields are judged; running short of data is not itself a
    // failure.
    transfer.GetCachedReader().End();
    Check(fields, size, kSwap ? "streamed, swapped" : "streamed");
}

void ReadTolerantly(MemoryCacheReader& cacher, size_t size, TypeTree& tree, bool swap)
{
    Fields fields;
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, size, swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    // The renames have to be in place before the transfer starts, as fields are looked up by name
    // during it.
    reader.SetAllowNameConversions(GetFixture().renames);
    // "Base" is the name BuildTree gives the root node.
    reader.Transfer(fields, "Base");
    Check(fields, size, swap ? "tolerant, swapped" : "tolerant");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        // The seed has two differing references and a nonzero culling type, and no header byte,
        // because the whole input is the record.
        Fields seed;
        seed.clips.resize(2);
        seed.clips[1].fileID = 1;
        seed.cullingType = 1;
        std::vector<uint8_t> bytes = WriteToBytes<false>(seed);
        std::string path = std::string(folder) + "/seed-animation-fields";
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
    // An empty input still gets a one-byte block, but the range handed on below stays zero bytes
    // long. Declared before the array over it, the block is also destroyed after it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(exact.get(), data, size);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(exact.get(), exact.get() + size);
    Fixture& fixture = GetFixture();
    {
        // Each pass gets its own reader, so none starts from the cache state another left.
        MemoryCacheReader cacher(bytes);
        ReadStreamed<false>(cacher, size);
    }
    {
        MemoryCacheReader cacher(bytes);
        ReadStreamed<true>(cacher, size);
    }
    // Two trees in two byte orders make four tolerant reads, six reads per input with the streamed
    // ones.
    for (TypeTree* tree : {&fixture.current, &fixture.older})
        for (bool swap : {false, true})
        {
            MemoryCacheReader cacher(bytes);
            ReadTolerantly(cacher, size, *tree, swap);
        }
    return 0;
}
