// The scripting API of the legacy networking as scripts meet it, in C#
// compiled by mcs running in Mono: the settings and addresses of Network and
// MasterServer with their stored bits, pings after DestroyPing, the view ID's
// text, a destroyed prefab, a bit stream without its packer and the bit
// stream's bool and char rules between two peers, connections refused at
// once, and a host list that scripts register, poll, read field by field and
// connect through, against the master server of Tools/NetServers.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Networking/InterfaceListFixture.h"
#include "Tests/Networking/NetworkSessionFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NetServers/MasterServer.h"

namespace
{
using Clock = std::chrono::steady_clock;

MonoObject* String(const std::string& text) { return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str())); }
}  // namespace

class NetworkBindings : public NetworkSession
{
protected:
    void SetUp() override
    {
        NetworkSession::SetUp();
        m_Masters.push_back(NewMaster());
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Masters.back());
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        NetworkSession::TearDown();
        for (MasterServerInterface* master : m_Masters)
            DestroySingleObject(master);
        m_Masters.clear();
    }
    static MasterServerInterface* NewMaster()
    {
        return static_cast<MasterServerInterface*>(Object::Produce(kMasterServerInterfaceClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    // A static method of a probe class, its result as text (exceptions fail the test).
    static std::string Case(const char* className, const char* method, std::vector<void*> args = {})
    {
        MonoClass* klass = BindingsScriptManager().GetMonoClassWithAssemblyName(className, "NetworkProbes", "Assembly-CSharp.dll");
        EXPECT_NE(klass, nullptr) << className;
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, int(args.size())) : nullptr;
        EXPECT_NE(target, nullptr) << method;
        if (target == nullptr)
            return "<no method>";
        MonoObject* thrown = nullptr;
        MonoObject* result = mono_runtime_invoke(target, nullptr, args.data(), &thrown);
        EXPECT_EQ(thrown, nullptr) << method << ": " << DescribeException(thrown);
        return Text(result);
    }
    static std::string Binding(const char* method, std::vector<void*> args = {}) { return Case("BindingCases", method, std::move(args)); }

    std::vector<MasterServerInterface*> m_Masters;
};

TEST_F(NetworkBindings, ScriptsReadBackWhatTheCallsStore)
{
    AddPeer();
    LogCapture log;
    struct Expect
    {
        const char* method;
        const char* expected;
    } cases[] = {
        // The low 16 bits of a port are stored.
        {"ProxyPort", "4464 10746"},
        {"AddressTexts", "10.1.2.3|50006 50006, 10.1.2.4 10738, 10.1.2.5 10747; 10.1.2.5, 10.1.2.4 10739"},
        {"ProxyPassword", "relay-secret True"},
        {"UnassignedViewID", "AllocatedID: 0 True True"},
        // The pointer is tested: -1 and the empty text once it is gone.
        {"DestroyedPing", "127.0.0.1 False -1 ''"},
        {"DestroyedPrefab", "NullReferenceException NullReferenceException"},
        {"MasterServerSettings", "0, 127.0.0.1 23470, 3 True"},
        {"EmptyHostList", "0 True"},
        {"StreamWithoutPacker", "CHECK_PTR CHECK_PTR"},
        {"Settings", "200 30 Informational True"},
        {"Disconnected", "Disconnected False False 0 -1"},
    };
    for (const Expect& c : cases)
        EXPECT_EQ(Binding(c.method), c.expected) << c.method;
    // The proxy password is for the proxy alone.
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(entry.message.find("relay-secret"), std::string::npos) << entry.message;
    EXPECT_EQ(log.Console().find("relay-secret"), std::string::npos);
}

TEST_F(NetworkBindings, SessionCallsRefusedAtOnceGiveTheirCodes)
{
    NetworkManager& server = StartServer();
    AddPeer();
    LogCapture log;
    int taken = server.GetPort();
    EXPECT_EQ(Binding("BadConnects", {&taken}), "EmptyAddressList ConnectRefused PeerStartFailed");
    EXPECT_EQ(log.Errors(), (std::vector<std::string> {"Empty host IP list given in Connect",
                                                       "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.",
                                                       "Failed to initialize network interface. Is the listen port already in use?"}));
}

TEST_F(NetworkBindings, TheBitStreamsBoolAndCharRulesHoldBetweenPeers)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = Join(server);
    const NetworkViewID id(0, 7, NetworkViewID::kSceneID);
    NetworkView& written = View(server, "written", id);
    NetworkView& read = View(client, "read", id);
    MonoBehaviour& writer = AddScript(server, written.GetGameObject(), "EdgeState");
    MonoBehaviour& reader = AddScript(client, read.GetGameObject(), "EdgeState");
    written.SetObserved(&writer);
    read.SetObserved(&reader);
    ASSERT_TRUE(PumpUntil([&] { return Case("EdgeState", "Seen", {writer.GetInstance()}) != "" && Case("EdgeState", "Seen", {reader.GetInstance()}) != ""; }));
    // A bool of 5 is written as true and leaves 1; a char's low byte alone
    // travels, and reading keeps the high byte.
    EXPECT_EQ(Case("EdgeState", "Seen", {writer.GetInstance()}), "wrote, five now 1, letter now 0141");
    EXPECT_EQ(Case("EdgeState", "Seen", {reader.GetInstance()}), "read 1, into U+0100 gives 0141, into U+0000 gives 0041");
}

TEST_F(NetworkBindings, ScriptsRegisterPollAndJoinAHost)
{
    // A machine of loopback alone: the host has no address to list, and the
    // master server lists it under the address it registered from.
    ScopedInterfaceList interfaces({{"lo", kUp | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0"}});
    LogCapture log;
    MasterServer tool(0);
    ASSERT_TRUE(tool.Valid());
    NetworkManager& server = StartServer(4);
    MasterServerInterface& serverMaster = *m_Masters.back();
    NetworkManager& client = AddPeer();
    m_Masters.push_back(NewMaster());
    MasterServerInterface& clientMaster = *m_Masters.back();
    const std::string address = "127.0.0.1:" + std::to_string(tool.Port());
    // Each peer's frame finds its own managers in both slots.
    const auto use = [&](NetworkManager& peer) {
        Use(peer);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, &peer == &server ? &serverMaster : &clientMaster);
    };
    const auto pump = [&](const std::function<bool()>& condition) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;
            for (NetworkManager* peer : {&server, &client})
            {
                use(*peer);
                peer->NetworkUpdate();
                (peer == &server ? serverMaster : clientMaster).NetworkUpdate();
            }
            tool.Poll();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    };
    use(server);
    EXPECT_EQ(Case("ScriptedHost", "Register", {String(address)}), "127.0.0.1:" + std::to_string(tool.Port()));
    ASSERT_TRUE(pump([&] { return serverMaster.GetHostIdentifier() != -1; }));
    EXPECT_EQ(log.Errors(), std::vector<std::string> {"Could not retrieve internal IP address. Host registration failed."});
    use(client);
    Case("ScriptedHost", "Request", {String(address)});
    ASSERT_TRUE(pump([&] { return !clientMaster.GetHostList().empty(); }));
    use(client);
    EXPECT_EQ(Binding("HostList"), "1 hosts, new objects True; DemoRace Cube arena 1/5 at 127.0.0.1:" + std::to_string(server.GetPort()) +
                                       " nat False password False 'first come' " + server.GetGUID());
    EXPECT_EQ(Binding("ConnectToHost"), "NoError");
    ASSERT_TRUE(pump([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    use(client);
    EXPECT_EQ(Binding("Session"), "Client player 1 connections 1 [0 127.0.0.1 True True ping True] self True time True");
    use(server);
    EXPECT_EQ(Binding("Session"), "Server player 0 connections 1 [1 127.0.0.1 True True ping True] self True time True");
}
