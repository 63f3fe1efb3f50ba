#include "Runtime/Core/Startup/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstdarg>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
typedef std::map<std::string, void*> LoadedLibraries;
RuntimeStatic<LoadedLibraries> s_Libraries(kMemUtility, "DynamicLibraries", false);
}

std::string GetPathWithPlatformSpecificDllExtension(const std::string& path)
{
    return path + ".so";
}

void* LoadDynamicLibrary(const std::string& path)
{
    LoadedLibraries* libraries = s_Libraries.GetOrCreate();
    if (!libraries)
        return nullptr;
    LoadedLibraries::iterator found = libraries->find(path);
    if (found != libraries->end())
        return found->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle)
        (*libraries)[path] = handle;
    return handle;
}

void* LookupSymbol(void* handle, const char* name)
{
    // A null handle would make dlsym search every loaded library.
    const char* error = "no library handle";
    if (handle)
    {
        dlerror();
        void* symbol = dlsym(handle, name);
        if (symbol)
            return symbol;
        const char* reason = dlerror();
        error = reason ? reason : "the symbol's address is null";
    }
    DebugStringToFile(Format("Could not load symbol %s : %s\n", name, error).c_str(), 0, __FILE__, __LINE__, kError);
    return nullptr;
}

void* LoadAndLookupSymbol(const std::string& path, const char* name)
{
    void* handle = LoadDynamicLibrary(path);
    return handle ? LookupSymbol(handle, name) : nullptr;
}

bool LoadAndLookupSymbols(const char* path, ...)
{
    va_list arguments;
    va_start(arguments, path);
    bool found = true;
    while (const char* name = va_arg(arguments, const char*))
    {
        void** out = va_arg(arguments, void**);
        *out = LoadAndLookupSymbol(path, name);
        if (!*out)
        {
            found = false;
            break;
        }
    }
    va_end(arguments);
    return found;
}

void UnloadDynamicLibrary(void* handle)
{
    LoadedLibraries* libraries = s_Libraries.Get();
    if (!libraries)
        return;
    for (LoadedLibraries::iterator it = libraries->begin(); it != libraries->end(); ++it)
    {
        if (it->second != handle)
            continue;
        dlclose(handle);
        libraries->erase(it);
        return;
    }
}

void UnloadDynamicLibrary(const std::string& path)
{
    LoadedLibraries* libraries = s_Libraries.Get();
    if (!libraries)
        return;
    LoadedLibraries::iterator found = libraries->find(path);
    if (found == libraries->end())
        return;
    if (found->second)
        dlclose(found->second);
    libraries->erase(found);
}
