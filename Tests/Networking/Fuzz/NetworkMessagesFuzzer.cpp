// Any packet the legacy messages' readers can be handed, as a dispatcher does: the
// dispatch ID, then the reader its ID names. A reader may refuse; what it accepts
// must hold only what the packet really carried.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Networking/NetworkMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    std::vector<uint8_t> packet(input, input + size);
    const int id = GetDispatchID(packet.data(), unsigned(packet.size()));
    if (id < 0)
        return 0;
    RakNet::BitStream stream(packet.data(), packet.size());
    stream.IgnoreBits(8);
    switch (id)
    {
    case ID_PLAYER_WELCOME:
    {
        PlayerWelcome welcome;
        if (ReadPlayerWelcome(stream, welcome) && (welcome.batchSize == 0 || welcome.batches.size() * 4 + 21 > packet.size()))
            abort();
        break;
    }
    case ID_JOIN_REQUEST:
    {
        int32_t version = 0;
        ReadJoinRequest(stream, version);
        break;
    }
    case ID_RELAY_JOIN_REQUEST:
    {
        RelayJoinRequest request;
        if (ReadRelayJoinRequest(stream, request) && request.password.size() > packet.size())
            abort();
        break;
    }
    case ID_RELAY_SERVER_INIT:
    {
        RelayServerInitReply reply;
        ReadRelayServerInitReply(stream, reply);
        break;
    }
    case ID_RELAYED:
    {
        int inner = 0;
        RakNet::SystemAddress sender;
        if (GetRelayedInnerID(packet.data(), unsigned(packet.size()), inner) && (!ReadSystemAddress(stream, sender) || inner < 0 || inner > 255))
            abort();
        break;
    }
    default: break;
    }
    if (stream.GetReadOffset() > stream.GetNumberOfBitsUsed())
        abort();
    return 0;
}
