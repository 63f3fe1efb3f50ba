// The peer layer's calls by name, texts, plug-ins, out-of-band datagrams, NAT
// punch-through through a facilitator, NAT type detection (through a NAT made of
// a datagram forwarder) and name resolution, over real UDP on 127.0.0.1 with
// ephemeral ports. Every wait has a deadline.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/NatPunchthroughClient.h"
#include "External/RakNet/NatPunchthroughServer.h"
#include "External/RakNet/NatTypeDetectionClient.h"
#include "External/RakNet/NatTypeDetectionServer.h"
#include "External/RakNet/RakPeerInterface.h"
#include "External/RakNet/SocketLayer.h"
#include "External/RakNet/StringCompressor.h"

namespace
{
using namespace RakNet;
using Clock = std::chrono::steady_clock;

// Guards g_Lines, since the log callback may run on another thread than the one searching the
// lines.
std::mutex g_LinesMutex;
std::vector<std::string> g_Lines;
void KeepLine(const char* line)
{
    std::lock_guard<std::mutex> lock(g_LinesMutex);
    g_Lines.emplace_back(line);
}
// Looks for a part of a line, so callers need not know what the logger puts around the text. Lines
// stay in the list, and a second search for the same text finds the old line again.
bool Logged(const std::string& part)
{
    std::lock_guard<std::mutex> lock(g_LinesMutex);
    for (const std::string& line : g_Lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// One started peer on the loopback address, bound for the life of the object. Tests put several of
// these in one process and let them talk over real sockets.
struct Node
{
    RakPeerInterface peer;
    explicit Node(unsigned incoming = 8)
    {
        // Port 0 lets the system choose a free one, so nodes do not collide. Address() tells which
        // port it became.
        SocketDescriptor socket(0, "127.0.0.1");
        // An EXPECT and not an ASSERT, because gtest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(peer.Startup(8, 1, &socket, 1), RAKNET_STARTED);
        peer.SetMaximumIncomingConnections(incoming);
    }
    SystemAddress Address() const { return peer.GetInternalID(); }
};

// An owned copy of a packet, so it can be looked at after the peer has taken its packet back.
struct Received
{
    std::vector<uint8_t> data;
    SystemAddress from;
    RakNetGUID guid;
};

// Takes packets from every peer in turn until one of `peer` satisfies the test
// (the others are kept in their inboxes), or the deadline passes.
class Pump
{
public:
    // The inboxes are sized from m_Peers and not from the parameter, which has been moved from by
    // then. This relies on m_Peers being declared before m_Inbox. The nodes are borrowed and must
    // outlive the stepping.
    explicit Pump(std::vector<Node*> peers, bool ignoreRPC = false) : m_Peers(std::move(peers)), m_IgnoreRPC(ignoreRPC), m_Inbox(m_Peers.size()) {}
    // The condition is tested before anything is received, so one that already holds returns at
    // once. It is also tested after the last step and before the deadline, so a packet that
    // arrives late in the wait still counts.
    bool Until(const std::function<bool()>& condition, int milliseconds = 10000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;
            Step();
            // A short pause leaves the processor to the threads that move the datagrams.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // Waits for a packet of this ID at the peer; the packet, or empty data.
    Received Await(Node& peer, uint8_t id, int milliseconds = 10000)
    {
        // Stays empty when the deadline passes, which is why callers assert that data is not
        // empty.
        Received found;
        Until(
            [&] {
                std::vector<Received>& inbox = m_Inbox[Index(peer)];
                // The oldest match is taken and removed, so a second wait for the same ID needs a
                // second packet. Only the first byte is compared: a packet behind a time stamp has
                // to be awaited as ID_TIMESTAMP.
                for (size_t i = 0; i < inbox.size(); ++i)
                    if (!inbox[i].data.empty() && inbox[i].data[0] == id)
                    {
                        found = inbox[i];
                        inbox.erase(inbox.begin() + std::ptrdiff_t(i));
                        return true;
                    }
                return false;
            },
            milliseconds);
        return found;
    }
    std::vector<Received>& Inbox(Node& peer) { return m_Inbox[Index(peer)]; }
    // Drains every peer and not just the one being waited for. A handshake or a plug-in at the
    // other end advances only when its peer is asked for packets too.
    void Step()
    {
        for (size_t i = 0; i < m_Peers.size(); ++i)
            while (Packet* packet = m_IgnoreRPC ? m_Peers[i]->peer.ReceiveIgnoreRPC() : m_Peers[i]->peer.Receive())
            {
                // The bytes are copied here because the packet goes back to its peer on the next
                // line.
                m_Inbox[i].push_back({std::vector<uint8_t>(packet->data, packet->data + packet->length), packet->systemAddress, packet->guid});
                m_Peers[i]->peer.DeallocatePacket(packet);
            }
    }

private:
    // A peer that is not in the list yields index 0, the first peer's inbox, so callers may pass
    // listed peers only.
    size_t Index(Node& peer) const
    {
        for (size_t i = 0; i < m_Peers.size(); ++i)
            if (m_Peers[i] == &peer)
                return i;
        return 0;
    }
    // Must stay ahead of m_Inbox, whose size is taken from it in the constructor.
    std::vector<Node*> m_Peers;
    bool m_IgnoreRPC;
    std::vector<std::vector<Received>> m_Inbox;
};

// Connects client to server and waits for both sides to know.
void Join(Pump& pump, Node& client, Node& server)
{
    // A failed assertion leaves this helper but not the test that called it. A caller that cannot
    // go on without the connection has to check HasFatalFailure itself, as the reconnecting test
    // does.
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.Address().port, nullptr, 0, 0, 12, 100));
    // Both notices are taken out of the inboxes here, so later tests for an empty inbox are not
    // disturbed by them.
    ASSERT_FALSE(pump.Await(client, ID_CONNECTION_REQUEST_ACCEPTED).data.empty());
    ASSERT_FALSE(pump.Await(server, ID_NEW_INCOMING_CONNECTION).data.empty());
}

// Reads exactly eight bytes, most significant first, so callers check the packet's size
// beforehand. Final bytes 0x30 and 0x39 after six zeros give 12345.
uint64_t BigEndian64(const uint8_t* at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | at[i];
    return value;
}

// Collects the peer layer's log for the length of one test. The list is cleared before the
// callback is set, so Logged finds lines of the running test and not of an earlier one.
class PeerCallsTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            // The inner scope releases the lock before the callback is installed, so a line logged
            // right then can be stored.
            std::lock_guard<std::mutex> lock(g_LinesMutex);
            g_Lines.clear();
        }
        SetLogCallback(&KeepLine);
    }
    void TearDown() override { SetLogCallback(nullptr); }
};
}  // namespace

// ---------------------------------------------------------------------------------
// Texts

TEST(StringCompressorTests, TextsComeBackAsWrittenWithinTheirLimit)
{
    // Starts at 1, since a zero byte would end the text. The other 255 values all have to survive.
    std::string everyByte;
    for (int c = 1; c < 256; ++c)
        everyByte.push_back(char(c));
    struct Case
    {
        std::string text;
        // Given to both the encoder and the decoder. With a limit of 4, "abcdef" keeps three
        // characters and the terminator. With 1 there is room for the terminator alone.
        int limit;
        std::string expected;
    };
    const Case cases[] = {
        {"", 4096, ""},
        {"a", 4096, "a"},
        {"__RPCNetworkInstantiate", 4096, "__RPCNetworkInstantiate"},
        {everyByte, 4096, everyByte},
        // The limit counts the terminator.
        {std::string(5000, 'x'), 4096, std::string(4095, 'x')},
        {"abcdef", 4, "abc"},
        {"abcdef", 1, ""},
    };
    for (const Case& test : cases)
    {
        BitStream stream;
        StringCompressor::Instance().EncodeString(test.text, test.limit, &stream);
        // A known number behind the text. It reads back right only if the decoder consumed exactly
        // the bits the encoder wrote, also for texts that were cut.
        stream.Write(uint32_t(0xC0FFEE11));
        // Filled beforehand, so a decoder that leaves its output untouched is caught.
        std::string decoded = "stale";
        ASSERT_TRUE(StringCompressor::Instance().DecodeString(decoded, test.limit, &stream)) << test.text.size();
        EXPECT_EQ(decoded, test.expected);
        uint32_t after = 0;
        ASSERT_TRUE(stream.Read(after));
        EXPECT_EQ(after, 0xC0FFEE11u) << "the field after the text stays in place";
    }

    // A reader with a smaller limit drops the rest of the text but keeps its place.
    BitStream stream;
    StringCompressor::Instance().EncodeString("network view", 4096, &stream);
    stream.Write(uint8_t(7));
    // Four characters and the terminator. The remaining eight characters of the text must still be
    // read past to reach the 7 behind it.
    char shortBuffer[5];
    ASSERT_TRUE(StringCompressor::Instance().DecodeString(shortBuffer, int(sizeof(shortBuffer)), &stream));
    EXPECT_STREQ(shortBuffer, "netw");
    uint8_t seven = 0;
    ASSERT_TRUE(stream.Read(seven));
    EXPECT_EQ(seven, 7);
}

TEST(StringCompressorTests, TheCodeIsCompleteAndFavoursText)
{
    const StringCompressor& compressor = StringCompressor::Instance();
    // A full prefix code: the code lengths fill the space exactly (Kraft's sum 1),
    // so every bit sequence decodes and none is ambiguous.
    double kraft = 0;
    for (int c = 0; c < 256; ++c)
    {
        ASSERT_GT(compressor.CodeLength(uint8_t(c)), 0u);
        // Adds 2 to the power of minus the length. For comparison, 256 codes of 8 bits each would
        // give 256 / 256 = 1. Powers of two add up without rounding here, so an exact 1 can be
        // expected.
        kraft += std::ldexp(1.0, -int(compressor.CodeLength(uint8_t(c))));
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
    EXPECT_LT(compressor.CodeLength('e'), compressor.CodeLength('q'));
    EXPECT_LT(compressor.CodeLength(' '), compressor.CodeLength(0x01));
    const std::string sentence = "the client sent a remote procedure call to the server";
    BitStream stream;
    compressor.EncodeString(sentence, 4096, &stream);
    // The sentence has 53 characters, so the limit is 265 bits against 424 at 8 bits each. The
    // length count in front of the codes is included.
    EXPECT_LT(stream.GetNumberOfBitsUsed(), sentence.size() * 5);
}

TEST(StringCompressorTests, HostileCountsAndCutCodesAreRefused)
{
    const StringCompressor& compressor = StringCompressor::Instance();
    // A count of more bits than the stream holds.
    BitStream claim;
    // Claims a million bits while 8 follow. The decoder has to compare the count with what is left
    // before it believes it.
    claim.WriteCompressed(uint32_t(1000000));
    claim.Write(uint8_t(0xAA));
    std::string text = "stale";
    EXPECT_FALSE(compressor.DecodeString(text, 4096, &claim));
    EXPECT_EQ(text, "");
    // A refused text puts the read position back where it was, so the caller does not go on from
    // the middle of a broken field.
    EXPECT_EQ(claim.GetReadOffset(), 0u);

    // The codes stop inside a byte's code: one bit short of "q".
    const auto coded = [&](const std::vector<uint8_t>& bytes, size_t dropLastBits) {
        std::vector<bool> bits;
        for (uint8_t byte : bytes)
            bits.insert(bits.end(), compressor.Code(byte).begin(), compressor.Code(byte).end());
        bits.resize(bits.size() - dropLastBits);
        BitStream stream;
        // The count is taken after the cut and so matches the bits that follow. A refusal then
        // comes from the incomplete code and not from a wrong count.
        stream.WriteCompressed(uint32_t(bits.size()));
        for (bool bit : bits)
            stream.WriteBit(bit);
        stream.Write(uint8_t(0x5A));
        return stream;
    };
    // The marker's bits follow directly, so a decoder that read beyond the count to finish the
    // code would find bits there.
    BitStream cut = coded({'q'}, 1);
    EXPECT_FALSE(compressor.DecodeString(text, 4096, &cut));
    EXPECT_EQ(cut.GetReadOffset(), 0u);

    // A NUL inside the codes (no encoder writes one) ends the text; the bits after
    // it are still taken, so the next field reads right.
    BitStream withNul = coded({'a', 0, 'b'}, 0);
    ASSERT_TRUE(compressor.DecodeString(text, 4096, &withNul));
    EXPECT_EQ(text, "a");
    uint8_t next = 0;
    ASSERT_TRUE(withNul.Read(next));
    EXPECT_EQ(next, 0x5A);
}

// ---------------------------------------------------------------------------------
// Calls by name

TEST_F(PeerCallsTests, ACallRunsOnTheReceiverWithItsSenderBitsAndTime)
{
    Node server, client;
    Pump pump({&server, &client});
    Join(pump, client, server);

    // Filled by the callback, which runs inside Receive when the pump steps, so the test thread
    // needs no lock for them.
    std::vector<RPCParameters> calls;
    std::vector<std::vector<unsigned char>> bits;
    ASSERT_TRUE(server.peer.RegisterAsRemoteProcedureCall("Greet", [&](RPCParameters* call) {
        // The parameters are kept beyond the callback. The argument bits are therefore copied out,
        // and the name pointer, which belongs to the running call, is cleared in the copy.
        calls.push_back(*call);
        // Rounds bits up to bytes: 13 bits give (13 + 7) / 8 = 2 bytes, and a call without
        // arguments gives 0 bytes and an empty copy.
        bits.emplace_back(call->input, call->input + (call->numberOfBitsOfData + 7) / 8);
        calls.back().functionName = nullptr;
    }));
    // A name must not be empty, and one of 256 characters is too long.
    EXPECT_FALSE(server.peer.RegisterAsRemoteProcedureCall("", [](RPCParameters*) {}));
    EXPECT_FALSE(server.peer.RegisterAsRemoteProcedureCall(std::string(256, 'n').c_str(), [](RPCParameters*) {}));

    // 13 bits of arguments and a time stamp.
    const unsigned char arguments[] = {0xB5, 0xC8};
    const uint64_t stamp = 123456789012ull;
    ASSERT_TRUE(client.peer.RPC("Greet", reinterpret_cast<const char*>(arguments), 13, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false, &stamp));
    // The counterpart without arguments or stamp. It has to arrive with 0 bits and a remote time
    // of 0, not with leftovers of the first call.
    ASSERT_TRUE(client.peer.RPC("Greet", nullptr, 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false, nullptr));
    ASSERT_TRUE(pump.Until([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[0].numberOfBitsOfData, 13u);
    ASSERT_EQ(bits[0].size(), 2u);
    EXPECT_EQ(bits[0][0], 0xB5);
    // Of the second byte only the upper 13 - 8 = 5 bits were sent, so the lower three are masked
    // out.
    EXPECT_EQ(bits[0][1] & 0xF8, 0xC8);
    EXPECT_EQ(calls[0].sender, client.Address());
    EXPECT_EQ(calls[0].remoteTimestamp, stamp);
    EXPECT_EQ(calls[0].recipient, &server.peer);
    EXPECT_EQ(calls[1].numberOfBitsOfData, 0u);
    EXPECT_EQ(calls[1].remoteTimestamp, 0u);
    // Receive ran the calls and handed on nothing of them.
    for (const Received& packet : pump.Inbox(server))
        EXPECT_NE(packet.data[0], ID_RPC);

    // A name nobody registered is reported, and so is the same name after it is gone.
    server.peer.UnregisterAsRemoteProcedureCall("Greet");
    // Sending still succeeds, since the caller cannot know which names the receiver has. The error
    // appears in the receiver's log.
    ASSERT_TRUE(client.peer.RPC("Greet", nullptr, 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false, nullptr));
    ASSERT_TRUE(pump.Until([] { return Logged("Internal RPC error. Invalid RPC index, function not registered."); }));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PeerCallsTests, ReceiveIgnoreRPCHandsCallsOnForTheCallerToRun)
{
    Node server, client;
    // In this mode calls arrive as ordinary packets and nothing is run until the test hands them
    // to HandleRPCPacket.
    Pump pump({&server, &client}, true);
    Join(pump, client, server);
    int runs = 0;
    SystemAddress sender;
    server.peer.RegisterAsRemoteProcedureCall("Count", [&](RPCParameters* call) {
        ++runs;
        sender = call->sender;
    });
    const uint64_t stamp = 77;
    ASSERT_TRUE(client.peer.RPC("Count", nullptr, 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false, &stamp));
    // A stamped call begins with the stamp's ID and 8 bytes of time, which puts the call's own ID
    // at index 9.
    const Received call = pump.Await(server, ID_TIMESTAMP);
    ASSERT_GE(call.data.size(), 10u);
    EXPECT_EQ(call.data[9], ID_RPC);
    EXPECT_EQ(runs, 0);
    // Run as coming from someone else: the sender is the caller's to name.
    SystemAddress relayed;
    relayed.SetFromString("10.1.2.3", 4444);
    // The whole packet is passed, stamp included, and the callback sees the address given here
    // instead of the one it came from.
    EXPECT_EQ(server.peer.HandleRPCPacket(reinterpret_cast<const char*>(call.data.data()), int(call.data.size()), relayed), "");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sender, relayed);

    // Packets that are no whole call, each with its reason.
    const std::vector<std::vector<uint8_t>> broken = {
        {},
        {ID_RPC},
        {ID_TIMESTAMP, 0, 0},
        {ID_PING},
        // A name, then an argument count of far more bits than follow.
        {ID_RPC, 0x80},
    };
    for (const std::vector<uint8_t>& bytes : broken)
        EXPECT_NE(server.peer.HandleRPCPacket(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), relayed), "") << bytes.size();
    BitStream overlong;
    overlong.Write(uint8_t(ID_RPC));
    // The text itself is coded correctly, but 300 characters exceed what a name may have, so the
    // name is refused before any lookup.
    StringCompressor::Instance().EncodeString(std::string(300, 'n'), 4096, &overlong);
    overlong.WriteCompressed(uint32_t(0));
    EXPECT_EQ(server.peer.HandleRPCPacket(reinterpret_cast<const char*>(overlong.GetData()), int(overlong.GetNumberOfBytesUsed()), relayed),
              "Internal RPC error. Invalid RPC name.");
    BitStream longCount;
    longCount.Write(uint8_t(ID_RPC));
    StringCompressor::Instance().EncodeString("Count", 4096, &longCount);
    // Claims 4096 bits, which is 512 bytes, while 4 bytes follow. The name is registered, so the
    // refusal can only come from the length.
    longCount.WriteCompressed(uint32_t(4096));
    longCount.Write(uint32_t(0));
    EXPECT_EQ(server.peer.HandleRPCPacket(reinterpret_cast<const char*>(longCount.GetData()), int(longCount.GetNumberOfBytesUsed()), relayed),
              "Internal RPC error. Argument length beyond the packet.");
    // The earlier valid call remains the only one that ran.
    EXPECT_EQ(runs, 1);
}

TEST_F(PeerCallsTests, CallsForARelayProxyCarryTheirPrefix)
{
    Node proxy, server;
    Pump pump({&proxy, &server}, true);
    Join(pump, server, proxy);
    SystemAddress client;
    client.SetFromString("192.168.7.9", 5151);
    const unsigned char argument = 0xA0;
    // The server's relay to one client names the client; a client's relay to the
    // server names nothing but the type.
    ASSERT_TRUE(server.peer.RPC("Move", reinterpret_cast<const char*>(&argument), 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false, nullptr, 134, client));
    ASSERT_TRUE(server.peer.RPC("Move", reinterpret_cast<const char*>(&argument), 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false, nullptr, 133, client));
    const Received toClient = pump.Await(proxy, 134);
    const Received toServer = pump.Await(proxy, 133);
    // The six bytes are four of the address and two of the port.
    ASSERT_EQ(toClient.data.size(), toServer.data.size() + 6);
    // 192.168.7.9 inverted bit by bit, then the port.
    const uint8_t address[] = {uint8_t(~192), uint8_t(~168), uint8_t(~7), uint8_t(~9), 5151 >> 8, 5151 & 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(toClient.data.begin() + 1, toClient.data.begin() + 7), std::vector<uint8_t>(address, address + 6));
    // Behind the prefixes the two packets are the same call, byte for byte.
    EXPECT_EQ(std::vector<uint8_t>(toClient.data.begin() + 7, toClient.data.end()), std::vector<uint8_t>(toServer.data.begin() + 1, toServer.data.end()));
    EXPECT_EQ(toServer.data[1], ID_RPC);
    unsigned bitsSeen = 0;
    proxy.peer.RegisterAsRemoteProcedureCall("Move", [&](RPCParameters* call) { bitsSeen = call->numberOfBitsOfData; });
    // Skips one byte of type and six of address, so that the data begins with ID_RPC as
    // HandleRPCPacket expects.
    EXPECT_EQ(proxy.peer.HandleRPCPacket(reinterpret_cast<const char*>(toClient.data.data()) + 7, int(toClient.data.size()) - 7, client), "");
    EXPECT_EQ(bitsSeen, 3u);
}

TEST_F(PeerCallsTests, ABroadcastCallReachesEveryoneButTheExcepted)
{
    Node server, first, second;
    Pump pump({&server, &first, &second});
    Join(pump, first, server);
    Join(pump, second, server);
    int firstRuns = 0, secondRuns = 0;
    first.peer.RegisterAsRemoteProcedureCall("Tick", [&](RPCParameters*) { ++firstRuns; });
    second.peer.RegisterAsRemoteProcedureCall("Tick", [&](RPCParameters*) { ++secondRuns; });
    // For a broadcast the address names the one to leave out, so the unassigned address leaves out
    // nobody.
    ASSERT_TRUE(server.peer.RPC("Tick", nullptr, 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, true, nullptr));
    ASSERT_TRUE(pump.Until([&] { return firstRuns == 1 && secondRuns == 1; }));
    // The same flag with a real address: everyone except the first client gets it.
    ASSERT_TRUE(server.peer.RPC("Tick", nullptr, 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, first.Address(), true, nullptr));
    ASSERT_TRUE(pump.Until([&] { return secondRuns == 2; }));
    // A call after the second tells the first was never sent one.
    ASSERT_TRUE(server.peer.RPC("Tick", nullptr, 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, first.Address(), false, nullptr));
    ASSERT_TRUE(pump.Until([&] { return firstRuns == 2; }));
    EXPECT_EQ(secondRuns, 2);
}

// ---------------------------------------------------------------------------------
// Plug-ins and the peer's own events

namespace
{
// A plug-in that takes the packets with one ID and lets the rest pass. It counts its own calls, so
// a test can see when it was attached, updated, detached or given a packet.
class Taker : public PluginInterface
{
public:
    explicit Taker(uint8_t id) : m_Id(id) {}
    void OnAttach() override { ++attached; }
    void OnDetach() override { ++detached; }
    void Update() override { ++updates; }
    PluginReceiveResult OnReceive(Packet* packet) override
    {
        // The length is checked first, since an empty packet has no first byte to compare.
        if (packet->length == 0 || packet->data[0] != m_Id)
            return RR_CONTINUE_PROCESSING;
        ++taken;
        // Tells the peer to free the packet, so it does not reach the test's inbox and the plug-in
        // must not keep a pointer to it.
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    int attached = 0, detached = 0, updates = 0, taken = 0;

private:
    uint8_t m_Id;
};
}  // namespace

TEST_F(PeerCallsTests, PluginsSeePacketsFirstAndTakeTheirOwn)
{
    Node server, client;
    Pump pump({&server, &client});
    Join(pump, client, server);
    Taker taker(200);
    server.peer.AttachPlugin(&taker);
    EXPECT_EQ(taker.attached, 1);
    EXPECT_EQ(taker.GetPeer(), &server.peer);
    const char mine[] = {char(200), 1};
    const char theirs[] = {char(201), 2};
    client.peer.Send(mine, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false);
    client.peer.Send(theirs, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false);
    // 201 was sent after 200 on the same ordered channel. Once it is here, the plug-in has had its
    // chance at 200 and the counts are final.
    ASSERT_FALSE(pump.Await(server, 201).data.empty());
    EXPECT_EQ(taker.taken, 1);
    for (const Received& packet : pump.Inbox(server))
        EXPECT_NE(packet.data[0], 200);
    EXPECT_GT(taker.updates, 0);

    // Moved to another peer, it no longer sees this one's packets.
    client.peer.AttachPlugin(&taker);
    EXPECT_EQ(taker.detached, 1);
    EXPECT_EQ(taker.GetPeer(), &client.peer);
    client.peer.Send(mine, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false);
    // With no plug-in at the server any more, the packet it used to take reaches the inbox.
    ASSERT_FALSE(pump.Await(server, 200).data.empty());
    client.peer.DetachPlugin(&taker);
    EXPECT_EQ(taker.GetPeer(), nullptr);
    EXPECT_EQ(taker.detached, 2);

    // Either may go first.
    {
        // Destroyed while still attached. The peer must forget it, or the next packet would be
        // offered to an object that is gone.
        Taker early(202);
        server.peer.AttachPlugin(&early);
    }
    ASSERT_TRUE(client.peer.Send(mine, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false));
    ASSERT_FALSE(pump.Await(server, 200).data.empty()) << "the peer runs on without the plug-in that went";
    Taker late(203);
    {
        // The reverse order: the peer goes first, has to detach the plug-in and clear its pointer
        // to the peer.
        Node gone;
        gone.peer.AttachPlugin(&late);
    }
    EXPECT_EQ(late.GetPeer(), nullptr);
    EXPECT_EQ(late.detached, 1);
}

TEST_F(PeerCallsTests, AConnectedSystemCannotFakeThePeersOwnEvents)
{
    Node server, client;
    Pump pump({&server, &client});
    Join(pump, client, server);
    // A disconnection notice, an acceptance behind a time stamp, a punch-through
    // success: each would pass for the peer's own event.
    const std::vector<std::vector<char>> fakes = {
        {char(ID_DISCONNECTION_NOTIFICATION)},
        {char(ID_TIMESTAMP), 0, 0, 0, 0, 0, 0, 0, 1, char(ID_CONNECTION_REQUEST_ACCEPTED)},
        {char(ID_NAT_PUNCHTHROUGH_SUCCEEDED), 1},
        {char(ID_OUT_OF_BAND_INTERNAL), 'N'},
    };
    for (const std::vector<char>& fake : fakes)
        ASSERT_TRUE(client.peer.Send(fake.data(), int(fake.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false));
    // An ordinary packet sent last on the same ordered channel. When it arrives, the fakes before
    // it have been dealt with and a test for an empty inbox means something.
    const char real[] = {char(ID_USER_PACKET_ENUM), 9};
    ASSERT_TRUE(client.peer.Send(real, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false));
    ASSERT_FALSE(pump.Await(server, ID_USER_PACKET_ENUM).data.empty());
    // The connection notice and the marker were already taken out by Await, so whatever is left
    // would be a fake that got through.
    EXPECT_TRUE(pump.Inbox(server).empty()) << int(pump.Inbox(server)[0].data[0]);
    // The first fake was a disconnection notice, which must not have ended the connection either.
    EXPECT_TRUE(server.peer.IsConnected(client.Address()));
}

TEST_F(PeerCallsTests, OutOfBandDatagramsNeedNoConnection)
{
    Node a, b;
    Pump pump({&a, &b});
    // Exactly the largest size allowed. One more byte, added further down, is refused.
    std::vector<unsigned char> bytes(kMaxOutOfBandSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(a.peer.SendOutOfBand(b.Address(), bytes.data(), bytes.size()));
    const Received got = pump.Await(b, ID_OUT_OF_BAND_INTERNAL);
    // The receiver sees one more byte than was sent, the ID in front. An empty datagram therefore
    // arrives with a size of 1.
    ASSERT_EQ(got.data.size(), bytes.size() + 1);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.data.begin() + 1));
    EXPECT_EQ(got.from, a.Address());
    EXPECT_EQ(got.guid, a.peer.GetMyGUID());
    EXPECT_TRUE(a.peer.SendOutOfBand(b.Address(), nullptr, 0));
    EXPECT_EQ(pump.Await(b, ID_OUT_OF_BAND_INTERNAL).data.size(), 1u);
    bytes.push_back(0);
    EXPECT_FALSE(a.peer.SendOutOfBand(b.Address(), bytes.data(), bytes.size()));
    // Refused without a usable target, and below by a peer that was not started and so has no
    // socket to send from.
    EXPECT_FALSE(a.peer.SendOutOfBand(UNASSIGNED_SYSTEM_ADDRESS, bytes.data(), 4));
    RakPeerInterface stopped;
    EXPECT_FALSE(stopped.SendOutOfBand(b.Address(), bytes.data(), 4));
}

// ---------------------------------------------------------------------------------
// NAT punch-through

namespace
{
// A facilitator with two peers, each running its half of the punch-through. Nothing is connected
// yet: a test joins the peers it needs to the facilitator, since leaving one out is a case of its
// own.
struct Facilitated
{
    Node facilitator, server, client;
    NatPunchthroughServer facilitatorPlugin;
    NatPunchthroughClient serverPlugin, clientPlugin;
    Pump pump {{&facilitator, &server, &client}};
    Facilitated()
    {
        facilitator.peer.AttachPlugin(&facilitatorPlugin);
        server.peer.AttachPlugin(&serverPlugin);
        client.peer.AttachPlugin(&clientPlugin);
        // The server has to be told whose arrangements to accept, as it makes no request itself.
        // The client names the facilitator when it calls OpenNAT.
        serverPlugin.SetFacilitator(facilitator.Address());
    }
};
}  // namespace

TEST_F(PeerCallsTests, PunchThroughOpensThePathBothWays)
{
    Facilitated net;
    Join(net.pump, net.server, net.facilitator);
    Join(net.pump, net.client, net.facilitator);
    // The target is named by GUID alone. Its address is the facilitator's to supply, which is why
    // both peers had to connect there first.
    ASSERT_TRUE(net.clientPlugin.OpenNAT(net.server.peer.GetMyGUID(), net.facilitator.Address()));
    const Received asked = net.pump.Await(net.client, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    const Received reached = net.pump.Await(net.server, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    ASSERT_EQ(asked.data.size(), 2u);
    ASSERT_EQ(reached.data.size(), 2u);
    // The second byte tells the roles apart: 1 at the peer that called OpenNAT, 0 at the one that
    // was reached.
    EXPECT_EQ(asked.data[1], 1) << "the side that asked";
    EXPECT_EQ(reached.data[1], 0);
    EXPECT_EQ(asked.from, net.server.Address());
    EXPECT_EQ(asked.guid, net.server.peer.GetMyGUID());
    EXPECT_EQ(reached.from, net.client.Address());
    // The punched address takes a connection.
    ASSERT_TRUE(net.client.peer.Connect("127.0.0.1", asked.from.port, nullptr, 0, 0, 12, 100));
    ASSERT_FALSE(net.pump.Await(net.client, ID_CONNECTION_REQUEST_ACCEPTED).data.empty());
    // No failure follows a success, also when the attempts end.
    ASSERT_TRUE(net.pump.Until([&] { return net.clientPlugin.GetAttemptCount() == 0 && net.serverPlugin.GetAttemptCount() == 0; }));
    for (Node* peer : {&net.client, &net.server})
        for (const Received& packet : net.pump.Inbox(*peer))
            EXPECT_NE(packet.data[0], ID_NAT_PUNCHTHROUGH_FAILED);
}

TEST_F(PeerCallsTests, PunchThroughFailuresNameTheTarget)
{
    Facilitated net;
    Join(net.pump, net.client, net.facilitator);
    // Nobody of that GUID at the facilitator.
    ASSERT_TRUE(net.clientPlugin.OpenNAT(RakNetGUID(12345), net.facilitator.Address()));
    const Received unknown = net.pump.Await(net.client, ID_NAT_TARGET_NOT_CONNECTED);
    // One byte of ID and the eight bytes of the GUID that was asked for.
    ASSERT_EQ(unknown.data.size(), 9u);
    EXPECT_EQ(BigEndian64(&unknown.data[1]), 12345u);

    // A target that never probes back: the side that asked fails with its bit set.
    Node silent;
    // A new pump for the peers of this part. The old inboxes go with the old pump, and the server,
    // no longer listed, is not stepped any more.
    net.pump = Pump({&net.facilitator, &net.client, &silent});
    Join(net.pump, silent, net.facilitator);
    ASSERT_TRUE(net.clientPlugin.OpenNAT(silent.peer.GetMyGUID(), net.facilitator.Address()));
    const Received arranged = net.pump.Await(silent, ID_NAT_PUNCH_ARRANGED);
    ASSERT_EQ(arranged.data.size(), kNatArrangedSize);
    NatArrangement seen;
    ASSERT_TRUE(ReadNatArrangement(arranged.data.data(), unsigned(arranged.data.size()), seen));
    EXPECT_EQ(seen.remote, net.client.peer.GetMyGUID());
    EXPECT_EQ(seen.address, net.client.Address());
    // The facilitator tells each side its role, and the target is not the initiator.
    EXPECT_FALSE(seen.initiator);
    // A peer that stops ends what its plug-in was doing: no late failure after it.
    {
        Node quitter;
        // This block runs while the client's attempt on the silent peer is still open. That
        // attempt's failure is awaited after the block.
        NatPunchthroughClient quitterPlugin;
        quitter.peer.AttachPlugin(&quitterPlugin);
        Pump quitting({&net.facilitator, &quitter, &silent});
        Join(quitting, quitter, net.facilitator);
        ASSERT_TRUE(quitterPlugin.OpenNAT(silent.peer.GetMyGUID(), net.facilitator.Address()));
        // Shutting down has to happen in the middle of an attempt, so the arrangement must have
        // arrived first.
        ASSERT_TRUE(quitting.Until([&] { return quitterPlugin.GetAttemptCount() == 1; }));
        quitter.peer.Shutdown(0);
        EXPECT_EQ(quitterPlugin.GetAttemptCount(), 0u);
        // One more step gives a late failure the chance to appear before the inbox is checked.
        quitting.Step();
        EXPECT_TRUE(quitting.Inbox(quitter).empty());
    }
    const Received failed = net.pump.Await(net.client, ID_NAT_PUNCHTHROUGH_FAILED);
    ASSERT_EQ(failed.data.size(), 2u);
    // The high bit marks the side that asked, so just that bit is compared and the rest of the
    // byte is left open.
    EXPECT_EQ(failed.data[1] & 0x80, 0x80);
    EXPECT_EQ(failed.guid, silent.peer.GetMyGUID());

    // A target that leaves the facilitator while the arrangement is young.
    Node leaving;
    net.pump = Pump({&net.facilitator, &net.client, &leaving});
    Join(net.pump, leaving, net.facilitator);
    ASSERT_TRUE(net.clientPlugin.OpenNAT(leaving.peer.GetMyGUID(), net.facilitator.Address()));
    // The target must have its arrangement before it leaves. Leaving sooner would give the answer
    // for a target that is not connected.
    ASSERT_FALSE(net.pump.Await(leaving, ID_NAT_PUNCH_ARRANGED).data.empty());
    leaving.peer.CloseConnection(net.facilitator.Address(), true);
    const Received lost = net.pump.Await(net.client, ID_NAT_CONNECTION_TO_TARGET_LOST);
    ASSERT_EQ(lost.data.size(), 9u);
    EXPECT_EQ(RakNetGUID(BigEndian64(&lost.data[1])), leaving.peer.GetMyGUID());
}

TEST_F(PeerCallsTests, ArrangementsAndAnswersCountOnlyFromTheFacilitator)
{
    Facilitated net;
    // The client joins the server directly and the facilitator stays out of it, so whatever
    // arrives here does not come from the address the server was told to accept.
    Join(net.pump, net.client, net.server);
    // The client, connected to the server, poses as a facilitator.
    NatArrangement forged;
    forged.remote = RakNetGUID(99);
    forged.address.SetFromString("127.0.0.1", 9);
    forged.session = 1;
    std::vector<unsigned char> bytes;
    // A well-formed arrangement, so it can be refused for its sender but not for its form.
    WriteNatArrangement(forged, bytes);
    net.client.peer.Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, net.server.Address(), false);
    const char notConnected[] = {char(ID_NAT_TARGET_NOT_CONNECTED), 0, 0, 0, 0, 0, 0, 0, 99};
    net.client.peer.Send(notConnected, 9, HIGH_PRIORITY, RELIABLE_ORDERED, 0, net.server.Address(), false);
    const char marker[] = {char(ID_USER_PACKET_ENUM)};
    net.client.peer.Send(marker, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, net.server.Address(), false);
    // The marker was sent last on the same ordered channel, so both forged messages have been
    // handled when it arrives.
    ASSERT_FALSE(net.pump.Await(net.server, ID_USER_PACKET_ENUM).data.empty());
    // The logged address has to be that of the sender, the client, and not the one written inside
    // the arrangement.
    EXPECT_TRUE(Logged("refused an arrangement from 127.0.0.1|" + std::to_string(net.client.Address().port)));
    for (const Received& packet : net.pump.Inbox(net.server))
        EXPECT_NE(packet.data[0], ID_NAT_TARGET_NOT_CONNECTED);
    // A request to a facilitator this peer is not connected to is refused at once.
    EXPECT_FALSE(net.clientPlugin.OpenNAT(RakNetGUID(1), net.facilitator.Address()));
}

TEST(NatArrangementTests, OnlyWholeSoundArrangementsRead)
{
    NatArrangement sound;
    sound.remote = RakNetGUID(0x0102030405060708ull);
    sound.address.SetFromString("10.0.0.7", 61000);
    sound.session = 0xFEDCBA9876543210ull;
    sound.initiator = true;
    std::vector<unsigned char> bytes;
    WriteNatArrangement(sound, bytes);
    ASSERT_EQ(bytes.size(), kNatArrangedSize);
    // ID, GUID, 10.0.0.7 inverted, port 61000, session, flag.
    const std::vector<unsigned char> expected = {ID_NAT_PUNCH_ARRANGED, 1, 2, 3, 4, 5, 6, 7, 8, 0xF5, 0xFF, 0xFF, 0xF8, 0xEE, 0x48,
                                                 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10, 1};
    EXPECT_EQ(bytes, expected);
    NatArrangement read;
    ASSERT_TRUE(ReadNatArrangement(bytes.data(), unsigned(bytes.size()), read));
    EXPECT_EQ(read.remote, sound.remote);
    EXPECT_EQ(read.address, sound.address);
    EXPECT_EQ(read.session, sound.session);
    EXPECT_TRUE(read.initiator);
    // One byte to overwrite in a valid arrangement, so each case breaks a single rule.
    struct Case
    {
        size_t at;
        unsigned char value;
    };
    // A flag of 2, an address of 0.0.0.0 and a port of 0.
    for (const Case& broken : {Case {23, 2}, Case {9, 0xFF}, Case {13, 0}})
    {
        std::vector<unsigned char> changed = bytes;
        changed[broken.at] = broken.value;
        if (broken.at == 9)
            changed[10] = changed[11] = changed[12] = 0xFF;
        // The port takes two bytes, and both have to be 0 for the port to be 0.
        if (broken.at == 13)
            changed[14] = 0;
        EXPECT_FALSE(ReadNatArrangement(changed.data(), unsigned(changed.size()), read)) << broken.at;
    }
    // A packet one byte short lacks the flag and is refused as a whole.
    EXPECT_FALSE(ReadNatArrangement(bytes.data(), unsigned(bytes.size() - 1), read));
}

// ---------------------------------------------------------------------------------
// Names

TEST(SocketLayerTests, NamesResolveToDottedAddresses)
{
    EXPECT_EQ(SocketLayer::DomainNameToIP("localhost"), "127.0.0.1");
    EXPECT_EQ(SocketLayer::DomainNameToIP("127.0.0.1"), "127.0.0.1");
    // No name and a null pointer are both accepted as arguments and give no address.
    EXPECT_EQ(SocketLayer::DomainNameToIP(""), "");
    EXPECT_EQ(SocketLayer::DomainNameToIP(nullptr), "");
    EXPECT_EQ(SocketLayer::DomainNameToIP(std::string(254, 'a').c_str()), "");

    // The address and port expected afterwards are listed for refused texts too, because a refusal
    // must leave the old value alone.
    struct Case
    {
        const char* text;
        bool accepted;
        const char* address;
        uint16_t port;
    };
    // A text without a port keeps the port that was set, 23466. Port 0 is taken as given, while
    // 70000 lies above 65535 and a colon needs digits after it.
    const Case cases[] = {
        {"localhost", true, "127.0.0.1", 23466},
        {"localhost:5000", true, "127.0.0.1", 5000},
        {"10.9.8.7:0", true, "10.9.8.7", 0},
        {"10.9.8.7:70000", false, "192.0.2.1", 23466},
        {"10.9.8.7:", false, "192.0.2.1", 23466},
        {"", false, "192.0.2.1", 23466},
    };
    for (const Case& test : cases)
    {
        SystemAddress address;
        // A start value that no accepted case has as its address, so unchanged and newly set can
        // be told apart.
        address.SetFromString("192.0.2.1", 23466);
        EXPECT_EQ(address.SetBinaryAddress(test.text), test.accepted) << test.text;
        EXPECT_EQ(address.ToString(false), test.address) << test.text;
        EXPECT_EQ(address.port, test.port) << test.text;
    }
}

TEST_F(PeerCallsTests, AConnectionClosedByTheOtherSideCanBeMadeAgainAtOnce)
{
    // The side that closes keeps the connection until its notice is acknowledged;
    // a connect that follows the acknowledgement at once is a new connection.
    Node server, client;
    Pump pump({&server, &client});
    // Repeated because the outcome depends on the timing of notice and acknowledgement, and a
    // single round could pass by luck.
    for (int round = 0; round < 20; ++round)
    {
        Join(pump, client, server);
        // Join's own assertions only leave Join, so the test has to stop here by itself.
        ASSERT_FALSE(HasFatalFailure()) << "round " << round;
        server.peer.CloseConnection(client.Address(), true);
        ASSERT_FALSE(pump.Await(client, ID_DISCONNECTION_NOTIFICATION).data.empty());
        // Connects directly after the notice, with no pause, which is the moment this test is
        // about.
        ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.Address().port, nullptr, 0, 0, 12, 100));
        const Received answer = pump.Await(client, ID_CONNECTION_REQUEST_ACCEPTED, 3000);
        // On failure the message gives the first packet left in the client's inbox, or -1 if there
        // is none, which shows how the request was answered.
        ASSERT_FALSE(answer.data.empty()) << "round " << round << ", refused with " << (pump.Inbox(client).empty() ? -1 : int(pump.Inbox(client)[0].data[0]));
        ASSERT_FALSE(pump.Await(server, ID_NEW_INCOMING_CONNECTION).data.empty());
        client.peer.CloseConnection(server.Address(), true);
        ASSERT_FALSE(pump.Await(server, ID_DISCONNECTION_NOTIFICATION).data.empty());
        // The client keeps its side until the server's acknowledgement comes
        // back, which may be after the server has heard the notice: only then
        // does the next round's connect make a new connection. (A closing
        // connection no longer counts among the connections at once.)
        SystemAddress serverAddress;
        serverAddress.SetFromString("127.0.0.1", server.Address().port);
        ASSERT_TRUE(pump.Until([&] { return !client.peer.IsConnected(serverAddress, true, true); })) << "round " << round;
        // Empties both inboxes, so a leftover packet of this round cannot satisfy a wait in the
        // next.
        pump.Inbox(client).clear();
        pump.Inbox(server).clear();
    }
}

// ---------------------------------------------------------------------------------
// NAT type detection

namespace
{
// A NAT in front of one client, for datagrams: what the client sends reaches the
// server from the forwarder's outer socket, and what comes back to that socket
// is handed to the client when the filter lets it through.
class NatForwarder
{
public:
    // How strict the outer socket is with what comes in: no check, the sender's address, or the
    // address and port together.
    enum Filter
    {
        kAnyone,
        kAddressesSentTo,
        kAddressesAndPortsSentTo
    };
    // Sockets and server address are ready before the thread starts and are not changed until it
    // has ended, so the thread reads them without a lock.
    NatForwarder(uint16_t serverPort, Filter filter) : m_Filter(filter)
    {
        m_Inner = Bound();
        m_Outer = Bound();
        m_Server.sin_family = AF_INET;
        m_Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Server.sin_port = htons(serverPort);
        m_Thread = std::thread([this] { Run(); });
    }
    ~NatForwarder()
    {
        // The order matters: stop, join, then close. Closing first would take the sockets away
        // from a thread that still polls them. The poll's timeout of 20 ms bounds how long the
        // join waits.
        m_Stop.store(true);
        m_Thread.join();
        close(m_Inner);
        close(m_Outer);
    }
    // The port of the inner socket, the one a client connects to as if it were the server's.
    uint16_t Port() const
    {
        sockaddr_in address {};
        socklen_t length = sizeof(address);
        getsockname(m_Inner, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    static int Bound()
    {
        const int handle = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        // The port stays 0, so the system picks a free one, and Port() asks for it later.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        return handle;
    }
    void Run()
    {
        char buffer[2048];
        // Remembers the last sender on the inner side as the client. There is room for one, which
        // is why each forwarder serves a single client.
        sockaddr_in client {};
        bool haveClient = false;
        while (!m_Stop.load())
        {
            pollfd watched[2] = {{m_Inner, POLLIN, 0}, {m_Outer, POLLIN, 0}};
            // A timeout and an error both go back to the loop's condition, so the stop flag is
            // looked at even when nothing arrives.
            if (poll(watched, 2, 20) <= 0)
                continue;
            sockaddr_in from {};
            socklen_t length = sizeof(from);
            if (watched[0].revents & POLLIN)
            {
                const ssize_t size = recvfrom(m_Inner, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (size > 0)
                {
                    client = from;
                    haveClient = true;
                    // Sent from the outer socket, so the server sees that socket's port as the
                    // client's address. This is the mapping a NAT makes.
                    sendto(m_Outer, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&m_Server), sizeof(m_Server));
                }
            }
            // recvfrom writes the size of the address back into length, so it is set again before
            // the second call.
            length = sizeof(from);
            if (watched[1].revents & POLLIN)
            {
                const ssize_t size = recvfrom(m_Outer, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
                // The client only ever sent to the server.
                const bool sameAddress = from.sin_addr.s_addr == m_Server.sin_addr.s_addr;
                const bool allowed = m_Filter == kAnyone || (m_Filter == kAddressesSentTo && sameAddress) ||
                                     (m_Filter == kAddressesAndPortsSentTo && sameAddress && from.sin_port == m_Server.sin_port);
                // Nothing can be handed in before the client has sent something. The packet leaves
                // through the inner socket, so to the client it comes from the address it talks
                // to.
                if (size > 0 && haveClient && allowed)
                    sendto(m_Inner, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&client), sizeof(client));
            }
        }
    }
    Filter m_Filter;
    int m_Inner = -1, m_Outer = -1;
    sockaddr_in m_Server {};
    // Set by the destructor and read by the forwarding thread, hence atomic.
    std::atomic<bool> m_Stop {false};
    std::thread m_Thread;
};

// A peer with the detection server attached, started with a second local address so that probes
// can also come from an address the client has not sent to.
struct Detector
{
    Node node;
    NatTypeDetectionServer plugin;
    Detector()
    {
        node.peer.AttachPlugin(&plugin);
        // Another address of this machine: every 127.x address is the loopback.
        EXPECT_TRUE(plugin.Startup("127.0.0.3"));
    }
};

// Gives -1 when no result arrives in time or it has an unexpected size, a value that matches none
// of the expected kinds.
int DetectedKind(Pump& pump, Node& client)
{
    const Received result = pump.Await(client, ID_NAT_TYPE_DETECTION_RESULT);
    return result.data.size() == 2 ? result.data[1] : -1;
}
}  // namespace

TEST_F(PeerCallsTests, NatTypeDetectionTellsWhatGetsThrough)
{
    // With forwarded set to false the filter is not used, and the client talks to the server
    // directly.
    struct Case
    {
        const char* name;
        bool forwarded;
        NatForwarder::Filter filter;
        int kind;
    };
    const Case cases[] = {
        {"no NAT", false, NatForwarder::kAnyone, NAT_TYPE_NONE},
        {"a NAT that lets anyone through", true, NatForwarder::kAnyone, NAT_TYPE_FULL_CONE},
        {"a NAT that lets through the addresses sent to", true, NatForwarder::kAddressesSentTo, NAT_TYPE_ADDRESS_RESTRICTED},
        // The client's own probe to the server's other port leaves unmapped, from
        // another port than its connection: one mapping per destination.
        {"a NAT that filters by address and port", true, NatForwarder::kAddressesAndPortsSentTo, NAT_TYPE_SYMMETRIC},
    };
    for (const Case& test : cases)
    {
        Detector detector;
        Node client;
        NatTypeDetectionClient plugin;
        client.peer.AttachPlugin(&plugin);
        Pump pump({&detector.node, &client});
        // Declared after the peers and so destroyed before them. The forwarder's thread has ended
        // by the time the nodes shut down.
        std::unique_ptr<NatForwarder> nat;
        uint16_t port = detector.node.Address().port;
        if (test.forwarded)
        {
            nat = std::make_unique<NatForwarder>(port, test.filter);
            // From here on the port is the forwarder's, so the client connects through it without
            // knowing.
            port = nat->Port();
        }
        ASSERT_TRUE(client.peer.Connect("127.0.0.1", port, nullptr, 0, 0, 12, 100)) << test.name;
        ASSERT_FALSE(pump.Await(client, ID_CONNECTION_REQUEST_ACCEPTED).data.empty()) << test.name;
        // The server as the client sees it, which behind the forwarder means the forwarder's port.
        // DetectNATType needs the address of an existing connection, and the call for port 9 fails
        // for want of one.
        const SystemAddress server(htonl(INADDR_LOOPBACK), port);
        EXPECT_FALSE(plugin.DetectNATType(SystemAddress(htonl(INADDR_LOOPBACK), 9))) << "not connected there";
        ASSERT_TRUE(plugin.DetectNATType(server)) << test.name;
        EXPECT_EQ(DetectedKind(pump, client), test.kind) << test.name;
        EXPECT_FALSE(plugin.IsDetecting());
    }
    EXPECT_STREQ(NATTypeDetectionResultToString(NAT_TYPE_PORT_RESTRICTED), "Port restricted");
    EXPECT_STREQ(NATTypeDetectionResultToString(7), "Unknown");
}

TEST_F(PeerCallsTests, TheClientsOwnProbeTellsPortRestrictedFromSymmetric)
{
    // Clients written from the messages, behind a NAT that lets nothing through:
    // they claim an inner address, ignore the probes and send their own probe
    // from the connection's socket or from another one.
    for (bool fromConnection : {true, false})
    {
        Detector detector;
        Node client;
        Pump pump({&detector.node, &client});
        Join(pump, client, detector.node);
        BitStream request;
        request.Write(uint8_t(ID_NAT_TYPE_DETECTION_REQUEST));
        SystemAddress inner;
        // Claims an address other than the one the request really comes from, which makes the
        // client look as if it were behind a NAT.
        inner.SetFromString("10.0.0.5", 1234);
        WriteAddress(request, inner);
        ASSERT_TRUE(client.peer.Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, detector.node.Address(), false));
        const Received ask = pump.Await(client, ID_NAT_TYPE_SEND_PROBE);
        // The size is one byte of ID, eight bytes that the probe has to repeat and six of address
        // and port.
        ASSERT_EQ(ask.data.size(), 15u);
        // Reads the address from bytes 9 to 14, where the client is to send its probe.
        BitStream where(ask.data.data() + 9, 6);
        SystemAddress to;
        ASSERT_TRUE(ReadAddress(where, to));
        EXPECT_EQ(to, detector.plugin.GetProbeAddress());
        unsigned char probe[kNatTypeProbeSize] = {kNatTypeProbeTag};
        // Repeats the eight bytes that follow the ID in the request for a probe, so the probe
        // carries what the server handed out for this detection.
        std::memcpy(probe + 1, ask.data.data() + 1, 8);
        probe[kNatTypeProbeSize - 1] = 3;
        // Its socket has a port of its own, so a probe from here looks like a second mapping for
        // another destination.
        Node other;
        (fromConnection ? client : other).peer.SendOutOfBand(to, probe, sizeof(probe));
        // A probe from the connection's own port shows one mapping for both destinations, which
        // means port restricted. A probe from another port means symmetric.
        EXPECT_EQ(DetectedKind(pump, client), fromConnection ? NAT_TYPE_PORT_RESTRICTED : NAT_TYPE_SYMMETRIC);
    }
}
