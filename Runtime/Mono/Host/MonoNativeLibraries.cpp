// Where platform calls find native libraries the runtime's own search missed.
//
// Only the bundle's plug-in folder is searched, and only for plain file names:
// an absolute name is refused at once, and so is any name that could leave the
// folder (a separator or ".."), because library names come from script
// assemblies and nothing but the game's own plug-ins may be opened this way.
#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Read by the fallback on whichever thread binds a platform call; written only
// when the script manager is made, before scripts run.
char s_NativeLibsDir[4096];
NativePluginFinder s_PluginFinder = nullptr;

bool StaysInFolder(const char* name)
{
    return name[0] != '\0' && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr && strstr(name, "..") == nullptr;
}
}  // namespace

std::string GetMonoNativeLibsPath()
{
    // Host tools make managers without a file system; there is no bundle then.
    return FileSystemIsMounted() ? AppendPathName(GetApplicationPath(), "Contents/Plugins") : std::string();
}

const char* GetNativeLibsDir()
{
    return s_NativeLibsDir;
}

void SetNativeLibsDir(const std::string& folder)
{
    snprintf(s_NativeLibsDir, sizeof(s_NativeLibsDir), "%s", folder.c_str());
}

void SetNativePluginFinder(NativePluginFinder finder)
{
    s_PluginFinder = finder;
}

NativePluginFinder GetNativePluginFinder()
{
    return s_PluginFinder;
}

void* mono_fallback_dlopen(const char* name, int, char** error, void*)
{
    if (name == nullptr || IsAbsoluteFilePath(name))
        return nullptr;
    if (!StaysInFolder(name))
    {
        if (error != nullptr)
            printf_console("Fallback handler refused library name %s\n", name);
        return nullptr;
    }
    // The engine's plug-in finder comes first: stock Mono has no hook for it in
    // its own search, so it is asked here.
    vezod_mono_find_plugin_callback finder = mono_vezod_get_find_plugin_callback();
    if (const char* found = finder != nullptr ? finder(name) : nullptr)
    {
        if (void* handle = dlopen(found, RTLD_NOW))
            return handle;
    }
    std::string path = AppendPathName(s_NativeLibsDir, name);
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr && error != nullptr)
        printf_console("Fallback handler could not load library %s\n", path.c_str());
    return handle;
}

void* mono_fallback_lookup_symbol(void* handle, const char* name, char** error, void*)
{
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr && error != nullptr)
        printf_console("Fallback handler could not load symbol %s\n", name);
    return symbol;
}

void* mono_fallback_close(void* handle, void*)
{
    dlclose(handle);
    return nullptr;
}
