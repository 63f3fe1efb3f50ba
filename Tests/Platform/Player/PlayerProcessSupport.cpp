/*
 * Builds throwaway app bundles under a temporary folder, starts child processes with posix_spawn
 * and reads back what they wrote to files. A PlayerBundle owns its folder on disk and must outlive
 * the PlayerProcess objects started from it, whose console and state paths lie in that folder. A
 * PlayerProcess holds one child's pid from the spawn until Reap collects it, and the waiting
 * methods poll the files and the child together. The pid doubles as the state: above zero means a
 * child still to be reaped. Shell commands that fail are reported as non-fatal test failures, so
 * callers go on after them.
 */
#include "Tests/Platform/Player/PlayerProcessSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace
{
// The command goes through the shell. Callers put paths in single quotes, so spaces are fine but a
// path must not hold a single quote itself.
void Run(const std::string& command)
{
    if (system(command.c_str()) != 0)
        ADD_FAILURE() << "failed: " << command;
}

// Seconds on the monotonic clock, so deadlines made from it do not move when the system time is
// set.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

// A file that does not exist yet reads as an empty string, which lets the polling loops start
// before the player has created its log.
std::string ReadPlayerFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ReadAllFilesBelow(const std::string& folder)
{
    std::string all;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives the end iterator instead of an
    // exception, so the result is empty. The order of the files is whatever the file system gives.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            all += ReadPlayerFile(entry.path().string());
    return all;
}

std::string EndOfOutputFirst(const std::string& output, int lines)
{
    size_t start = output.size();
    // A final newline does not start a line of its own.
    if (start > 0 && output[start - 1] == '\n')
        --start;
    // Walks back until the given number of newlines has been passed. For "a\nb\nc\n" and 2 lines,
    // start goes from 6 to 5 past the final newline, then stops on the newline at 1; the step
    // forward below makes it 2, and the tail is "b\nc\n". Output with fewer lines runs down to 0
    // and is taken whole.
    for (int seen = 0; start > 0 && seen < lines;)
    {
        --start;
        if (output[start] == '\n')
            ++seen;
    }
    if (start > 0)
        ++start;
    return "--- the player's last lines ---\n" + output.substr(start) + "\n--- the player's whole output ---\n" + output;
}

std::vector<std::string> UnexplainedFaultLines(const std::string& output)
{
    // Matches parts of words too, so "failed" and "errors" count as faults. Both patterns are
    // static because compiling a regex is slow.
    static const std::regex fault("fail|error|exception|warning|assert|out of bounds|could not|cannot|not found|missing|refused|denied|"
                                  "crash|abort|invalid",
                                  std::regex::icase);
    // "expected" as a word of its own, so that "unexpected" is not taken for it;
    // a download's "error none" names no error, and the GL report's extension
    // list is names ("GL_KHR_no_error").
    static const std::regex explained("\\bexpected\\b|error none|\\(this message is harmless\\)|^    Extensions: ", std::regex::icase);
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        // Each line is judged alone: an explanation on a neighbouring line does not excuse it.
        if (std::regex_search(line, fault) && !std::regex_search(line, explained))
            lines.push_back(line);
    }
    return lines;
}

namespace
{
// waitpid through interruptions: true once the child has ended.
bool WaitForChild(pid_t pid, int& status, bool block)
{
    pid_t result;
    // Without blocking, waitpid returns 0 while the child still runs, which compares unequal to
    // the pid and so gives false, as an error does.
    do
        result = waitpid(pid, &status, block ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);
    return result == pid;
}

// posix_spawn, tried again while the exec meets ETXTBSY: the writer closes the
// file soon, so the bound only guards against one that never does.
int SpawnWhenNotBusy(pid_t& pid, const std::string& path, const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attributes,
                     char* const* argv, char* const* environment = environ)
{
    const double deadline = Now() + 60.0;
    for (;;)
    {
        // posix_spawn returns the error number itself and leaves errno out of it. It does not
        // search PATH, so the path must name the file.
        const int result = posix_spawn(&pid, path.c_str(), actions, attributes, argv, environment);
        if (result != ETXTBSY || Now() > deadline)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
}

int RunBuildTool(const std::vector<std::string>& arguments, const std::string& errorsPath)
{
    if (arguments.empty())
        return -1;
    // argv needs writable strings, so the arguments are copied. The pointers stay good only as
    // long as storage is neither resized nor destroyed before the spawn.
    std::vector<std::string> storage(arguments);
    std::vector<char*> argv;
    for (std::string& argument : storage)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!errorsPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = SpawnWhenNotBusy(pid, storage[0], &actions, nullptr, argv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        ADD_FAILURE() << "cannot run " << storage[0] << ": " << strerror(spawned);
        return -1;
    }
    int status = 0;
    // The conditional applies to the whole && expression: a tool that exits with 3 gives 3, one
    // killed by a signal gives -1.
    return WaitForChild(pid, status, true) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#ifdef VEZOD_BUILD_DEMO
int RunDemoBuilder(const std::string& description, const std::string& dataFolder, const std::string& errorsPath)
{
    return RunBuildTool({VEZOD_BUILD_DEMO, description, dataFolder}, errorsPath);
}
#endif

PlayerBundle::PlayerBundle(const std::string& name)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/player-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer
    // and not the string's own constant data.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    m_Root = mkdtemp(buffer.data()) != nullptr ? buffer.data() : "";
    m_Bundle = m_Root + "/" + name + ".app";
    MakeFolder(m_Bundle + "/Contents/MacOS");
    std::string executable = m_Bundle + "/Contents/MacOS/vezod-player";
    // A hard link when the build folder is on the same file system, else a copy.
    if (link(VEZOD_PLAYER_EXECUTABLE, executable.c_str()) != 0)
        Run("cp '" + std::string(VEZOD_PLAYER_EXECUTABLE) + "' '" + executable + "'");
}

PlayerBundle::~PlayerBundle()
{
    // An empty root means that mkdtemp failed, so there is no folder to remove.
    if (!m_Root.empty())
        Run("rm -rf '" + m_Root + "'");
}

void PlayerBundle::AddDemoData(const std::string& folder, bool asShipped) const
{
    MakeFolder(folder);
    Run("cp -R '" + std::string(VEZOD_DEMO_DATA_DIR) + "/.' '" + folder + "/'");
    // As shipped, the built-in resources file beside the data folder comes too:
    // the render settings find their default spot-light cookie in it.
    if (asShipped)
        Run("cp '" + std::string(VEZOD_DEMO_DATA_DIR) + "/../vezod default resources' '" + folder + "/../'");
#ifdef VEZOD_ENDLESS_SCRIPTS
    if (!asShipped)
        UseScriptAssembly(folder, VEZOD_ENDLESS_SCRIPTS);
#endif
}

void PlayerBundle::UseScriptAssembly(const std::string& folder, const std::string& assembly) const
{
    // The stand-in has no symbols of its own: the demo's would not match it.
    Run("rm -f '" + folder + "/Managed/Assembly-CSharp.dll.mdb'");
    Run("cp '" + assembly + "' '" + folder + "/Managed/Assembly-CSharp.dll'");
}

void PlayerBundle::WriteFile(const std::string& path, const std::string& bytes) const
{
    // The path must contain a slash: the text before the last one is the folder to create.
    MakeFolder(path.substr(0, path.rfind('/')));
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a player can be started on it.
    std::ofstream(path, std::ios::binary) << bytes;
}

void PlayerBundle::MakeFolder(const std::string& path) const
{
    Run("mkdir -p '" + path + "'");
}

PlayerProcess::PlayerProcess(const PlayerBundle& bundle, const std::vector<std::string>& arguments, const std::vector<int>& ignoredSignals)
{
    // Counts runs over the whole test process, so two players of one bundle get different console
    // files and state folders.
    static int s_Runs = 0;
    const std::string run = std::to_string(++s_Runs);
    m_OutputPath = bundle.Root() + "/console-" + run + ".txt";
    m_StateHome = bundle.Root() + "/state-" + run;
    m_LogPath = m_StateHome + "/Vezod/Player.log";
    std::vector<std::string> environmentStorage;
    // An inherited XDG_STATE_HOME is left out before the run's own is added, since with two
    // entries a lookup could find the inherited one. 15 is the length of the compared prefix with
    // its equals sign.
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (strncmp(*variable, "XDG_STATE_HOME=", 15) != 0)
            environmentStorage.push_back(*variable);
    environmentStorage.push_back("XDG_STATE_HOME=" + m_StateHome);
    std::vector<char*> environment;
    for (std::string& variable : environmentStorage)
        environment.push_back(&variable[0]);
    environment.push_back(nullptr);
    std::string executable = bundle.Path() + "/Contents/MacOS/vezod-player";
    std::vector<std::string> argvStorage(1, executable);
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStorage)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open above: standard error then shares that file's offset, and the two
    // streams do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // A signal ignored at the exec stays ignored in the child; every other one
    // of the three starts with its default handling, however the tests were started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGQUIT})
        if (std::find(ignoredSignals.begin(), ignoredSignals.end(), signal) == ignoredSignals.end())
            sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the spawn ignores the set of signals given above. With SIGQUIT as the only
    // ignored signal, the set holds SIGINT and SIGTERM, and SIGQUIT keeps the disposition
    // inherited from this process.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    static std::mutex s_SpawnMutex;
    // Signal dispositions belong to the whole process. Without the lock, a second constructor
    // could save the first one's SIG_IGN as the previous handling and restore that for good.
    std::lock_guard<std::mutex> lock(s_SpawnMutex);
    std::vector<struct sigaction> previous(ignoredSignals.size());
    for (size_t i = 0; i < ignoredSignals.size(); ++i)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(ignoredSignals[i], &ignore, &previous[i]);
    }
    pid_t pid = -1;
    if (SpawnWhenNotBusy(pid, executable, &actions, &attributes, argv.data(), environment.data()) == 0)
        m_Pid = pid;
    // Restored whether or not the spawn worked. After a failed spawn m_Pid stays -1, which is what
    // Started reports.
    for (size_t i = 0; i < ignoredSignals.size(); ++i)
        sigaction(ignoredSignals[i], &previous[i], nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

PlayerProcess::~PlayerProcess()
{
    if (m_Pid > 0)
    {
        // A player that is still running is killed, then reaped with a blocking wait so that no
        // zombie is left and nothing writes to the bundle's folder afterwards.
        kill(m_Pid, SIGKILL);
        Reap(true);
    }
}

bool PlayerProcess::Reap(bool block)
{
    // Call only with m_Pid above 0: waitpid takes -1 to mean any child of the process.
    int status = 0;
    if (!WaitForChild(m_Pid, status, block))
        return false;
    // Cleared at once because the system may reuse a reaped pid, and a later kill would then hit
    // another process. Only one of the two results below changes: after SIGKILL the exit code
    // stays -1 and the signal is 9.
    m_Pid = -1;
    if (WIFEXITED(status))
        m_ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        m_TermSignal = WTERMSIG(status);
    return true;
}

bool PlayerProcess::WaitForText(const std::string& path, const std::string& text, double timeoutSeconds)
{
    return WaitFor([&path] { return ReadPlayerFile(path); }, text, timeoutSeconds);
}

bool PlayerProcess::WaitFor(const std::function<std::string()>& read, const std::string& text, double timeoutSeconds)
{
    double deadline = Now() + timeoutSeconds;
    for (;;)
    {
        if (read().find(text) != std::string::npos)
            return true;
        // The text is read once more after the child is seen to have ended, since it may have
        // written it between the read above and its exit. The pid check comes first so that Reap
        // is not called without a child.
        if (m_Pid <= 0 || Reap(false) || Now() > deadline)
            return read().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PlayerProcess::Signal(int signal) const
{
    if (m_Pid > 0)
        kill(m_Pid, signal);
}

bool PlayerProcess::WaitForExit(double timeoutSeconds)
{
    if (m_Pid <= 0)
        return true;
    // A process file descriptor becomes readable when the child ends.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_Pid, 0));
    if (pidfd >= 0)
    {
        pollfd wait = {pidfd, POLLIN, 0};
        int ready;
        do
            ready = poll(&wait, 1, static_cast<int>(timeoutSeconds * 1000));
        while (ready < 0 && errno == EINTR);
        close(pidfd);
        // A readable descriptor means the child has ended, so the blocking reap returns promptly
        // and fills in the exit code.
        if (ready > 0)
            return Reap(true);
    }
    else
    {
        // Where the system gives no such descriptor, the child is polled instead.
        double deadline = Now() + timeoutSeconds;
        while (Now() < deadline)
        {
            if (Reap(false))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Catches a child that ended just at the timeout. After a false return the player is still
    // running and can be waited for again; the destructor is what kills it.
    if (m_Pid > 0 && Reap(false))
        return true;
    return false;
}

bool PlayerProcess::WaitForOutput(const std::string& text, double timeoutSeconds)
{
    return WaitFor([this] { return Output(); }, text, timeoutSeconds);
}

std::string PlayerProcess::Terminal() const
{
    return ReadPlayerFile(m_OutputPath);
}

std::string PlayerProcess::Log() const
{
    return ReadPlayerFile(m_LogPath);
}

const DemoPictureRun& SharedDemoPictureRun()
{
    // Constructed before the run and therefore destroyed after it, when the test process exits.
    // The run's data folder stays readable for the tests until then.
    static PlayerBundle bundle("DemoPictures");
    static const DemoPictureRun run = [] {
        DemoPictureRun started;
        started.data = bundle.Path() + "/Contents/Resources/Data";
        bundle.AddDemoData(started.data, true);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("VEZOD_DEMO_SCREENSHOT", "shot.png", 1);
        // The constructor copies the environment for the child, so both variables can be unset
        // right after it and later players do not inherit them.
        PlayerProcess player(bundle, DemoPictureScreen());
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("VEZOD_DEMO_SCREENSHOT");
        if (!player.Started())
        {
            started.failure = "the shared demo picture run did not start";
            return started;
        }
        const bool ended = player.WaitForExit(kPlayerRunTimeout);
        // Copied while the player object exists. If the wait timed out, the player is killed when
        // the lambda returns, and the failure text carries the output up to this point.
        started.output = player.Output();
        if (!ended)
            started.failure = "the shared demo picture run did not end within " + std::to_string(int(kPlayerRunTimeout)) + " s:\n" + started.output;
        else if (player.ExitCode() != 0)
            started.failure = "the shared demo picture run exited with " + std::to_string(player.ExitCode()) + " (signal " +
                              std::to_string(player.TermSignal()) + "):\n" + EndOfOutputFirst(started.output);
        return started;
    }();
    return run;
}
