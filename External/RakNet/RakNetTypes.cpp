/*
 * Converts peer addresses and GUIDs between text, memory and packet form, and supplies the
 * millisecond clock. Addresses stay in network byte order in memory while ports are plain numbers,
 * so only the port may be used in arithmetic or printed directly.
 */
#include "External/RakNet/RakNetTypes.h"

#include "External/RakNet/BitStream.h"
#include "External/RakNet/SocketLayer.h"

#include <arpa/inet.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace RakNet
{
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

// Counts from an arbitrary start and never runs backwards when the system clock is set, so it
// suits deadlines and differences but not dates.
uint64_t GetTime()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Takes only dotted IPv4 and looks up no names. The address is reset first, so after a failure it
// is unassigned, not what it was before.
bool SystemAddress::SetFromString(const char* text, uint16_t defaultPort)
{
    *this = SystemAddress();
    if (text == nullptr)
        return false;
    std::string host(text);
    uint16_t newPort = defaultPort;
    const size_t separator = host.find_first_of(":|");
    if (separator != std::string::npos)
    {
        const std::string portText = host.substr(separator + 1);
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(portText.c_str(), &end, 10);
        // Empty text needs its own test: strtoul stops at once on the final zero, which would
        // otherwise pass as port 0.
        if (portText.empty() || *end != '\0' || errno != 0 || value > 65535)
            return false;
        newPort = uint16_t(value);
        host.resize(separator);
    }
    in_addr parsed {};
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    port = newPort;
    return true;
}

// Unlike SetFromString it resolves host names, keeps the current port when the text has none, and
// leaves the address unchanged on failure.
bool SystemAddress::SetBinaryAddress(const char* text)
{
    if (text == nullptr)
        return false;
    std::string host(text);
    uint16_t newPort = port;
    const size_t separator = host.find(':');
    if (separator != std::string::npos)
    {
        const std::string portText = host.substr(separator + 1);
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(portText.c_str(), &end, 10);
        if (portText.empty() || *end != '\0' || errno != 0 || value > 65535 || portText[0] == '-' || portText[0] == '+')
            return false;
        newPort = uint16_t(value);
        host.resize(separator);
    }
    const std::string ip = SocketLayer::DomainNameToIP(host.c_str());
    in_addr parsed {};
    if (ip.empty() || inet_pton(AF_INET, ip.c_str(), &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    port = newPort;
    return true;
}

void WriteAddress(BitStream& stream, const SystemAddress& address)
{
    const uint32_t inverted = ~address.binaryAddress;
    stream.Write(reinterpret_cast<const char*>(&inverted), 4);
    stream.Write(address.port);
}

bool ReadAddress(BitStream& stream, SystemAddress& address)
{
    // Remembered so that a short stream is rewound to where it was; address is then untouched too.
    const size_t start = stream.GetReadOffset();
    uint32_t inverted = 0;
    uint16_t port = 0;
    if (!stream.Read(reinterpret_cast<char*>(&inverted), 4) || !stream.Read(port))
    {
        stream.SetReadOffset(start);
        return false;
    }
    address.binaryAddress = ~inverted;
    address.port = port;
    return true;
}

std::string SystemAddress::ToString(bool writePort) const
{
    char text[INET_ADDRSTRLEN + 8] = {};
    in_addr address {};
    address.s_addr = binaryAddress;
    inet_ntop(AF_INET, &address, text, INET_ADDRSTRLEN);
    std::string result(text);
    if (writePort)
        result += "|" + std::to_string(port);
    return result;
}

std::string RakNetGUID::ToString() const
{
    if (*this == UNASSIGNED_RAKNET_GUID)
        return "UNASSIGNED_RAKNET_GUID";
    return std::to_string(g);
}

// Reads decimal digits only, so the name ToString gives for the unassigned GUID is refused. errno
// is cleared first because strtoull reports overflow through it and does not reset it.
bool RakNetGUID::FromString(const char* text)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || *text == '-')
        return false;
    g = value;
    return true;
}

SocketDescriptor::SocketDescriptor(uint16_t listenPort, const char* host) : port(listenPort)
{
    // A host too long for the field is cut, not refused; null leaves the field at its default.
    if (host != nullptr)
        std::strncpy(hostAddress, host, sizeof(hostAddress) - 1);
}
}  // namespace RakNet
