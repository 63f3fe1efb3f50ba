// Helpers of the serialized-file tests: hand-made type trees, bytes written by
// hand in either byte order, and a file opened over bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transfer/TypeTreeUtility.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

// One child field of a hand-made tree. A byteSize of -1 marks a field of variable size, such as a
// string.
struct TreeField
{
    const char* name;
    const char* type;
    int32_t byteSize;
    uint32_t metaFlags;
};

// A root "Base" of the given type with one level of fields.
inline TypeTree MakeTree(const char* typeName, const std::vector<TreeField>& fields)
{
    TypeTree tree(kMemTypeTree);
    tree.AssignNameString(tree.Root(), "Base");
    tree.AssignTypeString(tree.Root(), typeName);
    for (const TreeField& field : fields)
    {
        // Index 0 is the root, so each field becomes its direct child, in the order given.
        TypeTreeIterator child = tree.AddChild(size_t(0));
        tree.AssignNameString(child, field.name);
        tree.AssignTypeString(child, field.type);
        tree.GetNode(child).m_ByteSize = field.byteSize;
        tree.GetNode(child).m_MetaFlag = field.metaFlags;
    }
    int index = 0;
    // Must come after the loop, since the root's size depends on the sizes of its children.
    RecalculateTypeTreeByteSize(tree, tree.Root(), index);
    return tree;
}

// Bytes written one field at a time, independently of the builder.
struct HandBytes
{
    explicit HandBytes(bool bigEndian) : big(bigEndian) {}

    // Takes the value by copy, so swapping leaves the caller's variable alone. The swap for
    // big-endian assumes a little-endian host: there 176 becomes 00 00 00 B0, and unswapped B0 00
    // 00 00.
    template<class T>
    void Put(T value)
    {
        if (big)
            SwapEndianBytes(value);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { Put(v); }
    void I16(int16_t v) { Put(v); }
    void U32(uint32_t v) { Put(v); }
    void I32(int32_t v) { Put(v); }
    void I64(int64_t v) { Put(v); }
    void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    // Includes the terminating zero: "5.2.0v3" takes 8 bytes and an empty string takes 1.
    void String(const char* text) { bytes.insert(bytes.end(), text, text + strlen(text) + 1); }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    bool big;
    std::vector<uint8_t> bytes;
};

// Overwrites four bytes in place, so at + 3 must lie inside the array. With 189 they become 00 00
// 00 BD.
inline void PutBigEndian(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}
inline void PutLittleEndian(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// A SerializedFile opened over bytes kept here.
struct OpenedSerializedFile
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    SerializedFile* file = nullptr;
    // Starts as a failure, so a test that forgets to open the file cannot pass for one that did.
    int result = SerializedFile::kOpenFailed;

    // The body runs before the members are destroyed, so the file is released while the bytes its
    // reader was built over still exist.
    ~OpenedSerializedFile()
    {
        if (file != nullptr)
            file->Release();
    }
    void Open(size_t start = 0, size_t end = SerializedFile::kReadToEndOfFile,
              TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        if (file != nullptr)
            file->Release();
        // A new file starts with one reference, which the destructor or the next Open gives back,
        // also when opening failed.
        file = VEZOD_NEW(SerializedFile, kMemSerialization)();
        ResourceImageGroup noImages;
        // The reader is handed over to the file, and nothing here deletes it.
        CacheReaderBase* reader = VEZOD_NEW(MemoryCacheReader, kMemFile)(bytes);
        result = file->InitializeRead(reader, noImages, flags, start, end);
    }
    void OpenBuilt(const SerializedFileWriter& writer, TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        writer.Write(bytes);
        Open(0, SerializedFile::kReadToEndOfFile, flags);
    }
    // The stored bytes of an object, read through the file's reader.
    std::vector<uint8_t> ObjectBytes(int64_t identifier) const
    {
        const SerializedFile::ObjectInfo* info = file->Find(identifier);
        if (info == nullptr)
            return {};
        std::vector<uint8_t> data(info->byteSize);
        // An object's start counts from the beginning of the serialized file, so the read offset
        // is added for a file that lies inside a larger one.
        ReadFileCache(*file->GetCacheReader(), data.data(), file->GetReadOffset() + info->byteStart, data.size());
        return data;
    }
};
