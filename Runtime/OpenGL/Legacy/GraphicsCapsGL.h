// Helpers of the legacy GL capability detection (GraphicsCaps::InitGL).
#pragma once

#include <string>

// Whether the current context's GL_EXTENSIONS holds the name as a whole entry.
bool QueryExtensionGL(const char* name);
// The same test on a given extension list (entries separated by spaces).
bool HasExtensionName(const char* extensions, const char* name);

// GL_VERSION read from its start: digits make the major number, a '.' switches
// to the minor part, whose first digit alone counts; any other character ends.
// Answers major * 10 + minor (a null text gives 0).
int ParseGLVersionString(const char* text, int* major, int* minor);

// Where the video memory figure came from (GraphicsCaps::glVideoMemorySource).
enum VideoMemorySourceGL
{
    kVideoMemoryDefault = 0,
    kVideoMemoryDriverQuery = 1,
    kVideoMemoryDRMDevice = 2,
    kVideoMemoryPhysicalMemory = 3
};
const char* GetVideoMemorySourceName(int source);

// The video memory of a renderer that reports none (software renderers and
// GPUs that share system memory): half of the physical memory.
float VideoMemoryFromPhysicalMemoryMB(unsigned long long physicalMemoryBytes);

// The console lines of the "GL: " workaround messages and the report share
// this environment switch: "yes" (any case) disables every workaround.
bool AreGraphicsDriverWorkaroundsDisabled();
