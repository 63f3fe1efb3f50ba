// Opens native libraries by path and looks symbols up in them. Each path is
// opened once: later loads of the same path answer the stored handle.
// Main thread only.
#pragma once

#include <string>

// The path with the platform's library extension (".so") appended.
std::string GetPathWithPlatformSpecificDllExtension(const std::string& path);

// Opens with every symbol bound at once, so a library with a missing dependency
// symbol fails here and not at its first call. Null on failure (not logged).
void* LoadDynamicLibrary(const std::string& path);
// Null and logs "Could not load symbol %s : %s\n" when the symbol is missing.
void* LookupSymbol(void* handle, const char* name);
void* LoadAndLookupSymbol(const std::string& path, const char* name);
// Pairs of a symbol name and the address of a pointer to fill, ended by a null
// name. Stops at the first symbol not found (its pointer set to null, later ones
// untouched) and answers false; true when every symbol was found.
bool LoadAndLookupSymbols(const char* path, ...);
void UnloadDynamicLibrary(void* handle);
void UnloadDynamicLibrary(const std::string& path);
