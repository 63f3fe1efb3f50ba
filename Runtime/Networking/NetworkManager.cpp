/*
 * Runs one network peer as the server or a client of a multiplayer session, reached directly, by
 * NAT punch-through or through a relay proxy. NetworkUpdate drives it: it takes packets from the
 * peer, hands them to ProcessPacket, which picks a handler by message ID, and then sends view
 * state. Handlers read the packet in m_CurrentPacket and build replies in the shared m_BitStream,
 * so neither may be relied on after the handler. A server has its role once InitializeServer
 * succeeds, but a client gets its role and player ID only when MsgClientInit accepts a welcome.
 * Disconnect returns the session fields to their unconnected values, and scripts learn of outcomes
 * through broadcast messages.
 */
#include "Runtime/Networking/NetworkManager.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/NetworkViewRPC.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/VezodGUIDTransfer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NetworkManager, kObjectClassFlagsNone)

void RegisterClass_NetworkManager()
{
    RegisterInitializeClassCallback(kNetworkManagerClassID, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr);
}

// A static object, so the class is registered during static initialization without an explicit
// call.
static CoreClassRegistration s_NetworkManagerRegistration(kNetworkManagerClassID, RegisterClass_NetworkManager);

namespace
{
using namespace RakNet;

// Default ports. The helper addresses start as host 0 with one of these ports, and the host part
// is filled in when an address is resolved or set.
constexpr uint16_t kFacilitatorPort = 50005;
constexpr uint16_t kProxyPort = 10746;
constexpr uint16_t kConnTesterPort = 10737;
// The map of prefabs is hidden in the editor's inspector (its flag 1).
constexpr TransferMetaFlags kHiddenSetting = static_cast<TransferMetaFlags>(1);
// Passed to each Connect of the peer: 12 tries 500 ms apart, so a host that never answers is given
// up after about 6 seconds.
constexpr unsigned kConnectAttempts = 12;
constexpr unsigned kConnectInterval = 500;
// In seconds, and compared with a difference of whole seconds in NetworkUpdate.
constexpr double kPingConnectTimeout = 6;
// The data type code scripts receive a legacy networking event's int under.
constexpr int kNetworkEventDataType = 100000;

// minimumLevel belongs to the message and level is the manager's m_DebugLevel. At level 0 only
// messages of minimum 0 (errors and warnings) pass, level 1 adds NetworkInfo, and level 2 adds
// NetworkLog. The caller starts and ends the argument list.
void Print(int minimumLevel, int level, int mode, const Object* context, const char* format, va_list arguments)
{
    if (level < minimumLevel)
        return;
    const std::string text = VFormat(format, arguments);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// Every live manager, so that each hears of the script methods marked for remote
// calls; and those names, for managers made later.
std::vector<NetworkManager*>& LiveManagers()
{
    // A function-local static is built on first use, so a registration that runs during static
    // initialization finds a constructed list.
    static std::vector<NetworkManager*> managers;
    return managers;
}
std::vector<std::string>& ScriptRPCNames()
{
    // Kept for the life of the process. RegisterScriptRPCName filters duplicates, so the
    // constructor replays each name once.
    static std::vector<std::string> names;
    return names;
}

// Includes the port, for log text. Calls to the peer's Connect use ToString(false) instead,
// because they take the port as a separate argument.
std::string AddressText(const SystemAddress& address) { return address.ToString(true); }

// The peer layer's own diagnostics join the engine's log.
void PeerLogLine(const char* line) { DebugStringToFile(line, 0, __FILE__, __LINE__, kLog); }

// Body of the ping thread. The ping arrives with a reference that was taken for the thread, so the
// object outlives a caller that drops its own.
void* PingThreadMain(void* data)
{
    PingImpl(static_cast<Ping*>(data));
    return nullptr;
}
}  // namespace

int GetInternetReachability() { return 2; }

// Goes to everyone through SendMessageToEveryone, not just to objects with a network view. The int
// carries the detail of the event, such as a player ID or the message ID of a failure.
void SendToAllNetworkViews(const MessageIdentifier& message, int value)
{
    MessageData data;
    data.type = kNetworkEventDataType;
    data.data = value;
    SendMessageToEveryone(message, data);
}

void SendToAllNetworkViews(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToEveryone(message, data);
}

// The format is printf-style, so text that came from the network belongs in an argument, as in
// NetworkError("%s", ...), and never in the format itself.
void NetworkManager::NetworkError(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(0, m_DebugLevel, kError, nullptr, format, arguments);
    va_end(arguments);
}

// As above, but the log entry carries the instance ID of the context object; a null context is
// logged as ID 0.
void NetworkManager::NetworkError(const Object* context, const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(0, m_DebugLevel, kError, context, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkWarning(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(0, m_DebugLevel, kError, nullptr, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkWarning(const Object* context, const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(0, m_DebugLevel, kError, context, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkInfo(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(1, m_DebugLevel, kLog, nullptr, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkInfo(const Object* context, const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(1, m_DebugLevel, kLog, context, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkLog(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(2, m_DebugLevel, kLog, nullptr, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkLog(const Object* context, const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Print(2, m_DebugLevel, kLog, context, format, arguments);
    va_end(arguments);
}

// The peer is created before anything else uses it, since Disconnect below works on it. The calls
// are registered once per manager, because they belong to its peer and not to a session.
NetworkManager::NetworkManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    RakNet::SetLogCallback(&PeerLogLine);
    m_PingThread.SetName("VezodNetworkPing");
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    RegisterBuiltinRPCs();
    // Names announced before this manager existed are caught up here. Later ones arrive through
    // LiveManagers, which the manager joins right after, so no name falls between the two.
    for (const std::string& name : ScriptRPCNames())
        RegisterScriptRPC(*this, name.c_str());
    LiveManagers().push_back(this);
    m_Peer->SetOccasionalPing(true);
    // Nothing of this manager's is registered yet: the master server manager
    // (which another peer of the process may be using) is left alone.
    m_Constructing = true;
    // Used here to give the session fields their unconnected values, such as player ID -1, so that
    // construction and the end of a session share one list of resets.
    Disconnect(0, true);
    m_Constructing = false;
    // Goes through the setter so that the punch-through plugin learns the address too.
    SetFacilitatorAddress(SystemAddress(0, kFacilitatorPort));
    m_ConnTesterAddress = SystemAddress(0, kConnTesterPort);
    m_ProxyAddress = SystemAddress(0, kProxyPort);
}

// Leaves the live list first, so that RegisterScriptRPCName can no longer reach a manager that is
// being taken apart.
NetworkManager::~NetworkManager()
{
    std::vector<NetworkManager*>& live = LiveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    m_SyncViews.clear();
    m_NonSyncViews.clear();
    m_AllViews.clear();
    // Normally gone in MainThreadCleanup; an object destroyed without it must
    // still stop the peer's thread and the ping thread, which reach into it.
    StopPingThread();
    // The tester was given a reference to this manager, so it goes while the manager's peer still
    // exists.
    m_ConnTester.reset();
    // The plugin is a member of this object and the peer only points to it, so it is detached
    // before either of them goes away.
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

// Waits for the running ping to end, then drops the waiting ones. Those never reached a thread, so
// the reference PingWrapper took for each is given back here.
void NetworkManager::StopPingThread()
{
    // The running ping holds a reference of its own, which it gives back.
    m_PingThread.WaitForExit(false);
    for (Ping* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}

// Does the teardown on the main thread, ahead of the destructor. m_Peer is set to null so that
// later code, the destructor included, can tell that the peer is gone.
void NetworkManager::MainThreadCleanup()
{
    StopPingThread();
    m_ConnTester.reset();
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    m_Peer = nullptr;
    m_SyncViews.clear();
    m_NonSyncViews.clear();
    m_AllViews.clear();
    Super::MainThreadCleanup();
}

// Makes a script method callable by name on every manager, present and future. The name is stored
// once, but it is registered with the live managers on each call, even if it was known already.
// Null and empty names are ignored.
void NetworkManager::RegisterScriptRPCName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    std::vector<std::string>& names = ScriptRPCNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    // A manager stays in this list between MainThreadCleanup and its destructor, when its peer is
    // null, hence the test.
    for (NetworkManager* manager : LiveManagers())
        if (manager->m_Peer != nullptr)
            RegisterScriptRPC(*manager, name);
}

// The count is stored as well as passed on, because ClearViewIDAllocator hands it to the allocator
// again at each session start and MsgNewConnection uses it to size a welcome.
void NetworkManager::SetMinimumAllocatableViewIDs(int count)
{
    m_MinimumAllocatableViewIDs = count;
    m_ViewIDAllocator.SetMinimumAvailable(count);
}

// Starts the allocator afresh for a session while keeping the configured minimum. A server passes
// itself as player 0 with client -1; a client passes the two IDs from its welcome.
void NetworkManager::ClearViewIDAllocator(int batchSize, int serverPlayer, int clientPlayer)
{
    m_ViewIDAllocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverPlayer, clientPlayer);
}

// Only m_AssetToPrefab is saved, so the reverse map has to be derived again after each load.
void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RebuildPrefabToAsset();
}

// Inverts m_AssetToPrefab. If GUIDs A and B both lead to prefab P and A comes first in the map's
// order, P leads back to A. Call it after every change to the forward map, or lookups by prefab go
// stale.
void NetworkManager::RebuildPrefabToAsset()
{
    m_PrefabToAsset.clear();
    // insert keeps the first GUID met for a prefab.
    for (const NetworkAssetToPrefab::value_type& entry : m_AssetToPrefab)
        m_PrefabToAsset.insert(std::make_pair(entry.second, entry.first));
}

// A caller may pass this manager's own map after editing it. The copy is skipped then, but the
// reverse map is still rebuilt.
void NetworkManager::SetAssetToPrefab(const NetworkAssetToPrefab& map)
{
    if (&map != &m_AssetToPrefab)
        m_AssetToPrefab = map;
    RebuildPrefabToAsset();
}

// Gives the debug level and send rate their defaults. The prefab map and the running session are
// left alone.
void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15;
}

// These names and their order are the saved form of the settings, so changing them affects data
// that was written before.
template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kHiddenSetting);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

double NetworkManager::WallClock() const
{
    // A clock set in m_WallClock replaces the system clock. The start of a ping connect and its
    // timeout check both read the time here, so they agree on the source.
    if (m_WallClock)
        return m_WallClock();
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// Returns 0 once the peer is running and -2 if it could not start. A failed request to the
// facilitator or proxy is only logged and still returns 0, because the server itself is up.
// Without a proxy kServerInitialized is broadcast here; with one it waits for the proxy's answer
// in RelayServerInitReply.
int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Passing false keeps the security layer and the incoming password. Both are set up before the
    // server starts, and InitializeSecurity refuses to run once the peer is active, so resetting
    // them here would lose them.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // Room for the facilitator and the relay proxy besides the clients.
    const SocketDescriptor socket(uint16_t(listenPort), nullptr);
    // For 32 connections the peer gets 34 slots, of which 32 accept incoming clients. A negative
    // count gives 2 slots and no incoming clients.
    const unsigned peers = connections < 0 ? 2u : unsigned(connections) + 2;
    if (m_Peer->Startup(peers, 1, &socket, 1, -99999) != RAKNET_STARTED)
    {
        ErrorString("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    m_Peer->SetMaximumIncomingConnections(connections < 0 ? 0u : unsigned(connections));
    // The server is player 0. MsgNewConnection increments m_LastPlayerID before using it, so the
    // first client becomes player 1.
    m_PlayerID = 0;
    m_LastPlayerID = 0;
    // Disconnect left the mask at 0; all 32 bits set enables every group.
    m_SendingGroupMask = 0xFFFFFFFFu;
    // The server owns batch 0 and hands out IDs 1 to 49 first.
    ClearViewIDAllocator(int(kViewIDBatchSize), 0, -1);
    // Runs after the clear, so this is the allocator's first batch. It is recorded as the server's
    // and then fed to the server's own supply, and clients get later batches.
    m_ViewIDAllocator.FeedAvailableBatchOnServer(uint32_t(m_ViewIDAllocator.AllocateBatch(m_PlayerID)));
    // Set before anything is announced, so that script handlers reached by a broadcast see a
    // running server.
    m_PeerType = kServer;
    NetworkInfo("Running as server. Player ID is 0.");
    // Connect only sends a request. Its outcome arrives later as a packet, in ConnectionAccepted
    // or ConnectionFailure.
    if (m_UseNat && !m_Peer->IsConnected(m_FacilitatorAddress))
    {
        ResolveFacilitatorAddress();
        if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, kConnectAttempts, kConnectInterval))
            ErrorString("Failed to connect to NAT facilitator\n");
    }
    if (!m_UseProxy)
    {
        SendToAllNetworkViews(kServerInitialized, m_PlayerID);
        return 0;
    }
    // The proxy's acceptance leads ConnectionAccepted to ask it for a relay port, and only the
    // reply to that tells scripts that the server is ready.
    ResolveProxyAddress();
    if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()), 0, kConnectAttempts,
                         kConnectInterval))
        ErrorString(Format("Failed to connect to proxy server at %s.", AddressText(m_ProxyAddress).c_str()).c_str());
    return 0;
}

// The flag and the attached plugin change together. The early return keeps the plugin from being
// attached twice or detached when it is not attached.
void NetworkManager::SetUseNat(bool useNat)
{
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    if (useNat)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

void NetworkManager::SetFacilitatorAddress(const SystemAddress& address)
{
    m_FacilitatorAddress = address;
    // Punch-through arrangements count from the facilitator in use only.
    m_NatPunchthrough.SetFacilitator(address);
}

// Returns a reference to the member, which changes with the next set or resolve; copy it to keep
// the present value.
const SystemAddress& NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveFacilitatorAddress();
    return m_FacilitatorAddress;
}

// The address is resolved in place, past the setter, so the plugin has to be told of the result
// separately.
void NetworkManager::ResolveFacilitatorAddress()
{
    ResolveAddress(m_FacilitatorAddress, GetNetworkEndpointHostName(kNatFacilitatorEndpoint),
                   "Cannot resolve NAT facilitator address, you must be connected to the internet before using it or set the address to something accessible to you.");
    m_NatPunchthrough.SetFacilitator(m_FacilitatorAddress);
}

void NetworkManager::ResolveProxyAddress()
{
    ResolveAddress(m_ProxyAddress, GetNetworkEndpointHostName(kRelayProxyEndpoint),
                   "Cannot resolve proxy address, you must be connected to the internet before using it or set the address to something accessible to you.");
}

// Connects by GUID in stages. Only the request to the facilitator is sent here; ConnectionAccepted
// then asks for a punch-through to m_NatTargetGUID, and NatResult connects to the address that
// comes out. A result of 0 therefore means that the request went out, not that the server was
// reached.
int NetworkManager::Connect(const RakNetGUID& server, int listenPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    if (!StartClientPeer(listenPort))
        return -2;
    ResolveFacilitatorAddress();
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, kConnectAttempts, kConnectInterval))
    {
        ErrorString(Format("Failed to connect to NAT facilitator at %s\n", AddressText(m_FacilitatorAddress).c_str()).c_str());
        return -2;
    }
    NetworkInfo("Sent connect request to facilitator at %s\n", AddressText(m_FacilitatorAddress).c_str());
    // Stored after Disconnect, which clears m_ServerPassword. With an empty argument it stays
    // cleared.
    if (!password.empty())
        m_ServerPassword = password;
    // Read when the facilitator's acceptance is handled in NetworkUpdate, so setting it after the
    // request is early enough.
    m_NatTargetGUID = server;
    return 0;
}

bool NetworkManager::RegisterRPC(const char* name, RPCFunction function) { return m_Peer->RegisterAsRemoteProcedureCall(name, std::move(function)); }

// Runs one ping at a time. The reference taken here belongs to the thread or the queue, so the
// caller may release its own at once. Waiting pings are started by NetworkUpdate, and if the
// thread cannot start the reference is given back.
void NetworkManager::PingWrapper(Ping* ping)
{
    if (ping == nullptr)
        return;
    ping->Retain();
    if (m_PingThread.IsRunning())
    {
        m_PingQueue.push_back(ping);
        return;
    }
    // Run joins a body that ended but was never joined before it starts again.
    if (!m_PingThread.Run(&PingThreadMain, ping, 0, -1))
        ping->Release();
}

// Two slots cover what a client connects to: the server, and the facilitator it may have come
// through. The port is cut to 16 bits.
bool NetworkManager::StartClientPeer(int listenPort)
{
    const SocketDescriptor socket(uint16_t(listenPort), nullptr);
    if (m_Peer->Startup(2, 1, &socket, 1, -99999) != RAKNET_STARTED)
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return false;
    }
    return true;
}

// With several hosts, pings each one and connects to the first that answers, in the ID_PONG case
// of ProcessPacket. Returns -4 for an empty list, -2 if the peer cannot start, and otherwise 0
// with the outcome still open. A list of one needs no race and takes the ordinary path.
int NetworkManager::Connect(const std::vector<std::string>& hosts, int remotePort, int listenPort, const std::string& password)
{
    if (hosts.empty())
    {
        ErrorString("Empty host IP list given in Connect\n");
        return -4;
    }
    if (hosts.size() == 1)
        return Connect(hosts[0], remotePort, listenPort, password);
    // Kept now because the pong handler has no other source for the password when it connects.
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& host : hosts)
    {
        if (host.empty())
            continue;
        // The first host that is not empty starts the peer if needed; the others find it active
        // and share it.
        if (!m_Peer->IsActive() && !StartClientPeer(listenPort))
            return -2;
        m_Peer->Ping(host.c_str(), uint16_t(remotePort), false, 0);
        // Each ping restarts the clock, so the timeout counts from the last one sent.
        m_PingConnectPending = true;
        m_PingConnectStart = WallClock();
    }
    return 0;
}

// Ends any earlier session first, resetting security and the incoming password, so the peer starts
// with neither.
int NetworkManager::Connect(const std::string& host, int remotePort, int listenPort, const std::string& password)
{
    Disconnect(200, true);
    if (!StartClientPeer(listenPort))
        return -2;
    return ConnectInternal(host, remotePort, password);
}

// Needs a started peer and does not reset the session, which lets the pong handler call it on the
// peer that sent the pings. Returns -2 when the request to the proxy fails and -3 when the direct
// one does.
int NetworkManager::ConnectInternal(const std::string& host, int remotePort, const std::string& password)
{
    SetUseNat(false);
    if (m_UseProxy)
    {
        ResolveProxyAddress();
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()), 0, kConnectAttempts,
                             kConnectInterval))
        {
            ErrorString(Format("Failed to connect to proxy server at %s\n", AddressText(m_ProxyAddress).c_str()).c_str());
            return -2;
        }
        NetworkInfo("Sent connect request to proxy at %s\n", AddressText(m_ProxyAddress).c_str());
        // The connection goes to the proxy, so the real server's address and password are kept for
        // the join request that ConnectionAccepted sends through it. In the direct case the
        // password goes into the connection request itself.
        m_ServerAddress.SetFromString(host.c_str(), uint16_t(remotePort));
        // remotePort is what counts, whatever SetFromString made of the host text.
        m_ServerAddress.port = uint16_t(remotePort);
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host.c_str(), uint16_t(remotePort), password.data(), int(password.size()), 0, kConnectAttempts, kConnectInterval))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Ends the session and clears what belongs to it. Settings such as NAT and proxy use, the helper
// addresses and the connection limit stay for the next one. It also runs when nothing is
// connected, and then broadcasts nothing.
void NetworkManager::Disconnect(int timeoutMS, bool resetSecurity)
{
    MasterServerInterface* masterServer = m_Constructing ? nullptr : GetMasterServerInterfacePtr();
    if (masterServer != nullptr)
    {
        masterServer->UnregisterHost();
        masterServer->Disconnect();
    }
    // A negative timeout counts as 0.
    m_Peer->Shutdown(timeoutMS < 0 ? 0u : unsigned(timeoutMS), 0, LOW_PRIORITY);
    // Sent before the fields below are cleared, so handlers can still read the player ID, the role
    // and the player table of the session that is ending.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToAllNetworkViews(kDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION);
    if (resetSecurity)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    // NetworkUpdate reads no packets while this is false, so a pause left over from one session
    // would leave the next one deaf.
    m_MessageQueueRunning = true;
    m_SendingGroupMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_LastPlayerID = 0;
    // -1 stands for no player, the same value GetIndexFromSystemAddress returns for an unknown
    // address.
    m_PlayerID = -1;
    m_LastStateSendTime = -1;
    m_PingConnectPending = false;
    m_UsedInitIndices.clear();
    m_RPCBuffer.clear();
    m_RPCBufferBytes = 0;
    // Views outlive the session. Their init state is kept per init index, and since the indices
    // start again from 0, old state would make a new player look as if it had already been sent
    // to.
    for (NetworkViewNode* node = m_AllViews.front(); node != m_AllViews.end(); node = node->GetNext())
        node->GetData()->ClearInitStateAndOwner();
}

// Only asks the peer to close the connection; m_Players is not touched here. An ID without an
// entry is reported instead of being passed on as the unassigned address.
void NetworkManager::CloseConnection(int playerID, bool sendNotice)
{
    const SystemAddress address = GetSystemAddressFromIndex(playerID);
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
    {
        ErrorString("Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(address, sendNotice, 0, LOW_PRIORITY);
}

// Has to come before InitializeServer, which keeps the setting. The client connects that call
// Disconnect with true discard it.
void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
    {
        ErrorString("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity();
}

// An empty password is passed as null with length 0, the same call Disconnect uses to clear it.
void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), int(password.size()));
}

// Acts only when the input manager says the application should quit. Beyond ending the session it
// puts back the settings that Disconnect leaves alone.
void NetworkManager::NetworkOnApplicationQuit()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !input->GetShouldQuit())
        return;
    Disconnect(100, true);
    SetMinimumAllocatableViewIDs(100);
    SetUseNat(false);
    SetFacilitatorAddress(SystemAddress(0, kFacilitatorPort));
    m_ConnTesterAddress = SystemAddress(0, kConnTesterPort);
    m_ConnTester.reset();
    // -1 means no result yet, so the next TestConnection runs a new test.
    m_ConnTestStatus = -1;
    m_MaxConnections = 0;
    m_PingThread.WaitForExit(false);
    m_ProxyAddress = SystemAddress(0, kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// The pointer leads into m_Players. Adding or removing a player can invalidate it, so don't keep
// it across a join, a leave or a broadcast to scripts.
PlayerTable* NetworkManager::GetPlayerEntry(int playerID)
{
    for (PlayerTable& entry : m_Players)
        if (entry.playerIndex == playerID)
            return &entry;
    return nullptr;
}

PlayerTable* NetworkManager::GetPlayerEntry(const SystemAddress& address)
{
    for (PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return &entry;
    return nullptr;
}

// Returns the unassigned address for an unknown ID, which callers test for.
SystemAddress NetworkManager::GetSystemAddressFromIndex(int playerID) const
{
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == playerID)
            return entry.playerAddress;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

// Returns -1 for an unknown address; 0 is a real result, the server's ID.
int NetworkManager::GetIndexFromSystemAddress(const SystemAddress& address) const
{
    for (const PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return entry.playerIndex;
    return -1;
}

// Gives a player the slot under which views keep their per-player state, taking the lowest free
// one. With slots 0, 1 and 2 in use, if the player in slot 1 leaves, the next to join gets slot 1
// and the list stays at three.
int NetworkManager::GetValidInitIndex()
{
    // A reused index starts again from nothing sent, in scope of every view.
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            for (NetworkViewNode* node = m_AllViews.front(); node != m_AllViews.end(); node = node->GetNext())
            {
                node->GetData()->SetInitState(int(i), false);
                node->GetData()->SetScope(int(i), true);
            }
            return int(i);
        }
    // A new slot needs only its scope set, because no player has held it in this session and no
    // view has init state for it.
    m_UsedInitIndices.push_back(true);
    const int index = int(m_UsedInitIndices.size() - 1);
    for (NetworkViewNode* node = m_AllViews.front(); node != m_AllViews.end(); node = node->GetNext())
        node->GetData()->SetScope(index, true);
    return index;
}

// Reliable and ordered on channel 0, so messages sent through here to one address arrive in the
// order they were sent.
bool NetworkManager::SendToAddress(BitStream& stream, const SystemAddress& address)
{
    return m_Peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, address, false);
}

// Needs to be called regularly: the ping timeout, the connection test, the ping queue and all
// incoming packets advance only here. Packets are handled before state is sent, so a player who
// joins in this call is already in the table when the updates go out.
void NetworkManager::NetworkUpdate()
{
    m_CurrentPacket = nullptr;
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    // Calls by name come out as packets and run in the dispatcher, so they wait
    // like every other message while scripts pause the queue.
    Packet* packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    // Whole seconds, as the wall clock's second count.
    if (m_PingConnectPending && std::floor(WallClock()) - std::floor(m_PingConnectStart) >= kPingConnectTimeout)
    {
        // A start at 100.9 counts as 100, so the timeout falls at 106.0, after 5.1 seconds; a
        // start at 100.0 waits the full 6. Clearing the flag also means that a pong handled later
        // no longer starts a connection.
        m_PingConnectPending = false;
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendToAllNetworkViews(kConnectionAttemptFailed, -5);
    }
    if (m_ConnTester != nullptr)
        m_ConnTestStatus = m_ConnTester->Update();
    // Starts at most one waiting ping per call, and only when the previous one has ended.
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        // The queue's reference passes to the worker.
        Ping* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        if (!m_PingThread.Run(&PingThreadMain, next, 0, 2))
            next->Release();
    }
    // While the queue is paused, packets not yet taken stay with the peer and are handled once it
    // resumes.
    while (packet != nullptr)
    {
        // The master server's answers to registration come on this peer.
        if (masterServer != nullptr && packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->ProcessPacket(*packet);
        else
            ProcessPacket(*packet);
        // A handler may have shut the peer down; the packet is the peer's to free
        // either way.
        m_Peer->DeallocatePacket(packet);
        // A handler or a script it reached may have paused the queue.
        packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    }
    m_CurrentPacket = nullptr;
    // A handler may have ended the session above, and a peer that was never started has nobody to
    // update.
    if (!m_Peer->IsActive())
        return;
    SendStateUpdates();
    // Gives other threads, the peer's among them, a chance to run after the updates were queued.
    std::this_thread::yield();
}

// m_CurrentPacket is valid for the length of this call, and most handlers read the sender and data
// from it instead of from arguments. The ID comes from GetDispatchID and not from the first byte,
// because a message may begin with a timestamp prefix.
void NetworkManager::ProcessPacket(Packet& packet)
{
    m_CurrentPacket = &packet;
    const int id = GetDispatchID(packet.data, packet.length);
    switch (id)
    {
    case ID_PING: break;
    case ID_RPC:
    {
        // An empty result means the call was carried out; otherwise it is the text of the error.
        const std::string failure = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(packet.data), int(packet.length), packet.systemAddress);
        if (!failure.empty())
            NetworkError("%s", failure.c_str());
        break;
    }
    case ID_CONNECTION_REQUEST_ACCEPTED: ConnectionAccepted(); break;
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    case ID_NAT_PUNCHTHROUGH_FAILED:
    case ID_NAT_PUNCHTHROUGH_SUCCEEDED: NatResult(id); break;
    case ID_CONNECTION_ATTEMPT_FAILED:
    case ID_ALREADY_CONNECTED:
    case ID_NO_FREE_INCOMING_CONNECTIONS:
    case ID_RSA_PUBLIC_KEY_MISMATCH:
    case ID_CONNECTION_BANNED:
    case ID_INVALID_PASSWORD: ConnectionFailure(id); break;
    // A new connection is not yet a player. The server adds one only when the join request
    // arrives.
    case ID_NEW_INCOMING_CONNECTION:
        // The tester connecting back, from its own address and port exactly:
        // the public address test succeeded.
        if (packet.systemAddress == m_ConnTesterAddress)
        {
            if (m_ConnTester != nullptr)
            {
                m_ConnTestStatus = kPublicAddressReachable;
                m_ConnTester->ReportTestSucceeded();
            }
        }
        else if (IsServer())
            NetworkInfo("New connection established (%s)", AddressText(packet.systemAddress).c_str());
        else
        {
            // A client takes no incoming connections, so this one is closed with a notice to the
            // other side.
            m_Peer->CloseConnection(packet.systemAddress, true, 0, LOW_PRIORITY);
            NetworkError("New incoming connection but not a server.");
        }
        break;
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST: Disconnections(id); break;
    case ID_MODIFIED_PACKET: ErrorString("A packet has been tampered with in transit."); break;
    case ID_PONG:
        LogString(Format("Received pong from %s", AddressText(packet.systemAddress).c_str()).c_str());
        // The first pong wins. The flag is cleared before connecting, so answers from other hosts
        // are only logged.
        if (m_PingConnectPending)
        {
            m_PingConnectPending = false;
            ConnectInternal(packet.systemAddress.ToString(false), packet.systemAddress.port, m_ServerPassword);
        }
        break;
    case ID_PLAYER_WELCOME: MsgClientInit(); break;
    case ID_JOIN_REQUEST:
    {
        // The unassigned address tells MsgNewConnection that the packet's sender is itself the one
        // joining. The stream is moved past the prefix and ID, because the handler expects to
        // start at the request's version.
        BitStream request(packet.data, packet.length);
        request.IgnoreBytes(GetPayloadOffset(packet.data, packet.length));
        MsgNewConnection(UNASSIGNED_SYSTEM_ADDRESS, request);
        break;
    }
    case ID_VIEW_STATE:
    case ID_VIEW_STATE_FULL:
    {
        // The whole message is copied, ID included, since MsgStateUpdate reads from the ID onward.
        // The relayed path hands over its stream at the same point.
        m_BitStream.Reset();
        m_BitStream.Write(reinterpret_cast<const char*>(packet.data), packet.length);
        MsgStateUpdate(packet.systemAddress, m_BitStream);
        break;
    }
    case ID_RPC_BUFFER_REMOVE: MsgRemoveRPCs(); break;
    case ID_RELAYED: Relayed(); break;
    case ID_RELAY_SERVER_INIT: RelayServerInitReply(); break;
    default: NetworkError("Unhandled message %d from %s", packet.length > 0 ? int(packet.data[0]) : -1, AddressText(packet.systemAddress).c_str()); break;
    }
    m_CurrentPacket = nullptr;
}

// What an accepted connection leads to depends on who accepted. The facilitator starts a client's
// punch-through and needs nothing more from a server; the proxy is asked for a relay port by a
// server; in other cases a client sends its join request. The player ID comes only with the
// welcome that answers it.
void NetworkManager::ConnectionAccepted()
{
    const Packet& packet = *m_CurrentPacket;
    const std::string sender = AddressText(packet.systemAddress);
    if (packet.systemAddress == m_FacilitatorAddress && !IsServer() && m_UseNat)
    {
        NetworkInfo("Connected to facilitator at %s\n", sender.c_str());
        NetworkInfo("Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(), AddressText(m_FacilitatorAddress).c_str());
        m_NatPunchthrough.OpenNAT(m_NatTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (packet.systemAddress == m_FacilitatorAddress && IsServer())
    {
        NetworkInfo("Connected to facilitator at %s\n", sender.c_str());
        return;
    }
    if (packet.systemAddress == m_ProxyAddress && m_UseProxy && IsServer())
    {
        // The stream is shared scratch space, so it is reset before each message is built.
        m_BitStream.Reset();
        WriteRelayServerInitRequest(m_BitStream);
        if (!SendToAddress(m_BitStream, m_ProxyAddress))
            ErrorString("Failed to send server init to proxy server.");
        else
            NetworkInfo("Sending init req. to proxy server at %s", AddressText(m_ProxyAddress).c_str());
        return;
    }
    if (packet.systemAddress == m_ProxyAddress && !m_UseProxy && IsServer())
    {
        ErrorString("Connected to proxy server but proxy support not enabled.");
        return;
    }
    m_BitStream.Reset();
    bool sent = false;
    // Here m_ServerAddress still names the real server, which the proxy has to be told.
    // MsgClientInit later replaces it with the proxy's address.
    if (m_UseProxy)
    {
        RelayJoinRequest request;
        request.server = m_ServerAddress;
        request.password = m_ServerPassword;
        request.useNat = m_UseNat;
        WriteRelayJoinRequest(m_BitStream, request);
        sent = SendToAddress(m_BitStream, packet.systemAddress);
        NetworkInfo("Sending init req. to %s, relayed through proxy", AddressText(m_ServerAddress).c_str());
    }
    else
    {
        // Without a proxy, whoever accepted is the server. GetStats and Disconnections later look
        // it up by this address.
        m_ServerAddress = packet.systemAddress;
        WriteJoinRequest(m_BitStream);
        sent = SendToAddress(m_BitStream, m_ServerAddress);
    }
    if (!sent)
        ErrorString("Failed to send client init to server.");
    NetworkInfo("Connected to %s\n", sender.c_str());
}

// Handles the punch-through results, on the side that asked and on the side that was reached. Only
// the asking side has a connect that can fail or go on, so only it broadcasts a failure or
// connects further.
void NetworkManager::NatResult(int id)
{
    const Packet& packet = *m_CurrentPacket;
    const std::string sender = AddressText(packet.systemAddress);
    BitStream stream(packet.data, packet.length);
    // Skips the one-byte message ID.
    stream.IgnoreBits(8);
    switch (id)
    {
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        // Only the facilitator speaks of targets: from anyone else these would
        // fail a connect that is going well.
        if (packet.systemAddress != m_FacilitatorAddress)
        {
            NetworkError("Refused a NAT punch-through answer from %s, which is not the NAT facilitator.", sender.c_str());
            return;
        }
        uint64_t target = 0;
        stream.Read(target);
        if (id == ID_NAT_TARGET_NOT_CONNECTED)
            ErrorString(Format("NAT target %s not connected to NAT facilitator %s\n", RakNetGUID(target).ToString().c_str(), sender.c_str()).c_str());
        else
            ErrorString(Format("Connection to target %s lost\n", RakNetGUID(target).ToString().c_str()).c_str());
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        return;
    }
    case ID_NAT_PUNCHTHROUGH_FAILED:
    {
        bool initiated = false;
        stream.Read(initiated);
        // The side being reached has made no connection attempt of its own, so it logs the failure
        // without telling scripts.
        if (initiated)
        {
            ErrorString(Format("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str()).c_str());
            SendToAllNetworkViews(kConnectionAttemptFailed, id);
        }
        else
            ErrorString(Format("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str()).c_str());
        return;
    }
    default:
    {
        // A packet of the ID alone counts as the side that was reached.
        uint8_t initiated = 0;
        stream.Read(initiated);
        if (initiated == 0)
        {
            NetworkInfo("Successfully accepted NAT punchthrough connection from %s\n", sender.c_str());
            return;
        }
        NetworkInfo("Successfully performed NAT punchthrough to %s\n", sender.c_str());
        // Punch-through only opened the path; the real connection is requested now, with the
        // password kept since Connect. Its acceptance comes from neither facilitator nor proxy, so
        // ConnectionAccepted goes on to send the join request.
        m_ServerAddress = packet.systemAddress;
        if (!m_Peer->Connect(m_ServerAddress.ToString(false).c_str(), m_ServerAddress.port, m_ServerPassword.data(), int(m_ServerPassword.size()), 0, kConnectAttempts,
                             kConnectInterval))
            ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return;
    }
    }
}

// The ID selects the log text, while every case ends in the same broadcast with the ID as its
// value. The sender is not checked, so a refusal by the facilitator or proxy is announced as well.
// A ping timeout is announced with -5 instead.
void NetworkManager::ConnectionFailure(int id)
{
    const std::string sender = AddressText(m_CurrentPacket->systemAddress);
    switch (id)
    {
    case ID_CONNECTION_ATTEMPT_FAILED:
        ErrorString(Format("The connection request to %s failed. Are you sure the server can be connected to?", sender.c_str()).c_str());
        break;
    case ID_ALREADY_CONNECTED:
        NetworkError("Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for "
                     "the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).",
                     sender.c_str());
        break;
    case ID_NO_FREE_INCOMING_CONNECTIONS: ErrorString("The system we attempted to connect to is not accepting new connections."); break;
    case ID_RSA_PUBLIC_KEY_MISMATCH: ErrorString("We preset an RSA public key which does not match what the system we connected to is using."); break;
    case ID_CONNECTION_BANNED: ErrorString("We are banned from the system we attempted to connect to."); break;
    case ID_INVALID_PASSWORD:
        if (m_CurrentPacket->systemAddress == m_ProxyAddress)
            ErrorString("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            ErrorString("The remote system is using a password and has refused our connection because we did not set the correct password.");
        break;
    default: break;
    }
    SendToAllNetworkViews(kConnectionAttemptFailed, id);
}

// The order of the tests matters. Helper connections (replaced addresses, the tester, the
// facilitator, the proxy) are sorted out first, so that what remains is a player on a server or
// the server on a client.
void NetworkManager::Disconnections(int id)
{
    const SystemAddress& from = m_CurrentPacket->systemAddress;
    // SwapFacilitatorID closes the old facilitator connection itself, so its end is expected and
    // must not look like a lost player.
    if (IsServer() && (from == m_OldMasterServerAddress || from == m_OldFacilitatorAddress))
        return;
    if (from == m_ConnTesterAddress)
        return;
    if (IsServer() && from == m_FacilitatorAddress)
    {
        // Clients using NAT reach this server through the facilitator, so the connection is
        // requested again at once.
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, kConnectAttempts, kConnectInterval))
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
            ErrorString(Format("Failed to reconnect to NAT facilitator at %s\n", AddressText(m_FacilitatorAddress).c_str()).c_str());
        return;
    }
    // A proxied client has no other link to its server, so for it the loss is announced as losing
    // the server.
    if (m_UseProxy && from == m_ProxyAddress)
    {
        NetworkLog("Lost connection to proxy server at %s", AddressText(from).c_str());
        if (!IsServer())
            SendToAllNetworkViews(kDisconnectedFromServer, id);
        return;
    }
    if (IsServer())
    {
        // Logged before the handler runs, because the player ID can be looked up only while the
        // entry is still in the table.
        NetworkInfo("A client has disconnected from this server. Player ID %d, IP %s", GetIndexFromSystemAddress(from), AddressText(from).c_str());
        MsgClientDidDisconnect(from);
        return;
    }
    // A client in session stays connected to the facilitator it came through; that
    // connection ending leaves the session with the server as it is (taking it for
    // the server's loss would empty the table of a client still connected).
    if (IsClient() && from == m_FacilitatorAddress && from != m_ServerAddress)
    {
        NetworkInfo("Lost connection to NAT facilitator at %s; the session goes on.", AddressText(from).c_str());
        return;
    }
    LogString("The server has disconnected from the client. Most likely the server has shut down.");
    ClientConnectionDisconnected(id);
}

// Broadcasts first, so handlers still see a client with its player table. Unlike Disconnect it
// leaves the peer running and the other session fields as they are until the next Disconnect.
void NetworkManager::ClientConnectionDisconnected(int reason)
{
    SendToAllNetworkViews(kDisconnectedFromServer, reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

// Turns a join request into a player. The steps are ordered: table entry, welcome, buffered calls,
// and then the broadcast to scripts. relayedClient is the unassigned address for a direct join;
// request must stand at the version number.
void NetworkManager::MsgNewConnection(const SystemAddress& relayedClient, BitStream& request)
{
    if (!IsServer())
    {
        NetworkError("Unhandled message %d from %s", int(m_CurrentPacket->data[0]), AddressText(m_CurrentPacket->systemAddress).c_str());
        return;
    }
    const bool relayed = relayedClient != UNASSIGNED_SYSTEM_ADDRESS;
    const SystemAddress playerAddress = relayed ? relayedClient : m_CurrentPacket->systemAddress;
    // A peer joins once: a second entry for one address would make every
    // broadcast reach it twice.
    if (GetPlayerEntry(playerAddress) != nullptr)
    {
        ErrorString(Format("Refused a second join request from %s, which has joined already.", AddressText(playerAddress).c_str()).c_str());
        return;
    }
    int32_t version = 0;
    ReadJoinRequest(request, version);
    NetworkLog("Network protocol version %d connected", version);
    // Player IDs are not reused within a session: after players 1 and 2 have joined and 2 has
    // left, the next is 3. The init index, by contrast, is recycled.
    const int playerID = ++m_LastPlayerID;
    PlayerTable entry;
    entry.playerIndex = playerID;
    entry.initIndex = GetValidInitIndex();
    entry.guid = m_CurrentPacket->guid.ToString();
    entry.playerAddress = playerAddress;
    entry.relayed = relayed;
    m_BitStream.Reset();
    // A relayed welcome starts with a header naming the client, so that the proxy knows where to
    // forward it. It has to be written before the welcome, since both share one stream.
    if (relayed)
    {
        NetworkInfo("Registering new proxied client %s", AddressText(playerAddress).c_str());
        m_BitStream.Write(uint8_t(ID_RELAY_TO_CLIENT));
        WriteSystemAddress(m_BitStream, playerAddress);
    }
    m_Players.push_back(entry);
    PlayerWelcome welcome;
    welcome.serverPlayerID = m_PlayerID;
    welcome.newPlayerID = playerID;
    welcome.batchSize = uint32_t(m_ViewIDAllocator.GetBatchSize());
    const uint32_t count = WelcomeBatchCount(m_MinimumAllocatableViewIDs, welcome.batchSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each batch is recorded as this player's. A negative result means that no batch could be
        // given, and the welcome then goes out with those obtained so far.
        const int64_t batch = m_ViewIDAllocator.AllocateBatch(playerID);
        if (batch < 0)
            break;
        welcome.batches.push_back(uint32_t(batch));
    }
    WritePlayerWelcome(m_BitStream, welcome);
    NetworkLog("Allocated %d batches of size %d for player %d", int(welcome.batches.size()), int(welcome.batchSize), playerID);
    // Goes to the packet's sender, which is the proxy for a relayed client and the client itself
    // otherwise.
    if (SendToAddress(m_BitStream, m_CurrentPacket->systemAddress))
        NetworkInfo("Sent initalization to player %d", playerID);
    else
        ErrorString("Failed to send initialization message to new client");
    // Follows the welcome, because the client takes its player ID and view ID batches from there.
    SendRPCBuffer(entry);
    SendToAllNetworkViews(kPlayerConnected, playerID);
}

// Makes this peer a client. All checks come before the first change, so a refused welcome leaves
// the peer disconnected with its old state.
void NetworkManager::MsgClientInit()
{
    // Only a joining client takes a welcome: on a server it would turn the server
    // into a client of whoever sent it, and a second one on a client would add a
    // second server entry.
    if (m_PeerType != kDisconnected)
    {
        NetworkError("Refused a welcome from %s: this peer is a %s already.", AddressText(m_CurrentPacket->systemAddress).c_str(), IsServer() ? "server" : "client");
        return;
    }
    // A welcome with a timestamp prefix is read after it, not from inside it.
    BitStream stream(m_CurrentPacket->data, m_CurrentPacket->length);
    stream.IgnoreBytes(GetPayloadOffset(m_CurrentPacket->data, m_CurrentPacket->length));
    PlayerWelcome welcome;
    if (!ReadPlayerWelcome(stream, welcome))
    {
        NetworkError("Refused a welcome from %s that no server sends (batch size 0, or more batches than it holds).",
                     AddressText(m_CurrentPacket->systemAddress).c_str());
        return;
    }
    m_PlayerID = welcome.newPlayerID;
    // The server's batch size is used, because both sides must divide the view IDs into batches in
    // the same way.
    ClearViewIDAllocator(int(welcome.batchSize), welcome.serverPlayerID, m_PlayerID);
    // A batch that is refused is logged and skipped, and the join goes on with the others.
    for (uint32_t batch : welcome.batches)
        if (!m_ViewIDAllocator.FeedAvailableBatchOnClient(batch))
            NetworkError("Refused view ID batch %u of the welcome: its IDs pass the largest allocated view ID.", batch);
    // On a client the table holds this one entry: the server is its only known peer.
    PlayerTable server;
    server.playerIndex = welcome.serverPlayerID;
    server.initIndex = 0;
    server.playerAddress = m_CurrentPacket->systemAddress;
    // The server's identity, for scripts that ask for their server's GUID.
    server.guid = m_CurrentPacket->guid.ToString();
    m_Players.push_back(server);
    // Set once the table and allocator are filled and before the broadcast, so handlers find a
    // complete session.
    m_PeerType = kClient;
    m_SendingGroupMask = 0xFFFFFFFFu;
    // From here on the server is reached at the proxy's address, and lookups by m_ServerAddress
    // must match the connection that really exists.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToAllNetworkViews(kConnectedToServer);
    NetworkInfo("Set player ID to %d\n", m_PlayerID);
}

// Takes a player out of the table after telling scripts. The entry is marked and stays in place
// during the broadcast, so handlers can still ask for the leaving player's address or GUID.
void NetworkManager::MsgClientDidDisconnect(const SystemAddress& address)
{
    const int playerID = GetIndexFromSystemAddress(address);
    if (playerID == -1)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    GetPlayerEntry(address)->isDisconnected = true;
    SendToAllNetworkViews(kPlayerDisconnected, playerID);
    // Searches again instead of keeping the earlier pointer, because the script handlers that just
    // ran may have changed the table.
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (it->playerAddress != address)
            continue;
        // Frees the slot for GetValidInitIndex, which clears the views' old state when it hands
        // the slot out again.
        if (it->initIndex >= 0 && size_t(it->initIndex) < m_UsedInitIndices.size())
            m_UsedInitIndices[size_t(it->initIndex)] = false;
        m_Players.erase(it);
        // An address occurs once in the table, and the iterator is no longer valid after the
        // erase.
        break;
    }
}

// Unpacks a message that the proxy forwards for a client and runs the usual handler with that
// client's address as the sender. The layout is one byte of ID, six bytes of address, then the
// inner message beginning with its own ID.
void NetworkManager::Relayed()
{
    // Only the configured relay proxy relays: from anyone else the message would
    // let a stranger speak for any address.
    if (!m_UseProxy || m_CurrentPacket->systemAddress != m_ProxyAddress)
    {
        NetworkError("Refused a relayed message from %s, which is not the relay proxy.", AddressText(m_CurrentPacket->systemAddress).c_str());
        return;
    }
    int inner = 0;
    BitStream stream(m_CurrentPacket->data, m_CurrentPacket->length);
    stream.IgnoreBits(8);
    SystemAddress relayedSender;
    // Both reads must succeed before the switch. A packet that holds the ID and address has at
    // least 7 bytes, so the length minus 7 used for calls cannot go negative.
    if (!GetRelayedInnerID(m_CurrentPacket->data, m_CurrentPacket->length, inner) || !ReadSystemAddress(stream, relayedSender))
    {
        NetworkError("Refused a relayed message from %s too short to hold a message.", AddressText(m_CurrentPacket->systemAddress).c_str());
        return;
    }
    switch (inner)
    {
    case ID_VIEW_STATE:
    case ID_VIEW_STATE_FULL:
        NetworkLog("State update from client %s, through proxy", AddressText(relayedSender).c_str());
        // The stream has passed the outer ID and address and stands at the inner ID, where
        // MsgStateUpdate begins reading.
        MsgStateUpdate(relayedSender, stream);
        break;
    case ID_JOIN_REQUEST:
    {
        // After the inner ID comes the proxy's own version, and only then the client's request.
        // Both have to be consumed before the stream is passed on.
        stream.IgnoreBits(8);
        int32_t proxyVersion = 0;
        stream.Read(proxyVersion);
        NetworkLog("Proxy version %d", proxyVersion);
        MsgNewConnection(relayedSender, stream);
        break;
    }
    case ID_DISCONNECTION_NOTIFICATION:
        // Only this one client is gone; the proxy's connection and its other clients remain. The
        // log line comes before the removal so that the ID can still be found.
        NetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s", GetIndexFromSystemAddress(relayedSender),
                    AddressText(relayedSender).c_str());
        MsgClientDidDisconnect(relayedSender);
        break;
    // In a 20-byte packet, for example, the call takes up the last 13 bytes.
    case ID_RPC:
    {
        // The call starts after the ID and the relayed sender's address.
        const std::string failure = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(m_CurrentPacket->data) + 7, int(m_CurrentPacket->length) - 7, relayedSender);
        if (!failure.empty())
            NetworkError("Error receiving proxy RPC: %s", failure.c_str());
        break;
    }
    default: NetworkError("Unhandled relayed message %d from %s", inner, AddressText(relayedSender).c_str()); break;
    }
}

// The proxy's answer to a server's request for a relay port. It sends the kServerInitialized that
// InitializeServer held back: -1 if no port was free, -2 if the relay is ready, where a server
// without a proxy reports its player ID 0.
void NetworkManager::RelayServerInitReply()
{
    if (!m_UseProxy || m_CurrentPacket->systemAddress != m_ProxyAddress)
    {
        NetworkError("Refused a relay reply from %s, which is not the relay proxy.", AddressText(m_CurrentPacket->systemAddress).c_str());
        return;
    }
    BitStream stream(m_CurrentPacket->data, m_CurrentPacket->length);
    stream.IgnoreBytes(GetPayloadOffset(m_CurrentPacket->data, m_CurrentPacket->length));
    // The word struct is needed because this method has the same name and hides the type.
    struct RelayServerInitReply reply;
    ReadRelayServerInitReply(stream, reply);
    NetworkLog("Proxy version %d", reply.version);
    if (reply.port == 0)
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAllNetworkViews(kServerInitialized, -1);
        return;
    }
    // Stored before the broadcast, so that a handler can pass the -2 it receives to GetPort and
    // get the relay port.
    m_RelayPort = reply.port;
    NetworkLog("Successfully initialized relay service from proxy server. Using port %u.", unsigned(reply.port));
    SendToAllNetworkViews(kServerInitialized, -2);
}

// -1 closes the door behind those now in the table: with three players the limit becomes 3.
void NetworkManager::SetMaxConnections(int count)
{
    if (count == -1)
        count = int(m_Players.size());
    // The peer is given only the low 16 bits, so the usable range is 0 to 65535.
    m_Peer->SetMaximumIncomingConnections(unsigned(count) & 0xFFFF);
    m_MaxConnections = count;
}

std::string NetworkManager::GetIncomingPassword() const { return m_Peer->GetIncomingPassword(); }

// Empty while the peer is not running; GetPort returns 0 in that case.
std::string NetworkManager::GetIPAddress() const { return m_Peer->IsActive() ? m_Peer->GetInternalID().ToString(false) : std::string(); }

int NetworkManager::GetPort() const { return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0; }

std::string NetworkManager::GetExternalIP() const { return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).ToString(false); }

int NetworkManager::GetExternalPort() const { return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).port; }

std::string NetworkManager::GetGUID() const { return m_Peer->GetMyGUID().ToString(); }

// On a server that uses a proxy, -2 means the relay and gives the proxy's address. Other IDs are
// looked up in the table, and an unknown one gives an empty string.
std::string NetworkManager::GetIPAddress(int playerID) const
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == playerID)
            return entry.playerAddress.ToString(false);
    return std::string();
}

// For -2 this is the port the proxy assigned to this server, not the port on which the proxy
// itself is contacted. An unknown ID gives 0.
int NetworkManager::GetPort(int playerID) const
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_RelayPort;
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == playerID)
            return entry.playerAddress.port;
    return 0;
}

// Players' GUIDs were stored as text when they joined, so only the proxy's has to be asked of the
// peer. An unknown ID gives "0".
std::string NetworkManager::GetGUID(int playerID) const
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == playerID)
            return entry.guid;
    return "0";
}

// No length is passed, so the caller's array must have room for one int per entry of m_Players. On
// a client that is just the server's ID.
void NetworkManager::GetConnections(int* playerIDs) const
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        playerIDs[i] = m_Players[i].playerIndex;
}

int NetworkManager::GetLastPing(int playerID) const { return m_Peer->GetLastPing(GetSystemAddressFromIndex(playerID)); }

int NetworkManager::GetAveragePing(int playerID) const { return m_Peer->GetLastPing(GetSystemAddressFromIndex(playerID)); }

// position is a place in m_Players, not a player ID: once players 1 and 2 have left, position 0
// may be player 3. A client ignores it and reports on its server. The result is empty when there
// is no session, the position is out of range or the peer has no statistics.
std::string NetworkManager::GetStats(int position) const
{
    ConnectionStatistics statistics;
    char text[8000];
    if (IsClient())
    {
        if (!m_Peer->GetStatistics(m_ServerAddress, statistics))
            return std::string();
        StatisticsToString(statistics, text, sizeof(text), 1);
        return text;
    }
    if (!IsServer() || position < 0 || size_t(position) >= m_Players.size() || !m_Peer->GetStatistics(m_Players[size_t(position)].playerAddress, statistics))
        return std::string();
    StatisticsToString(statistics, text, sizeof(text), 1);
    return Format("Player %d\n", position) + text;
}

NetworkManager* GetNetworkManagerPtr() { return GetManagerOfClassFromContext<NetworkManager>(ManagerContext::kNetworkManager); }

// Only for callers that know the manager exists, since the pointer is dereferenced without a
// check.
NetworkManager& GetNetworkManager() { return *GetNetworkManagerPtr(); }

// Also discards the last result, so the next TestConnection runs against the new address instead
// of returning what was found with the old one.
void NetworkManager::SetConnTesterAddress(const SystemAddress& address)
{
    m_ConnTesterAddress = address;
    if (m_ConnTester == nullptr)
        m_ConnTester.reset(new ConnectionTester(m_ConnTesterAddress, *this));
    m_ConnTester->SetAddress(m_ConnTesterAddress);
    m_ConnTestStatus = -1;
}

// Returns the stored status unless there is none (-1) or forceTest is set. RunTest gives only the
// first status; NetworkUpdate then keeps it current, so callers ask repeatedly until the test has
// finished.
int NetworkManager::TestConnection(bool natTest, bool forceTest)
{
    if (m_ConnTestStatus != -1 && !forceTest)
        return m_ConnTestStatus;
    if (m_ConnTester == nullptr)
        m_ConnTester.reset(new ConnectionTester(m_ConnTesterAddress, *this));
    m_ConnTestStatus = m_ConnTester->RunTest(natTest);
    // The tester resolves a host name named since; its connection back is
    // known by that address.
    if (m_ConnTesterAddress.binaryAddress == 0)
        m_ConnTesterAddress = m_ConnTester->GetAddress();
    return m_ConnTestStatus;
}

// Moves to another facilitator and keeps the peer running. A new connection is requested only if
// the old one was up; otherwise the address is just replaced for later use.
void NetworkManager::SwapFacilitatorID(const SystemAddress& address)
{
    // Whether a connection (neither in progress nor closing) was there before
    // the swap, asked before the close starts closing it.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress, false, false);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, LOW_PRIORITY);
    // Saved before the setter overwrites it, so that a server's Disconnections can recognise the
    // old facilitator's closing and ignore it.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    SetFacilitatorAddress(address);
    if (wasConnected)
    {
        const std::string host = m_FacilitatorAddress.ToString(false);
        if (!m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, kConnectAttempts, kConnectInterval))
            ErrorString("Internal problem connecting to new facilitator address");
    }
}
