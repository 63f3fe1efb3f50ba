// Writing asset bundles' serialized files: objects that refer to each other by file
// references (within the file and to the files named as its externals), and the
// bundle's table of contents (its AssetBundle object).
//
// References are written relative to the file being written, so while its objects are
// written the persistent manager must know the file under its bundle path: a
// placeholder of it is loaded under that name for the time of the write. The global
// persistent manager must exist.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

class AssetBundle;
class Object;

// Runs add while the persistent manager knows the file called name (a
// placeholder of it with the externals, written at realPath and loaded under
// name) and writes in its name space, so objects stored with
// kTransferFileReferences inside add refer to other objects relative to it.
// The placeholder is unloaded afterwards; the caller writes the real file over
// it. False when the placeholder cannot be written or loaded, else add's answer.
bool AddWithFileReferences(const std::string& name, const std::string& realPath, const std::vector<FileIdentifier>& externals,
                           const SerializedFileWriterOptions& options, const std::function<bool()>& add);

// Writes the file at realPath whose objects make creates under the instance IDs that
// the locals have in the file called name (the path it will be loaded under, such as a
// bundle path). The objects are unloaded again afterwards.
bool WriteFileWithFileReferences(const std::string& name, const std::string& realPath, const std::vector<int64_t>& locals,
                                 const std::function<std::vector<Object*>(const std::vector<int>&)>& make,
                                 const std::vector<std::string>& externals = std::vector<std::string>(),
                                 const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

// One container entry: a key, its asset and the objects to load before it (instance IDs).
struct BundleEntry
{
    std::string key;
    int asset = 0;
    std::vector<int> preload;
};

struct BundleContents
{
    std::string name;
    std::string bundleName;
    std::vector<std::string> dependencies;
    std::vector<BundleEntry> entries;
    // The main asset and its preload run; none when asset is 0 and the run empty.
    BundleEntry mainAsset;
    bool streamedScene = false;
};

// Fills a bundle object: the preload table is the entries' runs back to back, then the
// main asset's.
void FillAssetBundle(AssetBundle& bundle, const BundleContents& contents);
