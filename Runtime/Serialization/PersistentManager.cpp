// Streams, file indices and instance identifiers of the persistent manager.
// Object loading and the activation queue are in PersistentManagerLoading.cpp.
#include "Runtime/Serialization/PersistentManager.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Serialization/SerializedFile.h"

const char* const kResourcePath = "Library/vezod default resources";
const char* const kEditorResourcePath = "Library/vezod editor resources";

// Block size of every serialized file's reader.
static const size_t kSerializedFileCacheSize = 7168;

static PersistentManager* gPersistentManager = nullptr;

static std::string ToLowerAsciiCopy(const std::string& text)
{
    std::string lower(text);
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(lower[i])));
    return lower;
}

bool StreamNameSpace::IsDestroyed(int64_t localIdentifier) const
{
    if (destroyedObjects == nullptr)
        return false;
    return std::find(destroyedObjects->begin(), destroyedObjects->end(), localIdentifier) != destroyedObjects->end();
}

// ---------------------------------------------------------------------------------
// Lifetime

PersistentManager::PersistentManager(int cacheCount)
    : m_Streams(kMemDynamicArray)
    , m_Remapper(VEZOD_NEW(Remapper, kMemSerialization)(kMemSerialization))
    , m_CacheCount(cacheCount)
    , m_ThreadedObjectActivationQueue(32)
    , m_CancelLoading(false)
{
    m_ActiveNameSpace[0] = -1;
    m_ActiveNameSpace[1] = -1;
    m_ThreadedObjectActivationQueue.set_empty_key(InstanceIdToObjectPtrHashMap::kEmptyKey);
    m_ThreadedObjectActivationQueue.set_deleted_key(InstanceIdToObjectPtrHashMap::kDeletedKey);
}

PersistentManager::~PersistentManager()
{
    AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& nameSpace = m_Streams[i];
        if (nameSpace.destroyedObjects != nullptr)
            VEZOD_DELETE(nameSpace.destroyedObjects, kMemSerialization);
        if (nameSpace.stream != nullptr)
            nameSpace.stream->Release();
        nameSpace.stream = nullptr;
    }
    VEZOD_DELETE(m_Remapper, kMemSerialization);
}

void PersistentManager::DoneLoadingManagers()
{
    m_Remapper->RaiseHighestInstanceID(10000);
    Object::DoneLoadingManagers();
}

void PersistentManager::AddStream()
{
    m_Streams.push_back(StreamNameSpace());
    m_GlobalToLocalNameSpace.push_back(IndexMap());
    m_LocalToGlobalNameSpace.push_back(IndexMap());
}

// ---------------------------------------------------------------------------------
// Path remaps

PersistentManager::PathRemaps::const_iterator PersistentManager::FindRemap(const std::string& path) const
{
    for (PathRemaps::const_iterator it = m_Remappings.begin(); it != m_Remappings.end(); ++it)
    {
        if (StrICmp(it->first.c_str(), path.c_str()) == 0)
            return it;
    }
    return m_Remappings.end();
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    PathRemaps::const_iterator found = FindRemap(path);
    if (replacement.empty())
    {
        if (found != m_Remappings.end())
            m_Remappings.erase(m_Remappings.begin() + (found - m_Remappings.begin()));
        return;
    }
    // The first replacement of a path stays.
    if (found != m_Remappings.end())
        return;
    m_Remappings.push_back(std::make_pair(path, replacement));
    std::sort(m_Remappings.begin(), m_Remappings.end(),
              [](const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) {
                  return StrICmp(a.first.c_str(), b.first.c_str()) < 0;
              });
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    PathRemaps::const_iterator found = FindRemap(path);
    if (found != m_Remappings.end())
        return found->second;
    return PathToAbsolutePath(path);
}

// ---------------------------------------------------------------------------------
// Which files a file may name

static bool HasParentComponent(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

static bool IsBuiltinResourcePath(const std::string& path)
{
    static const char* const kBuiltinPaths[] = {
        "library/vezod default resources",
        "library/vezod editor resources",
        "resources/vezod_builtin_extra",
    };
    for (const char* builtin : kBuiltinPaths)
    {
        if (StrICmp(builtin, path.c_str()) == 0)
            return true;
    }
    return false;
}

bool IsSerializedFileReferencePathAllowed(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    if (IsBuiltinResourcePath(path))
        return true;
    if (HasParentComponent(path))
        return false;
    if (BeginsWithCaseInsensitive(path.c_str(), "archive:/") || BeginsWithCaseInsensitive(path.c_str(), "mem:/"))
        return true;
    // Anything else must stay below the data folder: no root, no home, no drive
    // or other scheme.
    if (path[0] == '/' || path[0] == '\\' || path[0] == '~')
        return false;
    if (path.find(':') != std::string::npos)
        return false;
    return true;
}

// ---------------------------------------------------------------------------------
// Opening on demand

static bool IsBuiltinResourceFile(const std::string& path)
{
    return StrICmp(path.c_str(), "library/vezod default resources") == 0 ||
           StrICmp(path.c_str(), "library/vezod editor resources") == 0;
}

StreamNameSpace& PersistentManager::GetStreamNameSpaceInternal(int fileIndex)
{
    StreamNameSpace& nameSpace = m_Streams[fileIndex];
    if (nameSpace.stream != nullptr)
        return nameSpace;

    std::string path = PathIDToPathNameInternal(fileIndex);
    if (path.empty())
        return nameSpace;
    std::string absolutePath = RemapToAbsolutePath(path);
    if (!IsFileCreated(absolutePath))
        return nameSpace;

    TransferInstructionFlags flags = IsBuiltinResourceFile(path) ? kTransferBuiltinFile : kNoTransferInstructionFlags;
    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    nameSpace.stream = file;

    ResourceImageGroup resourceImages;
    LoadResourceImageGroup(absolutePath, resourceImages);
    nameSpace.loadResult = file->InitializeRead(absolutePath, resourceImages, kSerializedFileCacheSize, m_CacheCount, flags, 0,
                                                SerializedFile::kReadToEndOfFile);
    // Images the file did not take over (it failed before) are ours to free.
    CleanupResourceImageGroup(resourceImages);
    if (nameSpace.loadResult != SerializedFile::kOpened)
    {
        file->Release();
        nameSpace.stream = nullptr;
        return nameSpace;
    }
    PostLoadStreamNameSpace(nameSpace, fileIndex);
    // The external references may have added file indices and moved the array.
    return m_Streams[fileIndex];
}

StreamNameSpace* PersistentManager::GetStreamNameSpaceInternal(const std::string& path)
{
    int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex == -1)
        return nullptr;
    return &GetStreamNameSpaceInternal(fileIndex);
}

void PersistentManager::PostLoadStreamNameSpace(StreamNameSpace& nameSpace, int fileIndex)
{
    SerializedFile& file = *nameSpace.stream;
    nameSpace.highestID = std::max(nameSpace.highestID, file.GetHighestID());

    // The paths of external references come from the file, which may come from
    // anywhere: one that names a file outside the places a game's files live is
    // not mapped, so every reference through it resolves to nothing.
    // Inserting a path adds a file index and may grow the per-file vectors, so
    // the maps are looked up again after every insertion.
    const dynamic_block_vector<FileIdentifier>& externals = file.GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const FileIdentifier& external = externals[i];
        if (!IsSerializedFileReferencePathAllowed(external.pathName))
        {
            ErrorString(Format("The serialized file '%s' refers to '%s', which lies outside the data folder; the reference is ignored",
                               file.GetPathName(), external.pathName.c_str()).c_str());
            continue;
        }
        int globalIndex = InsertFileIdentifierInternal(external, true);
        int localIndex = static_cast<int>(i) + 1;
        m_GlobalToLocalNameSpace[fileIndex][globalIndex] = localIndex;
        m_LocalToGlobalNameSpace[fileIndex][localIndex] = globalIndex;
    }
    m_GlobalToLocalNameSpace[fileIndex][fileIndex] = 0;
    m_LocalToGlobalNameSpace[fileIndex][0] = fileIndex;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(int fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    return GetStreamNameSpaceInternal(fileIndex).stream;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(const std::string& path)
{
    return GetSerializedFileInternal(InsertPathNameInternal(path, true));
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    return fileIndex != -1 && m_Streams[fileIndex].stream != nullptr;
}

bool PersistentManager::LoadFileStream(const std::string& path, const std::string& realPath, TransferInstructionFlags flags,
                                       size_t startOffset, size_t endOffset)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex == -1)
        return false;
    StreamNameSpace& nameSpace = m_Streams[fileIndex];
    if (nameSpace.stream != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(realPath))
        return false;

    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup noImages;
    nameSpace.stream = file;
    nameSpace.loadResult = file->InitializeRead(realPath, noImages, kSerializedFileCacheSize, m_CacheCount, flags, startOffset, endOffset);
    if (nameSpace.loadResult != SerializedFile::kOpened)
    {
        file->Release();
        m_Streams[fileIndex].stream = nullptr;
        return false;
    }
    file->SetIsLoadedAsStream(true);
    PostLoadStreamNameSpace(m_Streams[fileIndex], fileIndex);
    AutoLock pathsLock(m_MemoryLoadedOrCachedPathsMutex);
    m_MemoryLoadedOrCachedPaths.insert(path);
    return true;
}

bool PersistentManager::HasMemoryOrCachedSerializedFile(const std::string& path)
{
    AutoLock lock(m_MemoryLoadedOrCachedPathsMutex);
    return m_MemoryLoadedOrCachedPaths.count(path) != 0;
}

// ---------------------------------------------------------------------------------
// Unloading

void PersistentManager::UnloadStreamNameSpace(int fileIndex)
{
    StreamNameSpace& nameSpace = m_Streams[fileIndex];
    if (nameSpace.stream != nullptr)
        nameSpace.stream->Release();
    nameSpace.stream = nullptr;
    m_GlobalToLocalNameSpace[fileIndex].clear();
    m_LocalToGlobalNameSpace[fileIndex].clear();
}

void PersistentManager::UnloadStream(const std::string& path, bool forgetDestroyed)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1 || m_Streams[fileIndex].stream == nullptr)
        return;
    UnloadStreamNameSpace(fileIndex);
    StreamNameSpace& nameSpace = m_Streams[fileIndex];
    if (forgetDestroyed && nameSpace.destroyedObjects != nullptr)
    {
        VEZOD_DELETE(nameSpace.destroyedObjects, kMemSerialization);
        nameSpace.destroyedObjects = nullptr;
    }
    AutoLock pathsLock(m_MemoryLoadedOrCachedPathsMutex);
    m_MemoryLoadedOrCachedPaths.erase(path);
}

void PersistentManager::UnloadNonDirtyStreams()
{
    AutoLock lock(m_Mutex);
    int unloaded = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& nameSpace = m_Streams[i];
        if (nameSpace.stream == nullptr || nameSpace.stream->IsLoadedAsStream())
            continue;
        if (nameSpace.destroyedObjects != nullptr)
        {
            // A file with objects destroyed in memory must stay, or they would
            // come back from it.
            if (!nameSpace.destroyedObjects->empty())
                continue;
            VEZOD_DELETE(nameSpace.destroyedObjects, kMemSerialization);
            nameSpace.destroyedObjects = nullptr;
        }
        UnloadStreamNameSpace(static_cast<int>(i));
        ++unloaded;
    }
    printf_console("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, GetLoadedStreamCount());
}

void PersistentManager::UnloadStreams()
{
    AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].stream != nullptr)
            UnloadStreamNameSpace(static_cast<int>(i));
    }
}

void PersistentManager::UnloadMemoryStreams()
{
    AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].stream != nullptr && m_Streams[i].stream->IsLoadedAsStream())
            UnloadStreamNameSpace(static_cast<int>(i));
    }
    AutoLock pathsLock(m_MemoryLoadedOrCachedPathsMutex);
    m_MemoryLoadedOrCachedPaths.clear();
}

int PersistentManager::GetLoadedStreamCount() const
{
    int count = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
        count += m_Streams[i].stream != nullptr ? 1 : 0;
    return count;
}

void PersistentManager::ResetHighestFileIDAtPath(const std::string& path)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex != -1)
        m_Streams[fileIndex].highestID = 0;
}

std::string PersistentManager::GetLoadErrorMessageFromPath(const std::string& path)
{
    StreamNameSpace* nameSpace = GetStreamNameSpaceInternal(path);
    if (nameSpace == nullptr)
        return std::string();
    if (nameSpace->loadResult == 1)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of Vezod supports.", path.c_str());
    if (nameSpace->loadResult == -1)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    return std::string();
}

// ---------------------------------------------------------------------------------
// Identifiers

int PersistentManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    AutoLock lock(m_Mutex);
    return m_Remapper->GetOrCreateInstanceID(identifier);
}

int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifier)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, true);
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(fileIndex, localIdentifier));
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier)
{
    AutoLock lock(m_Mutex);
    return m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

int64_t PersistentManager::GetLocalFileID(int instanceID)
{
    SerializedObjectIdentifier identifier;
    return InstanceIDToSerializedObjectIdentifier(instanceID, identifier) ? identifier.localIdentifierInFile : 0;
}

std::string PersistentManager::GetPathName(int instanceID)
{
    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return std::string();
    return PathIDToPathNameInternal(identifier.serializedFileIndex);
}

SerializedFile* PersistentManager::GetSerializedFileInternalIfObjectAvailable(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex < 0 || static_cast<size_t>(identifier.serializedFileIndex) >= m_Streams.size())
        return nullptr;
    StreamNameSpace& nameSpace = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
    if (nameSpace.stream == nullptr || !nameSpace.stream->IsAvailable(identifier.localIdentifierInFile))
        return nullptr;
    if (nameSpace.IsDestroyed(identifier.localIdentifierInFile))
        return nullptr;
    return nameSpace.stream;
}

int PersistentManager::GetSerializedClassID(int instanceID)
{
    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return -1;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    return file != nullptr ? file->GetClassID(identifier.localIdentifierInFile) : -1;
}

int PersistentManager::GetClassIDFromPathAndFileID(const std::string& path, int64_t localIdentifier)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(SerializedObjectIdentifier(fileIndex, localIdentifier));
    return file != nullptr ? file->GetClassID(localIdentifier) : -1;
}

int PersistentManager::GetClassIDWithoutLoadingObject(int instanceID)
{
    if (instanceID == 0)
        return -1;
    {
        AutoLockObjectCreation lock;
        if (Object* object = Object::IDToPointer(instanceID))
            return object->GetClassID();
    }
    int classID = GetSerializedClassID(instanceID);
    if (classID == -1)
        return -1;
    Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->factory != nullptr ? classID : -1;
}

bool PersistentManager::IsObjectAvailableDontCheckActualFile(int instanceID)
{
    AutoLock lock(m_Mutex);
    return m_Remapper->IsMapped(instanceID);
}

void PersistentManager::GetAllFileIDs(const std::string& path, dynamic_array<int64_t>& localIdentifiers)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, true);
    StreamNameSpace& nameSpace = GetStreamNameSpaceInternal(fileIndex);
    if (nameSpace.stream == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    nameSpace.stream->GetAllFileIDs(all);
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (!nameSpace.IsDestroyed(all[i]))
            localIdentifiers.push_back(all[i]);
    }
}

void PersistentManager::GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t>& localIdentifiers,
                                                         dynamic_array<int>& classIDs)
{
    AutoLock lock(m_Mutex);
    size_t first = localIdentifiers.size();
    GetAllFileIDs(path, localIdentifiers);
    SerializedFile* file = GetSerializedFileInternal(path);
    for (size_t i = first; i < localIdentifiers.size(); ++i)
        classIDs.push_back(file != nullptr ? file->GetClassID(localIdentifiers[i]) : -1);
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, std::set<int>& instanceIDs)
{
    AutoLock lock(m_Mutex);
    dynamic_array<int64_t> localIdentifiers(kMemTempAlloc);
    GetAllFileIDs(path, localIdentifiers);
    int fileIndex = InsertPathNameInternal(path, true);
    for (size_t i = 0; i < localIdentifiers.size(); ++i)
    {
        int instanceID = m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(fileIndex, localIdentifiers[i]));
        if (instanceID != 0)
            instanceIDs.insert(instanceID);
    }
    m_Remapper->GetAllLoadedObjectsAtPath(fileIndex, instanceIDs);
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, dynamic_array<int>& instanceIDs)
{
    std::set<int> found;
    GetInstanceIDsAtPath(path, found);
    instanceIDs.reserve(instanceIDs.size() + found.size());
    for (int instanceID : found)
        instanceIDs.push_back(instanceID);
}

int PersistentManager::CountInstanceIDsAtPath(const std::string& path)
{
    std::set<int> found;
    GetInstanceIDsAtPath(path, found);
    return static_cast<int>(found.size());
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& instanceIDs)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex != -1)
        m_Remapper->GetAllLoadedObjectsAtPath(fileIndex, instanceIDs);
}

bool PersistentManager::RemoveObjectsFromPath(const std::string& path)
{
    AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return false;
    dynamic_array<int> removed(kMemTempAlloc);
    m_Remapper->RemoveCompletePathID(fileIndex, removed);
    return true;
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    Object* object;
    {
        AutoLockObjectCreation lock;
        object = Object::IDToPointer(instanceID);
    }
    if (object != nullptr && !object->IsPersistent())
        return;

    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    bool hasIdentifier = m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
    if (mode == kDestroyFromFile && hasIdentifier && identifier.serializedFileIndex >= 0 &&
        static_cast<size_t>(identifier.serializedFileIndex) < m_Streams.size())
    {
        StreamNameSpace& nameSpace = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
        if (nameSpace.stream != nullptr)
        {
            if (nameSpace.destroyedObjects == nullptr)
                nameSpace.destroyedObjects = VEZOD_NEW(dynamic_array<int64_t>, kMemSerialization)(kMemDynamicArray);
            nameSpace.destroyedObjects->push_back(identifier.localIdentifierInFile);
        }
    }
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// ---------------------------------------------------------------------------------
// References relative to the file being read or written

int PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(int activeFileIndex, const LocalSerializedObjectIdentifier& identifier)
{
    if (identifier.localIdentifierInFile == 0 || activeFileIndex == -1)
        return 0;
    int globalFileIndex = activeFileIndex;
    if (identifier.localSerializedFileIndex != 0)
    {
        const IndexMap& localToGlobal = m_LocalToGlobalNameSpace[activeFileIndex];
        IndexMap::const_iterator found = localToGlobal.find(identifier.localSerializedFileIndex);
        if (found == localToGlobal.end())
            return 0;
        globalFileIndex = found->second;
    }
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(globalFileIndex, identifier.localIdentifierInFile));
}

void PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier, int& instanceID)
{
    instanceID = LocalSerializedObjectIdentifierToInstanceIDInternal(m_ActiveNameSpace[kReadingNameSpace], identifier);
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID, LocalSerializedObjectIdentifier& identifier)
{
    identifier.localSerializedFileIndex = 0;
    identifier.localIdentifierInFile = 0;
    int writtenFileIndex = m_ActiveNameSpace[kWritingNameSpace];
    SerializedObjectIdentifier global;
    if (instanceID == 0 || writtenFileIndex == -1 || !m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, global))
        return;

    IndexMap& globalToLocal = m_GlobalToLocalNameSpace[writtenFileIndex];
    IndexMap::const_iterator found = globalToLocal.find(global.serializedFileIndex);
    int localIndex;
    if (found != globalToLocal.end())
    {
        localIndex = found->second;
    }
    else
    {
        SerializedFile* written = m_Streams[writtenFileIndex].stream;
        if (written == nullptr)
            return;
        written->AddExternalRef(PathIDToFileIdentifierInternal(global.serializedFileIndex));
        localIndex = static_cast<int>(written->GetExternalRefs().size());
        globalToLocal[global.serializedFileIndex] = localIndex;
        m_LocalToGlobalNameSpace[writtenFileIndex][localIndex] = global.serializedFileIndex;
    }
    identifier.localSerializedFileIndex = localIndex;
    identifier.localIdentifierInFile = global.localIdentifierInFile;
}

// ---------------------------------------------------------------------------------
// The path-name manager

PathNamePersistentManager::PathNamePersistentManager(int cacheCount)
    : PersistentManager(cacheCount)
{
}

int PathNamePersistentManager::InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create)
{
    return InsertPathNameInternal(identifier.pathName, create);
}

int PathNamePersistentManager::InsertPathNameInternal(const std::string& pathName, bool create)
{
    std::string lower = ToLowerAsciiCopy(pathName);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(lower);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    int index = static_cast<int>(m_PathNames.size());
    m_PathToIndex.insert(std::make_pair(lower, index));
    m_PathNames.push_back(pathName);
    AddStream();
    return index;
}

std::string PathNamePersistentManager::PathIDToPathNameInternal(int fileIndex) const
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_PathNames.size())
        return std::string();
    return m_PathNames[fileIndex];
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifierInternal(int fileIndex) const
{
    FileIdentifier identifier;
    identifier.pathName = PathIDToPathNameInternal(fileIndex);
    return identifier;
}

// ---------------------------------------------------------------------------------
// The global manager

namespace
{
// What manager loading asks of the persistent manager, answered by it.
class ManagerPersistence : public IManagerPersistence
{
public:
    void Lock() override { GetPersistentManager().Lock(); }
    void Unlock() override { GetPersistentManager().Unlock(); }
    void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<FileObject>& objects) override
    {
        dynamic_array<int64_t> localIdentifiers(kMemTempAlloc);
        dynamic_array<int> classIDs(kMemTempAlloc);
        GetPersistentManager().GetAllFileIDsAndClassIDsFromPath(path, localIdentifiers, classIDs);
        for (size_t i = 0; i < localIdentifiers.size(); ++i)
            objects.push_back(FileObject{localIdentifiers[i], classIDs[i]});
    }
    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifierInFile) override
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localIdentifierInFile);
    }
    void DoneLoadingManagers() override { GetPersistentManager().DoneLoadingManagers(); }
    std::string GetLoadErrorMessageFromPath(const std::string& path) override
    {
        PersistentManager& manager = GetPersistentManager();
        manager.Lock();
        std::string message = manager.GetLoadErrorMessageFromPath(path);
        manager.Unlock();
        return message;
    }
};

ManagerPersistence s_ManagerPersistence;
}

void InitPathNamePersistentManager()
{
    if (gPersistentManager != nullptr)
        return;
    // The tolerant reader's converters live as long as the global manager (not
    // every instance: a second one must not take them away from the first).
    InitializeStdConverters();
    gPersistentManager = VEZOD_NEW(PathNamePersistentManager, kMemManager)(2);
    SetPersistentManagerInterface(gPersistentManager);
    SetManagerPersistence(&s_ManagerPersistence);
}

void CleanupPersistentManager()
{
    if (gPersistentManager != nullptr)
    {
        if (GetManagerPersistence() == &s_ManagerPersistence)
            SetManagerPersistence(nullptr);
        SetPersistentManagerInterface(nullptr);
        VEZOD_DELETE(gPersistentManager, kMemManager);
        gPersistentManager = nullptr;
        CleanupStdConverters();
    }
    CleanupAsyncReadManager();
}

PersistentManager& GetPersistentManager()
{
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}
