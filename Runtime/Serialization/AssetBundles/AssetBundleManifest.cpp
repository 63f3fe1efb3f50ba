/*
 * Stores three tables keyed by bundle index and answers questions asked by bundle name. A query
 * turns the name into an index with a linear scan, finds that index's info by binary search, and
 * turns dependency indices back into names, sorted as text before they go out. The binary searches
 * need strict index order, so reading ends in SortTables, and code that changes the tables through
 * the accessors has to call it before the next query.
 */
#include "Runtime/Serialization/AssetBundles/AssetBundleManifest.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AssetBundleManifest, kObjectClassFlagsNone)

namespace
{
template<class Entry>
bool IndexLess(const Entry& a, const Entry& b)
{
    return a.first < b.first;
}

// Index order with each index once: a repeated index keeps its first stored entry.
template<class Table>
void SortTableByIndex(Table& table)
{
    // Stability decides which duplicate survives: (3,a), (1,b), (3,c) becomes (1,b), (3,a), (3,c),
    // and the pass below then drops (3,c).
    std::stable_sort(table.begin(), table.end(), IndexLess<typename Table::value_type>);
    table.erase(std::unique(table.begin(), table.end(),
                            [](const typename Table::value_type& a, const typename Table::value_type& b) { return a.first == b.first; }),
                table.end());
}

void SortIndexSet(std::vector<int32_t>& indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

// Needs a table sorted by index. The lower bound is the first entry not below the index, so it
// must still be compared: with indices 1, 4, 7 a search for 5 lands on 7 and answers the end.
template<class Table>
typename Table::const_iterator FindIndex(const Table& table, int32_t index)
{
    typename Table::const_iterator found = std::lower_bound(
        table.begin(), table.end(), index, [](const typename Table::value_type& entry, int32_t key) { return entry.first < key; });
    return found != table.end() && found->first == index ? found : table.end();
}
}  // namespace

AssetBundleManifest::AssetBundleManifest(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(kCreatedHideFlags);
}

AssetBundleManifest::~AssetBundleManifest()
{
}

template<class TransferFunction>
void AssetBundleManifest::AssetBundleInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(AssetBundleHash, "AssetBundleHash");
    transfer.TransferWithTypeString(AssetBundleDependencies, "AssetBundleDependencies", "set");
}

template<class TransferFunction>
void AssetBundleManifest::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names are shared immutable texts; they travel as strings.
    std::vector<std::pair<int32_t, std::string> > names;
    names.reserve(m_AssetBundleNames.size());
    for (const auto& entry : m_AssetBundleNames)
        names.emplace_back(entry.first, entry.second.c_str());
    transfer.TransferWithTypeString(names, "AssetBundleNames", "map");
    transfer.TransferWithTypeString(m_AssetBundlesWithVariant, "AssetBundlesWithVariant", "set");
    transfer.TransferWithTypeString(m_AssetBundleInfos, "AssetBundleInfos", "map");
    if (!transfer.IsReading())
        return;
    // Fits the table to the count just read; the loop overwrites both halves of each entry, so
    // nothing of the earlier content remains.
    m_AssetBundleNames.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        m_AssetBundleNames[i].first = names[i].first;
        m_AssetBundleNames[i].second.assign(names[i].second.c_str(), kMemString);
    }
    // The writer stores the tables in index order, but they come from a file.
    SortTables();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AssetBundleManifest)

void AssetBundleManifest::SortTables()
{
    // The tables are cleaned independently, so an index may have a name and no info, or the
    // reverse; the lookups have to cope with both.
    SortTableByIndex(m_AssetBundleNames);
    SortTableByIndex(m_AssetBundleInfos);
    SortIndexSet(m_AssetBundlesWithVariant);
    for (auto& entry : m_AssetBundleInfos)
        SortIndexSet(entry.second.AssetBundleDependencies);
}

const AssetBundleManifest::AssetBundleInfo* AssetBundleManifest::FindInfo(int32_t index) const
{
    InfoTable::const_iterator found = FindIndex(m_AssetBundleInfos, index);
    return found != m_AssetBundleInfos.end() ? &found->second : nullptr;
}

// An index without a name gives an empty string, so the lists built from indices keep an empty
// entry for it instead of skipping it.
const char* AssetBundleManifest::FindName(int32_t index) const
{
    NameTable::const_iterator found = FindIndex(m_AssetBundleNames, index);
    return found != m_AssetBundleNames.end() ? found->second.c_str() : "";
}

// Just the query is normalised, so stored names must already be in that form: "UI\Icons" is looked
// up as "ui/icons". The table is ordered by index and not by name, hence the scan; if two indices
// share a name, the lower one wins.
int32_t AssetBundleManifest::GetAssetBundleIndex(const std::string& name) const
{
    std::string key = ToLower(name);
    ConvertSeparatorsToVezod(key);
    for (const auto& entry : m_AssetBundleNames)
    {
        if (strcmp(entry.second.c_str(), key.c_str()) == 0)
            return entry.first;
    }
    return -1;
}

void AssetBundleManifest::GetAllAssetBundles(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& entry : m_AssetBundleNames)
        names.emplace_back(entry.second.c_str());
    std::sort(names.begin(), names.end());
}

void AssetBundleManifest::GetAllAssetBundlesWithVariant(std::vector<std::string>& names) const
{
    names.clear();
    for (int32_t index : m_AssetBundlesWithVariant)
        names.emplace_back(FindName(index));
    std::sort(names.begin(), names.end());
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const std::string& name) const
{
    int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
    {
        DebugStringToFile(Format("AssetBundle with name \"%s\" doesn't exist in the AssetBundleManifest.", name.c_str()).c_str(), 0,
                          __FILE__, __LINE__, kWarning);
        return Hash128();
    }
    // A listed name without an info entry gives a zero hash too, but without the warning.
    const AssetBundleInfo* info = FindInfo(index);
    return info != nullptr ? info->AssetBundleHash : Hash128();
}

void AssetBundleManifest::CollectDirectDependencies(const std::string& name, std::vector<std::string>& names) const
{
    names.clear();
    int32_t index = GetAssetBundleIndex(name);
    const AssetBundleInfo* info = index != -1 ? FindInfo(index) : nullptr;
    if (info == nullptr)
        return;
    for (int32_t dependency : info->AssetBundleDependencies)
        names.emplace_back(FindName(dependency));
    std::sort(names.begin(), names.end());
}

void AssetBundleManifest::CollectAllDependencies(const std::string& name, std::vector<std::string>& names) const
{
    names.clear();
    int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
        return;
    std::set<int32_t> indices;
    CollectAllDependenciesRecursively(index, indices);
    for (int32_t dependency : indices)
        names.emplace_back(FindName(dependency));
    std::sort(names.begin(), names.end());
}

void AssetBundleManifest::CollectAllDependenciesRecursively(int32_t index, std::set<int32_t>& indices) const
{
    // With 1 depending on 2 and 3, 2 on 3, and 3 on 1: popping 1 adds 2 and 3, popping 3 adds 1,
    // and the remaining pops add nothing, so the set ends as 1, 2, 3. The start is not inserted up
    // front; 1 gets in through the cycle alone.
    std::vector<int32_t> pending(1, index);
    while (!pending.empty())
    {
        int32_t current = pending.back();
        pending.pop_back();
        const AssetBundleInfo* info = FindInfo(current);
        // An index without info is a leaf: it stays in the set but leads nowhere.
        if (info == nullptr)
            continue;
        for (int32_t dependency : info->AssetBundleDependencies)
        {
            // Indices the caller already had in the set are not pushed, so what lies behind them
            // is not walked.
            if (indices.insert(dependency).second)
                pending.push_back(dependency);
        }
    }
}

void RegisterClass_AssetBundleManifest()
{
    RegisterInitializeClassCallback(kAssetBundleManifestClassID, &AssetBundleManifest::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_AssetBundleManifestRegistration(kAssetBundleManifestClassID, RegisterClass_AssetBundleManifest);
