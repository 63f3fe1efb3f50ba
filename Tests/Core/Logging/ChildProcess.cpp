/*
 * Runs a program as a child process and hands back how it ended and what it printed. RunChild
 * sends both output streams to files in a fresh temporary folder, waits for the child, reads the
 * files and then removes the folder, in that order. A traced child also needs its parent to
 * continue each stop, or it would hang.
 */
#include "Tests/Core/Logging/ChildProcess.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
// The result borrows the characters of texts, so texts must outlive it and stay unchanged; execve
// needs the closing null.
std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Lets a traced child run on: every stop is continued, with its signal passed
// on unless it is the trap of the exec.
int WaitTraced(pid_t child)
{
    int status = 0;
    for (;;)
    {
        pid_t waited = waitpid(child, &status, 0);
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited != child || !WIFSTOPPED(status))
            return status;
        // A segmentation fault is passed on and ends the child as it would untraced, while 0
        // delivers no signal.
        int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
}
}

ChildResult RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, bool traced)
{
    ChildResult result;
    std::string folder = MakeTemporaryFolder();
    std::string outPath = folder + "/stdout";
    std::string errPath = folder + "/stderr";
    std::vector<char*> argv = Pointers(arguments);
    std::vector<std::string> fullEnvironment = environment;
    // Sanitizer builds keep their settings in the child (halting on the first
    // report, the leak checker's suppressions). The leak checker stops the
    // process's threads with ptrace at its exit, which a traced process cannot
    // have done by a second tracer: a traced child runs without it.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
    {
        const char* value = getenv(name);
        std::string options = value != nullptr ? value : "";
        if (traced && std::string(name) == "ASAN_OPTIONS")
            options += options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
        if (!options.empty())
            fullEnvironment.push_back(std::string(name) + "=" + options);
    }
    // Taken only after the last push_back, since a growing vector moves its strings and would
    // leave these pointers dangling.
    std::vector<char*> envp = Pointers(fullEnvironment);

    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0)
    {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit codes 120, 121 and 122 tell the caller which step failed before the program ran.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(120);
        close(out);
        close(err);
        if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(121);
        // No PATH search happens here, so the first argument must be a path; execve returns only
        // on failure.
        execve(argv[0], argv.data(), envp.data());
        _exit(122);
    }
    int status = 0;
    if (traced)
        status = WaitTraced(child);
    else
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    // A child killed by a signal gives exited false and exitCode -1.
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.standardOutput = ReadWholeFile(outPath);
    result.standardError = ReadWholeFile(errPath);
    RemoveFolder(folder);
    return result;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string MakeTemporaryFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vezod-log-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable copy.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!mkdtemp(text.data()))
        return std::string();
    return text.data();
}

namespace
{
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}
}

// Contents go before their folder, and symbolic links are removed without being followed. An empty
// path, as a failed MakeTemporaryFolder returns, does nothing.
void RemoveFolder(const std::string& path)
{
    if (!path.empty())
        nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}
