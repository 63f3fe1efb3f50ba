#include "Runtime/Serialization/AssetBundles/AssetBundle.h"

#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/ConstantStringTransfer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AssetBundle, kObjectClassFlagsNone)

const char* const AssetBundle::kAssetBundleRootPath = "archive:/";

namespace
{
const int kAssetBundleVersion = 3;

// A run is inside the table when it starts at or after 0 and ends at or before
// the table's end (computed in 64 bits: stored values may be anything).
bool IsRunInside(const AssetBundle::AssetInfo& info, size_t tableSize)
{
    if (info.preloadIndex < 0 || info.preloadSize < 0)
        return false;
    return static_cast<uint64_t>(info.preloadIndex) + static_cast<uint64_t>(info.preloadSize) <= tableSize;
}
}  // namespace

AssetBundle::AssetBundle(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RuntimeCompatibility(1), m_PreloadTable(kMemDynamicArray), m_WebStream(nullptr),
      m_CachedWebStream(nullptr), m_ArchiveReader(nullptr), m_IsStreamedSceneAssetBundle(false), m_InvalidPreloadTable(false)
{
    SetHideFlags(kCreatedHideFlags);
}

AssetBundle::~AssetBundle()
{
    ThreadedCleanup();
}

void AssetBundle::ThreadedCleanup()
{
    if (m_WebStream != nullptr)
    {
        m_WebStream->Release();
        m_WebStream = nullptr;
    }
    if (m_CachedWebStream != nullptr)
    {
        // The entry may be evicted again once no bundle reads from it; destroying the
        // record removes the entry's lock file.
        GetCachingManager().DidUnloadAssetBundle(m_CachedWebStream->GetFolder());
        VEZOD_DELETE(m_CachedWebStream, kMemFile);
    }
    // A bundle destroyed without being unloaded must not stay registered.
    if (AssetBundleManager* manager = GetAssetBundleManagerPtr())
        manager->ForgetAssetBundle(*this);
    // The archive link belongs to the bundle loader, which releases it.
    m_Dependencies.clear();
    m_AssetBundleName.cleanup();
    m_Container.clear();
    m_PreloadTable.clear_dealloc();
}

// ---------------------------------------------------------------------------------
// Transfer

template<class TransferFunction>
void AssetBundle::TransferContents(TransferFunction& transfer, bool readCompatibility)
{
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    if (readCompatibility)
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    TransferConstantString(transfer, m_AssetBundleName, "m_AssetBundleName");
    TransferConstantStrings(transfer, m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
}

template<class TransferFunction>
void AssetBundle::TransferVersion1(TransferFunction& transfer)
{
    std::multimap<std::string, PPtr<Object> > container;
    PPtr<Object> mainAsset;
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_Container.clear();
    for (const auto& entry : container)
    {
        AssetInfo info;
        info.asset = entry.second;
        m_Container.insert(m_Container.end(), AssetMap::value_type(entry.first, info));
    }
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAssetBundleVersion);
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;

    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Bundles built for older runtimes: the compatibility value stays 0.
        if (transfer.IsOldVersion(1))
            TransferVersion1(transfer);
        else
            TransferContents(transfer, !transfer.IsOldVersion(2));
    }
    else
    {
        TransferContents(transfer, true);
    }

    if (transfer.IsReading())
        ValidatePreloadRuns();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

// Runs come from the file. One that points outside the table would make every
// later load of its asset read past the table, so the bundle is refused as a
// whole rather than half-served.
void AssetBundle::ValidatePreloadRuns()
{
    const size_t tableSize = m_PreloadTable.size();
    bool valid = IsRunInside(m_MainAsset, tableSize);
    for (AssetMap::const_iterator it = m_Container.begin(); valid && it != m_Container.end(); ++it)
        valid = IsRunInside(it->second, tableSize);
    m_InvalidPreloadTable = !valid;
    if (valid)
        return;
    DebugStringToFile(Format("The AssetBundle '%s' can't be loaded because a preload entry lies outside its preload table "
                             "(%u entries). The bundle is corrupted.",
                             GetName(), static_cast<unsigned>(tableSize))
                          .c_str(),
                      0, __FILE__, __LINE__, kError, GetInstanceID());
    m_Container.clear();
    m_PreloadTable.clear_dealloc();
    m_MainAsset = AssetInfo();
}

// ---------------------------------------------------------------------------------
// Lookups

AssetBundle::Range AssetBundle::GetPathRange(const std::string& path) const
{
    std::string key = ToLower(path);
    ConvertSeparatorsToVezod(key);
    if (key.find('/') == std::string::npos)
    {
        // A bare file name: the first key, in key order, whose last component
        // is that name (compared without the key's extension when the name has none).
        const bool hasExtension = !GetPathNameExtension(key).empty();
        for (AssetMap::const_iterator it = m_Container.begin(); it != m_Container.end(); ++it)
        {
            std::string candidate = hasExtension ? it->first : DeletePathNameExtension(it->first);
            if (GetLastPathNameComponent(candidate) == key)
            {
                key = it->first;
                break;
            }
        }
    }
    return m_Container.equal_range(key);
}

Object* AssetBundle::GetImpl(int classID, const std::string& path) const
{
    Range range = GetPathRange(path);
    for (AssetMap::const_iterator it = range.first; it != range.second; ++it)
    {
        Object* object = InstanceIDToObject(it->second.asset.GetInstanceID());
        if (object != nullptr && object->IsDerivedFrom(classID))
            return object;
    }
    return nullptr;
}

bool AssetBundle::GetPreloadData(int instanceID, dynamic_array<int>& preload) const
{
    bool found = false;
    for (AssetMap::const_iterator it = m_Container.begin(); it != m_Container.end(); ++it)
    {
        const AssetInfo& info = it->second;
        if (info.asset.GetInstanceID() != instanceID)
            continue;
        found = true;
        // Runs were checked when the bundle was read; one set in memory since is
        // clipped rather than read past the table.
        if (!IsRunInside(info, m_PreloadTable.size()))
            continue;
        for (int32_t i = info.preloadIndex; i < info.preloadIndex + info.preloadSize; ++i)
            preload.push_back(m_PreloadTable[i].GetInstanceID());
    }
    return found;
}

void AssetBundle::DebugPrintContents() const
{
    for (AssetMap::const_iterator it = m_Container.begin(); it != m_Container.end(); ++it)
        printf_console("- %s\n", it->first.c_str());
}

// ---------------------------------------------------------------------------------
// Listings

void GetAllAssetNamesFromAssetBundle(const AssetBundle& bundle, std::vector<std::string>& names)
{
    if (bundle.m_IsStreamedSceneAssetBundle)
        return;
    // Sub-assets share their asset's key: each name is listed once.
    const std::string* last = nullptr;
    for (AssetBundle::AssetMap::const_iterator it = bundle.m_Container.begin(); it != bundle.m_Container.end(); ++it)
    {
        if (last != nullptr && *last == it->first)
            continue;
        names.push_back(it->first);
        last = &it->first;
    }
}

void GetAllScenePathsFromAssetBundle(const AssetBundle& bundle, std::vector<std::string>& paths)
{
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return;
    for (AssetBundle::AssetMap::const_iterator it = bundle.m_Container.begin(); it != bundle.m_Container.end(); ++it)
        paths.push_back(it->first);
}

void GetAllSceneNamesFromAssetBundle(const AssetBundle& bundle, std::vector<std::string>& names)
{
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return;
    for (AssetBundle::AssetMap::const_iterator it = bundle.m_Container.begin(); it != bundle.m_Container.end(); ++it)
        names.push_back(DeletePathNameExtension(GetLastPathNameComponent(it->first)));
}

void RegisterClass_AssetBundle()
{
    RegisterInitializeClassCallback(kAssetBundleClassID, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_AssetBundleRegistration(kAssetBundleClassID, RegisterClass_AssetBundle);
