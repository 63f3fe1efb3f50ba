// The connection test against the connection tester of Tools/NetServers on
// 127.0.0.1: the public address test answered by a connection back to the
// server's port (or by 254 when the server takes nobody), the NAT test with
// every kind the tester may report, the minute a failure is kept for and the
// minute a silent tester gets (on an injected clock), and answers from
// anyone but the tester. The machine's interfaces are a hand-built list, so
// whether it has a public address is the test's choice. Every wait is a
// bounded pump.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Networking/InterfaceListFixture.h"
#include "Tests/Objects/GameObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NetServers/ConnectionTesterServer.h"

namespace
{
using Clock = std::chrono::steady_clock;

class ConnectionTesterTests : public GameObjectTestFixture
{
protected:
    void SetUp() override
    {
        GameObjectTestFixture::SetUp();
        ASSERT_TRUE(m_Tester.Valid());
        m_Manager = ProduceObject<NetworkManager>();
        m_Manager->Reset();
        m_Manager->SetWallClockForTesting([this] { return m_Now; });
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        for (int endpoint = 0; endpoint < kNetworkEndpointCount; ++endpoint)
            SetNetworkEndpointHostName(NetworkEndpoint(endpoint), "");
        GameObjectTestFixture::TearDown();
    }
    // The manager's frames and the tester's turns until the condition holds;
    // false after 10 s.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;
            m_Manager->NetworkUpdate();
            m_Tester.Poll();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // Frames for a connection back that must not come: a loopback exchange
    // takes a few of them, and a started test shows in the tester's state.
    void PumpFrames(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            m_Manager->NetworkUpdate();
            m_Tester.Poll();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    // A test's outcome once it is no longer undetermined.
    int Outcome()
    {
        EXPECT_TRUE(PumpUntil([&] { return m_Manager->GetConnTestStatus() != kTesterUndetermined; }));
        return m_Manager->GetConnTestStatus();
    }
    void FeedNewConnection(const RakNet::SystemAddress& from)
    {
        RakNet::Packet packet;
        unsigned char id = RakNet::ID_NEW_INCOMING_CONNECTION;
        packet.systemAddress = from;
        packet.data = &id;
        packet.length = 1;
        packet.bitSize = 8;
        m_Manager->ProcessPacket(packet);
    }

    ConnectionTesterServer m_Tester {0};
    NetworkManager* m_Manager = nullptr;
    double m_Now = 50000;
};

// A machine whose last listed address is public, and one behind NAT.
const std::initializer_list<FakeInterface> kPublicMachine = {{"lo", kUp | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0"},
                                                             {"eth0", kUp, "203.0.113.5", "255.255.255.0"}};
const std::initializer_list<FakeInterface> kPrivateMachine = {{"lo", kUp | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0"},
                                                              {"eth0", kUp, "192.168.1.20", "255.255.255.0"}};
}  // namespace

TEST_F(ConnectionTesterTests, APublicServerIsConnectedBackOnItsPort)
{
    ScopedInterfaceList interfaces(kPublicMachine);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Manager->SetConnTesterAddress(m_Tester.Address());
    EXPECT_EQ(m_Manager->TestConnection(false, false), kTesterUndetermined);
    ASSERT_NE(m_Manager->GetConnTester(), nullptr);
    EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kPublicAddressTest);
    EXPECT_EQ(Outcome(), kPublicAddressReachable);
    EXPECT_EQ(m_Tester.ConnectBacksReached(), 1);
    EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kNoTest);
    EXPECT_FALSE(m_Manager->GetConnTester()->GetPeer().IsActive());
    // The tester is no player, and its leaving is nobody's business.
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);

    // Known now: the same answer without another test, unless forced.
    EXPECT_EQ(m_Manager->TestConnection(false, false), kPublicAddressReachable);
    // No test is started, so nothing can ask the tester to connect back; the
    // frames after it must not start one either.
    EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kNoTest);
    EXPECT_FALSE(m_Manager->GetConnTester()->GetPeer().IsActive());
    PumpFrames(200);
    EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kNoTest);
    EXPECT_FALSE(m_Manager->GetConnTester()->GetPeer().IsActive());
    EXPECT_EQ(m_Tester.ConnectBacksReached(), 1);
    EXPECT_EQ(m_Manager->TestConnection(false, true), kTesterUndetermined);
    EXPECT_EQ(Outcome(), kPublicAddressReachable);
    EXPECT_EQ(m_Tester.ConnectBacksReached(), 2);

    // A new tester address forgets the result; the port keeps the address.
    RakNet::SystemAddress moved = m_Tester.Address();
    moved.port = uint16_t(moved.port + 1);
    m_Manager->SetConnTesterAddress(moved);
    EXPECT_EQ(m_Manager->GetConnTestStatus(), kTesterUndetermined);
    EXPECT_EQ(m_Manager->GetConnTester()->GetStatus(), kTesterUndetermined);
    EXPECT_EQ(m_Manager->GetConnTesterAddress().binaryAddress, m_Tester.Address().binaryAddress);
}

TEST_F(ConnectionTesterTests, AServerThatTakesNobodyHearsItsPortIsBlocked)
{
    ScopedInterfaceList interfaces(kPublicMachine);
    ASSERT_EQ(m_Manager->InitializeServer(0, 0, false), 0);
    m_Manager->SetConnTesterAddress(m_Tester.Address());
    EXPECT_EQ(m_Manager->TestConnection(false, false), kTesterUndetermined);
    EXPECT_EQ(Outcome(), kPublicAddressPortBlocked);
    EXPECT_EQ(m_Tester.ConnectBacksFailed(), 1);
    EXPECT_EQ(m_Tester.ConnectBacksReached(), 0);
}

TEST_F(ConnectionTesterTests, APublicAddressWithoutAServerIsToldAtOnce)
{
    ScopedInterfaceList interfaces(kPublicMachine);
    m_Manager->SetConnTesterAddress(m_Tester.Address());
    EXPECT_EQ(m_Manager->TestConnection(false, false), kPublicAddressNoServer);
    EXPECT_FALSE(m_Manager->GetConnTester()->GetPeer().IsActive());
    EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kNoTest);
    // The frame update keeps it.
    m_Manager->NetworkUpdate();
    EXPECT_EQ(m_Manager->TestConnection(false, false), kPublicAddressNoServer);
}

TEST_F(ConnectionTesterTests, EveryNatKindTheTesterReportsHasItsResult)
{
    ScopedInterfaceList interfaces(kPrivateMachine);
    m_Manager->SetConnTesterAddress(m_Tester.Address());
    struct Case
    {
        int kind;
        int result;
    } cases[] = {{0, kPublicAddressReachable}, {1, kNatFullCone}, {2, kNatAddressRestricted}, {3, kNatPortRestricted}, {4, kNatSymmetric}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        m_Tester.SetAnsweredNatKind(c.kind);
        // Behind NAT the NAT test runs whichever test was asked for.
        EXPECT_EQ(m_Manager->TestConnection(false, true), kTesterUndetermined);
        EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kNatTest);
        EXPECT_EQ(Outcome(), c.result);
        EXPECT_FALSE(m_Manager->GetConnTester()->GetPeer().IsActive());
    }
    // The tester's own detection on loopback sees no NAT.
    m_Tester.SetAnsweredNatKind(-1);
    EXPECT_EQ(m_Manager->TestConnection(true, true), kTesterUndetermined);
    EXPECT_EQ(Outcome(), kPublicAddressReachable);
}

TEST_F(ConnectionTesterTests, AFailureIsKeptForAMinuteFromTheTestsStart)
{
    ScopedInterfaceList interfaces(kPrivateMachine);
    m_Manager->SetConnTesterAddress(m_Tester.Address());
    m_Tester.SetAnsweredNatKind(7);
    LogCapture capture;
    EXPECT_EQ(m_Manager->TestConnection(true, false), kTesterUndetermined);
    EXPECT_EQ(Outcome(), kTesterError);
    EXPECT_EQ(capture.Errors(), std::vector<std::string> {"Connection Tester returned invalid NAT type."});

    // Within the minute every test, forced or not, is the failure.
    m_Tester.SetAnsweredNatKind(1);
    m_Now += 60;
    EXPECT_EQ(m_Manager->TestConnection(true, true), kTesterError);
    EXPECT_FALSE(m_Manager->GetConnTester()->GetPeer().IsActive());
    // After it a new test runs.
    m_Now += 1;
    EXPECT_EQ(m_Manager->TestConnection(true, true), kTesterUndetermined);
    EXPECT_EQ(Outcome(), kNatFullCone);
}

TEST_F(ConnectionTesterTests, ASilentTesterTimesOutAfterAMinute)
{
    ScopedInterfaceList interfaces(kPrivateMachine);
    // A tester that takes the connection and never answers the detection.
    RakNet::RakPeerInterface silent;
    RakNet::SocketDescriptor socket(0, "127.0.0.1");
    ASSERT_EQ(silent.Startup(4, 1, &socket, 1), RakNet::RAKNET_STARTED);
    silent.SetMaximumIncomingConnections(4);
    m_Manager->SetConnTesterAddress(silent.GetInternalID());
    EXPECT_EQ(m_Manager->TestConnection(true, false), kTesterUndetermined);
    ASSERT_TRUE(PumpUntil([&] { return silent.NumberOfConnections() == 1; }));
    m_Manager->NetworkUpdate();
    EXPECT_EQ(m_Manager->GetConnTestStatus(), kTesterUndetermined);
    m_Now += 61;
    LogCapture capture;
    m_Manager->NetworkUpdate();
    EXPECT_EQ(m_Manager->GetConnTestStatus(), kTesterError);
    EXPECT_TRUE(capture.Contains("Timeout during connection test"));
    EXPECT_TRUE(capture.Errors().empty());
    // The frame of the time-out only: the status itself was not changed.
    m_Manager->NetworkUpdate();
    EXPECT_EQ(m_Manager->GetConnTestStatus(), kTesterUndetermined);
    EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kNoTest);
}

TEST_F(ConnectionTesterTests, OnlyTheTestersOwnAddressAndPortCount)
{
    ScopedInterfaceList interfaces(kPublicMachine);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    // A tester whose answers never come, so that only the fed packets decide.
    RakNet::RakPeerInterface silent;
    RakNet::SocketDescriptor socket(0, "127.0.0.1");
    ASSERT_EQ(silent.Startup(4, 1, &socket, 1), RakNet::RAKNET_STARTED);
    silent.SetMaximumIncomingConnections(4);
    const RakNet::SystemAddress tester = silent.GetInternalID();
    m_Manager->SetConnTesterAddress(tester);
    EXPECT_EQ(m_Manager->TestConnection(false, false), kTesterUndetermined);
    RakNet::SystemAddress otherPort = tester;
    otherPort.port = uint16_t(tester.port + 1);
    FeedNewConnection(otherPort);
    EXPECT_EQ(m_Manager->GetConnTestStatus(), kTesterUndetermined);
    EXPECT_EQ(m_Manager->GetConnTester()->GetTestKind(), ConnectionTester::kPublicAddressTest);
    FeedNewConnection(tester);
    EXPECT_EQ(m_Manager->GetConnTestStatus(), kPublicAddressReachable);
    EXPECT_EQ(m_Manager->GetConnTester()->GetStatus(), kPublicAddressReachable);
}

TEST_F(ConnectionTesterTests, WithNoTesterNamedNothingIsContacted)
{
    ScopedInterfaceList interfaces(kPrivateMachine);
    LogCapture capture;
    EXPECT_EQ(m_Manager->TestConnection(true, false), kTesterError);
    EXPECT_EQ(m_Manager->TestConnection(true, true), kTesterError);
    EXPECT_EQ(capture.Errors(), std::vector<std::string> {"Cannot resolve connection tester address, you must be connected to the internet before performing "
                                                          "this or set the address to something accessible to you."});
    EXPECT_FALSE(m_Manager->GetConnTester()->GetPeer().IsActive());
    // A tester named later is used once the minute is over.
    SetNetworkEndpointHostName(kConnectionTesterEndpoint, "127.0.0.1");
    m_Manager->SetConnTesterAddress(RakNet::SystemAddress(0, m_Tester.Port()));
    m_Tester.SetAnsweredNatKind(3);
    EXPECT_EQ(m_Manager->TestConnection(true, false), kTesterUndetermined);
    EXPECT_EQ(m_Manager->GetConnTester()->GetAddress(), m_Tester.Address());
    EXPECT_EQ(Outcome(), kNatPortRestricted);
}
