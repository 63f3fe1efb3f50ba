// What a connected peer's messages become on the user side of a VNET host:
// fragments reassembled (any message ID, index, count and length), combined
// messages split item by item, state updates replaced, discovery broadcasts
// and their sender's address read back, all received into buffers of any
// size. The host runs on its real socket on 127.0.0.1 with the reactor side
// driven here; a raw socket makes the connection and sends the datagrams.
//
// Input: a byte choosing the fragment size (1 to 64) and the combined length
// width, a byte choosing the receive buffer size, then datagrams, each a kind
// byte (odd: sent as it is; even: behind a valid user header), a length byte
// (the datagram holds length + 1 bytes) and its bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Transport/PacketFormats.h"
#include "Runtime/Transport/VirtualUserHost.h"

// What the fuzzer build has no engine runtime for: the console, the memory
// pools' start-up registration and labelled allocations.
void printf_console(const char*, ...) {}
void RemoveErrorWithIdentifierFromConsole(int) {}
RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback, RuntimeCallback, int, void*) {}
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzTransportUserHost: %s\n", what);
    std::abort();
}

const uint8_t kChannels[] = {VNET::UnreliableFragmented, VNET::ReliableFragmented, VNET::Reliable,
                             VNET::StateUpdate,          VNET::ReliableStateUpdate, VNET::Unreliable};
constexpr uint16_t kPeerSession = 0x2345;
constexpr uint16_t kPeerSlot = 5;

VNETHostTopology TopologyFor(uint8_t choice)
{
    VNETConnectionConfig config;
    config.FragmentSize = uint16_t(1 + (choice & 63));
    config.MaxCombinedReliableMessageSize = (choice & 64) ? 300 : 100;
    for (uint8_t qos : kChannels)
        config.AddChannel(qos);
    return VNETHostTopology(config, 2);
}

class Peer
{
public:
    Peer()
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_Fd < 0 || bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            Fail("no peer socket");
    }
    void SendTo(uint16_t port, const uint8_t* data, size_t size) const
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(m_Fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    // The next datagram of the given system type, within a short bound.
    bool ReceiveType(uint8_t type, std::vector<uint8_t>& out) const
    {
        for (int i = 0; i < 8; ++i)
        {
            pollfd wait = {m_Fd, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0)
                return false;
            out.resize(2048);
            const ssize_t got = recv(m_Fd, out.data(), out.size(), MSG_DONTWAIT);
            if (got < 3)
                continue;
            out.resize(size_t(got));
            if (VNET::ReadU16(out.data()) == 0 && out[2] == type)
                return true;
        }
        return false;
    }
    void Drain() const
    {
        uint8_t buffer[2048];
        while (recv(m_Fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
        {
        }
    }

private:
    int m_Fd = -1;
};

void Receive(VNET::VirtualUserHost& host)
{
    pollfd wait = {host.GetHost()->SocketHandle(), POLLIN, 0};
    poll(&wait, 1, 20);
    uint32_t budget = 64;
    host.GetHost()->UpdateReceive(budget);
}

// Everything the user side has, into a buffer of the given size; a message
// that does not fit is taken with a buffer of its size.
void Drain(VNET::VirtualUserHost& host, int bufferSize, uint32_t maxMessage)
{
    std::vector<uint8_t> buffer(70000);
    for (int guard = 0; guard < 4096; ++guard)
    {
        int connection = 0, channel = 0, received = 0;
        uint8_t error = 0;
        const int type = host.PopData(connection, channel, buffer.data(), bufferSize, received, error);
        if (type == VNET::kEventNothing)
            return;
        if (type == VNET::kEventBroadcast)
        {
            char address[64];
            int port = 0;
            host.GetBroadcastConnectionInfo(address, int(sizeof(address)), port, error);
            int size = 0;
            host.GetBroadcastConnectionMessage(buffer.data(), bufferSize, size, error);
            if (size < 0 || size_t(size) > VNET::kMaxMessageLength)
                Fail("a broadcast longer than a datagram");
            continue;
        }
        if (type != VNET::kEventData)
            continue;
        if (received < 0 || uint32_t(received) > maxMessage)
            Fail("a message longer than a channel can carry");
        if (error == VNET::kErrMessageTooLong)
        {
            if (received <= bufferSize)
                Fail("a message that fits was refused");
            error = 0;
            if (host.PopData(connection, channel, buffer.data(), received, received, error) != VNET::kEventData || error != 0)
                Fail("a message did not come with a buffer of its size");
        }
    }
}
}  // namespace

namespace
{
void WriteSeeds(const char* folder)
{
    auto write = [&](const char* name, const std::vector<uint8_t>& input) {
        const std::string path = std::string(folder) + "/" + name;
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(input.data(), 1, input.size(), file);
            std::fclose(file);
        }
    };
    auto message = [](uint8_t channel, uint8_t qos, const VNET::MessageFields& base, const std::vector<uint8_t>& payload, bool combined) {
        VNET::MessageFields fields = base;
        fields.channel = channel;
        uint8_t out[512];
        const size_t size = VNET::WriteMessage(out, sizeof(out), qos, fields, payload.data(), payload.size(), combined);
        return std::vector<uint8_t>(out, out + size);
    };
    auto datagram = [](std::vector<uint8_t>& input, uint8_t kind, const std::vector<uint8_t>& bytes) {
        input.push_back(kind);
        input.push_back(uint8_t(bytes.size() - 1));
        input.insert(input.end(), bytes.begin(), bytes.end());
    };
    // Three fragments of 8 bytes on the unreliable and the reliable channel.
    std::vector<uint8_t> fragments = {7, 16};
    for (uint8_t i = 0; i < 3; ++i)
    {
        VNET::MessageFields fields;
        fields.fragmentedId = 9;
        fields.fragmentIndex = i;
        fields.fragmentCount = 3;
        fields.reliableId = uint16_t(i + 1);
        datagram(fragments, 0, message(0, VNET::UnreliableFragmented, fields, std::vector<uint8_t>(8, i), false));
        datagram(fragments, 0, message(1, VNET::ReliableFragmented, fields, std::vector<uint8_t>(8, i), false));
    }
    write("seed-fragments", fragments);
    // Combined items on the reliable and the reliable state-update channel.
    std::vector<uint8_t> combined = {0, 4};
    VNET::MessageFields fields;
    fields.reliableId = 1;
    fields.sequence = 1;
    const std::vector<uint8_t> items = {2, 10, 11, 3, 20, 21, 22, 1, 30};
    datagram(combined, 0, message(2, VNET::Reliable, fields, items, true));
    fields.reliableId = 2;
    datagram(combined, 0, message(4, VNET::ReliableStateUpdate, fields, items, true));
    write("seed-combined", combined);
    // A broadcast with the host's credentials.
    std::vector<uint8_t> broadcast(60, 0);
    broadcast[2] = VNET::kBroadcastDiscovery;
    VNET::WriteU16(&broadcast[3], 4321);
    VNET::LocalDiscoveryCredential credential;
    credential.key = 1;
    credential.version = 2;
    credential.subversion = 3;
    credential.WriteTo(&broadcast[5]);
    std::vector<uint8_t> discovery = {0, 200};
    datagram(discovery, 1, broadcast);
    write("seed-broadcast", discovery);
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
    static Peer peer;
    static VNET::LibraryContext library{VNET::GlobalConfig(VNETGlobalProfile())};
    if (size < 2)
        return 0;
    const VNETHostTopology topology = TopologyFor(input[0]);
    const int bufferSize = input[1] < 128 ? input[1] : int(input[1]) * 256;
    VNET::VirtualUserHost host(topology, library);
    if (!host.Init("127.0.0.1", 0))
        Fail("the host did not open");
    host.SetId(0);
    host.SetIntState(VNET::kHostRunning);
    host.SetBroadcastCredentials(1, 2, 3);
    const uint16_t port = host.Port();

    // The peer connects: request, the host's answering ping, the confirmation.
    uint8_t datagram[600];
    VNET::ConnectRequestPacket request;
    request.header = {VNET::kConnectRequest, 100, kPeerSession, kPeerSlot, 0};
    request.crc = host.Topology().DefaultConfig.CRC;
    peer.SendTo(port, datagram, VNET::WriteConnectRequest(datagram, sizeof(datagram), request));
    Receive(host);
    std::vector<uint8_t> ping;
    if (!peer.ReceiveType(VNET::kPing, ping))
        Fail("no answer to the connection request");
    const uint16_t hostSlot = VNET::ReadU16(&ping[7]);
    VNET::PingPacket confirm;
    confirm.header = {VNET::kPing, 101, kPeerSession, kPeerSlot, hostSlot};
    confirm.sentTime = 1;
    confirm.lastReceivedPingTime = VNET::ReadU32(&ping[11]);
    confirm.echoedSessionId = VNET::ReadU16(&ping[5]);
    peer.SendTo(port, datagram, VNET::WritePing(datagram, sizeof(datagram), confirm));
    Receive(host);
    const uint32_t maxMessage = VNET::kMaxFragments * host.Topology().DefaultConfig.FragmentSize;
    Drain(host, bufferSize, std::max<uint32_t>(maxMessage, 1500));
    if (host.State(hostSlot) != VNET::kConnConnected)
        Fail("the peer did not connect");

    uint16_t packetId = 102;
    size_t at = 2;
    int sent = 0;
    while (at + 2 <= size && sent < 32)
    {
        const uint8_t kind = input[at];
        const size_t length = std::min<size_t>(size_t(input[at + 1]) + 1, size - at - 2);
        at += 2;
        if (length == 0)
            break;
        size_t total = 0;
        if ((kind & 1) == 0)
        {
            VNET::UserPacketHeader header;
            header.connectionId = hostSlot;
            header.packetId = packetId++;
            header.sessionId = kPeerSession;
            total = VNET::WriteUserPacketHeader(datagram, sizeof(datagram), host.Topology().DefaultConfig.AckKind, header);
        }
        std::memcpy(datagram + total, input + at, length);
        total += length;
        at += length;
        peer.SendTo(port, datagram, total);
        ++sent;
        if (sent % 4 == 0)
        {
            Receive(host);
            Drain(host, bufferSize, std::max<uint32_t>(maxMessage, 1500));
        }
    }
    Receive(host);
    Drain(host, bufferSize, std::max<uint32_t>(maxMessage, 1500));
    peer.Drain();
    return 0;
}
