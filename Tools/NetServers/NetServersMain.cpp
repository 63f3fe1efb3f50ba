// vezod-master-server, vezod-connection-tester, vezod-nat-facilitator and
// vezod-relay-proxy: the legacy networking's master server, connection tester,
// NAT punch-through facilitator and relay proxy as commands on 127.0.0.1, for
// the demo's run command and for trying scripts against them. Each prints the
// address it listens at, then what it does, and runs until SIGINT or SIGTERM.
//
//   vezod-master-server [--port <n>] [--message <text>]
//       (the message is sent to every system that registers a host, 202;
//       prints the host lists as they change and the rows it refuses or expires)
//   vezod-connection-tester [--port <n>] [--nat-kind <0-255>]
//       (a NAT kind answers every detection with it instead of detecting)
//   vezod-nat-facilitator [--port <n>]
//       (prints the systems that come and go and each arrangement it makes)
//   vezod-relay-proxy [--port <n>] [--password <text>] [--first-relay-port <n>]
//       (servers and clients connect with the password; each registered server
//       is handed the next relay port from the first one, 10747 unless told, 0
//       for none; prints the servers, joins and departures)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "Tools/NetServers/ConnectionTesterServer.h"
#include "Tools/NetServers/MasterServer.h"
#include "Tools/NetServers/NatFacilitator.h"
#include "Tools/NetServers/RelayProxy.h"

namespace
{
volatile std::sig_atomic_t g_Stop = 0;
void Stop(int) { g_Stop = 1; }

int Usage(const char* program, const char* options)
{
    std::fprintf(stderr, "usage: %s %s\n", program, options);
    return 2;
}

// Prints each game type's hosts when they change: the host list the demo's
// players see.
void PrintHosts(const MasterServer& server, std::map<std::string, std::string>& printed)
{
    for (const std::string& type : server.GameTypes())
    {
        const DataStructures::Table* table = server.Find(type);
        std::string text;
        for (unsigned r = 0; table != nullptr && r < table->GetRowCount(); ++r)
        {
            const DataStructures::Table::Row& row = *table->GetRowByIndex(r);
            char line[512];
            std::snprintf(line, sizeof(line), "%s\"%s\" %d/%d players, port %d, from %s", text.empty() ? "" : "; ", row.cells[5].c.c_str(),
                          int(row.cells[6].i), int(row.cells[7].i), int(row.cells[10].i), row.cells[0].c.c_str());
            text += line;
        }
        if (printed[type] == text)
            continue;
        printed[type] = text;
        std::printf("%s: %s: %s\n", "vezod-master-server", type.c_str(), text.empty() ? "no hosts" : text.c_str());
        std::fflush(stdout);
    }
}
// Says where the server listens, then polls it (and runs afterPoll) until
// SIGINT or SIGTERM; 1 when it could not listen.
template <typename Server, typename AfterPoll>
int Serve(Server& server, const std::string& program, int port, AfterPoll afterPoll)
{
    if (!server.Valid())
    {
        std::fprintf(stderr, "%s: cannot listen at 127.0.0.1:%d\n", program.c_str(), port);
        return 1;
    }
    std::printf("%s: listening on 127.0.0.1:%u\n", program.c_str(), unsigned(server.Port()));
    std::fflush(stdout);
    while (g_Stop == 0)
    {
        server.Poll();
        afterPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string program = std::strrchr(argv[0], '/') != nullptr ? std::strrchr(argv[0], '/') + 1 : argv[0];
    const bool tester = program.find("connection-tester") != std::string::npos;
    const bool facilitator = program.find("nat-facilitator") != std::string::npos;
    const bool proxy = program.find("relay-proxy") != std::string::npos;
    const char* options = proxy         ? "[--port <n>] [--password <text>] [--first-relay-port <n>]"
                          : facilitator ? "[--port <n>]"
                          : tester      ? "[--port <n>] [--nat-kind <0-255>]"
                                        : "[--port <n>] [--message <text>]";
    int port = 0;
    int natKind = -1;
    int firstRelayPort = 10747;
    std::string message;
    std::string password;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage(argv[0], options);
        const char* value = argv[++i];
        if (option == "--port")
            port = std::atoi(value);
        else if (option == "--message" && !tester && !facilitator && !proxy)
            message = value;
        else if (option == "--password" && proxy)
            password = value;
        else if (option == "--first-relay-port" && proxy)
            firstRelayPort = std::atoi(value);
        else if (option == "--nat-kind" && tester)
            natKind = std::atoi(value);
        else
            return Usage(argv[0], options);
    }
    if (port < 0 || port > 0xFFFF || natKind > 255 || firstRelayPort < 0 || firstRelayPort > 0xFFFF)
        return Usage(argv[0], options);
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    const auto print = [&program](const std::string& line) {
        std::printf("%s: %s\n", program.c_str(), line.c_str());
        std::fflush(stdout);
    };
    if (proxy)
    {
        RelayProxy server(uint16_t(port), password, uint16_t(firstRelayPort));
        server.SetReport(print);
        return Serve(server, program, port, [] {});
    }
    if (facilitator)
    {
        NatFacilitator server{uint16_t(port)};
        server.SetReport(print);
        return Serve(server, program, port, [] {});
    }
    if (tester)
    {
        ConnectionTesterServer server{uint16_t(port)};
        server.SetAnsweredNatKind(natKind);
        return Serve(server, program, port, [] {});
    }
    MasterServer server{uint16_t(port)};
    server.SetWelcomeText(message);
    server.SetReport(print);
    std::map<std::string, std::string> printed;
    return Serve(server, program, port, [&] { PrintHosts(server, printed); });
}
