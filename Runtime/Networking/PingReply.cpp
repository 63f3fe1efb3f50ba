#include "Runtime/Networking/PingReply.h"

#include <cstring>


uint16_t makeChecksum(const uint16_t* words, int length)
{
    uint32_t sum = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
    int remaining = length;
    for (; remaining >= 2; remaining -= 2, bytes += 2)
    {
        uint16_t word;
        memcpy(&word, bytes, 2);
        sum += word;
    }
    if (remaining == 1)
        sum += *bytes;
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(uint8_t* request)
{
    memset(request, 0, kPingPacketSize);
    request[0] = 8;
    memset(request + 8, 'X', kPingPacketSize - 9);
    request[kPingPacketSize - 1] = 0;
    uint16_t words[kPingPacketSize / 2];
    memcpy(words, request, kPingPacketSize);
    const uint16_t checksum = makeChecksum(words, kPingPacketSize);
    memcpy(request + 2, &checksum, 2);
}

bool IsEchoReply(const uint8_t* data, size_t length, bool raw)
{
    size_t offset = 0;
    if (raw)
    {
        if (length < 20 || (data[0] >> 4) != 4)
            return false;
        offset = static_cast<size_t>(data[0] & 0x0F) * 4;
        if (offset < 20)
            return false;
    }
    if (length < offset + 8)
        return false;
    const uint8_t* icmp = data + offset;
    if (icmp[0] != 0 || icmp[1] != 0)
        return false;
    const bool sequenceMatches = icmp[6] == 0 && icmp[7] == 0;
    const bool identifierMatches = !raw || (icmp[4] == 0 && icmp[5] == 0);
    return sequenceMatches && identifierMatches;
}
