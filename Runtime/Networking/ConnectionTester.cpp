/*
 * Runs one test at a time as a small state machine over m_TestKind and m_Status. RunTest resolves
 * the address, starts the peer and begins a connect that completes later; Update takes the peer's
 * packets, StartTest sends the actual request once the tester has accepted, and FinishTest stores
 * the result and shuts the peer down. A successful public address test does not show up in
 * Update's packets: ReportTestSucceeded has to be called from outside. Update must keep being
 * called, since it also enforces the time limit.
 */
#include "Runtime/Networking/ConnectionTester.h"

#include <cmath>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

using namespace RakNet;

namespace
{
// Twelve attempts 500 ms apart give up after about 6 seconds, well inside the 60 seconds a whole
// test may take.
constexpr unsigned kTesterConnectAttempts = 12;
constexpr unsigned kTesterConnectInterval = 500;
constexpr unsigned kTesterShutdownBlock = 200;

const char* const kUnresolvedTester =
    "Cannot resolve connection tester address, you must be connected to the internet before performing this or set the address to something accessible to you.";

// The address resolved when unset. A failure is logged once; later tries
// (a host name may have been set since) are silent until one succeeds.
void ResolveTester(SystemAddress& address, bool& logged)
{
    if (address.binaryAddress != 0)
        return;
    const std::string hostName = GetNetworkEndpointHostName(kConnectionTesterEndpoint);
    if (!logged)
        ResolveAddress(address, hostName, kUnresolvedTester);
    else
    {
        const std::string ip = DNSLookup(hostName);
        // Parsing goes into a copy, so a text that does not parse leaves the address alone. Only
        // the binary part is taken over; the port stays as configured.
        SystemAddress resolved = address;
        if (!ip.empty() && resolved.SetBinaryAddress(ip.c_str()))
            address.binaryAddress = resolved.binaryAddress;
    }
    logged = address.binaryAddress == 0;
}
}  // namespace

int ConnectionTesterResultOfNatKind(int kind)
{
    // Anything unlisted becomes kTesterError, including the -1 that Update passes when the result
    // packet has no kind byte.
    switch (kind)
    {
    case NAT_TYPE_NONE: return kPublicAddressReachable;
    case NAT_TYPE_FULL_CONE: return kNatFullCone;
    case NAT_TYPE_ADDRESS_RESTRICTED: return kNatAddressRestricted;
    case NAT_TYPE_PORT_RESTRICTED: return kNatPortRestricted;
    case NAT_TYPE_SYMMETRIC: return kNatSymmetric;
    default: return kTesterError;
    }
}

ConnectionTester::ConnectionTester(SystemAddress& testerAddress, NetworkManager& manager) : m_Manager(manager)
{
    // The caller's address is resolved in place before it is copied, so the caller sees the result
    // of the lookup too.
    ResolveTester(testerAddress, m_UnresolvedLogged);
    m_Address = testerAddress;
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_Peer->AttachPlugin(&m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    // The plugin is a member of this object, not the peer's, so the peer must let go of it before
    // it is destroyed.
    m_Peer->DetachPlugin(&m_NatTypeDetection);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

// Whole seconds, so the limits compare integers: a test started at 100 is still within
// kRetrySeconds at 160 and past it at 161.
double ConnectionTester::Now() const { return std::floor(m_Manager.GetWallClock()); }

void ConnectionTester::ShutdownPeer() { m_Peer->Shutdown(kTesterShutdownBlock, 0, LOW_PRIORITY); }

void ConnectionTester::SetAddress(const SystemAddress& address)
{
    // Clearing the status also drops a kept failure, so the next RunTest tries the new address
    // without waiting out the retry time.
    m_Address = address;
    m_Status = kTesterUndetermined;
    m_TestKind = kNoTest;
    ShutdownPeer();
}

int ConnectionTester::RunTest(bool natTest)
{
    if (m_Status == kTesterError)
    {
        // A failure is answered from memory until the retry time has passed. Restarting
        // m_TestStart and clearing the status then lets the rest of the method run as for a first
        // test.
        if (Now() - m_TestStart <= kRetrySeconds)
            return kTesterError;
        m_TestStart = Now();
        m_Status = kTesterUndetermined;
    }
    // A running test is not disturbed, even if the other kind is asked for now.
    if (m_TestKind > kNoTest)
        return kTesterUndetermined;
    // A tester that names no machine is never tried: the failure is kept like
    // any other, so a script asking every frame hears of it once a minute.
    ResolveTester(m_Address, m_UnresolvedLogged);
    if (m_Address.binaryAddress == 0)
    {
        m_Status = kTesterError;
        m_TestStart = Now();
        return kTesterError;
    }
    if (!m_Peer->IsActive())
    {
        // Port 0 lets the system choose a free local port, so this peer does not compete with the
        // game's own.
        const SocketDescriptor socket(0, nullptr);
        if (m_Peer->Startup(2, 1, &socket, 1, -99999) != RAKNET_STARTED)
        {
            ErrorString("Failed to initialize network connection before NAT test.");
            return kTesterError;
        }
    }
    m_TestStart = Now();
    const std::string host = m_Address.ToString(false);
    // The public address test needs both a true CheckForPublicAddress and natTest false; otherwise
    // the NAT test runs.
    if (!CheckForPublicAddress() || natTest)
    {
        if (!m_Peer->IsConnected(m_Address))
        {
            m_Manager.NetworkInfo("Connecting to connection tester at %s", m_Address.ToString(true).c_str());
            if (!m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, 0, kTesterConnectAttempts, kTesterConnectInterval))
            {
                ErrorString("Failed to connect to connection tester during NAT test.");
                return kTesterError;
            }
        }
        m_TestKind = kNatTest;
    }
    else
    {
        m_Manager.NetworkInfo("Starting public address connection test.");
        // Without a server there is no port to connect back to, so the result is final at once and
        // the peer started above is shut down again.
        if (!m_Manager.IsServer())
        {
            m_Status = kPublicAddressNoServer;
            m_TestKind = kNoTest;
            ShutdownPeer();
            return kPublicAddressNoServer;
        }
        if (!m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, 0, kTesterConnectAttempts, kTesterConnectInterval))
        {
            ErrorString("Failed to connect the connection tester.");
            return kTesterError;
        }
        m_TestKind = kPublicAddressTest;
    }
    m_Status = kTesterUndetermined;
    return kTesterUndetermined;
}

void ConnectionTester::StartTest()
{
    if (m_TestKind == kNatTest)
    {
        m_Manager.NetworkInfo("Starting NAT connection test.");
        m_NatTypeDetection.DetectNATType(m_Address);
        return;
    }
    RakPeerInterface* game = m_Manager.GetPeer();
    // The tester is to reach the game's port, not this peer's, so the port comes from the game
    // peer; 0 is sent when that peer is missing or inactive.
    const int port = game != nullptr && game->IsActive() ? int(game->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port) : 0;
    BitStream request;
    // The message type must be the first byte, followed by the port as 32 bits.
    request.Write(uint8_t(kConnectionTesterConnectBack));
    request.Write(int32_t(port));
    m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE, 0, m_Address, false);
    m_Manager.NetworkInfo("Connection Tester requesting test on external IP and port %d", port);
}

void ConnectionTester::FinishTest(int result)
{
    m_Status = result;
    m_TestKind = kNoTest;
    // Shutting the peer down is also what ends the packet loop in Update.
    ShutdownPeer();
}

void ConnectionTester::ReportTestSucceeded() { FinishTest(kPublicAddressReachable); }

int ConnectionTester::Update()
{
    if (m_TestKind > kNoTest && Now() - m_TestStart > kRetrySeconds)
    {
        LogString("Timeout during connection test");
        m_TestKind = kNoTest;
        return kTesterError;
    }
    // Between tests this hands back the last result without touching the peer.
    if (!m_Peer->IsActive() || m_TestKind == kNoTest)
        return m_Status;
    while (Packet* packet = m_Peer->Receive())
    {
        const std::string sender = packet->systemAddress.ToString(true);
        // An empty packet gets -1, which matches no case and ends in the default branch.
        const int id = packet->length > 0 ? packet->data[0] : -1;
        // Only the tester's own answers count: anyone else may reach this
        // peer's port, and a forged answer would decide the test.
        if (packet->systemAddress != m_Address)
        {
            m_Manager.NetworkInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str());
            m_Peer->DeallocatePacket(packet);
            continue;
        }
        switch (id)
        {
        case ID_ALREADY_CONNECTED:
            m_Manager.NetworkInfo("Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        // Connect only began the attempt, so the request can go out no earlier than here.
        case ID_CONNECTION_REQUEST_ACCEPTED: StartTest(); break;
        case ID_CONNECTION_ATTEMPT_FAILED:
            m_Manager.NetworkInfo("Failed to connect to connection tester at %s", sender.c_str());
            FinishTest(kTesterError);
            break;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            m_Manager.NetworkError("The connection tester is not accepting new connections, test finished.");
            FinishTest(kTesterError);
            break;
        case ID_DISCONNECTION_NOTIFICATION:
            m_Manager.NetworkInfo("Disconnected from connection tester.");
            FinishTest(kTesterError);
            break;
        case ID_CONNECTION_LOST:
            m_Manager.NetworkError("Lost connection to connection tester.");
            FinishTest(kTesterError);
            break;
        case ID_CONNECTION_BANNED:
            m_Manager.NetworkInfo("The connection tester has banned this connection.");
            FinishTest(kTesterError);
            break;
        case ID_NAT_TYPE_DETECTION_RESULT:
        {
            const int result = ConnectionTesterResultOfNatKind(packet->length > 1 ? packet->data[1] : -1);
            if (result == kTesterError)
                m_Manager.NetworkError("Connection Tester returned invalid NAT type.");
            FinishTest(result);
            break;
        }
        case kConnectionTesterConnectBackFailed: FinishTest(kPublicAddressPortBlocked); break;
        default: m_Manager.NetworkInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str()); break;
        }
        // A packet handled after the peer shut down is still the peer's to free.
        m_Peer->DeallocatePacket(packet);
        // FinishTest has shut the peer down, so the result is settled and no further packet may
        // change it.
        if (!m_Peer->IsActive())
            break;
    }
    return m_Status;
}
