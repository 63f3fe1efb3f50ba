// The master server's replies as the master server client reads them: a host
// list's table (message 78) in the database's stored form, a host identifier
// (200) and a text (202), on a running server's master server manager.
// Whatever the bytes, the host list holds at most its cap of hosts, each with
// the manager's game type and at most one address per 16 bytes of the reply,
// and no address empty or longer than its slot.
//
// Input: a header byte (the message: 0 a host list, 1 an identifier, 2 a text),
// then the message's bytes after its ID. With VEZOD_FUZZ_SEED_DIR set the
// fuzzer writes a sound host list, an identifier and a text there first.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/TableSerializer.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"

namespace
{
using DataStructures::Table;

MasterServerInterface* s_Master = nullptr;
const uint8_t kMessages[3] = {RakNet::ID_DATABASE_QUERY_REPLY, 200, 202};

// A reply of the master server's 13 columns holding two hosts.
std::vector<uint8_t> SoundHostList()
{
    Table table;
    const char* names[13] = {"Registrar", "Registered", "Updated", "Updates", "NAT", "Game name", "Connected players",
                             "Player limit", "Password protected", "IP address", "Port", "Comment", "GUID"};
    const Table::ColumnType types[13] = {Table::STRING,  Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::STRING, Table::NUMERIC,
                                         Table::NUMERIC, Table::NUMERIC, Table::BINARY,  Table::NUMERIC, Table::STRING,  Table::STRING};
    for (int c = 0; c < 13; ++c)
        table.AddColumn(names[c], types[c]);
    for (unsigned id = 1; id <= 2; ++id)
    {
        Table::Row& row = *table.AddRow(id);
        row.cells[0].Set("127.0.0.1|4000");
        row.cells[4].Set(0.0);
        row.cells[5].Set("Game");
        row.cells[6].Set(2.0);
        row.cells[7].Set(9.0);
        row.cells[8].Set(0.0);
        const std::string addresses = std::string("10.0.0.") + char('0' + id) + std::string(24, '\0');
        row.cells[9].Set(addresses.data(), addresses.size());
        row.cells[10].Set(7000.0 + id);
        row.cells[11].Set("comment");
        row.cells[12].Set("1234567");
    }
    RakNet::BitStream stream;
    RakNet::TableSerializer::SerializeTable(table, &stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EngineFuzz::SetName("FuzzMasterServerReplies");
    EngineFuzz::StartEngine(false);
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
    NetworkManager* network = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EngineFuzz::Check(network != nullptr, "the network manager could not be made");
    network->Reset();
    // Errors are the point here; only those print.
    network->SetDebugLevel(-1);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, network);
    s_Master = static_cast<MasterServerInterface*>(Object::Produce(kMasterServerInterfaceClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EngineFuzz::Check(s_Master != nullptr, "the master server manager could not be made");
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, s_Master);
    EngineFuzz::Check(network->InitializeServer(4, 0, false) == 0, "the server did not start");
    // Its queries name the game type the hosts are listed under; a master
    // server address nobody listens at, so connecting only waits.
    s_Master->SetMasterServerAddress(RakNet::SystemAddress(0x0100007Fu, 9));
    s_Master->QueryHostList("Race");
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        EngineFuzz::WriteSeed(folder, "host-list", 0, SoundHostList(), 0);
        EngineFuzz::WriteSeed(folder, "identifier", 1, {0, 0, 1, 2}, 0);
        EngineFuzz::WriteSeed(folder, "text", 2, {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}, 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<unsigned char> bytes(1, kMessages[data[0] % 3]);
    bytes.insert(bytes.end(), data + 1, data + size);
    RakNet::Packet packet;
    packet.systemAddress = s_Master->GetMasterServerAddress();
    packet.guid = RakNet::RakNetGUID(42);
    packet.length = unsigned(bytes.size());
    packet.bitSize = packet.length * 8;
    packet.data = bytes.data();
    s_Master->ProcessPacket(packet);

    // Only a host list replaces the list; the other messages leave it.
    const bool hostList = data[0] % 3 == 0;
    const std::vector<HostData>& hosts = s_Master->GetHostList();
    EngineFuzz::Check(hosts.size() <= MasterServerInterface::kMaxHostListRows, "the host list passed its cap");
    size_t addresses = 0;
    for (const HostData& host : hosts)
    {
        EngineFuzz::Check(host.gameType == "Race", "a host under another game type");
        addresses += host.IP.size();
        EngineFuzz::Check(!hostList || addresses * MasterServerInterface::kAddressSlotSize <= size, "more addresses than the reply's bytes hold");
        for (const std::string& ip : host.IP)
            EngineFuzz::Check(!ip.empty() && ip.size() <= MasterServerInterface::kAddressSlotSize, "an address outside its slot");
    }
    return 0;
}
