// Closing an asset bundle: the bundle leaves the registry, the objects loaded from its
// files are destroyed (or, when they are to stay, detached from the files), its paths
// leave the "archive:/" handler, the bundle object is destroyed, its serialized files
// are unloaded and its archive is unmounted and closed.
//
// Also installs the player's part of bundle loading (the type hashes of the build
// settings and this unloading), the frame's update of the web streams, and the scene
// directory that resolves a scene name to a loaded bundle's scene or the build's.
#pragma once

#include <string>

class AssetBundle;

void UnloadAssetBundleAndItsFiles(AssetBundle& bundle, bool unloadAllLoadedObjects);
// Deletes every object in memory that was loaded from the file, then forgets the file's
// objects.
void DestroyAllAtPath(const std::string& path);
