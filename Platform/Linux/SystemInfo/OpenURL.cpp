#include "Platform/Linux/SystemInfo/OpenURL.h"

#include <spawn.h>
#include <cerrno>
#include <sys/wait.h>

#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"

extern char** environ;

bool IsOpenableURL(const std::string& url)
{
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    for (const char* scheme : kSchemes)
    {
        if (BeginsWithCaseInsensitive(url.c_str(), scheme))
            return true;
    }
    return false;
}

int SpawnURLOpener(const std::string& url)
{
    // The URL is script text: it must reach the handler as data, never as a
    // command, an option or a local file. The scheme test also means it cannot
    // begin with "-".
    if (!IsOpenableURL(url))
    {
        size_t colon = url.find(':');
        std::string scheme = colon == std::string::npos || colon > 16 ? std::string("(none)") : url.substr(0, colon);
        DebugStringToFile(("OpenURL: only http, https and mailto URLs are opened, not " + scheme).c_str(), 0, __FILE__,
                          __LINE__, kError);
        return -1;
    }
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, &argument[0], nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
    {
        DebugStringToFile("OpenURL: could not start xdg-open", 0, __FILE__, __LINE__, kError);
        return -1;
    }
    return static_cast<int>(pid);
}

void OpenURL(const std::string& url)
{
    int pid = SpawnURLOpener(url);
    if (pid <= 0)
        return;
    // The handler may outlive the call; a detached reaper keeps it from
    // lingering as a zombie.
    std::thread([pid]() {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
}
