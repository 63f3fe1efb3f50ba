// Peers of one session in one process over real UDP on 127.0.0.1: network
// managers (a server and its clients) that take turns in the manager slot, as
// each peer's objects and frame update must find their own manager there, raw
// peers that speak the messages by hand, and the scripts of the probes compiled
// by mcs running in Mono. Every wait is a bounded pump until an event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/PPtr.h"

class MonoBehaviour;
class NetworkManager;
class RelayProxy;
class NetworkView;
class Object;
namespace Vezod
{
class GameObject;
}

// Reads bits as the message tables lay them out, first bit first.
class TableBits
{
public:
    TableBits(const uint8_t* data, size_t bits) : m_Data(data), m_Bits(bits) {}
    uint64_t Take(unsigned width);
    float Float();
    // A number's low n bits, its bytes least significant first (view IDs).
    uint32_t Low(unsigned n);
    // A view ID's 16- or 32-bit form.
    NetworkViewID ViewID();
    size_t Left() const { return m_Bits - m_At; }
    size_t Position() const { return m_At; }

private:
    const uint8_t* m_Data;
    size_t m_Bits;
    size_t m_At = 0;
};

// A peer that joins a server by hand (join request 131, the welcome 129) and
// keeps every later message as it arrived; calls by name come as packets too.
struct RawClient
{
    explicit RawClient(uint16_t serverPort);
    ~RawClient();
    void Poll();
    bool Send(const RakNet::BitStream& message);
    // An allocated ID of this client's first batch.
    NetworkViewID OwnID(uint32_t offset) const;

    RakNet::RakPeerInterface peer;
    RakNet::SystemAddress server;
    int playerID = -1;
    std::vector<uint32_t> batches;
    std::vector<std::vector<uint8_t>> messages;
};

// The message ID of a packet, after the timestamp prefix when it has one.
int MessageIDOf(const std::vector<uint8_t>& packet);

class NetworkSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    NetworkManager& AddPeer();
    // The manager slot now holds this peer's manager.
    static void Use(NetworkManager& peer);
    // Frame updates of every peer (each in its own turn), the raw peers' reads
    // and the delayed calls, until the condition holds; false after 10 s.
    bool PumpUntil(const std::function<bool()>& condition);
    // Until the server made this many more state sends.
    bool PumpStateSends(NetworkManager& server, int sends);
    // A server with the given clients, all joined.
    NetworkManager& StartServer(int connections = 8);
    // A new client, or one made earlier (whose views then exist before it joins).
    NetworkManager& Join(NetworkManager& server, NetworkManager* made = nullptr);
    RawClient& JoinRaw(NetworkManager& server);

    // A game object of that peer, destroyed at the end of the test.
    Vezod::GameObject& MakeObject(NetworkManager& peer, const char* name);
    NetworkView& AddView(NetworkManager& peer, Vezod::GameObject& gameObject, int mode = 1);
    // A game object with a network view of that ID and mode.
    NetworkView& View(NetworkManager& peer, const char* name, const NetworkViewID& id, int mode = 1);
    MonoBehaviour& AddScript(NetworkManager& peer, Vezod::GameObject& gameObject, const char* className);

    // The journal the probe scripts keep, emptied.
    static std::string Journal();
    static int JournalCount();
    // A static method of NetworkProbes.Calls.
    static MonoObject* Call(const char* method, std::vector<void*> args = {});
    static MonoObject* Wrapper(::Object* object);
    static std::string Text(MonoObject* text);

    std::vector<NetworkManager*> m_Peers;
    std::vector<std::unique_ptr<RawClient>> m_Raw;
    // Relay proxies the pumps poll (owned by the test).
    std::vector<RelayProxy*> m_Proxies;
    std::vector<PPtr<::Object>> m_Objects;
};
