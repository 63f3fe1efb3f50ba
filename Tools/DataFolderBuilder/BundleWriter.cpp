/*
 * Writes serialized files whose objects refer to one another relative to the file, and fills a
 * bundle's table of contents. WriteFileWithFileReferences does its work inside
 * AddWithFileReferences: a placeholder goes to realPath and is loaded under name, the callback
 * makes the objects, stores them in a second writer and unloads them, and the placeholder's stream
 * is closed. Only then does the second writer put the real file over the placeholder.
 * FillAssetBundle stands apart and only changes the object it is given.
 */
#include "Tools/DataFolderBuilder/BundleWriter.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"

bool AddWithFileReferences(const std::string& name, const std::string& realPath, const std::vector<FileIdentifier>& externals,
                           const SerializedFileWriterOptions& options, const std::function<bool()>& add)
{
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter placeholder(options);
    for (const FileIdentifier& identifier : externals)
        placeholder.AddExternal(identifier);
    // Loading is tried only after the placeholder is on disk. Returning here leaves the active
    // name space untouched, so nothing has to be undone.
    if (!placeholder.WriteToFile(realPath) ||
        !manager.LoadFileStream(name, realPath, kNoTransferInstructionFlags, 0, SerializedFile::kReadToEndOfFile))
        return false;
    const int fileIndex = manager.InsertPathNameInternal(name, false);
    manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
    // The answer is kept instead of returned at once, so that the name space is cleared and the
    // stream unloaded even when add fails.
    bool added = add();
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    manager.UnloadStream(name);
    return added;
}

// A false answer can leave the placeholder at realPath, so the file being there does not mean
// success.
bool WriteFileWithFileReferences(const std::string& name, const std::string& realPath, const std::vector<int64_t>& locals,
                                 const std::function<std::vector<Object*>(const std::vector<int>&)>& make,
                                 const std::vector<std::string>& externals, const SerializedFileWriterOptions& options)
{
    PersistentManager& manager = GetPersistentManager();
    std::vector<FileIdentifier> identifiers;
    for (const std::string& external : externals)
    {
        FileIdentifier identifier;
        identifier.pathName = external;
        identifiers.push_back(identifier);
    }
    SerializedFileWriter writer(options);
    bool complete = false;
    bool loaded = AddWithFileReferences(name, realPath, identifiers, options, [&]() {
        std::vector<int> ids;
        // ids[i] belongs to locals[i], and make must return its objects in that same order, since
        // they are paired by index below.
        for (int64_t local : locals)
            ids.push_back(manager.GetInstanceIDFromPathAndFileID(name, local));
        std::vector<Object*> objects = make(ids);
        complete = objects.size() == locals.size();
        for (Object* object : objects)
            complete = complete && object != nullptr;
        if (complete)
        {
            // The objects are gone before WriteToFile runs, so their data has to be taken here,
            // while the name space is active.
            for (size_t i = 0; i < objects.size(); ++i)
                writer.AddObject(*objects[i], locals[i], kTransferFileReferences);
            for (const FileIdentifier& identifier : identifiers)
                writer.AddExternal(identifier);
        }
        // Components go before the game objects that own them.
        for (size_t i = objects.size(); i-- > 0;)
        {
            // Objects that were made are unloaded even when a null among them stops the file from
            // being written.
            if (objects[i] != nullptr)
                UnloadObject(objects[i]);
        }
        return complete;
    });
    return loaded && complete && writer.WriteToFile(realPath);
}

void FillAssetBundle(AssetBundle& bundle, const BundleContents& contents)
{
    bundle.SetName(contents.name.c_str());
    bundle.m_PreloadTable.clear();
    bundle.m_Container.clear();
    // Takes the run's start before appending to the table. With runs of 2 and 3 and a main asset
    // run of 1, the indices are 0, 2 and 5.
    auto info = [&](const BundleEntry& entry) {
        AssetBundle::AssetInfo result;
        result.preloadIndex = int32_t(bundle.m_PreloadTable.size());
        result.preloadSize = int32_t(entry.preload.size());
        result.asset = PPtr<Object>(entry.asset);
        for (int id : entry.preload)
            bundle.m_PreloadTable.push_back(PPtr<Object>(id));
        return result;
    };
    for (const BundleEntry& entry : contents.entries)
        bundle.m_Container.insert(bundle.m_Container.end(), AssetBundle::AssetMap::value_type(entry.key, info(entry)));
    // Must follow the loop so that the main asset's run comes last.
    bundle.m_MainAsset = info(contents.mainAsset);
    bundle.m_AssetBundleName.assign(contents.bundleName.c_str(), kMemString);
    bundle.m_Dependencies.resize(contents.dependencies.size());
    for (size_t i = 0; i < contents.dependencies.size(); ++i)
        bundle.m_Dependencies[i].assign(contents.dependencies[i].c_str(), kMemString);
    bundle.m_IsStreamedSceneAssetBundle = contents.streamedScene;
}
