// Writes serialized files the player reads: the host-side counterpart of
// SerializedFile, for tests, benchmarks and data folders. The player itself
// never writes serialized files.
//
// Objects go through the engine's own StreamedBinaryWrite in the file's byte
// order and their type trees through the engine's generator; the header,
// metadata, object table, script types and external references are laid out
// as the reader expects them for every format version it accepts (2 to 15),
// in either byte order, with or without type trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Objects/LocalSerializedObjectIdentifier.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/SerializedFileTypes.h"

class Object;

struct SerializedFileWriterOptions
{
    int version = 15;
    bool bigEndian = false;
    bool typeTrees = true;
    std::string engineVersion = "5.2.0v3";
    int targetPlatform = 2;
    std::string userInformation;
    // Object data starts at a multiple of this (counted from the file's start).
    uint32_t objectAlignment = 8;
};

class SerializedFileWriter
{
public:
    struct TypeEntry
    {
        int32_t typeID = 0;
        Hash128 scriptID;
        Hash128 treeHash;
        TypeTree tree{kMemTypeTree};
        bool hasTree = false;
    };
    struct ObjectEntry
    {
        int64_t localIdentifier = 0;
        int32_t typeID = 0;
        int16_t classID = 0;
        int16_t scriptTypeIndex = -1;
        bool stripped = false;
        std::vector<uint8_t> bytes;
    };
    struct ExternalEntry
    {
        std::string assetPath;
        FileIdentifier identifier;
    };

    explicit SerializedFileWriter(const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

    const SerializedFileWriterOptions& GetOptions() const { return m_Options; }

    // A stored type; a null tree stores none for it. The hash defaults to
    // ComputeTypeTreeHash of the tree. Adding a type ID twice replaces it.
    void AddType(int32_t typeID, const TypeTree* tree, const Hash128* treeHash = nullptr, const Hash128& scriptID = Hash128());
    bool HasType(int32_t typeID) const;

    // An object whose bytes are given as they are to be stored.
    void AddObjectBytes(int64_t localIdentifier, int classID, int32_t typeID, const void* bytes, size_t size,
                        int16_t scriptTypeIndex = -1, bool stripped = false);
    // An object written by its class's Transfer in the file's byte order; its
    // class's current type tree is stored (generated once per class) when the
    // file has type trees. A class whose layout is per object (script
    // components) gets a stored type per distinct script and layout instead,
    // with an entry in the script types unless one is given.
    void AddObject(Object& object, int64_t localIdentifier, TransferInstructionFlags flags = kNoTransferInstructionFlags,
                   int16_t scriptTypeIndex = -1);

    // Answers the entry's index in the file's script types.
    int16_t AddScriptType(int32_t localFileIndex, int64_t localIdentifier);
    // The asset path is the string the reader discards (versions 6 and later).
    void AddExternal(const FileIdentifier& identifier, const std::string& assetPath = std::string());

    // The whole file. Objects are stored in ascending identifier order.
    void Write(dynamic_array<uint8_t>& file) const;
    bool WriteToFile(const std::string& path) const;

    // Where the last Write put things (file positions), for tests that corrupt them.
    struct Layout
    {
        size_t metadataStart = 0;
        size_t metadataSize = 0;
        size_t dataOffset = 0;
        size_t objectTableStart = 0;
        size_t fileSize = 0;
    };
    const Layout& GetLastLayout() const { return m_Layout; }

private:
    // The type ID (below zero) of the object's script and layout, added when new.
    int32_t AddScriptComponentType(Object& object, TransferInstructionFlags flags, const std::vector<uint8_t>& bytes,
                                   int16_t& scriptTypeIndex);
    void WriteMetadata(dynamic_array<uint8_t>& meta, const std::vector<const ObjectEntry*>& objects,
                       const std::vector<uint32_t>& starts) const;

    SerializedFileWriterOptions m_Options;
    std::vector<TypeEntry> m_Types;
    std::vector<ObjectEntry> m_Objects;
    std::vector<LocalSerializedObjectIdentifier> m_ScriptTypes;
    std::vector<ExternalEntry> m_Externals;
    mutable Layout m_Layout;
};

// The hash stored beside a type tree: SpookyHash of the tree's little-endian
// blob form. Readers only keep it; nothing here depends on how it is made.
Hash128 ComputeTypeTreeHash(const TypeTree& tree);
// The older recursive form of a type tree (format versions 2 to 9 and 11).
void WriteTypeTreeRecursive(const TypeTree& tree, int version, bool swap, dynamic_array<uint8_t>& bytes);
// The form the format version stores: blob for 10 and 12 on, else recursive.
void WriteStoredTypeTree(const TypeTree& tree, int version, bool swap, dynamic_array<uint8_t>& bytes);
// An object's fields as StreamedBinaryWrite stores them, in either byte order.
void WriteObjectData(Object& object, bool bigEndian, TransferInstructionFlags flags, std::vector<uint8_t>& bytes);

// A value that lives inside objects (a gradient, a curve, a vector, a colour,
// bounds, a matrix), stored as the objects that hold it store it, and its type
// tree under the given field name. For fixtures and for checking what a class
// holding such a field writes.
template<class T>
void WriteValueData(T& value, bool bigEndian, TransferInstructionFlags flags, std::vector<uint8_t>& bytes);
template<class T>
void GenerateValueTypeTree(T& value, const char* name, TypeTree& tree, TransferInstructionFlags flags = kNoTransferInstructionFlags);

// ---------------------------------------------------------------------------
// Template definitions

#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

template<bool kSwap, class Write>
void WriteStreamed(TransferInstructionFlags flags, std::vector<uint8_t>& bytes, Write&& write)
{
    dynamic_array<uint8_t> data(kMemDefault);
    MemoryCacheWriter cacher(data);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& writer = transfer.Init(flags, BuildTargetSelection());
    writer.InitWrite(cacher);
    write(transfer);
    writer.CompleteWriting();
    bytes.assign(data.begin(), data.end());
}

template<class T>
void WriteValueData(T& value, bool bigEndian, TransferInstructionFlags flags, std::vector<uint8_t>& bytes)
{
    if (bigEndian)
        WriteStreamed<true>(flags, bytes, [&](StreamedBinaryWrite<true>& transfer) { transfer.Transfer(value, "Base"); });
    else
        WriteStreamed<false>(flags, bytes, [&](StreamedBinaryWrite<false>& transfer) { transfer.Transfer(value, "Base"); });
}

template<class T>
void GenerateValueTypeTree(T& value, const char* name, TypeTree& tree, TransferInstructionFlags flags)
{
    tree = TypeTree(kMemTypeTree);
    ProxyTransfer proxy(tree, flags, reinterpret_cast<char*>(&value), sizeof(T));
    proxy.Transfer(value, name);
}
