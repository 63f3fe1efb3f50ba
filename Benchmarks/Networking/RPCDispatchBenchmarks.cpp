// 10,000 received remote procedure calls of a script method taken through the
// network manager's dispatcher (the peer's call framing, the view's lookup and
// group, the arguments' decoding, the method's search and its invocation),
// beside direct invocation of the same method with the same arguments, and the
// decoding alone. The ratio: (BM_DispatchReceivedRPCs - BM_DecodeRPCs) /
// BM_InvokeDirectly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Benchmarks/Networking/NetworkBenchmarkRuntime.h"
#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "External/RakNet/RPCMessage.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/ForwardLinearAllocator.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessageInfo.h"
#include "Runtime/Networking/NetworkRPCArguments.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
constexpr int kCalls = 10000;

// Makes a manager and puts it in its slot once Reset and AwakeFromLoad are done, so nothing finds
// it half set up through the context. The class ID, T and the slot must belong together: the cast
// does not check the object's type.
template<class T>
void MakeGlobalManager(int classID, ManagerContext::Slot slot)
{
    T* manager = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(slot, manager);
}

// A server and a client joined over loopback; on the client a view with the
// counting script, and the call the server would send it.
struct Session
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    NetworkView* view = nullptr;
    MonoBehaviour* counter = nullptr;
    ScriptingMethodMono method;
    // The complete framed call, ready to be handed to the dispatcher or the decoder as often as
    // needed.
    std::vector<unsigned char> packet;
    // The call's arguments alone, before framing. They do not end on a byte boundary by design, so
    // their length is taken in bits.
    RakNet::BitStream arguments;
    bool ready = false;
};

// Builds the session on the first call and returns the same one afterwards. The global managers
// come first, then the connection, then the view and script, and last the packet, which needs the
// view's ID. Each early return leaves ready false, so the benchmark skips with an error and the
// next one builds again.
Session& TheSession()
{
    static Session session;
    if (session.ready)
        return session;
    MonoManager* scripts = NetworkBenchmarkScripts();
    MakeGlobalManager<TagManager>(kTagManagerClassID, ManagerContext::kTagManager);
    GetTagManager()->RegisterDefaultTagsAndLayerMasks();
    MakeGlobalManager<DelayedCallManager>(kDelayedCallManagerClassID, ManagerContext::kDelayedCallManager);
    MakeGlobalManager<TimeManager>(kTimeManagerClassID, ManagerContext::kTimeManager);
    MakeGlobalManager<InputManager>(kInputManagerClassID, ManagerContext::kInputManager);
    const auto make = [] {
        NetworkManager* manager = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        return manager;
    };
    session.server = make();
    session.client = make();
    if (session.server->InitializeServer(2, 0, false) != 0 || session.client->Connect("127.0.0.1", session.server->GetPort(), 0, "") != 0)
        return session;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Server and client share this thread and the one network manager slot, so each is put into
    // the slot before its update. Alternating them lets the handshake move on from both ends,
    // until the client counts as connected or ten seconds have passed.
    while (!session.client->IsClient() && std::chrono::steady_clock::now() < deadline)
        for (NetworkManager* manager : {session.server, session.client})
        {
            SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
            manager->NetworkUpdate();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    // The view ID is allocated by the server with the server in the slot. The client is put there
    // before the game object and its view are made, so that these are set up under the client.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, session.server);
    const NetworkViewID id = session.server->AllocateViewID();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, session.client);
    Vezod::GameObject* holder = MonoCreateGameObject("counter");
    std::string error;
    session.view = static_cast<NetworkView*>(AddComponent(*holder, kNetworkViewClassID, nullptr, &error));
    MonoClass* counter = scripts->GetMonoClassWithAssemblyName("Counter", "NetworkBench", "BenchNetworking.dll");
    // Adding the script is the last test in the chain, so it is attempted only when the
    // connection, the view and the class are there.
    if (!session.client->IsClient() || session.view == nullptr || counter == nullptr || MonoAddComponentWithType(*holder, reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(counter)))) == nullptr)
        return session;
    session.view->SetViewID(id);
    // The script was added last, so it is the component at the highest index.
    session.counter = static_cast<MonoBehaviour*>(holder->GetComponentPtrAtIndex(holder->GetComponentCount() - 1));
    session.method = session.counter->FindMethod("Count");
    // The arguments a script's call writes: the view, mode "others", an int and a float.
    id.Write(session.arguments);
    // The mode takes 3 bits, right-aligned, so 1 travels as 001. BM_DecodeRPCs reads the parts
    // back in the order written here: view ID, mode, int, float.
    const unsigned char mode = 1;
    session.arguments.WriteBits(&mode, 3, true);
    BitstreamPacker packer(session.arguments, false);
    uint32_t value = 3;
    float scale = 0.5f;
    packer.Serialize(value);
    packer.Serialize(scale, 0.0f);
    RakNet::BitStream message;
    const uint64_t time = 1234;
    // The length is given in bits, since the 3 bits of the mode shift what follows off the byte
    // boundaries.
    RakNet::WriteRPCMessage(message, "Count", session.arguments.GetData(), session.arguments.GetNumberOfBitsUsed(), &time);
    session.packet.assign(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    session.ready = !session.method.IsNull();
    return session;
}

// Feeds one prepared packet to the client's dispatcher over and over, without the socket. The
// client must be in the slot, because the other benchmarks leave their own manager there.
void BM_DispatchReceivedRPCs(benchmark::State& state)
{
    Session& session = TheSession();
    if (!session.ready)
        return state.SkipWithError("no session");
    SetManagerPtrInContext(ManagerContext::kNetworkManager, session.client);
    RakNet::Packet packet;
    // The server's address as sender makes the call look like one that came over the connection.
    packet.systemAddress = session.client->GetServerAddress();
    packet.data = session.packet.data();
    packet.length = unsigned(session.packet.size());
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            session.client->ProcessPacket(packet);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DispatchReceivedRPCs)->Unit(benchmark::kMillisecond);

// Plain memory for the decoder: the call has no strings or arrays.
struct NoObjects : RPCArgumentFactory
{
    // Neither method is reached with an int, a float and a message info. A call with strings or
    // arrays would need a factory that returns real memory.
    void* NewString(const std::string*) override { return nullptr; }
    void* NewArray(RPCArgumentKind, uint32_t, uint8_t*&) override { return nullptr; }
};

// Does the reading steps of a received call with no view lookup and no invocation, so that its
// time can be taken from that of the dispatch.
void BM_DecodeRPCs(benchmark::State& state)
{
    Session& session = TheSession();
    if (!session.ready)
        return state.SkipWithError("no session");
    // One entry per parameter of the script method, in order. The message info has no bits in the
    // stream; it is handed to the reader separately.
    const RPCArgumentType types[] = {{RPCArgumentKind::kInt}, {RPCArgumentKind::kFloat}, {RPCArgumentKind::kMessageInfo}};
    NoObjects factory;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            RakNet::RPCMessage message;
            std::string error;
            RakNet::ReadRPCMessage(session.packet.data(), session.packet.size(), message, error);
            RakNet::BitStream stream(message.arguments.data(), message.arguments.size());
            // The stream is built from whole bytes. Setting the end to the exact bit count keeps
            // the padding in the last byte from being read as data.
            stream.SetWriteOffset(message.argumentBits);
            NetworkViewID id;
            id.Read(stream);
            unsigned char mode = 0;
            stream.ReadBits(&mode, 3, true);
            // The allocator gets this stack block as its first memory, so small values need no
            // heap block. Block and allocator are made anew for each call, and the argument
            // pointers are valid only as long as they are.
            alignas(16) char firstBlock[1024];
            ForwardLinearAllocator values(1024, kMemNetwork, firstBlock, sizeof(firstBlock));
            void* arguments[3];
            NetworkMessageInfo info;
            benchmark::DoNotOptimize(ReadRPCArguments(stream, types, 3, info, values, factory, arguments));
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DecodeRPCs)->Unit(benchmark::kMillisecond);

void BM_InvokeDirectly(benchmark::State& state)
{
    Session& session = TheSession();
    if (!session.ready)
        return state.SkipWithError("no session");
    int value = 3;
    float scale = 0.5f;
    NetworkMessageInfo info;
    // mono_runtime_invoke takes value arguments by address. The int and the float equal those
    // packed in TheSession, so the method gets the same input on both paths.
    void* arguments[] = {&value, &scale, &info};
    MonoObject* instance = session.counter->GetInstance();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            // With this slot passed, mono hands a thrown exception back here instead of raising it
            // through the native caller.
            MonoObject* exception = nullptr;
            mono_runtime_invoke(session.method.method, instance, arguments, &exception);
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_InvokeDirectly)->Unit(benchmark::kMillisecond);
}  // namespace
