// The connection test: on a peer of its own, against an outside connection
// tester, either which kind of NAT this machine sits behind (through the peer
// layer's NAT type detection) or, on a machine with a public address running
// a server, whether the tester can connect back to the server's game port.
// Main thread only; the network manager drives it every frame and owns it.
#pragma once

#include <functional>

#include "External/RakNet/NatTypeDetectionClient.h"
#include "External/RakNet/RakPeerInterface.h"

class NetworkManager;

// The results a test reports, as scripts see them (values 0 and 1 are never
// produced).
enum ConnectionTesterStatus
{
    kTesterError = -2,
    kTesterUndetermined = -1,
    kPublicAddressReachable = 2,
    kPublicAddressPortBlocked = 3,
    kPublicAddressNoServer = 4,
    kNatPortRestricted = 5,
    kNatSymmetric = 6,
    kNatFullCone = 7,
    kNatAddressRestricted = 8
};

// The tester's messages beside the peer layer's: a request to connect back to
// this machine's public address at a port, and the tester's answer that it
// could not.
enum ConnectionTesterMessage
{
    kConnectionTesterConnectBack = 253,
    kConnectionTesterConnectBackFailed = 254
};

class ConnectionTester
{
public:
    enum TestKind
    {
        kNoTest = 0,
        kNatTest = 1,
        kPublicAddressTest = 2
    };
    // A failed test is kept this long from its start, and a test without any
    // answer gives up after it.
    static constexpr double kRetrySeconds = 60;

    // An address still unset is resolved from the tester's host name first
    // (and stays unset when there is none); the tester keeps a copy.
    ConnectionTester(RakNet::SystemAddress& testerAddress, NetworkManager& manager);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // A new tester: the result and a running test are forgotten.
    void SetAddress(const RakNet::SystemAddress& address);
    // Starts a test unless one runs or a failure is still kept; the current
    // result (-1 while a test runs).
    int RunTest(bool natTest);
    // Once a frame: the tester's packets; the current result.
    int Update();
    // The tester connected back to the server's game port.
    void ReportTestSucceeded();

    int GetStatus() const { return m_Status; }
    int GetTestKind() const { return m_TestKind; }
    const RakNet::SystemAddress& GetAddress() const { return m_Address; }
    RakNet::RakPeerInterface& GetPeer() { return *m_Peer; }

private:
    void StartTest();
    void FinishTest(int result);
    void ShutdownPeer();
    double Now() const;

    NetworkManager& m_Manager;
    int m_Status = kTesterUndetermined;
    int m_TestKind = kNoTest;
    RakNet::RakPeerInterface* m_Peer;
    RakNet::SystemAddress m_Address;
    RakNet::NatTypeDetectionClient m_NatTypeDetection;
    double m_TestStart = 0;
    bool m_UnresolvedLogged = false;
};

// The result of a NAT kind the detection reported (0 none to 4 symmetric), -2
// for any other value.
int ConnectionTesterResultOfNatKind(int kind);
