// Which assemblies count as platform code, and the security settings of a reload.
#include <sys/stat.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
mono_bool PlatformCodeCallback(const char* imageName)
{
    return isPlatformCodeCallback(imageName) ? 1 : 0;
}

// Folders are compared as file-system entries, so two paths that name one
// folder (a symbolic link, a trailing separator) match.
bool IsInSearchFolders(const std::string& folder)
{
    struct stat folderStatus;
    if (stat(folder.c_str(), &folderStatus) != 0)
        return false;
    const MonoPathList* paths = MonoPathContainer::GetMonoPaths();
    if (paths == nullptr)
        return false;
    for (const std::string& searchFolder : *paths)
    {
        struct stat searchStatus;
        if (stat(searchFolder.c_str(), &searchStatus) == 0 && SameFileSystemEntry(folderStatus, searchStatus))
            return true;
    }
    return false;
}
}  // namespace

bool SameFileSystemEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsPlatformPath(const std::string& path)
{
    return IsInSearchFolders(path);
}

bool isPlatformCodeCallback(const char* assemblyPath)
{
    std::string path = assemblyPath != nullptr ? assemblyPath : "";
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    bool platform = IsInSearchFolders(DeleteLastPathNameComponent(path));
    if (platform)
        printf_console("Platform assembly: %s (this message is harmless)\n", assemblyPath != nullptr ? assemblyPath : "");
    else
        printf_console("Non platform assembly: %s (this message is harmless)\n", assemblyPath != nullptr ? assemblyPath : "");
    return platform;
}

void SetSecurityMode()
{
    // Script assemblies are the game's own code and run fully trusted; nothing
    // downloaded is ever loaded as an assembly.
    mono_security_set_core_clr_platform_callback(PlatformCodeCallback);
    mono_security_set_mode(0);
    mono_verifier_set_mode(0);
    mono_vezod_socket_security_enabled_set(0);
}
