#include "Tests/Support/VirtualXServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace
{
std::string SocketOf(int display)
{
    return "/tmp/.X11-unix/X" + std::to_string(display);
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
}  // namespace

VirtualXServer::VirtualXServer(const std::vector<std::string>& arguments) : VirtualXServer("Xvfb", arguments)
{
}

VirtualXServer::VirtualXServer(const std::string& program, const std::vector<std::string>& arguments)
{
    // A number of this process's own, moved past any display whose socket or
    // lock file is there already (another server, or one left by a crash).
    m_DisplayNumber = 90 + static_cast<int>(getpid() % 500);
    while (Exists(SocketOf(m_DisplayNumber)) || Exists("/tmp/.X" + std::to_string(m_DisplayNumber) + "-lock"))
        ++m_DisplayNumber;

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
        return;
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
        {
            m_Pid = -1;
            m_Error = program + " ended before it accepted connections on " + DisplayName();
            return;
        }
        if (Exists(SocketOf(m_DisplayNumber)))
        {
            m_Started = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_Error = program + " did not accept connections on " + DisplayName() + " within 20 s";
}

VirtualXServer::~VirtualXServer()
{
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
    }
}
