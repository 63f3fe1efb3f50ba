// The transport in the real player: the demo's scene with its camera script
// replaced by one that runs a UDP host and a WebSocket host; a second
// player, headless too, connects over UDP, and the test's own WebSocket
// client connects over WebSockets. The server sends each peer a tick a
// second, both echo it, and the logs show the connections, the ticks and the
// echoes with their byte counts.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Transport/WebSocketTestClient.h"

namespace
{
// A port nothing listens on at the moment, of the socket type.
uint16_t FreePort(int type)
{
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::vector<std::string> TransportLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.compare(0, 11, "Transport: ") == 0)
            lines.push_back(line.substr(11));
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// The player's environment for one run: the child keeps what it starts with.
struct Environment
{
    explicit Environment(const std::vector<std::pair<std::string, std::string>>& values) : m_Values(values)
    {
        for (const auto& value : m_Values)
            setenv(value.first.c_str(), value.second.c_str(), 1);
    }
    ~Environment()
    {
        for (const auto& value : m_Values)
            unsetenv(value.first.c_str());
    }
    std::vector<std::pair<std::string, std::string>> m_Values;
};
}  // namespace

TEST(TransportPlayer, TheDemoServesAPlayerOverUdpAndAClientOverWebSockets)
{
    const uint16_t udpPort = FreePort(SOCK_DGRAM);
    const uint16_t wsPort = FreePort(SOCK_STREAM);
    PlayerBundle serverBundle("TransportServer"), clientBundle("TransportClient");
    for (PlayerBundle* bundle : {&serverBundle, &clientBundle})
    {
        const std::string data = bundle->Path() + "/Contents/Resources/Data";
        bundle->AddDemoData(data, true);
        bundle->UseScriptAssembly(data, VEZOD_TRANSPORT_DEMO_SCRIPTS);
    }
    const std::vector<std::pair<std::string, std::string>> ports = {{"VEZOD_TRANSPORT_DEMO_UDP_PORT", std::to_string(udpPort)},
                                                                     {"VEZOD_TRANSPORT_DEMO_WS_PORT", std::to_string(wsPort)}};
    std::unique_ptr<PlayerProcess> server;
    {
        std::vector<std::pair<std::string, std::string>> values = ports;
        values.emplace_back("VEZOD_TRANSPORT_DEMO_ROLE", "server");
        Environment environment(values);
        server.reset(new PlayerProcess(serverBundle, {"-batchmode"}));
    }
    ASSERT_TRUE(server->WaitForOutput("Transport: server: udp host 0, websocket host 65534, listening", kPlayerRunTimeout))
        << EndOfOutputFirst(server->Output());
    std::unique_ptr<PlayerProcess> client;
    {
        std::vector<std::pair<std::string, std::string>> values = ports;
        values.emplace_back("VEZOD_TRANSPORT_DEMO_ROLE", "client");
        Environment environment(values);
        client.reset(new PlayerProcess(clientBundle, {"-batchmode"}));
    }

    // The test's WebSocket client echoes every tick.
    TransportTest::WebSocketTestClient websocket;
    ASSERT_TRUE(websocket.Connect(wsPort, nullptr, "vornagame", 60000)) << EndOfOutputFirst(server->Output());
    int echoed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(int(kPlayerRunTimeout));
    while (echoed < 2 && std::chrono::steady_clock::now() < deadline)
    {
        TransportTest::WebSocketTestClient::Frame frame;
        if (!websocket.ReadFrame(frame, nullptr, 1000))
        {
            ASSERT_FALSE(websocket.IsClosed()) << EndOfOutputFirst(server->Output());
            continue;
        }
        ASSERT_GE(frame.payload.size(), 1u);
        const std::string text(frame.payload.begin() + 1, frame.payload.end());
        EXPECT_EQ(text, "tick " + std::to_string(echoed + 1));
        std::vector<uint8_t> echo = {frame.payload[0]};
        const std::string reply = "echo " + text;
        echo.insert(echo.end(), reply.begin(), reply.end());
        ASSERT_TRUE(websocket.SendFrame(0x2, echo));
        ++echoed;
    }
    ASSERT_TRUE(server->WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(server->Output());
    ASSERT_TRUE(client->WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(client->Output());
    EXPECT_EQ(server->ExitCode(), 0) << EndOfOutputFirst(server->Output());
    EXPECT_EQ(client->ExitCode(), 0) << EndOfOutputFirst(client->Output());

    const std::vector<std::string> serverLines = TransportLines(server->Output());
    const std::vector<std::string> clientLines = TransportLines(client->Output());
    const std::string both = server->Output() + client->Output();
    EXPECT_TRUE(Has(serverLines, "connect event, udp host 0 connection 1")) << both;
    EXPECT_TRUE(Has(serverLines, "connect event, websocket host 65534 connection 1")) << both;
    for (const char* kind : {"udp", "websocket"})
        for (int tick = 1; tick <= 2; ++tick)
        {
            const std::string sent = "sent \"tick " + std::to_string(tick) + "\" (6 bytes) to " + kind + " connection 1, Ok";
            EXPECT_TRUE(Has(serverLines, sent)) << sent << "\n" << both;
            const std::string echo = std::string("echo \"echo tick ") + std::to_string(tick) + "\" (11 bytes) from " + kind;
            EXPECT_TRUE(Has(serverLines, echo)) << echo << "\n" << both;
        }
    EXPECT_TRUE(Has(serverLines, "server: done")) << both;
    EXPECT_TRUE(Has(clientLines, "client: connecting as connection 1, Ok")) << both;
    EXPECT_TRUE(Has(clientLines, "connect event, udp host 0 connection 1")) << both;
    EXPECT_TRUE(Has(clientLines, "answered \"tick 1\" with 11 bytes, Ok")) << both;
    EXPECT_TRUE(Has(clientLines, "answered \"tick 2\" with 11 bytes, Ok")) << both;
    EXPECT_TRUE(Has(clientLines, "client: done")) << both;
}
