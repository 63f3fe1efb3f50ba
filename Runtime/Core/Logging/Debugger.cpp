#include "Runtime/Core/Logging/Debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
// -1 not asked yet, else 0 or 1.
std::atomic<int> s_DebuggerPresent{-1};

// The kernel names the tracing process in the "TracerPid:" line of the process
// status; 0 means none. Read into a stack buffer: this runs on fatal paths.
bool AskKernel()
{
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[4096];
    size_t used = 0;
    ssize_t got;
    while (used < sizeof(text) - 1 && (got = read(fd, text + used, sizeof(text) - 1 - used)) > 0)
        used += static_cast<size_t>(got);
    close(fd);
    text[used] = '\0';
    const char* line = strstr(text, "\nTracerPid:");
    return line && strtol(line + strlen("\nTracerPid:"), nullptr, 10) != 0;
}
}

bool IsDebuggerPresent()
{
    int known = s_DebuggerPresent.load();
    if (known < 0)
    {
        known = AskKernel() ? 1 : 0;
        s_DebuggerPresent.store(known);
    }
    return known != 0;
}
