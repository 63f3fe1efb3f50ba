// Any datagrams from three senders at the relay server, on its real socket on
// 127.0.0.1: registrations, joins, keep-alives, leave requests and forwarded
// traffic with forged relay IDs. Whatever reaches a sender from the relay must
// be an answer, a drop notice, or a datagram another sender sent with its
// 4-byte relay prefix removed.
//
// Input: records of a sender byte (the sender is the byte modulo 3; bit 7 set
// lets the relay handle what waits before this datagram is sent), a length
// byte (the datagram holds length + 1 bytes) and the datagram.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"
#include "Tools/NetServers/VnetRelayServer.h"

namespace
{
constexpr int kSenders = 3;

struct Sender
{
    int handle = -1;
    Sender()
    {
        handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (handle < 0 || bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            abort();
    }
};

// The relay's datagrams waiting at a sender: each must be one the relay makes
// itself or a suffix past the prefix of something sent.
void Check(const Sender& sender, const std::vector<std::vector<uint8_t>>& sent)
{
    uint8_t buffer[4096];
    for (;;)
    {
        const ssize_t got = recv(sender.handle, buffer, sizeof(buffer), 0);
        if (got < 0)
            return;
        const size_t size = size_t(got);
        VNET::RelayAnswerPacket answer;
        uint64_t network = 0;
        if (VNET::ReadRelayAnswer(buffer, size, answer) || VNET::ReadRelayDrop(buffer, size, network))
            continue;
        bool forwarded = false;
        for (const std::vector<uint8_t>& datagram : sent)
            forwarded = forwarded || (datagram.size() == size + VNET::kRelayPrefixSize &&
                                      std::memcmp(datagram.data() + VNET::kRelayPrefixSize, buffer, size) == 0);
        if (!forwarded)
            abort();
    }
}

// Seeds: a host registering network 9, a peer joining it, traffic both ways
// with the IDs the relay hands out first (1 and 2), a keep-alive and leaving.
void WriteSeeds(const char* folder)
{
    std::vector<uint8_t> input;
    auto append = [&input](uint8_t sender, const uint8_t* datagram, size_t size) {
        input.push_back(sender);
        input.push_back(uint8_t(size - 1));
        input.insert(input.end(), datagram, datagram + size);
    };
    uint8_t datagram[64];
    VNET::RelayRegisterPacket request;
    request.networkId = 9;
    request.sourceId = 1;
    request.nodeId = 1;
    append(0x80, datagram, VNET::WriteRelayRegister(datagram, sizeof(datagram), request));
    request.connectionId = 3;
    append(0x81, datagram, VNET::WriteRelayRegister(datagram, sizeof(datagram), request));
    const uint8_t toHost[] = {0, 2, 0, 1, 0x10, 0x20, 0x30};
    const uint8_t toPeer[] = {0, 1, 0, 2, 0x40};
    append(0x81, toHost, sizeof(toHost));
    append(0x80, toPeer, sizeof(toPeer));
    append(0x82, toPeer, sizeof(toPeer));  // a forger of the host's ID
    append(0x80, datagram, VNET::WriteRelayIdPacket(datagram, sizeof(datagram), VNET::kRelayKeepAlive, 1));
    append(0x80, datagram, VNET::WriteRelayIdPacket(datagram, sizeof(datagram), VNET::kRelayDisconnect, 1));
    append(0x81, toHost, sizeof(toHost));
    const std::string path = std::string(folder) + "/seed-register-join-forward";
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(input.data(), 1, input.size(), file);
        std::fclose(file);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static Sender senders[kSenders];
    // A fresh relay every run: registrations do not leak from one input into the next.
    VnetRelayServer relay(0, std::chrono::milliseconds(60000));
    if (!relay.Valid())
        abort();
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(relay.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    std::vector<std::vector<uint8_t>> sent;
    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t choice = input[at];
        const size_t length = size_t(input[at + 1]) + 1;
        at += 2;
        if (length > size - at)
            break;
        if (choice & 0x80)
            relay.Poll(0);
        sent.emplace_back(input + at, input + at + length);
        const Sender& sender = senders[(choice & 0x7F) % kSenders];
        if (sendto(sender.handle, input + at, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != ssize_t(length))
            abort();
        at += length;
    }
    relay.Poll(0);
    for (const Sender& sender : senders)
        Check(sender, sent);
    return 0;
}
