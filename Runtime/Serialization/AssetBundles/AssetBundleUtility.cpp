/*
 * Opens asset bundles from an archive file, a web stream, a block of bytes or a finished download.
 * Bytes and ordinary downloads are turned into a stream first; the file and stream paths then run
 * the same steps: check the file names, load the serialized files into the persistent manager
 * under its lock, test their type hashes, and hand over to InitializeAssetBundle. That function
 * finds the bundle object, gives it its storage and registers it. A failure on the way undoes what
 * was loaded, logs the reason and answers null.
 */
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/AssetBundles/WWWCached.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
// Stands in for the name in messages about bundles opened from bytes, which have neither path nor
// URL.
const char* const kUnknownName = "<unknown>";
const char* const kNotValid = "The vezod3d file is not a valid AssetBundle.";
const char* const kWrongVersion = "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.";
const char* const kIncompleteHeader = "The AssetBundle is incomplete and error happens when parsing the AssetBundle header.";

// The comparison is clipped to the text's length, so a text shorter than the prefix, such as "CA"
// against "CAB", is simply unequal.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

bool ContainsAny(const std::string& text, const char* a, const char* b = nullptr)
{
    return text.find(a) != std::string::npos || (b != nullptr && text.find(b) != std::string::npos);
}

// Counterpart of the VEZOD_NEW_ALIGNED in ExtractAssetBundle; both must use the same memory label.
void DestroyReader(ArchiveStorageReader* reader)
{
    VEZOD_DELETE(reader, kMemFile);
}

bool IsMemoryFileStream(const FileStream* fileStream)
{
    return fileStream != nullptr &&
           (fileStream->GetType() == FileStream::kCompressedMemory || fileStream->GetType() == FileStream::kUncompressedMemory);
}

// The first entries of the archive's root, in directory order (files only).
void EnumerateRoot(ArchiveStorageReader& reader, std::vector<std::string>& names)
{
    FileEntryList entries(kMemTempAlloc);
    reader.Enumerate("", &entries, kFileEnumerateAll);
    for (const FileEntryInfo& info : entries)
    {
        if (strchr(info.path, '/') == nullptr)
            names.push_back(info.path);
    }
}
}  // namespace

// ---------------------------------------------------------------------------------
// Names

std::string GetAssetBundlePrefix(const std::string& name)
{
    // "CAB-1f" gives "CAB-1f/". A scene file loses its extension, so "BuildPlayer-Level1" and
    // "BuildPlayer-Level1.sharedAssets" share the prefix "BuildPlayer-Level1/" and end up side by
    // side. Other names get no prefix.
    if (StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB"))
        return name + "/";
    if (StartsWith(name, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(name)) + "/";
    return std::string();
}

std::string GetAbsoluteAssetBundlePrefix(const std::string& name)
{
    return std::string(AssetBundle::kAssetBundleRootPath) + GetAssetBundlePrefix(name);
}

bool IsAssetBundleFilename(const std::string& name)
{
    return StartsWith(name, "BuildPlayer-") || StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB");
}

bool IsAssetBundleStreamFileList(const std::vector<std::string>& names)
{
    auto component = [&](size_t index) { return GetLastPathNameComponent(names[index]); };
    // The emptiness and size tests must come first, as they guard the indexing. A scene file may
    // be first or second in the list; the other two kinds are looked for in the first name alone,
    // and anywhere within its last path component.
    return !names.empty() && (ContainsAny(component(0), "BuildPlayer-") || (names.size() >= 2 && ContainsAny(component(1), "BuildPlayer-")) ||
                              ContainsAny(component(0), "CustomAssetBundle", "CAB"));
}

// Decides which files of a bundle are loaded as serialized files: "CAB-1f" and
// "Level1.sharedAssets" are, while a file with another extension, such as "CAB-1f.bin", is passed
// over by the callers.
bool IsSerializedFileAssetFilePath(const std::string& path)
{
    std::string extension = GetPathNameExtension(path);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

AssetBundle* GetAssetBundleFromInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObject(instanceID);
    // The ID may belong to an object of another class, so the class test has to precede the cast.
    return object != nullptr && object->IsDerivedFrom(kAssetBundleClassID) ? static_cast<AssetBundle*>(object) : nullptr;
}

// The first source that fits wins, so a memory stream hides a cache record, and that hides an
// archive. Two branches append to the names while the cache branch replaces them, so pass an empty
// list.
AssetBundleFileSource GetAssetBundleFileNames(AssetBundle& bundle, std::vector<std::string>& names)
{
    FileStream* fileStream = bundle.m_WebStream != nullptr ? bundle.m_WebStream->GetFileStream() : nullptr;
    if (IsMemoryFileStream(fileStream))
    {
        for (const FileStream::Data& data : fileStream->GetFiles())
            names.push_back(data.name);
        return kAssetBundleMemoryStream;
    }
    if (bundle.m_CachedWebStream != nullptr)
    {
        names = bundle.m_CachedWebStream->GetFileNames();
        return kAssetBundleCacheRecord;
    }
    if (bundle.m_ArchiveReader != nullptr)
    {
        EnumerateRoot(*bundle.m_ArchiveReader, names);
        return kAssetBundleArchive;
    }
    return kAssetBundleNoFileSource;
}

// ---------------------------------------------------------------------------------
// Compatibility

bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error)
{
    error.clear();
    // Zero marks a bundle as incompatible; InitializeAssetBundle sets it on the empty bundle it
    // makes when a file has no table of contents.
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    error = Format("The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Vezod "
                   "runtime. Rebuild the AssetBundle to fix this error.",
                   name.c_str());
    return false;
}

// Compares the type hashes stored in a loaded file with those of the running build. The file must
// already be in the persistent manager, because a path it does not know counts as a failure.
// ExtractAssetBundle calls this with the manager's lock held, so that lock has to allow nesting on
// one thread.
bool TestAssetBundleCompatibility(const std::string& serializedFilePath, const std::string& name, std::string& error)
{
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    SerializedFile* file = manager.GetSerializedFileInternal(serializedFilePath);
    // A file with type trees is read tolerantly against them, whatever it was built with.
    bool pass = file != nullptr && file->HasTypeTrees();
    bool script = false;
    if (file != nullptr && !pass)
    {
        pass = true;
        for (const auto& entry : file->GetTypes())
        {
            // Declared outside the loop because the value left by the failing entry picks the
            // message below: scripts or run-time classes.
            script = SerializedFile::IsTypeIDScript(entry.first);
            // Without installed player services, or for a type the build did not list, the
            // expected hash is all zero, so an entry with a nonzero hash fails.
            Hash128 expected = script ? GetBuildHashOfScript(entry.second.GetScriptID()) : GetBuildHashOfClass(entry.first);
            if (expected != entry.second.GetOldTypeHash())
            {
                pass = false;
                break;
            }
        }
    }
    manager.Unlock();
    if (pass)
        return true;
    if (script)
        error = Format("The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the "
                       "currently loaded ones. Rebuild the AssetBundle to fix this error.",
                       name.c_str());
    else
        error = Format("The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. "
                       "Rebuild the AssetBundle to fix this error.",
                       name.c_str());
    return false;
}

void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths)
{
    PersistentManager& manager = GetPersistentManager();
    for (const std::string& path : paths)
        manager.UnloadStream(path, true);
}

// ---------------------------------------------------------------------------------
// Opening

AssetBundle* ExtractAssetBundle(const std::string& path)
{
    // The reader belongs to this function until InitializeAssetBundle takes it, so each earlier
    // return has to destroy it.
    ArchiveStorageReader* reader = VEZOD_NEW_ALIGNED(ArchiveStorageReader, kMemFile, 16)();
    if (reader->Initialize(path.c_str()) != 0)
    {
        ErrorString("Error while reading AssetBundle header, only uncompressed AssetBundles with 'VezodRaw' signature are supported!");
        DestroyReader(reader);
        return nullptr;
    }
    if (reader->GetHeader().signature != "VezodRaw")
    {
        ErrorString(Format("This AssetBundle was not created with UncompressedAssetBundle flag, expected id 'VezodRaw', got '%s'",
                           reader->GetHeader().signature.c_str()).c_str());
        DestroyReader(reader);
        return nullptr;
    }
    std::vector<std::string> names;
    EnumerateRoot(*reader, names);
    if (names.empty() || !IsAssetBundleFilename(names.front()))
    {
        ErrorString(kNotValid);
        DestroyReader(reader);
        return nullptr;
    }
    // The first root entry names the whole bundle. The mount prefix and the absolute prefix below
    // must come from the same name, or the paths given to the persistent manager would not match
    // the mounted archive.
    reader->SetMountPrefix(GetAssetBundlePrefix(names.front()));

    PersistentManager& manager = GetPersistentManager();
    // Held from the duplicate test through the loads, so no other thread can load the same paths
    // in between.
    manager.Lock();
    const std::string prefix = GetAbsoluteAssetBundlePrefix(names.front());
    for (const std::string& name : names)
    {
        if (manager.IsStreamLoaded(prefix + name))
        {
            manager.Unlock();
            ErrorString(Format("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files are already loaded.",
                               path.c_str()).c_str());
            DestroyReader(reader);
            return nullptr;
        }
    }
    AssetBundleFileSystem* bundleFileSystem = GetAssetBundleFileSystem();
    // Has to come before the loads, which open the files by their path inside the mounted archive.
    bundleFileSystem->AddArchive(reader);
    std::vector<std::string> loaded;
    // Call it with the lock held, as it starts by releasing it. The files are unloaded before the
    // archive they are read from is removed, and the reader goes last.
    auto undo = [&](const std::string& message) {
        manager.Unlock();
        ErrorString(message.c_str());
        UnloadAssetBundleFileStreams(loaded);
        bundleFileSystem->RemoveArchive(reader);
        DestroyReader(reader);
        return static_cast<AssetBundle*>(nullptr);
    };
    for (const std::string& name : names)
    {
        std::string bundlePath = prefix + name;
        if (!IsSerializedFileAssetFilePath(bundlePath))
            continue;
        if (!manager.LoadFileStream(bundlePath, bundlePath, kBundleFileFlags, 0, SerializedFile::kReadToEndOfFile))
            return undo(Format(kWrongVersion, path.c_str()));
        // Recorded after a successful load, so undo unloads exactly what this call brought in.
        loaded.push_back(bundlePath);
    }
    std::string error;
    for (const std::string& bundlePath : loaded)
    {
        if (!TestAssetBundleCompatibility(bundlePath, path, error))
            return undo(error);
    }
    // Released before InitializeAssetBundle, which enters the registry with its own mutex, so the
    // two locks are not nested here.
    manager.Unlock();
    return InitializeAssetBundle(prefix + names.front(), path, reader, nullptr, true);
}

// Mounts no archive: the prefixed path is the name the files are known by, while their content
// comes from where the stream put it. The stream remains the caller's, and the bundle takes a
// reference of its own.
AssetBundle* ExtractAssetBundle(VezodWebStream* stream, const std::string& name, bool checkCompatibility)
{
    FileStream* fileStream = stream != nullptr ? stream->GetFileStream() : nullptr;
    if (fileStream == nullptr)
        return nullptr;
    std::vector<FileStream::Data> files = fileStream->GetFiles();
    if (!files.empty())
    {
        // A stream that was opened before answers its existing bundle, through the ID
        // InitializeAssetBundle left on it. If that ID no longer leads to a bundle, opening goes
        // on as for a new stream.
        if (AssetBundle* bundle = GetAssetBundleFromInstanceID(stream->GetAssetBundleInstanceID()))
            return bundle;
    }
    // What went wrong while the stream was unpacked is the reason there is no bundle.
    if (stream->HasError())
    {
        ErrorString(stream->GetError().c_str());
        return nullptr;
    }
    std::vector<std::string> names;
    for (const FileStream::Data& data : files)
        names.push_back(data.name);
    // Also rejects an empty list, which the use of the first file below relies on.
    if (!IsAssetBundleStreamFileList(names))
    {
        ErrorString(kNotValid);
        return nullptr;
    }

    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    const std::string prefix = GetAbsoluteAssetBundlePrefix(files.front().name);
    for (const FileStream::Data& data : files)
    {
        if (manager.IsStreamLoaded(prefix + data.name))
        {
            manager.Unlock();
            ErrorString(Format("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files are already loaded",
                               name.c_str()).c_str());
            return nullptr;
        }
    }
    std::vector<std::string> loaded;
    auto undo = [&](const std::string& message) {
        manager.Unlock();
        ErrorString(message.c_str());
        UnloadAssetBundleFileStreams(loaded);
        return static_cast<AssetBundle*>(nullptr);
    };
    for (const FileStream::Data& data : files)
    {
        std::string bundlePath = prefix + data.name;
        if (!IsSerializedFileAssetFilePath(bundlePath))
            continue;
        // Read where the file stream wrote the file: a memory file, or a cache file.
        if (!manager.LoadFileStream(bundlePath, data.path, kBundleFileFlags, 0, SerializedFile::kReadToEndOfFile))
            return undo(Format(kWrongVersion, name.c_str()));
        loaded.push_back(bundlePath);
    }
    // Switching the checks off skips this test and the bundle's own in InitializeAssetBundle, but
    // a file that fails to load or a bad preload table still refuses the bundle.
    if (checkCompatibility)
    {
        std::string error;
        for (const std::string& bundlePath : loaded)
        {
            if (!TestAssetBundleCompatibility(bundlePath, name, error))
                return undo(error);
        }
    }
    manager.Unlock();
    return InitializeAssetBundle(prefix + files.front().name, name, nullptr, stream, checkCompatibility);
}

AssetBundle* ExtractAssetBundle(const void* bytes, size_t size, bool checkCompatibility)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    VezodWebStreamHeader header;
    // The size is passed on as 32 bits, so a larger block is refused before the cast could cut it.
    // The header must parse completely here, since all the data there will be is already present.
    if (size > UINT32_MAX || ParseStreamHeader(header, begin, begin + size) != kStreamHeaderParsed)
    {
        ErrorString(kIncompleteHeader);
        return nullptr;
    }
    VezodWebStream* stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(nullptr, Hash128(), 0);
    stream->Retain();
    stream->SetThreadPriority(GetPreloadManager().GetThreadPriority());
    stream->FeedDownloadData(begin, uint32_t(size), true);
    // The file list and the error state are read next, so unpacking must have finished by then.
    stream->WaitForThreadDecompression();
    AssetBundle* bundle = ExtractAssetBundle(stream, kUnknownName, checkCompatibility);
    // The bundle holds its own reference; without a bundle this destroys the stream.
    stream->Release();
    return bundle;
}

AssetBundle* ExtractAssetBundle(WWW& download)
{
    // A download that is unfinished and may not block gives null at once; otherwise the wait below
    // completes it.
    if (!download.HasDownloadedOrMayBlock())
        return nullptr;
    download.BlockUntilDone();
    // The type test is what makes the cast valid. A cached download supplies its bundle itself;
    // the others are opened from their stream, with the URL as the name and the checks on.
    if (download.GetType() == WWW::kTypeCached)
        return static_cast<WWWCached&>(download).GetAssetBundle();
    return ExtractAssetBundle(download.GetVezodWebStream(), download.GetUrl(), true);
}

AssetBundle* InitializeAssetBundle(const std::string& mainPath, const std::string& name, ArchiveStorageReader* reader,
                                   VezodWebStream* stream, bool checkCompatibility)
{
    PersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    // The bundle object is expected under local identifier 1 or 2. If 1 holds another class, 2 is
    // tried; the first identifier with the right class ends the search, even when no object comes
    // back for it.
    for (int64_t local = 1; local <= 2 && bundle == nullptr; ++local)
    {
        if (manager.GetClassIDFromPathAndFileID(mainPath, local) != kAssetBundleClassID)
            continue;
        bundle = GetAssetBundleFromInstanceID(manager.GetInstanceIDFromPathAndFileID(mainPath, local));
        break;
    }
    if (bundle == nullptr)
    {
        // A bundle without its table of contents: an empty one that no compatibility
        // check lets through.
        bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, 0, kMemBaseObject, kCreateObjectDefault));
        bundle->Reset();
        bundle->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Set last, so that neither call above can overwrite it. With the checks off, such an
        // empty bundle can still be registered.
        bundle->m_RuntimeCompatibility = 0;
    }

    if (bundle->m_ArchiveReader != nullptr && bundle->m_ArchiveReader != reader)
    {
        GetAssetBundleFileSystem()->RemoveArchive(bundle->m_ArchiveReader);
        DestroyReader(bundle->m_ArchiveReader);
    }
    if (reader != nullptr)
        bundle->m_ArchiveReader = reader;
    // Skipped when the bundle already holds this stream, which would otherwise gain a reference
    // that nobody gives back.
    if (stream != nullptr && bundle->m_WebStream != stream)
    {
        stream->Retain();
        if (bundle->m_WebStream != nullptr)
            bundle->m_WebStream->Release();
        bundle->m_WebStream = stream;
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
    }

    std::string error;
    // A table of contents whose preload runs leave the table was dropped when it was
    // read (and logged): such a bundle is not opened, checks or not.
    bool refused = bundle->HasInvalidPreloadTable();
    // A bundle already refused for its preload table skips the test, so no second error is logged
    // for it.
    if (!refused && checkCompatibility && !TestAssetBundleCompatibility(*bundle, name, error))
    {
        ErrorString(error.c_str());
        refused = true;
    }
    if (refused)
    {
        // The player's unloading also releases the storage attached above. That is why the storage
        // is attached before the checks, and why callers do not destroy the reader after a null
        // answer.
        UnloadAssetBundle(*bundle, true);
        return nullptr;
    }
    // Comes last, so a refused bundle does not become findable by name or scene through this call.
    GetAssetBundleManager().RegisterAssetBundle(*bundle);
    return bundle;
}
