// Any packet the frame update can hand the network manager's dispatcher, on a
// running server (with and without the relay proxy) and on a client waiting for
// its welcome, from the proxy's address or a stranger's. Whatever the bytes, the
// player table never holds one address twice, a client's player ID changes only
// through a welcome that really holds its batches, and a server stays a server.
//
// Input: a header byte (the low two bits choose the manager, bit 2 the sender:
// the relay proxy's address or a stranger's), then the packet.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzNetworkDispatch: %s\n", what);
    std::abort();
}

NetworkManager* s_Managers[3] = {};
RakNet::SystemAddress s_Proxy;

NetworkManager* Make()
{
    NetworkManager* manager = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (manager == nullptr)
        Fail("the network manager could not be made");
    manager->Reset();
    // Errors are the point here; only those print.
    manager->SetDebugLevel(-1);
    return manager;
}

void StartServer(NetworkManager& server, bool useProxy)
{
    server.SetUseProxy(useProxy);
    server.SetProxyAddress(s_Proxy);
    if (server.InitializeServer(8, 0, false) != 0)
        Fail("a server did not start");
}

void StartRuntime()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
    // A relay proxy address nobody listens at: connecting to it only waits.
    s_Proxy.SetFromString("127.0.0.1", 9);
    for (NetworkManager*& manager : s_Managers)
        manager = Make();
    StartServer(*s_Managers[0], false);
    StartServer(*s_Managers[1], true);
}

void CheckTable(const NetworkManager& manager)
{
    const std::vector<PlayerTable>& players = manager.GetPlayerAddresses();
    for (size_t i = 0; i < players.size(); ++i)
        for (size_t j = i + 1; j < players.size(); ++j)
            if (players[i].playerAddress == players[j].playerAddress)
                Fail("one address joined twice");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int which = (data[0] & 3) % 3;
    NetworkManager& manager = *s_Managers[which];
    std::vector<unsigned char> bytes(data + 1, data + size);
    RakNet::Packet packet;
    if ((data[0] & 4) != 0)
        packet.systemAddress = s_Proxy;
    else
        packet.systemAddress.SetFromString("127.0.0.1", 4000);
    packet.guid = RakNet::RakNetGUID(42);
    packet.length = unsigned(bytes.size());
    packet.bitSize = packet.length * 8;
    packet.data = bytes.data();

    const int idBefore = manager.GetPlayerID();
    const bool wasServer = manager.IsServer();
    manager.ProcessPacket(packet);
    CheckTable(manager);
    if (wasServer && !manager.IsServer() && GetDispatchID(bytes.data(), packet.length) != RakNet::ID_DISCONNECTION_NOTIFICATION &&
        GetDispatchID(bytes.data(), packet.length) != RakNet::ID_CONNECTION_LOST)
        Fail("a server stopped being one");
    if (!wasServer && manager.GetPlayerID() != idBefore)
    {
        RakNet::BitStream stream(bytes.data(), bytes.size());
        stream.IgnoreBytes(GetPayloadOffset(bytes.data(), packet.length));
        PlayerWelcome welcome;
        if (GetDispatchID(bytes.data(), packet.length) != ID_PLAYER_WELCOME || !ReadPlayerWelcome(stream, welcome) || welcome.newPlayerID != manager.GetPlayerID())
            Fail("a player ID changed without a sound welcome");
    }
    // Tables grow with every relayed client a packet names; start over now and then.
    for (int i = 0; i < 2; ++i)
        if (s_Managers[i]->GetConnectionCount() > 32 || !s_Managers[i]->IsServer())
            StartServer(*s_Managers[i], i == 1);
    if (s_Managers[2]->IsClient() || s_Managers[2]->GetConnectionCount() > 32)
        s_Managers[2]->Disconnect(0);
    return 0;
}

// Blocks that live as long as the process: the memory manager's large blocks and
// the 2D physics world, made on first use.
extern "C" const char* __lsan_default_suppressions() { return "leak:BucketAllocator::AddLargeBlock\nleak:libbox2d.so\n"; }
