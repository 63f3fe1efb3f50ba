// State and remote calls through the relay proxy: a server registered with the
// proxy and a client that reaches it only through the proxy, over loopback. The
// server's state reaches the client in the relayed form, the client's own state
// and calls reach the server as relayed messages of the client's address.
#include <string>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Networking/NetworkSessionFixture.h"
#include "Tools/NetServers/RelayProxy.h"

namespace
{
Transform& RelayedTransform(NetworkView& view) { return *static_cast<Transform*>(view.GetGameObject().QueryComponentTransform()); }
}  // namespace

class NetworkRelay : public NetworkSession
{
};

TEST_F(NetworkRelay, StateAndCallsTravelThroughTheRelayProxyBothWays)
{
    RelayProxy proxy(0, "relay word", 42000);
    ASSERT_TRUE(proxy.Valid());
    m_Proxies.push_back(&proxy);
    RakNet::SystemAddress proxyAddress;
    proxyAddress.SetFromString("127.0.0.1", proxy.Port());
    NetworkManager& server = AddPeer();
    NetworkManager& client = AddPeer();
    for (NetworkManager* peer : {&server, &client})
    {
        peer->SetUseProxy(true);
        peer->SetProxyAddress(proxyAddress);
        peer->SetProxyPassword("relay word");
    }
    Use(server);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.GetPort(-2) == 42000; }));
    Use(server);
    const NetworkViewID serverID = server.AllocateViewID();
    NetworkView& serverCube = View(server, "server", serverID, 1);
    AddScript(server, serverCube.GetGameObject(), "Receiver");
    NetworkView& mirror = View(client, "client", serverID, 1);
    AddScript(client, mirror.GetGameObject(), "Receiver");
    Use(client);
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    ASSERT_TRUE(server.GetPlayerAddresses()[0].relayed);

    // The server's state, relayed to the client.
    RelayedTransform(serverCube).SetLocalPosition(Vector3f(1, 2, 3));
    ASSERT_TRUE(PumpUntil([&] { return RelayedTransform(mirror).GetLocalPosition() == Vector3f(1, 2, 3); }));

    // The client's own view's state, relayed to the server as the client's.
    Use(client);
    const NetworkViewID clientID = client.AllocateViewID();
    NetworkView& owned = View(client, "client owned", clientID, 1);
    NetworkView& copy = View(server, "server copy", clientID, 1);
    RelayedTransform(owned).SetLocalPosition(Vector3f(-4, 5, 6));
    ASSERT_TRUE(PumpUntil([&] { return RelayedTransform(copy).GetLocalPosition() == Vector3f(-4, 5, 6); }));

    // Calls both ways: the server hears the client's player ID, the client the server's.
    Use(client);
    int mode = 0;
    float r = 0.5f, g = 0.25f, b = 0.0f;
    Call("Paint", {Wrapper(&mirror), &mode, &r, &g, &b});
    ASSERT_TRUE(PumpUntil([&] { return JournalCount() >= 1; }));
    EXPECT_EQ(Journal(), "server.Paint 0.5,0.25,0 from 1 view AllocatedID: 1");
    Use(server);
    mode = 1;
    Call("Paint", {Wrapper(&serverCube), &mode, &r, &g, &b});
    ASSERT_TRUE(PumpUntil([&] { return JournalCount() >= 1; }));
    EXPECT_EQ(Journal(), "client.Paint 0.5,0.25,0 from 0 view AllocatedID: 1");
    m_Proxies.clear();
}
