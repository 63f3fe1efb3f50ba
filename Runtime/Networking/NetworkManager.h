// The legacy networking's session manager: one peer, at most one session (a
// server that accepts clients, or a client of one server), the player table, the
// engine's join and welcome exchange, and the script events of a session's life.
// Main thread only; the peer's own thread is reached through the peer alone, and
// the ping thread touches only the one ping it runs.
//
// Not here yet: network views and their state messages, the remote procedure calls
// the manager itself defines and their buffer, view-ID batches beyond their
// numbers in the welcome, and the connection tester.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/NatPunchthroughClient.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class MessageIdentifier;
class Ping;
namespace Vezod
{
class GameObject;
}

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
    void SetMinimumAllocatableViewIDs(int count) { m_MinimumAllocatableViewIDs = count; }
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

    PlayerTable* GetPlayerEntry(int playerID);
    PlayerTable* GetPlayerEntry(const RakNet::SystemAddress& address);
    RakNet::SystemAddress GetSystemAddressFromIndex(int playerID) const;
    int GetIndexFromSystemAddress(const RakNet::SystemAddress& address) const;
    int GetValidInitIndex();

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

    RakNet::RakPeerInterface* m_Peer = nullptr;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    bool m_MessageQueueRunning = true;
    float m_LastStateSendTime = -1;
    RakNet::Packet* m_CurrentPacket = nullptr;
    RakNet::BitStream m_BitStream;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<PlayerTable> m_Players;
    std::vector<bool> m_UsedInitIndices;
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
    // The view-ID batches this peer was given or handed out, by number.
    uint32_t m_NextBatch = 0;
    std::vector<uint32_t> m_OwnBatches;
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
