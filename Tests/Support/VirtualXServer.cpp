#include "Tests/Support/VirtualXServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace
{
std::string SocketOf(int display)
{
    return "/tmp/.X11-unix/X" + std::to_string(display);
}

std::string LockOf(int display)
{
    return "/tmp/.X" + std::to_string(display) + "-lock";
}

// The process the display's lock file names (the server writes its process ID
// there as text), or -1.
pid_t LockHolder(int display)
{
    std::ifstream lock(LockOf(display));
    long pid = -1;
    if (!(lock >> pid))
        return -1;
    return static_cast<pid_t>(pid);
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Bounds, not waits: a server answers as soon as it can, which on a loaded
// machine (an X server with a dummy driver, beside a parallel build) takes a
// while.
constexpr int kStartSeconds = 60;
constexpr int kStopSeconds = 30;
}  // namespace

VirtualXServer::VirtualXServer(const std::vector<std::string>& arguments) : VirtualXServer("Xvfb", arguments)
{
}

VirtualXServer::VirtualXServer(const std::string& program, const std::vector<std::string>& arguments)
{
    // A number of this process's own, moved past any display whose socket or
    // lock file is there already (another server, or one left by a crash).
    // Two test processes can still pick one free number at the same moment:
    // only one server takes the display's lock, and the other one exits. The
    // socket alone would let the loser connect to the winner's server and lose
    // its connection when that test stops its server, so a server counts as
    // ours only once the lock names its process; when ours exits, the next
    // number is tried.
    m_DisplayNumber = 90 + static_cast<int>(getpid() % 500);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    for (int attempt = 0; attempt < 16 && std::chrono::steady_clock::now() < end; ++attempt, ++m_DisplayNumber)
    {
        while (Exists(SocketOf(m_DisplayNumber)) || Exists(LockOf(m_DisplayNumber)))
            ++m_DisplayNumber;
        if (!Spawn(program, arguments))
            return;
        while (std::chrono::steady_clock::now() < end)
        {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                m_Error = program + " ended before it accepted connections on " + DisplayName();
                break;
            }
            if (Exists(SocketOf(m_DisplayNumber)) && LockHolder(m_DisplayNumber) == m_Pid)
            {
                m_Started = true;
                m_Error.clear();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_Pid > 0)
        {
            m_Error = program + " did not accept connections on " + DisplayName() + " within " + std::to_string(kStartSeconds) + " s";
            return;
        }
    }
}

bool VirtualXServer::Spawn(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> args = {program, DisplayName()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    args.insert(args.end(), {"-nolisten", "tcp"});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server keeps none of the test's descriptors: a pipe a parent process
    // reads to its end (a death test's) would otherwise never close.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const int spawned = posix_spawnp(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        m_Pid = -1;
        m_Error = program + " could not be started (is it installed?)";
        return false;
    }
    return true;
}

VirtualXServer::~VirtualXServer()
{
    if (m_Pid <= 0)
        return;
    // A server that does not end on SIGTERM (one stuck on a client) must not
    // hang the test binary at its end: it is killed after the bound.
    kill(m_Pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStopSeconds);
    for (;;)
    {
        pid_t waited = waitpid(m_Pid, nullptr, WNOHANG);
        if (waited == m_Pid || (waited < 0 && errno != EINTR))
            return;
        if (std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_Pid, SIGKILL);
    while (waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}
