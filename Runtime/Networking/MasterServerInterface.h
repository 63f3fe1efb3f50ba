// The master server client: a running server announces itself on an outside
// master server (one table of hosts per game type there), and players fetch
// the list of announced hosts. Registration, updates and removal travel on the
// network manager's own peer, so that the master server sees the host's game
// address and identity; host-list queries use a peer of this manager's own,
// started on demand. Replies reach scripts as events sent to every game
// object. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "External/RakNet/DS_Table.h"
#include "External/RakNet/LightweightDatabaseClient.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/Objects/GameManager.h"

class NetworkManager;

// One announced host, in the order the script side copies it.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// The master server's messages beside the database's.
enum MasterServerMessage
{
    kMasterServerHostIdentifier = 200,
    kMasterServerRedirect = 201,
    kMasterServerTextMessage = 202
};

// What OnMasterServerEvent reports.
enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4
};

class MasterServerInterface : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr int kDefaultUpdateRate = 10;
    // The longest host list kept from one reply; the rows past it are left
    // out with one log line.
    static constexpr size_t kMaxHostListRows = 10000;
    // The eight cells of the host row, in the order they are sent.
    enum HostRowCell
    {
        kCellNat,
        kCellGameName,
        kCellConnectedPlayers,
        kCellPlayerLimit,
        kCellPasswordProtected,
        kCellIPAddress,
        kCellPort,
        kCellComment,
        kHostRowCellCount
    };
    // Each host address in the row's address data: a dotted text padded with NULs.
    static constexpr size_t kAddressSlotSize = 16;

    MasterServerInterface(MemLabelId label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void MainThreadCleanup() override;
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void SendHostUpdate();
    void QueryHostList(const std::string& gameType);
    void QueryHostList() { QueryHostList(m_GameType); }
    std::vector<HostData> PollHostList() const { return m_HostList; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    // The network manager's disconnect: the query peer stops.
    void Disconnect();
    void ResetHostState();
    void ResolveMasterServerAddress();
    // True when the row was rebuilt from the current values.
    bool PopulateUpdate();

    // A packet from the master server, on the game's peer or the query peer.
    void ProcessPacket(RakNet::Packet& packet);
    // A host-list reply's table (the bytes after the message ID) into the host
    // list, as message 78 does.
    void ReadHostList(const unsigned char* data, unsigned length);

    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    RakNet::SystemAddress& GetMasterServerAddressForScripts() { return m_MasterServerAddress; }
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int rate) { m_UpdateRate = rate; }
    bool GetDedicatedServer() const { return m_IsDedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_IsDedicatedServer = dedicated; }
    int GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsConnecting() const { return m_Connecting; }
    bool IsQueryPending() const { return m_PendingQuery; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    const RakNet::DatabaseCellUpdate* GetHostRow() const { return m_HostRow; }
    RakNet::RakPeerInterface* GetQueryPeer() { return m_QueryPeer; }
    // Seconds since the epoch, whole, as registration and queries time their
    // repeats; tests put a clock of their own here.
    void SetClockForTesting(std::function<double()> clock) { m_Clock = std::move(clock); }

private:
    bool CheckServerConnection();
    void ServerConnect();
    void ClientConnect();
    void ProcessHostList(RakNet::Packet& packet);
    void ProcessRedirect(RakNet::Packet& packet);
    void ProcessTextMessage(RakNet::Packet& packet);
    void SendUpdateRow(bool withIdentifier);
    void ShutdownQueryPeer(unsigned blockMS);
    double Now() const;
    // The address resolved when unset; false when it stays unset (no host
    // name), logged once until it changes.
    bool HaveMasterServerAddress();

    RakNet::RakPeerInterface* m_QueryPeer = nullptr;
    RakNet::LightweightDatabaseClient m_QueryDatabase;
    RakNet::LightweightDatabaseClient* m_RegistrationDatabase = nullptr;
    bool m_Connecting = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_HostIdentifier = -1;
    bool m_Registered = false;
    double m_LastHostUpdateTime = 0;
    double m_LastQueryTime = 0;
    RakNet::SystemAddress m_MasterServerAddress;
    bool m_UnresolvedLogged = false;
    uint8_t m_Version[RakNet::kDatabaseProtocolVersionSize] = {2, 0, 0};
    int m_UpdateRate = kDefaultUpdateRate;
    bool m_IsDedicatedServer = false;
    RakNet::DatabaseCellUpdate m_HostRow[kHostRowCellCount];
    std::function<double()> m_Clock;
};

MasterServerInterface* GetMasterServerInterfacePtr();
MasterServerInterface& GetMasterServerInterface();
