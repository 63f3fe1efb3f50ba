/*
 * Loads one entry of the download cache as a bundle on the loading thread and publishes it as an
 * instance ID. LoadCachedVezodWebStream goes through fixed stages: find the folder, read the
 * entry's names, renew its timestamp, check the CRC, load the serialized files under the
 * persistent manager's lock, then read the bundle object. A stage that fails sets m_Error and
 * returns with m_AssetBundle still 0; from the file stage on it also unloads the streams this load
 * opened. The main thread afterwards only confirms that the ID resolves to an object.
 */
#include "Runtime/Serialization/AssetBundles/AsyncCachedVezodWebStream.h"

#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
const uint32_t kCrcBlockSize = 65536;

// Every listed name must stay inside the entry folder.
bool AreSafeNames(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        std::string normalized;
        // The raw name is what later gets appended to the folder and to the prefix, so a name that
        // would merely normalize to an acceptable one is refused too.
        if (!NormalizeWebStreamEntryName(name, normalized) || normalized != name)
            return false;
    }
    return true;
}

// Feeds the files in list order into one running CRC, so two files give the CRC of their bytes
// joined together, and the order of the names matters. A file that cannot be opened adds nothing.
uint32_t ComputeEntryCRC(const std::string& folder, const std::vector<std::string>& names)
{
    uint32_t crc = CRCBegin();
    dynamic_array<uint8_t> block(kMemTempAlloc);
    block.resize_uninitialized(kCrcBlockSize);
    for (const std::string& name : names)
    {
        File file;
        if (!file.Open(AppendPathName(folder, name), kFilePermissionRead))
            continue;
        const uint64_t length = file.GetFileLength();
        for (uint64_t done = 0; done < length;)
        {
            size_t got = file.Read(block.data(), kCrcBlockSize);
            // A read of nothing ends this file; without this a file that yields less than its
            // reported length would keep the loop running forever.
            if (got == 0)
                break;
            crc = CRCFeed(crc, block.data(), got);
            done += got;
        }
    }
    return CRCDone(crc);
}
}  // namespace

AsyncCachedVezodWebStream* CachingManager::LoadCached(const std::string& url, const Hash128& hash, uint32_t crc)
{
    AsyncCachedVezodWebStream* load = new AsyncCachedVezodWebStream(url, hash, crc);
    GetPreloadManager().AddToQueue(load);
    return load;
}

AsyncCachedVezodWebStream::AsyncCachedVezodWebStream(const std::string& url, const Hash128& hash, uint32_t crc)
    : m_AssetBundle(0), m_URL(url), m_Hash(hash), m_CRC(crc), m_NameConflict(false)
{
}

void AsyncCachedVezodWebStream::Perform()
{
    LoadCachedVezodWebStream();
    SetProgress(1.0f);
}

void AsyncCachedVezodWebStream::IntegrateMainThread()
{
    int instanceID = m_AssetBundle.load();
    if (instanceID != 0 && GetAssetBundleFromInstanceID(instanceID) == nullptr)
        m_Error = "Cannot load cached AssetBundle. Unable to integrate AssetBundle object.";
}

void AsyncCachedVezodWebStream::LoadCachedVezodWebStream()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache != nullptr ? cache->GetFolder(cache->URLToPath(m_URL, m_Hash), false) : std::string();
    if (folder.empty())
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    std::vector<std::string> names;
    std::string recordedURL;
    int64_t lastUse = 0;
    if (!CachingManager::ReadInfoFile(folder, &lastUse, &names, &recordedURL) || !AreSafeNames(names))
    {
        m_Error = "Could not read __info file.";
        return;
    }
    // Entry names keep only the URL's last component: an entry another URL left under
    // the same name is not this one's, unless the expected CRC vouches for its bytes.
    if (recordedURL != m_URL && m_CRC == 0)
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    const int64_t now = CachingManager::GenerateTimeStamp();
    // Keeps recordedURL rather than m_URL, so an entry accepted through its CRC still counts as
    // the other URL's entry at the next load.
    CachingManager::WriteInfoFile(folder, names, now, recordedURL);
    cache->UpdateTimestamp(folder, now);

    if (m_CRC != 0)
    {
        uint32_t calculated = ComputeEntryCRC(folder, names);
        if (calculated != m_CRC)
        {
            // An entry another bundle still reads from is left in place.
            if (!IsFileOrDirectoryInUse(folder))
                DeleteFileOrDirectory(folder);
            m_Error = Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached AssetBundle", m_CRC,
                             calculated);
            return;
        }
    }
    // Must come before names.front() below, which needs at least one name.
    if (names.empty())
    {
        m_Error = "Cannot load cached AssetBundle. Cached file does not contain AssetBundle data.";
        return;
    }

    const std::string prefix = GetAbsoluteAssetBundlePrefix(names.front());
    PersistentManager& manager = GetPersistentManager();
    std::vector<std::string> loaded;
    // Called after the manager's lock has been released. It unloads just the paths in loaded, and
    // an empty error leaves m_Error as it was.
    auto fail = [&](const std::string& error) {
        UnloadAssetBundleFileStreams(loaded);
        if (!error.empty())
            m_Error = error;
    };
    manager.Lock();
    for (const std::string& name : names)
    {
        std::string bundlePath = prefix + name;
        if (!IsSerializedFileAssetFilePath(bundlePath))
            continue;
        if (manager.IsStreamLoaded(bundlePath))
        {
            manager.Unlock();
            // The stream found here was not opened by this load and is not in loaded, so fail
            // leaves it alone. The flag makes WWWCached stop rather than download a bundle that
            // would meet the same conflict.
            m_NameConflict = true;
            return fail("Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.");
        }
        if (!manager.LoadFileStream(bundlePath, AppendPathName(folder, name), kBundleFileFlags, 0, SerializedFile::kReadToEndOfFile))
        {
            manager.Unlock();
            return fail("Cannot load cached AssetBundle.");
        }
        // Listed before the compatibility test, so that a file failing the test is unloaded as
        // well.
        loaded.push_back(bundlePath);
        std::string error;
        if (!TestAssetBundleCompatibility(bundlePath, m_URL, error))
        {
            manager.Unlock();
            return fail(error);
        }
    }
    manager.Unlock();

    const std::string mainPath = prefix + names.front();
    // With a preload data object at identifier 1 the bundle is looked for at 2, otherwise at 1;
    // the class test below then rejects a main file that has no bundle there.
    const int64_t local = manager.GetClassIDFromPathAndFileID(mainPath, 1) == kPreloadDataClassID ? 2 : 1;
    if (manager.GetClassIDFromPathAndFileID(mainPath, local) != kAssetBundleClassID)
        return fail("Cannot load cached AssetBundle. Cached file does not contain AssetBundle data.");
    const int instanceID = manager.GetInstanceIDFromPathAndFileID(mainPath, local);
    Object* object;
    {
        AutoLockObjectCreation lock;
        object = Object::IDToPointer(instanceID);
    }
    // Read after the creation lock is released: the persistent manager's locks rank before it.
    if (object == nullptr || !object->IsDerivedFrom(kAssetBundleClassID))
        object = manager.ReadObjectThreaded(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(kAssetBundleClassID))
        return fail("Cannot load cached AssetBundle. Unable to read AssetBundle object.");

    AssetBundle* bundle = static_cast<AssetBundle*>(object);
    // Stored only after the last check that can fail, because WWWCached takes a nonzero ID as a
    // hit and 0 as a miss or a conflict.
    m_AssetBundle.store(instanceID);
    bundle->m_CachedWebStream = VEZOD_NEW(CachedVezodWebStream, kMemFile)(m_Hash, names, folder);
    cache->DidLoadAssetBundle(folder);
    GetAssetBundleManager().RegisterAssetBundle(*bundle);
}
