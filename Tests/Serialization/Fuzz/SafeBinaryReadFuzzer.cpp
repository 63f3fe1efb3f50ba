// Reads arbitrary bytes tolerantly, through a fixed stored type tree, into a
// class whose layout differs from it (reordered, retyped, renamed and added
// fields, arrays of variable-sized elements, typeless data).
//
// Whatever the bytes, the read must stay inside them (the address sanitizer
// watches an allocation of exactly their size), allocate no container larger
// than the bytes could fill, report corruption at most once, and agree with the
// cached reader's out-of-bounds state. A reader kept across the inputs must
// read each as a new reader does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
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
// The labelled placement forms that the common string table allocates with.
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
// The layout the stored data was written with.
struct StoredInner
{
    int32_t a = 1;
    float b = 2.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

struct StoredLayout
{
    int32_t speed = 12;
    uint8_t small = 200;
    double ratio = 0.5;
    std::string name = "stored";
    std::vector<std::string> tags = {"a", "bb", ""};
    std::vector<StoredInner> inners = {{}, {3, 4.0f}};
    std::vector<int32_t> values = {-1, 7};
    std::vector<uint8_t> blob = {1, 2, 3};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(small, "m_Small");
        transfer.Align();
        transfer.Transfer(ratio, "m_Ratio");
        transfer.Transfer(name, "m_OldName");
        transfer.Transfer(tags, "m_Tags");
        transfer.Transfer(inners, "m_Inners");
        transfer.Transfer(values, "m_Values");
        uint32_t size = static_cast<uint32_t>(blob.size());
        transfer.TransferTypeless(size, "m_Blob");
        transfer.TransferTypelessData(size, blob.data());
    }
};

struct ReadInner
{
    float b = 0;
    int64_t a = 0;
    std::vector<int16_t> added;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
        transfer.Transfer(added, "added");
    }
};

// The layout the reader asks for: the opposite order, other types, a rename.
struct ReadLayout
{
    std::vector<uint8_t> blob;
    std::vector<float> values;
    std::vector<ReadInner> inners;
    std::map<std::string, int32_t> tags;
    std::vector<std::string> tagList;
    std::string title;
    int32_t ratio = 0;
    int8_t small = 0;
    float speed = 0;
    static const char* GetTypeString() { return "FuzzSample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t size = 0;
        transfer.TransferTypeless(size, "m_Blob");
        blob.resize(size);
        transfer.TransferTypelessData(size, blob.data());
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(inners, "m_Inners");
        transfer.Transfer(tags, "m_Tags");
        transfer.Transfer(tagList, "m_Tags");
        transfer.Transfer(title, "m_Title");
        transfer.Transfer(ratio, "m_Ratio");
        transfer.Transfer(small, "m_Small");
        transfer.Transfer(speed, "m_Speed");
    }
};

// The stored tree of StoredLayout, built node by node as the type-tree
// generator would record it.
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
    // An "Array" node with its size; the caller adds the element.
    TypeTreeIterator AddArray(TypeTreeIterator father, uint32_t meta = 0)
    {
        TypeTreeIterator array = Add(father, "Array", "Array", -1, meta, true);
        Add(array, "int", "size", 4);
        return array;
    }
    void AddString(TypeTreeIterator father, const char* name)
    {
        TypeTreeIterator text = Add(father, "string", name, -1, kMetaChildAligns);
        Add(AddArray(text, kMetaAlignAfter), "char", "data", 1);
    }

private:
    TypeTree& m_Tree;
};

void BuildStoredTree(TypeTree& tree)
{
    TreeBuilder b(tree);
    TypeTreeIterator root = b.Add(TypeTreeIterator(), "FuzzSample", "Base", -1, kMetaChildAligns);
    b.Add(root, "int", "m_Speed", 4);
    b.Add(root, "UInt8", "m_Small", 1, kMetaAlignAfter);
    b.Add(root, "double", "m_Ratio", 8);
    b.AddString(root, "m_OldName");
    b.AddString(b.AddArray(b.Add(root, "vector", "m_Tags", -1, kMetaChildAligns)), "data");
    TypeTreeIterator inner = b.Add(b.AddArray(b.Add(root, "vector", "m_Inners", -1)), "Inner", "data", 8);
    b.Add(inner, "int", "a", 4);
    b.Add(inner, "float", "b", 4);
    b.Add(b.AddArray(b.Add(root, "vector", "m_Values", -1)), "int", "data", 4);
    TypeTreeIterator blob = b.Add(root, "TypelessData", "m_Blob", -1, kMetaAlignAfter, true);
    b.Add(blob, "int", "size", 4);
    b.Add(blob, "UInt8", "data", 1);
}

struct Fixture
{
    TypeTree tree{kMemTempAlloc};
    AllowNameConversions* renames = nullptr;
    Fixture()
    {
        BuildStoredTree(tree);
        InitializeStdConverters();
        renames = CreateAllowNameConversions();
        RegisterAllowNameConversion(*renames, "FuzzSample", "m_OldName", "m_Title");
    }
};

Fixture& GetFixture()
{
    static Fixture* s_Fixture = new Fixture();
    return *s_Fixture;
}

void Fail(const char* what, bool swapped)
{
    fprintf(stderr, "SafeBinaryReadFuzzer: %s (%s order)\n", what, swapped ? "swapped" : "native");
    abort();
}

// Bit for bit, as values read from arbitrary bytes may be NaN.
template<class T>
bool SameBits(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameRead(const ReadLayout& x, const ReadLayout& y)
{
    if (x.inners.size() != y.inners.size() || x.values.size() != y.values.size())
        return false;
    for (size_t i = 0; i < x.inners.size(); ++i)
    {
        if (!SameBits(x.inners[i].b, y.inners[i].b) || x.inners[i].a != y.inners[i].a || x.inners[i].added != y.inners[i].added)
            return false;
    }
    for (size_t i = 0; i < x.values.size(); ++i)
    {
        if (!SameBits(x.values[i], y.values[i]))
            return false;
    }
    return x.blob == y.blob && x.tags == y.tags && x.tagList == y.tagList && x.title == y.title && x.ratio == y.ratio && x.small == y.small &&
           SameBits(x.speed, y.speed);
}

void ReadArbitraryBytes(const uint8_t* bytes, size_t size, bool swap)
{
    Fixture& fixture = GetFixture();
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(exact.get(), bytes, size);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign_external(exact.get(), exact.get() + size);
    MemoryCacheReader cacher(data);

    FuzzResetLoggedErrors();
    ReadLayout read;
    bool outOfBounds = false;
    {
        SafeBinaryRead reader;
        reader.Init(fixture.tree.Root(), 0, size, swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc)
            .InitRead(cacher, 0, size);
        reader.SetAllowNameConversions(fixture.renames);
        reader.Transfer(read, "Base");
        outOfBounds = reader.GetCachedReader().IsOutOfBounds();
        if (FuzzLoggedErrorCount() > 1)
            Fail("corruption reported more than once", swap);
        if (outOfBounds != (FuzzLoggedErrorCount() == 1))
            Fail("out-of-bounds state and report disagree", swap);
    }
    // A reader kept across the inputs, as a loader keeps one across a file's
    // objects, remembers its look-ups in the fixture's tree: it must read
    // every input as a new reader does.
    {
        static SafeBinaryRead* s_Kept = new SafeBinaryRead();
        FuzzResetLoggedErrors();
        ReadLayout again;
        s_Kept->Init(fixture.tree.Root(), 0, size, swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc)
            .InitRead(cacher, 0, size);
        s_Kept->SetAllowNameConversions(fixture.renames);
        s_Kept->Transfer(again, "Base");
        const bool keptOutOfBounds = s_Kept->GetCachedReader().IsOutOfBounds();
        // Unlocks the block of this input's source, which goes away.
        s_Kept->GetCachedReader().End();
        if (keptOutOfBounds != outOfBounds || FuzzLoggedErrorCount() != (outOfBounds ? 1 : 0))
            Fail("a kept reader's out-of-bounds state differs from a new reader's", swap);
        if (!SameRead(read, again))
            Fail("a kept reader read otherwise than a new reader", swap);
    }
    // Every stored element takes at least one byte, so no container may hold
    // more elements than there are bytes.
    size_t innerElements = 0;
    for (const ReadInner& inner : read.inners)
        innerElements += inner.added.size();
    if (read.blob.size() > size || read.values.size() > size || read.inners.size() > size || read.tags.size() > size ||
        read.tagList.size() > size || read.title.size() > size || innerElements > size)
        Fail("a container larger than the data", swap);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        StoredLayout seed;
        std::vector<uint8_t> bytes = WriteToBytes<false>(seed);
        std::string path = std::string(folder) + "/seed-stored-layout";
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
    ReadArbitraryBytes(data, size, false);
    ReadArbitraryBytes(data, size, true);
    return 0;
}
