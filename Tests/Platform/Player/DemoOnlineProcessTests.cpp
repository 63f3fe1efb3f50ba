// The demo's online parts as Tools/run-player.sh runs them: the loopback
// services (Tools/LoopbackServices, a collector and a game service on
// 127.0.0.1) named to the player in VEZOD_DEMO_ONLINE_SERVICES and
// VEZOD_GAME_SERVICE_URL. The demo's cloud service posts its session events
// to the collector, and Game Center talks to the game service.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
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
#include <string>
#include <thread>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"

extern char** environ;

namespace demoonlinetest
{
// The loopback services in a process of their own; they stop when their
// standard input closes.
class LoopbackServices
{
public:
    LoopbackServices()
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
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        const std::string script = VEZOD_LOOPBACK_SERVICES_SCRIPT;
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-u"), const_cast<char*>(script.c_str()), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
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
        if (std::regex_search(line, match, std::regex("^listening (http://127\\.0\\.0\\.1:([0-9]+))\n")))
        {
            m_Url = match[1];
            m_Port = std::atoi(match[2].str().c_str());
        }
    }
    ~LoopbackServices()
    {
        if (m_Input >= 0)
            close(m_Input);
        if (m_Pid <= 0)
            return;
        for (int i = 0; i < 600; ++i)
        {
            if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
    }
    const std::string& Url() const { return m_Url; }

    // The body of a GET, or "" (HTTP/1.0: the server closes after answering).
    std::string Get(const std::string& path) const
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

private:
    int m_Pid = -1;
    int m_Input = -1;
    int m_Port = 0;
    std::string m_Url;
};

// The folders below one, or none when it cannot be read.
std::vector<std::string> SubFolders(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_type == DT_DIR && std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The folders of the name anywhere below the folder.
std::vector<std::string> FindFolders(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& sub : SubFolders(folder))
    {
        const std::string path = folder + "/" + sub;
        if (sub == name)
            found.push_back(path);
        for (const std::string& deeper : FindFolders(path, name))
            found.push_back(deeper);
    }
    return found;
}

// The frame a "Demo: online: Game Center ..." line names, or -1.
int FrameOf(const std::string& output, const std::string& start)
{
    const size_t at = output.find("Demo: online: Game Center " + start);
    if (at == std::string::npos)
        return -1;
    const size_t end = output.find('\n', at);
    std::smatch match;
    const std::string line = output.substr(at, end - at);
    return std::regex_search(line, match, std::regex(", frame ([0-9]+)$")) ? std::atoi(match[1].str().c_str()) : -1;
}

TEST(DemoOnlineProcess, TheDemoPostsItsSessionEventsAndTalksToTheGameService)
{
    LoopbackServices services;
    ASSERT_FALSE(services.Url().empty()) << "the loopback services did not start";
    PlayerBundle bundle("DemoOnline");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    // The bundle's identifier names the player's persistent data folder.
    const std::string info = ReadPlayerFile(std::string(VEZOD_DEMO_DATA_DIR) + "/../../Info.plist");
    ASSERT_FALSE(info.empty()) << "the build writes the demo bundle's Info.plist";
    bundle.WriteFile(bundle.Path() + "/Contents/Info.plist", info);
    // The player's persistent data (the cloud service's folders) in the test's
    // own folders: the data root, and the cache root where an older player
    // kept it (used while it holds the application's folder).
    const std::string dataHome = bundle.Root() + "/data-home", cacheHome = bundle.Root() + "/cache-home";
    bundle.MakeFolder(dataHome);
    bundle.MakeFolder(cacheHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    setenv("VEZOD_DEMO_ONLINE_SERVICES", services.Url().c_str(), 1);
    setenv("VEZOD_GAME_SERVICE_URL", services.Url().c_str(), 1);
    PlayerProcess player(bundle, {"-batchmode"});
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("VEZOD_DEMO_ONLINE_SERVICES");
    unsetenv("VEZOD_GAME_SERVICE_URL");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    const std::string output = player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(output);
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(output);
    EXPECT_NE(output.find("Lifecycle: quitting\n"), std::string::npos) << EndOfOutputFirst(output);

    // The cloud service: two blocks, as the collector received them.
    EXPECT_NE(output.find("Demo: online: queued 3 session events for " + services.Url() + "/collect: True\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Demo: online: the collector answered 2 posts with status 200: True, 3 events, every block id the hash of its "
                          "body: True; the archive folders are removed\n"),
              std::string::npos)
        << output;
    const std::string received = services.Get("/received");
    for (const char* body : {"{\\\"header\\\":{\\\"demo\\\":\\\"vezod\\\"},\\\"events\\\":[{\\\"step\\\":1},{\\\"step\\\":2}]}",
                             "{\\\"header\\\":{\\\"demo\\\":\\\"vezod\\\"},\\\"events\\\":[{\\\"step\\\":3}]}"})
        EXPECT_NE(received.find(std::string("\"body\": \"") + body + "\""), std::string::npos) << body << "\n" << received;
    // Posted blocks leave no archive folder behind: the service's folder of
    // archives, wherever the player keeps its persistent data, is empty.
    const std::vector<std::string> archives = FindFolders(dataHome, "ArchivedEvents");
    ASSERT_EQ(archives.size(), 1u) << dataHome;
    EXPECT_NE(archives[0].find("/Vezod/vezod-demo/Analytics/ArchivedEvents"), std::string::npos) << archives[0];
    EXPECT_EQ(SubFolders(archives[0]), std::vector<std::string>()) << archives[0];

    // The players' photos, decoded from the game service's PNG files; Cy's is
    // not a PNG and gives the empty image.
    EXPECT_NE(output.find("Demo: online: Game Center photos: Ada 8 x 6, Bo 5 x 4, Cy 76 x 76\n"), std::string::npos) << output;

    // Game Center: each answer on a frame of its own, in the order asked; the
    // three asked at once come one a frame.
    const char* const answers[] = {"signed in True as Ada (G:1)",           "friends True: Bo, Cy",
                                   "achievement first_steps at 50%: True",  "achievement first_steps at 40%: False",
                                   "score 1200 on high_scores: True",       "leaderboard no_such_board: False"};
    int previous = -1;
    std::vector<int> frames;
    for (const char* answer : answers)
    {
        const int frame = FrameOf(output, answer);
        ASSERT_GE(frame, 0) << answer << "\n" << output;
        EXPECT_GT(frame, previous) << answer;
        previous = frame;
        frames.push_back(frame);
    }
    EXPECT_EQ(frames[4], frames[3] + 1);
    EXPECT_EQ(frames[5], frames[4] + 1);
}
}  // namespace demoonlinetest
