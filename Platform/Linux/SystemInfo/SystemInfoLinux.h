// Facts about the machine as the player reports them, read from Linux: the
// operating system, processor, memory, executable size, user folders, system
// language and device identity. Texts keep the shapes games parse (a name and a
// three-part version, a collapsed processor brand); the values are the real
// ones. Cached values are filled on first use.
#pragma once

#include <cstdint>
#include <string>

// GetPhysicalMemoryMB lives with the core's machine facts (the graphics
// capabilities need it below the platform layer).
#include "Runtime/Core/Utilities/SystemInfo.h"

namespace systeminfo
{
// "Linux %i.%i.%i" from the kernel release.
std::string GetOperatingSystem();
// major * 100 + minor * 10 + patch of the same version.
int GetOperatingSystemNumeric();
// The processor's model name, each run of white space collapsed to its last
// white-space character; "Unknown" when the system does not tell.
std::string GetProcessorType();
int GetProcessorCount();
// Megahertz; 0 when unknown.
int GetProcessorSpeed();
int GetUsedVirtualMemoryMB();
// The executable and every loaded library, in whole megabytes.
int GetExecutableSizeMB();
// The roots the application-specific data paths are built on.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();
// A SystemLanguage value from the user's locale settings; cached.
int GetSystemLanguage();
// A stable identifier of the machine: the SHA-1 of its machine-id, so the
// machine-id itself never leaves the process; empty when there is none.
std::string GetDeviceUniqueIdentifier();
std::string GetDeviceName();
std::string GetDeviceModel();
std::string GetDeviceSystemName();
std::string GetDeviceSystemVersion();
// The hardware address of the first Ethernet-type interface as hexadecimal
// text; empty when there is none.
std::string GetMacAddress();

// The pieces above that work on text, for tests.
std::string CollapseWhiteSpaceRuns(const std::string& text);
// The first matching two-letter prefix of the language table, else 42.
int SystemLanguageFromLocaleCode(const std::string& code);
// The locale code the language is taken from: the first entry of LANGUAGE, else
// LC_ALL, LC_MESSAGES, LANG (the first non-empty); empty when none is set.
std::string GetLocaleCodeFromEnvironment();
// Reads up to three dot-separated numbers at the start of a kernel release text.
void ParseVersionTriple(const std::string& release, int& major, int& minor, int& patch);
}
