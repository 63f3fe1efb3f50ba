/*
 * Closes an asset bundle in a fixed order and installs the player's hooks for bundle loading and
 * scene lookup. Two file-level objects register themselves from their constructors, so the hooks
 * are in place once static initialisation has run. A request to unload arrives through the
 * services object and goes to UnloadAssetBundleAndItsFiles, which calls DestroyAllAtPath for each
 * file when the loaded objects must go too. Objects go first, then the bundle object, then the
 * file streams, and the archive reader last.
 */
#include "Runtime/Player/Bundles/AssetBundleUnloading.h"

#include <set>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
class PlayerAssetBundleServices : public IAssetBundlePlayerServices
{
public:
    PlayerAssetBundleServices()
    {
        // The registered pointer is to a static object, so it stays valid until static destruction
        // at exit.
        SetAssetBundlePlayerServices(this);
    }

    Hash128 GetHashOfClass(int classID) override
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        // Without build settings the answer is a default-constructed hash, not an error.
        return settings != nullptr ? settings->GetHashOfClass(classID) : Hash128();
    }
    Hash128 GetHashOfScript(const Hash128& scriptID) override
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetHashOfScript(scriptID) : Hash128();
    }
    void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects) override
    {
        UnloadAssetBundleAndItsFiles(bundle, unloadAllLoadedObjects);
    }
};

// Where a scene loaded by name comes from: a registered streamed-scene bundle, else
// the build's scene list.
class PlayerSceneDirectory : public ISceneDirectory
{
public:
    PlayerSceneDirectory()
    {
        // A directory that is already installed is kept. The order of static constructors across
        // source files is not fixed, so this check must not assume it runs first.
        if (GetSceneDirectory() == nullptr)
            SetSceneDirectory(this);
    }

    std::string GetAssetBundleScenePath(const std::string& name) override { return GetAssetBundleManager().GetAssetBundleScenePath(name); }
    int GetSceneIndex(const std::string& name) override
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetSceneIndex(name) : -1;
    }
    std::string GetScenePathName(int buildIndex) override
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetScenePathName(buildIndex) : std::string();
    }
};

PlayerAssetBundleServices s_PlayerAssetBundleServices;
PlayerSceneDirectory s_PlayerSceneDirectory;
}  // namespace

void DestroyAllAtPath(const std::string& path)
{
    PersistentManager& manager = GetPersistentManager();
    std::set<int> instanceIDs;
    manager.GetLoadedInstanceIDsAtPath(path, instanceIDs);
    {
        // Held over both the lookup and the deletion of all the objects.
        AutoLockObjectCreation lock;
        for (int instanceID : instanceIDs)
        {
            // The IDs were collected up front, and deleting one object can take others with it, so
            // each is looked up again and skipped when nothing is left.
            if (Object* object = Object::IDToPointer(instanceID))
                delete_object_internal(object);
        }
    }
    manager.RemoveObjectsFromPath(path);
}

void UnloadAssetBundleAndItsFiles(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    // Runs before the source check, so the bundle leaves the registry even when the early return
    // below is taken.
    GetAssetBundleManager().UnloadAssetBundle(bundle);
    std::vector<std::string> names;
    const AssetBundleFileSource source = GetAssetBundleFileNames(bundle, names);
    if (source == kAssetBundleNoFileSource)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    // Destroying the objects of the bundle's files may destroy the bundle object itself:
    // what is still needed of it is taken first.
    const int bundleInstanceID = bundle.GetInstanceID();
    // Paths of an archive are not removed one by one; they go with RemoveArchive at the end.
    const bool pathsMapped = source != kAssetBundleArchive;
    // The reader is taken off the bundle because it is still needed after the bundle is destroyed.
    // From here this function owns it and must delete it.
    ArchiveStorageReader* reader = source == kAssetBundleArchive ? bundle.m_ArchiveReader : nullptr;
    if (reader != nullptr)
        bundle.m_ArchiveReader = nullptr;

    // The first name decides the prefix for the whole list: with prefix P, the names a and b
    // become Pa and Pb. With no names both loops below do nothing.
    const std::string prefix = names.empty() ? std::string() : GetAbsoluteAssetBundlePrefix(names.front());
    PersistentManager& manager = GetPersistentManager();
    AssetBundleFileSystem* bundleFileSystem = GetAssetBundleFileSystem();
    for (const std::string& name : names)
    {
        const std::string path = prefix + name;
        if (unloadAllLoadedObjects)
            DestroyAllAtPath(path);
        else
            manager.RemoveObjectsFromPath(path);
        if (pathsMapped)
            bundleFileSystem->RemovePath(path);
    }
    // Goes by the saved ID, since the reference may already be dangling after the loop above.
    DestroyWithoutLoadingButDontDestroyFromFile(bundleInstanceID);
    for (const std::string& name : names)
    {
        const std::string path = prefix + name;
        // A second pass, so that no stream is unloaded until the objects of all the files have
        // been dealt with.
        if (IsSerializedFileAssetFilePath(path))
            manager.UnloadStream(path, true);
    }
    if (reader != nullptr)
    {
        // Unmounted before it is deleted, so the file system is not left holding a freed reader.
        bundleFileSystem->RemoveArchive(reader);
        VEZOD_DELETE(reader, kMemFile);
    }
}
