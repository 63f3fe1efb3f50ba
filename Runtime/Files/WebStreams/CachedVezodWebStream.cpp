#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/FileSystemEntry.h"

namespace
{
std::string LockPath(const std::string& folder)
{
    return AppendPathName(folder, "__lock");
}
}

CachedVezodWebStream::CachedVezodWebStream(const Hash128& hash, const std::vector<std::string>& fileNames, const std::string& folder)
    : m_Hash(hash), m_FileNames(fileNames), m_Folder(folder), m_Locked(false)
{
    std::string path = LockPath(folder);
    FileSystemEntry entry(path.c_str());
    if (!entry.Exists())
        entry.CreateAsFile();
    if (m_LockFile.Open(path, kFilePermissionRead))
        m_Locked = m_LockFile.Lock(kFileLockExclusive);
}

CachedVezodWebStream::~CachedVezodWebStream()
{
    m_LockFile.Close();
    // A record that did not get the lock leaves the holder's file alone: deleting it
    // would make the folder look unused to everyone else.
    if (m_Locked)
        DeleteFile(LockPath(m_Folder));
}
