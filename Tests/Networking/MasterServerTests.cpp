// The master server client against the master server of Tools/NetServers on
// 127.0.0.1: servers register (their rows as the master server stores them,
// read by column name, against what each server is), players poll the host
// list back, updates go out only when something changed, the master server's
// own messages (identifier, redirect, text) arrive, and replies no sound
// master server sends are refused without harm. Each peer is a network
// manager with its master server manager; they take turns in the manager
// slots, as each peer's frame must find its own there. Every wait is a
// bounded pump.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/LightweightDatabaseClient.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/TableSerializer.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Networking/InterfaceListFixture.h"
#include "Tests/Objects/GameObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NetServers/MasterServer.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Event = std::pair<std::string, intptr_t>;
using DataStructures::Table;

// Plain pointers to two objects made by AddPeer() and destroyed by TearDown(). Copying a Peer
// copies the pointers, so the copy in m_Peers is the one that counts for clean-up.
struct Peer
{
    NetworkManager* network = nullptr;
    MasterServerInterface* master = nullptr;
};

// A host as the master server stores it, read by the columns' names.
HostData StoredHost(const Table& table, unsigned row)
{
    const Table::Row& stored = *table.GetRowByIndex(row);
    // at() throws on an index outside the row, so a column name the table lacks fails loudly
    // instead of reading a neighbouring cell.
    const auto cell = [&](const char* name) -> const Table::Cell& { return stored.cells.at(size_t(table.ColumnIndex(name))); };
    HostData host;
    host.useNat = int(cell("NAT").i);
    host.gameName = cell("Game name").c;
    host.connectedPlayers = int(cell("Connected players").i);
    host.playerLimit = int(cell("Player limit").i);
    host.passwordProtected = cell("Password protected").i != 0;
    const std::string& addresses = cell("IP address").c;
    for (size_t at = 0; at + 16 <= addresses.size() && addresses[at] != '\0'; at += 16)
        host.IP.push_back(std::string(addresses.c_str() + at));
    host.port = int(cell("Port").i);
    host.comment = cell("Comment").c;
    host.guid = cell("GUID").c;
    return host;
}

// Flattens a host into strings so that one EXPECT_EQ compares it whole and prints the differing
// field. The game type is left out because StoredHost() does not fill it in; tests check it
// separately.
std::vector<std::string> Fields(const HostData& host)
{
    std::string addresses;
    // The separator keeps different splits apart: without it {"1", "23"} and {"12", "3"} would
    // both read "123".
    for (const std::string& ip : host.IP)
        addresses += ip + ";";
    return {std::to_string(host.useNat), host.gameName, std::to_string(host.connectedPlayers), std::to_string(host.playerLimit), addresses,
            std::to_string(host.port), host.passwordProtected ? "password" : "open", host.comment, host.guid};
}

// A reply table of the master server's 13 columns, its rows as given.
struct ReplyRow
{
    // The cases fill this struct by position, so the order of the fields matters: guid comes
    // before comment here, although the comment is column 11 and the guid column 12 of the table.
    std::string gameName = "Game";
    // 8 characters and 8 NULs make exactly one 16-byte address slot.
    std::string addresses = std::string("10.0.0.9") + std::string(8, '\0');
    double port = 7000;
    std::string guid = "42";
    std::string comment = "note";
};

// Builds the bytes of a host list reply, ready for Feed(). A column count below 13 cuts the table
// on the right, so 12 drops the GUID column; more than 13 would read past the array of types.
std::vector<unsigned char> ReplyPacket(const std::vector<ReplyRow>& rows, int columns = 13)
{
    Table table;
    // Column 9 holds the addresses and is binary, set with an explicit length, because the NUL
    // padding between slots is part of the value.
    const Table::ColumnType types[13] = {Table::STRING,  Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::STRING, Table::NUMERIC,
                                         Table::NUMERIC, Table::NUMERIC, Table::BINARY,  Table::NUMERIC, Table::STRING,  Table::STRING};
    for (int c = 0; c < columns; ++c)
        table.AddColumn(MasterServer::kColumns[c], types[c]);
    std::vector<Table::Row> stored;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        Table::Row row;
        // Row identifiers start at 1, so row 0 of the vector becomes identifier 1.
        row.rowId = unsigned(r + 1);
        row.cells.resize(size_t(columns));
        // Skips columns the shortened table does not have. With 12 columns the cells are numbered
        // 0 to 11, and writing the guid to cell 12 would go past the end. Cells 0 to 3 get no
        // value from here.
        const auto set = [&](int c, const std::function<void(Table::Cell&)>& fill) {
            if (c < columns)
                fill(row.cells[size_t(c)]);
        };
        set(4, [](Table::Cell& cell) { cell.Set(0.0); });
        set(5, [&](Table::Cell& cell) { cell.Set(rows[r].gameName.c_str()); });
        set(6, [](Table::Cell& cell) { cell.Set(2.0); });
        set(7, [](Table::Cell& cell) { cell.Set(5.0); });
        set(8, [](Table::Cell& cell) { cell.Set(1.0); });
        set(9, [&](Table::Cell& cell) { cell.Set(rows[r].addresses.data(), rows[r].addresses.size()); });
        set(10, [&](Table::Cell& cell) { cell.Set(rows[r].port); });
        set(11, [&](Table::Cell& cell) { cell.Set(rows[r].comment.c_str()); });
        set(12, [&](Table::Cell& cell) { cell.Set(rows[r].guid.c_str()); });
        stored.push_back(std::move(row));
    }
    table.SetRows(std::move(stored));
    RakNet::BitStream stream;
    // The message identifier has to be the first byte of the packet, with the serialized table
    // behind it.
    stream.Write(uint8_t(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::TableSerializer::SerializeTable(table, &stream);
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Runs any number of peers in one process on one thread. The manager slots are global, so a peer's
// managers may be called directly only while that peer is in them: AddPeer() leaves the new peer
// there, and Frame() leaves the last one of m_Peers. A test that goes back to an earlier peer
// after a pump therefore calls Use() first. Messages from all peers end up in the one list
// g_ReceivedMessages, which tests clear before the step they want to observe.
class MasterServerTests : public GameObjectTestFixture
{
protected:
    void SetUp() override
    {
        GameObjectTestFixture::SetUp();
        Vezod::GameObject& listener = MakeGameObject();
        AddNew<TestScriptComponent>(listener);
        // A fatal failure in SetUp() makes the test framework skip the test body, so a master
        // server that could not start is reported here and not as a row of ten-second timeouts.
        ASSERT_TRUE(m_Server.Valid());
    }
    void TearDown() override
    {
        for (Peer& peer : m_Peers)
        {
            // The managers are destroyed with their own peer in the slots, as in a frame, so that
            // neither finds another peer's manager there.
            Use(peer);
            DestroySingleObject(peer.network);
            DestroySingleObject(peer.master);
        }
        m_Peers.clear();
        // The slots still point at the last peer just destroyed; they must be emptied before the
        // base fixture tears down the rest.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        // Endpoint host names are shared by the whole process, and one test names the master
        // server's endpoint; without this the name would reach the tests that follow.
        for (int endpoint = 0; endpoint < kNetworkEndpointCount; ++endpoint)
            SetNetworkEndpointHostName(NetworkEndpoint(endpoint), "");
        GameObjectTestFixture::TearDown();
    }

    // The new peer is pointed at m_Server and put in the slots, so a test can call its managers at
    // once. It is neither server nor client yet.
    Peer& AddPeer()
    {
        Peer peer;
        peer.network = ProduceObject<NetworkManager>();
        peer.network->Reset();
        peer.master = ProduceObject<MasterServerInterface>();
        peer.master->SetMasterServerAddress(m_Server.Address());
        // The lambda reads m_Now at the time of the call, so moving m_Now moves the clock of every
        // peer made here, including those that already exist.
        peer.master->SetClockForTesting([this] { return m_Now; });
        m_Peers.push_back(peer);
        Use(m_Peers.back());
        return m_Peers.back();
    }
    // Both slots change together; a network manager of one peer beside the master server manager
    // of another would mix up their state.
    static void Use(const Peer& peer)
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, peer.network);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, peer.master);
    }
    Peer& StartServer(int connections)
    {
        Peer& server = AddPeer();
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return nothing.
        // The tests ask GetPort() for the port the server ended up on.
        EXPECT_EQ(server.network->InitializeServer(connections, 0, false), 0);
        return server;
    }
    // Adds a client as a further peer and waits until both ends see the connection. The client
    // stays in m_Peers, so later frames keep the connection alive, and it is left in the slots:
    // call Use() before going on with the server.
    void Join(Peer& server)
    {
        Peer& client = AddPeer();
        // Counted before connecting, so that repeated joins work: the third one finds 2 and waits
        // for 3.
        const int before = server.network->GetConnectionCount();
        EXPECT_EQ(client.network->Connect("127.0.0.1", server.network->GetPort(), 0, ""), 0);
        EXPECT_TRUE(PumpUntil([&] { return client.network->IsClient() && server.network->GetConnectionCount() == before + 1; }));
    }
    // Every peer's frame (network manager, then master server manager) and
    // the master server's turn, until the condition holds; false after 10 s.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        // Measured on the real clock. m_Now does not move during a pump, so nothing timed by it
        // falls due just because the wait takes long.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // The condition is checked before the first frame, so one that already holds returns
        // without any traffic. Clear g_ReceivedMessages first when waiting for an event that may
        // have come before.
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // Within a peer the network manager goes first. The master servers take their turn after all
    // peers, so their answer to something sent in this frame is seen in the next one at the
    // earliest.
    void Frame()
    {
        for (const Peer& peer : m_Peers)
        {
            Use(peer);
            peer.network->NetworkUpdate();
            peer.master->NetworkUpdate();
        }
        m_Server.Poll();
        for (MasterServer* other : m_OtherServers)
            other->Poll();
    }
    // A few frames for messages that must not come.
    void Settle()
    {
        // Runs the full 300 ms of real time, as there is no condition to wait for when the point
        // is that nothing happens.
        const auto until = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < until)
        {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Returns the messages of one name in the order they came, so a test can check their number as
    // well as their values. They do not tell which peer they belong to.
    static std::vector<Event> Events(const std::string& name)
    {
        std::vector<Event> events;
        for (const ReceivedMessage& received : g_ReceivedMessages)
            if (received.message == name)
                events.emplace_back(received.message, received.data);
        return events;
    }
    // Asks only whether the event came at least once; use Events() where a second one would be an
    // error.
    static bool Saw(const Event& event)
    {
        for (const ReceivedMessage& received : g_ReceivedMessages)
            if (received.message == event.first && received.data == event.second)
                return true;
        return false;
    }
    // Null until the master server has a table for the game type. HostCount() turns that into 0,
    // while Updates() needs a row below HostCount().
    const Table* Hosts() const { return m_Server.Find("Race"); }
    unsigned HostCount() const { return Hosts() != nullptr ? Hosts()->GetRowCount() : 0; }
    // Cell 3 counts how often the row was written: 1 after the registration, 2 after the first
    // update. This lets a test tell an update that was sent from one that was held back.
    double Updates(unsigned row) const { return Hosts()->GetRowByIndex(row)->cells[3].i; }
    // Hands a message to the peer directly, without the network, so its effects are there on
    // return. The bytes are taken by value because the packet only points at them and they must
    // live until ProcessPacket() is done. The sender is given as m_Server.
    void Feed(Peer& peer, std::vector<unsigned char> bytes)
    {
        Use(peer);
        RakNet::Packet packet;
        packet.systemAddress = m_Server.Address();
        packet.length = unsigned(bytes.size());
        packet.bitSize = packet.length * 8;
        packet.data = bytes.data();
        peer.master->ProcessPacket(packet);
    }

    MasterServer m_Server {0};
    // Not owned. The redirect test adds a server that lives in its own body and is gone by
    // TearDown(), so no frame may run from there.
    std::vector<MasterServer*> m_OtherServers;
    // References to peers stay valid as more are added.
    std::deque<Peer> m_Peers;
    // Seconds on the peers' clock. It moves only where a test adds to it, so a wait of an update
    // interval costs no real time.
    double m_Now = 100000;
    // The machine's interfaces as the peers see them. The addresses expected in the first test
    // come from here: eth0 and eth1 in this order, lo left out.
    ScopedInterfaceList m_Interfaces {{{"lo", kUp | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0"},
                                       {"eth0", kUp, "10.1.2.3", "255.255.255.0"},
                                       {"eth1", kUp, "192.168.7.40", "255.255.255.0"}}};
};
}  // namespace

// Checks in two steps: the rows in the master server's own table against the servers they
// describe, then the polled list against those rows. A failure in the first points at registering,
// one in the second at querying.
TEST_F(MasterServerTests, ThreeHostsRegisteredArePolledBackFieldByField)
{
    Peer& busy = StartServer(8);
    for (int i = 0; i < 3; ++i)
        Join(busy);
    Peer& guarded = AddPeer();
    // The password is set between making the peer and starting its server, which is why
    // StartServer() is not used here.
    guarded.network->SetIncomingPassword("secret");
    ASSERT_EQ(guarded.network->InitializeServer(4, 0, false), 0);
    Peer& dedicated = StartServer(16);
    dedicated.master->SetDedicatedServer(true);
    // Starting and joining may have left messages; the wait below counts to exactly 3.
    g_ReceivedMessages.clear();
    for (Peer* host : {&busy, &guarded, &dedicated})
    {
        // The dedicated server was added last and is still in the slots, so each host is put there
        // before it registers.
        Use(*host);
        host->master->RegisterHost("Race", host == &busy ? "Busy" : host == &guarded ? "Guarded" : "Dedicated", host == &busy ? "three joined" : "");
    }
    ASSERT_TRUE(PumpUntil([&] { return Events("OnMasterServerEvent").size() == 3; }));
    EXPECT_EQ(Events("OnMasterServerEvent"), std::vector<Event>(3, Event("OnMasterServerEvent", kRegistrationSucceeded)));
    for (Peer* host : {&busy, &guarded, &dedicated})
    {
        EXPECT_TRUE(host->master->IsRegistered());
        // A host without an identifier reads -1, as after UnregisterHost() below; identifiers
        // given out start at 1.
        EXPECT_GE(host->master->GetHostIdentifier(), 1);
    }
    ASSERT_EQ(HostCount(), 3u);

    // What each server is, as the master server stored it: a busy server of 3
    // connections out of 8 counts itself (4 of 9), a dedicated one does not;
    // the addresses are the machine's up interfaces without loopback.
    const std::vector<std::string> addresses = {"10.1.2.3", "192.168.7.40"};
    std::vector<HostData> stored;
    for (unsigned r = 0; r < HostCount(); ++r)
        stored.push_back(StoredHost(*Hosts(), r));
    ASSERT_EQ(stored.size(), 3u);
    // Guarded has nobody joined and counts itself: 0 + 1 players out of 4 + 1. Dedicated keeps the
    // plain numbers, 0 out of 16.
    const struct
    {
        Peer* peer;
        const char* name;
        int players, limit;
        bool password;
        const char* comment;
    } expected[] = {{&busy, "Busy", 4, 9, false, "three joined"}, {&guarded, "Guarded", 1, 5, true, ""}, {&dedicated, "Dedicated", 0, 16, false, ""}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        // Rows are numbered as the registrations arrived.
        const auto found = std::find_if(stored.begin(), stored.end(), [&](const HostData& h) { return h.gameName == expected[i].name; });
        ASSERT_NE(found, stored.end());
        const HostData& host = *found;
        EXPECT_EQ(host.connectedPlayers, expected[i].players);
        EXPECT_EQ(host.playerLimit, expected[i].limit);
        EXPECT_EQ(host.passwordProtected, expected[i].password);
        EXPECT_EQ(host.comment, expected[i].comment);
        EXPECT_EQ(host.useNat, 0);
        EXPECT_EQ(host.IP, addresses);
        EXPECT_EQ(host.port, expected[i].peer->network->GetPort());
        EXPECT_EQ(host.guid, expected[i].peer->network->GetGUID());
    }

    // A player polls the list back: the same hosts, field by field, in the
    // table's order, under the game type it asked for.
    Peer& player = AddPeer();
    // PollHostList() returns what has been received so far and asks for nothing itself, so a new
    // player has an empty list.
    EXPECT_TRUE(player.master->PollHostList().empty());
    g_ReceivedMessages.clear();
    player.master->QueryHostList("Race");
    // No frame has run since the query, so the connection it needs cannot be up yet and the query
    // waits for it.
    EXPECT_TRUE(player.master->IsQueryPending());
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnMasterServerEvent", kHostListReceived}); }));
    const std::vector<HostData> polled = player.master->PollHostList();
    ASSERT_EQ(polled.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        // Comparing index by index works because no row was added or removed between reading the
        // table and the query.
        EXPECT_EQ(Fields(polled[i]), Fields(stored[i]));
        EXPECT_EQ(polled[i].gameType, "Race");
    }
    player.master->ClearHostList();
    EXPECT_TRUE(player.master->PollHostList().empty());

    // A second query goes out at once on the connection the first made.
    g_ReceivedMessages.clear();
    player.master->QueryHostList("Race");
    EXPECT_FALSE(player.master->IsQueryPending());
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnMasterServerEvent", kHostListReceived}); }));
    EXPECT_EQ(player.master->PollHostList().size(), 3u);

    // A host that unregisters leaves the list; one that disconnects goes too.
    Use(guarded);
    guarded.master->UnregisterHost();
    // The host forgets its identifier at once; the row on the master server goes only when the
    // message gets there, hence the pump.
    EXPECT_EQ(guarded.master->GetHostIdentifier(), -1);
    EXPECT_FALSE(guarded.master->IsRegistered());
    ASSERT_TRUE(PumpUntil([&] { return HostCount() == 2; }));
    Use(dedicated);
    // This host never calls UnregisterHost(): the end of its connection is what takes its row
    // away.
    dedicated.network->Disconnect(200);
    ASSERT_TRUE(PumpUntil([&] { return HostCount() == 1; }));
    EXPECT_EQ(StoredHost(*Hosts(), 0).gameName, "Busy");
}

// Updates() does the measuring. The times are set through m_Now, so the limits of one second, two
// seconds and the update rate are met exactly and do not depend on how fast the test runs.
TEST_F(MasterServerTests, RegistrationsAndUpdatesGoOutOnlyWhenDue)
{
    Peer& server = StartServer(4);
    g_ReceivedMessages.clear();
    server.master->RegisterHost("Race", "Quick", "");
    EXPECT_TRUE(server.master->IsConnecting());
    // Within a second: silent, while the first waits for its connection.
    server.master->RegisterHost("Race", "Quick", "");
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnMasterServerEvent", kRegistrationSucceeded}); }));
    Settle();
    ASSERT_EQ(HostCount(), 1u);
    // A second registration that got through would show as a second row or as a count of 2.
    EXPECT_EQ(Updates(0), 1);
    // Connected now: a repeat within two seconds is dropped too.
    m_Now += 1;
    server.master->RegisterHost("Race", "Quick", "");
    Settle();
    EXPECT_EQ(Updates(0), 1);

    // Past the update rate with nothing changed: nothing is sent and the host
    // stays registered.
    m_Now += MasterServerInterface::kDefaultUpdateRate + 1;
    Settle();
    EXPECT_EQ(Updates(0), 1);
    EXPECT_TRUE(server.master->IsRegistered());
    // A player joins: the next update carries it, under the row's identifier.
    Join(server);
    m_Now += MasterServerInterface::kDefaultUpdateRate + 1;
    // The wait ends on the count, and the row total then shows that the row was rewritten and not
    // added again.
    ASSERT_TRUE(PumpUntil([&] { return Updates(0) == 2; }));
    EXPECT_EQ(HostCount(), 1u);
    EXPECT_EQ(StoredHost(*Hosts(), 0).connectedPlayers, 2);
    // An update rate of 0 stops the updates.
    Use(server);
    server.master->SetUpdateRate(0);
    // Another join makes an update worth sending, so the count staying at 2 is down to the rate of
    // 0 and not to a lack of changes.
    Join(server);
    m_Now += 100;
    Settle();
    EXPECT_EQ(Updates(0), 2);

    // A one-character game name registers but is never updated.
    Peer& short_ = StartServer(4);
    short_.master->RegisterHost("Race", "Q", "");
    ASSERT_TRUE(PumpUntil([&] { return HostCount() == 2; }));
    Use(short_);
    // A change that would be due for any other host. The stored limit stays at 4 + 1 = 5, where an
    // update would have made it 6 + 1 = 7.
    short_.network->SetMaxConnections(6);
    m_Now += 100;
    Settle();
    EXPECT_EQ(Updates(1), 1);
    EXPECT_EQ(StoredHost(*Hosts(), 1).playerLimit, 5);
}

TEST_F(MasterServerTests, RegistrationsThatCannotBeMadeSayWhy)
{
    // Each case fails on one point only; the third is complete but its server was never started.
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        const char* error;
        int event;
    } cases[] = {
        {"", "Name", true, "Empty game type given during host registration, aborting", kRegistrationFailedGameType},
        {"Race", "", true, "Empty game name given during host registration, aborting", kRegistrationFailedGameName},
        {"Race", "Name", false, "It's not possible to register a host until it is running.", kRegistrationFailedNoServer},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        Peer& peer = AddPeer();
        if (c.running)
        {
            ASSERT_EQ(peer.network->InitializeServer(2, 0, false), 0);
        }
        g_ReceivedMessages.clear();
        // Created after the server has started, so that it holds just the lines of the
        // RegisterHost() call.
        LogCapture capture;
        peer.master->RegisterHost(c.type, c.name, "");
        EXPECT_EQ(capture.Errors(), std::vector<std::string> {c.error});
        EXPECT_EQ(Events("OnMasterServerEvent"), std::vector<Event> {Event("OnMasterServerEvent", c.event)});
        // The refusal comes before any connection is attempted.
        EXPECT_FALSE(peer.master->IsConnecting());
    }
    // Gives a registration that slipped through time to arrive before the rows are counted.
    Settle();
    EXPECT_EQ(HostCount(), 0u);

    Peer& player = AddPeer();
    LogCapture capture;
    player.master->QueryHostList("");
    EXPECT_EQ(capture.Errors(), std::vector<std::string> {"Empty game type given in QueryHostList(), aborting query."});
    EXPECT_FALSE(player.master->IsQueryPending());
    // A game type nobody registered.
    g_ReceivedMessages.clear();
    capture.Clear();
    player.master->QueryHostList("Nobody");
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains("Unkown game type"); }));
    EXPECT_TRUE(player.master->PollHostList().empty());
}

// An address of 0 stands for a master server that is not known. Hosts and players must then fail
// at once with an error event, without opening a connection, and must be ready to try again.
TEST_F(MasterServerTests, WithNoMasterServerNamedNothingIsContacted)
{
    Peer& server = StartServer(2);
    server.master->SetMasterServerAddress(RakNet::SystemAddress(0, MasterServerInterface::kDefaultPort));
    Peer& player = AddPeer();
    player.master->SetMasterServerAddress(RakNet::SystemAddress(0, MasterServerInterface::kDefaultPort));
    g_ReceivedMessages.clear();
    LogCapture capture;
    const std::string unresolved =
        "Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.";
    // The player was added last and is in the slots.
    Use(server);
    server.master->RegisterHost("Race", "Lonely", "");
    EXPECT_EQ(capture.Errors(), std::vector<std::string> {unresolved});
    // A failed registration carries -5, a failed query -3 further down, so a script can tell the
    // two apart.
    EXPECT_EQ(Events("OnFailedToConnectToMasterServer"), std::vector<Event> {Event("OnFailedToConnectToMasterServer", -5)});
    EXPECT_FALSE(server.master->IsConnecting());
    EXPECT_FALSE(server.master->IsRegistered());
    EXPECT_EQ(server.network->GetPeer()->NumberOfConnections(), 0u);
    // Again, later: the error result without another line.
    m_Now += 5;
    server.master->RegisterHost("Race", "Lonely", "");
    // The second attempt still sends its event, but the line is logged once per peer: the player
    // below logs its own although the server already has.
    EXPECT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(Events("OnFailedToConnectToMasterServer").size(), 2u);

    Use(player);
    capture.Clear();
    player.master->QueryHostList("Race");
    player.master->QueryHostList("Race");
    EXPECT_EQ(capture.Errors(), std::vector<std::string> {unresolved});
    // The messages were not cleared in between: 2 from the server's attempts and 2 from the
    // player's.
    EXPECT_EQ(Events("OnFailedToConnectToMasterServer").size(), 4u);
    EXPECT_EQ(Events("OnFailedToConnectToMasterServer").back().second, -3);
    // A failed query must not stay pending, or it would hold back the next one.
    EXPECT_FALSE(player.master->IsQueryPending());
    EXPECT_FALSE(player.master->GetQueryPeer()->IsActive());
    Settle();
    // This count is the master server's own, over all game types, where the fixture's HostCount()
    // looks at "Race" alone.
    EXPECT_EQ(m_Server.HostCount(), 0u);

    // A host name set later is taken up, and a port set while the address was
    // unset stays.
    SetNetworkEndpointHostName(kMasterServerEndpoint, "127.0.0.1");
    // Address 0 with the right port: the comparison below holds only if resolving takes the
    // address from the host name and leaves the port alone.
    player.master->SetMasterServerAddress(RakNet::SystemAddress(0, m_Server.Port()));
    player.master->ResolveMasterServerAddress();
    EXPECT_EQ(player.master->GetMasterServerAddress(), m_Server.Address());
}

TEST_F(MasterServerTests, TheMasterServersOwnMessagesArrive)
{
    Peer& server = StartServer(2);
    server.master->RegisterHost("Race", "Talker", "");
    ASSERT_TRUE(PumpUntil([&] { return server.master->GetHostIdentifier() != -1; }));
    // The game server as the master server sees it: both run on the loopback address, so that
    // address with the game server's port names the connection.
    const RakNet::SystemAddress host = RakNet::SystemAddress(m_Server.Address().binaryAddress, uint16_t(server.network->GetPort()));

    // A text, and the forms that carry none.
    LogCapture capture;
    ASSERT_TRUE(m_Server.SendText(host, "welcome, racers"));
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains("Message from master server: welcome, racers"); }));
    capture.Clear();
    // A text message is the byte 202, a length of four bytes with the highest first, then the
    // text. {202, 0, 0, 1, 0, 'h', 'i'} announces 1 * 256 = 256 characters and holds 2, so "hi" is
    // logged; the one announcing 9 ends at its NUL after "a". Without any character nothing is
    // logged as a message.
    struct TextCase
    {
        std::vector<unsigned char> bytes;
        std::vector<std::string> logged;
    } texts[] = {
        {{202, 0, 0, 0, 0}, {}},
        // Longer than its packet: what arrived.
        {{202, 0, 0, 1, 0, 'h', 'i'}, {"Message from master server: hi"}},
        {{202, 0, 0, 0, 9, 'a', 0, 'b'}, {"Message from master server: a"}},
        {{202, 0, 0, 0, 4}, {}},
        {{202, 0, 0}, {}},
    };
    for (const TextCase& c : texts)
    {
        capture.Clear();
        Feed(server, c.bytes);
        std::vector<std::string> logged;
        // Other lines, such as the complaint about a missing length, are filtered out here and
        // checked after the loop.
        for (const CapturedLog& entry : capture.Entries())
            if (entry.message.find("Message from master server") != std::string::npos)
                logged.push_back(entry.message);
        EXPECT_EQ(logged, c.logged) << c.bytes.size();
    }
    // The capture is cleared at the start of each round, so this sees the last case, whose length
    // has only 2 of its 4 bytes.
    EXPECT_TRUE(capture.Contains("too short to hold its length"));

    // Identifiers: a second one replaces the first; a short one is refused.
    g_ReceivedMessages.clear();
    // Four bytes, highest first: 1 * 256 + 2 = 258.
    Feed(server, {200, 0, 0, 1, 2});
    EXPECT_EQ(server.master->GetHostIdentifier(), 258);
    EXPECT_TRUE(Saw({"OnMasterServerEvent", kRegistrationSucceeded}));
    capture.Clear();
    // Two bytes where four are needed. The identifier must stay 258 and not become a half-read
    // number.
    Feed(server, {200, 0, 1});
    EXPECT_EQ(server.master->GetHostIdentifier(), 258);
    EXPECT_TRUE(capture.Contains("too short to hold one"));
    Feed(server, {201, 1, 2, 3});
    EXPECT_TRUE(capture.Contains("too short to hold its addresses"));
    Feed(server, {99});
    EXPECT_TRUE(capture.Contains("Unknown message from master server"));
}

TEST_F(MasterServerTests, ARedirectMovesHostsAndQueriesToAnotherMasterServer)
{
    MasterServer other(0);
    ASSERT_TRUE(other.Valid());
    // Frame() polls the second master server from here on; without that it would never answer the
    // redirected host.
    m_OtherServers.push_back(&other);
    Peer& server = StartServer(2);
    server.master->RegisterHost("Race", "Mover", "");
    ASSERT_TRUE(PumpUntil([&] { return HostCount() == 1; }));
    const RakNet::SystemAddress host = RakNet::SystemAddress(m_Server.Address().binaryAddress, uint16_t(server.network->GetPort()));
    const RakNet::SystemAddress facilitator = RakNet::SystemAddress(m_Server.Address().binaryAddress, 50123);
    // Moves past the two seconds in which a repeated registration is dropped, because the redirect
    // makes the host register again.
    m_Now += 10;
    ASSERT_TRUE(m_Server.Redirect(host, other.Address(), facilitator));
    // The table does not exist until the first host arrives, so the pointer is tested before the
    // row count.
    ASSERT_TRUE(PumpUntil([&] { return other.Find("Race") != nullptr && other.Find("Race")->GetRowCount() == 1; }));
    EXPECT_EQ(server.master->GetMasterServerAddress(), other.Address());
    EXPECT_EQ(server.network->GetFacilitatorAddress(false), facilitator);
    // The old master server's disconnection is not the server's business.
    ASSERT_TRUE(PumpUntil([&] { return HostCount() == 0; }));
    EXPECT_TRUE(server.network->IsServer());

    // A player's query follows a redirect to the other master server.
    Peer& player = AddPeer();
    // New peers start at the first master server, whose only host has moved away. The list comes
    // back empty, and the result after the redirect must therefore be from the other server.
    g_ReceivedMessages.clear();
    player.master->QueryHostList("Race");
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnMasterServerEvent", kHostListReceived}); }));
    EXPECT_TRUE(player.master->PollHostList().empty());
    Use(player);
    g_ReceivedMessages.clear();
    // A player that runs no server has a separate peer for queries, so its connection is named by
    // that peer's port and not by the network manager's.
    const RakNet::SystemAddress querier = RakNet::SystemAddress(m_Server.Address().binaryAddress, player.master->GetQueryPeer()->GetInternalID().port);
    ASSERT_TRUE(m_Server.Redirect(querier, other.Address(), facilitator));
    // The event was cleared and no new query was made: it can only come from the query being
    // repeated at the other server.
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnMasterServerEvent", kHostListReceived}); }));
    ASSERT_EQ(player.master->PollHostList().size(), 1u);
    EXPECT_EQ(player.master->PollHostList()[0].gameName, "Mover");
}

TEST_F(MasterServerTests, HostListRepliesAreBoundedByWhatTheyHold)
{
    Peer& player = AddPeer();
    // Sets the game type that the hosts in the replies are listed under. No frame runs in this
    // test, so the list changes through Feed() alone.
    player.master->QueryHostList("Race");
    // A complaint does not always cost the row: 40 bytes of addresses are two and a half slots,
    // which is logged, yet the host is listed. A row without a name or port, or a table without
    // its last column, gives no host.
    struct Case
    {
        const char* what;
        std::vector<unsigned char> reply;
        size_t hosts;
        std::vector<std::string> errors;
    } cases[] = {
        {"a sound row", ReplyPacket({ReplyRow()}), 1, {}},
        {"40 bytes of addresses", ReplyPacket({ReplyRow {"Game", std::string(40, 'x'), 7000, "42", ""}}), 1,
         {"Malformed data inside IP information packet. Size was 40.000000"}},
        {"no name", ReplyPacket({ReplyRow {"", "", 7000, "42", ""}}), 0, {"Received malformed data in the host list from the master server"}},
        {"port 0", ReplyPacket({ReplyRow {"Game", std::string(16, '1'), 0, "42", ""}}), 0,
         {"Received malformed data in the host list from the master server"}},
        {"twelve columns", ReplyPacket({ReplyRow()}, 12), 0, {"Received malformed data in the host list from the master server"}},
        {"no table", {78}, 0, {"Received malformed data in the host list from the master server"}},
        {"garbage", {78, 0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0x37}, 0, {"Received malformed data in the host list from the master server"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_ReceivedMessages.clear();
        LogCapture capture;
        Feed(player, c.reply);
        // Each reply replaces the list, so the host of an earlier case does not count towards a
        // later one.
        EXPECT_EQ(player.master->PollHostList().size(), c.hosts);
        std::vector<std::string> errors;
        // Cuts trailing line breaks. For "abc\n" the last other character is at 2, so 3 are kept;
        // for a line of nothing but breaks the search gives npos, and npos + 1 wraps to 0, which
        // keeps nothing.
        for (const std::string& error : capture.Errors())
            errors.push_back(error.substr(0, error.find_last_not_of('\n') + 1));
        EXPECT_EQ(errors, c.errors);
        // The list was received, whether or not it could be read.
        EXPECT_EQ(Events("OnMasterServerEvent"), std::vector<Event> {Event("OnMasterServerEvent", kHostListReceived)});
    }

    // Addresses: 32 bytes whose second slot starts with a NUL give one, a
    // full slot of 16 characters reads as 16 characters, nothing past it.
    Feed(player, ReplyPacket({ReplyRow {"Game", std::string("10.0.0.1") + std::string(24, '\0'), 7000, "42", ""},
                              ReplyRow {"Game", std::string(16, '7') + std::string("8.8.8.8") + std::string(9, '\0'), 7000, "43", ""}}));
    const std::vector<HostData> hosts = player.master->PollHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].IP, std::vector<std::string> {"10.0.0.1"});
    EXPECT_EQ(hosts[1].IP, (std::vector<std::string> {std::string(16, '7'), "8.8.8.8"}));
    EXPECT_EQ(hosts[0].comment, "");
    EXPECT_EQ(hosts[0].gameType, "Race");
    // The 2 players and the password flag are the fixed values ReplyPacket() puts in columns 6 and
    // 8.
    EXPECT_EQ(hosts[0].connectedPlayers, 2);
    EXPECT_TRUE(hosts[0].passwordProtected);

    // 100,000 rows: the first 10,000 are kept, with one line.
    std::vector<ReplyRow> many(100000);
    // The guid is the row's index, so the last host kept shows which end of the list was cut: 9999
    // is the 10,000th row.
    for (size_t i = 0; i < many.size(); ++i)
        many[i].guid = std::to_string(i);
    LogCapture capture;
    Feed(player, ReplyPacket(many));
    EXPECT_EQ(player.master->PollHostList().size(), MasterServerInterface::kMaxHostListRows);
    EXPECT_EQ(capture.Errors(), std::vector<std::string> {"The master server sent 100000 hosts; only the first 10000 are listed."});
    EXPECT_EQ(player.master->PollHostList().back().guid, "9999");
}

TEST_F(MasterServerTests, AFailedQueryConnectionHoldsLaterQueriesBack)
{
    // A master server that is gone: its port answers nothing.
    RakNet::SystemAddress gone;
    {
        // Started and shut down again to get an address that was really in use a moment ago and
        // has no listener now.
        MasterServer closed(0);
        gone = closed.Address();
    }
    Peer& player = AddPeer();
    player.master->SetMasterServerAddress(gone);
    player.master->QueryHostList("Race");
    ASSERT_TRUE(player.master->IsQueryPending());
    g_ReceivedMessages.clear();
    LogCapture capture;
    // Twelve attempts half a second apart.
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnFailedToConnectToMasterServer", RakNet::ID_CONNECTION_ATTEMPT_FAILED}); }));
    EXPECT_TRUE(capture.Contains("Failed to connect to master server at " + gone.ToString(true)));
    // The query stays pending: a new one is not sent.
    EXPECT_TRUE(player.master->IsQueryPending());
    player.master->QueryHostList("Other");
    // The refused query leaves the earlier game type in place, so a late answer would still be
    // listed under the right one.
    EXPECT_EQ(player.master->GetGameType(), "Race");
    // A disconnection clears it; the quit reset clears everything.
    Feed(player, {RakNet::ID_DISCONNECTION_NOTIFICATION});
    EXPECT_FALSE(player.master->IsQueryPending());
    EXPECT_TRUE(Saw({"OnDisconnectedFromMasterServer", RakNet::ID_DISCONNECTION_NOTIFICATION}));
    player.master->QueryHostList("Other");
    EXPECT_TRUE(player.master->IsQueryPending());
    // Both are moved off their defaults first, so that the checks after the quit show a reset and
    // not values that never changed.
    player.master->SetUpdateRate(3);
    player.master->SetDedicatedServer(true);
    player.master->NetworkOnApplicationQuit();
    EXPECT_FALSE(player.master->IsQueryPending());
    EXPECT_EQ(player.master->GetUpdateRate(), MasterServerInterface::kDefaultUpdateRate);
    EXPECT_FALSE(player.master->GetDedicatedServer());
    EXPECT_EQ(player.master->GetMasterServerAddress(), RakNet::SystemAddress(0, MasterServerInterface::kDefaultPort));
    EXPECT_EQ(player.master->GetGameType(), "");
}

// The master server as one client's flood meets it: a client's rows and the
// whole list are capped, and rows a client left behind for newer ones go once
// they were not updated for a minute, while a host's one row stays however
// quiet it is (hosts send nothing while nothing changed).
namespace
{
// Seconds on the master server's clock, moved by the test. It is not set back afterwards; only
// differences to it matter.
double s_MasterServerNow = 1000;
double MasterServerNow()
{
    return s_MasterServerNow;
}

// A client without a network manager, so nothing holds its updates back: rows go out as fast as
// AddRow() is called. Connect() only starts the connection, and the test has to wait for it before
// adding rows.
struct DatabaseClient
{
    RakNet::RakPeerInterface peer;
    RakNet::LightweightDatabaseClient database;
    explicit DatabaseClient(const MasterServer& server)
    {
        RakNet::SocketDescriptor socket(0, "127.0.0.1");
        EXPECT_EQ(peer.Startup(1, 1, &socket, 1), RakNet::RAKNET_STARTED);
        // Attached before connecting, so that the plugin is there when the connection comes up.
        peer.AttachPlugin(&database);
        EXPECT_TRUE(peer.Connect("127.0.0.1", server.Port(), nullptr, 0));
    }
    // Runs before the members are destroyed, so the peer has stopped while the plugin attached to
    // it still exists.
    ~DatabaseClient() { peer.Shutdown(100); }
    // A host row of "Race" without a row identifier: the server adds one each time.
    void AddRow(const MasterServer& server, const char* name)
    {
        // One cell is sent, the game name, which is enough for the test to recognise the row
        // later.
        RakNet::DatabaseCellUpdate cell;
        cell.columnName = "Game name";
        cell.columnType = Table::STRING;
        cell.cellValue.Set(name);
        const uint8_t version[RakNet::kDatabaseProtocolVersionSize] = {2, 0, 0};
        database.UpdateRow("Race", nullptr, RakNet::RUM_UPDATE_OR_ADD_ROW, false, 0, &cell, 1, server.Address(), false, version);
    }
};

// Polls the master server alone; the clients get no turn of their own. The condition is evaluated
// once more at the end, so one that the last poll fulfilled still counts even if the deadline has
// passed.
bool PollUntil(MasterServer& server, const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition() && Clock::now() < deadline)
    {
        server.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return condition();
}
}  // namespace

TEST(MasterServerLimitsTests, AClientsFloodIsCappedAndRowsLeftBehindExpire)
{
    MasterServer::Limits limits;
    limits.rowsPerClient = 4;
    limits.totalRows = 6;
    limits.rowExpirySeconds = 60;
    MasterServer server(0, limits);
    ASSERT_TRUE(server.Valid());
    server.SetClock(&MasterServerNow);
    std::vector<std::string> reports;
    server.SetReport([&reports](const std::string& line) { reports.push_back(line); });

    DatabaseClient flood(server), other(server), late(server);
    // All three connect before the flood starts, so the capacity left at the end is tested with a
    // client that was there throughout and had no rows.
    for (DatabaseClient* client : {&flood, &other, &late})
        ASSERT_TRUE(PollUntil(server, [&] { return client->peer.NumberOfConnections() == 1; }));
    // Counts report lines that contain a text. The reports are never cleared, so the counts cover
    // the whole test.
    const auto refusals = [&](const std::string& part) {
        return size_t(std::count_if(reports.begin(), reports.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    };
    // Rows 0 to 3 fill the client's share of 4; rows 4 to 9 are the 6 refusals.
    for (int i = 0; i < 10; ++i)
        flood.AddRow(server, ("flood " + std::to_string(i)).c_str());
    ASSERT_TRUE(PollUntil(server, [&] { return refusals("it has 4 rows, the most a client may have") == 6; }));
    EXPECT_EQ(server.HostCount(), 4u);
    // 4 rows are there already, so 2 more reach the total of 6. The third is refused by the total
    // although this client has just 2 of its own 4.
    for (int i = 0; i < 3; ++i)
        other.AddRow(server, ("other " + std::to_string(i)).c_str());
    ASSERT_TRUE(PollUntil(server, [&] { return refusals("the list holds 6 rows, the most it takes") == 1; }));
    EXPECT_EQ(server.HostCount(), 6u);

    // A minute on, each client's newest row stays and the rows behind it go.
    s_MasterServerNow += 59;
    server.Poll();
    EXPECT_EQ(server.HostCount(), 6u);
    s_MasterServerNow += 2;
    server.Poll();
    // Three of the first client's rows and one of the second's: 3 + 1 = 4, which leaves 2 of 6.
    EXPECT_EQ(refusals("its host left it behind for a newer one"), 4u);
    ASSERT_EQ(server.HostCount(), 2u);
    std::vector<std::string> names;
    for (unsigned r = 0; r < server.Find("Race")->GetRowCount(); ++r)
        names.push_back(server.Find("Race")->GetRowByIndex(r)->cells[5].c);
    std::sort(names.begin(), names.end());
    // The newest row is the last one accepted: "flood 9" was sent later than "flood 3" but was
    // refused, so it does not count.
    EXPECT_EQ(names, (std::vector<std::string>{"flood 3", "other 1"}));
    // There is room again.
    late.AddRow(server, "late");
    EXPECT_TRUE(PollUntil(server, [&] { return server.HostCount() == 3; }));
}
