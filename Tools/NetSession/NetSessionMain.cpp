// vezod-net-session: a legacy networking server and its clients in one process on
// 127.0.0.1, run frame by frame as the player runs its network update. A listener
// game object prints every script event the managers raise, then each client's
// ping to the server and the server's to each client; the run ends with
// "vezod-net-session: ok" once every client has joined and been answered.
//
// With --views the scripting host runs too (the engine assembly and the session
// scripts from the data folder beside the executable): the server moves a cube
// whose network view the clients mirror, then the first client paints it on
// every peer through a remote procedure call of a script, and the run prints
// each peer's position and colour. Peers take turns in the manager slot, as
// each one's objects find their manager there.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/NetworkViewPackers.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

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
    // Thirty state sends a second.
    manager->SetSendRate(30);
    return *manager;
}

// --- The views run's scripting host and scene

MonoManager* s_Scripts = nullptr;

std::string DataBesideTheExecutable()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "Data";
    const std::string executable(path, size_t(length));
    return executable.substr(0, executable.rfind('/') + 1) + "Data";
}

MonoObject* CallSessionScript(const char* method, std::vector<void*> arguments)
{
    MonoClass* calls = s_Scripts->GetMonoClassWithAssemblyName("Calls", "SessionScripts", "Assembly-CSharp.dll");
    MonoMethod* target = calls != nullptr ? mono_class_get_method_from_name(calls, method, int(arguments.size())) : nullptr;
    if (target == nullptr)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, arguments.data(), &thrown);
    return thrown == nullptr ? result : nullptr;
}

std::string ColourOf(const char* name)
{
    MonoObject* text = CallSessionScript("Colour", {mono_string_new(mono_domain_get(), name)});
    if (text == nullptr)
        return "none";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
    const std::string colour = utf8;
    mono_free(utf8);
    return colour;
}

void Use(NetworkManager& manager) { SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager); }

// One frame of every peer, each in its turn.
void Frame(const std::vector<NetworkManager*>& managers)
{
    for (NetworkManager* manager : managers)
    {
        Use(*manager);
        manager->NetworkUpdate();
    }
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
    if (DelayedCallManager* calls = GetDelayedCallManager())
    {
        calls->Update(1);
        calls->Update(2);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A cube with a network view of that ID and a painter, for one peer.
NetworkView* MakeCube(NetworkManager& peer, const char* name, const NetworkViewID& id)
{
    Use(peer);
    Vezod::GameObject* cube = MonoCreateGameObject(name);
    std::string error;
    NetworkView* view = static_cast<NetworkView*>(AddComponent(*cube, kNetworkViewClassID, nullptr, &error));
    MonoClass* painter = s_Scripts->GetMonoClassWithAssemblyName("Painter", "SessionScripts", "Assembly-CSharp.dll");
    if (view == nullptr || painter == nullptr || MonoAddComponentWithType(*cube, scripting_class_get_object(painter)) == nullptr)
        return nullptr;
    view->SetViewID(id);
    return view;
}

Transform& TransformOf(NetworkView& view) { return *static_cast<Transform*>(view.GetGameObject().QueryComponentTransform()); }

std::string Position(NetworkView& view)
{
    const Vector3f& p = TransformOf(view).GetLocalPosition();
    return Format("%.3f,%.3f,%.3f", p.x, p.y, p.z);
}

bool Mirrors(NetworkView& source, NetworkView& copy)
{
    const Vector3f& a = TransformOf(source).GetLocalPosition();
    const Vector3f& b = TransformOf(copy).GetLocalPosition();
    return std::fabs(a.x - b.x) <= kPositionDelta && std::fabs(a.y - b.y) <= kPositionDelta && std::fabs(a.z - b.z) <= kPositionDelta;
}

// The server moves its cube along a circle; after each step the clients must
// mirror it. Then the first client paints the cube on every peer.
bool RunViews(const std::vector<NetworkManager*>& managers)
{
    NetworkManager& server = *managers[0];
    Use(server);
    const NetworkViewID id = server.AllocateViewID();
    std::vector<NetworkView*> cubes;
    for (size_t i = 0; i < managers.size(); ++i)
    {
        NetworkView* cube = MakeCube(*managers[i], i == 0 ? "server cube" : Format("client %d cube", int(i)).c_str(), id);
        if (cube == nullptr)
        {
            std::fprintf(stderr, "vezod-net-session: the cubes could not be made\n");
            return false;
        }
        cubes.push_back(cube);
    }
    for (int step = 1; step <= 24; ++step)
    {
        const float angle = 0.25f * float(step);
        TransformOf(*cubes[0]).SetLocalPosition(Vector3f(2.0f * std::cos(angle), 0.5f, 2.0f * std::sin(angle)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool mirrored = false;
        while (!mirrored && std::chrono::steady_clock::now() < deadline)
        {
            Frame(managers);
            mirrored = true;
            for (size_t i = 1; i < cubes.size(); ++i)
                mirrored = mirrored && Mirrors(*cubes[0], *cubes[i]);
        }
        if (!mirrored)
        {
            std::fprintf(stderr, "vezod-net-session: the clients did not mirror step %d\n", step);
            return false;
        }
    }
    for (size_t i = 0; i < cubes.size(); ++i)
        std::printf("position: %s %s\n", cubes[i]->GetGameObject().GetName(), Position(*cubes[i]).c_str());

    Use(*managers[1]);
    float r = 1.0f, g = 0.25f, b = 0.5f;
    CallSessionScript("Paint", {Scripting::ScriptingWrapperFor(cubes[1]), &r, &g, &b});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool painted = false;
    while (!painted && std::chrono::steady_clock::now() < deadline)
    {
        Frame(managers);
        painted = true;
        for (NetworkView* cube : cubes)
            painted = painted && ColourOf(cube->GetGameObject().GetName()) != "none";
    }
    for (NetworkView* cube : cubes)
        std::printf("colour: %s %s\n", cube->GetGameObject().GetName(), ColourOf(cube->GetGameObject().GetName()).c_str());
    if (!painted)
    {
        std::fprintf(stderr, "vezod-net-session: the colour did not reach every peer\n");
        return false;
    }
    for (NetworkView* cube : cubes)
        DestroyObjectHighLevel(&cube->GetGameObject(), true);
    return true;
}

int Run(int clientCount, bool views)
{
    RegisterInitializeClassCallback(kSessionListenerClassID, &SessionListener::RegisterClass, nullptr, nullptr, nullptr);
    if (views)
    {
        std::string error;
        s_Scripts = StartScriptedEngineForTools(DataBesideTheExecutable(), error);
        if (s_Scripts == nullptr)
        {
            std::fprintf(stderr, "vezod-net-session: the scripts did not load (%s)\n", error.c_str());
            return 1;
        }
    }
    else
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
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
            Frame(managers);
        }
    }
    // Frames until every connection has a measured ping (the first comes at once).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool pinged = false;
    while (!pinged && std::chrono::steady_clock::now() < deadline)
    {
        Frame(managers);
        pinged = true;
        for (int i = 1; i <= clientCount; ++i)
            pinged = pinged && server.GetLastPing(i) >= 0 && managers[size_t(i)]->GetLastPing(0) >= 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 1; i <= clientCount; ++i)
        std::printf("ping: client %d to server %d ms, server to client %d ms\n", i, managers[size_t(i)]->GetLastPing(0), server.GetLastPing(i));
    const bool viewsAgreed = !views || RunViews(managers);
    for (NetworkManager* manager : managers)
    {
        Use(*manager);
        manager->Disconnect(200);
        DestroySingleObject(manager);
    }
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    Vezod::GameObject::RemoveComponentFromGameObjectInternal(*component);
    DestroySingleObject(component);
    DestroySingleObject(listener);
    if (!pinged)
    {
        std::fprintf(stderr, "vezod-net-session: no ping was measured\n");
        return 1;
    }
    if (!viewsAgreed)
        return 1;
    std::printf("vezod-net-session: ok\n");
    return 0;
}
}  // namespace

VEZOD_IMPLEMENT_OBJECT_CLASS(SessionListener, kObjectClassFlagsNone)

int main(int argc, char** argv)
{
    int clients = 2;
    bool views = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--server") == 0)
            continue;
        if (std::strcmp(argv[i], "--views") == 0)
            views = true;
        else if (std::strcmp(argv[i], "--clients") == 0 && i + 1 < argc)
            clients = std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr, "usage: vezod-net-session [--server] [--clients N] [--views]\n");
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
    const int result = Run(clients, views);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}
