// The catalogue of the game's Resources folders: every asset that scripts load
// by path, under its lower-case path, and for each such asset the other
// objects it needs loaded with it.
//
// One global manager, kept in manager-context slot 12. Main thread only.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class ResourceManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    struct Dependency
    {
        PPtr<Object> m_Object;
        std::vector<PPtr<Object> > m_Dependencies;

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Object, "m_Object");
            transfer.Transfer(m_Dependencies, "m_Dependencies");
        }

        struct Sorter
        {
            bool operator()(const Dependency& a, const Dependency& b) const
            {
                return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
            }
        };
    };

    // Keys compare byte for byte (unsigned), a prefix first; equal keys keep
    // their stored order.
    typedef std::multimap<std::string, PPtr<Object> > Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;
    typedef std::vector<Dependency> DependencyContainer;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);
    ~ResourceManager() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // The entries stored under the path with its ASCII letters lowered; nothing
    // else of the path changes.
    Range GetPathRange(const std::string& path) const;
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }

    // Appends the ID and then, depth first in stored order, everything it
    // depends on; IDs already in the list are not repeated, cycles end.
    void FindDependencies(int instanceID, dynamic_array<int>& instanceIDs) const;
    // The same for a list filled over several calls: listed holds what the list holds.
    void FindDependencies(int instanceID, dynamic_array<int>& instanceIDs, std::unordered_set<int>& listed) const;
    // Loads what the ID depends on and is not loaded yet: every script of the
    // whole dependency tree first, then the rest depth first. The ID's own
    // object is not loaded.
    void PreloadDependencies(int instanceID);
    void ClearDependencyInfo();

    // The record of an ID, or null.
    const Dependency* FindDependencyRecord(int instanceID) const;

    Container& GetContainer() { return m_Container; }
    DependencyContainer& GetDependentAssets() { return m_DependentAssets; }
    // Restores the order lookups rely on after the records were changed.
    void SortDependentAssets();

private:
    void PreloadDependencyPass(int instanceID, bool scriptsOnly);

    DependencyContainer m_DependentAssets;
    Container m_Container;
};

// The manager of context slot 12, or null when none was loaded.
ResourceManager* GetResourceManager();

void RegisterClass_ResourceManager();
