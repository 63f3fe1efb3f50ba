/*
 * Redirects paths below a root to the handlers that hold their bytes. Adding a path or an archive
 * mounts this handler first, and removing one ends with an attempt to unmount it.
 * InitializeFileEntry does the redirection, asking the path map first and then the archive file
 * system, or the local file system while no archive file system exists. The map's mutex is held
 * around map access and let go before another handler is called.
 */
#include "Runtime/Serialization/AssetBundles/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"

size_t djb2_hash_t::operator()(const std::string& text) const
{
    // The sum stays in 32 bits whatever the width of size_t, and the signed char cast gives the
    // same hash where plain char is unsigned. For "a": 5381 * 33 = 177573, and 177573 ^ 97 =
    // 177604.
    uint32_t hash = 5381;
    for (char c : text)
        hash = (hash * 33) ^ uint32_t(int32_t(static_cast<signed char>(c)));
    return hash;
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* root)
    : m_ArchiveFileSystem(nullptr), m_Root(root ? root : ""), m_Mounted(false)
{
    // Neither key can then be a bundle path.
    m_PathMap.set_empty_key(std::string());
    // dense_hash_map needs an empty key before its first insert and a deleted key before any
    // erase, and neither may be stored. AddPath and RemovePath turn both away for that reason.
    m_PathMap.set_deleted_key(std::string("<>"));
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // The singleton is destroyed at runtime cleanup, so the mount table is touched only while the
    // file system is still up.
    if (m_Mounted && FileSystemIsMounted())
        GetFileSystem().UnmountHandler(this);
    if (m_ArchiveFileSystem)
        VEZOD_DELETE(m_ArchiveFileSystem, kMemFile);
}

bool AssetBundleFileSystem::Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& bytesRead)
{
    bytesRead = 0;
    return false;
}

bool AssetBundleFileSystem::Read(FileEntryData&, uint64_t, void*, uint64_t& bytesRead)
{
    bytesRead = 0;
    return false;
}

bool AssetBundleFileSystem::Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool AssetBundleFileSystem::Write(FileEntryData&, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

std::string AssetBundleFileSystem::GetRelativeFileSystemPath(const char* path) const
{
    return SkipPathPrefix(path ? path : "", m_Root.c_str(), m_Root.size(), true);
}

bool AssetBundleFileSystem::CanHandle(const char* path)
{
    // The prefix is compared byte for byte, so upper and lower case differ. A null path is
    // refused.
    return path && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(m_Root, path ? path : "");
}

void AssetBundleFileSystem::MountToGlobalFileSystem()
{
    // A repeated call does nothing, which lets AddPath and AddArchive call this for every
    // addition.
    if (m_Mounted)
        return;
    GetFileSystem().MountHandler(this);
    m_Mounted = true;
}

void AssetBundleFileSystem::TryUnmountFromGlobalFileSystem()
{
    if (!m_Mounted || !m_ArchiveFileSystem || m_ArchiveFileSystem->HasMountedArchives())
        return;
    {
        // The lock covers the emptiness test and ends before the mount table is changed.
        AutoLock lock(m_PathMapMutex);
        if (!m_PathMap.empty())
            return;
    }
    GetFileSystem().UnmountHandler(this);
    m_Mounted = false;
}

bool AssetBundleFileSystem::AddPath(const std::string& bundlePath, const std::string& realPath)
{
    if (realPath.size() > kFileEntryMaxPathLength)
    {
        ErrorString(Format("The path '%s' of the bundle file '%s' is too long", realPath.c_str(), bundlePath.c_str()).c_str());
        return false;
    }
    std::string key = GetRelativeFileSystemPath(bundlePath.c_str());
    // Tested before mounting, so a refused path leaves the mount table as it was.
    if (key.empty() || key == "<>")
        return false;
    MountToGlobalFileSystem();
    AutoLock lock(m_PathMapMutex);
    m_PathMap[key] = realPath;
    return true;
}

void AssetBundleFileSystem::RemovePath(const std::string& bundlePath)
{
    std::string key = GetRelativeFileSystemPath(bundlePath.c_str());
    {
        // This block ends the lock before TryUnmountFromGlobalFileSystem, which takes the same
        // mutex.
        AutoLock lock(m_PathMapMutex);
        if (!key.empty() && key != "<>")
            m_PathMap.erase(key);
    }
    TryUnmountFromGlobalFileSystem();
}

void AssetBundleFileSystem::CreateArchiveFileSystem()
{
    // Made for the first archive and then kept until the destructor, so later archives share it
    // even after it has been emptied.
    if (!m_ArchiveFileSystem)
        m_ArchiveFileSystem = VEZOD_NEW_ALIGNED(ArchiveFileSystem, kMemFile, 16)(m_Root.c_str());
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    MountToGlobalFileSystem();
    CreateArchiveFileSystem();
    bool mounted = m_ArchiveFileSystem->MountArchive(reader);
    // Takes back the mount made above when the archive failed, unless mapped paths or other
    // archives still need the handler.
    if (!mounted)
        TryUnmountFromGlobalFileSystem();
    return mounted;
}

bool AssetBundleFileSystem::AddArchive(const std::string& archivePath)
{
    MountToGlobalFileSystem();
    CreateArchiveFileSystem();
    bool mounted = m_ArchiveFileSystem->MountArchive(archivePath.c_str(), nullptr);
    if (!mounted)
        TryUnmountFromGlobalFileSystem();
    return mounted;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    if (!m_ArchiveFileSystem)
        return;
    m_ArchiveFileSystem->UnmountArchive(reader);
    TryUnmountFromGlobalFileSystem();
}

bool AssetBundleFileSystem::RemoveArchive(const std::string& archivePath)
{
    if (!m_ArchiveFileSystem)
        return false;
    bool removed = m_ArchiveFileSystem->UnmountArchive(archivePath.c_str());
    TryUnmountFromGlobalFileSystem();
    return removed;
}

void AssetBundleFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    std::string key = GetRelativeFileSystemPath(entry.m_Path);
    std::string realPath;
    bool mapped = false;
    {
        // The real path is copied out under the lock, so the target handler, which may be this one
        // again, runs without the mutex held. An empty key is not looked up, because the map
        // reserves it.
        AutoLock lock(m_PathMapMutex);
        PathMap::const_iterator found = key.empty() ? m_PathMap.end() : m_PathMap.find(key);
        if (found != m_PathMap.end())
        {
            realPath = found->second;
            mapped = true;
        }
    }
    if (mapped)
    {
        // AddPath refused real paths an entry cannot hold, so the copy keeps its
        // terminator.
        FileSystemHandler* target = GetFileSystem().GetHandlerForPath(realPath.c_str());
        // The entry now carries the real path, and the target below must see that path, not the
        // bundle path. Without a target no handler is asked to initialize the entry.
        if (!entry.AssignPath(realPath.c_str()) || !target)
            return;
        target->InitializeFileEntry(entry);
        return;
    }
    if (m_ArchiveFileSystem)
        m_ArchiveFileSystem->InitializeFileEntry(entry);
    else
        GetFileSystem().LocalFileSystem()->InitializeFileEntry(entry);
}

namespace
{
AssetBundleFileSystem* s_ArchiveRedirectFileSystemInstance = nullptr;
Mutex s_ArchiveRedirectFileSystemMutex;

void ArchiveRedirectFileSystemStaticDestroy(void*)
{
    if (s_ArchiveRedirectFileSystemInstance)
        VEZOD_DELETE(s_ArchiveRedirectFileSystemInstance, kMemFile);
}

RegisterRuntimeInitializeAndCleanup s_ArchiveRedirectFileSystemCallbacks(nullptr, ArchiveRedirectFileSystemStaticDestroy, 0);
}

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    // Keeps two threads that both ask first from making two handlers.
    AutoLock lock(s_ArchiveRedirectFileSystemMutex);
    if (!s_ArchiveRedirectFileSystemInstance)
        s_ArchiveRedirectFileSystemInstance = VEZOD_NEW_ALIGNED(AssetBundleFileSystem, kMemFile, 16)(kAssetBundleRootPath);
    return s_ArchiveRedirectFileSystemInstance;
}
