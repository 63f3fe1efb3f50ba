// The WebSocket host on 127.0.0.1, met by a client of the tests' own written
// from RFC 6455 and by libwebsockets' own client: the handshake, channel
// frames both ways, frames split across frames and writes, hostile frames,
// connection IDs, the connection limit with IDs coming back, disconnection
// from either side, and the ping wheel's time-outs on a clock the test moves.
#include <gtest/gtest.h>

#include <libwebsockets.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Transport/NetLibraryManager.h"
#include "Runtime/Transport/VirtualWsUserHost.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/HostFixture.h"
#include "Tests/Transport/WebSocketTestClient.h"

namespace
{
using namespace TransportTest;
using Frame = WebSocketTestClient::Frame;
// Open asserts that AddWsHost returns this ID, so the tests can pass the constant to
// PopDataFromHost, Send and Disconnect.
constexpr int kWs = VNET::kWebSocketHostId;

// connections counts table entries, and ID 0 is never handed out: the default of 8 leaves IDs 1 to
// 7. The two time-outs are in milliseconds.
VNETHostTopology WsTopology(uint16_t connections = 8, uint32_t pingTimeout = 500, uint32_t disconnectTimeout = 2000)
{
    VNETConnectionConfig config;
    config.PingTimeout = pingTimeout;
    config.DisconnectTimeout = disconnectTimeout;
    return VnetDriver::MakeTopology({VNET::Reliable}, connections, config);
}

// Each test calls Open first, then connects clients to m_Port. The reactor model decides who
// drives the host: with kPollReactor nothing moves unless Pump runs, with kSelectReactor the host
// works on its own thread and Pump only waits.
class WebSocketHostTest : public ::testing::Test
{
protected:
    // A library in the given model with a WebSocket host on an ephemeral port.
    void Open(VNET::ReactorModel model, const VNETHostTopology& topology = WsTopology())
    {
        // Open returns void because gtest's ASSERT macros return from the function they stand in.
        // A default topology is a temporary that lives until the Open call ends, so its address is
        // good for AddWsHost here and not for later use.
        VNETGlobalProfile profile;
        profile.ReactorModel = model;
        m_Library.reset(new VNET::NetLibraryManager(profile));
        ASSERT_EQ(m_Library->AddWsHost(&topology, "127.0.0.1", 0), kWs);
        // Port 0 lets the system choose a free port, so the real number has to be read back before
        // a client can connect.
        m_Port = m_Library->GetWsHost()->Port();
        ASSERT_NE(m_Port, 0);
    }
    // Runs after the test body's locals are gone, so the clients are destroyed before the library,
    // and the library while m_Clock still exists.
    void TearDown() override { m_Library.reset(); }
    // One pass: in the poll model the clock moves by a millisecond and the
    // reactor runs here; otherwise the reactor thread is given a moment.
    void Pump()
    {
        if (VnetDriver::Polled(*m_Library))
        {
            // Without a fake clock the pass just runs. With one, the time moves before Update, so
            // the pass already sees the new millisecond.
            if (m_Clock)
                m_Clock->Advance(1);
            m_Library->Update();
        }
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Handed to the client's waiting calls, which must keep the host moving while they wait: in
    // the poll model a handshake would otherwise never be answered. The function holds this, so it
    // must not outlive the fixture.
    std::function<void()> Pumper()
    {
        return [this] { Pump(); };
    }
    // The WebSocket host's next event (bounded).
    VnetDriver::Event Next(int timeoutMs = 5000)
    {
        // The limit is in real time even when the test has a fake clock, so a host that never
        // reports anything cannot hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Popping comes before pumping: an event already queued is returned without another
            // pass, which would also move a fake clock.
            VnetDriver::Event event = Pop();
            if (event.type != VnetDriver::EventType::kNothing)
                return event;
            Pump();
        }
        return VnetDriver::Event();
    }
    // Takes at most one event and never pumps, so a test can also use it to show that nothing is
    // queued at this moment. The default buffer exceeds the 2000 bytes a message may have.
    VnetDriver::Event Pop(int bufferSize = 4096)
    {
        std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
        int connection = 0, channel = 0, received = 0;
        uint8_t error = 0;
        const int type = m_Library->PopDataFromHost(kWs, connection, channel, buffer.data(), bufferSize, received, error);
        VnetDriver::Event event;
        event.type = VnetDriver::EventType(type);
        event.connection = uint16_t(connection);
        event.channel = uint8_t(channel);
        event.error = error;
        event.size = received;
        // bytes is filled only for data that came without an error; size keeps the received count
        // as reported in either case.
        if (type == VNET::kEventData && error == 0)
            event.bytes.assign(buffer.begin(), buffer.begin() + received);
        return event;
    }
    // A client connected and its connect event taken: its connection ID.
    uint16_t ConnectClient(WebSocketTestClient& client)
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The next
        // event in the queue is taken as this client's, so earlier events must have been popped
        // before the call.
        EXPECT_TRUE(client.Connect(m_Port, Pumper()));
        const VnetDriver::Event event = Next();
        EXPECT_EQ(event.type, VnetDriver::EventType::kConnect);
        return event.connection;
    }

    // Null in tests that run on real time. Declared before m_Library, so it is destroyed after it.
    std::unique_ptr<FakeClock> m_Clock;
    std::unique_ptr<VNET::NetLibraryManager> m_Library;
    uint16_t m_Port = 0;
};

TEST_F(WebSocketHostTest, HandshakeAndChannelFramesBothWays)
{
    Open(VNET::kSelectReactor);
    WebSocketTestClient client;
    ASSERT_TRUE(client.Connect(m_Port, Pumper()));
    // RFC 6455 computes the accept value from the client's key, so a constant can be expected only
    // because the client sends the same key each time. The line end in the search text makes sure
    // that nothing follows the value.
    EXPECT_NE(client.Response().find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << client.Response();
    EXPECT_NE(client.Response().find("Sec-WebSocket-Protocol: vornagame\r\n"), std::string::npos);
    const VnetDriver::Event connected = Next();
    ASSERT_EQ(connected.type, VnetDriver::EventType::kConnect);
    EXPECT_EQ(connected.connection, 1);

    // The first payload byte is the channel and the rest is the message: 02 41 42 43 arrives as
    // channel 2 with the three bytes 41 42 43.
    ASSERT_TRUE(client.SendFrame(0x2, {0x02, 0x41, 0x42, 0x43}));
    const VnetDriver::Event data = Next();
    ASSERT_EQ(data.type, VnetDriver::EventType::kData);
    EXPECT_EQ(data.connection, 1);
    EXPECT_EQ(data.channel, 2);
    EXPECT_EQ(data.bytes, (Bytes{0x41, 0x42, 0x43}));

    uint8_t error = 0;
    const uint8_t hello[] = {'h', 'i'};
    // The same layout in the other direction: the host puts channel 5 before the two bytes, so the
    // client reads a payload of three.
    ASSERT_TRUE(m_Library->Send(kWs, 1, 5, hello, 2, error));
    Frame frame;
    ASSERT_TRUE(client.ReadFrame(frame, Pumper()));
    EXPECT_TRUE(frame.fin);
    EXPECT_EQ(frame.opcode, 0x2);
    EXPECT_EQ(frame.payload, (Bytes{5, 'h', 'i'}));
}

TEST_F(WebSocketHostTest, SplitFramesAreReassembled)
{
    Open(VNET::kSelectReactor);
    WebSocketTestClient client;
    ConnectClient(client);
    // A message in a first frame and a continuation.
    ASSERT_TRUE(client.SendFrame(0x2, {7, 1, 2}, false));
    // Only the first frame of a message carries the channel byte. Here 3 is data, not a channel,
    // so the result is channel 7 with 1, 2, 3, 4.
    ASSERT_TRUE(client.SendFrame(0x0, {3, 4}, true));
    VnetDriver::Event event = Next();
    ASSERT_EQ(event.type, VnetDriver::EventType::kData);
    EXPECT_EQ(event.channel, 7);
    EXPECT_EQ(event.bytes, (Bytes{1, 2, 3, 4}));
    // One frame written a byte at a time, with passes in between.
    const Bytes frame = WebSocketTestClient::EncodeFrame(0x2, {9, 10, 11, 12, 13});
    // Eleven bytes go out: two of header, four of mask key and five of payload. The passes after
    // each give the host time to read it alone, so a frame may break off at any point of header,
    // key or payload.
    for (uint8_t byte : frame)
    {
        ASSERT_TRUE(client.SendRaw({byte}));
        for (int i = 0; i < 3; ++i)
            Pump();
    }
    event = Next();
    ASSERT_EQ(event.type, VnetDriver::EventType::kData);
    EXPECT_EQ(event.channel, 9);
    EXPECT_EQ(event.bytes, (Bytes{10, 11, 12, 13}));
    // The largest message a bus buffer holds arrives whole.
    Bytes largest(2000, 0x5A);
    // The limit of 2000 includes the channel byte, which leaves 1999 bytes of message on channel
    // 1.
    largest[0] = 1;
    ASSERT_TRUE(client.SendFrame(0x2, largest));
    event = Next();
    ASSERT_EQ(event.type, VnetDriver::EventType::kData);
    EXPECT_EQ(event.bytes, Bytes(1999, 0x5A));
}

TEST_F(WebSocketHostTest, EmptyAndOversizedFrames)
{
    Open(VNET::kSelectReactor);
    WebSocketTestClient client;
    const uint16_t id = ConnectClient(client);
    LogCapture log;
    // An empty frame has no channel byte, so there is nothing to deliver. It is dropped and the
    // connection stays open: the next event is the message of the second frame.
    ASSERT_TRUE(client.SendFrame(0x2, {}));
    ASSERT_TRUE(client.SendFrame(0x2, {3, 33}));
    VnetDriver::Event event = Next();
    ASSERT_EQ(event.type, VnetDriver::EventType::kData);
    EXPECT_EQ(event.bytes, Bytes{33});
    EXPECT_TRUE(log.Contains("Empty web socket frame from connection {1} dropped"));
    // Longer than a bus buffer, in two frames: the connection is closed.
    ASSERT_TRUE(client.SendFrame(0x2, Bytes(1500, 1), false));
    // Each frame of 1500 bytes would fit by itself; the sum of 3000 is over 2000, so the limit has
    // to be checked on the message as it is put together.
    ASSERT_TRUE(client.SendFrame(0x0, Bytes(1500, 1), true));
    EXPECT_TRUE(client.WaitForClose(Pumper()));
    // The disconnection is the very next event, so no part of the long message was delivered.
    event = Next();
    EXPECT_EQ(event.type, VnetDriver::EventType::kDisconnect);
    EXPECT_EQ(event.connection, id);
    EXPECT_TRUE(log.Contains("Web socket message of connection {1} is longer than {2000} bytes, connection closed"));
}

// A client must mask what it sends; the first frame that is not masked ends
// the connection with a close frame of status 1002 (protocol error), and
// nothing of it reaches the script. Masked frames before it were delivered.
TEST_F(WebSocketHostTest, AnUnmaskedFrameClosesTheConnectionWith1002)
{
    struct Case
    {
        const char* name;
        Bytes frame;
    };
    // The last argument turns masking off. 300 bytes are more than the 125 a short header can
    // express and so need the extended length; the ping shows that control frames fall under the
    // same rule.
    const Case cases[] = {
        {"binary", WebSocketTestClient::EncodeFrame(0x2, {4, 0x41, 0x42}, true, false)},
        {"continuation of a masked start", WebSocketTestClient::EncodeFrame(0x0, {0x43}, true, false)},
        {"extended length", WebSocketTestClient::EncodeFrame(0x2, Bytes(300, 4), true, false)},
        {"ping", WebSocketTestClient::EncodeFrame(0x9, {1}, true, false)},
    };
    Open(VNET::kSelectReactor);
    // One host serves all cases. Each case takes its own disconnect event at the end, so the next
    // ConnectClient finds its connect event first.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WebSocketTestClient client;
        const uint16_t id = ConnectClient(client);
        LogCapture log;
        // 0x80 is the final-frame bit with opcode 0, a continuation. The masked start before it
        // must then be left open, and being incomplete it yields no event to take.
        const bool continuation = c.frame[0] == 0x80;
        ASSERT_TRUE(client.SendFrame(0x2, {3, 0x30}, !continuation));
        if (!continuation)
        {
            const VnetDriver::Event first = Next();
            ASSERT_EQ(first.type, VnetDriver::EventType::kData);
            EXPECT_EQ(first.bytes, Bytes{0x30});
        }
        // The unmasked frame arrives in pieces, its first byte alone.
        ASSERT_TRUE(client.SendRaw({c.frame[0]}));
        // The mask bit is in the second header byte, so the host cannot judge the frame yet and
        // must wait for more.
        for (int i = 0; i < 3; ++i)
            Pump();
        ASSERT_TRUE(client.SendRaw(Bytes(c.frame.begin() + 1, c.frame.end())));
        ASSERT_TRUE(client.WaitForClose(Pumper()));
        ASSERT_TRUE(client.closeFrameSeen);
        ASSERT_GE(client.closePayload.size(), 2u);
        // The status is two bytes, high byte first: 0x03 and 0xEA give 768 + 234 = 1002. A reason
        // text may follow, hence the check for at least two bytes.
        EXPECT_EQ(client.closePayload[0] << 8 | client.closePayload[1], 1002);
        const VnetDriver::Event event = Next();
        EXPECT_EQ(event.type, VnetDriver::EventType::kDisconnect);
        EXPECT_EQ(event.connection, id);
        EXPECT_TRUE(log.Contains("Web socket frame from connection {" + std::to_string(id) + "} is not masked, connection closed"))
            << log.Console();
    }
}

// A client sending faster than the script takes messages is not read until
// the script catches up: a stream loses nothing for want of pooled events.
TEST_F(WebSocketHostTest, ASlowScriptHoldsTheClientBack)
{
    VNETHostTopology topology = WsTopology();
    // Eight pooled events against 300 messages: the pool runs out long before the client has
    // finished.
    topology.ReceivedPoolSize = 8;
    Open(VNET::kSelectReactor, topology);
    WebSocketTestClient client;
    ConnectClient(client);
    LogCapture log;
    constexpr int kMessages = 300;
    // The message number travels low byte first. Number 299 goes out on channel 299 % 7 = 5 as 43
    // and 1, and is read back as 43 + 256.
    for (int i = 0; i < kMessages; ++i)
        ASSERT_TRUE(client.SendFrame(0x2, {uint8_t(i % 7), uint8_t(i), uint8_t(i >> 8)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reactor meets a full pool meanwhile
    std::vector<int> numbers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (numbers.size() < size_t(kMessages) && std::chrono::steady_clock::now() < deadline)
    {
        // Pop rather than Next, so the loop drains what is queued and pumps only when there is no
        // message to take.
        const VnetDriver::Event event = Pop();
        if (event.type == VnetDriver::EventType::kData)
        {
            ASSERT_EQ(event.bytes.size(), 2u);
            numbers.push_back(event.bytes[0] | event.bytes[1] << 8);
            EXPECT_EQ(event.channel, numbers.back() % 7);
        }
        else
            Pump();
    }
    ASSERT_EQ(numbers.size(), size_t(kMessages));
    // The count alone would not show a swapped or doubled message; each number must be at its own
    // place.
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(numbers[size_t(i)], i);
    EXPECT_FALSE(log.Contains("No free events for incoming message"));
    EXPECT_FALSE(client.IsClosed());
}

TEST_F(WebSocketHostTest, ConnectionIdsAreChecked)
{
    // Polled: the order of the passes and the script's calls is the test's.
    Open(VNET::kPollReactor);
    WebSocketTestClient client;
    ASSERT_TRUE(client.Connect(m_Port, Pumper()));
    // Established but not yet reported: no disconnect yet.
    for (int i = 0; i < 2000 && m_Library->GetWsHost()->ConnectionState(1) != VNET::kConnConnectPending; ++i)
        Pump();
    uint8_t error = 0;
    // The connect event is still queued, as nothing has popped it. Until the script has taken it,
    // a disconnect is refused as an invalid operation.
    EXPECT_FALSE(m_Library->Disconnect(kWs, 1, error));
    EXPECT_EQ(error, VNET::kErrInvalidOperation);
    // A message to a connection not yet reported is taken and dropped.
    const uint8_t byte = 1;
    EXPECT_TRUE(m_Library->Send(kWs, 1, 0, &byte, 1, error));
    EXPECT_EQ(error, VNET::kErrNone);
    // This pass gives the reactor the message while the connection is still unreported. Popping
    // the connect event first would test something else.
    Pump();
    ASSERT_EQ(Next().type, VnetDriver::EventType::kConnect);
    // 0 is never handed out, 8 is the first ID past the table of eight, and 65535 is the largest
    // 16-bit value.
    for (int id : {0, -1, 8, 99, 65535})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m_Library->Send(kWs, id, 0, &byte, 1, error));
        EXPECT_EQ(error, VNET::kErrUnknownConnection);
        EXPECT_FALSE(m_Library->Disconnect(kWs, id, error));
        EXPECT_EQ(error, VNET::kErrUnknownConnection);
    }
    // Longer than a frame of the host can carry.
    LogCapture log;
    // One byte over the limit, to meet the boundary itself.
    const Bytes tooLong(size_t(m_Library->GetWsHost()->MaxMessageLength()) + 1, 1);
    EXPECT_FALSE(m_Library->Send(kWs, 1, 0, tooLong.data(), int(tooLong.size()), error));
    EXPECT_EQ(error, VNET::kErrMessageTooLong);
    // The message sent before the connection was reported never arrived.
    ASSERT_TRUE(m_Library->Send(kWs, 1, 4, &byte, 1, error));
    Frame frame;
    ASSERT_TRUE(client.ReadFrame(frame, Pumper()));
    EXPECT_EQ(frame.payload, (Bytes{4, 1}));
}

// Four table entries: IDs 1 to 3. A freed ID comes back once its
// disconnection is reported, so the host keeps accepting.
TEST_F(WebSocketHostTest, ConnectionLimitAndIdsComingBack)
{
    Open(VNET::kSelectReactor, WsTopology(4));
    WebSocketTestClient clients[4];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ConnectClient(clients[i]), i + 1);
    // The fourth client still gets through Connect and is closed only afterwards. The script hears
    // nothing of it, neither a connect nor a disconnect.
    ASSERT_TRUE(clients[3].Connect(m_Port, Pumper()));
    EXPECT_TRUE(clients[3].WaitForClose(Pumper()));
    EXPECT_EQ(Pop().type, VnetDriver::EventType::kNothing);

    clients[1].Close();
    // Taking this event is what frees ID 2. With 1 and 3 still in use, it is the only ID the next
    // client can get.
    const VnetDriver::Event gone = Next();
    ASSERT_EQ(gone.type, VnetDriver::EventType::kDisconnect);
    EXPECT_EQ(gone.connection, 2);
    WebSocketTestClient again;
    EXPECT_EQ(ConnectClient(again), 2);
    // Nothing of the old connection reaches the new one.
    uint8_t error = 0;
    const uint8_t byte = 6;
    ASSERT_TRUE(m_Library->Send(kWs, 2, 1, &byte, 1, error));
    Frame frame;
    ASSERT_TRUE(again.ReadFrame(frame, Pumper()));
    EXPECT_EQ(frame.payload, (Bytes{1, 6}));
    EXPECT_EQ(Pop().type, VnetDriver::EventType::kNothing);
}

TEST_F(WebSocketHostTest, DisconnectFromTheScript)
{
    Open(VNET::kSelectReactor);
    WebSocketTestClient client;
    const uint16_t id = ConnectClient(client);
    uint8_t error = 0;
    ASSERT_TRUE(m_Library->Disconnect(kWs, id, error));
    EXPECT_TRUE(client.WaitForClose(Pumper()));
    // The script gets a disconnect event for a disconnection it asked for itself, with no error
    // set. Once that is taken, the ID is no longer connected and a second call fails.
    const VnetDriver::Event event = Next();
    EXPECT_EQ(event.type, VnetDriver::EventType::kDisconnect);
    EXPECT_EQ(event.connection, id);
    EXPECT_EQ(event.error, VNET::kErrNone);
    EXPECT_FALSE(m_Library->Disconnect(kWs, id, error));
}

// With PingTimeout 500 and DisconnectTimeout 2000: a 250 ms wheel of 9 slots.
// A silent client is pinged 500 to 750 ms after its last activity, then every
// 750 ms, and dropped 2000 to 2250 ms after it; one that answers stays.
TEST_F(WebSocketHostTest, SilentClientsAreDroppedOnTime)
{
    // Set before Open, so that the host runs on this clock from its start. The poll model is
    // needed as well, because Pump moves the clock only there.
    m_Clock.reset(new FakeClock());
    Open(VNET::kPollReactor);
    // Eight steps of 250 ms make up the 2000 ms of DisconnectTimeout; with the ninth slot the
    // wheel spans 2250 ms, the upper end of the drop window.
    EXPECT_EQ(m_Library->GetWsHost()->Timer().Granularity(), 250u);
    EXPECT_EQ(m_Library->GetWsHost()->Timer().SlotCount(), 9u);
    WebSocketTestClient silent, answering;
    silent.answerPings = false;
    std::vector<uint32_t> pings;
    silent.onPing = [&] { pings.push_back(m_Clock->Now()); };
    ASSERT_TRUE(silent.Connect(m_Port, Pumper()));
    const uint32_t established = m_Clock->Now();
    // The silent client connected first and so has ID 1; this one gets ID 2. The checks at the end
    // rely on that order.
    ASSERT_TRUE(answering.Connect(m_Port, Pumper()));
    uint32_t dropped = 0;
    std::vector<VnetDriver::Event> events;
    // Each pass is one millisecond, so the loop covers 3500 ms: well past the latest drop at 2250,
    // and enough for the answering client to see three pings even at 750 ms apart.
    for (int ms = 0; ms < 3500; ++ms)
    {
        Pump();
        silent.Poll();
        answering.Poll();
        // The queue is emptied on every pass, so dropped holds the time of the pass that reported
        // the disconnection. 0 means not dropped yet.
        for (VnetDriver::Event event = Pop(); event.type != VnetDriver::EventType::kNothing; event = Pop())
        {
            events.push_back(event);
            if (event.type == VnetDriver::EventType::kDisconnect && dropped == 0)
                dropped = m_Clock->Now();
        }
    }
    // The first ping comes by 750 ms and the second by 1500, both before the earliest drop at
    // 2000. A third may fall together with the drop, so no exact count is asked for.
    ASSERT_GE(pings.size(), 2u);
    EXPECT_GE(pings[0] - established, 500u);
    // The 2 ms of slack cover the steps of the clock: established is read after Connect returns,
    // and a ping is noticed only when the client polls.
    EXPECT_LE(pings[0] - established, 750u + 2u);
    for (size_t i = 1; i < pings.size(); ++i)
    {
        EXPECT_GE(pings[i] - pings[i - 1], 749u);
        EXPECT_LE(pings[i] - pings[i - 1], 751u);
    }
    ASSERT_NE(dropped, 0u);
    EXPECT_GE(dropped - established, 2000u);
    EXPECT_LE(dropped - established, 2250u + 2u);
    int disconnects = 0;
    for (const VnetDriver::Event& event : events)
        if (event.type == VnetDriver::EventType::kDisconnect)
        {
            ++disconnects;
            EXPECT_EQ(event.connection, 1);
        }
    EXPECT_EQ(disconnects, 1);
    EXPECT_TRUE(silent.WaitForClose(Pumper()));
    EXPECT_FALSE(answering.IsClosed());
    EXPECT_GE(answering.pingsSeen, 3);
    EXPECT_EQ(m_Library->GetWsHost()->ConnectionState(2), VNET::kConnConnected);
}

// Needs no fixture, since no host ever opens. Both attempts use one library, so the second also
// shows that a refused host does not keep a later call from reaching its own checks.
TEST(WebSocketHostSetup, RefusedConfigurations)
{
    VNETGlobalProfile profile;
    profile.ReactorModel = VNET::kPollReactor;
    VNET::NetLibraryManager library(profile);
    LogCapture log;
    const VNETHostTopology noPing = WsTopology(4, 0);
    EXPECT_EQ(library.AddWsHost(&noPing, "127.0.0.1", 0), -1);
    // The whole list of errors is compared, so an additional error line would fail the test too.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Error: web socket host needs a PingTimeout above 0", "Cannot initialize web socket server"}));
    log.Clear();
    const VNETHostTopology topology = WsTopology();
    EXPECT_EQ(library.AddWsHost(&topology, "not an address", 0), -1);
    EXPECT_TRUE(log.Contains("Wrong ip address {not an address} or port {0}"));
    EXPECT_EQ(library.GetWsHost(), nullptr);
}

// Removing the last UDP host leaves the reactor serving the WebSocket host.
TEST_F(WebSocketHostTest, TheLastUserHostGoingLeavesTheWebSocketHostServed)
{
    Open(VNET::kSelectReactor);
    const VNETHostTopology topology = WsTopology();
    const int id = m_Library->AddHost(&topology, "127.0.0.1", 0, 0, 0);
    ASSERT_GE(id, 0);
    // The UDP host starts over several passes, and DispatchHosts has to be called for it to get
    // on. The loop is bounded, so a host that never runs cannot hang the test.
    for (int i = 0; i < 5000 && m_Library->GetUserHost(id)->GetIntState() != VNET::kHostRunning; ++i)
    {
        m_Library->DispatchHosts();
        Pump();
    }
    ASSERT_TRUE(m_Library->RemoveHost(id));
    // RemoveHost only begins the removal; the host is gone when GetUserHost returns null, which
    // again takes dispatching.
    for (int i = 0; i < 5000 && m_Library->GetUserHost(id) != nullptr; ++i)
    {
        m_Library->DispatchHosts();
        Pump();
    }
    ASSERT_EQ(m_Library->GetUserHost(id), nullptr);
    WebSocketTestClient client;
    // A new handshake after the removal needs a working reactor, so a connect event here proves
    // that it still serves the WebSocket host.
    EXPECT_EQ(ConnectClient(client), 1);
}

// libwebsockets' own client as the peer, serviced on the test's thread.
struct LwsClientState
{
    bool established = false;
    bool closed = false;
    std::vector<uint8_t> received;
    std::vector<uint8_t> toSend;
};

int LwsClientCallback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t length)
{
    // The state comes from the context's user pointer, which the test sets through info.user, so
    // it must exist for as long as the context does.
    LwsClientState* state = static_cast<LwsClientState*>(lws_context_user(lws_get_context(wsi)));
    switch (reason)
    {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            state->established = true;
            // libwebsockets wants writes made from the writeable callback, so the connection only
            // asks for one here.
            lws_callback_on_writable(wsi);
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            if (!state->toSend.empty())
            {
                // lws_write puts the frame header in front of the payload, so LWS_PRE bytes must
                // be free before the pointer it is given.
                std::vector<uint8_t> frame(LWS_PRE + state->toSend.size());
                std::memcpy(frame.data() + LWS_PRE, state->toSend.data(), state->toSend.size());
                lws_write(wsi, frame.data() + LWS_PRE, state->toSend.size(), LWS_WRITE_BINARY);
                // Emptied so that a later writeable callback does not send the message again.
                state->toSend.clear();
            }
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            // Appended rather than assigned, since one message can arrive over several receive
            // callbacks.
            state->received.insert(state->received.end(), static_cast<uint8_t*>(in), static_cast<uint8_t*>(in) + length);
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        case LWS_CALLBACK_CLIENT_CLOSED:
            state->closed = true;
            break;
        default:
            break;
    }
    return 0;
}

TEST_F(WebSocketHostTest, LibwebsocketsClientEchoesThroughTheHost)
{
    Open(VNET::kSelectReactor);
    // Static, because the context keeps using the array after creation; the entry with null names
    // ends it.
    static lws_protocols protocols[] = {{"vornagame", &LwsClientCallback, 0, 0, 0, nullptr, 0}, {nullptr, nullptr, 0, 0, 0, nullptr, 0}};
    LwsClientState state;
    state.toSend = {3, 'e', 'c', 'h', 'o'};
    lws_context_creation_info info;
    // Zeroing first leaves every option that is not set below at its default.
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.user = &state;
    lws_context* context = lws_create_context(&info);
    ASSERT_NE(context, nullptr);
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = context;
    connect.address = "127.0.0.1";
    connect.port = m_Port;
    connect.path = "/";
    connect.host = "127.0.0.1";
    connect.origin = "127.0.0.1";
    connect.protocol = "vornagame";
    ASSERT_NE(lws_client_connect_via_info(&connect), nullptr);
    auto pumpBoth = [&] {
        // The context has no thread of its own: without this call the client would neither
        // connect, send nor receive.
        lws_service(context, -1);
        Pump();
    };
    VnetDriver::Event event;
    // The connect event is popped on the way, and the loop goes on until the client's message
    // comes or the passes run out.
    for (int i = 0; i < 20000 && event.type != VnetDriver::EventType::kData; ++i)
    {
        pumpBoth();
        event = Pop();
        if (event.type == VnetDriver::EventType::kConnect)
        {
            EXPECT_EQ(event.connection, 1);
        }
    }
    ASSERT_EQ(event.type, VnetDriver::EventType::kData);
    EXPECT_TRUE(state.established);
    EXPECT_EQ(event.channel, 3);
    EXPECT_EQ(std::string(event.bytes.begin(), event.bytes.end()), "echo");
    uint8_t error = 0;
    // The message goes back on the channel it came from, so the client receives five bytes: the 3
    // and the four letters.
    ASSERT_TRUE(m_Library->Send(kWs, event.connection, event.channel, event.bytes.data(), int(event.bytes.size()), error));
    for (int i = 0; i < 20000 && state.received.size() < 5; ++i)
        pumpBoth();
    EXPECT_EQ(state.received, (Bytes{3, 'e', 'c', 'h', 'o'}));
    // Destroying the context closes the client's connection, which the host must then report as a
    // disconnection.
    lws_context_destroy(context);
    const VnetDriver::Event gone = Next();
    EXPECT_EQ(gone.type, VnetDriver::EventType::kDisconnect);
}
}  // namespace
