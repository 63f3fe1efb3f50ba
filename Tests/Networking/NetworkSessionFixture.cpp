#include "Tests/Networking/NetworkSessionFixture.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tools/NetServers/RelayProxy.h"

using Clock = std::chrono::steady_clock;

uint64_t TableBits::Take(unsigned width)
{
    uint64_t value = 0;
    for (unsigned i = 0; i < width && m_At < m_Bits; ++i, ++m_At)
        value = (value << 1) | ((m_Data[m_At / 8] >> (7 - m_At % 8)) & 1);
    return value;
}

float TableBits::Float()
{
    const uint32_t bits = uint32_t(Take(32));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint32_t TableBits::Low(unsigned n)
{
    uint32_t value = 0;
    for (unsigned shift = 0; n > 0; shift += 8)
    {
        const unsigned width = n >= 8 ? 8 : n;
        value |= uint32_t(Take(width)) << shift;
        n -= width;
    }
    return value;
}

NetworkViewID TableBits::ViewID()
{
    const bool wide = Take(1) != 0;
    if (wide)
        Take(1);
    const bool allocated = Take(1) != 0;
    if (allocated)
        return NetworkViewID(0, Low(wide ? 29 : 14), NetworkViewID::kAllocatedID);
    const uint32_t prefix = Low(wide ? 15 : 4);
    return NetworkViewID(prefix, Low(wide ? 14 : 10), NetworkViewID::kSceneID);
}

int MessageIDOf(const std::vector<uint8_t>& packet)
{
    if (packet.empty())
        return -1;
    return packet[0] == RakNet::ID_TIMESTAMP && packet.size() >= 10 ? packet[9] : packet[0];
}

RawClient::RawClient(uint16_t serverPort)
{
    RakNet::SocketDescriptor socket(0, "127.0.0.1");
    peer.Startup(2, 1, &socket, 1);
    peer.Connect("127.0.0.1", serverPort, nullptr, 0);
}

RawClient::~RawClient() { peer.Shutdown(0); }

void RawClient::Poll()
{
    while (RakNet::Packet* packet = peer.ReceiveIgnoreRPC())
    {
        const std::vector<uint8_t> data(packet->data, packet->data + packet->length);
        if (data.empty())
        {
        }
        else if (data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED)
        {
            server = packet->systemAddress;
            RakNet::BitStream join;
            WriteJoinRequest(join);
            peer.Send(&join, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, server, false);
        }
        else if (data[0] == ID_PLAYER_WELCOME)
        {
            RakNet::BitStream stream(packet->data, packet->length);
            stream.IgnoreBits(8);
            PlayerWelcome welcome;
            if (ReadPlayerWelcome(stream, welcome))
            {
                playerID = welcome.newPlayerID;
                batches = welcome.batches;
            }
        }
        else
            messages.push_back(data);
        peer.DeallocatePacket(packet);
    }
}

bool RawClient::Send(const RakNet::BitStream& message)
{
    return peer.Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, server, false);
}

NetworkViewID RawClient::OwnID(uint32_t offset) const
{
    return NetworkViewID(0, batches.empty() ? 0 : batches[0] * kViewIDBatchSize + offset, NetworkViewID::kAllocatedID);
}

void NetworkSession::SetUpTestSuite() { StartBindingsRuntime(); }

void NetworkSession::SetUp() { Journal(); }

void NetworkSession::TearDown()
{
    m_Raw.clear();
    m_Proxies.clear();
    for (NetworkManager* peer : m_Peers)
    {
        Use(*peer);
        peer->Disconnect(0);
    }
    for (const PPtr<::Object>& object : m_Objects)
        if (::Object* live = object)
            DestroyObjectHighLevel(live, true);
    m_Objects.clear();
    RunDelayedCalls();
    for (NetworkManager* peer : m_Peers)
        DestroySingleObject(peer);
    m_Peers.clear();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    Journal();
}

NetworkManager& NetworkSession::AddPeer()
{
    NetworkManager* peer = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    peer->Reset();
    peer->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Many state sends a second, so the tests' waits stay short.
    peer->SetSendRate(200);
    m_Peers.push_back(peer);
    Use(*peer);
    return *peer;
}

void NetworkSession::Use(NetworkManager& peer) { SetManagerPtrInContext(ManagerContext::kNetworkManager, &peer); }

bool NetworkSession::PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;
        for (NetworkManager* peer : m_Peers)
        {
            Use(*peer);
            peer->NetworkUpdate();
        }
        for (const std::unique_ptr<RawClient>& raw : m_Raw)
            raw->Poll();
        for (RelayProxy* proxy : m_Proxies)
            proxy->Poll();
        // A frame: coroutines and delayed destruction go on in the next one.
        GetTimeManager().Update();
        RunDelayedCalls();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool NetworkSession::PumpStateSends(NetworkManager& server, int sends)
{
    int seen = 0;
    double last = server.GetLastStateSendTime();
    return PumpUntil([&] {
        if (server.GetLastStateSendTime() != last)
        {
            last = server.GetLastStateSendTime();
            ++seen;
        }
        return seen >= sends;
    });
}

NetworkManager& NetworkSession::StartServer(int connections)
{
    NetworkManager& server = AddPeer();
    EXPECT_EQ(server.InitializeServer(connections, 0, false), 0);
    return server;
}

NetworkManager& NetworkSession::Join(NetworkManager& server, NetworkManager* made)
{
    const size_t before = server.GetPlayerAddresses().size();
    NetworkManager& client = made != nullptr ? *made : AddPeer();
    Use(client);
    EXPECT_EQ(client.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    EXPECT_TRUE(PumpUntil([&] { return client.IsClient() && server.GetPlayerAddresses().size() == before + 1; }));
    return client;
}

RawClient& NetworkSession::JoinRaw(NetworkManager& server)
{
    m_Raw.emplace_back(new RawClient(uint16_t(server.GetPort())));
    RawClient& raw = *m_Raw.back();
    EXPECT_TRUE(PumpUntil([&] { return raw.playerID > 0; }));
    return raw;
}

Vezod::GameObject& NetworkSession::MakeObject(NetworkManager& peer, const char* name)
{
    Use(peer);
    Vezod::GameObject& gameObject = NewGameObject(name);
    m_Objects.push_back(PPtr<::Object>(&gameObject));
    return gameObject;
}

NetworkView& NetworkSession::AddView(NetworkManager& peer, Vezod::GameObject& gameObject, int mode)
{
    Use(peer);
    std::string error;
    NetworkView* view = static_cast<NetworkView*>(AddComponent(gameObject, kNetworkViewClassID, nullptr, &error));
    EXPECT_NE(view, nullptr) << error;
    if (mode != view->GetStateSynchronization())
    {
        // The lists follow the mode when the view is next enabled.
        view->SetEnabled(false);
        view->SetStateSynchronization(mode);
        view->SetEnabled(true);
    }
    return *view;
}

NetworkView& NetworkSession::View(NetworkManager& peer, const char* name, const NetworkViewID& id, int mode)
{
    NetworkView& view = AddView(peer, MakeObject(peer, name), mode);
    view.SetViewID(id);
    return view;
}

MonoBehaviour& NetworkSession::AddScript(NetworkManager& peer, Vezod::GameObject& gameObject, const char* className)
{
    Use(peer);
    MonoClass* klass = BindingsScriptManager().GetMonoClassWithAssemblyName(className, "NetworkProbes", "Assembly-CSharp.dll");
    EXPECT_NE(klass, nullptr) << className;
    // As a script adds it: through a script asset of the class, which clones
    // keep.
    EXPECT_NE(MonoAddComponentWithType(gameObject, TypeObjectOf(klass)), nullptr) << className;
    return *static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(gameObject.GetComponentCount() - 1));
}

std::string NetworkSession::Text(MonoObject* text)
{
    if (text == nullptr)
        return "<null>";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
    std::string copy = utf8;
    mono_free(utf8);
    return copy;
}

std::string NetworkSession::Journal()
{
    MonoClass* journal = BindingsScriptManager().GetMonoClassWithAssemblyName("Journal", "NetworkProbes", "Assembly-CSharp.dll");
    MonoMethod* take = mono_class_get_method_from_name(journal, "Take", 0);
    return Text(mono_runtime_invoke(take, nullptr, nullptr, nullptr));
}

int NetworkSession::JournalCount()
{
    MonoClass* journal = BindingsScriptManager().GetMonoClassWithAssemblyName("Journal", "NetworkProbes", "Assembly-CSharp.dll");
    MonoMethod* count = mono_class_get_method_from_name(journal, "Count", 0);
    return *static_cast<int*>(mono_object_unbox(mono_runtime_invoke(count, nullptr, nullptr, nullptr)));
}

MonoObject* NetworkSession::Call(const char* method, std::vector<void*> args)
{
    MonoClass* calls = BindingsScriptManager().GetMonoClassWithAssemblyName("Calls", "NetworkProbes", "Assembly-CSharp.dll");
    MonoMethod* target = mono_class_get_method_from_name(calls, method, int(args.size()));
    EXPECT_NE(target, nullptr) << method;
    if (target == nullptr)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, args.data(), &thrown);
    EXPECT_EQ(thrown, nullptr) << method << ": " << DescribeException(thrown);
    return result;
}

MonoObject* NetworkSession::Wrapper(::Object* object) { return Scripting::ScriptingWrapperFor(object); }
