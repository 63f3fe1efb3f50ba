// Path names inside the engine: "/" is the only separator (backslashes are converted
// on entry). Every function accepts any text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

std::string AppendPathName(const std::string& a, const std::string& b);
std::string PlatformAppendPathName(const std::string& a, const std::string& b);
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);

// The text after the last "." of the last component; empty when there is none.
std::string GetPathNameExtension(const std::string& path);
const char* GetPathNameExtension(const char* text, size_t length);
std::string DeletePathNameExtension(const std::string& path);

std::string DeleteLastPathNameComponent(const std::string& path);
std::string PlatformDeleteLastPathNameComponent(const std::string& path);
std::string GetLastPathNameComponent(const std::string& path);
const char* GetLastPathNameComponent(const char* text, size_t length);
std::string PlatformGetLastPathNameComponent(const std::string& path);
std::string DeleteFirstPathNameComponent(const std::string& path);

std::vector<std::string> FindSeparatedPathComponents(const char* text, size_t length, char separator);

std::string StandardizePathName(const std::string& path);
// False for an empty path and for a path with a component that begins with ".".
bool IsPathNameVisible(const std::string& path);

void ConvertSeparatorsToVezod(std::string& path);
void ConvertSeparatorsToVezod(char* path);
// Paths already use "/" on this platform.
inline void ConvertSeparatorsToPlatform(std::string&) {}
inline void ConvertSeparatorsToPlatform(char*) {}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStartOnly);
bool StartsWithPath(const std::string& path, const std::string& prefix);

// Drops long-path, device and network prefixes and everything up to the first ":"
// (a drive letter or a mount point such as "archive:").
std::string RemoveMountpoint(const std::string& path);
std::string FlattenRelativePathAndRemoveMountpoint(const std::string& path, bool stripRoot);

// A file-name-safe form of a URL-like path (lower case, "-" for separators, "_xx"
// for other bytes); the text from "?" on is dropped.
std::string EncodePath(const std::string& path);
std::string DecodePath(const std::string& path);
