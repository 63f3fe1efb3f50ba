// The one owner of every serialized file of the running game.
//
// Every file path gets a file index (paths that differ only in the case of ASCII
// letters share one). Per index a stream name space holds the opened
// SerializedFile, the highest local identifier seen, the objects of the file
// destroyed in memory and the result of the last open. Files open on first need
// and may be unloaded; the Remapper gives every (file index, local identifier) a
// positive even instance ID that survives unloading.
//
// Objects are loaded on demand (ReadObject), or in bulk on the loading thread
// (ReadObjectThreaded, LoadObjectsThreaded, LoadFileCompletelyThreaded). A loaded
// object waits in the activation queue, invisible to the instance-ID map, until
// the main thread integrates it: then it is registered and awoken.
//
// Locks, always taken in this order: the main mutex (held for the whole of every
// read, so one thread reads files at a time), the integration mutex (guards the
// activation queue; short steps), then the object model's object-creation lock.
// The loaded-paths mutex is innermost and guards only the set of stream paths.
// PreallocateObjectThreaded and LoadAndIntegrateAllPreallocatedObjects take the
// integration mutex before the main mutex, which is safe only because they are
// reached by a thread that already holds the main mutex.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Serialization/Remapper.h"
#include "Runtime/Serialization/SerializedFileTypes.h"

class AwakeFromLoadQueue;
class Object;
class SerializedFile;
class TimeSliceAwakeFromLoadQueue;
class TypeTree;

// The loading thread runs recursive transfers (and, with scripts, the managed
// runtime's attach) on its stack: at least 1 MB on a 64-bit host.
constexpr size_t kLoadingThreadStackSize = 1024 * 1024;

// The path the built-in resources file is addressed by, and the editor's
// counterpart; both are read with kTransferBuiltinFile.
extern const char* const kResourcePath;
extern const char* const kEditorResourcePath;

struct StreamNameSpace
{
    SerializedFile* stream = nullptr;
    int64_t highestID = 0;
    dynamic_array<int64_t>* destroyedObjects = nullptr;
    // 0 opened, 1 version too new, -1 failed; kept until the next open attempt.
    int loadResult = 0;

    bool IsDestroyed(int64_t localIdentifier) const;
};

struct ThreadedAwakeData
{
    int instanceID = 0;
    const TypeTree* oldType = nullptr;
    Object* object = nullptr;
    bool safeLoaded = false;
    // The data was read and the threaded awake has run.
    bool completed = false;
    // A reader began or finished it; false for an object only preallocated.
    bool loadStarted = false;
};

// Progress of a bulk load, owned by its caller.
struct LoadProgress
{
    typedef void Callback(Object* object, void* userData);
    struct CallbackEntry
    {
        Callback* callback;
        void* userData;
    };

    // Polled by the main thread while the loading thread advances it.
    std::atomic<float>* progressIndicator = nullptr;
    float scale = 1.0f;
    float totalItems = 0.0f;
    float processedItems = 0.0f;
    // Not temporary memory: a load operation fills it on the main thread and the
    // loading thread reads it.
    dynamic_array<CallbackEntry> callbacks{kMemSerialization};

    void ItemProcessed();
    void InvokeCallbacks(Object* object);
};

class PersistentManager : public IPersistentManager
{
public:
    enum { kReadingNameSpace = 0, kWritingNameSpace = 1 };

    PersistentManager(int cacheCount);
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ---- File indices (subclass) --------------------------------------------------
    virtual int InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) = 0;
    virtual int InsertPathNameInternal(const std::string& pathName, bool create) = 0;
    virtual std::string PathIDToPathNameInternal(int fileIndex) const = 0;
    virtual FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) const = 0;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }
    void DoneLoadingManagers();

    // ---- Paths and streams -------------------------------------------------------
    void SetPathRemap(const std::string& path, const std::string& replacement);
    std::string RemapToAbsolutePath(const std::string& path) const;
    StreamNameSpace& GetStreamNameSpaceInternal(int fileIndex);
    StreamNameSpace* GetStreamNameSpaceInternal(const std::string& path);
    SerializedFile* GetSerializedFileInternal(int fileIndex);
    SerializedFile* GetSerializedFileInternal(const std::string& path);
    bool IsStreamLoaded(const std::string& path);
    bool LoadFileStream(const std::string& path, const std::string& realPath, TransferInstructionFlags flags,
                        size_t startOffset, size_t endOffset);
    bool HasMemoryOrCachedSerializedFile(const std::string& path);
    void UnloadStream(const std::string& path, bool forgetDestroyed = false);
    void UnloadNonDirtyStreams();
    void UnloadStreams();
    void UnloadMemoryStreams();
    void ResetHighestFileIDAtPath(const std::string& path);
    std::string GetLoadErrorMessageFromPath(const std::string& path);
    int GetLoadedStreamCount() const;

    // ---- Identifiers ---------------------------------------------------------------
    int SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifier);
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier);
    int64_t GetLocalFileID(int instanceID);
    std::string GetPathName(int instanceID);
    int GetSerializedClassID(int instanceID);
    int GetClassIDFromPathAndFileID(const std::string& path, int64_t localIdentifier);
    int GetClassIDWithoutLoadingObject(int instanceID);
    bool IsObjectAvailableDontCheckActualFile(int instanceID);
    void GetAllFileIDs(const std::string& path, dynamic_array<int64_t>& localIdentifiers);
    void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t>& localIdentifiers, dynamic_array<int>& classIDs);
    void GetInstanceIDsAtPath(const std::string& path, std::set<int>& instanceIDs);
    void GetInstanceIDsAtPath(const std::string& path, dynamic_array<int>& instanceIDs);
    int CountInstanceIDsAtPath(const std::string& path);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& instanceIDs);
    bool RemoveObjectsFromPath(const std::string& path);
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override;
    void SetActiveNameSpace(int fileIndex, int which) { m_ActiveNameSpace[which] = fileIndex; }
    void ClearActiveNameSpace(int which) { m_ActiveNameSpace[which] = -1; }
    int GetActiveNameSpace(int which) const { return m_ActiveNameSpace[which]; }
    void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier, int& instanceID);
    void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID, LocalSerializedObjectIdentifier& identifier);
    // Also offers the file-relative translation to the active name space of a
    // given file (used to resolve a script reference of a produced object).
    int LocalSerializedObjectIdentifierToInstanceIDInternal(int activeFileIndex, const LocalSerializedObjectIdentifier& identifier);
    SerializedFile* GetSerializedFileInternalIfObjectAvailable(const SerializedObjectIdentifier& identifier);
    Remapper& GetRemapper() { return *m_Remapper; }

    // ---- Loading on the main thread -----------------------------------------------
    Object* ReadObject(int instanceID, AwakeFromLoadMode awakeMode) override;
    bool ReloadFromDisk(Object& object);
    bool IsObjectAvailable(int instanceID) override;
    int LoadFileCompletely(const std::string& path);

    // ---- Loading-thread operations (each under the main mutex) --------------------
    Object* ReadObjectThreaded(int instanceID);
    void LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress& progress);
    int LoadFileCompletelyThreaded(const std::string& path, int64_t* localIdentifiers, int* instanceIDs, int count,
                                   bool preallocateIDs, LoadProgress& progress);
    Object* PreallocateObjectThreaded(int instanceID) override;
    void CheckInstanceIDsLoaded(int* instanceIDs, int count);

    // ---- Integration (main thread) --------------------------------------------------
    // Must be called holding the integration mutex; always releases it.
    Object* IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID);
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& awakeQueue);
    void ExtractAwakeFromLoadQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& awakeQueue);
    void ExtractTimeSliceAwakeFromLoadQueue(TimeSliceAwakeFromLoadQueue& awakeQueue);
    void LoadAndIntegrateAllPreallocatedObjects();
    void IntegrateAllThreadedObjects();
    // Must be called holding the integration mutex; always releases it.
    void RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(const ThreadedAwakeData& data);

    // ---- Queries -------------------------------------------------------------------
    Object* GetFromActivationQueue(int instanceID);
    Object* GetPartiallyLoadedObject(int instanceID) override;
    bool HasPreallocatedObjects();
    bool HasThreadedObjectsToIntegrate() const { return !m_ThreadedObjectActivationQueue.empty(); }
    void PostReadActivationQueue(int instanceID, const TypeTree* oldType, bool safeLoaded);

    // The cancel flag of threaded loading: set by the preload manager when it
    // stops, never cleared.
    void SetCancelLoading() { m_CancelLoading = true; }
    bool IsCancelLoading() const { return m_CancelLoading; }

    // IPersistentManager conversions (the caller holds the main mutex).
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        InstanceIDToLocalSerializedObjectIdentifierInternal(instanceID, identifier);
    }
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID) override
    {
        LocalSerializedObjectIdentifierToInstanceIDInternal(identifier, instanceID);
    }

protected:
    // Adds the name space and translation maps of a new file index.
    void AddStream();

private:
    typedef std::map<int, int> IndexMap;
    typedef google::dense_hash_map<int, ThreadedAwakeData, InstanceIDHashFunctor, std::equal_to<int>,
                                   LabelAllocator<std::pair<const int, ThreadedAwakeData>, kMemSerializationId> > ActivationQueue;
    typedef std::vector<std::pair<std::string, std::string> > PathRemaps;

    void PostLoadStreamNameSpace(StreamNameSpace& nameSpace, int fileIndex);
    void UnloadStreamNameSpace(int fileIndex);
    PathRemaps::const_iterator FindRemap(const std::string& path) const;
    int64_t GetHighestLocalIdentifierForRange(const int64_t* localIdentifiers, int count) const;

    // Loading internals.
    ThreadedAwakeData* CreateThreadActivationQueueEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                        int instanceID, bool loadStarted);
    Object* ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID);
    void ReadAndCompleteEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID, bool persistent);
    void LoadRemainingPreallocatedObjectsInternal();
    // Logs, once per object, a reference into the built-in resources file to
    // an object that file does not hold.
    void ReportMissingBuiltinObject(const SerializedObjectIdentifier& identifier);
    // Whether a bulk load reads the object before the rest of its batch.
    static bool IsReadFirst(SerializedFile& file, int64_t localIdentifier);
    void ResetActivationQueue();
    void ReserveActivationQueue(int count);
    void ExtractAllIntoAwakeQueue(AwakeFromLoadQueue& awakeQueue);

    dynamic_array<StreamNameSpace> m_Streams;
    std::vector<IndexMap> m_GlobalToLocalNameSpace;
    std::vector<IndexMap> m_LocalToGlobalNameSpace;
    Remapper* m_Remapper;
    PathRemaps m_Remappings;
    int m_ActiveNameSpace[2];
    std::set<std::string> m_MemoryLoadedOrCachedPaths;
    int m_CacheCount;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryLoadedOrCachedPathsMutex;
    ActivationQueue m_ThreadedObjectActivationQueue;
    bool m_CancelLoading;
    // The built-in objects already reported missing.
    std::set<int64_t> m_ReportedMissingBuiltins;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cacheCount);

    int InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) override;
    int InsertPathNameInternal(const std::string& pathName, bool create) override;
    std::string PathIDToPathNameInternal(int fileIndex) const override;
    FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) const override;

private:
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_PathNames;
};

// Creates the manager, makes it the global one and installs it in the object model.
void InitPathNamePersistentManager();
// Deletes it (and stops the asynchronous read manager).
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

// Whether a path that a serialized file names (an external reference, a streamed
// resource) may be opened: data-folder paths (relative, without "..", without a
// scheme), the built-in resource paths and remapped paths, and "archive:/" and
// "mem:/" paths (again without ".."). Absolute paths and paths that climb out
// are refused: files may come from the internet and must not make the player
// open arbitrary local files. Logs nothing; callers report the refusal.
bool IsSerializedFileReferencePathAllowed(const std::string& path);
