// The relay server as its users run it: the vezod-vnet-relay command in a
// process of its own (on 127.0.0.1, ::1 and ::), transport hosts registering
// networks and joining them through it, and the lines it prints for each.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Transport/NetLibraryManager.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Transport/HostFixture.h"

// Spawns the relay command as a child process and checks two views of each step against one
// another: the line the child prints and the event the transport host receives.
// RelayCommandProcess owns the child and the read end of its output pipe, and RelayCommandUntil
// polls hosts whose events arrive from the library's own thread. A test first waits for the
// printed port, then registers or connects hosts with it, and last stops the child and looks at
// its exit status. Output is consumed as it is searched, so lines have to be awaited in the order
// the command prints them.
extern char** environ;

namespace
{
using RelayCommandClock = std::chrono::steady_clock;
using VnetDriver::EventType;
using VnetDriver::HostHandle;

// The command with its output (stdout and stderr) on a pipe the test reads
// line by line.
class RelayCommandProcess
{
public:
    // A failure leaves m_Pid or m_Output at -1 instead of throwing, so a test asserts Started()
    // before anything else.
    explicit RelayCommandProcess(const std::vector<std::string>& arguments)
    {
        int ends[2];
        // Close-on-exec keeps the two original descriptors out of the child; the copies that
        // adddup2 makes below do not carry the flag and stay open there.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> words = {VEZOD_VNET_RELAY_COMMAND};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers go straight into the strings, so words must be complete by now: a later
        // insertion could reallocate it and leave argv dangling.
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its own write end, otherwise read() would never report the end of
        // the output after the child has exited.
        close(ends[1]);
        m_Output = ends[0];
    }
    ~RelayCommandProcess()
    {
        // Reached with a live child when an assertion leaves a test early. SIGKILL cannot be
        // ignored, so the blocking waitpid ends, and it also clears the zombie.
        if (m_Pid > 0 && !m_Reaped)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Output >= 0)
            close(m_Output);
    }
    // A copy would close the same descriptor and kill the same child a second time.
    RelayCommandProcess(const RelayCommandProcess&) = delete;
    RelayCommandProcess& operator=(const RelayCommandProcess&) = delete;

    bool Started() const { return m_Pid > 0 && m_Output >= 0; }
    // The first line not read yet that holds `part`, within 20 s; empty when
    // none came (or the command ended).
    std::string AwaitLine(const std::string& part)
    {
        // One deadline covers the whole call, so a stream of lines that do not match cannot extend
        // the wait.
        const auto deadline = RelayCommandClock::now() + std::chrono::seconds(20);
        for (;;)
        {
            // Complete lines already buffered are searched before the pipe is read again, since
            // one read may bring several. Lines passed over on the way are dropped from m_Pending
            // and cannot be found by a later call; they remain only in m_Seen. A last piece
            // without a newline is not returned.
            for (size_t end; (end = m_Pending.find('\n')) != std::string::npos;)
            {
                const std::string line = m_Pending.substr(0, end);
                m_Pending.erase(0, end + 1);
                m_Seen += line + "\n";
                if (line.find(part) != std::string::npos)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RelayCommandClock::now()).count();
            if (left <= 0)
                return "";
            pollfd readable = {m_Output, POLLIN, 0};
            // A time-out or an interrupted poll goes round again, and the deadline check above
            // decides whether to give up.
            if (poll(&readable, 1, int(left)) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = read(m_Output, buffer, sizeof(buffer));
            // 0 is the end of the output, once every write end is closed. This is why a search
            // after the command's exit returns at once instead of after 20 s.
            if (got <= 0)
                return "";
            m_Pending.append(buffer, size_t(got));
        }
    }
    // Sends the signal and waits (at most 20 s) for the exit; its status, or -1.
    int Stop(int signal)
    {
        // Once the child is reaped its process ID may belong to another process, so no signal is
        // sent then.
        if (m_Pid > 0 && !m_Reaped)
            kill(m_Pid, signal);
        return WaitForExit();
    }
    // Does not read the pipe while it waits, so the command's unread output has to fit in the
    // pipe's buffer or the child would block on writing. Output left there can still be read by
    // AwaitLine afterwards.
    int WaitForExit()
    {
        if (m_Pid <= 0)
            return -1;
        const auto deadline = RelayCommandClock::now() + std::chrono::seconds(20);
        while (!m_Reaped && RelayCommandClock::now() < deadline)
        {
            int status = 0;
            // WNOHANG makes waitpid return 0 while the child still runs, which lets the loop keep
            // its own deadline.
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Reaped = true;
                // A death by signal becomes 128 plus its number, as shells report it: an unhandled
                // SIGTERM (15) gives 143, which a test expecting 0 tells apart from an orderly
                // stop.
                m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_Reaped ? m_Status : -1;
    }
    // What the command printed so far, for a failure's message.
    const std::string& Seen() const { return m_Seen; }
    // The port of its "listening on" line, or 0.
    uint16_t AwaitPort(const std::string& address = "127.0.0.1")
    {
        const std::string prefix = "vezod-vnet-relay: listening on " + address + ":";
        const std::string line = AwaitLine(prefix);
        // The line must begin with the prefix, not just hold it. An empty line from a failed wait
        // does not, and gives 0 without reaching stoi, which would throw.
        return line.rfind(prefix, 0) == 0 ? uint16_t(std::stoi(line.substr(prefix.size()))) : 0;
    }

private:
    pid_t m_Pid = -1;
    int m_Output = -1;
    // Set once waitpid has collected the child; from then on m_Pid is neither signalled nor waited
    // for, and m_Status holds the result.
    bool m_Reaped = false;
    int m_Status = -1;
    // Bytes read from the pipe but not yet searched, possibly ending in the middle of a line.
    std::string m_Pending;
    std::string m_Seen;
};

// Runs `step` (a reactor pass happens on the library's own thread) until it
// says done, for at most 20 s.
bool RelayCommandUntil(const std::function<bool()>& step)
{
    const auto deadline = RelayCommandClock::now() + std::chrono::seconds(20);
    while (RelayCommandClock::now() < deadline)
    {
        if (step())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string Loopback(uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// One reliable channel, the channel 0 the tests send on. The keep-alive interval is a parameter so
// that a test can make a host fall silent.
VNETHostTopology RelayCommandTopology(uint32_t keepAliveMs = 5000)
{
    VNETConnectionConfig config;
    config.RelayConnectTimeout = 100;
    config.RelayKeepAliveTimeout = keepAliveMs;
    return VnetDriver::MakeTopology({VNET::Reliable}, 2, config);
}
}  // namespace

// A host registers, a second host wanting the same network and a peer of an
// unknown network are refused, a peer joins, messages go both ways through the
// relay, the host leaves, and the command stops on SIGTERM with its counts.
TEST(RelayCommand, RegistersForwardsAndPrintsWhatHappens)
{
    RelayCommandProcess command({});
    ASSERT_TRUE(command.Started());
    const uint16_t relayPort = command.AwaitPort();
    ASSERT_NE(relayPort, 0) << command.Seen();

    // A datagram no host sends: counted, not answered, not printed.
    {
        const int raw = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(relayPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const uint8_t garbage[] = {0x00, 0x07, 0x05, 0x01, 0x02, 0x03};
        // This proves only that the datagram left. That the relay counted it shows at the end, in
        // the refused total of its last line.
        ASSERT_EQ(sendto(raw, garbage, sizeof(garbage), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), ssize_t(sizeof(garbage)));
        close(raw);
    }

    VNETGlobalProfile profile;
    VNET::NetLibraryManager library(profile);
    const VNETHostTopology topology = RelayCommandTopology();
    // Declared after the library, so the hosts are destroyed before it.
    HostHandle host(library, topology), rival(library, topology), peer(library, topology), stranger(library, topology);

    // 0xFEED is the 65261 that the command prints in decimal; 0xDEAD further down is 57005.
    host.RegisterAtRelay(relayPort, 0xFEED, 1, 1);
    ASSERT_EQ(host.LastError(), VNET::kErrNone);
    EXPECT_NE(command.AwaitLine("network 65261 registered by " + Loopback(host.Port()) + " as relay ID 1"), "") << command.Seen();
    ASSERT_TRUE(RelayCommandUntil([&] { return host.PopRelay() == EventType::kConnect; }));

    rival.RegisterAtRelay(relayPort, 0xFEED, 2, 1);
    EXPECT_NE(command.AwaitLine("refused " + Loopback(rival.Port()) +
                                " (connection 0) for network 65261: the network already has a host (error 1)"),
              "")
        << command.Seen();
    EXPECT_TRUE(RelayCommandUntil([&] { return rival.PopRelay() == EventType::kDisconnect; }));

    const uint16_t lost = stranger.ConnectThroughRelay(relayPort, 0xDEAD, 3, 1);
    // The local connection ID is handed out before the relay has answered, so it is not 0 even for
    // a network that does not exist. The refusal comes later, as a disconnect event.
    ASSERT_NE(lost, 0);
    EXPECT_NE(command.AwaitLine("refused " + Loopback(stranger.Port()) + " (connection " + std::to_string(lost) +
                                ") for network 57005: no host has registered the network (error 2)"),
              "")
        << command.Seen();
    EXPECT_TRUE(RelayCommandUntil([&] { return stranger.Pop().type == EventType::kDisconnect; }));

    const uint16_t slot = peer.ConnectThroughRelay(relayPort, 0xFEED, 4, 2);
    ASSERT_NE(slot, 0);
    EXPECT_NE(command.AwaitLine(Loopback(peer.Port()) + " (connection " + std::to_string(slot) +
                                ") joined network 65261 as relay ID 2, its host relay ID 1"),
              "")
        << command.Seen();
    // 0 stands for no connection yet. The host has its own ID for the peer, separate from the
    // peer's slot, and needs it to answer.
    uint16_t hostSide = 0;
    bool peerUp = false;
    ASSERT_TRUE(RelayCommandUntil([&] {
        const VnetDriver::Event fromHost = host.Pop();
        if (fromHost.type == EventType::kConnect)
            hostSide = fromHost.connection;
        // The short circuit stops popping the peer's queue once its connect event has been seen,
        // so later events stay there for the steps below.
        peerUp = peerUp || peer.Pop().type == EventType::kConnect;
        return hostSide != 0 && peerUp;
    }));

    const uint8_t ask[] = {1, 2, 3};
    const uint8_t answer[] = {9, 8};
    ASSERT_TRUE(peer.Send(slot, 0, ask, sizeof(ask)));
    VnetDriver::Event received;
    // The assignment inside the condition keeps the event that ended the wait, so its bytes and
    // connection can be checked afterwards.
    ASSERT_TRUE(RelayCommandUntil([&] { return (received = host.Pop()).type == EventType::kData; }));
    EXPECT_EQ(received.bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(received.connection, hostSide);
    ASSERT_TRUE(host.Send(hostSide, 0, answer, sizeof(answer)));
    ASSERT_TRUE(RelayCommandUntil([&] { return (received = peer.Pop()).type == EventType::kData; }));
    EXPECT_EQ(received.bytes, (std::vector<uint8_t>{9, 8}));

    host.LeaveRelay();
    EXPECT_NE(command.AwaitLine("relay ID 1 (" + Loopback(host.Port()) + ") left network 65261, closing it"), "") << command.Seen();
    EXPECT_TRUE(RelayCommandUntil([&] { return host.PopRelay() == EventType::kDisconnect; }));

    EXPECT_EQ(command.Stop(SIGTERM), 0) << command.Seen();
    const std::string prefix = "vezod-vnet-relay: stopped: forwarded ";
    // The child is gone, but what it wrote before exiting is still in the pipe.
    const std::string stopped = command.AwaitLine(prefix);
    ASSERT_EQ(stopped.rfind(prefix, 0), 0u) << command.Seen();
    unsigned long long forwarded = 0, refused = 0;
    // Both numbers must be converted. Skipping prefix.size() characters is valid because the line
    // was just shown to start with the prefix.
    ASSERT_EQ(std::sscanf(stopped.c_str() + prefix.size(), "%llu datagrams, refused %llu", &forwarded, &refused), 2) << stopped;
    EXPECT_GE(forwarded, 4u);  // the connection request, its answer and the two messages at least
    EXPECT_GE(refused, 1u);    // the garbage
}

// A host that sends no keep-alive within the relay's idle time-out is dropped,
// told so, and hears it as the end of its registration; the network is free
// for a new host.
TEST(RelayCommand, DropsASilentHostAndTellsIt)
{
    RelayCommandProcess command({"--idle-timeout", "1000"});
    ASSERT_TRUE(command.Started());
    const uint16_t relayPort = command.AwaitPort();
    ASSERT_NE(relayPort, 0) << command.Seen();

    VNETGlobalProfile profile;
    VNET::NetLibraryManager library(profile);
    // A keep-alive every 600000 ms against an idle time-out of 1000 ms: the relay hears nothing
    // more from the silent host long before its next one is due.
    HostHandle silent(library, RelayCommandTopology(600000)), next(library, RelayCommandTopology());
    silent.RegisterAtRelay(relayPort, 42, 1, 1);
    ASSERT_TRUE(RelayCommandUntil([&] { return silent.PopRelay() == EventType::kConnect; }));
    EXPECT_NE(command.AwaitLine("relay ID 1 of network 42 (" + Loopback(silent.Port()) + ") dropped after 1000 ms of silence"), "")
        << command.Seen();
    EXPECT_TRUE(RelayCommandUntil([&] { return silent.PopRelay() == EventType::kDisconnect; }));

    // The same network number with another relay ID: it can only be registered if the dropped host
    // no longer holds it.
    next.RegisterAtRelay(relayPort, 42, 2, 1);
    EXPECT_NE(command.AwaitLine("network 42 registered by " + Loopback(next.Port()) + " as relay ID 2"), "") << command.Seen();
    EXPECT_EQ(command.Stop(SIGINT), 0) << command.Seen();
}

// Arguments it cannot use end it at once with its usage (2), and a port it
// cannot bind with the reason (1), before it listens.
TEST(RelayCommand, RefusesBadArgumentsAndATakenPort)
{
    // Port 0 lets the system pick a free port, which getsockname then reads back. The socket stays
    // open until the cases are done, because closing it would free the port.
    const int taken = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in bound = {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)), 0);
    socklen_t length = sizeof(bound);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const std::string takenPort = std::to_string(ntohs(bound.sin_port));

    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string line;
    };
    // 65536 is one more than a 16-bit port can hold, and 12ab starts as a number but does not end
    // as one.
    const std::vector<Case> cases = {
        {{"--port", "65536"}, 2, "usage: "},
        {{"--port", "12ab"}, 2, "usage: "},
        {{"--port"}, 2, "usage: "},
        {{"--idle-timeout", "0"}, 2, "usage: "},
        {{"--relay"}, 2, "usage: "},
        {{"--address", "127.0.0"}, 2, "not an IPv4 or IPv6 address: 127.0.0"},
        {{"--address", "::g"}, 2, "not an IPv4 or IPv6 address: ::g"},
        {{"--port", takenPort}, 1, "cannot listen at 127.0.0.1:" + takenPort + ": Address already in use"},
    };
    for (const Case& c : cases)
    {
        RelayCommandProcess command(c.arguments);
        ASSERT_TRUE(command.Started());
        // The exit is awaited first, so the searches below run into the end of the output and a
        // missing line fails without the 20 s wait.
        EXPECT_EQ(command.WaitForExit(), c.status) << c.arguments[0] << "\n" << command.Seen();
        EXPECT_NE(command.AwaitLine(c.line), "") << c.arguments[0] << "\n" << command.Seen();
        // It ended, so this reads the rest of its output.
        EXPECT_EQ(command.AwaitLine("listening on"), "") << command.Seen();
    }
    close(taken);
}

// On an IPv6 address: hosts bound to ::1 register and join through it, and a
// message crosses; on "::" hosts on IPv4 do the same.
TEST(RelayCommand, CarriesHostsOverIPv6AndOnEveryInterface)
{
    // The shown forms are what the command prints: IPv6 addresses stand in brackets before the
    // port, and a host on IPv4 reaching the relay's "::" socket appears as an IPv4-mapped address.
    struct Case
    {
        const char* relayAddress;
        const char* shownRelay;
        const char* hostAddress;
        const char* shownHost;
    };
    for (const Case& c : {Case{"::1", "[::1]", "::1", "[::1]"}, Case{"::", "[::]", "127.0.0.1", "[::ffff:127.0.0.1]"}})
    {
        SCOPED_TRACE(c.relayAddress);
        RelayCommandProcess command({"--address", c.relayAddress});
        ASSERT_TRUE(command.Started());
        const uint16_t relayPort = command.AwaitPort(c.shownRelay);
        ASSERT_NE(relayPort, 0) << command.Seen();

        VNETGlobalProfile profile;
        VNET::NetLibraryManager library(profile);
        const VNETHostTopology topology = RelayCommandTopology();
        HostHandle host(library, topology, c.hostAddress), peer(library, topology, c.hostAddress);
        ASSERT_TRUE(host.IsRunning());
        ASSERT_TRUE(peer.IsRunning());
        const std::string shownHost = std::string(c.shownHost) + ":";
        uint8_t error = 0;
        // The relay is addressed by the hosts' own address, not by relayAddress: "::" is an
        // address to listen on, and the IPv4 hosts reach that relay at 127.0.0.1.
        library.ConnectAsNetworkHost(host.Id(), c.hostAddress, relayPort, 7, 1, 1, error);
        ASSERT_EQ(error, VNET::kErrNone);
        EXPECT_NE(command.AwaitLine("network 7 registered by " + shownHost + std::to_string(host.Port()) + " as relay ID 1"), "")
            << command.Seen();
        ASSERT_TRUE(RelayCommandUntil([&] { return host.PopRelay() == EventType::kConnect; }));

        // Relay ID 2 keeps the peer apart from the host, which registered network 7 as relay ID 1.
        const uint16_t slot = uint16_t(library.ConnectToNetworkPeer(peer.Id(), c.hostAddress, relayPort, 0, 0, 7, 2, 2, 0, 1.0f, error));
        ASSERT_NE(slot, 0);
        EXPECT_NE(command.AwaitLine(shownHost + std::to_string(peer.Port()) + " (connection " + std::to_string(slot) + ") joined network 7"),
                  "")
            << command.Seen();
        bool hostUp = false, peerUp = false;
        ASSERT_TRUE(RelayCommandUntil([&] {
            // The two connect events may arrive in either order and in different passes, so each
            // flag stays set once its event has been popped.
            hostUp = hostUp || host.Pop().type == EventType::kConnect;
            peerUp = peerUp || peer.Pop().type == EventType::kConnect;
            return hostUp && peerUp;
        }));
        const uint8_t message[] = {4, 5, 6, 7};
        ASSERT_TRUE(peer.Send(slot, 0, message, sizeof(message)));
        VnetDriver::Event received;
        ASSERT_TRUE(RelayCommandUntil([&] { return (received = host.Pop()).type == EventType::kData; }));
        EXPECT_EQ(received.bytes, (std::vector<uint8_t>{4, 5, 6, 7}));
        EXPECT_EQ(command.Stop(SIGTERM), 0) << command.Seen();
    }
}
