// Opening a serialized file: the header, the metadata block, the legacy script
// references and the class remaps. Reading objects is SerializedFileObjects.cpp;
// opening by path and the side files are SerializedFileOpen.cpp.
#include "Runtime/Serialization/SerializedFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/Transfer/CacheReaderBase.h"
#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/TypeTreeIO.h"

namespace
{
const int kMonoBehaviourID = 114;
const int kBuiltinTerrainClassID = 218;
// Only a reference with exactly this local identifier can be remapped by
// RemapMonoBehaviourToBuiltinClassID; the file it points into is checked after that.
const int64_t kBuiltinTerrainScriptIdentifier = 12000;
const char* const kBuiltinResourcesPath = "library/vezod default resources";
const char* const kExpectedEngineVersion = "5.2.0v3";
// The text after the first line break of an asset bundle's engine version.
const char* const kAssetBundleVersionNumber = "2";
// The target platforms whose files this player can load.
const int kAcceptedTargetPlatforms[] = {2, 3, 4, 5, 6, 7, 14, 17, 19, 21, 24, 25, 27};
// Set until a platform word has been read. Files before version 8 store none and keep this value,
// so it never reaches the list of accepted platforms.
const int kNoTargetPlatform = -2;

// The first four header words are big-endian even when the rest of the file is not, so they are
// put together byte by byte: 00 00 00 0F gives 15 on any host.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// A cursor over the metadata block that never reads past its end: a read that
// does not fit fails and leaves the cursor where it was.
template<bool kSwap>
struct MetadataCursor
{
    // Alignment is measured from here, not from the memory address, so base must be the start of
    // the block wherever Align4 is used.
    const uint8_t* base;
    const uint8_t* position;
    const uint8_t* end;

    size_t Remaining() const { return static_cast<size_t>(end - position); }

    template<class T>
    bool Read(T& value)
    {
        // The sizes are compared before the cursor moves, so position never passes end and
        // Remaining never wraps.
        if (Remaining() < sizeof(T))
            return false;
        // Strings and one-byte fields leave the cursor at odd positions, so the value is copied
        // out rather than read through a cast pointer.
        memcpy(&value, position, sizeof(T));
        position += sizeof(T);
        if constexpr (kSwap)
            SwapEndianBytes(value);
        return true;
    }
    // Four words, each swapped on its own. If a later word does not fit, the earlier ones stay
    // consumed, so a caller has to give up the parse after a failure, as ReadType does.
    bool ReadHash(Hash128& hash)
    {
        for (int i = 0; i < 4; ++i)
            if (!Read(hash.hashData.u32[i]))
                return false;
        return true;
    }
    bool ReadGUID(VezodGUID& guid)
    {
        for (int i = 0; i < 4; ++i)
            if (!Read(guid.data[i]))
                return false;
        return true;
    }
    // Up to the first NUL or the end of the block; the cursor moves one past the
    // terminator.
    void ReadString(std::string& text)
    {
        // With no NUL in the rest of the block, the text runs to the end and the cursor stops
        // there. This cannot fail, so a caller that needs a string to be present must check
        // Remaining first.
        const uint8_t* terminator = static_cast<const uint8_t*>(memchr(position, 0, Remaining()));
        const uint8_t* stop = terminator ? terminator : end;
        text.assign(reinterpret_cast<const char*>(position), static_cast<size_t>(stop - position));
        position = terminator ? terminator + 1 : end;
    }
    void SkipString()
    {
        const uint8_t* terminator = static_cast<const uint8_t*>(memchr(position, 0, Remaining()));
        position = terminator ? terminator + 1 : end;
    }
    void Align4() { Read4Alignment(base, position, end); }
    // A stored count, accepted only when that many entries of at least
    // minimumEntrySize bytes fit in what is left: nothing is reserved for
    // entries the block cannot hold.
    bool ReadCount(int32_t& count, size_t minimumEntrySize)
    {
        // The count itself is consumed before the comparison, so Remaining covers just the
        // entries. A count of 0 passes even at the end of the block.
        if (!Read(count) || count < 0)
            return false;
        // The product is formed in 64 bits, where a 31-bit count times a small entry size cannot
        // wrap. A count of 3 with 20-byte entries needs 60 bytes left.
        return static_cast<uint64_t>(count) * minimumEntrySize <= Remaining();
    }
    bool ReadLocalIdentifier(int version, int64_t& identifier)
    {
        // From version 14 an identifier is 8 bytes and starts on a multiple of 4. Before that it
        // is 4 bytes without padding and is widened with its sign, so a stored -1 stays -1.
        if (version >= 14)
        {
            Align4();
            return Read(identifier);
        }
        int32_t narrow;
        if (!Read(narrow))
            return false;
        identifier = narrow;
        return true;
    }
};
}

// ---------------------------------------------------------------------------
// SerializedFile::Type

SerializedFile::Type::~Type()
{
    SetOldType(nullptr);
}

// The tree has one owner. Taking the pointer and clearing it in the source keeps the source's
// destructor from deleting the tree this object now holds.
SerializedFile::Type::Type(Type&& other) noexcept
    : m_ScriptID(other.m_ScriptID), m_OldTypeHash(other.m_OldTypeHash), m_OldType(other.m_OldType), m_EqualState(other.m_EqualState)
{
    other.m_OldType = nullptr;
}

SerializedFile::Type& SerializedFile::Type::operator=(Type&& other) noexcept
{
    if (this != &other)
    {
        // Deletes the tree held so far before taking the new one. The source is cleared next, so
        // the two objects never both free it later.
        SetOldType(other.m_OldType);
        other.m_OldType = nullptr;
        m_ScriptID = other.m_ScriptID;
        m_OldTypeHash = other.m_OldTypeHash;
        m_EqualState = other.m_EqualState;
    }
    return *this;
}

void SerializedFile::Type::SetOldType(TypeTree* tree)
{
    // Setting the tree that is already held must not delete it, or m_OldType would point at freed
    // memory. Passing null just drops the current tree, which is what the destructor relies on.
    if (m_OldType != nullptr && m_OldType != tree)
        VEZOD_DELETE(m_OldType, kMemTypeTree);
    m_OldType = tree;
}

// Reads one entry of the type table: a script hash for script types only, the layout hash, then
// the tree if the file has trees. iterator is the caller's cursor position and moves past what was
// read, so the next entry starts in the right place.
template<bool kSwap>
bool SerializedFile::Type::ReadType(int version, bool typeTreeEnabled, int typeID, const uint8_t*& iterator, const uint8_t* end)
{
    // This cursor's base is the entry, not the metadata block. That is enough here because only
    // hashes are read through it and none of them is aligned.
    MetadataCursor<kSwap> cursor = {iterator, iterator, end};
    if (IsTypeIDScript(typeID) && !cursor.ReadHash(m_ScriptID))
        return false;
    if (!cursor.ReadHash(m_OldTypeHash))
        return false;
    iterator = cursor.position;
    if (!typeTreeEnabled)
        return true;
    TypeTree* tree = VEZOD_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
    // The tree stays local until it has been read completely, so a failure frees it here and the
    // type never holds a half-read one.
    if (!ReadTypeTree(*tree, iterator, end, version, kSwap))
    {
        VEZOD_DELETE(tree, kMemTypeTree);
        return false;
    }
    // A type ID that occurs twice in the table reaches the same Type object again; the later tree
    // then replaces the earlier one, which SetOldType deletes.
    SetOldType(tree);
    return true;
}

template bool SerializedFile::Type::ReadType<false>(int, bool, int, const uint8_t*&, const uint8_t*);
template bool SerializedFile::Type::ReadType<true>(int, bool, int, const uint8_t*&, const uint8_t*);

// ---------------------------------------------------------------------------
// Life

SerializedFile::SerializedFile()
    : m_ReadOffset(0)
    , m_ReadEnd(0)
    , m_IsBigEndian(false)
    , m_IsLoadedAsStream(false)
    , m_Options(kNoTransferInstructionFlags)
    , m_HasTypeTrees(false)
    , m_TargetPlatform(kNoTargetPlatform)
    , m_ObjectMemLabel(kMemBaseObject)
    , m_ScriptTypes(kMemDynamicArray)
    , m_Externals(kMemSerialization)
    , m_ReadFile(nullptr)
    , m_RefCount(1)
    , m_FormatVersion(0)
{
}

// The exchange hands the pointer to one caller and leaves null behind, so two overlapping calls
// cannot both delete the same readers.
void SerializedFile::ReleaseTolerantReaders()
{
    TolerantReadersBase* readers = m_TolerantReaders.exchange(nullptr, std::memory_order_acq_rel);
    VEZOD_DELETE(readers, kMemSerialization);
}

// The file owns its reader and its resource images from InitializeRead on, so both go with it.
SerializedFile::~SerializedFile()
{
    ReleaseTolerantReaders();
    if (m_ReadFile != nullptr)
        VEZOD_DELETE(m_ReadFile, kMemFile);
    CleanupResourceImageGroup(m_ResourceImageGroup);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder. The
    // constructor starts the count at 1: with one more reference taken, the first Release sees 2
    // and the second sees 1 and deletes. The acquire-release order makes the other holders' writes
    // visible before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SerializedFile* self = this;
        VEZOD_DELETE(self, kMemSerialization);
    }
}

const char* SerializedFile::GetPathName() const
{
    return m_ReadFile != nullptr ? m_ReadFile->GetPathName() : "";
}

// Drops what was parsed but keeps the reader, the stretch, the options, the format version and the
// resource images. It runs before a header is read and again after a failed parse, so a refused
// file shows no half-filled tables.
void SerializedFile::Clear()
{
    ReleaseTolerantReaders();
    m_Types.clear();
    m_Objects.clear();
    m_ScriptTypes.clear();
    m_Externals.clear();
    m_EngineVersion.clear();
    m_TargetPlatform = kNoTargetPlatform;
    m_HasTypeTrees = false;
}

// ---------------------------------------------------------------------------
// Opening

int SerializedFile::InitializeRead(CacheReaderBase* reader, ResourceImageGroup& resourceImages, TransferInstructionFlags flags,
                                   size_t readOffset, size_t readEnd)
{
    // Takes over the reader and the images whatever the result: after a failed open they stay here
    // until the next call or the destructor, and the caller must not delete them. The new reader
    // must be another object than the one held, which is deleted first.
    if (m_ReadFile != nullptr)
        VEZOD_DELETE(m_ReadFile, kMemFile);
    m_ReadFile = reader;
    CleanupResourceImageGroup(m_ResourceImageGroup);
    m_ResourceImageGroup = resourceImages;
    // The caller's group is emptied because the images now belong to this file; two groups holding
    // the same pointers would free them twice.
    resourceImages = ResourceImageGroup();
    m_ReadOffset = readOffset;
    m_ReadEnd = readEnd;
    // The marker value is replaced by the real length, so the later checks work with an actual end
    // position. An explicit end is kept as given and tested in ReadHeader.
    if (m_ReadFile != nullptr && readEnd == kReadToEndOfFile)
        m_ReadEnd = m_ReadFile->GetFileLength();
    return FinalizeInit(flags);
}

int SerializedFile::FinalizeInit(TransferInstructionFlags flags)
{
    // The options must be in place before the header is read, since CheckEngineVersion consults
    // them during the parse.
    m_Options = flags | static_cast<TransferInstructionFlags>(kReadFromSerializedFileFlag);
    // Cleared before the reader is tested, so that opening with a null reader also leaves no
    // tables from an earlier file.
    Clear();
    if (m_ReadFile == nullptr)
        return kOpenFailed;
    return ReadHeader();
}

// Checks the header, works out where the metadata and the object data lie for the file's version,
// and passes that on to ReadMetadataBlock. The offset is compared with the end before the two are
// subtracted, because the unsigned difference would otherwise wrap to a huge size and pass.
int SerializedFile::ReadHeader()
{
    // The stretch must lie inside what the reader can read.
    if (m_ReadOffset > m_ReadEnd || m_ReadEnd > m_ReadFile->GetFileLength() || m_ReadEnd - m_ReadOffset < kHeaderSize)
        return kOpenFailed;

    // Zeroed first, so a byte the read did not fill would be 0 and not whatever was on the stack.
    uint8_t header[kHeaderSize] = {};
    ReadFileCache(*m_ReadFile, header, m_ReadOffset, kHeaderSize);
    uint32_t metadataSize = ReadBigEndian32(header + 0);
    uint64_t fileSize = ReadBigEndian32(header + 4);
    uint32_t version = ReadBigEndian32(header + 8);
    uint32_t dataOffset = ReadBigEndian32(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version < kMinimumFormatVersion)
        return kOpenFailed;
    // Only a version a later engine could have written makes the file "newer":
    // any other bytes (a damaged file, one that is no serialized file at all)
    // nearly always hold a huge number there, and are just unreadable.
    if (version > kCurrentFormatVersion)
        return version <= kHighestPlausibleFormatVersion ? kFormatVersionTooNew : kOpenFailed;
    // ReadMetadata and the legacy script step choose their layout by this member, so it is set
    // before either runs.
    m_FormatVersion = static_cast<int>(version);

    // All in 64 bits: no stored size can wrap past a check.
    uint64_t available = m_ReadEnd - m_ReadOffset;
    // The stored size may be smaller than the stretch; the bytes beyond it are then ignored. A
    // larger one means the file is cut short.
    if (fileSize > available)
        return kOpenFailed;
    uint8_t endianness;
    size_t metadataPosition;
    size_t metadataProperSize;
    size_t dataEnd;
    // From version 9 the metadata follows the header and the object data starts at dataOffset.
    // Earlier files put the object data first and the metadata last.
    if (version >= 9)
    {
        if (dataOffset > fileSize || kHeaderSize + static_cast<uint64_t>(metadataSize) > fileSize)
            return kOpenFailed;
        endianness = header[16];
        metadataPosition = kHeaderSize;
        metadataProperSize = metadataSize;
        dataEnd = static_cast<size_t>(fileSize);
    }
    else
    {
        // The metadata is the file's last bytes, its endianness byte first.
        if (metadataSize == 0 || metadataSize > fileSize || fileSize - metadataSize < kHeaderSize)
            return kOpenFailed;
        // With a file size of 1000 and a metadata size of 200, the endianness byte is at 800, the
        // metadata proper is the 199 bytes from 801, and object data has to end by 800.
        size_t endiannessPosition = static_cast<size_t>(fileSize - metadataSize);
        endianness = 0;
        ReadFileCache(*m_ReadFile, &endianness, m_ReadOffset + endiannessPosition, 1);
        metadataPosition = endiannessPosition + 1;
        metadataProperSize = metadataSize - 1;
        // In these files the object positions already count from the start of the file, so the
        // header's word is dropped and nothing is added to them.
        dataOffset = 0;
        dataEnd = endiannessPosition;
    }
    // Only 0 (little-endian) and 1 (big-endian) are accepted; another value means the bytes are
    // not a valid header.
    if (endianness > 1)
        return kOpenFailed;
    m_IsBigEndian = endianness == 1;
    return ReadMetadataBlock(metadataPosition, metadataProperSize, dataOffset, dataEnd);
}

// Loads the metadata into one buffer, parses it, then runs the two steps that need finished
// tables. The size comes from the file, but ReadHeader has already limited it to the file's own
// length.
int SerializedFile::ReadMetadataBlock(size_t metadataPosition, size_t metadataSize, uint32_t dataOffset, size_t dataEnd)
{
    uint8_t* buffer = static_cast<uint8_t*>(VEZOD_MALLOC_NULL(kMemSerialization, metadataSize));
    if (buffer == nullptr)
        return kOpenFailed;
    memset(buffer, 0, metadataSize);
    ReadFileCache(*m_ReadFile, buffer, m_ReadOffset + metadataPosition, metadataSize);
    // The byte order is fixed once, as a template argument, so the single reads do not have to
    // test it.
    bool parsed = m_IsBigEndian ? ReadMetadata<true>(buffer, buffer + metadataSize, dataOffset, dataEnd)
                                : ReadMetadata<false>(buffer, buffer + metadataSize, dataOffset, dataEnd);
    // Freed before the result is looked at, so success and failure both release it. The tables
    // hold copies and do not point into the buffer.
    VEZOD_FREE(kMemSerialization, buffer);
    if (!parsed)
    {
        Clear();
        return kOpenFailed;
    }
    // This needs the parsed objects and types, and it has to come before the remapping, which
    // looks behaviours up by the script index filled in here.
    if (m_FormatVersion <= 10 && !ExtractLegacyScriptReferences())
    {
        Clear();
        return kOpenFailed;
    }
    // Last, because it follows script indices into m_ScriptTypes and from there into m_Externals.
    PatchRemapDeprecatedClasses();
    return kOpened;
}

// Reads the fields strictly in stored order; a field skipped for the wrong version would shift
// everything after it. On false the tables may be partly filled, and the caller clears them.
template<bool kSwap>
bool SerializedFile::ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, size_t dataEnd)
{
    const int version = m_FormatVersion;
    MetadataCursor<kSwap> cursor = {begin, begin, end};

    if (version >= 7)
        cursor.ReadString(m_EngineVersion);
    if (version >= 8)
    {
        int32_t platform;
        if (!cursor.Read(platform))
            return false;
        m_TargetPlatform = platform;
        if (std::find(std::begin(kAcceptedTargetPlatforms), std::end(kAcceptedTargetPlatforms), platform) == std::end(kAcceptedTargetPlatforms))
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                               "Please make sure to build AssetBundles using the build target platform that it is used by.\n"
                               "File's Build target is: %d\n", platform).c_str());
            return false;
        }
    }

    // Types.
    int32_t typeCount;
    if (HasTypeTreeHashes(version))
    {
        uint8_t typeTreeFlag;
        if (!cursor.Read(typeTreeFlag))
            return false;
        // Without trees the objects can be read only with the engine's own layouts, which is why
        // CheckEngineVersion looks at this flag.
        m_HasTypeTrees = typeTreeFlag != 0;
        // A type ID and a tree hash at least.
        if (!cursor.ReadCount(typeCount, 4 + 16))
            return false;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            int32_t typeID;
            if (!cursor.Read(typeID))
                return false;
            // The cursor's position is passed by reference, so ReadType moves it to the next
            // entry. An ID seen before is read into its existing entry.
            if (!m_Types[typeID].template ReadType<kSwap>(version, m_HasTypeTrees, typeID, cursor.position, end))
                return false;
        }
    }
    else
    {
        // A class ID and the smallest stored tree (a blob header, or a record of
        // two empty names and five words).
        if (!cursor.ReadCount(typeCount, 4 + 8))
            return false;
        // These versions store no flag: each type entry carries its tree, so having types means
        // having trees.
        m_HasTypeTrees = typeCount > 0;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            int32_t classID;
            if (!cursor.Read(classID))
                return false;
            TypeTree* tree = VEZOD_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            if (!ReadTypeTree(*tree, cursor.position, end, version, kSwap))
            {
                VEZOD_DELETE(tree, kMemTypeTree);
                return false;
            }
            // Here the map's key is the class ID. A repeated class keeps the last tree, and
            // SetOldType deletes the one before it.
            m_Types[classID].SetOldType(tree);
        }
    }

    // The word has no use here but must be consumed, or the object count would be read from the
    // wrong four bytes.
    if (version >= 7 && version <= 13)
    {
        int32_t unused;
        if (!cursor.Read(unused))
            return false;
    }

    // Object table.
    int32_t objectCount;
    const size_t identifierSize = version >= 14 ? 8 : 4;
    // The 16 bytes are start, size and type ID at 4 each, class ID at 2, and a 2-byte script index
    // or ignored field. An entry thus takes at least 24 bytes from version 14 and 20 before, plus
    // 1 where a stripped flag is stored. Alignment padding is left out, which keeps this a lower
    // bound.
    const size_t entrySize = identifierSize + 16 + (CanHaveStrippedObject(version) ? 1 : 0);
    if (!cursor.ReadCount(objectCount, entrySize))
        return false;
    // The count has already been checked against the bytes left, so a damaged file cannot ask for
    // more entries than its metadata could hold.
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i)
    {
        int64_t identifier;
        uint32_t byteStart, byteSize;
        int32_t typeID;
        int16_t classID;
        ObjectInfo info;
        if (!cursor.ReadLocalIdentifier(version, identifier) || !cursor.Read(byteStart) || !cursor.Read(byteSize) ||
            !cursor.Read(typeID) || !cursor.Read(classID))
            return false;
        if (HasScriptTypeIndex(version))
        {
            if (!cursor.Read(info.scriptTypeIndex))
                return false;
        }
        else
        {
            uint16_t ignored;
            if (!cursor.Read(ignored))
                return false;
            // No script is known yet. For version 10 and earlier, ExtractLegacyScriptReferences
            // fills in the index of each MonoBehaviour later.
            info.scriptTypeIndex = -1;
        }
        if (CanHaveStrippedObject(version))
        {
            uint8_t stripped;
            if (!cursor.Read(stripped))
                return false;
            info.stripped = stripped != 0;
        }
        // Added in 64 bits so the sum cannot wrap. With a data offset of 4096, a start of 100 and
        // a size of 50, the object covers 4196 to 4246, and 4246 must not exceed dataEnd.
        uint64_t start = static_cast<uint64_t>(byteStart) + dataOffset;
        if (start > UINT32_MAX || start + byteSize > UINT32_MAX || start + byteSize > dataEnd)
            return false;
        // Stored with the data offset already added, so a reader of the object adds only
        // m_ReadOffset.
        info.byteStart = static_cast<uint32_t>(start);
        info.byteSize = byteSize;
        info.typeID = typeID;
        info.classID = classID;
        m_Objects.emplace_back(identifier, info);
    }
    // Run as soon as the objects and the tree flag are known, since both decide whether the
    // version matters; a mismatch ends the parse here.
    if (!CheckEngineVersion())
        return false;

    // Script types.
    if (HasScriptTypeIndex(version))
    {
        int32_t scriptCount;
        if (!cursor.ReadCount(scriptCount, 4 + identifierSize))
            return false;
        m_ScriptTypes.reserve(static_cast<size_t>(scriptCount));
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            LocalSerializedObjectIdentifier script;
            if (!cursor.Read(script.localSerializedFileIndex) || !cursor.ReadLocalIdentifier(version, script.localIdentifierInFile))
                return false;
            m_ScriptTypes.push_back(script);
        }
    }

    // External references. Their paths are kept as stored.
    int32_t externalCount;
    // The smallest entry is two string terminators, a 16-byte GUID and a 4-byte type: 22 bytes
    // from version 6, 21 for version 5, and 1 for older files, which store the path alone.
    const size_t externalSize = (version >= 6 ? 1 : 0) + (version >= 5 ? 20 : 0) + 1;
    if (!cursor.ReadCount(externalCount, externalSize))
        return false;
    m_Externals.resize(static_cast<size_t>(externalCount));
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier& external = m_Externals[static_cast<size_t>(i)];
        if (version >= 6)
            cursor.SkipString();
        if (version >= 5)
        {
            int32_t type;
            if (!cursor.ReadGUID(external.guid) || !cursor.Read(type))
                return false;
            external.type = type;
        }
        // ReadString cannot report a missing string; without this test an entry cut off here would
        // pass as one with an empty path.
        if (cursor.Remaining() == 0)
            return false;
        cursor.ReadString(external.pathName);
    }

    // The user information string is read and discarded.
    if (version >= 5)
        cursor.SkipString();
    // Bytes left over after the last field are not an error.
    return true;
}

template bool SerializedFile::ReadMetadata<false>(const uint8_t*, const uint8_t*, uint32_t, size_t);
template bool SerializedFile::ReadMetadata<true>(const uint8_t*, const uint8_t*, uint32_t, size_t);

// Files without type trees can only be read by an engine whose layouts are
// exactly the writer's, so their engine version must be this one's (asset
// bundles carry their own version number after the first line break).
bool SerializedFile::CheckEngineVersion() const
{
    // The version is irrelevant when there is nothing to read, when the stored trees describe the
    // layouts, or when the file is opened as a built-in one.
    if (m_Objects.empty() || m_HasTypeTrees || HasFlag(m_Options, kTransferBuiltinFile))
        return true;
    size_t lineBreak = m_EngineVersion.find('\n');
    // The whole rest after the first line break has to match: a version ending in a line break and
    // "2" passes, one ending in a line break and "21" does not. Without a line break the complete
    // string is compared with the engine's version.
    bool matches = lineBreak != std::string::npos ? m_EngineVersion.compare(lineBreak + 1, std::string::npos, kAssetBundleVersionNumber) == 0
                                                  : m_EngineVersion == kExpectedEngineVersion;
    if (!matches)
        ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: 5.2.0v3. Actual version: %s.", GetPathName(),
                           m_EngineVersion.c_str()).c_str());
    return matches;
}

// Files of version 10 and earlier have no script types table: the script of
// every MonoBehaviour is found by reading its "m_Script" reference out of its
// data, at the fixed offset its stored tree gives.
bool SerializedFile::ExtractLegacyScriptReferences()
{
    for (std::pair<int64_t, ObjectInfo>& entry : m_Objects)
    {
        // Class IDs are still the stored ones at this point, as the remapping runs later.
        ObjectInfo& info = entry.second;
        if (info.classID != kMonoBehaviourID)
            continue;
        TypeMap::const_iterator type = m_Types.find(info.typeID);
        // A missing type or a type without a tree gives an empty root, so the loop below does not
        // run, the field is not found, and the file is refused.
        const TypeTree* tree = type != m_Types.end() ? type->second.GetOldType() : nullptr;
        TypeTreeIterator root = tree != nullptr ? tree->Root() : TypeTreeIterator();
        uint64_t offset = 0;
        bool found = false;
        // Adds up the sizes of the fields ahead of "m_Script". A 12-byte field followed by a
        // 1-byte field with the align flag gives 12, then 13, rounded up to 16.
        for (TypeTreeIterator child = root ? root.Children() : TypeTreeIterator(); child; child = child.Next())
        {
            const char* name = child.Name();
            if (name != nullptr && strcmp(name, "m_Script") == 0)
            {
                found = true;
                break;
            }
            // A negative size cannot be added up, so nothing behind such a field has a fixed
            // offset. Leaving the loop with found still false makes the extraction fail.
            if (child.GetNode()->m_ByteSize < 0)
                break;
            offset += static_cast<uint32_t>(child.GetNode()->m_ByteSize);
            if (child.GetNode()->m_MetaFlag & kMetaAlignAfter)
                offset = (offset + 3) & ~static_cast<uint64_t>(3);
        }
        // The reference must lie inside the object's own bytes.
        if (!found || offset + 8 > info.byteSize)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        // The reference is two 4-byte words in these versions, the file index and then the local
        // identifier; this is where the 8 in the range check comes from.
        int32_t words[2] = {0, 0};
        ReadFileCache(*m_ReadFile, words, m_ReadOffset + info.byteStart + static_cast<size_t>(offset), sizeof(words));
        // The words come straight from the file and not through a cursor, so they have to be
        // swapped here.
        if (m_IsBigEndian)
        {
            SwapEndianBytes(words[0]);
            SwapEndianBytes(words[1]);
        }
        LocalSerializedObjectIdentifier script;
        script.localSerializedFileIndex = words[0];
        script.localIdentifierInFile = words[1];
        // Behaviours that share a script share one entry: objects using scripts A, B and A get the
        // indices 0, 1 and 0.
        size_t index = 0;
        while (index < m_ScriptTypes.size() && !(m_ScriptTypes[index].localSerializedFileIndex == script.localSerializedFileIndex &&
                                                 m_ScriptTypes[index].localIdentifierInFile == script.localIdentifierInFile))
            ++index;
        if (index == m_ScriptTypes.size())
        {
            // The index is stored in 16 bits.
            if (index > INT16_MAX)
            {
                ErrorString("Script extraction failure");
                return false;
            }
            m_ScriptTypes.push_back(script);
        }
        // The cast loses nothing, because a new entry is refused once its index would pass
        // INT16_MAX.
        info.scriptTypeIndex = static_cast<int16_t>(index);
    }
    return true;
}

// Changes the class ID only and leaves typeID alone, so GetTypeTree still finds the tree the
// object was written with.
void SerializedFile::PatchRemapDeprecatedClasses()
{
    for (std::pair<int64_t, ObjectInfo>& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID == kMonoBehaviourID && info.scriptTypeIndex >= 0 &&
            static_cast<size_t>(info.scriptTypeIndex) < m_ScriptTypes.size())
        {
            const LocalSerializedObjectIdentifier& script = m_ScriptTypes[static_cast<size_t>(info.scriptTypeIndex)];
            // File indices count from 1 here: index 1 is m_Externals[0], and an index equal to the
            // number of externals is still valid. Index 0 names no external and is left out, which
            // also keeps the subtraction from wrapping.
            if (script.localSerializedFileIndex >= 1 && static_cast<size_t>(script.localSerializedFileIndex) <= m_Externals.size() &&
                RemapMonoBehaviourToBuiltinClassID(m_Externals[static_cast<size_t>(script.localSerializedFileIndex) - 1],
                                                   script.localIdentifierInFile) == kBuiltinTerrainClassID)
            {
                info.classID = kBuiltinTerrainClassID;
                // The object is no longer a scripted one; with -1 GetProduceData reports no script
                // for it.
                info.scriptTypeIndex = -1;
                continue;
            }
        }
        info.classID = static_cast<int16_t>(RemapClassIDToNewClassID(info.classID));
    }
}

// ---------------------------------------------------------------------------
// Lookups

const SerializedFile::ObjectInfo* SerializedFile::Find(int64_t localIdentifier) const
{
    // The binary search needs m_Objects in ascending order of local identifier. lower_bound gives
    // the first entry not below the ID, so the match still has to be confirmed.
    ObjectMap::const_iterator found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localIdentifier,
                                                       [](const std::pair<int64_t, ObjectInfo>& entry, int64_t id) { return entry.first < id; });
    if (found == m_Objects.end() || found->first != localIdentifier)
        return nullptr;
    return &found->second;
}

const TypeTree* SerializedFile::GetTypeTree(int64_t localIdentifier) const
{
    const ObjectInfo* info = Find(localIdentifier);
    if (info == nullptr)
        return nullptr;
    // Looked up by type ID, not class ID, because the class ID may have been remapped since the
    // file was read. The result is null for an unknown object, a missing type or a file without
    // trees.
    TypeMap::const_iterator type = m_Types.find(info->typeID);
    return type != m_Types.end() ? type->second.GetOldType() : nullptr;
}

// On false none of the three outputs has been written, so a caller must not use them.
bool SerializedFile::GetProduceData(int64_t localIdentifier, int& classID, LocalSerializedObjectIdentifier& scriptType, MemLabelId& label) const
{
    const ObjectInfo* info = Find(localIdentifier);
    if (info == nullptr)
        return false;
    classID = info->classID;
    scriptType = LocalSerializedObjectIdentifier();
    // A file index of -1 stands for "no script". It stays when the object has no script index or
    // when the index lies beyond the table.
    scriptType.localSerializedFileIndex = -1;
    if (info->scriptTypeIndex >= 0 && static_cast<size_t>(info->scriptTypeIndex) < m_ScriptTypes.size())
        scriptType = m_ScriptTypes[static_cast<size_t>(info->scriptTypeIndex)];
    label = m_ObjectMemLabel;
    return true;
}

// Appends to what the caller's list already holds and includes stripped objects; nothing is
// filtered out.
void SerializedFile::GetAllFileIDsUnchecked(dynamic_array<int64_t>& identifiers) const
{
    identifiers.reserve(identifiers.size() + m_Objects.size());
    for (const std::pair<int64_t, ObjectInfo>& entry : m_Objects)
        identifiers.push_back(entry.first);
}

// ---------------------------------------------------------------------------
// Free functions

int RemapClassIDToNewClassID(int classID)
{
    // One step only. None of the results is itself a case here, so applying the mapping twice
    // gives the same ID as applying it once.
    switch (classID)
    {
        case 241: return 240;
        case 243: return 273;
        case 245: return 272;
        case 1012: return 1011;
        default: return classID;
    }
}

// Returns the built-in class ID or -1. The local identifier must match, and then either the GUID
// or the path is enough to recognise the file.
int RemapMonoBehaviourToBuiltinClassID(const FileIdentifier& script, int64_t localIdentifier)
{
    if (localIdentifier != kBuiltinTerrainScriptIdentifier)
        return -1;
    bool builtinGUID = script.guid == VezodGUID(0, 0, 14, 0);
    // The path is compared exactly, including case. The || is evaluated before the ?:, so either
    // match selects the class ID.
    return builtinGUID || script.pathName == kBuiltinResourcesPath ? kBuiltinTerrainClassID : -1;
}

// Pads by the total size of the buffer: 5 bytes grow to 8, while 8 stay 8. This fits
// Read4Alignment only if the reader's base is the buffer's first byte.
void Write4Alignment(dynamic_array<uint8_t>& data)
{
    while (data.size() % 4 != 0)
        data.push_back(0);
}

void Read4Alignment(const uint8_t* base, const uint8_t*& position, const uint8_t* end)
{
    // Rounds the distance from base, so offset 5 becomes 8. If the block ends at 6, the position
    // stops at 6, and the next read fails for lack of bytes instead of running past the end.
    size_t offset = static_cast<size_t>(position - base);
    size_t aligned = (offset + 3) & ~static_cast<size_t>(3);
    size_t limit = static_cast<size_t>(end - base);
    position = base + std::min(aligned, limit);
}

void DestroyResourceImage(ResourceImage* image)
{
    if (image == nullptr)
        return;
    // The data is an allocation of its own, reachable only through the image here, so it is freed
    // before the image is deleted.
    if (image->GetData() != nullptr)
        VEZOD_FREE(kMemResource, image->GetData());
    VEZOD_DELETE(image, kMemResource);
}

void CleanupResourceImageGroup(ResourceImageGroup& group)
{
    // Taken by reference to the pointer, so that each slot can be set to null; cleaning the same
    // group again then finds nothing to free.
    for (ResourceImage*& image : group.resourceImages)
    {
        DestroyResourceImage(image);
        image = nullptr;
    }
}
