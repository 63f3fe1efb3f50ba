/*
 * Links native class IDs with managed classes and keeps the registry of script caches.
 * RebuildClassIDToScriptingClass fills one table for each direction; the lookups by ID and by
 * class depend on it having run. The caches sit in a multimap keyed by a hash of the class
 * identifier, and access to it is guarded by one mutex. The registry holds one reference to each
 * cache, given up when the last outside user leaves or when the manager is destroyed.
 */
#include "Runtime/Mono/Manager/ScriptingManager.h"

#include <algorithm>

#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Objects/ClassIDs.h"

// Points into the manager's m_ClassIDToMonoClass and owns nothing. It must be set again whenever
// that vector is refilled or cleared, or it would dangle.
MonoClass** gClassIDToClass = nullptr;

namespace
{
const char* const kWrapperNameSpaces[] = {"VezodEngine", "VezodEngine.Audio", "VezodEngine.Experimental.Director"};

// A managed class of that name in the engine assembly that is (or derives from)
// the managed Object class; the namespaces are tried in order.
MonoClass* FindWrapperClass(const char* name, MonoClass* root)
{
    if (root == nullptr || name == nullptr)
        return nullptr;
    for (const char* nameSpace : kWrapperNameSpaces)
    {
        MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, nameSpace, name);
        // A class of the right name that does not derive from root is passed over, and the next
        // namespace is tried.
        if (klass != nullptr && (klass == root || scripting_class_is_subclass_of(klass, root)))
            return klass;
    }
    return nullptr;
}
}  // namespace

// The hash only narrows the search, since two identifiers can share it. A cache's GetRegistryHash
// must equal this value for its identifier, or GetMonoScriptCache will not find the cache.
uint32_t GenerateMonoScriptCacheHash(const std::string& classIdentifier)
{
    return MurmurHash2A(classIdentifier.data(), static_cast<int>(classIdentifier.size()), 0xd00dd00du);
}

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_CommonScriptingClasses()
{
    SetManagerPtrInContext(ManagerContext::kMonoManager, this);
}

ScriptingManager::~ScriptingManager()
{
    ReleaseAllScriptCaches();
    // Cleared only if it still points to this manager's table; another manager may have installed
    // its own since.
    if (gClassIDToClass == m_ClassIDToMonoClass.data())
        gClassIDToClass = nullptr;
}

void ScriptingManager::ClearClassTables()
{
    m_ClassIDToMonoClass.clear();
    m_MonoClassToClassID.clear();
    gClassIDToClass = nullptr;
}

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    dynamic_array<int> classIDs(kMemTempAlloc);
    Object::FindAllDerivedClasses(kObjectClassID, classIDs, false);
    int largest = 0;
    for (int classID : classIDs)
        largest = std::max(largest, classID);
    // Indexed directly by class ID, so the size is the largest ID plus one: a largest ID of 115
    // gives slots 0 to 115. IDs that no class uses keep null.
    m_ClassIDToMonoClass.assign(static_cast<size_t>(largest) + 1, nullptr);
    gClassIDToClass = m_ClassIDToMonoClass.data();
    m_MonoClassToClassID.clear();

    MonoClass* root = FindWrapperClass("Object", scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Object"));
    for (int classID : classIDs)
    {
        // A native class without a managed wrapper takes that of its nearest base class. The walk
        // ends after the root object class, leaving null if nothing was found.
        for (int current = classID; current != kUndefinedClassID; current = Object::GetSuperClassID(current))
        {
            if (MonoClass* klass = FindWrapperClass(Object::ClassIDToString(current), root))
            {
                m_ClassIDToMonoClass[static_cast<size_t>(classID)] = klass;
                break;
            }
            if (current == kObjectClassID)
                break;
        }
        // The reverse table takes only a class's own wrapper. Otherwise a base wrapper would also
        // be listed under the IDs of derived classes that merely borrow it.
        if (MonoClass* own = FindWrapperClass(Object::ClassIDToString(classID), root))
        {
            m_MonoClassToClassID.push_back(std::make_pair(own, classID));
            scripting_class_set_vornaclassinformation(own, classID, Object::IsClassIDSealed(classID));
        }
    }
    // ClassIDForScriptingClass does a binary search, so the pairs must be sorted by class pointer.
    // The stable sort keeps equal classes in classIDs order, so unique, which needs equal entries
    // side by side, retains the first ID.
    std::stable_sort(m_MonoClassToClassID.begin(), m_MonoClassToClassID.end(),
                     [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b) { return a.first < b.first; });
    m_MonoClassToClassID.erase(std::unique(m_MonoClassToClassID.begin(), m_MonoClassToClassID.end(),
                                           [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b) {
                                               return a.first == b.first;
                                           }),
                               m_MonoClassToClassID.end());
}

// The ID must be within the table built by the last rebuild; it is not checked here.
MonoClass* ScriptingManager::ClassIDToScriptingClass(int classID) const
{
    return m_ClassIDToMonoClass[static_cast<size_t>(classID)];
}

// Finds exact matches only: a managed class derived from a wrapper gives -1 unless it is in the
// table itself.
int ScriptingManager::ClassIDForScriptingClass(MonoClass* klass) const
{
    auto found = std::lower_bound(m_MonoClassToClassID.begin(), m_MonoClassToClassID.end(), klass,
                                  [](const std::pair<MonoClass*, int>& entry, MonoClass* key) { return entry.first < key; });
    return found != m_MonoClassToClassID.end() && found->first == klass ? found->second : -1;
}

MonoObject* ScriptingManager::CreateInstance(MonoClass* klass)
{
    return klass != nullptr ? scripting_object_new(klass) : nullptr;
}

// The registry is entered from the loading thread too (a script read there
// builds and retains its cache; a behaviour read there retains its script's):
// every access takes this lock. The engine's lock, as internal calls take it in
// the runtime's running state: while one waits for the loading thread, which
// may start a collection as it builds a cache, the collection goes on.
Mutex& GetScriptCacheRegistryMutex()
{
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}

void ScriptingManager::RegisterScriptCache(ScriptCacheRegistryEntry* cache)
{
    // Held from the lookup to the insert, so two threads cannot both add the same identifier.
    // GetMonoScriptCache takes the lock again, so the mutex must allow re-entry by the same
    // thread.
    AutoLock lock(GetScriptCacheRegistryMutex());
    if (GetMonoScriptCache(cache->GetClassIdentifier()) != nullptr)
        return;
    // No reference is added here; the registry takes over one that it later releases. A cache
    // turned away as a duplicate is not taken over.
    m_ScriptCaches.insert(std::make_pair(cache->GetRegistryHash(), cache));
}

void ScriptingManager::NotifyScriptCacheRelease(ScriptCacheRegistryEntry* cache)
{
    AutoLock lock(GetScriptCacheRegistryMutex());
    auto range = m_ScriptCaches.equal_range(cache->GetRegistryHash());
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second != cache)
            continue;
        // A count above one means someone besides the registry still uses the cache, so it stays
        // registered.
        if (cache->RefCount() > 1)
            return;
        // Erased before the release, so a nested call finds no entry and cannot release it twice.
        m_ScriptCaches.erase(it);
        cache->Release();
        return;
    }
}

// The returned cache gets no extra reference; a caller that keeps it must retain it.
ScriptCacheRegistryEntry* ScriptingManager::GetMonoScriptCache(const std::string& classIdentifier) const
{
    AutoLock lock(GetScriptCacheRegistryMutex());
    auto range = m_ScriptCaches.equal_range(GenerateMonoScriptCacheHash(classIdentifier));
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second->GetClassIdentifier() == classIdentifier)
            return it->second;
    }
    return nullptr;
}

void ScriptingManager::ReleaseAllScriptCaches()
{
    // Released after the map is emptied: a release may come back here through
    // NotifyScriptCacheRelease.
    std::multimap<uint32_t, ScriptCacheRegistryEntry*> caches;
    {
        // The lock covers only the swap, so the releases below run without it.
        AutoLock lock(GetScriptCacheRegistryMutex());
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
        entry.second->Release();
}

// Appends to what the array already holds and adds no references.
void ScriptingManager::GetAllMonoScriptCaches(dynamic_array<ScriptCacheRegistryEntry*>& caches) const
{
    AutoLock lock(GetScriptCacheRegistryMutex());
    caches.reserve(caches.size() + m_ScriptCaches.size());
    for (const auto& entry : m_ScriptCaches)
        caches.push_back(entry.second);
}

ScriptingManager& GetScriptingManager()
{
    return *GetScriptingManagerPtr();
}

// The cast is unchecked and relies on the constructor having put a ScriptingManager in this slot.
ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}
