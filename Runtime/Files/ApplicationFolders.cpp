/*
 * Works out where an application's files live: its bundle and data, its per-user data and cache
 * folders, and its executable, libraries and plug-ins. Bundle paths come from the mounted file
 * system, names and the data folder from s_Host when one is set, and per-user roots from
 * environment variables with defaults. The per-application folders join a root with an appendix,
 * either company and product or the bundle identifier, and prefer certain existing folders before
 * creating one.
 */
#include "Runtime/Files/ApplicationFolders.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"

// The slot may hold no host, so each use tests it. Without one the names are empty and the data
// folder is searched for.
VEZOD_INTERFACE_SLOT(IApplicationFolderHost, s_Host, GetApplicationFolderHost, SetApplicationFolderHost);

namespace
{
bool IsLegalByte(unsigned char c)
{
    // Bytes from 128 up are refused, so an accented letter stored as two UTF-8 bytes counts as two
    // illegal ones. Punctuation, including '.', '-' and '_', isn't legal either.
    if (c >= 128)
        return false;
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string HomeFolder()
{
    // HOME is the fallback while nothing is mounted or when the local file system isn't the POSIX
    // one.
    LocalFileSystemPosix* posix = FileSystemIsMounted() ? dynamic_cast<LocalFileSystemPosix*>(GetFileSystem().LocalFileSystem()) : nullptr;
    if (posix)
        return posix->GetHomeDirectoryPath();
    const char* home = getenv("HOME");
    return home ? home : "";
}

std::string XdgFolder(const char* variable, const char* homeRelativeDefault)
{
    const char* value = getenv(variable);
    // Relative values are invalid for these variables and are ignored.
    if (value && value[0] == '/')
        return value;
    // With the variable unset and a home of /home/u, the cache root becomes /home/u/.cache.
    // Without a home the result is empty, which callers read as having no root.
    std::string home = HomeFolder();
    return home.empty() ? home : AppendPathName(home, homeRelativeDefault);
}

// An empty appendix would make the root itself the application's folder; it never
// counts as a candidate.
std::string Candidate(const std::string& root, const std::string& appendix)
{
    if (root.empty() || appendix.empty())
        return std::string();
    return AppendPathName(root, appendix);
}

// Callers get a folder that exists or an empty string, never the path of one that couldn't be
// created.
std::string CreatedOrEmpty(const std::string& folder)
{
    if (folder.empty() || !CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}
}

// Each answers empty (or does nothing) outside the file system's lifetime.
std::string GetApplicationPath() { return FileSystemIsMounted() ? GetFileSystem().GetApplicationPath() : std::string(); }
void SetApplicationPath(const std::string& path)
{
    if (FileSystemIsMounted())
        GetFileSystem().SetApplicationPath(path.c_str());
}
std::string GetApplicationFolder() { return FileSystemIsMounted() ? GetFileSystem().GetApplicationFolder() : std::string(); }
std::string GetApplicationContentsPath() { return FileSystemIsMounted() ? GetFileSystem().GetApplicationContentsPath() : std::string(); }
std::string GetApplicationManagedPath() { return FileSystemIsMounted() ? GetFileSystem().GetApplicationManagedPath() : std::string(); }
std::string GetUserAppDataFolder() { return FileSystemIsMounted() ? GetFileSystem().GetUserAppDataFolder() : std::string(); }
std::string GetUserAppCacheFolder() { return FileSystemIsMounted() ? GetFileSystem().GetUserAppCacheFolder() : std::string(); }
std::string GetUserConfigFolder() { return FileSystemIsMounted() ? GetFileSystem().GetUserConfigFolder() : std::string(); }

std::string GetAppDataPath()
{
    return AppendPathName(GetApplicationPath(), "Contents");
}

// Order is priority, since DataFolder takes the first match. For /opt/Game.app the candidates are
// /opt/Game.app/Contents/Resources/Data, /opt/Game.app/Contents/Data and /opt/Data, the last lying
// beside the application.
std::vector<std::string> GetDataFolderCandidates(const std::string& applicationPath)
{
    std::vector<std::string> candidates;
    candidates.push_back(AppendPathName(applicationPath, "Contents/Resources/Data"));
    candidates.push_back(AppendPathName(applicationPath, "Contents/Data"));
    candidates.push_back(AppendPathName(DeleteLastPathNameComponent(applicationPath), "Data"));
    return candidates;
}

namespace
{
std::string DataFolder()
{
    if (s_Host)
        return s_Host->SelectDataFolder();
    std::vector<std::string> candidates = GetDataFolderCandidates(GetApplicationPath());
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // The mainData file marks the right folder, so a candidate without it is passed over. A
        // host's answer isn't checked this way.
        if (IsFileCreated(AppendPathName(candidates[i], "mainData")))
            return candidates[i];
    }
    return std::string();
}
}

std::string GetStreamingAssetsPath()
{
    return AppendPathName(DataFolder(), "StreamingAssets");
}

std::string GetApplicationCompanyName() { return s_Host ? s_Host->GetCompanyName() : std::string(); }
std::string GetApplicationProductName() { return s_Host ? s_Host->GetProductName() : std::string(); }

std::string GetApplicationSpecificDataPathAppendix(bool useNames)
{
    if (!useNames)
        return GetApplicationInfo().GetBundleIdentifier();
    std::string company = GetApplicationCompanyName();
    std::string product = GetApplicationProductName();
    ConvertToLegalPathNameBroken(company);
    ConvertToLegalPathNameBroken(product);
    if (company.empty() && product.empty())
        return std::string();
    return AppendPathName(company, product);
}

std::string GetPersistentDataRootFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string GetCacheRootFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

std::string GetTemporaryCacheRootFolder()
{
    const char* folder = getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// Tries names then identifier below the cache root, then names and identifier below the data root.
// The first three count only if the directory already exists, so a new application gets the
// identifier folder below the data root. Changing the order could cut an application off from data
// it has already saved.
std::string GetPersistentDataPathApplicationSpecific()
{
    std::string root = GetPersistentDataRootFolder();
    if (root.empty())
        return root;
    std::string names = GetApplicationSpecificDataPathAppendix(true);
    std::string identifier = GetApplicationSpecificDataPathAppendix(false);

    // The older location (below the cache root) is kept while it holds the data.
    std::string older = GetCacheRootFolder();
    std::string olderByNames = Candidate(older, names);
    if (!olderByNames.empty() && IsDirectoryCreated(olderByNames))
        return CreatedOrEmpty(olderByNames);
    std::string olderByIdentifier = Candidate(older, identifier);
    if (!olderByIdentifier.empty() && IsDirectoryCreated(olderByIdentifier))
        return CreatedOrEmpty(olderByIdentifier);

    std::string byNames = Candidate(root, names);
    if (!byNames.empty() && IsDirectoryCreated(byNames))
        return CreatedOrEmpty(byNames);
    return CreatedOrEmpty(Candidate(root, identifier));
}

std::string GetTemporaryCachePathApplicationSpecific()
{
    std::string root = GetTemporaryCacheRootFolder();
    if (root.empty())
        return root;
    // The names folder is used only if it already exists; otherwise the identifier folder is
    // created.
    std::string byNames = Candidate(root, GetApplicationSpecificDataPathAppendix(true));
    if (!byNames.empty() && IsDirectoryCreated(byNames))
        return CreatedOrEmpty(byNames);
    return CreatedOrEmpty(Candidate(root, GetApplicationSpecificDataPathAppendix(false)));
}

void ConvertToLegalPathNameCorrectly(std::string& name)
{
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (!IsLegalByte(static_cast<unsigned char>(name[i])))
            name[i] = '_';
    }
}

// Each byte that follows an illegal one becomes '_', while the first byte never changes: "A.Bc"
// turns into "A._c". Existing folders are looked up by these results, so a different outcome would
// miss folders made earlier. Names shorter than two bytes skip the loop, which also keeps size() -
// 1 from wrapping on an empty name.
void ConvertToLegalPathNameBroken(std::string& name)
{
    // Walking down from the second-to-last byte reads every byte before it is touched,
    // so each test sees the name as it was.
    for (size_t i = name.size() >= 2 ? name.size() - 1 : 0; i > 0; --i)
    {
        if (!IsLegalByte(static_cast<unsigned char>(name[i - 1])))
            name[i] = '_';
    }
}

// ---------------------------------------------------------------------------------
// The executable, its libraries and native plug-ins

namespace
{
bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// dl_iterate_phdr calls this once per loaded object and stops at a nonzero result, hence the 0.
// glibc reports the main program with an empty name, which is skipped here.
int CollectLibrary(struct dl_phdr_info* info, size_t, void* data)
{
    if (info->dlpi_name && info->dlpi_name[0] != '\0')
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    return 0;
}
}

std::string GetApplicationExecutablePath()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for the one added below. Failure
    // gives -1, which becomes an empty path.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    return path;
}

uint64_t GetApplicationExecutableFileSize()
{
    int64_t size = GetFileSize(GetApplicationExecutablePath());
    // The result is unsigned, so failure is reported as the largest 64-bit value, which can't be
    // confused with an empty file's 0.
    return size < 0 ? ~uint64_t(0) : uint64_t(size);
}

int64_t GetFileSize(const std::string& path)
{
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0)
        return -1;
    return int64_t(status.st_size);
}

std::vector<std::string> GetLoadedDylibs()
{
    std::vector<std::string> names;
    dl_iterate_phdr(CollectLibrary, &names);
    std::string executable = GetApplicationExecutablePath();
    std::vector<std::string> libraries;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Drops the program itself if the loader listed it by its path.
        if (names[i] != executable)
            libraries.push_back(names[i]);
    }
    return libraries;
}

uint64_t GetLoadedDylibFileSize()
{
    uint64_t total = 0;
    std::vector<std::string> libraries = GetLoadedDylibs();
    for (size_t i = 0; i < libraries.size(); ++i)
    {
        int64_t size = GetFileSize(libraries[i]);
        // Entries without a file on disk, such as linux-vdso.so.1, come back as -1. Adding that as
        // unsigned would wrap the total, so they are left out.
        if (size > 0)
            total += uint64_t(size);
    }
    return total;
}

// A regular file is its own answer; a directory is searched for a binary named after it.
// Audio.bundle is tried as Contents/MacOS/Audio, then libAudio.so, then Audio.so, and the first
// regular file wins. Symbolic links are followed, since stat looks at their target.
std::string BundlePathToExecutablePath(const std::string& path)
{
    if (IsRegularFile(path))
        return path;
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::string();
    std::string name = DeletePathNameExtension(GetLastPathNameComponent(path));
    const std::string candidates[] = {
        AppendPathName(path, "Contents/MacOS/" + name),
        AppendPathName(path, "lib" + name + ".so"),
        AppendPathName(path, name + ".so"),
    };
    for (const std::string& candidate : candidates)
    {
        if (IsRegularFile(candidate))
            return candidate;
    }
    return std::string();
}

std::string FindPluginExecutable(const std::string& name)
{
    // Refusing '/' and ".." keeps the lookup to entries directly inside the plug-ins folder. A
    // bundle found there wins over a plain library of the same name.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return std::string();
    std::string plugins = AppendPathName(GetApplicationPath(), "Contents/Plugins");
    std::string bundle = BundlePathToExecutablePath(AppendPathName(plugins, name + ".bundle"));
    if (!bundle.empty())
        return bundle;
    std::string library = AppendPathName(plugins, "lib" + name + ".so");
    return IsRegularFile(library) ? library : std::string();
}
