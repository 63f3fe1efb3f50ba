// The description a build of asset bundles writes of the whole set: every
// bundle's name, which bundles come in variants, each bundle's content hash and
// the bundles it depends on, in three tables keyed by a bundle index.
//
// The tables come from a file, so they are put in index order (and cleared of
// repeated indices) when they are read: lookups halve them. Lookups of an index
// that a table lacks answer its default without changing the table. Main thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/NamedObject.h"

class AssetBundleManifest : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    struct AssetBundleInfo
    {
        Hash128 AssetBundleHash;
        // Sorted, each index once.
        std::vector<int32_t> AssetBundleDependencies;

        static const char* GetTypeString() { return "AssetBundleInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    // Sorted by index, each index once.
    typedef std::vector<std::pair<int32_t, AssetBundleInfo> > InfoTable;
    typedef std::vector<std::pair<int32_t, ConstantString> > NameTable;
    typedef std::vector<int32_t> IndexSet;

    static constexpr int kCreatedHideFlags = 61;

    AssetBundleManifest(MemLabelId label, ObjectCreationMode mode);
    ~AssetBundleManifest() override;

    // Every list answered is sorted by byte-wise comparison of the names, a
    // prefix first; output lists are emptied first.
    void GetAllAssetBundles(std::vector<std::string>& names) const;
    void GetAllAssetBundlesWithVariant(std::vector<std::string>& names) const;
    // All zero, with a warning, for a name the manifest does not list.
    Hash128 GetAssetBundleHash(const std::string& name) const;
    void CollectDirectDependencies(const std::string& name, std::vector<std::string>& names) const;
    // Every bundle reachable through dependencies; a cycle back to the bundle
    // names the bundle itself.
    void CollectAllDependencies(const std::string& name, std::vector<std::string>& names) const;
    // The index of the name with ASCII letters lowered and backslashes as "/"; -1 if none.
    int32_t GetAssetBundleIndex(const std::string& name) const;
    // Adds every index reachable from the index (not the index itself, unless a
    // cycle leads back to it). Walked with an explicit stack: the set is the
    // visited set, so cycles end.
    void CollectAllDependenciesRecursively(int32_t index, std::set<int32_t>& indices) const;

    // The tables, for the writer of tests and tools; SortTables restores the
    // order the lookups need after they were changed.
    InfoTable& GetAssetBundleInfos() { return m_AssetBundleInfos; }
    NameTable& GetAssetBundleNames() { return m_AssetBundleNames; }
    IndexSet& GetAssetBundlesWithVariant() { return m_AssetBundlesWithVariant; }
    void SortTables();

private:
    // Null for an index the table lacks.
    const AssetBundleInfo* FindInfo(int32_t index) const;
    const char* FindName(int32_t index) const;

    InfoTable m_AssetBundleInfos;
    NameTable m_AssetBundleNames;
    IndexSet m_AssetBundlesWithVariant;
};

void RegisterClass_AssetBundleManifest();
