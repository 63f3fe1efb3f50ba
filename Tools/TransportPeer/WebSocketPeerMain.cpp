// vezod-websocket-peer PORT [ECHOES]: connects to the demo's WebSocket host
// on 127.0.0.1 PORT (trying again while nothing listens there yet, for up to
// a minute: the demo opens its host once its scene has loaded), echoes each
// message the demo sends ("tick N" comes back as "echo tick N", on the
// channel it came on) and, after ECHOES of them (3 by default), closes the
// connection. Each step is a line on standard output. Exits 0 once it has
// echoed them all, 1 when it never got that far.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Transport/WebSocketTestClient.h"

namespace
{
using SteadyClock = std::chrono::steady_clock;
const char kName[] = "vezod-websocket-peer";
const int kPatienceSeconds = 60;

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

void Say(const std::string& text)
{
    std::printf("%s: %s\n", kName, text.c_str());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    long port = 0, echoes = 3;
    if (argc < 2 || argc > 3 || !ParseNumber(argv[1], 1, 65535, port) || (argc == 3 && !ParseNumber(argv[2], 1, 1000, echoes)))
    {
        std::fprintf(stderr, "usage: %s PORT [ECHOES]\n  PORT: the demo's WebSocket host on 127.0.0.1 (1-65535); ECHOES: 1-1000, 3 by default\n",
                     kName);
        return 2;
    }
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(kPatienceSeconds);
    std::unique_ptr<TransportTest::WebSocketTestClient> client;
    for (;;)
    {
        // A fresh client for every try: a refused connection leaves its socket unusable.
        client.reset(new TransportTest::WebSocketTestClient);
        if (client->Connect(uint16_t(port), nullptr, "vornagame", 2000))
            break;
        if (SteadyClock::now() >= deadline)
        {
            Say("no WebSocket host answered on 127.0.0.1 port " + std::to_string(port) + " within " + std::to_string(kPatienceSeconds) + " s");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Say("connected to 127.0.0.1 port " + std::to_string(port));
    long echoed = 0;
    while (echoed < echoes)
    {
        TransportTest::WebSocketTestClient::Frame frame;
        if (!client->ReadFrame(frame, nullptr, 1000))
        {
            if (client->IsClosed())
            {
                Say("the host closed the connection after " + std::to_string(echoed) + " echoes");
                return 1;
            }
            if (SteadyClock::now() >= deadline + std::chrono::seconds(kPatienceSeconds))
            {
                Say("the host sent " + std::to_string(echoed) + " of " + std::to_string(echoes) + " messages in time");
                return 1;
            }
            continue;
        }
        // A message frame is binary: its first byte names the channel.
        if (frame.opcode != 0x2 || frame.payload.empty())
        {
            Say("ignored a frame of opcode " + std::to_string(frame.opcode) + " and " + std::to_string(frame.payload.size()) + " bytes");
            continue;
        }
        const std::string text(frame.payload.begin() + 1, frame.payload.end());
        std::vector<uint8_t> echo = {frame.payload[0]};
        const std::string reply = "echo " + text;
        echo.insert(echo.end(), reply.begin(), reply.end());
        if (!client->SendFrame(0x2, echo))
        {
            Say("the echo of \"" + text + "\" could not be sent");
            return 1;
        }
        ++echoed;
        Say("echoed \"" + text + "\" on channel " + std::to_string(frame.payload[0]));
    }
    // A normal closure (1000); the host answers with its own close frame.
    client->SendFrame(0x8, {0x03, 0xE8});
    const bool closed = client->WaitForClose(nullptr, 5000);
    Say(std::string("echoed ") + std::to_string(echoed) + " messages and closed the connection" + (closed ? "" : " (the host did not answer the close)"));
    return 0;
}
