#include "Tests/Support/BuildPaths.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace
{
// The build folder is the nearest folder above the running binary that holds
// CMake's cache; test binaries and tools lie below it wherever the folder is.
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

// The source tree the build folder was configured from, as CMake's cache names it.
std::string FindSourceFolder(const std::string& buildFolder)
{
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    std::ifstream cache(buildFolder + "/CMakeCache.txt");
    for (std::string line; std::getline(cache, line);)
    {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size())
            return line.substr(key.size());
    }
    std::fprintf(stderr, "VezodSourcePath: %s/CMakeCache.txt names no source folder\n", buildFolder.c_str());
    std::abort();
}

const std::string& BuildFolder()
{
    static const std::string folder = FindBuildFolder();
    return folder;
}

// The returned text lives as long as the process, like the literal it replaces
// (the set's nodes never move).
const char* Joined(const std::string& folder, const char* relative)
{
    static std::mutex mutex;
    static std::set<std::string> paths;
    std::lock_guard<std::mutex> lock(mutex);
    return paths.insert(folder + "/" + relative).first->c_str();
}
}

extern "C" const char* VezodBuildPath(const char* relative)
{
    return Joined(BuildFolder(), relative);
}

extern "C" const char* VezodSourcePath(const char* relative)
{
    static const std::string sourceFolder = FindSourceFolder(BuildFolder());
    return Joined(sourceFolder, relative);
}
