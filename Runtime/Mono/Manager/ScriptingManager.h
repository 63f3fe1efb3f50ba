// The scripting manager: the record of common scripting classes, the two-way
// mapping between engine class IDs and their managed wrapper classes, the
// registry of the game's scripts and the registry of per-class script caches.
//
// It is the global manager of context slot 5; MonoManager is its only concrete
// class and registers with GlobalGameManager (class ID 6) as its base.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoScriptManager.h"
#include "Runtime/Objects/GameManager.h"

// What the cache registry needs of a per-class script cache. The registry holds
// one reference of its own to every cache it maps.
class ScriptCacheRegistryEntry
{
public:
    virtual ~ScriptCacheRegistryEntry() {}
    // GenerateMonoScriptCacheHash of the cache's script class identifier.
    virtual uint32_t GetRegistryHash() const = 0;
    // The full identifier: two identifiers may share a hash, and their classes
    // must never share a cache.
    virtual const std::string& GetClassIdentifier() const = 0;
    virtual int RefCount() const = 0;
    virtual void Release() = 0;
};

// MurmurHash2A with seed 0xd00dd00d over the identifier's bytes.
uint32_t GenerateMonoScriptCacheHash(const std::string& classIdentifier);

// The lock of the cache registry and of every change of a cache's count: a
// look-up that retains what it finds and a release that drops the registry's
// entry must never interleave, or the look-up retains a freed cache. Recursive,
// because a release it runs comes back through NotifyScriptCacheRelease.
Mutex& GetScriptCacheRegistryMutex();

// The class table's first element after every rebuild (null before the first).
extern MonoClass** gClassIDToClass;

class ScriptingManager : public GlobalGameManager
{
public:
    // MonoManager's base in the class registry is GlobalGameManager.
    typedef GlobalGameManager Super;
    static constexpr ClassIDType kClassID = kGlobalGameManagerClassID;
    static void RegisterClass() { GlobalGameManager::RegisterClass(); }

    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Maps every registered engine class to its managed class, or to that of its
    // nearest base that has one, and records each managed class that names an
    // engine class of its own.
    virtual void RebuildClassIDToScriptingClass();
    virtual bool IsTrustedToken(const std::string&) { return false; }

    // The ID must be below the table's size.
    MonoClass* ClassIDToScriptingClass(int classID) const;
    int GetClassIDToScriptingClassSize() const { return static_cast<int>(m_ClassIDToMonoClass.size()); }
    // The class ID recorded for exactly this managed class, or -1.
    int ClassIDForScriptingClass(MonoClass* klass) const;
    // scripting_object_new of the class; null for a null class.
    MonoObject* CreateInstance(MonoClass* klass);

    CommonScriptingClasses& GetCommonClasses() { return m_CommonScriptingClasses; }
    MonoScriptManager& GetScriptManager() { return m_ScriptManager; }

    // Keyed by the identifier's hash, compared by the whole identifier: the
    // first cache registered for an identifier stays, a cache of another
    // identifier with the same hash is entered beside it.
    void RegisterScriptCache(ScriptCacheRegistryEntry* cache);
    // When only the registry's reference to that cache is left, its entry is
    // removed and the cache released once more, which frees it. Nothing for a
    // cache the registry does not hold.
    void NotifyScriptCacheRelease(ScriptCacheRegistryEntry* cache);
    ScriptCacheRegistryEntry* GetMonoScriptCache(const std::string& classIdentifier) const;
    // Appends every registered cache in ascending hash order.
    void GetAllMonoScriptCaches(dynamic_array<ScriptCacheRegistryEntry*>& caches) const;
    // Drops the registry's reference to every cache (the manager is going away):
    // caches nobody else holds are freed, the others when their last holder goes.
    void ReleaseAllScriptCaches();

protected:
    void ClearClassTables();

    MonoScriptManager m_ScriptManager;
    CommonScriptingClasses m_CommonScriptingClasses;
    std::vector<MonoClass*> m_ClassIDToMonoClass;
    std::multimap<uint32_t, ScriptCacheRegistryEntry*> m_ScriptCaches;
    // Sorted by class pointer, unique.
    std::vector<std::pair<MonoClass*, int> > m_MonoClassToClassID;
};

ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerPtr();
