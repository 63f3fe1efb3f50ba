// The transport in the real player, as the run command starts it: the
// bundled demo opens a UDP host and a WebSocket host on the ports it is
// told; a second player, the demo too, connects over UDP, and the test's own
// WebSocket client connects over WebSockets. The demo sends each peer a tick
// a second, both echo three of them, and the logs show the connect events,
// the ticks and the echoes with their byte counts.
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
#include "Tests/Support/ScopedEnvironmentVariable.h"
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

std::vector<std::string> DemoLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.compare(0, 6, "Demo: ") == 0)
            lines.push_back(line.substr(6));
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line == text)
            return true;
    return false;
}
}  // namespace

TEST(TransportPlayer, TheDemoServesAPlayerOverUdpAndAClientOverWebSockets)
{
    const uint16_t udpPort = FreePort(SOCK_DGRAM);
    const uint16_t wsPort = FreePort(SOCK_STREAM);
    PlayerBundle serverBundle("TransportServer"), clientBundle("TransportClient");
    for (PlayerBundle* bundle : {&serverBundle, &clientBundle})
        bundle->AddDemoData(bundle->Path() + "/Contents/Resources/Data", true);
    // Both at once, as the run command starts them: the second player asks
    // again until the demo's UDP host answers.
    std::unique_ptr<PlayerProcess> server, client;
    {
        // The child keeps the environment it starts with.
        ScopedEnvironmentVariable udp("VEZOD_DEMO_TRANSPORT_UDP_PORT", std::to_string(udpPort)),
            ws("VEZOD_DEMO_TRANSPORT_WS_PORT", std::to_string(wsPort));
        server.reset(new PlayerProcess(serverBundle, {"-batchmode"}));
    }
    {
        ScopedEnvironmentVariable udp("VEZOD_DEMO_TRANSPORT_UDP_PORT", std::to_string(udpPort)), role("VEZOD_DEMO_NET_ROLE", "client");
        client.reset(new PlayerProcess(clientBundle, {"-batchmode"}));
    }
    ASSERT_TRUE(server->WaitForOutput("Demo: the transport's UDP host 0 and WebSocket host 65534 are open on 127.0.0.1", kPlayerRunTimeout))
        << EndOfOutputFirst(server->Output());

    // The test's WebSocket client echoes three ticks, then closes.
    TransportTest::WebSocketTestClient websocket;
    ASSERT_TRUE(websocket.Connect(wsPort, nullptr, "vornagame", 60000)) << EndOfOutputFirst(server->Output());
    int echoed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(int(kPlayerRunTimeout));
    while (echoed < 3 && std::chrono::steady_clock::now() < deadline)
    {
        TransportTest::WebSocketTestClient::Frame frame;
        if (!websocket.ReadFrame(frame, nullptr, 1000))
        {
            ASSERT_FALSE(websocket.IsClosed()) << EndOfOutputFirst(server->Output());
            continue;
        }
        ASSERT_EQ(frame.opcode, 0x2);
        ASSERT_GE(frame.payload.size(), 1u);
        EXPECT_EQ(frame.payload[0], 0) << "the channel";
        const std::string text(frame.payload.begin() + 1, frame.payload.end());
        EXPECT_EQ(text, "tick " + std::to_string(echoed + 1));
        std::vector<uint8_t> echo = {frame.payload[0]};
        const std::string reply = "echo " + text;
        echo.insert(echo.end(), reply.begin(), reply.end());
        ASSERT_TRUE(websocket.SendFrame(0x2, echo));
        ++echoed;
    }
    ASSERT_EQ(echoed, 3) << EndOfOutputFirst(server->Output());
    ASSERT_TRUE(websocket.SendFrame(0x8, {0x03, 0xE8}));
    ASSERT_TRUE(server->WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(server->Output());
    ASSERT_TRUE(client->WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(client->Output());
    EXPECT_EQ(server->ExitCode(), 0) << EndOfOutputFirst(server->Output());
    EXPECT_EQ(client->ExitCode(), 0) << EndOfOutputFirst(client->Output());

    const std::vector<std::string> serverLines = DemoLines(server->Output());
    const std::vector<std::string> clientLines = DemoLines(client->Output());
    const std::string both = server->Output() + client->Output();
    for (const std::string& line :
         {"the transport's UDP host listens on port " + std::to_string(udpPort) + " for a peer",
          "the transport's WebSocket host listens on port " + std::to_string(wsPort) + " for a peer",
          std::string("connect event on the transport's UDP host: connection 1"),
          std::string("connect event on the transport's WebSocket host: connection 1"),
          std::string("the transport's peers have each echoed 3 ticks")})
        EXPECT_TRUE(Has(serverLines, line)) << line << "\n" << both;
    for (const char* kind : {"UDP", "WebSocket"})
    {
        for (int tick = 1; tick <= 3; ++tick)
        {
            const std::string sent = "the transport sent \"tick " + std::to_string(tick) + "\" to its " + kind + " peer: Ok";
            EXPECT_TRUE(Has(serverLines, sent)) << sent << "\n" << both;
            const std::string echo = std::string("the transport's ") + kind + " peer echoed \"echo tick " + std::to_string(tick) + "\" (11 bytes)";
            EXPECT_TRUE(Has(serverLines, echo)) << echo << "\n" << both;
        }
        // A peer gets three ticks and no more.
        const std::string fourth = std::string("the transport sent \"tick 4\" to its ") + kind + " peer: Ok";
        EXPECT_FALSE(Has(serverLines, fourth)) << both;
    }
    for (const std::string& line : {"connect event on the second player's transport host: connection 1 to 127.0.0.1 port " + std::to_string(udpPort),
                                    std::string("the second player echoed \"tick 1\" over UDP: Ok"),
                                    std::string("the second player echoed \"tick 2\" over UDP: Ok"),
                                    std::string("the second player echoed \"tick 3\" over UDP: Ok"),
                                    std::string("the second player has echoed 3 ticks over UDP"),
                                    std::string("the second player disconnects from the transport's UDP host: Ok")})
        EXPECT_TRUE(Has(clientLines, line)) << line << "\n" << both;
    // The second player serves nothing of its own.
    for (const std::string& line : clientLines)
        EXPECT_EQ(line.find("transport's UDP host 0 and WebSocket host"), std::string::npos) << line;
}
