// The "ArchiveRedirect" handler of the bundle root "archive:/". Every file of an open
// bundle has a path below the root; its bytes lie in an archive container, in a
// memory file a web stream wrote, or in a download-cache folder. The handler maps
// single bundle paths to the real paths of their bytes and holds an archive file
// system in which whole bundle archives are mounted; binding a bundle path rebinds
// the entry to the handler that really holds the bytes. It never reads or writes
// itself.
//
// Paths are bound on the main, loading and asynchronous read threads while the main
// thread changes the map, so the map is guarded by a mutex of its own (the archive
// file system guards itself).
#pragma once

#include <string>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

// The root of every bundle path.
constexpr const char kAssetBundleRootPath[] = "archive:/";

// Hashes a path key byte by byte (as signed chars): h = h * 33 ^ c from 5381.
struct djb2_hash_t
{
    size_t operator()(const std::string& text) const;
};

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* root);
    ~AssetBundleFileSystem() override;

    // A real path longer than an entry holds is refused (a cut path would name
    // another file). Replaces an earlier mapping of the same bundle path.
    bool AddPath(const std::string& bundlePath, const std::string& realPath);
    void RemovePath(const std::string& bundlePath);
    bool AddArchive(ArchiveStorageReader* reader);
    bool AddArchive(const std::string& archivePath);
    void RemoveArchive(ArchiveStorageReader* reader);
    bool RemoveArchive(const std::string& archivePath);

    void MountToGlobalFileSystem();
    // Leaves the mount table once nothing is mapped and no archive is mounted (only
    // after an archive file system was made).
    void TryUnmountFromGlobalFileSystem();
    // The path with the root skipped (at the start only) and every following "/".
    std::string GetRelativeFileSystemPath(const char* path) const;
    bool IsMountedInFileSystem() const { return m_Mounted; }
    ArchiveFileSystem* GetArchiveFileSystem() const { return m_ArchiveFileSystem; }

    bool Open(FileEntryData&, FilePermission, FileAutoBehavior) override { return false; }
    bool Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& bytesRead) override;
    bool Read(FileEntryData&, uint64_t, void*, uint64_t& bytesRead) override;
    bool Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Close(FileEntryData&) override { return false; }
    bool Seek(FileEntryData&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override { return CanHandle(path); }
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData&) override {}
    const char* Name() const override { return "ArchiveRedirect"; }
    bool IsDir(FileEntryData&) override { return false; }
    bool CreateAsDir(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool MakeLocal(FileEntryData&, bool) override { return false; }
    bool Enumerate(const char*, FileEntryList&, bool, void*&, FileEnumerationFlag) override { return false; }
    bool Exists(FileEntryData&) override { return false; }

private:
    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    void CreateArchiveFileSystem();

    typedef google::dense_hash_map<std::string, std::string, djb2_hash_t> PathMap;
    PathMap m_PathMap;
    Mutex m_PathMapMutex;
    ArchiveFileSystem* m_ArchiveFileSystem;
    std::string m_Root;
    bool m_Mounted;
};

// The process-wide handler under "archive:/", made on first use and destroyed at
// runtime cleanup.
AssetBundleFileSystem* GetAssetBundleFileSystem();
