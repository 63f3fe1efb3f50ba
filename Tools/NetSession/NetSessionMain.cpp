// vezod-net-session: a legacy networking server and its clients in one process on
// 127.0.0.1, run frame by frame as the player runs its network update. A listener
// game object prints every script event the managers raise, then each client's
// ping to the server and the server's to each client; the run ends with
// "vezod-net-session: ok" once every client has joined and been answered.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

namespace
{
// A class ID the fixed table leaves free; the listener exists only in this tool.
constexpr ClassIDType kSessionListenerClassID = static_cast<ClassIDType>(304);

// Receives the script-visible messages, as a script behaviour would.
class SessionListener : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(SessionListener, Vezod::Component)

public:
    SessionListener(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
};

std::vector<std::string> g_Events;

void PrintEvent(void*, int messageID, MessageData& data)
{
    const char* name = Vezod::GameObject::GetMessageHandler().MessageIDToName(messageID);
    std::string line = data.type == kMessageParameterNone ? Format("%s", name) : Format("%s %d", name, int(data.data));
    std::printf("%s\n", line.c_str());
    g_Events.push_back(line);
}

bool AcceptAll(void*, int, MessageData&) { return true; }

bool Saw(const std::string& event)
{
    for (const std::string& seen : g_Events)
        if (seen == event)
            return true;
    return false;
}

NetworkManager& MakeManager()
{
    NetworkManager* manager = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    return *manager;
}

int Run(int clientCount)
{
    RegisterInitializeClassCallback(kSessionListenerClassID, &SessionListener::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::RegisterAllMessagesHandler(kSessionListenerClassID, PrintEvent, AcceptAll);
    Vezod::GameObject::InitializeMessageHandlers();

    Vezod::GameObject* listener = static_cast<Vezod::GameObject*>(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    listener->SetSelfActiveInternal(true);
    SessionListener* component = static_cast<SessionListener*>(Object::Produce(kSessionListenerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    listener->AddComponentInternal(component);

    std::vector<NetworkManager*> managers;
    NetworkManager& server = MakeManager();
    managers.push_back(&server);
    if (server.InitializeServer(clientCount, 0, false) != 0)
    {
        std::fprintf(stderr, "vezod-net-session: the server did not start\n");
        return 1;
    }
    for (int i = 0; i < clientCount; ++i)
    {
        NetworkManager& client = MakeManager();
        managers.push_back(&client);
        if (client.Connect("127.0.0.1", server.GetPort(), 0, "") != 0)
        {
            std::fprintf(stderr, "vezod-net-session: client %d could not connect\n", i + 1);
            return 1;
        }
        // One client at a time, so the player IDs follow the order of the clients.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Saw(Format("OnPlayerConnected %d", i + 1)) || !client.IsClient())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fprintf(stderr, "vezod-net-session: client %d did not join\n", i + 1);
                return 1;
            }
            for (NetworkManager* manager : managers)
                manager->NetworkUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Frames until every connection has a measured ping (the first comes at once).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool pinged = false;
    while (!pinged && std::chrono::steady_clock::now() < deadline)
    {
        for (NetworkManager* manager : managers)
            manager->NetworkUpdate();
        pinged = true;
        for (int i = 1; i <= clientCount; ++i)
            pinged = pinged && server.GetLastPing(i) >= 0 && managers[size_t(i)]->GetLastPing(0) >= 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 1; i <= clientCount; ++i)
        std::printf("ping: client %d to server %d ms, server to client %d ms\n", i, managers[size_t(i)]->GetLastPing(0), server.GetLastPing(i));
    for (NetworkManager* manager : managers)
    {
        manager->Disconnect(200);
        DestroySingleObject(manager);
    }
    Vezod::GameObject::RemoveComponentFromGameObjectInternal(*component);
    DestroySingleObject(component);
    DestroySingleObject(listener);
    if (!pinged)
    {
        std::fprintf(stderr, "vezod-net-session: no ping was measured\n");
        return 1;
    }
    std::printf("vezod-net-session: ok\n");
    return 0;
}
}  // namespace

VEZOD_IMPLEMENT_OBJECT_CLASS(SessionListener, kObjectClassFlagsNone)

int main(int argc, char** argv)
{
    int clients = 2;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--server") == 0)
            continue;
        if (std::strcmp(argv[i], "--clients") == 0 && i + 1 < argc)
            clients = std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr, "usage: vezod-net-session [--server] [--clients N]\n");
            return 2;
        }
    }
    if (clients < 1 || clients > 16)
    {
        std::fprintf(stderr, "vezod-net-session: between 1 and 16 clients\n");
        return 2;
    }
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = Run(clients);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}
