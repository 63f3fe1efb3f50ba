// What a WebSocket client can send the VNET WebSocket host after a valid
// handshake: frames of any opcode, length and split, masked or not, or raw
// bytes, serviced by the host's reactor pass and received by the script side
// into buffers of any size, with the script answering on the same connection.
// The host listens on 127.0.0.1 and lives across inputs, as it does in a
// player; each input is one client connection.
//
// Input: a byte choosing raw bytes (odd) or frames (even) and the receive
// buffer size, then either the raw bytes, or frames, each a header byte
// (FIN and opcode as on the wire), a length byte and that many payload bytes.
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
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Transport/VirtualWsUserHost.h"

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
    std::fprintf(stderr, "FuzzTransportWebSocket: %s\n", what);
    std::abort();
}

struct Fixture
{
    Fixture() : library(VNET::GlobalConfig(VNETGlobalProfile())), host(Topology(), library)
    {
        if (!host.Init("127.0.0.1", 0))
            Fail("the host did not listen");
    }
    static VNETHostTopology Topology()
    {
        VNETConnectionConfig config;
        config.AddChannel(VNET::Reliable);
        return VNETHostTopology(config, 4);
    }
    VNET::LibraryContext library;
    VNET::VirtualWsUserHost host;
};

// Everything the script side gets; messages are echoed and an oversized one
// taken with a buffer of its size.
void Drain(Fixture& fixture, int bufferSize, bool echo)
{
    std::vector<uint8_t> buffer(4096);
    for (int guard = 0; guard < 256; ++guard)
    {
        int connection = 0, channel = 0, received = 0;
        uint8_t error = 0;
        const int type = fixture.host.PopData(connection, channel, buffer.data(), bufferSize, received, error);
        if (type == VNET::kEventNothing)
            return;
        if (type != VNET::kEventData)
            continue;
        if (received < 0 || received >= int(fixture.library.buses.received.MaxPacketSize()))
            Fail("a message longer than a bus buffer");
        if (error == VNET::kErrMessageTooLong)
        {
            if (received <= bufferSize)
                Fail("a message that fits was refused");
            error = 0;
            if (fixture.host.PopData(connection, channel, buffer.data(), received, received, error) != VNET::kEventData || error != 0)
                Fail("a message did not come with a buffer of its size");
        }
        if (echo && received > 0)
            fixture.host.Send(connection, channel, buffer.data(), received, error);
    }
}

void Pass(Fixture& fixture, int bufferSize, bool echo)
{
    fixture.host.Update();
    Drain(fixture, bufferSize, echo);
}

int Connect(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        Fail("no connection to the host");
    return fd;
}

void Write(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

std::vector<uint8_t> Frame(uint8_t header, const uint8_t* payload, size_t size)
{
    static const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    std::vector<uint8_t> out = {header, uint8_t(0x80 | (size < 126 ? size : 126))};
    if (size >= 126)
    {
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(size));
    }
    out.insert(out.end(), mask, mask + 4);
    for (size_t i = 0; i < size; ++i)
        out.push_back(uint8_t(payload[i] ^ mask[i % 4]));
    return out;
}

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
    write("seed-channel-frame", {0x20, 0x82, 4, 2, 0x41, 0x42, 0x43});
    write("seed-split", {0x20, 0x02, 2, 7, 1, 0x80, 2, 2, 3, 0x89, 0});
    write("seed-empty", {0x20, 0x82, 0, 0x82, 2, 1, 2});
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
    static Fixture fixture;
    if (size < 1)
        return 0;
    const bool raw = (input[0] & 1) != 0;
    const int bufferSize = (input[0] >> 1) * 32;
    const int fd = Connect(fixture.host.Port());
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Protocol: vornagame\r\n\r\n";
    Write(fd, std::vector<uint8_t>(request.begin(), request.end()));
    std::string answer;
    for (int i = 0; i < 200 && answer.find("\r\n\r\n") == std::string::npos; ++i)
    {
        Pass(fixture, bufferSize, false);
        char chunk[1024];
        const ssize_t got = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (got > 0)
            answer.append(chunk, size_t(got));
        else
            poll(nullptr, 0, 1);
    }
    if (answer.compare(0, 12, "HTTP/1.1 101") != 0)
        Fail("the handshake was not answered");

    if (raw)
        Write(fd, std::vector<uint8_t>(input + 1, input + size));
    else
        for (size_t at = 1; at + 2 <= size;)
        {
            const uint8_t header = input[at];
            const size_t length = std::min<size_t>(input[at + 1], size - at - 2);
            Write(fd, Frame(header, input + at + 2, length));
            at += 2 + length;
        }
    for (int i = 0; i < 20; ++i)
    {
        Pass(fixture, bufferSize, true);
        char chunk[4096];
        while (recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT) > 0)
        {
        }
        poll(nullptr, 0, 1);
    }
    close(fd);
    // The connection's end is reported before the next client comes.
    for (int i = 0; i < 200; ++i)
    {
        Pass(fixture, bufferSize, false);
        bool free = true;
        for (uint16_t id = 1; id < 4; ++id)
            free = free && fixture.host.ConnectionState(id) == VNET::kConnFree;
        if (free)
            break;
        poll(nullptr, 0, 1);
    }
    return 0;
}
