/*
 * Holds two separate conversations with the master server: host registration through the network
 * manager's peer and m_RegistrationDatabase, and host list queries through m_QueryPeer and
 * m_QueryDatabase. Both connect asynchronously, so RegisterHost and QueryHostList store their
 * arguments, start a connect and leave m_Connecting or m_PendingQuery set; ProcessPacket repeats
 * the call once the connection is accepted. NetworkUpdate has to run regularly, as it resends
 * changed host data, stops an idle query peer and takes that peer's packets. Registration and
 * queries share m_GameType and m_MasterServerAddress, so a change made by one is seen by the
 * other.
 */
#include "Runtime/Networking/MasterServerInterface.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <limits>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/TableSerializer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MasterServerInterface, kObjectClassFlagsNone)

void RegisterClass_MasterServerInterface()
{
    RegisterInitializeClassCallback(kMasterServerInterfaceClassID, &MasterServerInterface::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_MasterServerInterfaceRegistration(kMasterServerInterfaceClassID, RegisterClass_MasterServerInterface);

namespace
{
using namespace RakNet;
using DataStructures::Table;

// Twelve attempts 500 ms apart: an unanswered connect fails after about 6 seconds.
constexpr unsigned kMasterConnectAttempts = 12;
constexpr unsigned kMasterConnectInterval = 500;
// A registration repeated sooner than this is dropped.
constexpr double kRegistrationInterval = 2;
// The query peer stops this long after the last query while no host is registered.
constexpr double kQueryPeerIdle = 20;
// The cells of a host-list row: the master server's own four, then the host's.
enum ReplyCell
{
    // The host's own cells follow the order of kHostRowColumns, shifted by four: the port is entry
    // 6 there and cell 10 here. The GUID comes after them and is not part of the row this code
    // sends.
    kReplyNat = 4,
    kReplyGameName = 5,
    kReplyConnectedPlayers = 6,
    kReplyPlayerLimit = 7,
    kReplyPasswordProtected = 8,
    kReplyIPAddress = 9,
    kReplyPort = 10,
    kReplyComment = 11,
    kReplyGUID = 12,
    kReplyCellCount = 13
};

const char* const kUnresolvedMasterServer =
    "Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.";
const char* const kMalformedHostList = "Received malformed data in the host list from the master server\n";

struct RowColumn
{
    const char* name;
    Table::ColumnType type;
};
// The index in this table is the index in m_HostRow: the constructor and PopulateUpdate copy names
// and types by position, so the order here must agree with the kCell constants.
const RowColumn kHostRowColumns[MasterServerInterface::kHostRowCellCount] = {
    {"NAT", Table::NUMERIC},   {"Game name", Table::STRING},   {"Connected players", Table::NUMERIC}, {"Player limit", Table::NUMERIC},
    {"Password protected", Table::NUMERIC}, {"IP address", Table::BINARY}, {"Port", Table::NUMERIC}, {"Comment", Table::STRING}};

// The legacy networking's level-filtered log lines, at the network manager's level.
void NetworkLine(int minimumLevel, int mode, const char* format, ...) __attribute__((format(printf, 3, 4)));
void NetworkLine(int minimumLevel, int mode, const char* format, ...)
{
    // Without a manager the level counts as 0, so errors (minimum 0) still appear while info (1)
    // and log lines (2) are dropped.
    NetworkManager* manager = GetNetworkManagerPtr();
    if ((manager != nullptr ? manager->GetDebugLevel() : 0) < minimumLevel)
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = VFormat(format, arguments);
    va_end(arguments);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, mode);
}
#define MasterServerError(...) NetworkLine(0, kError, __VA_ARGS__)
#define MasterServerInfo(...) NetworkLine(1, kLog, __VA_ARGS__)
#define MasterServerLog(...) NetworkLine(2, kLog, __VA_ARGS__)

// A number from the network as an int: truncated, NaN as 0 and the rest
// clamped to the int range (a cast of either would be undefined).
int TruncatedInt(double value)
{
    // NaN has to be caught first, since it fails both comparisons below and would reach the cast.
    // Otherwise 7.9 gives 7 and 1e12 gives 2147483647.
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(value);
}

// Looks at the cell's empty flag, not at the text's length, so a text of no characters passes when
// its cell is marked as filled.
bool HoldsText(const Table::Cell& cell, Table::ColumnType type) { return type == Table::STRING && !cell.isEmpty; }

// The type is compared as well as the value, because the cells the constructor prepares do not all
// have their final types yet.
bool NumberEquals(const DatabaseCellUpdate& cell, double value) { return !cell.cellValue.isEmpty && cell.columnType == Table::NUMERIC && cell.cellValue.i == value; }

bool TextEquals(const DatabaseCellUpdate& cell, const std::string& text) { return !cell.cellValue.isEmpty && cell.columnType == Table::STRING && cell.cellValue.c == text; }

std::string MasterAddressText(const SystemAddress& address) { return address.ToString(true); }
}  // namespace

MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_QueryPeer = RakNetworkFactory::GetRakPeerInterface();
    m_RegistrationDatabase = new LightweightDatabaseClient();
    // A binary address of 0 stands for "not resolved yet" and makes HaveMasterServerAddress look
    // the host name up on first use.
    m_MasterServerAddress = SystemAddress(0, kDefaultPort);
    for (int i = 0; i < kHostRowCellCount; ++i)
    {
        m_HostRow[i].columnName = kHostRowColumns[i].name;
        // Game name and comment start as numbers here, so TextEquals fails for them and the first
        // PopulateUpdate with a manager always fills the row and reports a change.
        m_HostRow[i].columnType = i == kCellIPAddress ? Table::BINARY : Table::NUMERIC;
        if (i == kCellIPAddress)
            m_HostRow[i].cellValue.Set("", 0);
        else
            m_HostRow[i].cellValue.Set(0.0);
    }
}

MasterServerInterface::~MasterServerInterface()
{
    // Normally gone in MainThreadCleanup; the query peer's thread must stop either way.
    RakNetworkFactory::DestroyRakPeerInterface(m_QueryPeer);
    m_QueryPeer = nullptr;
    delete m_RegistrationDatabase;
    m_RegistrationDatabase = nullptr;
}

void MasterServerInterface::MainThreadCleanup()
{
    // The query database is a member of this object, so it is taken off the peer before the peer
    // is destroyed.
    if (m_QueryPeer != nullptr)
        m_QueryPeer->DetachPlugin(&m_QueryDatabase);
    RakNetworkFactory::DestroyRakPeerInterface(m_QueryPeer);
    // The null pointer marks the cleanup as done: NetworkUpdate and ShutdownQueryPeer do nothing
    // from here on.
    m_QueryPeer = nullptr;
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

double MasterServerInterface::Now() const { return std::floor(m_Clock ? m_Clock() : double(std::time(nullptr))); }

bool MasterServerInterface::HaveMasterServerAddress()
{
    // An address once known is kept and not looked up again until something resets it to 0.
    if (m_MasterServerAddress.binaryAddress != 0)
        return true;
    if (!m_UnresolvedLogged)
        ResolveAddress(m_MasterServerAddress, GetNetworkEndpointHostName(kMasterServerEndpoint), kUnresolvedMasterServer);
    else
    {
        // Said once already: a host name set since is still taken up.
        const std::string ip = DNSLookup(GetNetworkEndpointHostName(kMasterServerEndpoint));
        // The lookup is parsed into a copy, so a text that is no address leaves the stored one
        // alone, and only the binary part is taken over, not the port.
        SystemAddress resolved = m_MasterServerAddress;
        if (!ip.empty() && resolved.SetBinaryAddress(ip.c_str()))
            m_MasterServerAddress.binaryAddress = resolved.binaryAddress;
    }
    m_UnresolvedLogged = m_MasterServerAddress.binaryAddress == 0;
    return !m_UnresolvedLogged;
}

void MasterServerInterface::ResolveMasterServerAddress() { HaveMasterServerAddress(); }

void MasterServerInterface::ResetHostState()
{
    // Clearing m_Connecting lets RegisterHost act again, and clearing m_Registered stops the
    // periodic updates. The stored names and the identifier stay.
    m_Connecting = false;
    m_Registered = false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    // A connect is under way, and its acceptance repeats the registration with the texts stored by
    // the earlier call; the arguments of this one are dropped.
    if (m_Connecting)
        return;
    const double now = Now();
    // With the last update at 100, a call at 101 is dropped (100 > 99) and one at 102 goes through
    // (100 > 100 is false).
    if (m_LastHostUpdateTime > now - kRegistrationInterval)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendToAllNetworkViews(kMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToAllNetworkViews(kMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToAllNetworkViews(kMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection is checked: if a connect has to come first, ProcessPacket
    // registers again from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer()->AttachPlugin(m_RegistrationDatabase);
    // Leaving here keeps m_LastHostUpdateTime as it was, so the repeat after the connection is
    // accepted is not dropped for following this call too soon.
    if (!CheckServerConnection())
        return;
    // The result is ignored on purpose of the call: a registration sends the row even when nothing
    // in it changed, unlike SendHostUpdate.
    PopulateUpdate();
    m_LastHostUpdateTime = now;
    SendUpdateRow(false);
    const bool nat = m_HostRow[kCellNat].cellValue.i != 0;
    MasterServerLog("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"", nat ? "" : "non-",
                    m_GameName.c_str(), TruncatedInt(m_HostRow[kCellConnectedPlayers].cellValue.i), TruncatedInt(m_HostRow[kCellPlayerLimit].cellValue.i),
                    m_HostRow[kCellPasswordProtected].cellValue.i != 0 ? "password protected" : "not password protected", m_Comment.c_str());
    // Set when the row is sent, not when the master server answers; the identifier arrives later
    // in ProcessPacket. From now on NetworkUpdate sends periodic updates.
    m_Registered = true;
}

bool MasterServerInterface::CheckServerConnection()
{
    // True only when the registration can be sent right now. False may mean that a connect has
    // just been started, so callers stop and leave the rest to ProcessPacket.
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    // No master server named: nothing is contacted, and the registration
    // fails as a refused connect would.
    if (!HaveMasterServerAddress())
    {
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -5);
        return false;
    }
    RakPeerInterface* peer = manager->GetPeer();
    // The two false arguments leave out connections still being set up or closed, which could not
    // carry the row yet.
    if (peer->IsActive() && peer->IsConnected(m_MasterServerAddress, false, false))
        return true;
    ServerConnect();
    return false;
}

void MasterServerInterface::ServerConnect()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    const std::string host = m_MasterServerAddress.ToString(false);
    // A true result only means the attempt has begun; whether it succeeds is learned from a later
    // packet.
    const bool started = manager->GetPeer()->Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0, 0, kMasterConnectAttempts, kMasterConnectInterval);
    if (!started)
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -5);
    }
    MasterServerInfo("Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterServerAddress.port));
    // Only a connect under way waits for its answer: a refused one would
    // otherwise hold every later registration back for good.
    m_Connecting = started;
}

bool MasterServerInterface::PopulateUpdate()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    LocalIPList ips;
    const int count = GetIPs(ips);
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // Each address gets a slot of fixed size, zero-filled, so address i starts at i *
    // kAddressSlotSize. ReadHostList cuts the cell up by the same slot size.
    std::string addresses(size_t(count) * kAddressSlotSize, '\0');
    for (int i = 0; i < count; ++i)
        std::memcpy(&addresses[size_t(i) * kAddressSlotSize], ips[i], kAddressSlotSize);
    // Unless the server is dedicated, the machine hosting it counts as a player too: 3 connections
    // of at most 8 are announced as 4 of 9, on a dedicated server as 3 of 8.
    const int extra = m_IsDedicatedServer ? 0 : 1;
    const double nat = manager->GetUseNat() ? 1 : 0;
    const double players = manager->GetConnectionCount() + extra;
    const double limit = manager->GetMaxConnections() + extra;
    const double password = manager->IsPasswordProtected() ? 1 : 0;
    const double port = manager->GetPort();
    const DatabaseCellUpdate& ipCell = m_HostRow[kCellIPAddress];
    // The row still holds what was filled in last time, so it doubles as the record to compare
    // with. This has to happen before the cells are cleared below.
    const bool unchanged = TextEquals(m_HostRow[kCellGameName], m_GameName) && NumberEquals(m_HostRow[kCellNat], nat) &&
                           NumberEquals(m_HostRow[kCellConnectedPlayers], players) && NumberEquals(m_HostRow[kCellPlayerLimit], limit) &&
                           NumberEquals(m_HostRow[kCellPasswordProtected], password) && !ipCell.cellValue.isEmpty && ipCell.columnType == Table::BINARY &&
                           ipCell.cellValue.c == addresses && NumberEquals(m_HostRow[kCellPort], port) && TextEquals(m_HostRow[kCellComment], m_Comment);
    if (unchanged)
        return false;
    // Names and types are set again with the values, since the constructor's placeholder types do
    // not fit the text cells.
    for (int i = 0; i < kHostRowCellCount; ++i)
    {
        m_HostRow[i].cellValue.Clear();
        m_HostRow[i].columnName = kHostRowColumns[i].name;
        m_HostRow[i].columnType = kHostRowColumns[i].type;
    }
    m_HostRow[kCellNat].cellValue.Set(nat);
    m_HostRow[kCellGameName].cellValue.Set(m_GameName.c_str());
    m_HostRow[kCellConnectedPlayers].cellValue.Set(players);
    m_HostRow[kCellPlayerLimit].cellValue.Set(limit);
    m_HostRow[kCellPasswordProtected].cellValue.Set(password);
    // The length is passed explicitly because the slots contain zero bytes, at which a plain C
    // string would end.
    m_HostRow[kCellIPAddress].cellValue.Set(addresses.data(), addresses.size());
    m_HostRow[kCellPort].cellValue.Set(port);
    m_HostRow[kCellComment].cellValue.Set(m_Comment.c_str());
    return true;
}

void MasterServerInterface::SendUpdateRow(bool withIdentifier)
{
    // The identifier is meaningful only when withIdentifier is true. Before the master server has
    // assigned one it is -1, which becomes 4294967295 in the cast.
    m_RegistrationDatabase->UpdateRow(m_GameType.c_str(), nullptr, RUM_UPDATE_OR_ADD_ROW, withIdentifier, unsigned(m_HostIdentifier), m_HostRow, kHostRowCellCount,
                                      m_MasterServerAddress, false, m_Version);
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection is checked first because PopulateUpdate overwrites the record of the last
    // row. Filled in without being sent, the change would look already known next time and never
    // go out.
    if (!CheckServerConnection() || !PopulateUpdate())
        return;
    // Moves on only when a row is sent. While nothing changes, the update stays due, so
    // NetworkUpdate compares again on each call and sends the next change at once.
    m_LastHostUpdateTime = Now();
    const bool withIdentifier = m_HostIdentifier != -1;
    SendUpdateRow(withIdentifier);
    if (withIdentifier)
        MasterServerInfo("Sent host update to master server with identifier %d", m_HostIdentifier);
    else
        MasterServerInfo("Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        RakPeerInterface* peer = manager->GetPeer();
        // The removal needs the game type and the identifier, so it comes before both are reset
        // below.
        if (peer != nullptr && peer->IsConnected(m_MasterServerAddress))
            m_RegistrationDatabase->RemoveRow(m_GameType.c_str(), nullptr, unsigned(m_HostIdentifier), m_MasterServerAddress, false);
        if (manager->IsServer() && peer != nullptr)
            peer->DetachPlugin(m_RegistrationDatabase);
    }
    // With -1 a later host update goes out as a new row instead of naming the one removed here.
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken before the checks, so even a call that is dropped or refused puts off the idle
    // shutdown of the query peer.
    m_LastQueryTime = Now();
    // A connect for an earlier query is under way; only that query's game type will be asked for
    // once it is accepted.
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // A copy: the argument may be the stored type itself.
    m_GameType = std::string(gameType);
    if (!HaveMasterServerAddress())
    {
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -3);
        return;
    }
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        // No columns, filters or row identifiers are named, so the whole table of the game type is
        // requested. The answer comes as ID_DATABASE_QUERY_REPLY; m_PendingQuery is not set, as it
        // stands for a missing connection, not a missing reply.
        m_QueryDatabase.QueryTable(m_GameType.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, m_MasterServerAddress, false, m_Version);
        return;
    }
    ClientConnect();
}

void MasterServerInterface::ClientConnect()
{
    if (!HaveMasterServerAddress())
        return;
    if (!m_QueryPeer->IsActive())
    {
        const SocketDescriptor socket(0, nullptr);
        // One connection is enough, since this peer talks to the master server alone. The socket's
        // port 0 lets the system choose a free one.
        if (m_QueryPeer->Startup(1, 30, &socket, 1, -99999) != RAKNET_STARTED)
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -2);
    }
    m_QueryPeer->AttachPlugin(&m_QueryDatabase);
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!m_QueryPeer->Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0, 0, kMasterConnectAttempts, kMasterConnectInterval))
    {
        // A full peer is told apart from other refusals: it is only logged, while the others also
        // notify the scripts with -3.
        if (m_QueryPeer->IsActive() && m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -3);
        }
        // Nothing is under way: a later query must not wait for it.
        return;
    }
    // Set only once a connect has begun. ProcessPacket clears it on acceptance and then sends the
    // stored query.
    m_PendingQuery = true;
}

void MasterServerInterface::Disconnect()
{
    ShutdownQueryPeer(200);
    m_QueryPeer->DetachPlugin(&m_QueryDatabase);
}

void MasterServerInterface::ShutdownQueryPeer(unsigned blockMS)
{
    // Blocks for at most blockMS so that the disconnect notices can still go out. The connecting,
    // pending and registered flags are left to the caller.
    if (m_QueryPeer != nullptr)
        m_QueryPeer->Shutdown(blockMS, 0, LOW_PRIORITY);
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    const double now = Now();
    // A rate of 0 turns periodic updates off. The comparison is strict and in whole seconds: at a
    // rate of 60, a row sent at 100 is due again at 161. While m_Connecting is set no update is
    // tried, as it would start a second connect.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdateTime > double(m_UpdateRate) && m_GameName.size() >= 2 && !m_Connecting)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // After a query at 100 the peer is stopped at 121 at the earliest, and not while a host is
    // registered or connecting.
    if (!m_Registered && !m_Connecting && m_LastQueryTime + kQueryPeerIdle < now)
        ShutdownQueryPeer(50);
    while (Packet* packet = m_QueryPeer->Receive())
    {
        // The query peer speaks to the master server alone; anyone else who
        // reaches its port (out-of-band datagrams) is not heard.
        if (packet->systemAddress == m_MasterServerAddress)
            ProcessPacket(*packet);
        else
            MasterServerLog("Ignored a message from %s on the master server connection", MasterAddressText(packet->systemAddress).c_str());
        // Packets belong to the peer that delivered them and go back to it whether they were
        // handled or ignored.
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    ShutdownQueryPeer(100);
    m_HostList.clear();
    // Returns the address to its unresolved state, so the next use looks the host name up again;
    // with m_UnresolvedLogged cleared below, a failure is logged anew.
    m_MasterServerAddress = SystemAddress(0, kDefaultPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Connecting = false;
    m_PendingQuery = false;
    m_Registered = false;
    m_HostIdentifier = -1;
    m_UpdateRate = kDefaultUpdateRate;
    m_IsDedicatedServer = false;
    m_UnresolvedLogged = false;
}

void MasterServerInterface::ProcessPacket(Packet& packet)
{
    // Past this check the type byte exists, and the packet.length - 1 used by the handlers cannot
    // wrap around.
    if (packet.length == 0)
        return;
    const std::string sender = MasterAddressText(packet.systemAddress);
    NetworkManager* manager = GetNetworkManagerPtr();
    const int id = packet.data[0];
    switch (id)
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        MasterServerInfo("Connected to master server at %s", sender.c_str());
        if (m_Connecting)
        {
            // The flag must be cleared first, or RegisterHost would return at once. Copies are
            // passed because RegisterHost assigns to the very members the arguments would refer
            // to.
            m_Connecting = false;
            RegisterHost(std::string(m_GameType), std::string(m_GameName), std::string(m_Comment));
        }
        if (m_PendingQuery)
        {
            // Cleared before the call for the same reason: QueryHostList drops a query while one
            // is pending.
            m_PendingQuery = false;
            QueryHostList(std::string(m_GameType));
        }
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        ErrorString(Format("Failed to connect to master server at %s", sender.c_str()).c_str());
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, ID_CONNECTION_ATTEMPT_FAILED);
        m_Connecting = false;
        m_Registered = false;
        break;
    case ID_ALREADY_CONNECTED:
        MasterServerError("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, ID_ALREADY_CONNECTED);
        m_PendingQuery = false;
        break;
    case ID_DISCONNECTION_NOTIFICATION:
        MasterServerInfo("Disconnected from master server");
        SendToAllNetworkViews(kDisconnectedFromMasterServer, ID_DISCONNECTION_NOTIFICATION);
        m_PendingQuery = false;
        break;
    case ID_CONNECTION_LOST:
        if (manager != nullptr && manager->IsServer())
        {
            MasterServerInfo("Lost connection to master server, reconnecting and resending host info");
            // With the connection gone, SendHostUpdate starts a new connect and sends nothing
            // itself. When that is accepted, m_Connecting makes ProcessPacket register again from
            // the stored texts.
            m_Connecting = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            SendToAllNetworkViews(kDisconnectedFromMasterServer, ID_CONNECTION_LOST);
            m_PendingQuery = false;
        }
        break;
    case ID_CONNECTION_BANNED:
        ErrorString("Temporarily banned from the master server");
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, ID_CONNECTION_BANNED);
        break;
    case ID_DATABASE_QUERY_REPLY: ProcessHostList(packet); break;
    case ID_DATABASE_UNKNOWN_TABLE: ErrorString("Unkown game type"); break;
    case ID_DATABASE_INCORRECT_PASSWORD: ErrorString("Incorrect master server password"); break;
    case kMasterServerHostIdentifier:
    {
        BitStream stream(packet.data + 1, packet.length - 1);
        uint32_t identifier = 0;
        // A packet too short for 32 bits leaves the previous identifier in place and reports no
        // success to the scripts.
        if (!stream.Read(identifier))
        {
            MasterServerError("Received a host identifier from the master server at %s too short to hold one", sender.c_str());
            break;
        }
        MasterServerInfo("Received identifier %u from master server", identifier);
        SendToAllNetworkViews(kMasterServerEvent, kRegistrationSucceeded);
        // Later host updates and the removal in UnregisterHost name the row by this number.
        m_HostIdentifier = int(identifier);
        break;
    }
    case kMasterServerRedirect: ProcessRedirect(packet); break;
    case kMasterServerTextMessage: ProcessTextMessage(packet); break;
    default: MasterServerError("Unknown message from master server (%s) %d", sender.c_str(), id); break;
    }
}

void MasterServerInterface::ProcessHostList(Packet& packet)
{
    ReadHostList(packet.data + 1, packet.length - 1);
    // Sent even when the reply was malformed, so scripts waiting for a list hear that the query
    // has ended; the list is then empty.
    SendToAllNetworkViews(kMasterServerEvent, kHostListReceived);
}

void MasterServerInterface::ReadHostList(const unsigned char* data, unsigned length)
{
    Table table;
    const bool read = TableSerializer::DeserializeTable(data, length, &table);
    // Cleared before the result is checked, so hosts from an earlier query do not survive a failed
    // one.
    m_HostList.clear();
    if (!read)
    {
        // The reader refuses anything but one whole table whose counts the
        // bytes hold; the list stays empty.
        ErrorString(kMalformedHostList);
        return;
    }
    unsigned rows = table.GetRowCount();
    // The limit is applied before the reserve below, so the count in the reply does not decide how
    // much is allocated.
    if (rows > kMaxHostListRows)
    {
        ErrorString(Format("The master server sent %u hosts; only the first %u are listed.", rows, unsigned(kMaxHostListRows)).c_str());
        rows = unsigned(kMaxHostListRows);
    }
    // Checked per reply rather than per row: with too few columns each row is rejected below
    // before a column type or cell is looked up by index.
    const bool enoughColumns = table.GetColumnCount() >= kReplyCellCount;
    // The rows are the list's own now: their texts move into the hosts.
    std::vector<Table::Row> stored = table.TakeRows();
    m_HostList.reserve(rows);
    for (unsigned r = 0; r < rows; ++r)
    {
        Table::Row& row = stored[r];
        const auto type = [&](int cell) { return table.GetColumnType(unsigned(cell)); };
        // Name, addresses, a port other than 0 and GUID are required. A row lacking one is skipped
        // by itself and the remaining rows are still listed. The size checks stand first because
        // the later ones index the cells.
        if (!enoughColumns || row.cells.size() < kReplyCellCount || !HoldsText(row.cells[kReplyGameName], type(kReplyGameName)) ||
            type(kReplyIPAddress) != Table::BINARY || row.cells[kReplyIPAddress].isEmpty || row.cells[kReplyIPAddress].c.empty() ||
            type(kReplyPort) != Table::NUMERIC || row.cells[kReplyPort].isEmpty || row.cells[kReplyPort].i == 0 ||
            !HoldsText(row.cells[kReplyGUID], type(kReplyGUID)))
        {
            ErrorString(kMalformedHostList);
            continue;
        }
        // The other numbers are optional: a cell that is empty or not numeric counts as 0.
        const auto number = [&](int cell) { return type(cell) == Table::NUMERIC && !row.cells[cell].isEmpty ? row.cells[cell].i : 0.0; };
        HostData host;
        host.useNat = TruncatedInt(number(kReplyNat));
        // Taken from the stored type at the moment the reply arrives, not from the reply itself.
        host.gameType = m_GameType;
        host.gameName = std::move(row.cells[kReplyGameName].c);
        host.connectedPlayers = TruncatedInt(number(kReplyConnectedPlayers));
        host.playerLimit = TruncatedInt(number(kReplyPlayerLimit));
        host.passwordProtected = number(kReplyPasswordProtected) != 0;
        host.guid = std::move(row.cells[kReplyGUID].c);
        host.port = TruncatedInt(row.cells[kReplyPort].i);
        if (HoldsText(row.cells[kReplyComment], type(kReplyComment)))
            host.comment = std::move(row.cells[kReplyComment].c);
        const std::string& addresses = row.cells[kReplyIPAddress].c;
        // A cell that is not made of whole slots cannot be divided reliably, so the host is listed
        // without addresses rather than dropped.
        if (addresses.size() % kAddressSlotSize != 0)
            ErrorString(Format("Malformed data inside IP information packet. Size was %f", double(addresses.size())).c_str());
        else
        {
            host.IP.reserve(addresses.size() / kAddressSlotSize);
            // Stops at the first slot that starts with a zero byte: three slots with the last one
            // blank give two addresses. strnlen keeps an address that fills its slot without a
            // terminator from running into the next.
            for (size_t at = 0; at < addresses.size() && addresses[at] != '\0'; at += kAddressSlotSize)
                host.IP.emplace_back(addresses.data() + at, strnlen(addresses.data() + at, kAddressSlotSize));
        }
        m_HostList.push_back(std::move(host));
    }
}

void MasterServerInterface::ProcessRedirect(Packet& packet)
{
    BitStream stream(packet.data + 1, packet.length - 1);
    SystemAddress newMasterServer, newFacilitator;
    // Both addresses are read before anything changes, so a packet cut short leaves the current
    // master server and facilitator in use.
    if (!ReadAddress(stream, newMasterServer) || !ReadAddress(stream, newFacilitator))
    {
        MasterServerError("Received a redirect from the master server at %s too short to hold its addresses", MasterAddressText(packet.systemAddress).c_str());
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        manager->SwapFacilitatorID(newFacilitator);
        manager->SetOldMasterServerAddress(m_MasterServerAddress);
    }
    // Kept because the member is overwritten next, while the server branch still has to close the
    // connection to the old address.
    const SystemAddress old = m_MasterServerAddress;
    m_MasterServerAddress = newMasterServer;
    m_Connecting = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer()->CloseConnection(old, true, 0, LOW_PRIORITY);
        MasterServerInfo("Redirecting master server host updates to %s", MasterAddressText(newMasterServer).c_str());
        MasterServerInfo("Changing facilitator location to %s", MasterAddressText(newFacilitator).c_str());
        // There is normally no connection to the new address yet, so this starts one, and its
        // acceptance registers the host again. That registration is sent without the old master
        // server's identifier.
        SendHostUpdate();
        return;
    }
    MasterServerInfo("Redirecting master server host list queries to %s", MasterAddressText(newMasterServer).c_str());
    MasterServerInfo("Changing facilitator location to %s", MasterAddressText(newFacilitator).c_str());
    // The peer has room for one connection, held by the old master server. Once it is shut down,
    // QueryHostList finds it inactive, and ClientConnect starts it again, reattaches the database
    // and connects to the new address.
    ShutdownQueryPeer(200);
    m_QueryPeer->DetachPlugin(&m_QueryDatabase);
    QueryHostList(std::string(m_GameType));
}

void MasterServerInterface::ProcessTextMessage(Packet& packet)
{
    BitStream stream(packet.data + 1, packet.length - 1);
    uint32_t length = 0;
    if (!stream.Read(length))
    {
        MasterServerError("Received a text message from the master server at %s too short to hold its length", MasterAddressText(packet.systemAddress).c_str());
        return;
    }
    if (length == 0)
        return;
    // The text the packet holds, however long it claims to be.
    const size_t received = packet.length - 5;
    // Five bytes precede the text, one of type and four of length, and the successful read above
    // proves they are there. If 100 bytes are claimed in a packet of 25, then 20 are taken;
    // strnlen also ends the text at a zero byte.
    const size_t take = std::min<size_t>(length, received);
    if (take == 0)
        return;
    const char* text = reinterpret_cast<const char*>(packet.data + 5);
    const std::string message(text, strnlen(text, take));
    LogString(Format("Message from master server: %s", message.c_str()).c_str());
}

MasterServerInterface* GetMasterServerInterfacePtr() { return GetManagerOfClassFromContext<MasterServerInterface>(ManagerContext::kMasterServerInterface); }

// The pointer is not checked, so this is for callers that know the manager exists; others use the
// pointer version.
MasterServerInterface& GetMasterServerInterface() { return *GetMasterServerInterfacePtr(); }
