#include "Runtime/Core/Logging/Console.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogTextBuffer.h"
#include "Runtime/Core/Misc/CommandLine.h"

extern char** environ;

namespace
{
// The chosen path lives in fixed storage: the first print may be the memory
// manager's out-of-memory report, and choosing the file must not need the heap.
constexpr size_t kMaxConsolePath = PATH_MAX;

std::atomic<FILE*> gConsoleFile{nullptr};
char gConsolePath[kMaxConsolePath];
int gStdoutFd = -1;
// The process's own standard error, kept when standard error is redirected into
// the console file: fatal messages still reach whoever started the player.
std::atomic<int> gOriginalStderrFd{-1};
fpos_t gStdOutPosition;
bool gStdOutPositionSaved = false;

std::atomic<PlayerLogSettingQuery> s_PlayerLogQuery{nullptr};

// Two threads printing first at once must not both truncate and redirect. A
// constant-initialised lock works even for prints from static constructors; it
// is recursive because the settings query may itself print.
pthread_mutex_t s_OpenLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

bool IsSet(const char* value) { return value && *value; }

// mkdir -p: every missing parent too. The result is ignored by the caller; an
// unusable folder shows as a console file that cannot be opened.
void CreateFolderWithParents(const char* path)
{
    char partial[kMaxConsolePath];
    size_t length = strlen(path);
    if (length >= sizeof(partial))
        return;
    memcpy(partial, path, length + 1);
    for (size_t i = 1; i <= length; ++i)
    {
        if (partial[i] != '/' && partial[i] != '\0')
            continue;
        char kept = partial[i];
        partial[i] = '\0';
        mkdir(partial, 0755);
        partial[i] = kept;
    }
}

// The user log folder: $XDG_STATE_HOME/Vezod, else $HOME/.local/state/Vezod;
// false when neither variable gives one.
bool GetLogFolder(char* folder, size_t size)
{
    const char* state = getenv("XDG_STATE_HOME");
    int written;
    if (IsSet(state) && state[0] == '/')
        written = snprintf(folder, size, "%s/Vezod", state);
    else if (IsSet(getenv("HOME")))
        written = snprintf(folder, size, "%s/.local/state/Vezod", getenv("HOME"));
    else
        return false;
    return written > 0 && static_cast<size_t>(written) < size;
}

// Fills gConsolePath; leaves it empty when no usable path exists.
void ChooseConsolePath()
{
    gConsolePath[0] = '\0';
    char folder[kMaxConsolePath];
    if (!GetLogFolder(folder, sizeof(folder)))
        return;
    CreateFolderWithParents(folder);
    const char* custom = getenv("VEZOD_LOG_FILE");
    int written = IsSet(custom) ? snprintf(gConsolePath, sizeof(gConsolePath), "%s", custom)
                                : snprintf(gConsolePath, sizeof(gConsolePath), "%s/Player.log", folder);
    if (written <= 0 || static_cast<size_t>(written) >= sizeof(gConsolePath))
        gConsolePath[0] = '\0';  // a cut path would name some other file
}

// Saved only when standard output is about to be redirected: restoring a
// position that nothing moved away from would rewind a file that standard output
// kept writing to, and later output would overwrite it.
void SaveStdout()
{
    // A second save would leak the descriptor of the first.
    if (gStdoutFd >= 0)
        return;
    fflush(stdout);
    gStdOutPositionSaved = fgetpos(stdout, &gStdOutPosition) == 0;
    gStdoutFd = dup(STDOUT_FILENO);
    if (gOriginalStderrFd.load() < 0)
        gOriginalStderrFd.store(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
}

// Both standard streams then share the console stream's file offset, so nothing
// printed through one overwrites what was printed through another.
void RedirectStandardStreams(FILE* console, const char* path)
{
    fflush(stdout);
    fflush(stderr);
    int fd = fileno(console);
    if (dup2(fd, STDOUT_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stdout to the console file %s.\n", path);
    if (dup2(fd, STDERR_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stderr to the console file %s.\n", path);
}

FILE* OpenConsoleLocked()
{
    if (FILE* open = gConsoleFile.load())
        return open;

    PlayerLogSettingQuery query = s_PlayerLogQuery.load();
    PlayerLogSetting setting = query ? query() : kPlayerSettingsMissing;
    if (setting == kPlayerSettingsMissing)
        return stdout;  // not remembered: the next print asks again
    if (setting == kPlayerLogToStandardOutput)
    {
        gConsoleFile.store(stdout);
        return stdout;
    }

    ChooseConsolePath();
    if (gConsolePath[0] == '\0')
        return nullptr;

    FILE* console = fopen(gConsolePath, "w+");
    if (!console)
        return nullptr;  // the print is lost; the next print tries again
    SaveStdout();
    RedirectStandardStreams(console, gConsolePath);
    gConsoleFile.store(console);
    return console;
}

// Where a line stops: the next carriage return, line feed or end.
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
}

void RegisterPlayerLogSettingQuery(PlayerLogSettingQuery query)
{
    s_PlayerLogQuery.store(query);
}

FILE* OpenConsole()
{
    if (FILE* open = gConsoleFile.load())
        return open;
    pthread_mutex_lock(&s_OpenLock);
    FILE* console = OpenConsoleLocked();
    pthread_mutex_unlock(&s_OpenLock);
    return console;
}

const char* GetConsoleLogPath()
{
    return gConsolePath;
}

void ClearConsoleLogPath()
{
    gConsolePath[0] = '\0';
}

void LogOutputToSpecificFile(const char* path)
{
    pthread_mutex_lock(&s_OpenLock);
    if (!path || !*path)
    {
        gConsoleFile.store(stdout);
    }
    else if (FILE* console = fopen(path, "w"))
    {
        snprintf(gConsolePath, sizeof(gConsolePath), "%s", path);
        SaveStdout();
        RedirectStandardStreams(console, path);
        gConsoleFile.store(console);
    }
    else
    {
        // Said where the user looks when the log is not where they asked for it.
        int error = errno;
        fprintf(stderr, "Could not open the log file '%s': %s. The log goes to standard output.\n", path, strerror(error));
        fflush(stderr);
        gConsoleFile.store(stdout);
    }
    pthread_mutex_unlock(&s_OpenLock);
}

FILE* GetOpenConsole()
{
    return gConsoleFile.load();
}

namespace
{
// True when both descriptors name one file (or neither can be examined).
bool IsSameFile(int first, int second)
{
    struct stat a, b;
    if (fstat(first, &a) != 0 || fstat(second, &b) != 0)
        return true;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0)
    {
        ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// The descriptor of the process's standard error as it was started, or -1 when
// that is the file the console writes to (the text is there already).
int SeparateStandardError(int consoleFd)
{
    int original = gOriginalStderrFd.load();
    int fd = original >= 0 ? original : STDERR_FILENO;
    return IsSameFile(fd, consoleFd) ? -1 : fd;
}

int ConsoleDescriptor()
{
    FILE* console = gConsoleFile.load();
    return console != nullptr ? fileno(console) : STDOUT_FILENO;
}

// Flushes a stream unless another thread holds it for longer than about a
// second (a thread stuck in the middle of a write must not stop the exit).
void FlushUnlessHeld(FILE* stream)
{
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        if (ftrylockfile(stream) == 0)
        {
            fflush_unlocked(stream);
            funlockfile(stream);
            return;
        }
        usleep(1000);
    }
}
}  // namespace

void WriteToConsoleAndStandardError(const char* text)
{
    printf_console("%s", text);
    fflush(stdout);
    int fd = SeparateStandardError(ConsoleDescriptor());
    if (fd >= 0)
        WriteAll(fd, text, strlen(text));
}

void FlushConsoleAndWriteLastLine(const char* text)
{
    FILE* console = gConsoleFile.load();
    if (console != nullptr && console != stdout)
        FlushUnlessHeld(console);
    FlushUnlessHeld(stdout);
    FlushUnlessHeld(stderr);
    int consoleFd = ConsoleDescriptor();
    size_t length = strlen(text);
    WriteAll(consoleFd, text, length);
    int fd = SeparateStandardError(consoleFd);
    if (fd >= 0)
        WriteAll(fd, text, length);
}

void ResetStdout()
{
    fflush(stdout);
    if (gStdoutFd < 0)
        return;
    dup2(gStdoutFd, STDOUT_FILENO);
    close(gStdoutFd);
    gStdoutFd = -1;
    clearerr(stdout);
    if (gStdOutPositionSaved)
        fsetpos(stdout, &gStdOutPosition);
}

void InitializeConsoleFromCommandLine()
{
    if (HasARGV("logfile"))
        LogOutputToSpecificFile(GetFirstValueForARGV("logfile").c_str());
    if (HasARGV("cleanedLogFile"))
    {
        std::string path = GetFirstValueForARGV("cleanedLogFile");
        FILE* stream = path.empty() ? nullptr : fopen(path.c_str(), "w");
        if (stream)
            InitializeCleanedLogFile(stream);
    }
}

void DebugTextLineByLine(const char* text, int maxLineLength)
{
    // 0 or another negative length would print empty lines forever.
    size_t maximum = maxLineLength > 0 ? static_cast<size_t>(maxLineLength) : 1023;
    const char* p = text;
    while (IsLineBreak(*p))
        ++p;
    LogTextBuffer line;
    while (*p)
    {
        size_t length = 0;
        while (p[length] && !IsLineBreak(p[length]) && length < maximum)
            ++length;
        line.Clear();
        line.Append(p, length);
        printf_console("%s\n", line.CStr());
        p += length;
        while (IsLineBreak(*p))
            ++p;
    }
}

void DeveloperConsole_OpenConsoleFile()
{
    if (gConsolePath[0] == '\0')
        return;
    // The path is one argument of the viewer, never parsed by a shell.
    char program[] = "xdg-open";
    char* arguments[] = {program, gConsolePath, nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0)
        return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
}

std::string GetStringFromEnv(const char* name)
{
    const char* value = getenv(name);
    return IsSet(value) ? std::string(value) : std::string();
}

std::string GetUserLogFolder()
{
    char folder[kMaxConsolePath];
    if (!GetLogFolder(folder, sizeof(folder)))
        return std::string();
    CreateFolderWithParents(folder);
    return folder;
}

std::string GetCustomLogFile() { return GetStringFromEnv("VEZOD_LOG_FILE"); }
std::string GetCleanedLogFile() { return GetStringFromEnv("VEZOD_CLEANED_LOG_FILE"); }
