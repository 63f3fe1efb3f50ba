// Keeps a download-cache entry in use while a bundle loaded from it lives: an
// exclusively locked "__lock" file inside the entry folder, which eviction, cache
// cleaning and the temporary-folder sweep of every process recognise (flock).
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Files/File.h"

class CachedVezodWebStream
{
public:
    CachedVezodWebStream(const Hash128& hash, const std::vector<std::string>& fileNames, const std::string& folder);
    // Closes the lock file and deletes it (when this record held the lock).
    ~CachedVezodWebStream();

    const Hash128& GetHash() const { return m_Hash; }
    const std::vector<std::string>& GetFileNames() const { return m_FileNames; }
    const std::string& GetFolder() const { return m_Folder; }
    // Whether this record holds the entry's lock.
    bool IsLocked() const { return m_Locked; }

private:
    CachedVezodWebStream(const CachedVezodWebStream&) = delete;
    CachedVezodWebStream& operator=(const CachedVezodWebStream&) = delete;

    Hash128 m_Hash;
    std::vector<std::string> m_FileNames;
    std::string m_Folder;
    File m_LockFile;
    bool m_Locked;
};
