// What a connected system can hand the peer layer's newer readers: a call by
// name (parsed, then run through a peer with a registered function), a coded
// text with a limit, the NAT punch-through messages the client and the
// facilitator plug-ins take, from their facilitator's address or a stranger's,
// and the NAT type detection messages of both sides (the server's on a started
// peer with its probe sockets, answering 127.0.0.1 only).
//
// Also the lightweight database's readers: a table in its stored form (what a
// master server answers a query with) and the three requests a server reads.
//
// Input: a selector byte (modulo 6: the call, the text, the table, the requests,
// the plug-ins' packets from a stranger, from the facilitator), then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "External/RakNet/LightweightDatabaseClient.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/NatPunchthroughClient.h"
#include "External/RakNet/NatPunchthroughServer.h"
#include "External/RakNet/NatTypeDetectionClient.h"
#include "External/RakNet/NatTypeDetectionServer.h"
#include "External/RakNet/RPCMessage.h"
#include "External/RakNet/RakPeerInterface.h"
#include "External/RakNet/StringCompressor.h"
#include "External/RakNet/TableSerializer.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzPeerCalls: %s\n", what);
    std::abort();
}

void Quiet(const char*) {}

struct World
{
    // Never started: sends fail quietly, which is all a reader may cause here.
    RakNet::RakPeerInterface peer;
    RakNet::NatPunchthroughClient client;
    RakNet::NatPunchthroughServer facilitator;
    RakNet::RakPeerInterface facilitatorPeer;
    RakNet::SystemAddress facilitatorAddress;
    RakNet::NatTypeDetectionClient typeClient;
    RakNet::RakPeerInterface detectorPeer;
    RakNet::NatTypeDetectionServer detector;
    unsigned calls = 0;
    World()
    {
        RakNet::SetLogCallback(&Quiet);
        peer.AttachPlugin(&client);
        facilitatorPeer.AttachPlugin(&facilitator);
        facilitatorAddress.SetFromString("127.0.0.1", 50005);
        client.SetFacilitator(facilitatorAddress);
        peer.AttachPlugin(&typeClient);
        RakNet::SocketDescriptor socket(0, "127.0.0.1");
        if (detectorPeer.Startup(4, 1, &socket, 1) != RakNet::RAKNET_STARTED)
            Fail("the detection server's peer did not start");
        detectorPeer.AttachPlugin(&detector);
        if (!detector.Startup("127.0.0.3"))
            Fail("the detection server's probe sockets did not open");
        peer.RegisterAsRemoteProcedureCall("Move", [this](RakNet::RPCParameters* call) {
            ++calls;
            if (call->numberOfBitsOfData > 0 && call->input == nullptr)
                Fail("arguments without their bytes");
        });
    }
};

World& TheWorld()
{
    static World world;
    return world;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    World& world = TheWorld();
    const uint8_t selector = data[0];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    switch (selector % 6)
    {
    case 0:
    {
        RakNet::RPCMessage message;
        std::string error;
        if (RakNet::ReadRPCMessage(bytes, length, message, error))
        {
            if (message.name.empty() || message.name.size() > RakNet::kMaxRPCNameLength)
                Fail("a name outside its limits was taken");
            if (message.arguments.size() != (message.argumentBits + 7) / 8 || message.argumentBits > length * 8)
                Fail("arguments larger than the packet");
        }
        else if (error.empty())
            Fail("a refusal without its reason");
        const unsigned before = world.calls;
        const std::string failure = world.peer.HandleRPCPacket(reinterpret_cast<const char*>(bytes), int(length), world.facilitatorAddress);
        if (failure.empty() != (world.calls == before + 1))
            Fail("a call ran without success or succeeded without running");
        break;
    }
    case 1:
    {
        // The limit in the first byte: 1 to 256 characters with the terminator.
        if (length < 1)
            return 0;
        const int limit = int(bytes[0]) + 1;
        RakNet::BitStream stream(bytes + 1, length - 1);
        std::string text;
        if (RakNet::StringCompressor::Instance().DecodeString(text, limit, &stream))
        {
            if (text.size() >= size_t(limit) || text.find('\0') != std::string::npos)
                Fail("a text beyond its limit");
            RakNet::BitStream again;
            RakNet::StringCompressor::Instance().EncodeString(text, limit, &again);
            std::string back;
            if (!RakNet::StringCompressor::Instance().DecodeString(back, limit, &again) || back != text)
                Fail("a decoded text does not code back to itself");
        }
        else if (text.size() != 0 || stream.GetReadOffset() != 0)
            Fail("a refused text left output or moved the stream");
        break;
    }
    case 2:
    {
        DataStructures::Table table;
        if (RakNet::TableSerializer::DeserializeTable(bytes, unsigned(length), &table))
        {
            // Every row has a cell per column, rows are in identifier order, and
            // a binary cell's size is its byte count.
            for (unsigned r = 0; r < table.GetRowCount(); ++r)
            {
                const DataStructures::Table::Row& row = *table.GetRowByIndex(r);
                if (row.cells.size() != table.GetColumnCount() || (r > 0 && table.GetRowByIndex(r - 1)->rowId >= row.rowId))
                    Fail("a row out of shape or out of order");
                for (unsigned c = 0; c < table.GetColumnCount(); ++c)
                    if (table.GetColumnType(c) == DataStructures::Table::BINARY && !row.cells[c].isEmpty && row.cells[c].i != double(row.cells[c].c.size()))
                        Fail("a binary cell's size differs from its bytes");
            }
            if (size_t(table.GetRowCount()) * 32 > length * 8)
                Fail("more rows than the bytes hold");
        }
        else if (table.GetColumnCount() != 0 || table.GetRowCount() != 0)
            Fail("a refused table was left half read");
        break;
    }
    case 3:
    {
        RakNet::BitStream stream(bytes, length);
        RakNet::DatabaseQueryRequest query;
        RakNet::DatabaseUpdateRowRequest update;
        RakNet::DatabaseRemoveRowRequest removal;
        if (RakNet::ReadDatabaseQueryRequest(stream, query) && query.tableName.size() > RakNet::kDatabaseTableNameLength)
            Fail("a table name beyond its limit");
        stream.ResetReadPointer();
        if (RakNet::ReadDatabaseUpdateRowRequest(stream, update) && (update.cells.size() > 255 || update.updateMode > RakNet::RUM_ADD_NEW_ROW))
            Fail("an update beyond its limits");
        stream.ResetReadPointer();
        RakNet::ReadDatabaseRemoveRowRequest(stream, removal);
        break;
    }
    default:
    {
        if (length == 0)
            return 0;
        std::vector<unsigned char> copy(bytes, bytes + length);
        RakNet::Packet packet;
        packet.data = copy.data();
        packet.length = unsigned(copy.size());
        packet.bitSize = packet.length * 8;
        packet.guid = RakNet::RakNetGUID(7);
        if (selector % 6 == 5)
            packet.systemAddress = world.facilitatorAddress;
        else
            packet.systemAddress.SetFromString("127.0.0.1", 4000);
        world.client.OnReceive(&packet);
        world.facilitator.OnReceive(&packet);
        world.typeClient.OnReceive(&packet);
        world.detector.OnReceive(&packet);
        world.client.Update();
        world.facilitator.Update();
        world.detector.Update();
        if (world.client.GetAttemptCount() > RakNet::NatPunchthroughClient::kMaxAttempts)
            Fail("more attempts open than allowed");
        // Results the plug-in queued for the application.
        while (RakNet::Packet* queued = world.peer.ReceiveIgnoreRPC())
            world.peer.DeallocatePacket(queued);
        while (RakNet::Packet* queued = world.detectorPeer.ReceiveIgnoreRPC())
            world.detectorPeer.DeallocatePacket(queued);
        break;
    }
    }
    return 0;
}
