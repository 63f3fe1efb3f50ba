// The legacy networking's session manager: one peer, at most one session (a
// server that accepts clients, or a client of one server), the player table, the
// engine's join and welcome exchange, the registry of network views with their
// view-ID batches and state messages, the routing and buffering of remote
// procedure calls with their groups, network instantiation and destruction, and
// the script events of a session's life. Main thread only; the peer's own thread
// is reached through the peer alone, and the ping thread touches only the one
// ping it runs.
//
// Network views, their packers and the script side of remote procedure calls
// live in NetworkView.h, NetworkViewPackers.h and NetworkViewRPC.h; this class's
// routing, view and instantiation parts are in NetworkManagerRPC.cpp,
// NetworkManagerViews.cpp and NetworkInstantiate.cpp.
//
// Not here yet: the connection tester.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/NatPunchthroughClient.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class MessageIdentifier;
class NetworkView;
class Ping;
class Transform;
namespace Vezod
{
class GameObject;
}

typedef ListNode<NetworkView> NetworkViewNode;
typedef List<NetworkViewNode> NetworkViewList;

// The target bits of a call's mode (bits 0 and 1) and its buffered bit.
enum RPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCSpecificTarget = 3,
    kRPCTargetMask = 3,
    kRPCBuffered = 4
};

// A call kept on the server for the players who join later.
struct BufferedRPC
{
    std::string name;
    // All-zero for calls without a view (network instantiation).
    NetworkViewID viewID;
    // 0 for the server's own calls, -1 when the sender was not in the table.
    int sender = 0;
    uint32_t group = 0;
    // The call's argument bits, rounded up to whole bytes.
    std::unique_ptr<RakNet::BitStream> stream;
};

// Asset GUIDs in the order of their four words.
struct VezodGUIDLess
{
    bool operator()(const VezodGUID& a, const VezodGUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};
typedef std::map<VezodGUID, PPtr<Vezod::GameObject>, VezodGUIDLess> NetworkAssetToPrefab;
typedef std::map<PPtr<Vezod::GameObject>, VezodGUID> NetworkPrefabToAsset;

struct PlayerTable
{
    int playerIndex = -1;
    int initIndex = 0;
    RakNet::SystemAddress playerAddress;
    uint32_t mayReceiveGroups = 0xFFFFFFFFu;
    uint32_t maySendGroups = 0xFFFFFFFFu;
    bool isDisconnected = false;
    bool relayed = false;
    std::string guid;
};

class NetworkManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2
    };

    NetworkManager(MemLabelId label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Session operations: 0 when handed to the peer, -2 when the peer (or the relay
    // proxy's connection) could not start, -3 when the connect call was refused,
    // -4 for an empty address list. Outcomes arrive later as script events.
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::vector<std::string>& hosts, int remotePort, int listenPort, const std::string& password);
    int Connect(const std::string& host, int remotePort, int listenPort, const std::string& password);
    // Through the NAT facilitator to the server of that GUID: 0 or -2.
    int Connect(const RakNet::RakNetGUID& server, int listenPort, const std::string& password);
    void Disconnect(int timeoutMS, bool resetSecurity = true);
    void CloseConnection(int playerID, bool sendNotice);
    void InitializeSecurity();
    void SetIncomingPassword(const std::string& password);

    // Queries.
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetConnectionCount() const { return int(m_Players.size()); }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int count);
    bool GetUseNat() const { return m_UseNat; }
    // Attaches or detaches the punch-through plug-in with the setting.
    void SetUseNat(bool useNat);
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    // Stored in the allocator as well, which asks for batches below it.
    void SetMinimumAllocatableViewIDs(int count);
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    std::string GetIncomingPassword() const;
    bool IsPasswordProtected() const { return !GetIncomingPassword().empty(); }
    // This peer's own address (unassigned before the peer starts).
    RakNet::SystemAddress GetPlayerAddress() const { return m_Peer->GetInternalID(); }
    std::string GetIPAddress() const;
    int GetPort() const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    std::string GetGUID() const;
    std::string GetIPAddress(int playerID) const;
    int GetPort(int playerID) const;
    std::string GetGUID(int playerID) const;
    void GetConnections(int* playerIDs) const;
    const std::vector<PlayerTable>& GetPlayerAddresses() const { return m_Players; }
    int GetLastPing(int playerID) const;
    int GetAveragePing(int playerID) const;
    std::string GetStats(int position) const;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    // The connection tester's address; its disconnection notices are ignored.
    void SetConnTesterAddress(const RakNet::SystemAddress& address) { m_ConnTesterAddress = address; }

    PlayerTable* GetPlayerEntry(int playerID);
    PlayerTable* GetPlayerEntry(const RakNet::SystemAddress& address);
    RakNet::SystemAddress GetSystemAddressFromIndex(int playerID) const;
    int GetIndexFromSystemAddress(const RakNet::SystemAddress& address) const;
    int GetValidInitIndex();
    // How long every view's per-player bit sets are: one bit per init index ever
    // handed out in the session.
    size_t GetInitIndexCount() const { return m_UsedInitIndices.size(); }

    // --- Network views (NetworkManagerViews.cpp) ---
    // Each unlinks the node from its list and appends it to the named one.
    void AddNetworkView(NetworkViewNode& node);
    void AddNonSyncNetworkView(NetworkViewNode& node);
    void AddAllNetworkView(NetworkViewNode& node);
    // Synchronised views first, then the others; null, with an error logged,
    // for an ID no enabled view has.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    // The same without the log line (lookups that expect to miss).
    NetworkView* FindNetworkView(const NetworkViewID& id);
    static NetworkViewID NetworkViewToViewID(const NetworkView* view);
    NetworkViewList& GetSyncViews() { return m_SyncViews; }
    NetworkViewList& GetNonSyncViews() { return m_NonSyncViews; }
    NetworkViewList& GetAllViews() { return m_AllViews; }

    // View IDs: a new allocated ID (batches are asked for or taken first when
    // running low; the zero ID when none is free), scene IDs above the highest
    // in use, and the owners of IDs.
    NetworkViewID AllocateViewID();
    NetworkViewID AllocateSceneViewID();
    NetworkViewID ValidateSceneViewID(NetworkView* view, const NetworkViewID& id);
    // An ID of no batch (owner -1) is nobody's, also before this peer has a
    // player ID of its own (which is -1 as well until it joins).
    bool WasViewIdAllocatedByMe(const NetworkViewID& id) const { return m_PlayerID != -1 && m_ViewIDAllocator.FindOwner(id) == m_PlayerID; }
    bool WasViewIdAllocatedByPlayer(const NetworkViewID& id, int playerID) const { return m_ViewIDAllocator.FindOwner(id) == playerID; }
    int GetNetworkViewIDOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }
    // Scene IDs of views loaded after this get the prefix.
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    // The realtime of the last state send (-1 before the first of a session).
    double GetLastStateSendTime() const { return m_LastStateSendTime; }

    // --- Remote procedure calls and groups (NetworkManagerRPC.cpp) ---
    // Group n stands for n modulo 32 everywhere.
    bool MaySend(uint32_t group) const { return (m_SendingGroupMask & GroupBit(group)) != 0; }
    bool MaySendToPlayer(const RakNet::SystemAddress& address, uint32_t group);
    bool MayReceiveFromPlayer(const RakNet::SystemAddress& address, uint32_t group);
    void SetSendingGroupEnabled(uint32_t group, bool enabled);
    void SetSendingGroupEnabled(int playerID, uint32_t group, bool enabled);
    void SetReceivingGroupEnabled(int playerID, uint32_t group, bool enabled);
    static uint32_t GroupBit(uint32_t group) { return 1u << (group % 32); }

    void PerformRPC(const std::string& name, int mode, RakNet::BitStream& stream, const NetworkViewID& viewID, uint32_t group);
    void BroadcastRPC(const std::string& name, const RakNet::BitStream* stream, int priority, const RakNet::SystemAddress& except, const uint64_t* timestamp,
                      uint32_t group);
    void PerformRPCSpecificTarget(const std::string& name, const PlayerTable& target, RakNet::BitStream& stream, uint32_t group);
    void PeformRPCRelayAll(const std::string& name, int mode, const NetworkViewID& viewID, uint32_t group, uint64_t timestamp, const RakNet::SystemAddress& sender,
                           RakNet::BitStream& stream);
    void PerformRPCRelaySpecific(const std::string& name, RakNet::BitStream& stream, int playerID);
    void AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group, const RakNet::BitStream& stream);
    void SendRPCBuffer(const PlayerTable& player);
    // Player -1: any; the zero view ID: any; mask: the groups. A client asks the
    // server instead.
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::list<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // How many calls the buffer keeps, and how many bytes of arguments in all.
    static constexpr size_t kMaxBufferedRPCs = 10000;
    static constexpr size_t kMaxBufferedRPCBytes = 64u * 1024 * 1024;
    // How many view-ID batches one client may hold.
    static constexpr int kMaxBatchesPerClient = 4096;

    // Destroys the view's game object here and on the other peers.
    void DestroyDelayed(const NetworkViewID& viewID);
    // Every object whose view ID the player allocated.
    void DestroyPlayerObjects(int playerID);

    // --- Network instantiation (NetworkInstantiate.cpp) ---
    // The prefab as a game object or one of its components; the local clone (of
    // the same kind) or null.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, uint32_t group);
    Object* NetworkInstantiateImpl(RakNet::BitStream& stream, const RakNet::SystemAddress& sender, uint64_t timestamp);

    // The NAT facilitator (an outside server; its host is a setting with no
    // default). With resolve, an address still unset is resolved first.
    const RakNet::SystemAddress& GetFacilitatorAddress(bool resolve);
    void SetFacilitatorAddress(const RakNet::SystemAddress& address);
    void ResolveFacilitatorAddress();
    void ResolveProxyAddress();
    // A previous master server whose disconnection a server no longer heeds.
    void SetOldMasterServerAddress(const RakNet::SystemAddress& address) { m_OldMasterServerAddress = address; }

    // The relay proxy (an outside server; its host is a setting with no default).
    void SetProxyAddress(const RakNet::SystemAddress& address) { m_ProxyAddress = address; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }

    // A function scripts' remote procedure calls or the engine call by name.
    bool RegisterRPC(const char* name, RakNet::RPCFunction function);
    // The peer's clock in milliseconds.
    uint64_t GetTimestamp() const { return RakNet::GetTime(); }

    // Prefabs that network instantiation may make, by asset GUID; for a prefab
    // listed under several GUIDs the first GUID in the map's order stands for it.
    void SetAssetToPrefab(const NetworkAssetToPrefab& map);
    const NetworkAssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    const NetworkPrefabToAsset& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // A script's ping: retained, then run on the ping thread at once or, while
    // another runs, queued for a later frame's update (one at a time, in order).
    void PingWrapper(Ping* ping);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    bool IsPingRunning() const { return m_PingThread.IsRunning(); }

    RakNet::RakPeerInterface* GetPeer() { return m_Peer; }
    // The packet being dispatched, handled as the frame update does (tests and the
    // dispatcher's fuzzer feed packets here directly).
    void ProcessPacket(RakNet::Packet& packet);
    // The wall clock, in seconds, the address-list connect times out against.
    void SetWallClockForTesting(std::function<double()> clock) { m_WallClock = std::move(clock); }

    void NetworkError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void NetworkWarning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void NetworkInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void NetworkLog(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The same, naming the object the line is about.
    void NetworkError(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkWarning(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkInfo(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    // Every live manager hears of the names of script methods marked for remote
    // calls as the scripting host finds them (several managers live in one
    // process when peers share it).
    static void RegisterScriptRPCName(const char* name);

private:
    int ConnectInternal(const std::string& host, int remotePort, const std::string& password);
    bool StartClientPeer(int listenPort);
    bool SendToAddress(RakNet::BitStream& stream, const RakNet::SystemAddress& address);
    void MsgNewConnection(const RakNet::SystemAddress& relayedClient, RakNet::BitStream& request);
    void MsgClientInit();
    void MsgClientDidDisconnect(const RakNet::SystemAddress& address);
    void ClientConnectionDisconnected(int reason);
    void ConnectionFailure(int id);
    void Disconnections(int id);
    void Relayed();
    void RelayServerInitReply();
    void ConnectionAccepted();
    void NatResult(int id);
    void RebuildPrefabToAsset();
    void StopPingThread();
    double WallClock() const;
    void RegisterBuiltinRPCs();
    void ClearViewIDAllocator(int batchSize, int serverPlayer, int clientPlayer);
    void MsgStateUpdate(const RakNet::SystemAddress& sender, RakNet::BitStream& stream);
    void MsgRemoveRPCs();
    void SendStateUpdates();
    bool SendRPCTo(const std::string& name, const RakNet::BitStream* stream, int priority, const RakNet::SystemAddress& target, const uint64_t* timestamp,
                   unsigned char proxyType, const RakNet::SystemAddress& proxyTarget);
    void RPCRequestViewIDBatch(RakNet::RPCParameters* parameters);
    void RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters);
    void RPCNetworkDestroy(RakNet::RPCParameters* parameters);
    void RPCNetworkInstantiate(RakNet::RPCParameters* parameters);
    bool IsFromServer(const RakNet::SystemAddress& sender) const;

    RakNet::RakPeerInterface* m_Peer = nullptr;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    bool m_MessageQueueRunning = true;
    double m_LastStateSendTime = -1;
    RakNet::Packet* m_CurrentPacket = nullptr;
    RakNet::BitStream m_BitStream;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<PlayerTable> m_Players;
    std::vector<bool> m_UsedInitIndices;
    NetworkViewIDAllocator m_ViewIDAllocator;
    NetworkViewList m_SyncViews;
    NetworkViewList m_NonSyncViews;
    NetworkViewList m_AllViews;
    std::list<BufferedRPC> m_RPCBuffer;
    size_t m_RPCBufferBytes = 0;
    uint32_t m_SendingGroupMask = 0;
    int m_LevelPrefix = 0;
    bool m_UseNat = false;
    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::RakNetGUID m_NatTargetGUID;
    RakNet::SystemAddress m_FacilitatorAddress;
    RakNet::SystemAddress m_OldFacilitatorAddress;
    RakNet::SystemAddress m_OldMasterServerAddress;
    RakNet::SystemAddress m_ConnTesterAddress;
    Thread m_PingThread;
    std::deque<Ping*> m_PingQueue;
    bool m_PingConnectPending = false;
    double m_PingConnectStart = 0;
    int m_MaxConnections = 0;
    RakNet::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    std::function<double()> m_WallClock;

    int m_DebugLevel = 0;
    float m_Sendrate = 15;
    NetworkAssetToPrefab m_AssetToPrefab;
    NetworkPrefabToAsset m_PrefabToAsset;
};

NetworkManager* GetNetworkManagerPtr();
// Always 2: reachable through a local area network.
int GetInternetReachability();
NetworkManager& GetNetworkManager();

// A legacy networking event to every active game object, with one int (message
// data of type code 100000, which scripts receive as their argument) or none.
void SendToAllNetworkViews(const MessageIdentifier& message, int value);
void SendToAllNetworkViews(const MessageIdentifier& message);
