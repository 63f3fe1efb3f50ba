// Opening asset bundles: from an uncompressed bundle file ("VezodRaw"), from a finished
// legacy web stream, from bytes in memory (at once, or through AssetBundleCreateRequest)
// and from a finished download. Each road makes the bundle's files reachable under
// "archive:/" + the bundle's prefix, registers its serialized files with the persistent
// manager, finds (or makes) the bundle's AssetBundle object, tests that the bundle fits
// this runtime and enters it in the asset bundle manager.
//
// Every failure answers null, logs why, and leaves no file of the bundle loaded. Main
// thread; the persistent manager's main mutex is held from the "already loaded" test
// until the compatibility tests, so no other load can slip in between.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

// Bundle files are read as serialized files with this instruction flag.
constexpr TransferInstructionFlags kBundleFileFlags = static_cast<TransferInstructionFlags>(0x100);

class ArchiveStorageReader;
class AssetBundle;
class VezodWebStream;
class WWW;

// The folder below "archive:/" that a bundle's files appear in, from the bundle's first
// file name: "CustomAssetBundle..." and "CAB..." names give the name and "/";
// "BuildPlayer..." names give the last component without its extension and "/";
// anything else gives nothing.
std::string GetAssetBundlePrefix(const std::string& name);
std::string GetAbsoluteAssetBundlePrefix(const std::string& name);
bool IsAssetBundleFilename(const std::string& name);
// Whether the files a web stream unpacked make a bundle, by their last path
// components: the first (or the second) contains "BuildPlayer-", or the first
// contains "CustomAssetBundle" or "CAB".
bool IsAssetBundleStreamFileList(const std::vector<std::string>& names);
// Files whose extension is none, "assets" or "sharedAssets" are serialized files.
bool IsSerializedFileAssetFilePath(const std::string& path);

// The bundle object's compatibility value (the error names the bundle).
bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error);
// The type hashes of a loaded serialized file against the build's; a file with type
// trees passes (it is read tolerantly).
bool TestAssetBundleCompatibility(const std::string& serializedFilePath, const std::string& name, std::string& error);
void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths);

AssetBundle* ExtractAssetBundle(const std::string& path);
AssetBundle* ExtractAssetBundle(VezodWebStream* stream, const std::string& name, bool checkCompatibility);
AssetBundle* ExtractAssetBundle(const void* bytes, size_t size, bool checkCompatibility);
AssetBundle* ExtractAssetBundle(WWW& download);
// The common last step: finds the AssetBundle object of the main file (local identifier
// 1, or 2 behind a preload data object) or makes an empty one that fails compatibility,
// links the storage, tests and registers.
AssetBundle* InitializeAssetBundle(const std::string& mainPath, const std::string& name, ArchiveStorageReader* reader,
                                   VezodWebStream* stream, bool checkCompatibility);

// Where the names of a bundle's files come from, in order of preference.
enum AssetBundleFileSource
{
    kAssetBundleNoFileSource = 0,
    // A web stream whose files lie in memory.
    kAssetBundleMemoryStream,
    kAssetBundleCacheRecord,
    kAssetBundleArchive,
};
// The names of the bundle's files in their stored order, and which storage gave them.
AssetBundleFileSource GetAssetBundleFileNames(AssetBundle& bundle, std::vector<std::string>& names);

// The bundle of that instance ID when one is in memory or can be loaded; null otherwise.
AssetBundle* GetAssetBundleFromInstanceID(int instanceID);
