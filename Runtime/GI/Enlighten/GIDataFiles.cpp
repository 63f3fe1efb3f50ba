/*
 * Names, finds and opens the GI data files, and hands an opened file to a loader as a stream. A
 * read tries the given folder first and then, for folders inside an archive, the fallback folder;
 * an error is logged only after both have failed. The file is open just while the loader runs, so
 * a loaded piece must not keep the stream.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/GI/Enlighten/VezodGeoStream.h"

namespace
{
const char* const kArchiveRoot = "archive:/";
}  // namespace

// A hash starting "3f" gives "3f/3f...", with the extension added unless it is empty.
std::string GetRelativeHashFilePath(const Hash128& hash, const std::string& extension)
{
    std::string digits = Hash128ToString(hash);
    std::string path = AppendPathName(digits.substr(0, 2), digits);
    return extension.empty() ? path : AppendPathNameExtension(path, extension);
}

namespace
{
bool OpenAt(FileAccessor& file, const std::string& folder, const std::string& relative)
{
    std::string path = AppendPathName(folder, relative);
    // Only a relative folder is resolved to an absolute path; archive and other absolute paths are
    // opened as given.
    if (!IsAbsoluteFilePath(folder))
        path = PathToAbsolutePath(path);
    return file.Open(path.c_str(), kFilePermissionRead, kFileAutoBehaviorNone);
}
}  // namespace

std::string GetGIFallbackFolder(const std::string& folder)
{
    if (folder.compare(0, strlen(kArchiveRoot), kArchiveRoot) != 0)
        return std::string();
    // For example, "archive:/a/b/c" becomes "archive:/a/Lightmaps".
    return AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
}

bool OpenFileForReading(FileAccessor& file, const std::string& folder, const std::string& relative, bool silent)
{
    if (OpenAt(file, folder, relative))
        return true;
    std::string fallback = GetGIFallbackFolder(folder);
    if (!fallback.empty() && OpenAt(file, fallback, relative))
        return true;
    if (!silent)
        ErrorString(Format("Failed opening GI file: '%s'.\n", relative.c_str()).c_str());
    return false;
}

// On -1 the result is left untouched; on 0 it has been set to null by the loader.
int ReadHashedDataImpl(void** result, void* (*load)(Geo::IGeoStream&), const std::string& folder, const std::string& relative, bool silent)
{
    FileAccessor file;
    if (!OpenFileForReading(file, folder, relative, silent))
        return -1;
    VezodGeoStream stream(file);
    *result = load(stream);
    if (*result)
        return 1;
    if (!silent)
        ErrorString(Format("Failed reading from: '%s'.\n", relative.c_str()).c_str());
    return 0;
}

bool MoveFile(const std::string& source, const std::string& target)
{
    FileSystemEntry from(source.c_str());
    FileSystemEntry to(target.c_str());
    return from.Move(to, kCopyMoveKeepBackup);
}

// The hash's two halves seed the hash of the name, so the result depends on both, and the same
// pair gives the same variant again.
Hash128 CreateHashVariant(const std::string& name, const Hash128& hash)
{
    uint64_t a = hash.hashData.u64[0], b = hash.hashData.u64[1];
    SpookyHash::Hash128(name.data(), name.size(), &a, &b);
    Hash128 out;
    out.hashData.u64[0] = a;
    out.hashData.u64[1] = b;
    return out;
}

