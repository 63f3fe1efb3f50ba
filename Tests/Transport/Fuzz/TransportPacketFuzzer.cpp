// Any datagram a peer or relay can send: every system and relay reader, the
// user packet header for each acknowledgement width, the message walk over a
// channel set chosen by the input, and the parts of combined messages. No
// reader may touch a byte past the datagram, and every message and part it
// hands over must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"
#include "Runtime/Transport/ReceiveWindows.h"

namespace
{
void Inside(const uint8_t* begin, const uint8_t* end, const uint8_t* at, size_t size)
{
    if (at < begin || at > end || size > size_t(end - at))
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the connection's shape; the rest is the datagram,
    // copied so the sanitizer sees its exact end.
    const uint8_t shape = input[0];
    std::vector<uint8_t> datagram(input + 1, input + size);
    const uint8_t* data = datagram.data();
    const size_t length = datagram.size();
    const uint8_t* end = data + length;

    VNET::ConnectRequestPacket request;
    VNET::ReadConnectRequest(data, length, request);
    VNET::DisconnectPacket disconnect;
    VNET::ReadDisconnect(data, length, disconnect);
    VNET::PingPacket ping;
    VNET::ReadPing(data, length, ping);
    VNET::RelayRegisterPacket registration;
    VNET::ReadRelayRegister(data, length, registration);
    VNET::RelayAnswerPacket answer;
    VNET::ReadRelayAnswer(data, length, answer);
    uint64_t network = 0;
    VNET::ReadRelayDrop(data, length, network);
    uint8_t type = 0;
    uint16_t relayId = 0;
    VNET::ReadRelayIdPacket(data, length, type, relayId);

    const uint32_t ackKind = shape % 3;
    VNET::UserPacketHeader header;
    if (VNET::ReadUserPacketHeader(data, length, ackKind, header) != VNET::UserPacketError::kNone)
        return 0;
    const size_t headerSize = VNET::UserHeaderSize(ackKind);
    if (headerSize > length)
        abort();

    // Up to 15 channels, their kinds (unknown ones included) from the shape byte.
    const size_t channelCount = (shape >> 2) % 16;
    uint8_t kinds[16];
    for (size_t i = 0; i < channelCount; ++i)
        kinds[i] = uint8_t((shape * 7 + i * 5) % 11);
    const size_t lengthBytes = (shape & 0x80) ? 2 : 1;

    // The IDs the packet carries go through the windows a connection keeps.
    VNET::ReplayProtector replay;
    replay.InitPacketId(uint16_t(shape * 257));
    replay.Check(header.packetId);
    VNET::ReliableReceiveWindow reliable(ackKind == 2 ? 64 : 32);
    VNET::ReorderRing ring;
    ring.Init();
    uint8_t owed = 0;
    int ringHeld = 0;

    VNET::MessageReader reader(data + headerSize, length - headerSize, kinds, channelCount);
    VNET::MessageView view;
    for (int guard = 0; guard < 70000; ++guard)
    {
        const VNET::MessageError error = reader.Next(view);
        if (error != VNET::MessageError::kNone)
            break;
        if (view.fields.channel >= channelCount || view.length < VNET::kMessageHeaderSize)
            abort();
        Inside(data, end, view.message, view.length);
        Inside(data, end, view.payload, view.payloadSize);
        replay.Check(view.fields.reliableId);
        reliable.Receive(view.fields.reliableId, owed);
        if (ring.Insert(view.fields.sequence, const_cast<uint8_t*>(view.message)))
            ++ringHeld;
        while (void* ready = ring.PopReady())
        {
            Inside(data, end, static_cast<const uint8_t*>(ready), 1);
            --ringHeld;
        }
        if (ringHeld < 0 || ringHeld > int(VNET::ReorderRing::kSize))
            abort();
        if (view.combined)
        {
            VNET::CombinedReader parts(view.payload, view.payloadSize, lengthBytes);
            const uint8_t* part = nullptr;
            size_t partSize = 0;
            while (parts.Next(part, partSize))
                Inside(view.payload, view.payload + view.payloadSize, part, partSize);
        }
    }
    return 0;
}
