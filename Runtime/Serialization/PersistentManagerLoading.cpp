// Object loading of the persistent manager: on demand, in bulk on the loading
// thread, the activation queue and integration on the main thread.
#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AwakeFromLoadQueueTimeSliced.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"

// Counts one item as handled, whether or not an object was read for it. With scale 0.5 and 4
// items, the third call stores 3 * 0.5 / 4 = 0.375. The count stops at totalItems, so extra calls
// cannot push the indicator past scale; with no items at all the division is avoided and 1 is
// stored.
void LoadProgress::ItemProcessed()
{
    processedItems = std::min(processedItems + 1.0f, totalItems);
    if (progressIndicator != nullptr)
        progressIndicator->store(totalItems == 0.0f ? 1.0f : processedItems * scale / totalItems);
}

// The bulk loads call this on the loading thread, after the object's data was read and its
// threaded awake ran, but before it is registered. A callback therefore cannot expect to find the
// object through the instance-ID map.
void LoadProgress::InvokeCallbacks(Object* object)
{
    for (size_t i = 0; i < callbacks.size(); ++i)
        callbacks[i].callback(object, callbacks[i].userData);
}

// ---------------------------------------------------------------------------------
// Producing and reading

Object* PersistentManager::ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID)
{
    int classID = 0;
    LocalSerializedObjectIdentifier scriptType;
    MemLabelId label = kMemBaseObject;
    if (!file.GetProduceData(identifier.localIdentifierInFile, classID, scriptType, label))
        return nullptr;

    // Not entered in the instance-ID map: nothing may see the object before the
    // main thread integrates it.
    Object* object = Object::Produce(classID, instanceID, label, kCreateObjectFromNonMainThread);
    // The file may name a class that cannot be created here. The caller then gets null and makes
    // no queue entry, so one bad object is skipped and the load goes on.
    if (object == nullptr)
    {
        ErrorString(Format("Could not produce class with ID %d", classID).c_str());
        return nullptr;
    }
    return object;
}

// Finds or creates the queue entry of an object. The returned pointer outlives the lock taken here
// and points into the hash table, so it is good only until the next insertion; callers copy the
// object pointer out before they read anything.
ThreadedAwakeData* PersistentManager::CreateThreadActivationQueueEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                                       int instanceID, bool loadStarted)
{
    AutoLock lock(m_IntegrationMutex);
    ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
    if (found != m_ThreadedObjectActivationQueue.end())
    {
        // An object preallocated for a reference becomes one that is being read. The flag is only
        // ever raised here: a request with loadStarted false leaves a running or finished read as
        // it is.
        if (loadStarted)
            found->second.loadStarted = true;
        return &found->second;
    }
    // Produced before the table is touched, because operator[] would insert an entry at once and a
    // failure would leave one with a null object behind.
    Object* object = ProduceObjectInternal(file, identifier, instanceID);
    if (object == nullptr)
        return nullptr;
    ThreadedAwakeData& data = m_ThreadedObjectActivationQueue[instanceID];
    data.instanceID = instanceID;
    data.object = object;
    data.oldType = nullptr;
    data.safeLoaded = false;
    data.completed = false;
    data.loadStarted = loadStarted;
    return &data;
}

// Final step of a threaded read. The threaded awake runs under the integration mutex and completed
// is set last, so the main thread cannot integrate an object whose awake is still running. The
// entry is looked up by ID again because the read may have inserted others and moved it.
void PersistentManager::PostReadActivationQueue(int instanceID, const TypeTree* oldType, bool safeLoaded)
{
    AutoLock lock(m_IntegrationMutex);
    ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
    if (found == m_ThreadedObjectActivationQueue.end())
        return;
    found->second.object->AwakeFromLoadThreaded();
    found->second.oldType = oldType;
    found->second.safeLoaded = safeLoaded;
    found->second.completed = true;
}

// Reads the data of an object that already has a queue entry. The integration mutex is held only
// to fetch the object pointer and again to complete the entry, so the main thread can still use
// the queue during a long file read. The caller holds the main mutex.
void PersistentManager::ReadAndCompleteEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID, bool persistent)
{
    Object* object;
    {
        AutoLock lock(m_IntegrationMutex);
        ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
        if (found == m_ThreadedObjectActivationQueue.end())
            return;
        object = found->second.object;
    }
    const TypeTree* oldType = nullptr;
    bool safeLoaded = false;
    // While the data is read, file-relative references are translated against this file index.
    // Clearing afterwards writes -1 and does not bring back an earlier value, so this must not run
    // inside another object's read.
    SetActiveNameSpace(identifier.serializedFileIndex, kReadingNameSpace);
    file.ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, persistent, &oldType, &safeLoaded, *object);
    ClearActiveNameSpace(kReadingNameSpace);
    PostReadActivationQueue(instanceID, oldType, safeLoaded);
}

Object* PersistentManager::ReadObjectThreaded(int instanceID)
{
    AutoLock lock(m_Mutex);
    {
        AutoLock integrationLock(m_IntegrationMutex);
        ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
        // A started read counts as an answer even if it has not completed, which keeps an object
        // from being read twice. An entry that was only preallocated falls through and gets its
        // data below.
        if (found != m_ThreadedObjectActivationQueue.end() && found->second.loadStarted)
            return found->second.object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
    {
        ReportMissingBuiltinObject(identifier);
        return nullptr;
    }
    // The entry is marked as started before the read begins, so
    // LoadRemainingPreallocatedObjectsInternal does not pick the object up as still pending.
    ThreadedAwakeData* entry = CreateThreadActivationQueueEntry(*file, identifier, instanceID, true);
    if (entry == nullptr)
        return nullptr;
    // The entry may move when reading preallocates more objects: keep the object.
    Object* object = entry->object;
    ReadAndCompleteEntry(*file, identifier, instanceID, true);
    return object;
}

// A game's files name built-in objects by their identifiers in the file the
// player ships; one the shipped file lacks is the player's fault, not the
// game's, and would otherwise leave a silent null (a mesh filter that draws
// nothing). A missing file is reported where it fails to open, and an object
// destroyed at run time is no fault.
void PersistentManager::ReportMissingBuiltinObject(const SerializedObjectIdentifier& identifier)
{
    // The index must be checked before it is used to look up the path and the name space.
    if (identifier.serializedFileIndex < 0 || static_cast<size_t>(identifier.serializedFileIndex) >= m_Streams.size())
        return;
    const std::string path = PathIDToPathNameInternal(identifier.serializedFileIndex);
    // Compared without regard to case, because paths that differ only in the case of ASCII letters
    // share one file index.
    if (StrICmp(path.c_str(), kResourcePath) != 0)
        return;
    StreamNameSpace& nameSpace = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
    if (nameSpace.stream == nullptr || nameSpace.IsDestroyed(identifier.localIdentifierInFile))
        return;
    // The insertion fails for an identifier seen before, so a thousand references to the same
    // missing object log one line.
    if (!m_ReportedMissingBuiltins.insert(identifier.localIdentifierInFile).second)
        return;
    ErrorString(Format("The built-in resources file '%s' holds no object with the identifier %lld: the reference to it stays empty.",
                       path.c_str(), static_cast<long long>(identifier.localIdentifierInFile))
                    .c_str());
}

Object* PersistentManager::ReadObject(int instanceID, AwakeFromLoadMode)
{
    // Tries the activation queue before asking for the main mutex. If the loading thread has
    // already finished this object, the main thread can integrate it without waiting for whatever
    // file is being read now. The call releases the integration mutex in either case, so the main
    // mutex below is not requested while holding it.
    m_IntegrationMutex.Lock();
    if (Object* integrated = IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID))
        return integrated;

    AutoLock lock(m_Mutex);
    // Another thread keeps the main mutex for the whole of its read, so an active name space seen
    // here belongs to this same thread: it is in the middle of reading an object. Starting a
    // second read would overwrite that name space and break the remaining references of the first.
    if (m_ActiveNameSpace[kReadingNameSpace] != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects either eg. DeduzoVIZAderovi.TextContent should be moved to OnEnable. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadObjectThreaded(instanceID);
    // Reading only queued the object. This step also reads what it refers to, then registers and
    // awakes everything in the queue, so other objects waiting there are integrated as well.
    if (object != nullptr)
        LoadAndIntegrateAllPreallocatedObjects();
    return object;
}

// The object exists already, so it bypasses the activation queue: its data is read straight into
// it and both awake steps are run by hand. Only objects it newly refers to go through the queue,
// and the last call integrates them.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    AutoLock lock(m_Mutex);
    int instanceID = object.GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        DebugStringToFile("Trying to reload asset from disk that is not stored on disk", 0, __FILE__, __LINE__, kError, instanceID);
        return false;
    }
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
    {
        DebugStringToFile("Trying to reload asset but can't find object on disk", 0, __FILE__, __LINE__, kError, instanceID);
        return false;
    }
    const TypeTree* oldType = nullptr;
    bool safeLoaded = false;
    SetActiveNameSpace(identifier.serializedFileIndex, kReadingNameSpace);
    file->ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, true, &oldType, &safeLoaded, object);
    object.AwakeFromLoadThreaded();
    ClearActiveNameSpace(kReadingNameSpace);
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(object, kPersistentManagerAwakeFromLoadMode);
    LoadAndIntegrateAllPreallocatedObjects();
    return true;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
        return false;
    // Answers from the file's class information without reading the object. A class that is
    // unknown or abstract could never be produced, so such an object counts as unavailable.
    Object::RTTI* rtti = Object::ClassIDToRTTI(file->GetClassID(identifier.localIdentifierInFile));
    return rtti != nullptr && !rtti->isAbstract;
}

// ---------------------------------------------------------------------------------
// Bulk loads

// Script assets go before everything else of a batch: a script component binds
// to its script while it is read, because its stored fields are laid out by the
// script's class, and only a script read before it can tell it that class.
bool PersistentManager::IsReadFirst(SerializedFile& file, int64_t localIdentifier)
{
    return file.GetClassID(localIdentifier) == kMonoScriptClassID;
}

// Writes 0 over the IDs that need no loading, in place; the bulk loads then skip zeros. With 8 and
// 4 queued, the list 4, 6, 8 becomes 0, 6, 0 after the first step. The queue is checked before the
// loaded objects because integration moves objects from the former to the latter: one moved
// between the two checks was already seen in the queue, while the opposite order could miss it in
// both.
void PersistentManager::CheckInstanceIDsLoaded(int* instanceIDs, int count)
{
    {
        // One sorted copy of the queued IDs instead of a lookup per ID under the lock.
        dynamic_array<int> queued(kMemTempAlloc);
        {
            AutoLock lock(m_IntegrationMutex);
            queued.reserve(m_ThreadedObjectActivationQueue.size());
            for (ActivationQueue::const_iterator it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
                queued.push_back(it->first);
        }
        std::sort(queued.begin(), queued.end());
        for (int i = 0; i < count; ++i)
        {
            if (std::binary_search(queued.begin(), queued.end(), instanceIDs[i]))
                instanceIDs[i] = 0;
        }
    }
    // The integration mutex is released before the creation lock is taken.
    AutoLockObjectCreation lock;
    Object::CheckInstanceIDsLoaded(instanceIDs, count);
}

void PersistentManager::LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    AutoLock lock(m_Mutex);
    // Works on a copy, since the check writes zeros into the list and the caller's array is const.
    dynamic_array<int> ids(kMemTempAlloc);
    ids.assign(instanceIDs, instanceIDs + count);
    CheckInstanceIDsLoaded(ids.data(), count);
    ReserveActivationQueue(count);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < count; ++i)
        {
            int instanceID = ids[i];
            SerializedObjectIdentifier identifier;
            SerializedFile* file = nullptr;
            if (instanceID != 0 && m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
                file = GetSerializedFileInternalIfObjectAvailable(identifier);
            // Pass 0 takes the script assets and pass 1 all the rest, so every position is handled
            // in exactly one pass. An ID that is 0 or has no file makes the right side false and
            // falls into pass 1, where it is still counted as progress but not read.
            if ((pass == 0) != (file != nullptr && IsReadFirst(*file, identifier.localIdentifierInFile)))
                continue;
            progress.ItemProcessed();
            if (file == nullptr)
                continue;
            ThreadedAwakeData* entry = CreateThreadActivationQueueEntry(*file, identifier, instanceID, true);
            if (entry == nullptr)
                continue;
            Object* object = entry->object;
            ReadAndCompleteEntry(*file, identifier, instanceID, true);
            progress.InvokeCallbacks(object);
        }
    }
    // The objects just read may refer to others outside the list. Those were only preallocated,
    // and are given their data here before the load counts as done.
    LoadRemainingPreallocatedObjectsInternal();
}

int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, int64_t* localIdentifiers, int* instanceIDs, int count,
                                                  bool preallocateIDs, LoadProgress& progress)
{
    AutoLock lock(m_Mutex);
    // The path receives a file index even if the file then fails to open, in which case 1 is
    // returned and nothing is queued.
    int fileIndex = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFileInternal(fileIndex);
    if (file == nullptr)
        return 1;

    dynamic_array<int64_t> allLocalIdentifiers(kMemTempAlloc);
    dynamic_array<int> allInstanceIDs(kMemTempAlloc);
    // A count of -1 asks for the whole file: the identifiers come from the file, the two arrays
    // are local, and the items are added to the progress total here. With any other count the
    // arrays are the caller's, the total must already include them, and instanceIDs is written to,
    // ending up with 0 for each object that was loaded or queued before.
    if (count == -1)
    {
        GetAllFileIDs(path, allLocalIdentifiers);
        count = static_cast<int>(allLocalIdentifiers.size());
        progress.totalItems += static_cast<float>(count);
        allInstanceIDs.resize_initialized(allLocalIdentifiers.size(), 0);
        localIdentifiers = allLocalIdentifiers.data();
        instanceIDs = allInstanceIDs.data();
    }

    ReserveActivationQueue(count);
    if (preallocateIDs)
    {
        // One fresh block of IDs for the file, in the order of local identifiers:
        // nothing of it can be loaded or queued yet. Objects named from
        // outside before the load (a resource list's assets) keep their
        // lasting IDs, and those already read are not read again.
        m_Remapper->SetupPreallocatedRange(fileIndex, GetHighestLocalIdentifierForRange(localIdentifiers, count));
        dynamic_array<int> named(kMemTempAlloc);
        for (int i = 0; i < count; ++i)
        {
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(fileIndex, localIdentifiers[i]));
            // An ID outside the fresh range was handed out before this load, so only these objects
            // can already be loaded or queued. Their positions are collected, not their IDs, so
            // that the results can be written back.
            if (instanceIDs[i] != 0 && !m_Remapper->IsInPreallocatedRange(instanceIDs[i]))
                named.push_back(i);
        }
        if (!named.empty())
        {
            // If the IDs are 100, 12, 102 and only 12 lies outside the range, named holds position
            // 1 and namedIDs holds 12. Should 12 be loaded already, it comes back as 0 and the
            // list becomes 100, 0, 102.
            dynamic_array<int> namedIDs(kMemTempAlloc);
            for (int i : named)
                namedIDs.push_back(instanceIDs[i]);
            CheckInstanceIDsLoaded(namedIDs.data(), static_cast<int>(namedIDs.size()));
            for (size_t j = 0; j < named.size(); ++j)
                instanceIDs[named[j]] = namedIDs[j];
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(fileIndex, localIdentifiers[i]));
        CheckInstanceIDsLoaded(instanceIDs, count);
    }

    // Cancelling stops both passes at the next object but does not return: the steps after the
    // loop must still run, so that preallocated objects get their data and the ID range is
    // cleared.
    for (int pass = 0; pass < 2 && !m_CancelLoading; ++pass)
    {
        for (int i = 0; i < count; ++i)
        {
            if (m_CancelLoading)
                break;
            int instanceID = instanceIDs[i];
            SerializedObjectIdentifier identifier(fileIndex, localIdentifiers[i]);
            // The file may have been reopened by a nested lookup; ask again.
            file = GetSerializedFileInternal(fileIndex);
            bool available = instanceID != 0 && file != nullptr && file->IsAvailable(identifier.localIdentifierInFile);
            // The same split as in LoadObjectsThreaded: scripts in pass 0, everything else in pass
            // 1, including items that are unavailable or already loaded, which only advance the
            // progress.
            if ((pass == 0) != (available && IsReadFirst(*file, identifier.localIdentifierInFile)))
                continue;
            progress.ItemProcessed();
            if (!available)
                continue;
            ThreadedAwakeData* entry = CreateThreadActivationQueueEntry(*file, identifier, instanceID, true);
            if (entry == nullptr)
                continue;
            Object* object = entry->object;
            // A scene's objects are not persistent: they have no lasting file
            // identity, unless they kept one from before the load.
            ReadAndCompleteEntry(*file, identifier, instanceID, !preallocateIDs || !m_Remapper->IsInPreallocatedRange(instanceID));
            progress.InvokeCallbacks(object);
        }
    }

    ClearActiveNameSpace(kReadingNameSpace);
    // Runs before the preallocated range is cleared, because pending objects may have IDs from
    // that range and are still looked up in the Remapper by ID.
    LoadRemainingPreallocatedObjectsInternal();
    if (preallocateIDs)
        m_Remapper->ClearPreallocatedRange();
    return 0;
}

// Gives the size of the ID block to set up: 3, 17, 9 yields 17. An empty list yields 0.
int64_t PersistentManager::GetHighestLocalIdentifierForRange(const int64_t* localIdentifiers, int count) const
{
    int64_t highest = 0;
    for (int i = 0; i < count; ++i)
        highest = std::max(highest, localIdentifiers[i]);
    return highest;
}

// Loads a whole file and integrates it in one go, so it belongs on the main thread. The queue is
// emptied completely, which also integrates objects that other loads left there. All objects are
// registered before the first is awoken, so an awake can find the others by instance ID.
int PersistentManager::LoadFileCompletely(const std::string& path)
{
    AutoLock lock(m_Mutex);
    LoadProgress progress;
    int result = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress);
    if (result != 0)
        return result;
    AwakeFromLoadQueue awakeQueue(kMemTempAlloc);
    ExtractAwakeFromLoadQueue(awakeQueue);
    awakeQueue.RegisterObjectInstanceIDs();
    awakeQueue.PersistentManagerAwakeFromLoad();
    return result;
}

// ---------------------------------------------------------------------------------
// Preallocation

Object* PersistentManager::PreallocateObjectThreaded(int instanceID)
{
    // The main mutex first, although readers reach this holding it already: then
    // no thread can ever take the integration mutex before the main mutex.
    AutoLock lock(m_Mutex);
    // Held from the lookup to the creation of the entry, so no other thread can integrate or queue
    // this object in between and a second copy is never produced. CreateThreadActivationQueueEntry
    // locks the same mutex again, so the mutex must allow its owner to re-enter.
    AutoLock integrationLock(m_IntegrationMutex);
    {
        // Held for this lookup alone, as the innermost of the three locks, and released before the
        // file is consulted.
        AutoLockObjectCreation creationLock;
        if (Object* object = Object::IDToPointer(instanceID))
            return object;
    }
    // An object still unread is good enough here: a reference needs only the pointer, and the data
    // follows later.
    ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
    if (found != m_ThreadedObjectActivationQueue.end())
        return found->second.object;

    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
        return nullptr;
    // Entered as not started, which leaves the reading to
    // LoadRemainingPreallocatedObjectsInternal. Reading at once would recurse along chains of
    // references and nest one read inside another.
    ThreadedAwakeData* entry = CreateThreadActivationQueueEntry(*file, identifier, instanceID, false);
    return entry != nullptr ? entry->object : nullptr;
}

// Reads preallocated objects in rounds until none is left, since each read may preallocate more.
// If A refers to B and B to C, the first round reads B, which adds C, the second reads C, and the
// third finds nothing and returns. The IDs are collected first because reading inserts into the
// table and would invalidate an iterator.
void PersistentManager::LoadRemainingPreallocatedObjectsInternal()
{
    dynamic_array<int> pending(kMemTempAlloc);
    for (;;)
    {
        pending.clear();
        pending.reserve(100);
        {
            AutoLock lock(m_IntegrationMutex);
            for (ActivationQueue::const_iterator it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
            {
                if (!it->second.loadStarted)
                    pending.push_back(it->first);
            }
        }
        if (pending.empty())
            return;
        for (size_t i = 0; i < pending.size(); ++i)
        {
            if (ReadObjectThreaded(pending[i]) != nullptr)
                continue;
            // The object's file identity went away after it was produced (made
            // unpersistent, file unloaded and gone). Other objects may already
            // point at it, so it stays and is integrated with its defaults;
            // leaving it unread would make this loop run forever.
            AutoLock lock(m_IntegrationMutex);
            ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(pending[i]);
            // Checked again under the lock: a null result must not mark an entry that has gone or
            // that a reader did start.
            if (found != m_ThreadedObjectActivationQueue.end() && !found->second.loadStarted)
            {
                found->second.loadStarted = true;
                found->second.completed = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------------
// Integration

void PersistentManager::ReserveActivationQueue(int count)
{
    // Sized once for the whole load instead of rehashing every object in again
    // each time the table doubles.
    AutoLock lock(m_IntegrationMutex);
    // The new size is what is queued now plus the new objects: with 200 waiting and a count of
    // 1000 there is room for 1200.
    if (count > 0)
        m_ThreadedObjectActivationQueue.resize(m_ThreadedObjectActivationQueue.size() + static_cast<size_t>(count));
}

void PersistentManager::ResetActivationQueue()
{
    // Back to the starting bucket count: a big load must not leave a big table.
    m_ThreadedObjectActivationQueue.clear();
}

Object* PersistentManager::IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID)
{
    ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
    // An object that is absent or not yet completely read gives null; its entry stays with the
    // reader, and the caller decides whether to wait or to load.
    if (found == m_ThreadedObjectActivationQueue.end() || !found->second.completed)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = found->second.object;
    m_ThreadedObjectActivationQueue.erase(found);
    // The entry is erased and the object registered under one hold of the mutex, so a thread that
    // takes the mutex finds it in the queue or in the instance-ID map, not missing from both.
    Object::RegisterInstanceID(object);
    m_IntegrationMutex.Unlock();
    // Awoken after the mutex is released: the awake may load further objects.
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, kPersistentManagerAwakeFromLoadMode);
    return object;
}

// Integrates an entry the caller has already picked out. The queue is not touched, so removing the
// entry is the caller's part. The object pointer is copied before the mutex is released, because
// data is only a reference.
void PersistentManager::RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(const ThreadedAwakeData& data)
{
    Object* object = data.object;
    Object::RegisterInstanceID(object);
    m_IntegrationMutex.Unlock();
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, kPersistentManagerAwakeFromLoadMode);
}

// Moves every entry over, without checking completed, and then empties the table. The caller must
// hold the integration mutex; otherwise an entry added between the loop and the reset would be
// lost.
void PersistentManager::ExtractAllIntoAwakeQueue(AwakeFromLoadQueue& awakeQueue)
{
    awakeQueue.Reserve(m_ThreadedObjectActivationQueue.size());
    for (ActivationQueue::iterator it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
        awakeQueue.Add(*it->second.object, const_cast<TypeTree*>(it->second.oldType), it->second.safeLoaded, kAwakeFromLoadInvalid);
    ResetActivationQueue();
}

void PersistentManager::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& awakeQueue)
{
    AutoLock lock(m_IntegrationMutex);
    ExtractAllIntoAwakeQueue(awakeQueue);
}

// Takes only the listed objects and leaves the rest queued. IDs with no entry are skipped, such as
// those already integrated, and a repeated ID is found only once because its entry is erased.
void PersistentManager::ExtractAwakeFromLoadQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& awakeQueue)
{
    AutoLock lock(m_IntegrationMutex);
    for (int i = 0; i < count; ++i)
    {
        ActivationQueue::iterator found = m_ThreadedObjectActivationQueue.find(instanceIDs[i]);
        if (found == m_ThreadedObjectActivationQueue.end())
            continue;
        awakeQueue.Add(*found->second.object, const_cast<TypeTree*>(found->second.oldType), found->second.safeLoaded, kAwakeFromLoadInvalid);
        m_ThreadedObjectActivationQueue.erase(found);
    }
}

// Hands over IDs only; the entries stay in the activation queue until each object is integrated.
// IDs 10, 4, 6 are added as 4, 6, 10.
void PersistentManager::ExtractTimeSliceAwakeFromLoadQueue(TimeSliceAwakeFromLoadQueue& awakeQueue)
{
    dynamic_array<int> ids(kMemTempAlloc);
    {
        AutoLock lock(m_IntegrationMutex);
        ids.reserve(m_ThreadedObjectActivationQueue.size());
        for (ActivationQueue::const_iterator it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
            ids.push_back(it->first);
    }
    // The table's order is arbitrary; ascending IDs keep integration in file order.
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < ids.size(); ++i)
        awakeQueue.Add(ids[i]);
}

void PersistentManager::LoadAndIntegrateAllPreallocatedObjects()
{
    AutoLock lock(m_Mutex);
    AutoLock integrationLock(m_IntegrationMutex);
    // Awaking objects may load or preallocate further ones, so the steps repeat until the queue
    // stays empty. Unread objects are completed first in each round, because the extraction takes
    // everything it finds.
    while (!m_ThreadedObjectActivationQueue.empty())
    {
        LoadRemainingPreallocatedObjectsInternal();
        AwakeFromLoadQueue awakeQueue(kMemTempAlloc);
        ExtractAllIntoAwakeQueue(awakeQueue);
        awakeQueue.RegisterObjectInstanceIDs();
        awakeQueue.PersistentManagerAwakeFromLoad();
    }
}

// Integrates the queue once, as it stands. Unlike LoadAndIntegrateAllPreallocatedObjects it
// neither reads pending objects nor repeats for those queued during the awakes.
void PersistentManager::IntegrateAllThreadedObjects()
{
    AutoLock lock(m_Mutex);
    AwakeFromLoadQueue awakeQueue(kMemTempAlloc);
    ExtractAwakeFromLoadQueue(awakeQueue);
    awakeQueue.RegisterObjectInstanceIDs();
    awakeQueue.PersistentManagerAwakeFromLoad();
}

// ---------------------------------------------------------------------------------
// Queries

Object* PersistentManager::GetFromActivationQueue(int instanceID)
{
    // Returns the object in any state, even one whose data has not been read;
    // GetPartiallyLoadedObject is the stricter query.
    AutoLock lock(m_IntegrationMutex);
    ActivationQueue::const_iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
    return found != m_ThreadedObjectActivationQueue.end() ? found->second.object : nullptr;
}

Object* PersistentManager::GetPartiallyLoadedObject(int instanceID)
{
    AutoLock lock(m_IntegrationMutex);
    ActivationQueue::const_iterator found = m_ThreadedObjectActivationQueue.find(instanceID);
    // Null covers both an object that is not queued and one still being read, so a caller never
    // receives half-read data from here.
    if (found == m_ThreadedObjectActivationQueue.end() || !found->second.completed)
        return nullptr;
    return found->second.object;
}

// True while some queued object has not been picked up by a reader. It walks the whole table under
// the mutex, so its cost grows with the size of the load.
bool PersistentManager::HasPreallocatedObjects()
{
    AutoLock lock(m_IntegrationMutex);
    for (ActivationQueue::const_iterator it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
    {
        if (!it->second.loadStarted)
            return true;
    }
    return false;
}
