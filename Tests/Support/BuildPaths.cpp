#include "Tests/Support/BuildPaths.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace
{
// The build folder is the nearest folder above the running binary that holds
// CMake's cache; test binaries lie below it wherever the folder is.
std::string FindBuildFolder()
{
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
    {
        std::perror("VezodBuildPath: /proc/self/exe");
        std::abort();
    }
    std::string folder(executable, static_cast<size_t>(length));
    for (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0; slash = folder.rfind('/'))
    {
        folder.resize(slash);
        if (access((folder + "/CMakeCache.txt").c_str(), F_OK) == 0)
            return folder;
    }
    std::fprintf(stderr, "VezodBuildPath: no build folder above %.*s\n", static_cast<int>(length), executable);
    std::abort();
}
}

extern "C" const char* VezodBuildPath(const char* relative)
{
    static const std::string buildFolder = FindBuildFolder();
    static std::mutex mutex;
    // The returned text lives as long as the process, like the literal it replaces.
    static std::map<std::string, std::string> paths;
    std::lock_guard<std::mutex> lock(mutex);
    std::string& path = paths[relative];
    if (path.empty())
        path = buildFolder + "/" + relative;
    return path.c_str();
}
