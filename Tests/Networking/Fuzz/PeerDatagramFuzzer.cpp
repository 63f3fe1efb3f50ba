// Any datagram at the peer's port, as the network thread reads it: the offline
// forms (parsed ones encode back to the same bytes) and the data datagrams of a
// connection, fed to one connection's reliability layer in turn so that state
// built by earlier datagrams (open splits, held ordered messages) meets later
// ones. Delivered messages are never empty and never larger than a split may be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "External/RakNet/OfflineMessages.h"
#include "External/RakNet/ReliabilityLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    RakNet::ReliabilityLayer layer;
    uint64_t now = 0;
    // Datagrams separated by the two bytes 0xFF 0xFE.
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i < size && !(i + 1 < size && input[i] == 0xFF && input[i + 1] == 0xFE))
            continue;
        std::vector<uint8_t> datagram(input + start, input + i);
        start = i + 2;
        ++i;
        RakNet::OfflineMessage message;
        if (RakNet::ParseOfflineMessage(datagram.data(), datagram.size(), message))
        {
            if (RakNet::EncodeOfflineMessage(message) != datagram)
                abort();
            continue;
        }
        std::vector<RakNet::ReliabilityLayer::Delivered> delivered;
        layer.ReceiveDatagram(datagram.data(), datagram.size(), now, delivered);
        for (const RakNet::ReliabilityLayer::Delivered& got : delivered)
            if (got.data.empty() || got.data.size() > RakNet::kMaximumMessageSize)
                abort();
        now += 7;
        std::vector<std::vector<uint8_t>> out;
        layer.Update(now, out);
        for (const std::vector<uint8_t>& answer : out)
        {
            RakNet::DataDatagram parsed;
            if (answer.size() > RakNet::kMaximumDatagramSize || !RakNet::ParseDataDatagram(answer.data(), answer.size(), parsed))
                abort();
        }
    }
    return 0;
}
