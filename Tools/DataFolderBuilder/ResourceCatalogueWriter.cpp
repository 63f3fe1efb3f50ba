/*
 * Turns a catalogue of paths and object names into a temporary ResourceManager and stores that in
 * the file being written. All names are checked first, then the manager is filled and written
 * inside one callback, where names resolve to instance IDs. The manager is destroyed once the
 * writer holds its bytes.
 */
#include "Tools/DataFolderBuilder/ResourceCatalogueWriter.h"

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

bool AddResourceCatalogue(SerializedFileWriter& writer, int64_t localIdentifier, const ResourceCatalogue& catalogue,
                          const std::string& output, const std::vector<FileIdentifier>& externals)
{
    // With two externals the files 0, 1 and 2 are known, while -1 and 3 are not.
    auto known = [&](const ResourceObjectName& name) { return name.file >= 0 && static_cast<size_t>(name.file) <= externals.size(); };
    // Checking everything before the manager exists means that these returns have nothing to
    // destroy, and that pointerTo can index the externals unchecked.
    for (const ResourceCatalogue::Entry& entry : catalogue.entries)
        if (!known(entry.object))
            return false;
    for (const ResourceCatalogue::Record& record : catalogue.records)
    {
        if (!known(record.object))
            return false;
        for (const ResourceObjectName& dependency : record.dependencies)
            if (!known(dependency))
                return false;
    }
    ResourceManager* manager =
        static_cast<ResourceManager*>(Object::Produce(kResourceManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (manager == nullptr)
        return false;
    manager->Reset();
    PersistentManager& persistent = GetPersistentManager();
    // Instance IDs of the objects as the persistent manager names them while the
    // file is known under its own path, so each reference is stored relative to it.
    auto pointerTo = [&](const ResourceObjectName& name) {
        // File numbers of externals start at 1, so file 2 is externals[1].
        const std::string& path = name.file == 0 ? output : externals[name.file - 1].pathName;
        return PPtr<Object>(persistent.GetInstanceIDFromPathAndFileID(path, name.local));
    };
    bool added = AddWithFileReferences(output, output, externals, writer.GetOptions(), [&]() {
        for (const ResourceCatalogue::Entry& entry : catalogue.entries)
            manager->GetContainer().insert({ToLower(entry.path), pointerTo(entry.object)});
        for (const ResourceCatalogue::Record& record : catalogue.records)
        {
            ResourceManager::Dependency dependency;
            dependency.m_Object = pointerTo(record.object);
            for (const ResourceObjectName& name : record.dependencies)
                dependency.m_Dependencies.push_back(pointerTo(name));
            manager->GetDependentAssets().push_back(dependency);
        }
        writer.AddObject(*manager, localIdentifier, kTransferFileReferences);
        return true;
    });
    // The writer has copied the serialized bytes by now and keeps no pointer to the manager.
    DestroySingleObject(manager);
    return added;
}
