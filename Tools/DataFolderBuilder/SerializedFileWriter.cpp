/*
 * Collects types, objects, script types and externals in memory and lays them out as one
 * serialized file in the form of the chosen format version. Adding an object serializes it at once
 * and registers its type when needed; Write later sorts the objects, places them and writes
 * metadata and header around them. Object bytes and metadata must share one byte order, so both
 * follow the same option, while the header is big-endian in either case. Everything must be added
 * before Write, which also records in m_Layout where the parts ended up.
 */
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/File.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeIO.h"

namespace
{
// Appends values in one byte order, and pads relative to a base position.
class ByteSink
{
public:
    // Keeps a reference and asks for the size on each write, so other code may append to the same
    // array between two calls.
    ByteSink(dynamic_array<uint8_t>& bytes, bool swap) : m_Bytes(bytes), m_Swap(swap), m_Base(bytes.size()) {}

    template<class T>
    void Put(T value)
    {
        // The value is a copy, so swapping leaves the caller's variable alone.
        if (m_Swap)
            SwapEndianBytes(value);
        PutBytes(&value, sizeof(T));
    }
    void PutBytes(const void* data, size_t size)
    {
        size_t at = m_Bytes.size();
        m_Bytes.resize_uninitialized(at + size);
        // An empty range may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size > 0)
            memcpy(m_Bytes.data() + at, data, size);
    }
    // The terminating zero is stored too and marks the end, as no length is written: "abc" takes 4
    // bytes.
    void PutString(const std::string& text) { PutBytes(text.c_str(), text.size() + 1); }
    void PutHash(const Hash128& hash)
    {
        for (int i = 0; i < 4; ++i)
            Put(hash.hashData.u32[i]);
    }
    // Zero bytes up to the next multiple of 4 counted from the sink's start.
    void Align4()
    {
        // For a sink begun at byte 10 of the array, byte 15 is its fifth, so three zeros follow
        // and the next value starts at 18.
        while ((m_Bytes.size() - m_Base) % 4 != 0)
            m_Bytes.push_back(0);
    }

private:
    dynamic_array<uint8_t>& m_Bytes;
    bool m_Swap;
    size_t m_Base;
};

// Independent of the machine's byte order: 0x00000102 becomes the bytes 00 00 01 02.
void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Writes the node, then its children depth first. Which fields a node has depends on the version,
// so each test here must match what a reader of that version expects.
void WriteRecursiveNode(ByteSink& sink, TypeTreeIterator node, int version)
{
    const TypeTreeNode& n = *node.GetNode();
    sink.PutString(node.Type() ? node.Type() : "");
    sink.PutString(node.Name() ? node.Name() : "");
    sink.Put<int32_t>(n.m_ByteSize);
    // Version 2 has one more 32-bit slot here, filled with zero to keep the later fields in place.
    if (version == 2)
        sink.Put<int32_t>(0);
    if (version != 3)
        sink.Put<int32_t>(n.m_Index);
    sink.Put<int32_t>(n.m_IsArray);
    sink.Put<int32_t>(n.m_Version);
    if (version != 3)
        sink.Put<uint32_t>(n.m_MetaFlag);
    // The count is stored ahead of the children, so they are walked once to count and once to
    // write.
    int32_t children = 0;
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
        ++children;
    sink.Put<int32_t>(children);
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
        WriteRecursiveNode(sink, child, version);
}

// Whether the stored type trees of a format version keep meta flags (and so
// alignment); version 3 drops them.
bool FormatStoresMetaFlags(int version)
{
    return version != 3;
}

// Copies one stored value described by node, leaving out the padding that
// kMetaAlignAfter put after it (padding counts from the object's first byte).
bool CopyWithoutAlignment(TypeTreeIterator node, const std::vector<uint8_t>& in, size_t& at, bool swap, std::vector<uint8_t>& out)
{
    const TypeTreeNode& n = *node.GetNode();
    auto copy = [&](size_t size) {
        // The position never passes the end of the input, so this subtraction cannot wrap; at +
        // size > in.size() could overflow for a huge size.
        if (size > in.size() - at)
            return false;
        out.insert(out.end(), in.begin() + at, in.begin() + at + size);
        at += size;
        return true;
    };
    if (n.m_IsArray)
    {
        // An array node has two children: the description of its size and that of one element.
        TypeTreeIterator sizeNode = node.Children();
        TypeTreeIterator element = sizeNode ? sizeNode.Next() : TypeTreeIterator();
        if (!element || in.size() - at < 4)
            return false;
        int32_t count;
        // The count is swapped only in this local copy. The stored 4 bytes go to the output as
        // they are, in the file's byte order.
        memcpy(&count, in.data() + at, 4);
        if (swap)
            SwapEndianBytes(count);
        if (count < 0 || !copy(4))
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!CopyWithoutAlignment(element, in, at, swap, out))
                return false;
    }
    else if (!node.Children())
    {
        // A leaf with a negative size has no fixed length to copy, so the walk gives up.
        if (n.m_ByteSize < 0 || !copy(static_cast<size_t>(n.m_ByteSize)))
            return false;
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); child; child = child.Next())
            if (!CopyWithoutAlignment(child, in, at, swap, out))
                return false;
    }
    // A flagged one-byte value at offset 4 leaves the position at 5, which moves on to 8, while
    // the output grew by a single byte. A position already on a multiple of 4 stays, so flags on
    // both a child and its parent do no harm. The end of the input is the limit, since the last
    // padding may be absent.
    if ((n.m_MetaFlag & kMetaAlignAfter) != 0)
        at = std::min(in.size(), (at + 3) / 4 * 4);
    return true;
}
}

namespace
{
// The stored script reference ("m_Script": file index, local identifier) of a
// script component's bytes, found by walking the fields before it. Read from
// the stored form so the writer needs no script class.
bool ReadStoredScriptReference(const TypeTree& tree, const std::vector<uint8_t>& bytes, bool swap, int32_t& fileID, int64_t& pathID)
{
    size_t at = 0;
    std::vector<uint8_t> skipped;
    for (TypeTreeIterator child = tree.Root() ? tree.Root().Children() : TypeTreeIterator(); child; child = child.Next())
    {
        // Only direct children of the root are compared, in stored order.
        if (strcmp(child.Name(), "m_Script") == 0)
        {
            // 4 bytes of file index and 8 of local identifier, with no padding between them.
            if (bytes.size() - at < 12)
                return false;
            memcpy(&fileID, bytes.data() + at, 4);
            memcpy(&pathID, bytes.data() + at + 4, 8);
            if (swap)
            {
                SwapEndianBytes(fileID);
                SwapEndianBytes(pathID);
            }
            return true;
        }
        skipped.clear();
        // Called only to move the position past this field and its padding; the copied bytes are
        // dropped.
        if (!CopyWithoutAlignment(child, bytes, at, swap, skipped))
            return false;
    }
    return false;
}
}  // namespace

Hash128 ComputeTypeTreeHash(const TypeTree& tree)
{
    dynamic_array<uint8_t> blob(kMemDefault);
    // Hashed in unswapped form whatever the file's byte order is, so files of either order get the
    // same hash for the same tree.
    WriteTypeTree(tree, blob, false);
    // SpookyHash takes its two seeds from these words and returns the hash in them, so they must
    // be set first.
    uint64_t words[2] = {0, 0};
    SpookyHash::Hash128(blob.data(), blob.size(), &words[0], &words[1]);
    return Hash128(words, sizeof(words));
}

void WriteTypeTreeRecursive(const TypeTree& tree, int version, bool swap, dynamic_array<uint8_t>& bytes)
{
    ByteSink sink(bytes, swap);
    if (tree.Root())
        WriteRecursiveNode(sink, tree.Root(), version);
}

void WriteStoredTypeTree(const TypeTree& tree, int version, bool swap, dynamic_array<uint8_t>& bytes)
{
    // Version 10 and those from 12 on store the flat form; version 11 and those below 10 store the
    // recursive one.
    if (version == 10 || version >= 12)
        WriteTypeTree(tree, bytes, swap);
    else
        WriteTypeTreeRecursive(tree, version, swap, bytes);
}

void WriteObjectData(Object& object, bool bigEndian, TransferInstructionFlags flags, std::vector<uint8_t>& bytes)
{
    // The byte order is a template argument of the stream, so the run-time option has to choose
    // between two instances.
    if (bigEndian)
        WriteStreamed<true>(flags, bytes, [&](StreamedBinaryWrite<true>& transfer) { object.VirtualRedirectTransfer(transfer); });
    else
        WriteStreamed<false>(flags, bytes, [&](StreamedBinaryWrite<false>& transfer) { object.VirtualRedirectTransfer(transfer); });
}

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterOptions& options) : m_Options(options)
{
}

// Keeps one entry per type ID. A second call with the same ID overwrites the entry in its old
// place in the table. The tree is copied, so the caller's may go.
void SerializedFileWriter::AddType(int32_t typeID, const TypeTree* tree, const Hash128* treeHash, const Hash128& scriptID)
{
    TypeEntry* entry = nullptr;
    for (TypeEntry& existing : m_Types)
        if (existing.typeID == typeID)
            entry = &existing;
    if (entry == nullptr)
    {
        m_Types.emplace_back();
        entry = &m_Types.back();
    }
    entry->typeID = typeID;
    entry->scriptID = scriptID;
    entry->hasTree = tree != nullptr;
    if (tree != nullptr)
        entry->tree = *tree;
    else
    {
        // A file with type trees stores one for every type: a bare root stands
        // for a layout nobody described.
        entry->tree = TypeTree(kMemTypeTree);
        entry->tree.AssignNameString(entry->tree.Root(), "Base");
        entry->tree.AssignTypeString(entry->tree.Root(), "Object");
    }
    // A hash given by the caller wins, then one computed from the tree; without either the type
    // gets a default hash.
    entry->treeHash = treeHash != nullptr ? *treeHash : (tree != nullptr ? ComputeTypeTreeHash(*tree) : Hash128());
}

bool SerializedFileWriter::HasType(int32_t typeID) const
{
    for (const TypeEntry& existing : m_Types)
        if (existing.typeID == typeID)
            return true;
    return false;
}

// Copies the bytes, so the caller's buffer may be reused. Local identifiers are not compared with
// those already added; keeping them distinct is up to the caller.
void SerializedFileWriter::AddObjectBytes(int64_t localIdentifier, int classID, int32_t typeID, const void* bytes, size_t size,
                                          int16_t scriptTypeIndex, bool stripped)
{
    ObjectEntry entry;
    entry.localIdentifier = localIdentifier;
    entry.classID = static_cast<int16_t>(classID);
    entry.typeID = typeID;
    entry.scriptTypeIndex = scriptTypeIndex;
    entry.stripped = stripped;
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    entry.bytes.assign(first, first + size);
    m_Objects.push_back(std::move(entry));
}

int32_t SerializedFileWriter::AddScriptComponentType(Object& object, TransferInstructionFlags flags, const std::vector<uint8_t>& bytes,
                                                     int16_t& scriptTypeIndex)
{
    // The stored layout of a script component is its script's: one type per
    // distinct script (a type ID below zero with the script's identity), which
    // the script-type table names. Sharing one tree between scripts would have
    // the reader match each script's fields against another script's layout.
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, flags);
    int32_t fileID = 0;
    int64_t pathID = 0;
    // Reads the reference while the bytes still have their padding, which the walk relies on.
    // Components without a readable reference all count as script (0, 0).
    if (!ReadStoredScriptReference(tree, bytes, m_Options.bigEndian, fileID, pathID))
    {
        fileID = 0;
        pathID = 0;
    }
    uint64_t words[2] = {0, 0};
    // Both parts are widened to 64 bits, so the hashed memory has no padding bytes of random
    // content.
    const int64_t identity[2] = {fileID, pathID};
    SpookyHash::Hash128(identity, sizeof(identity), &words[0], &words[1]);
    Hash128 scriptID(words, sizeof(words));
    Hash128 treeHash = ComputeTypeTreeHash(tree);

    // An index given by the caller is kept. Otherwise the table is searched for the same script
    // and grows only if it is not there.
    if (scriptTypeIndex < 0)
    {
        for (size_t i = 0; i < m_ScriptTypes.size() && scriptTypeIndex < 0; ++i)
            if (m_ScriptTypes[i].localSerializedFileIndex == fileID && m_ScriptTypes[i].localIdentifierInFile == pathID)
                scriptTypeIndex = static_cast<int16_t>(i);
        if (scriptTypeIndex < 0)
            scriptTypeIndex = AddScriptType(fileID, pathID);
    }
    // Both the script and the layout must agree. Two components of script (1, 200) with equal
    // trees share type -1; if the second has another tree, it gets -2.
    for (const TypeEntry& existing : m_Types)
        if (existing.typeID < 0 && existing.scriptID == scriptID && existing.treeHash == treeHash)
            return existing.typeID;
    int32_t typeID = -1;
    while (HasType(typeID))
        --typeID;
    AddType(typeID, &tree, &treeHash, scriptID);
    return typeID;
}

// Serializes the object now, so later changes to it do not reach the file. The order matters: the
// script reference is read from the padded bytes, and only then may they be packed for version 3.
void SerializedFileWriter::AddObject(Object& object, int64_t localIdentifier, TransferInstructionFlags flags, int16_t scriptTypeIndex)
{
    int classID = object.GetClassID();
    int32_t typeID = classID;
    std::vector<uint8_t> bytes;
    WriteObjectData(object, m_Options.bigEndian, flags, bytes);
    if (m_Options.typeTrees && object.GetNeedsPerObjectTypeTree())
        typeID = AddScriptComponentType(object, flags, bytes, scriptTypeIndex);
    else if (m_Options.typeTrees && !HasType(classID))
    {
        // The tree of the first object of a class serves all later ones of that class.
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(object, tree, flags);
        AddType(classID, &tree);
    }
    else if (!m_Options.typeTrees && !HasType(classID))
        AddType(classID, nullptr);
    // Version 3 trees cannot record alignment, so a reader of such a file reads
    // the fields back to back: padded data would shift every field after the
    // first padded one.
    if (!FormatStoresMetaFlags(m_Options.version))
    {
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(object, tree, flags);
        std::vector<uint8_t> packed;
        size_t at = 0;
        // In little-endian order, a padded byte 1 followed by the integer 7 is 01 00 00 00 07 00
        // 00 00 and becomes 01 07 00 00 00. If the walk fails, the bytes stay as they were.
        if (tree.Root() && CopyWithoutAlignment(tree.Root(), bytes, at, m_Options.bigEndian, packed))
            bytes.swap(packed);
    }
    AddObjectBytes(localIdentifier, classID, typeID, bytes.data(), bytes.size(), scriptTypeIndex);
}

// Appends without looking for an equal entry. The index returned is what an object stores as its
// script type.
int16_t SerializedFileWriter::AddScriptType(int32_t localFileIndex, int64_t localIdentifier)
{
    LocalSerializedObjectIdentifier script;
    script.localSerializedFileIndex = localFileIndex;
    script.localIdentifierInFile = localIdentifier;
    m_ScriptTypes.push_back(script);
    return static_cast<int16_t>(m_ScriptTypes.size() - 1);
}

void SerializedFileWriter::AddExternal(const FileIdentifier& identifier, const std::string& assetPath)
{
    // The order of the calls counts, since references name an external by its position in this
    // list.
    m_Externals.push_back({assetPath, identifier});
}

// Writes the fields in the order in which a reader takes them, with no offsets between the parts,
// so one field too many or too few shifts all that follows. The objects and their starts are
// parallel lists.
void SerializedFileWriter::WriteMetadata(dynamic_array<uint8_t>& meta, const std::vector<const ObjectEntry*>& objects,
                                         const std::vector<uint32_t>& starts) const
{
    const int version = m_Options.version;
    ByteSink sink(meta, m_Options.bigEndian);
    if (version >= 7)
        sink.PutString(m_Options.engineVersion);
    if (version >= 8)
        sink.Put<int32_t>(m_Options.targetPlatform);

    if (version >= 13)
    {
        // These versions list the types even without trees, so a flag has to tell whether a tree
        // follows each one.
        sink.Put<uint8_t>(m_Options.typeTrees ? 1 : 0);
        sink.Put<int32_t>(static_cast<int32_t>(m_Types.size()));
        for (const TypeEntry& type : m_Types)
        {
            sink.Put<int32_t>(type.typeID);
            // The sign of the type ID tells a reader whether these 16 extra bytes are there.
            if (type.typeID < 0)
                sink.PutHash(type.scriptID);
            sink.PutHash(type.treeHash);
            if (m_Options.typeTrees)
                WriteStoredTypeTree(type.tree, version, m_Options.bigEndian, meta);
        }
    }
    else
    {
        // Older files have type trees exactly when they store types.
        int32_t count = m_Options.typeTrees ? static_cast<int32_t>(m_Types.size()) : 0;
        sink.Put<int32_t>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            sink.Put<int32_t>(m_Types[i].typeID);
            WriteStoredTypeTree(m_Types[i].tree, version, m_Options.bigEndian, meta);
        }
    }
    // Versions 7 to 13 have one more 32-bit slot here, written as zero.
    if (version >= 7 && version <= 13)
        sink.Put<int32_t>(0);

    // Counted from the start of the metadata for now; Write adds the place of the metadata in the
    // file.
    m_Layout.objectTableStart = meta.size();
    sink.Put<int32_t>(static_cast<int32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const ObjectEntry& object = *objects[i];
        if (version >= 14)
        {
            // A version 15 entry that starts aligned takes 25 bytes, so the next one begins 28
            // bytes after it.
            sink.Align4();
            sink.Put<int64_t>(object.localIdentifier);
        }
        else
            sink.Put<int32_t>(static_cast<int32_t>(object.localIdentifier));
        sink.Put<uint32_t>(starts[i]);
        sink.Put<uint32_t>(static_cast<uint32_t>(object.bytes.size()));
        sink.Put<int32_t>(object.typeID);
        sink.Put<int16_t>(object.classID);
        // Both branches write two bytes, so the entry has the same size before and after version
        // 11.
        if (version >= 11)
            sink.Put<int16_t>(object.scriptTypeIndex);
        else
            sink.Put<uint16_t>(0);
        if (version >= 15)
            sink.Put<uint8_t>(object.stripped ? 1 : 0);
    }

    if (version >= 11)
    {
        sink.Put<int32_t>(static_cast<int32_t>(m_ScriptTypes.size()));
        for (const LocalSerializedObjectIdentifier& script : m_ScriptTypes)
        {
            sink.Put<int32_t>(script.localSerializedFileIndex);
            if (version >= 14)
            {
                // The file index before it takes 4 bytes, so this adds padding only if the table
                // itself began unaligned.
                sink.Align4();
                sink.Put<int64_t>(script.localIdentifierInFile);
            }
            else
                sink.Put<int32_t>(static_cast<int32_t>(script.localIdentifierInFile));
        }
    }

    sink.Put<int32_t>(static_cast<int32_t>(m_Externals.size()));
    for (const ExternalEntry& external : m_Externals)
    {
        // The asset path came with version 6, the GUID and type with version 5; older files name
        // an external by its path name alone.
        if (version >= 6)
            sink.PutString(external.assetPath);
        if (version >= 5)
        {
            for (int w = 0; w < 4; ++w)
                sink.Put<uint32_t>(external.identifier.guid.data[w]);
            sink.Put<int32_t>(external.identifier.type);
        }
        sink.PutString(external.identifier.pathName);
    }
    if (version >= 5)
        sink.PutString(m_Options.userInformation);
}

// Builds the whole file in memory. From version 9 on the order is header, metadata, objects;
// before that it is header, objects, metadata. The header is reserved first and filled last, when
// all sizes are known.
void SerializedFileWriter::Write(dynamic_array<uint8_t>& file) const
{
    const int version = m_Options.version;
    const bool metadataFirst = version >= 9;
    // An alignment of 0 means none; it becomes 1 because the layout divides by it.
    const uint32_t alignment = m_Options.objectAlignment ? m_Options.objectAlignment : 1;

    std::vector<const ObjectEntry*> objects;
    for (const ObjectEntry& object : m_Objects)
        objects.push_back(&object);
    // Sorts pointers, so the stored list keeps the order of adding. Objects with equal identifiers
    // stay in that order too.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const ObjectEntry* a, const ObjectEntry* b) { return a->localIdentifier < b->localIdentifier; });

    // Object starts relative to the data offset; the metadata's size does not
    // depend on them, so it is written once with the final starts.
    auto layOut = [&](size_t dataOffset, std::vector<uint32_t>& starts) {
        size_t position = dataOffset;
        starts.clear();
        for (const ObjectEntry* object : objects)
        {
            // Rounds up: with an alignment of 8, position 13 becomes (13 + 7) / 8 * 8 = 16.
            position = (position + alignment - 1) / alignment * alignment;
            starts.push_back(static_cast<uint32_t>(position - (metadataFirst ? dataOffset : 0)));
            position += object->bytes.size();
        }
        return position;
    };

    std::vector<uint32_t> starts;
    dynamic_array<uint8_t> meta(kMemDefault);
    file.clear();
    file.resize_initialized(SerializedFile::kHeaderSize, 0);
    size_t dataOffset;
    size_t dataEnd;
    if (metadataFirst)
    {
        // The metadata holds the object starts but also decides where the data begins, so the
        // starts are first worked out from offset 0.
        layOut(0, starts);
        WriteMetadata(meta, objects, starts);
        dataOffset = SerializedFile::kHeaderSize + meta.size();
        // The data begins on a multiple of 16: 100 bytes of header and metadata give an offset of
        // 112.
        dataOffset = (dataOffset + 15) / 16 * 16;
        m_Layout.metadataStart = SerializedFile::kHeaderSize;
        // Must follow WriteMetadata, which sets this field anew each time.
        m_Layout.objectTableStart += SerializedFile::kHeaderSize;
        for (uint8_t byte : meta)
            file.push_back(byte);
        file.resize_initialized(dataOffset, 0);
        dataEnd = layOut(dataOffset, starts);
    }
    else
    {
        // Versions before 9 put the objects right after the header and the
        // metadata (its endianness byte first) at the end.
        dataOffset = 0;
        // The starts are positions in the file here, as the data offset is 0.
        dataEnd = layOut(SerializedFile::kHeaderSize, starts);
        WriteMetadata(meta, objects, starts);
    }
    // Grows the file to its full data size in zeros, so the gaps left by alignment have a fixed
    // content.
    file.resize_initialized(dataEnd, 0);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        size_t at = starts[i] + (metadataFirst ? dataOffset : 0);
        if (!objects[i]->bytes.empty())
            memcpy(file.data() + at, objects[i]->bytes.data(), objects[i]->bytes.size());
    }
    size_t metadataSize = meta.size();
    if (!metadataFirst)
    {
        m_Layout.metadataStart = file.size();
        // Takes the size before the endianness byte is pushed; the 1 stands for that byte.
        m_Layout.objectTableStart += file.size() + 1;
        file.push_back(m_Options.bigEndian ? 1 : 0);
        for (uint8_t byte : meta)
            file.push_back(byte);
        // The endianness byte counts as part of the metadata in the header's size field.
        metadataSize += 1;
    }
    m_Layout.metadataSize = metadataSize;
    m_Layout.dataOffset = dataOffset;
    m_Layout.fileSize = file.size();

    // These four numbers are big-endian in every file, so a reader can use them before it knows
    // the byte order of the rest.
    PutBigEndian32(file.data() + 0, static_cast<uint32_t>(metadataSize));
    PutBigEndian32(file.data() + 4, static_cast<uint32_t>(file.size()));
    PutBigEndian32(file.data() + 8, static_cast<uint32_t>(version));
    PutBigEndian32(file.data() + 12, metadataFirst ? static_cast<uint32_t>(dataOffset) : 0);
    // Before version 9 the flag stands at the front of the metadata instead, and this byte stays
    // 0.
    file[16] = metadataFirst && m_Options.bigEndian ? 1 : 0;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    dynamic_array<uint8_t> file(kMemDefault);
    Write(file);
    // The file is complete in memory before the path is touched; the answer is that of the file
    // write.
    return WriteBytesToFile(file.data(), file.size(), path);
}
