// Data datagrams of the peer layer laid out by hand from its wire format
// (ReliabilityLayer.h): what a peer that does not follow the protocol sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PeerLayerTest
{
inline void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// No acknowledgements and one reliable ordered message (flags 0x03, or 0x0B
// when split) of `payload` bytes.
inline std::vector<uint8_t> OrderedDatagram(uint32_t number, uint8_t channel, uint32_t index, size_t payload, bool split = false,
                                            uint32_t splitId = 0, uint32_t splitIndex = 0, uint32_t splitCount = 0)
{
    std::vector<uint8_t> out = {0xB0, 0, 0, uint8_t(split ? 0x0B : 0x03), uint8_t(payload >> 8), uint8_t(payload)};
    Put32(out, number);
    out.push_back(channel);
    Put32(out, index);
    if (split)
    {
        Put32(out, splitId);
        Put32(out, splitIndex);
        Put32(out, splitCount);
    }
    out.insert(out.end(), payload, uint8_t(number));
    return out;
}
}  // namespace PeerLayerTest
