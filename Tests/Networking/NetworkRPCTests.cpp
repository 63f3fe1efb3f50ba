// Remote procedure calls between a server and its clients over loopback: the
// modes and who runs a call (the caller first in mode "all"), the arguments of
// every kind that travels read back by the table decoder, the checks a call
// passes before it is sent, specific targets relayed by the server, the buffer
// replayed to late joiners and its removal, groups, view-ID batches, network
// destruction, and the requests of peers that may not make them.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/RPCMessage.h"
#include "External/RakNet/StringCompressor.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Networking/NetworkSessionFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<RakNet::RPCMessage> CallsOf(const RawClient& raw)
{
    std::vector<RakNet::RPCMessage> calls;
    for (const std::vector<uint8_t>& message : raw.messages)
    {
        if (MessageIDOf(message) != RakNet::ID_RPC)
            continue;
        RakNet::RPCMessage call;
        std::string error;
        if (ReadRPCMessage(message.data(), message.size(), call, error))
            calls.push_back(call);
    }
    return calls;
}

bool Has(const std::string& journal, const std::string& line) { return journal.find(line) != std::string::npos; }
}  // namespace

class NetworkRPC : public NetworkSession
{
protected:
    // A view of that ID with a Receiver (and optionally a second script) on
    // every peer, named after the peer.
    NetworkView& Receivers(NetworkManager& peer, const char* name, const NetworkViewID& id, const char* second = nullptr)
    {
        NetworkView& view = View(peer, name, id, 0);
        AddScript(peer, view.GetGameObject(), "Receiver");
        if (second != nullptr)
            AddScript(peer, view.GetGameObject(), second);
        return view;
    }
    void Paint(NetworkManager& from, NetworkView& view, int mode, float r)
    {
        Use(from);
        float g = 0.5f, b = 0;
        Call("Paint", {Wrapper(&view), &mode, &r, &g, &b});
    }
    // Pumps until the journal holds that many lines, and takes it.
    std::string Collect(int lines)
    {
        EXPECT_TRUE(PumpUntil([&] { return JournalCount() >= lines; })) << JournalCount() << " of " << lines;
        return Journal();
    }
    void Session(int clients)
    {
        m_Server = &StartServer();
        for (int i = 0; i < clients; ++i)
            m_Clients.push_back(&Join(*m_Server));
        Use(*m_Server);
        m_ID = m_Server->AllocateViewID();
        m_ServerView = &Receivers(*m_Server, "server", m_ID);
        for (size_t i = 0; i < m_Clients.size(); ++i)
            m_ClientViews.push_back(&Receivers(*m_Clients[i], i == 0 ? "client1" : "client2", m_ID));
    }

    NetworkManager* m_Server = nullptr;
    std::vector<NetworkManager*> m_Clients;
    NetworkViewID m_ID;
    NetworkView* m_ServerView = nullptr;
    std::vector<NetworkView*> m_ClientViews;
};

TEST_F(NetworkRPC, EachModeReachesItsPeersAndModeAllRunsTheCallerFirst)
{
    Session(2);
    // From the server to all: the server's own script runs before anything is sent.
    Paint(*m_Server, *m_ServerView, 2, 1);
    EXPECT_EQ(Journal(), "server.Paint 1,0.5,0 from 0 view AllocatedID: 1");
    std::string journal = Collect(2);
    EXPECT_TRUE(Has(journal, "client1.Paint 1,0.5,0 from 0 view AllocatedID: 1")) << journal;
    EXPECT_TRUE(Has(journal, "client2.Paint 1,0.5,0 from 0 view AllocatedID: 1")) << journal;

    // From a client to the others: not run on the caller; the server hears the
    // client, the other client hears the server that relays it.
    Paint(*m_Clients[0], *m_ClientViews[0], 1, 2);
    EXPECT_EQ(Journal(), "");
    journal = Collect(2);
    EXPECT_TRUE(Has(journal, "server.Paint 2,0.5,0 from 1 view")) << journal;
    EXPECT_TRUE(Has(journal, "client2.Paint 2,0.5,0 from 0 view")) << journal;

    // To the server only.
    Paint(*m_Clients[1], *m_ClientViews[1], 0, 3);
    EXPECT_EQ(Collect(1), "server.Paint 3,0.5,0 from 2 view AllocatedID: 1");
    ASSERT_TRUE(PumpStateSends(*m_Server, 2));
    EXPECT_EQ(Journal(), "");
}

TEST_F(NetworkRPC, EveryArgumentKindArrivesAsItWasSent)
{
    Session(1);
    Use(*m_Server);
    int mode = 1;
    int player = 1;
    NetworkViewID id(0, 20000, 0);
    Call("Everything", {Wrapper(m_ServerView), &mode, &player, &id});
    EXPECT_EQ(Collect(1), "client1.Everything True -7 2.5 héllo 1 AllocatedID: 20000 1,2,3 0,0,0,1");
    // Each peer's objects reach the manager in the slot: the caller's again
    // after the pumps' turns.
    Use(*m_Server);
    Call("Arrays", {Wrapper(m_ServerView), &mode, &id});
    EXPECT_EQ(Collect(1), "client1.Arrays 1 -2 16909060 / True False / 0 255 / 0.5 / 1,2,3 -1,0,0 / AllocatedID: 20000 / 2 / 1");
    // The coroutine runs as one; an exception is logged and stops nothing else.
    LogCapture log;
    Use(*m_Server);
    Call("Call", {Wrapper(m_ServerView), mono_string_new(mono_domain_get(), "Later"), &mode, nullptr});
    EXPECT_EQ(Collect(2), "client1.Later started|client1.Later resumed");
    Use(*m_Server);
    Call("Call", {Wrapper(m_ServerView), mono_string_new(mono_domain_get(), "Throws"), &mode, nullptr});
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("thrown on purpose"); }));
}

TEST_F(NetworkRPC, TheArgumentsBitsAreTheTablesAndAStringIsCutAt4095Bytes)
{
    Session(0);
    RawClient& raw = JoinRaw(*m_Server);
    Use(*m_Server);
    int mode = 1;
    NetworkViewID id(0, 3, 0);
    Call("Arrays", {Wrapper(m_ServerView), &mode, &id});
    ASSERT_TRUE(PumpUntil([&] { return CallsOf(raw).size() == 1; }));
    const RakNet::RPCMessage call = CallsOf(raw)[0];
    EXPECT_EQ(call.name, "Arrays");
    EXPECT_TRUE(call.hasTimestamp);
    TableBits bits(call.arguments.data(), call.argumentBits);
    EXPECT_EQ(bits.ViewID(), m_ID);
    EXPECT_EQ(bits.Take(3), 1u);
    // int[3]: the count, then each element's bytes least significant first.
    EXPECT_EQ(bits.Take(32), 3u);
    for (uint32_t element : {1u, 0xFFFFFFFEu, 0x01020304u})
        for (int byte = 0; byte < 4; ++byte)
            EXPECT_EQ(bits.Take(8), (element >> (8 * byte)) & 0xFF);
    // bool[2] as one byte each, byte[2].
    EXPECT_EQ(bits.Take(32), 2u);
    EXPECT_EQ(bits.Take(16), 0x0100u);
    EXPECT_EQ(bits.Take(32), 2u);
    EXPECT_EQ(bits.Take(16), 0x00FFu);

    LogCapture log;
    int length = 5000;
    Use(*m_Server);
    Call("LongText", {Wrapper(m_ServerView), &mode, &length});
    EXPECT_TRUE(log.Contains("Strings sent via RPC calls may not be larger than 4096 UTF8 characters"));
    ASSERT_TRUE(PumpUntil([&] { return CallsOf(raw).size() == 2; }));
    const RakNet::RPCMessage textCall = CallsOf(raw)[1];
    TableBits text(textCall.arguments.data(), textCall.argumentBits);
    text.ViewID();
    text.Take(3);
    std::string decoded;
    RakNet::BitStream rest(textCall.arguments.data(), textCall.arguments.size());
    rest.SetWriteOffset(textCall.argumentBits);
    rest.IgnoreBits(text.Position());
    ASSERT_TRUE(RakNet::StringCompressor::Instance().DecodeString(decoded, 4096, &rest));
    EXPECT_EQ(decoded, std::string(4095, 'q'));
}

TEST_F(NetworkRPC, ACallIsCheckedAgainstEveryScriptBeforeItIsSent)
{
    Session(1);
    Use(*m_Server);
    LogCapture log;
    int mode = 1;
    const auto send = [&](const char* method, std::vector<MonoObject*> values) {
        MonoArray* args = mono_array_new(mono_domain_get(), mono_get_object_class(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            mono_array_setref(args, i, values[i]);
        Call("Call", {Wrapper(m_ServerView), mono_string_new(mono_domain_get(), method), &mode, args});
    };
    const auto boxInt = [](int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); };
    const auto boxFloat = [](float value) { return mono_value_box(mono_domain_get(), mono_get_single_class(), &value); };
    const auto boxByte = [](uint8_t value) { return mono_value_box(mono_domain_get(), mono_get_byte_class(), &value); };
    struct Case
    {
        const char* what;
        const char* method;
        std::vector<MonoObject*> values;
        const char* error;
    };
    const Case cases[] = {
        {"two too few", "Paint", {boxFloat(1), boxFloat(2)}, "Sending RPC 'Paint' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 4 but got 2 parameters."},
        {"one too few without the information last", "Everything", {}, "Expected 8 but got 0 parameters."},
        {"a null", "Paint", {boxFloat(1), nullptr, boxFloat(3)}, "Sending RPC failed because 'Paint' parameter 1 was null"},
        {"an int for a float", "Paint", {boxInt(1), boxFloat(2), boxFloat(3)}, "Sending RPC failed because 'Paint' parameter 0 didn't match the RPC declaration. Expected 'System.Single' but got 'System.Int32'"},
        {"a byte alone", "TakesByte", {boxByte(7)}, "Sending RPC failed because 'TakesByte' parameter 0 (System.Byte) is not supported."},
        {"an array of strings", "TakesStrings", {reinterpret_cast<MonoObject*>(mono_array_new(mono_domain_get(), mono_get_string_class(), 1))},
         "Sending RPC failed because 'TakesStrings' parameter 0 (System.String[]) is not supported."},
        {"no attribute", "Unmarked", {boxInt(1)}, "RPC call failed because the function 'Unmarked' in 'Receiver' does not have the RPC attribute."},
        {"nowhere", "Missing", {}, "RPC call failed because the function 'Missing' does not exist in the any script attached to'server'"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        send(c.method, c.values);
        EXPECT_TRUE(log.Contains(c.error)) << c.what << ": " << (log.Errors().empty() ? "" : log.Errors()[0]);
    }
    // One argument fewer is right when the last parameter is the information.
    log.Clear();
    send("Paint", {boxFloat(1), boxFloat(2), boxFloat(3)});
    EXPECT_EQ(Collect(1), "client1.Paint 1,2,3 from 0 view AllocatedID: 1");
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
    ASSERT_TRUE(PumpStateSends(*m_Server, 2));
    // Nothing refused went out.
    EXPECT_EQ(Journal(), "");
}

TEST_F(NetworkRPC, TheFirstScriptThatTakesTheCallRunsItAndAnUnmarkedMethodStopsTheSearch)
{
    Session(0);
    Use(*m_Server);
    NetworkView& both = Receivers(*m_Server, "both", m_Server->AllocateViewID(), "SecondReceiver");
    LogCapture log;
    int mode = 2;
    Call("Call", {Wrapper(&both), mono_string_new(mono_domain_get(), "Stamp"), &mode, nullptr});
    EXPECT_TRUE(Has(Journal(), "both.Stamp"));
    // The first one throws: the second one with the method runs.
    Call("Call", {Wrapper(&both), mono_string_new(mono_domain_get(), "Throws"), &mode, nullptr});
    EXPECT_EQ(Journal(), "both.Second.Throws ran");
    // Every script with the method is checked: the second one takes a string.
    MonoArray* numbers = mono_array_new(mono_domain_get(), mono_get_object_class(), 1);
    mono_array_setref(numbers, 0, reinterpret_cast<MonoObject*>(mono_array_new(mono_domain_get(), mono_get_int32_class(), 2)));
    Call("Call", {Wrapper(&both), mono_string_new(mono_domain_get(), "Numbers"), &mode, numbers});
    EXPECT_TRUE(log.Contains("Sending RPC failed because 'Numbers' parameter 0 didn't match the RPC declaration."));
    EXPECT_EQ(Journal(), "");
    // A script with the method unmarked ends the search before a marked one.
    NetworkView& unmarkedFirst = View(*m_Server, "unmarked first", m_Server->AllocateViewID(), 0);
    AddScript(*m_Server, unmarkedFirst.GetGameObject(), "Unmarked");
    AddScript(*m_Server, unmarkedFirst.GetGameObject(), "Receiver");
    log.Clear();
    Paint(*m_Server, unmarkedFirst, 2, 1);
    EXPECT_TRUE(log.Contains("RPC call failed because the function 'Paint' in 'Unmarked' does not have the RPC attribute."));
    EXPECT_EQ(Journal(), "");
}

TEST_F(NetworkRPC, ACallForOnePlayerIsRelayedByTheServerWithTheSameArguments)
{
    Session(2);
    RawClient& raw = JoinRaw(*m_Server);
    Use(*m_Clients[0]);
    int player = m_Clients[1]->GetPlayerID();
    float r = 0.25f;
    // Client 1 knows only the server: the server hands the call on.
    Call("PaintPlayer", {Wrapper(m_ClientViews[0]), &player, &r});
    EXPECT_EQ(Collect(1), "client2.Paint 0.25,0,0 from 0 view AllocatedID: 1");
    player = raw.playerID;
    Use(*m_Clients[0]);
    Call("PaintPlayer", {Wrapper(m_ClientViews[0]), &player, &r});
    ASSERT_TRUE(PumpUntil([&] { return CallsOf(raw).size() == 1; }));
    const RakNet::RPCMessage relayed = CallsOf(raw)[0];
    TableBits bits(relayed.arguments.data(), relayed.argumentBits);
    EXPECT_EQ(bits.ViewID(), m_ID);
    EXPECT_EQ(bits.Take(3), 3u);
    // Relay flag 0, then the three floats the caller wrote.
    EXPECT_EQ(bits.Take(1), 0u);
    EXPECT_EQ(bits.Float(), 0.25f);
    EXPECT_EQ(bits.Float(), 0.0f);
    EXPECT_EQ(bits.Float(), 0.0f);
    EXPECT_EQ(bits.Left(), 0u);
    // The server itself cannot reach a player it does not have.
    LogCapture log;
    Use(*m_Server);
    player = 99;
    Call("PaintPlayer", {Wrapper(m_ServerView), &player, &r});
    EXPECT_TRUE(log.Contains("Can't send RPC function because the target is not connected to the server."));
}

TEST_F(NetworkRPC, BufferedCallsReachLaterJoinersWithTheTimeOfTheReplayUntilTheyAreRemoved)
{
    Session(1);
    Use(*m_Clients[0]);
    Paint(*m_Clients[0], *m_ClientViews[0], 6, 4);
    Collect(2);
    Use(*m_Server);
    Paint(*m_Server, *m_ServerView, 5, 5);
    Collect(1);
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 2u);
    EXPECT_EQ(m_Server->GetRPCBuffer().front().sender, 1);
    EXPECT_EQ(m_Server->GetRPCBuffer().back().sender, 0);
    const uint64_t called = m_Server->GetTimestamp();
    // Some time passes before anyone joins.
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetTimestamp() >= called + 30; }));
    NetworkManager& late = AddPeer();
    Receivers(late, "late", m_ID);
    Join(*m_Server, &late);
    const std::string journal = Collect(2);
    EXPECT_TRUE(Has(journal, "late.Paint 4,0.5,0 from 0")) << journal;
    EXPECT_TRUE(Has(journal, "late.Paint 5,0.5,0 from 0")) << journal;
    RawClient& raw = JoinRaw(*m_Server);
    ASSERT_TRUE(PumpUntil([&] { return CallsOf(raw).size() == 2; }));
    for (const RakNet::RPCMessage& replayed : CallsOf(raw))
    {
        EXPECT_GE(replayed.timestamp, called + 30);
        EXPECT_EQ(replayed.timestamp, CallsOf(raw)[0].timestamp);
    }

    // A client's removal changes nothing where it is made; the server applies it
    // to that client's own calls.
    Use(*m_Clients[0]);
    m_Clients[0]->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetRPCBuffer().size() == 1; }));
    EXPECT_EQ(m_Server->GetRPCBuffer().front().sender, 0);
    // Another player's calls: refused.
    LogCapture log;
    RakNet::BitStream removal;
    removal.Write(uint8_t(ID_RPC_BUFFER_REMOVE));
    removal.Write(int32_t(0));
    NetworkViewID().Write(removal);
    removal.Write(uint32_t(0xFFFFFFFFu));
    ASSERT_TRUE(raw.Send(removal));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("a client may remove only its own."); }));
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 1u);
    // On the server: mask 0 removes nothing, any player and view with every group all.
    Use(*m_Server);
    m_Server->RemoveRPCs(-1, NetworkViewID(), 0);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 1u);
    m_Server->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(m_Server->GetRPCBuffer().empty());
}

TEST_F(NetworkRPC, GroupsGateSendingAndReceivingAndGroup33IsGroup1)
{
    Session(2);
    Use(*m_Server);
    LogCapture log;
    m_Server->SetDebugLevel(1);
    m_ServerView->SetGroup(1);
    for (NetworkView* view : m_ClientViews)
        view->SetGroup(1);
    m_Server->SetSendingGroupEnabled(33, false);
    EXPECT_FALSE(m_Server->MaySend(1));
    Paint(*m_Server, *m_ServerView, 1, 1);
    EXPECT_TRUE(log.Contains("RPC Paint is ignored since the group of its network view is disabled."));
    m_Server->SetSendingGroupEnabled(1, true);
    // Not to client 2.
    m_Server->SetSendingGroupEnabled(m_Clients[1]->GetPlayerID(), 33, false);
    Paint(*m_Server, *m_ServerView, 1, 2);
    EXPECT_EQ(Collect(1), "client1.Paint 2,0.5,0 from 0 view AllocatedID: 1");
    ASSERT_TRUE(PumpStateSends(*m_Server, 2));
    EXPECT_EQ(Journal(), "");
    // Not from client 1.
    m_Server->SetReceivingGroupEnabled(m_Clients[0]->GetPlayerID(), 1, false);
    Paint(*m_Clients[0], *m_ClientViews[0], 0, 3);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("RPC Paint is ignored since the group of the network view is disabled."); }));
    EXPECT_EQ(Journal(), "");
    // A player flagged as leaving hears no broadcast.
    Use(*m_Server);
    m_Server->SetSendingGroupEnabled(m_Clients[1]->GetPlayerID(), 1, true);
    m_Server->GetPlayerEntry(m_Clients[0]->GetPlayerID())->isDisconnected = true;
    Paint(*m_Server, *m_ServerView, 1, 4);
    EXPECT_EQ(Collect(1), "client2.Paint 4,0.5,0 from 0 view AllocatedID: 1");
    m_Server->GetPlayerEntry(m_Clients[0]->GetPlayerID())->isDisconnected = false;
    log.Clear();
    m_Server->SetSendingGroupEnabled(42, 1, true);
    m_Server->SetReceivingGroupEnabled(42, 1, true);
    EXPECT_TRUE(log.Contains("SetSendingEnabled failed because the player is not connected."));
    EXPECT_TRUE(log.Contains("SetReceivingEnabled failed because the player is not connected."));
}

TEST_F(NetworkRPC, ClientsAskForViewIDBatchesAndTheServerBoundsThem)
{
    Session(1);
    NetworkManager& client = *m_Clients[0];
    Use(client);
    // Two batches from the welcome: the first ID asks for nothing, the second
    // for one batch, which arrives.
    ASSERT_EQ(client.GetViewIDAllocator().GetReceivedBatches().size(), 2u);
    const NetworkViewID first = client.AllocateViewID();
    EXPECT_EQ(client.GetViewIDAllocator().GetRequestedBatches(), 0);
    client.AllocateViewID();
    EXPECT_EQ(client.GetViewIDAllocator().GetRequestedBatches(), 1);
    ASSERT_TRUE(PumpUntil([&] { return client.GetViewIDAllocator().GetReceivedBatches().size() == 3; }));
    EXPECT_EQ(client.GetViewIDAllocator().GetRequestedBatches(), 0);
    const uint32_t batch = client.GetViewIDAllocator().GetReceivedBatches()[2];
    EXPECT_EQ(m_Server->GetNetworkViewIDOwner(NetworkViewID(0, batch * 50, 0)), client.GetPlayerID());
    EXPECT_EQ(m_Server->GetNetworkViewIDOwner(first), client.GetPlayerID());
    EXPECT_TRUE(client.WasViewIdAllocatedByMe(first));

    // A client that asks without end is held to its share.
    RawClient& raw = JoinRaw(*m_Server);
    LogCapture log;
    RakNet::BitStream none;
    for (int i = 0; i < NetworkManager::kMaxBatchesPerClient; ++i)
        raw.peer.RPC("__RPCRequestViewIDBatch", &none, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, raw.server, false, nullptr);
    const std::string refusal = "Refused a view ID batch for player " + std::to_string(raw.playerID) + ": a client holds at most 4096 batches (204800 view IDs).";
    ASSERT_TRUE(PumpUntil([&] { return log.Contains(refusal); }));
    Use(*m_Server);
    EXPECT_EQ(m_Server->GetViewIDAllocator().GetBatchCount(raw.playerID), NetworkManager::kMaxBatchesPerClient);
    // A batch that does not come from the server is not taken.
    Use(client);
    RakNet::BitStream call;
    RakNet::BitStream batchNumber;
    batchNumber.Write(uint32_t(77));
    RakNet::WriteRPCMessage(call, "__RPCReceiveViewIDBatch", batchNumber.GetData(), 32, nullptr);
    RakNet::Packet packet;
    packet.data = call.GetData();
    packet.length = unsigned(call.GetNumberOfBytesUsed());
    packet.systemAddress.SetFromString("127.0.0.1", 9);
    client.ProcessPacket(packet);
    EXPECT_TRUE(log.Contains("Failed receiving RPC batch index"));
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches().size(), 3u);
}

TEST_F(NetworkRPC, NetworkDestroyReachesEveryPeerAndOnlyOwnersMayAskForIt)
{
    Session(2);
    Use(*m_Clients[0]);
    const NetworkViewID clientID = m_Clients[0]->AllocateViewID();
    NetworkView* copies[3] = {&View(*m_Server, "s", clientID, 0), &View(*m_Clients[0], "c1", clientID, 0), &View(*m_Clients[1], "c2", clientID, 0)};
    PPtr<Vezod::GameObject> objects[3];
    for (int i = 0; i < 3; ++i)
        objects[i] = &copies[i]->GetGameObject();
    // The owner destroys its object: the server hands the destroy on.
    Use(*m_Clients[0]);
    m_Clients[0]->DestroyDelayed(clientID);
    ASSERT_TRUE(PumpUntil([&] { return objects[0].IsNull() && objects[1].IsNull() && objects[2].IsNull(); }));

    // A raw client may not destroy the server's view.
    RawClient& raw = JoinRaw(*m_Server);
    LogCapture log;
    RakNet::BitStream destroy;
    m_ID.Write(destroy);
    raw.peer.RPC("__RPCNetworkDestroy", &destroy, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, raw.server, false, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("which does not own it"); }));
    EXPECT_NE(m_Server->FindNetworkView(m_ID), nullptr);
    // Its own ID that no peer has: still handed on, in group 0.
    RakNet::BitStream unknown;
    raw.OwnID(5).Write(unknown);
    raw.peer.RPC("__RPCNetworkDestroy", &unknown, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, raw.server, false, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        int missing = 0;
        for (const CapturedLog& entry : log.Entries())
            missing += entry.message.find("Couldn't perform remote Network.Destroy because the network view '" + raw.OwnID(5).ToString()) != std::string::npos ? 1 : 0;
        return missing == 3;
    }));

    // The server destroys a player's objects; a client only its own.
    Use(*m_Clients[1]);
    const NetworkViewID secondID = m_Clients[1]->AllocateViewID();
    PPtr<Vezod::GameObject> second = &View(*m_Clients[1], "mine", secondID, 1).GetGameObject();
    PPtr<Vezod::GameObject> secondOnServer = &View(*m_Server, "theirs", secondID, 1).GetGameObject();
    log.Clear();
    Use(*m_Clients[1]);
    m_Clients[1]->DestroyPlayerObjects(m_Clients[0]->GetPlayerID());
    EXPECT_TRUE(log.Contains("A client can only destroy his own player objects, 1 is a remote player"));
    EXPECT_FALSE(second.IsNull());
    Use(*m_Server);
    m_Server->DestroyPlayerObjects(m_Clients[1]->GetPlayerID());
    ASSERT_TRUE(PumpUntil([&] { return second.IsNull() && secondOnServer.IsNull(); }));
    // The server's own view was never touched.
    EXPECT_NE(m_Server->FindNetworkView(m_ID), nullptr);
}

TEST_F(NetworkRPC, ArgumentsNoSoundPeerSendsFailOnlyTheirInvocation)
{
    Session(0);
    RawClient& raw = JoinRaw(*m_Server);
    LogCapture log;
    const auto send = [&](const char* name, const RakNet::BitStream& arguments) {
        raw.peer.RPC(name, &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, raw.server, false, nullptr);
    };
    const auto header = [&](const NetworkViewID& view) {
        RakNet::BitStream stream;
        view.Write(stream);
        const unsigned char mode = 0;
        stream.WriteBits(&mode, 3, true);
        return stream;
    };
    // An int array claiming 2^31 elements in a call of a few bytes.
    RakNet::BitStream claim = header(m_ID);
    claim.Write(uint32_t(0x80000000u));
    claim.Write(uint32_t(7));
    send("Numbers", claim);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'Numbers' of 'Receiver'."); }));
    // Floats cut short.
    RakNet::BitStream cut = header(m_ID);
    cut.Write(0.5f);
    send("Paint", cut);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("'Paint' of 'Receiver'."); }));
    // A view nobody has, a call too short for its header, a name nobody registered.
    send("Paint", header(NetworkViewID(0, 999, 0)));
    RakNet::BitStream tiny;
    tiny.Write1();
    send("Paint", tiny);
    send("NoSuchCall", header(m_ID));
    ASSERT_TRUE(PumpUntil([&] {
        return log.Contains("Could't invoke RPC function 'Paint' because the networkView 'AllocatedID: 999' doesn't exist") &&
               log.Contains("it is too short to name a view and a mode") && log.Contains("Internal RPC error. Invalid RPC index, function not registered.");
    }));
    EXPECT_EQ(Journal(), "");
    // The view still takes a sound call.
    RakNet::BitStream sound = header(m_ID);
    sound.Write(1.0f);
    sound.Write(2.0f);
    sound.Write(3.0f);
    send("Paint", sound);
    EXPECT_EQ(Collect(1), "server.Paint 1,2,3 from " + std::to_string(raw.playerID) + " view AllocatedID: 1");
}
