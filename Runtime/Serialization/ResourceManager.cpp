#include "Runtime/Serialization/ResourceManager.h"

#include <algorithm>

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/PersistentManager.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ResourceManager, kObjectClassFlagsNone)

namespace
{
// One record being walked: its dependencies from index next on are still to visit.
struct WalkFrame
{
    const ResourceManager::Dependency* record;
    size_t next;
};

int ClassIDOfDependency(int instanceID)
{
    if (Object* object = Object::IDToPointer(instanceID))
        return object->GetClassID();
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->GetSerializedClassID(instanceID) : -1;
}
}  // namespace

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

ResourceManager::~ResourceManager()
{
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // Instance IDs are handed out at load time and need not follow the stored
    // order; lookups halve the records, so the order is restored after every
    // read, whether or not the records were stored.
    if (transfer.IsReading())
        SortDependentAssets();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

void ResourceManager::SortDependentAssets()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), Dependency::Sorter());
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    return m_Container.equal_range(ToLower(path));
}

const ResourceManager::Dependency* ResourceManager::FindDependencyRecord(int instanceID) const
{
    DependencyContainer::const_iterator found =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                         [](const Dependency& record, int id) { return record.m_Object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

// Walked with an explicit stack and a visited set: a long chain of records
// costs entries, not stack frames, and a repeat costs one lookup, not a search
// of the list.
void ResourceManager::FindDependencies(int instanceID, dynamic_array<int>& instanceIDs) const
{
    std::unordered_set<int> listed(instanceIDs.begin(), instanceIDs.end());
    FindDependencies(instanceID, instanceIDs, listed);
}

void ResourceManager::FindDependencies(int instanceID, dynamic_array<int>& instanceIDs, std::unordered_set<int>& listed) const
{
    std::vector<WalkFrame> stack;
    auto visit = [&](int candidate) {
        if (!listed.insert(candidate).second)
            return;
        instanceIDs.push_back(candidate);
        const Dependency* record = FindDependencyRecord(candidate);
        if (record != nullptr && !record->m_Dependencies.empty())
            stack.push_back(WalkFrame{record, 0});
    };
    visit(instanceID);
    while (!stack.empty())
    {
        WalkFrame& top = stack.back();
        if (top.next == top.record->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // visit may grow the stack: the frame is not used after it.
        visit(top.record->m_Dependencies[top.next++].GetInstanceID());
    }
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    PreloadDependencyPass(instanceID, true);
    PreloadDependencyPass(instanceID, false);
}

void ResourceManager::PreloadDependencyPass(int instanceID, bool scriptsOnly)
{
    std::unordered_set<int> visited;
    std::vector<WalkFrame> stack;
    auto enter = [&](int candidate) {
        if (visited.count(candidate) != 0)
            return;
        const Dependency* record = FindDependencyRecord(candidate);
        if (record == nullptr)
            return;
        visited.insert(candidate);
        stack.push_back(WalkFrame{record, 0});
    };
    enter(instanceID);
    while (!stack.empty())
    {
        WalkFrame& top = stack.back();
        if (top.next == top.record->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        int dependency = top.record->m_Dependencies[top.next++].GetInstanceID();
        bool load = !scriptsOnly || ClassIDOfDependency(dependency) == kMonoScriptClassID;
        // A dependency that cannot be loaded stays unloaded; the walk goes on.
        if (load && Object::IDToPointer(dependency) == nullptr)
            ReadObjectFromPersistentManager(dependency);
        enter(dependency);
    }
}

void ResourceManager::ClearDependencyInfo()
{
    for (Dependency& record : m_DependentAssets)
        std::vector<PPtr<Object> >().swap(record.m_Dependencies);
    m_DependentAssets.clear();
}

ResourceManager* GetResourceManager()
{
    Object* manager = GetManagerFromContext(ManagerContext::kResourceManager);
    if (manager == nullptr || !manager->IsDerivedFrom(kResourceManagerClassID))
        return nullptr;
    return static_cast<ResourceManager*>(manager);
}

void RegisterClass_ResourceManager()
{
    RegisterInitializeClassCallback(kResourceManagerClassID, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_ResourceManagerRegistration(kResourceManagerClassID, RegisterClass_ResourceManager);
