// The table of contents every asset bundle carries in its first serialized
// file: each asset under the name it was built with, the objects each needs
// loaded before it (its run of the preload table), the main asset, the bundles
// this one depends on, and whether the bundle holds scenes instead of assets.
//
// Produced and read like any object (also on the loading thread); the lookups
// run on the main thread. The bundle loader sets the links to the storage the
// bundle came from and the compatibility value.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

// The storage a bundle came from. The bundle holds one reference on the legacy web
// stream it was opened from, and owns the download-cache record of a bundle read from
// the cache; the archive reader of a bundle file belongs to the bundle loader, which
// sets, replaces and releases it.
class ArchiveStorageReader;
class CachedVezodWebStream;
class VezodWebStream;

class AssetBundle : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    struct AssetInfo
    {
        // The asset's run of the preload table.
        int32_t preloadIndex = 0;
        int32_t preloadSize = 0;
        PPtr<Object> asset;

        static const char* GetTypeString() { return "AssetInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(preloadIndex, "preloadIndex");
            transfer.Transfer(preloadSize, "preloadSize");
            transfer.Transfer(asset, "asset");
        }
    };

    // Keys compare byte for byte (unsigned), a prefix first; an asset and its
    // sub-assets share a key and keep their stored order.
    typedef std::multimap<std::string, AssetInfo> AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> Range;

    // The root every bundle's files are reached under.
    static const char* const kAssetBundleRootPath;
    static constexpr int kCreatedHideFlags = 61;

    AssetBundle(MemLabelId label, ObjectCreationMode mode);
    ~AssetBundle() override;

    // The bundle keeps nothing alive through garbage tracking.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // The entries that answer to a path, or to a bare file name (with or without
    // its extension) matched against the keys' last components. ASCII letters
    // are lowered and backslashes become "/"; keys stored with capitals are
    // never found.
    Range GetPathRange(const std::string& path) const;
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    // The first asset under the path that exists (loaded on the spot when
    // needed) and is of the class or derived from it; null if none.
    Object* GetImpl(int classID, const std::string& path) const;
    // Appends the preload run of every entry whose asset is the ID, in key
    // order; false when no entry has it. The main asset is not consulted.
    bool GetPreloadData(int instanceID, dynamic_array<int>& preload) const;
    // One console line per key.
    void DebugPrintContents() const;

    // True when a read found a preload run outside the preload table; the
    // contents were then dropped and the bundle must not be opened.
    bool HasInvalidPreloadTable() const { return m_InvalidPreloadTable; }

    // 1 on creation; 0 marks a bundle built for an incompatible runtime, and
    // every read clears it before the stored value (if any) replaces it.
    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object> > m_PreloadTable;
    AssetMap m_Container;
    VezodWebStream* m_WebStream;
    CachedVezodWebStream* m_CachedWebStream;
    ArchiveStorageReader* m_ArchiveReader;
    ConstantString m_AssetBundleName;
    std::vector<ConstantString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

protected:
    void ThreadedCleanup();

private:
    template<class TransferFunction>
    void TransferContents(TransferFunction& transfer, bool readCompatibility);
    // Version 1 kept the container as a plain map of references and the main
    // asset as a reference.
    template<class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);
    void ValidatePreloadRuns();

    bool m_InvalidPreloadTable;
};

// Listings over one bundle; each appends to the list without emptying it.
void GetAllAssetNamesFromAssetBundle(const AssetBundle& bundle, std::vector<std::string>& names);
void GetAllScenePathsFromAssetBundle(const AssetBundle& bundle, std::vector<std::string>& paths);
void GetAllSceneNamesFromAssetBundle(const AssetBundle& bundle, std::vector<std::string>& names);

void RegisterClass_AssetBundle();
