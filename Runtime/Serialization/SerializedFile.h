// One serialized file opened for reading.
//
// A serialized file holds engine objects in binary form: a 20-byte header whose
// integers are big-endian whatever the data's byte order, a metadata block
// (engine version, target platform, the stored types with their type trees,
// the object table, script types, external references) and the objects' bytes.
// Format versions 2 to 15 are read. The file may be the whole of a file on disk
// or a stretch [start, end) of a larger one; every position is relative to the
// stretch's start.
//
// Nothing read from the file is trusted: every count is bounded by the bytes
// left in the metadata, every offset and size is checked against the file in
// 64 bits, and a file that does not hold what it announces is refused (the open
// answers -1) without reading outside what was read.
//
// A SerializedFile knows nothing of instance IDs: the persistent manager maps
// local identifiers and external references. It is reference counted; the
// last Release destroys it, so it is made with
// VEZOD_NEW(SerializedFile, kMemSerialization)(). It has no lock: its owner
// reads one file from one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Objects/LocalSerializedObjectIdentifier.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Transfer/ResourceImage.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Serialization/SerializedFileTypes.h"

class CacheReaderBase;
class Object;
class SafeBinaryRead;
class TypeTree;

class SerializedFile
{
public:
    enum
    {
        kHeaderSize = 20,
        kMinimumFormatVersion = 2,
        kCurrentFormatVersion = 15,
        // Above this a version field holds no version at all.
        kHighestPlausibleFormatVersion = 255
    };
    // Results of InitializeRead.
    enum
    {
        kOpened = 0,
        kFormatVersionTooNew = 1,
        kOpenFailed = -1
    };
    // The end offset that means "the end of the file".
    static constexpr size_t kReadToEndOfFile = static_cast<size_t>(-1);
    // Added to the flags of every file read; class code may test it.
    static constexpr uint32_t kReadFromSerializedFileFlag = 0x100;
    // Added to the flags of the layout comparison's type-tree generation.
    static constexpr uint32_t kLayoutComparisonFlag = 0x2000;

    struct ObjectInfo
    {
        // Relative to the start offset: the data offset is already added.
        uint32_t byteStart = 0;
        uint32_t byteSize = 0;
        int32_t typeID = 0;
        int16_t classID = 0;
        // Index into the script types; -1 for none.
        int16_t scriptTypeIndex = -1;
        bool stripped = false;
    };

    // One stored type: the layout of a class (type ID = class ID) or of a script
    // (negative type ID), with its stored type tree when the file has trees.
    class Type
    {
    public:
        enum { kNotCompared = -1, kEqual = 0, kDiffers = 1 };

        Type() {}
        ~Type();
        Type(Type&& other) noexcept;
        Type& operator=(Type&& other) noexcept;
        Type(const Type&) = delete;
        Type& operator=(const Type&) = delete;

        // Takes ownership of a tree allocated with VEZOD_NEW(TypeTree, kMemTypeTree).
        void SetOldType(TypeTree* tree);
        void SetOldTypeHash(const Hash128& hash) { m_OldTypeHash = hash; }
        void SetScriptID(const Hash128& hash) { m_ScriptID = hash; }
        const TypeTree* GetOldType() const { return m_OldType; }
        const Hash128& GetOldTypeHash() const { return m_OldTypeHash; }
        const Hash128& GetScriptID() const { return m_ScriptID; }
        int GetEqualState() const { return m_EqualState; }
        // kEqual when both trees exist and are compatible for the streamed
        // reader, else kDiffers; the state is kept.
        int CompareAgainstNewType(const TypeTree* current);

        // Reads one type entry of a version 13+ metadata block: the script
        // identifier (negative type IDs only), the tree hash and, when the file
        // has type trees, the tree. False for a block that ends early or a bad
        // tree (the tree is then freed).
        template<bool kSwap>
        bool ReadType(int version, bool typeTreeEnabled, int typeID, const uint8_t*& iterator, const uint8_t* end);

    private:
        Hash128 m_ScriptID;
        Hash128 m_OldTypeHash;
        TypeTree* m_OldType = nullptr;
        int m_EqualState = kNotCompared;
    };

    // Ordered by type ID; the object table is in file order, which is ascending
    // local identifier.
    typedef std::map<int32_t, Type> TypeMap;
    typedef std::vector<std::pair<int64_t, ObjectInfo>> ObjectMap;

    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at path (any path of the file system) through a block reader
    // of cacheSize-byte blocks (cacheCount is passed on and not used), takes over
    // the resource image group (the group given is cleared), and reads the header
    // and metadata of the stretch [readOffset, readEnd) (kReadToEndOfFile: to the
    // end of the file). Answers kOpened, kFormatVersionTooNew or kOpenFailed.
    int InitializeRead(const std::string& path, ResourceImageGroup& resourceImages, size_t cacheSize, int cacheCount,
                       TransferInstructionFlags flags, size_t readOffset = 0, size_t readEnd = kReadToEndOfFile);
    // The same over any cacher (memory, tests); the file owns the reader and
    // deletes it with VEZOD_DELETE(reader, kMemFile).
    int InitializeRead(CacheReaderBase* reader, ResourceImageGroup& resourceImages, TransferInstructionFlags flags,
                       size_t readOffset = 0, size_t readEnd = kReadToEndOfFile);
    // Stores the flags the same way and reads the header again.
    int FinalizeInit(TransferInstructionFlags flags);

    // Reads the stored fields of one object into an object that already exists:
    // with the streamed reader when the stored layout is the class's current one,
    // else with the tolerant reader. Leaves everything unchanged (and reports no
    // tolerant read) when the identifier is not in the table.
    void ReadObject(int64_t localIdentifier, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldTypeTree,
                    bool* didReadTolerantly, Object& object);
    // What the persistent manager needs to produce the object before reading it.
    bool GetProduceData(int64_t localIdentifier, int& classID, LocalSerializedObjectIdentifier& scriptType,
                        MemLabelId& label) const;

    // Lookups by local identifier (binary search of the object table).
    bool IsAvailable(int64_t localIdentifier) const { return Find(localIdentifier) != nullptr; }
    // The identifier must be present.
    int GetClassID(int64_t localIdentifier) const { return Find(localIdentifier)->classID; }
    uint32_t GetByteStart(int64_t localIdentifier) const { return Find(localIdentifier)->byteStart; }
    uint32_t GetByteSize(int64_t localIdentifier) const { return Find(localIdentifier)->byteSize; }
    // Null when the object or its type or the type's tree is missing.
    const TypeTree* GetTypeTree(int64_t localIdentifier) const;
    // The entry, or null.
    const ObjectInfo* Find(int64_t localIdentifier) const;

    // Appends the identifiers of the objects whose class can be produced, in
    // table order; the unchecked form appends all of them.
    void GetAllFileIDs(dynamic_array<int64_t>& identifiers) const;
    void GetAllFileIDsUnchecked(dynamic_array<int64_t>& identifiers) const;
    // The last table entry's identifier; 0 for an empty table.
    int64_t GetHighestID() const { return m_Objects.empty() ? 0 : m_Objects.back().first; }

    // External references, kept as stored.
    void AddExternalRef(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    const dynamic_block_vector<FileIdentifier>& GetExternalRefs() const { return m_Externals; }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    const ObjectMap& GetObjects() const { return m_Objects; }
    const TypeMap& GetTypes() const { return m_Types; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the file (with VEZOD_DELETE under kMemSerialization) at 0.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    bool IsBigEndian() const { return m_IsBigEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int GetFormatVersion() const { return m_FormatVersion; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    TransferInstructionFlags GetOptions() const { return m_Options; }
    MemLabelId GetObjectMemoryLabel() const { return m_ObjectMemLabel; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    size_t GetReadEnd() const { return m_ReadEnd; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImageGroup; }
    CacheReaderBase* GetCacheReader() const { return m_ReadFile; }
    // The path of the reader (messages).
    const char* GetPathName() const;
    void SetIsLoadedAsStream(bool stream) { m_IsLoadedAsStream = stream; }
    bool IsLoadedAsStream() const { return m_IsLoadedAsStream; }

    // Version predicates.
    static bool HasScriptTypeIndex(int version) { return version >= 11; }
    static bool HasTypeTreeHashes(int version) { return version >= 13; }
    static bool CanHaveStrippedObject(int version) { return version >= 15; }
    static bool IsTypeIDScript(int typeID) { return typeID < 0; }

    // Public for VEZOD_DELETE; owners call Release.
    ~SerializedFile();

private:
    int ReadHeader();
    int ReadMetadataBlock(size_t metadataPosition, size_t metadataSize, uint32_t dataOffset, size_t dataEnd);
    template<bool kSwap>
    bool ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, size_t dataEnd);
    bool CheckEngineVersion() const;
    bool ExtractLegacyScriptReferences();
    void PatchRemapDeprecatedClasses();
    void CompareLayoutOnce(Type& type, const ObjectInfo& info, Object& object);
    void ReadObjectTolerantly(const ObjectInfo& info, const Type& type, TransferInstructionFlags flags, Object& object);
    template<bool kSwap>
    void ReadObjectStreamed(const ObjectInfo& info, TransferInstructionFlags flags, Object& object);
    static void ReportSizeMismatch(int classID, uint64_t expectedSize, uint64_t readSize);
    void Clear();
    // Deletes the kept tolerant readers; none may be in use.
    void ReleaseTolerantReaders();

    // The kept tolerant readers (SerializedFileTolerantRead.cpp), deleted
    // through this base, so the file's other code needs none of the reader.
    struct TolerantReadersBase
    {
        virtual ~TolerantReadersBase() = default;
    };

    TypeMap m_Types;
    size_t m_ReadOffset;
    size_t m_ReadEnd;
    ObjectMap m_Objects;
    bool m_IsBigEndian;
    bool m_IsLoadedAsStream;
    TransferInstructionFlags m_Options;
    bool m_HasTypeTrees;
    int m_TargetPlatform;
    MemLabelId m_ObjectMemLabel;
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes;
    dynamic_block_vector<FileIdentifier> m_Externals;
    CacheReaderBase* m_ReadFile;
    ResourceImageGroup m_ResourceImageGroup;
    std::atomic<int> m_RefCount;
    int m_FormatVersion;
    std::string m_EngineVersion;

    // Tolerant readers kept between objects, so that objects of one stored
    // type read one after another reuse what the reader remembered of that
    // type's tree; made at the first tolerant read and deleted with the trees
    // (Clear). See SerializedFileTolerantRead.cpp.
    struct TolerantReaders;
    std::atomic<TolerantReadersBase*> m_TolerantReaders{nullptr};
};

// True when the file begins with "%YAML 1.1": a text serialized file, which this
// reader does not read.
bool IsSerializedFileTextFile(const std::string& path);

// The class remaps applied to every object after the metadata: 241 -> 240,
// 243 -> 273, 245 -> 272, 1012 -> 1011; any other ID is kept.
int RemapClassIDToNewClassID(int classID);
// 218 (Terrain) for the script object 12000 of the built-in resources file
// (named by its GUID or its path), else -1.
int RemapMonoBehaviourToBuiltinClassID(const FileIdentifier& script, int64_t localIdentifier);

// Appends zero bytes until the array's size is a multiple of 4.
void Write4Alignment(dynamic_array<uint8_t>& data);
// Moves position up to the next multiple of 4 counted from base, never past end.
void Read4Alignment(const uint8_t* base, const uint8_t*& position, const uint8_t* end);

// Resource images: the side files of a serialized file ("resG", "res", "resS",
// the file's path with "." and the extension appended). The first two are read
// whole into memory (kMemResource, 16-byte aligned); "resS" is only named.
// Null when the file cannot be read (or is 4 GB or larger: image sizes are 32-bit).
ResourceImage* CreateResourceImage(const std::string& path, bool streamed);
// Frees the image and the bytes CreateResourceImage read.
void DestroyResourceImage(ResourceImage* image);
// Creates the images of the side files of serializedFilePath that exist.
void LoadResourceImageGroup(const std::string& serializedFilePath, ResourceImageGroup& group);
// Destroys the three images and clears the pointers.
void CleanupResourceImageGroup(ResourceImageGroup& group);
extern const char* const kResourceImageExtensions[kResourceImageCount];
