// vezod-vnet-relay: the VNET transport's relay server as a command, for hosts
// that cannot reach each other directly. Scripts register a network with it
// (NetworkTransport.ConnectAsNetworkHost) and join one through it
// (ConnectToNetworkPeer), naming its address and port.
//
//   vezod-vnet-relay [--port <n>] [--address <IPv4 or IPv6 address>] [--idle-timeout <ms>]
//
// It listens on 127.0.0.1 unless an address is given (0.0.0.0: every IPv4
// interface; "::" every interface, IPv4 hosts included), prints the address
// it listens at, then each registration made, refused, left or dropped, and
// runs until SIGINT or SIGTERM, when it prints how many datagrams it
// forwarded and refused. A registration silent for the idle time-out (30,000
// ms by default; hosts send a keep-alive every 5,000 ms unless configured
// otherwise) is dropped and its host told so.
#include <arpa/inet.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tools/NetServers/VnetRelayServer.h"

namespace
{
constexpr const char* kProgram = "vezod-vnet-relay";
volatile std::sig_atomic_t g_Stop = 0;
void Stop(int) { g_Stop = 1; }

int Usage()
{
    std::fprintf(stderr, "usage: %s [--port <n>] [--address <IPv4 or IPv6 address>] [--idle-timeout <ms>]\n", kProgram);
    return 2;
}

// A whole decimal number in [low, high], or -1.
long Number(const char* text, long low, long high)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return -1;
    return value;
}
}  // namespace

int main(int argc, char** argv)
{
    long port = 0;
    long idleMs = 30000;
    std::string addressText = "127.0.0.1";
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (option == "--port")
            port = Number(value, 0, 0xFFFF);
        else if (option == "--idle-timeout")
            idleMs = Number(value, 1, 24L * 3600 * 1000);
        else if (option == "--address")
            addressText = value;
        else
            return Usage();
        if (port < 0 || idleMs < 0)
            return Usage();
    }
    in6_addr parsed = {};
    const bool v4 = inet_pton(AF_INET, addressText.c_str(), &parsed) == 1;
    if (!v4 && inet_pton(AF_INET6, addressText.c_str(), &parsed) != 1)
    {
        std::fprintf(stderr, "%s: not an IPv4 or IPv6 address: %s\n", kProgram, addressText.c_str());
        return Usage();
    }
    const std::string shown = v4 ? addressText : "[" + addressText + "]";

    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    VnetRelayServer relay(uint16_t(port), std::chrono::milliseconds(idleMs), addressText);
    if (!relay.Valid())
    {
        std::fprintf(stderr, "%s: cannot listen at %s:%ld: %s\n", kProgram, shown.c_str(), port, std::strerror(errno));
        return 1;
    }
    relay.SetReport([](const std::string& line) {
        std::printf("%s: %s\n", kProgram, line.c_str());
        std::fflush(stdout);
    });
    std::printf("%s: listening on %s:%u\n", kProgram, shown.c_str(), unsigned(relay.Port()));
    std::fflush(stdout);
    // A signal ends the wait in poll, so the loop sees it within one pass.
    while (g_Stop == 0)
        relay.Poll(100);
    std::printf("%s: stopped: forwarded %llu datagrams, refused %llu\n", kProgram, static_cast<unsigned long long>(relay.Forwarded()),
                static_cast<unsigned long long>(relay.Refused()));
    return 0;
}
