/*
 * Runs a Python helper script as a child process for as long as the object lives, and fetches
 * pages from it over the loopback interface. The constructor connects the script's input and
 * output to pipes and waits for the line that announces its URL and port. If any step fails, those
 * members are left as they were. The input pipe stays open until the destructor closes it, and Get
 * needs the announced port.
 */
#include "Tests/Support/LoopbackServices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

extern char** environ;

LoopbackServices::LoopbackServices()
{
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on descriptors 0 and 1 survive the exec, while the pipe's own descriptors are
    // closed by O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const std::string script = VEZOD_LOOPBACK_SERVICES_SCRIPT;
    // With -u Python does not buffer its output, so the announcement arrives at once.
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-u"), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; holding the output's write end would hide the end of file
    // when the script exits early.
    close(input[0]);
    close(output[1]);
    m_Input = input[1];
    if (spawned != 0)
    {
        close(output[0]);
        return;
    }
    m_Pid = pid;
    // Its first line names the address.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd readable = {output[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, size_t(got));
    }
    close(output[0]);
    std::smatch match;
    // The pattern needs the line break, so a half-received line is not taken for a shorter port
    // number.
    if (std::regex_search(line, match, std::regex("^listening (http://127\\.0\\.0\\.1:([0-9]+))\n")))
    {
        m_Url = match[1];
        m_Port = std::atoi(match[2].str().c_str());
    }
}

LoopbackServices::~LoopbackServices()
{
    if (m_Input >= 0)
        close(m_Input);
    if (m_Pid <= 0)
        return;
    // Closing the pipe gives the script an end of file on its input. It then has about six
    // seconds, 600 waits of 10 ms, to exit before it is killed; the waitpid calls also reap it.
    for (int i = 0; i < 600; ++i)
    {
        if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, nullptr, 0);
}

// Returns the body alone, without looking at the status line. A failed connection or a reply
// without a blank line gives an empty string, the same as an empty body.
std::string LoopbackServices::Get(const std::string& path) const
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string();
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(m_Port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, request.data(), request.size()) == ssize_t(request.size()))
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < deadline)
            {
                pollfd readable = {fd, POLLIN, 0};
                if (poll(&readable, 1, 100) <= 0)
                    continue;
                char buffer[4096];
                const ssize_t got = read(fd, buffer, sizeof buffer);
                // The end of the reply is the server closing the connection; no content length is
                // read.
                if (got <= 0)
                    break;
                reply.append(buffer, size_t(got));
            }
        }
    }
    close(fd);
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}
