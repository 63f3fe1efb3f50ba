// Reads arbitrary bytes as a stored type tree, in every form and byte order.
//
// The first byte picks the form (blob, recursive of a format version, or the
// versioned recursive form) and the byte order; the rest is the stored tree, in
// an allocation of exactly its size so that the address sanitizer sees any read
// past it. A tree that reads must be usable: every name resolves, navigation,
// paths and the debug text stay inside the tree, it is compatible with itself,
// and its blob form reads back as the same tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/Transfer/TypeTreeUtility.h"
#include "Runtime/Serialization/TypeTreeIO.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

namespace
{
const int kVersions[] = {2, 3, 5, 9, 10, 11, 12, 15};

void Fail(const char* what)
{
    fprintf(stderr, "TypeTreeReadersFuzzer: %s\n", what);
    abort();
}

void CheckUsable(const TypeTree& tree)
{
    size_t total = 0;
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        TypeTreeIterator node = tree.IteratorAt(i);
        const char* name = node.Name();
        const char* type = node.Type();
        if (name == nullptr || type == nullptr)
            Fail("a read tree has a name that resolves to nothing");
        total += strlen(name) + strlen(type);
        node.Father();
        node.Last();
        node.ByteOffset();
        ExtractPPtrClassName(node);
        ExtractMonoPPtrClassName(node);
        GetContainerElementType(node);
    }
    if (tree.Root().IsNull())
        return;
    std::string text;
    tree.Root().DebugPrint(text);
    GetTypePath(tree.IteratorAt(tree.GetNodes().size() - 1), text);
    if (!IsStreamedBinaryCompatibleAndIndices(tree.Root(), tree.Root()))
        Fail("a tree is not compatible with itself");
    (void)total;

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    WriteTypeTree(tree, blob, true);
    TypeTree again;
    const uint8_t* cursor = blob.data();
    if (!again.BlobRead(cursor, blob.data() + blob.size(), 15, true) || cursor != blob.data() + blob.size())
        Fail("a read tree's blob form did not read back");
    if (again.GetNodes().size() != tree.GetNodes().size() ||
        memcmp(again.GetNodes().data(), tree.GetNodes().data(), tree.GetNodes().size() * sizeof(TypeTreeNode)) != 0)
        Fail("a read tree's blob form read back different nodes");

    TypeTree copy;
    copy.AppendChildren(tree.Root());
    int index = 0;
    RecalculateTypeTreeByteSize(copy, copy.Root(), index);
}

void ReadOne(uint8_t selector, const uint8_t* data, size_t size)
{
    // An allocation of exactly the stored bytes (one byte for none).
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0)
        memcpy(exact.get(), data, size);
    const uint8_t* begin = exact.get();
    const uint8_t* end = begin + size;
    const uint8_t* cursor = begin;
    bool swap = (selector & 0x80) != 0;
    size_t form = selector & 0x0F;

    FuzzResetLoggedErrors();
    TypeTree tree;
    bool ok;
    if (form < sizeof(kVersions) / sizeof(kVersions[0]))
        ok = ReadTypeTree(tree, cursor, end, kVersions[form], swap);
    else
        ok = ReadVersionedTypeTreeFromVector(tree, cursor, end, swap);
    if (cursor < begin || cursor > end)
        Fail("the cursor left the stored bytes");
    if (FuzzLoggedErrorCount() > 1)
        Fail("one read reported more than one error");
    if (ok)
        CheckUsable(tree);
}

void WriteSeed(const char* folder, const char* name, uint8_t selector, const std::vector<uint8_t>& bytes)
{
    std::string path = std::string(folder) + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    fputc(selector, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& bytes, const char* text)
{
    bytes.insert(bytes.end(), text, text + strlen(text) + 1);
}

// A recursive record of format version 9 (all fields present), little-endian.
void PutRecord(std::vector<uint8_t>& bytes, const char* type, const char* name, int32_t size, int32_t index,
               uint32_t meta, uint32_t children)
{
    PutText(bytes, type);
    PutText(bytes, name);
    PutU32(bytes, static_cast<uint32_t>(size));
    PutU32(bytes, static_cast<uint32_t>(index));
    PutU32(bytes, 0);
    PutU32(bytes, 1);
    PutU32(bytes, meta);
    PutU32(bytes, children);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = getenv("VEZOD_FUZZ_SEED_DIR");
    if (folder == nullptr)
        return 0;
    std::vector<uint8_t> recursive;
    PutRecord(recursive, "Sample", "Base", -1, 0, 0x8000, 2);
    PutRecord(recursive, "SInt32", "m_Count", 4, 1, 0, 0);
    PutRecord(recursive, "string", "m_Name", -1, 2, 0x8000, 1);
    PutRecord(recursive, "Array", "Array", -1, 3, 0x4000, 0);
    WriteSeed(folder, "seed-recursive", 3, recursive);

    TypeTree tree;
    {
        const uint8_t* cursor = recursive.data();
        ReadTypeTree(tree, cursor, recursive.data() + recursive.size(), 9, false);
    }
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    WriteTypeTree(tree, blob, false);
    WriteSeed(folder, "seed-blob", 7, std::vector<uint8_t>(blob.begin(), blob.end()));
    blob.clear();
    WriteTypeTree(tree, blob, true);
    WriteSeed(folder, "seed-blob-swapped", 0x87, std::vector<uint8_t>(blob.begin(), blob.end()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ReadOne(data[0], data + 1, size - 1);
    return 0;
}
