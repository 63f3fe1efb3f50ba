/*
 * Keeps one table of rows per game type and serves it to clients. Poll dispatches each packet to
 * UpdateRow, Query, RemoveRow or Forget, then expires rows left behind. A row is recorded in four
 * places that must agree: its table, m_Owners, the owner's count in m_RowsOf, and m_RowCount.
 * UpdateRow adds to all of them, and RemoveOwned is the one way out, shared by removal,
 * disconnection and expiry.
 */
#include "Tools/NetServers/MasterServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "External/RakNet/LightweightDatabaseClient.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/TableSerializer.h"

using namespace RakNet;
using DataStructures::Table;

namespace
{
constexpr unsigned kConnections = 256;
constexpr uint8_t kProtocolVersion[kDatabaseProtocolVersionSize] = {2, 0, 0};
constexpr uint8_t kHostIdentifierMessage = 200;
constexpr uint8_t kRedirectMessage = 201;
constexpr uint8_t kTextMessage = 202;
// Room for the longest dotted IPv4 address, 15 characters, and a closing zero.
constexpr size_t kAddressSlot = 16;

// Positions in kColumns and kColumnTypes, so the three must stay in step. Hosts may write columns
// 4 to 11; those before and after are filled in by the server.
enum Column
{
    kRegistrar,
    kRegistered,
    kUpdated,
    kUpdates,
    kFirstHostColumn,
    kIPAddressColumn = 9,
    kLastHostColumn = 11,
    kGUID = 12
};

const Table::ColumnType kColumnTypes[13] = {Table::STRING,  Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::STRING, Table::NUMERIC,
                                            Table::NUMERIC, Table::NUMERIC, Table::BINARY,  Table::NUMERIC, Table::STRING,  Table::STRING};

bool SameVersion(const uint8_t* version) { return std::memcmp(version, kProtocolVersion, kDatabaseProtocolVersionSize) == 0; }
}  // namespace

const char* const MasterServer::kColumns[13] = {"Registrar", "Registered", "Updated", "Updates", "NAT", "Game name", "Connected players",
                                                "Player limit", "Password protected", "IP address", "Port", "Comment", "GUID"};

MasterServer::MasterServer(uint16_t port) : MasterServer(port, Limits())
{
}

// When the peer does not start, the constructor just returns and Valid tells the caller.
MasterServer::MasterServer(uint16_t port, const Limits& limits) : m_Limits(limits)
{
    SocketDescriptor socket(port, "127.0.0.1");
    if (m_Peer.Startup(kConnections, 1, &socket, 1) != RAKNET_STARTED)
        return;
    m_Peer.SetMaximumIncomingConnections(kConnections);
}

double MasterServer::Now() const
{
    if (m_Clock != nullptr)
        return m_Clock();
    using namespace std::chrono;
    return double(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// A table stays after its last row goes, so a game type whose hosts have all left gives an empty
// table, not null.
const Table* MasterServer::Find(const std::string& gameType) const
{
    auto found = m_Tables.find(gameType);
    return found != m_Tables.end() ? &found->second : nullptr;
}

std::vector<std::string> MasterServer::GameTypes() const
{
    std::vector<std::string> types;
    for (const auto& table : m_Tables)
        types.push_back(table.first);
    return types;
}

size_t MasterServer::HostCount() const
{
    size_t count = 0;
    for (const auto& table : m_Tables)
        count += table.second.GetRowCount();
    return count;
}

bool MasterServer::SendTo(const BitStream& message, const SystemAddress& to)
{
    return m_Peer.IsConnected(to) && m_Peer.Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}

bool MasterServer::SendText(const SystemAddress& to, const std::string& text)
{
    BitStream message;
    message.Write(kTextMessage);
    // The text goes out as a 32-bit length and then its bytes, with no closing zero.
    message.Write(uint32_t(text.size()));
    message.Write(text.data(), text.size());
    return SendTo(message, to);
}

bool MasterServer::Redirect(const SystemAddress& to, const SystemAddress& masterServer, const SystemAddress& facilitator)
{
    BitStream message;
    message.Write(kRedirectMessage);
    WriteAddress(message, masterServer);
    WriteAddress(message, facilitator);
    return SendTo(message, to);
}

void MasterServer::UpdateRow(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    DatabaseUpdateRowRequest request;
    if (!ReadDatabaseUpdateRowRequest(stream, request) || !SameVersion(request.protocolVersion) || request.tableName.empty())
        return;
    Table& table = m_Tables[request.tableName];
    // A table just made by the lookup above has no columns yet. Adding them in the order of Column
    // lets the cells be indexed by that enum.
    if (table.GetColumnCount() == 0)
        for (int c = 0; c < 13; ++c)
            table.AddColumn(kColumns[c], kColumnTypes[c]);
    Table::Row* row = nullptr;
    if (request.hasRowId)
    {
        // A row identifier counts only when this sender added that row to this table. Otherwise
        // row stays null and the request is treated as one for a new row, or dropped if it may
        // only update an existing one.
        auto owner = m_Owners.find({request.tableName, request.rowId});
        if (owner != m_Owners.end() && owner->second == packet.systemAddress)
            row = table.GetRowByID(request.rowId);
    }
    if (row == nullptr)
    {
        if (request.updateMode == RUM_UPDATE_EXISTING_ROW)
            return;
        // The lookup creates a count of 0 for a client without rows. If the row is then refused
        // because the whole list is full, that entry is taken out again, so m_RowsOf holds only
        // clients that have rows. With the default limits a client's 17th row is refused.
        unsigned& owned = m_RowsOf[packet.systemAddress];
        if (owned >= m_Limits.rowsPerClient || m_RowCount >= m_Limits.totalRows)
        {
            Report("refused a row of \"" + request.tableName + "\" from " + packet.systemAddress.ToString(true) + ": " +
                   (owned >= m_Limits.rowsPerClient ? "it has " + std::to_string(owned) + " rows, the most a client may have"
                                                    : "the list holds " + std::to_string(m_RowCount) + " rows, the most it takes"));
            if (owned == 0)
                m_RowsOf.erase(packet.systemAddress);
            return;
        }
        ++owned;
        ++m_RowCount;
        // Identifiers count up across all tables, so of two rows the larger number is the newer
        // one. ExpireLeftBehindRows relies on this.
        const unsigned id = m_NextRowID++;
        row = table.AddRow(id);
        m_Owners[{request.tableName, id}] = packet.systemAddress;
        row->cells[kRegistrar].Set(packet.systemAddress.ToString(true).c_str());
        row->cells[kRegistered].Set(Now());
        // Starts at 0 because the end of this method adds one for every accepted update, the first
        // included.
        row->cells[kUpdates].Set(0.0);
        BitStream identifier;
        identifier.Write(kHostIdentifierMessage);
        identifier.Write(uint32_t(id));
        SendTo(identifier, packet.systemAddress);
        if (!m_WelcomeText.empty())
            SendText(packet.systemAddress, m_WelcomeText);
    }
    for (const DatabaseCellUpdate& cell : request.cells)
    {
        const int column = table.ColumnIndex(cell.columnName.c_str());
        // The range check comes before the type lookup, which it keeps within the array. It also
        // keeps a host from writing the server's own columns, such as "Registrar" at 0 or "GUID"
        // at 12. A cell of another type than its column's is skipped, and the rest still apply.
        if (column >= kFirstHostColumn && column <= kLastHostColumn && cell.columnType == kColumnTypes[column])
            row->cells[size_t(column)] = cell.cellValue;
    }
    Table::Cell& addresses = row->cells[kIPAddressColumn];
    // Checked after the cells are applied, on updates as well as on new rows, since a host may
    // send an empty list at any time.
    if (addresses.isEmpty || addresses.c.empty())
    {
        char slot[kAddressSlot] = {};
        const std::string seen = packet.systemAddress.ToString(false);
        std::memcpy(slot, seen.data(), std::min(seen.size(), kAddressSlot - 1));
        addresses.Set(slot, kAddressSlot);
    }
    // Every accepted update renews this time, even one that changes no cell, and so puts off the
    // row's expiry.
    row->cells[kUpdated].Set(Now());
    row->cells[kUpdates].Set(row->cells[kUpdates].i + 1);
    row->cells[kGUID].Set(packet.guid.ToString().c_str());
}

void MasterServer::Query(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    DatabaseQueryRequest request;
    if (!ReadDatabaseQueryRequest(stream, request) || !SameVersion(request.protocolVersion))
        return;
    BitStream reply;
    const Table* table = Find(request.tableName);
    if (table == nullptr)
    {
        // An unknown game type gets an answer of its own, whereas an unreadable request or another
        // version gets none.
        reply.Write(uint8_t(ID_DATABASE_UNKNOWN_TABLE));
        SendTo(reply, packet.systemAddress);
        return;
    }
    reply.Write(uint8_t(ID_DATABASE_QUERY_REPLY));
    TableSerializer::SerializeTable(*table, &reply);
    SendTo(reply, packet.systemAddress);
}

void MasterServer::RemoveRow(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    DatabaseRemoveRowRequest request;
    if (!ReadDatabaseRemoveRowRequest(stream, request))
        return;
    auto owner = m_Owners.find({request.tableName, request.rowId});
    if (owner == m_Owners.end() || owner->second != packet.systemAddress)
        return;
    RemoveOwned(owner);
}

// Takes one row out of all the records. The owner entry is erased last because its key and address
// are needed until then; the iterator is invalid afterwards, so callers step on beforehand.
void MasterServer::RemoveOwned(std::map<std::pair<std::string, unsigned>, SystemAddress>::iterator owner)
{
    auto count = m_RowsOf.find(owner->second);
    if (count != m_RowsOf.end() && --count->second == 0)
        m_RowsOf.erase(count);
    --m_RowCount;
    m_Tables[owner->first.first].RemoveRow(owner->first.second);
    m_Owners.erase(owner);
}

void MasterServer::Forget(const SystemAddress& system)
{
    for (auto owner = m_Owners.begin(); owner != m_Owners.end();)
    {
        // Erasing from a map leaves its other iterators valid, so the successor is taken before
        // the entry may go.
        auto next = std::next(owner);
        if (owner->second == system)
            RemoveOwned(owner);
        owner = next;
    }
}

void MasterServer::ExpireLeftBehindRows()
{
    const double now = Now();
    // The scan goes through every row, so it runs at most once a second however often Poll is
    // called.
    if (now < m_NextExpiry)
        return;
    m_NextExpiry = now + 1;
    // Each owner's newest row of a table stays; rows are numbered as they come.
    std::map<std::pair<std::string, SystemAddress>, unsigned> newest;
    for (const auto& owner : m_Owners)
    {
        // A new entry starts at 0, below the first identifier, 1. If one client owns rows 3 and 7
        // in one table and 5 in another, 7 and 5 are the newest and only 3 may expire.
        unsigned& id = newest[{owner.first.first, owner.second}];
        id = std::max(id, owner.first.second);
    }
    for (auto owner = m_Owners.begin(); owner != m_Owners.end();)
    {
        auto next = std::next(owner);
        const Table::Row* row = m_Tables[owner->first.first].GetRowByID(owner->first.second);
        const bool leftBehind = newest[{owner->first.first, owner->second}] != owner->first.second;
        // With the default limit, a row last updated at 100 goes at the first scan from 160 on.
        // The newest row is kept whatever its age.
        if (leftBehind && row != nullptr && now - row->cells[kUpdated].i >= m_Limits.rowExpirySeconds)
        {
            Report("expired row " + std::to_string(owner->first.second) + " of \"" + owner->first.first + "\" from " +
                   owner->second.ToString(true) + ": its host left it behind for a newer one");
            RemoveOwned(owner);
        }
        owner = next;
    }
}

void MasterServer::Report(const std::string& line) const
{
    if (m_Report)
        m_Report(line);
}

int MasterServer::Poll()
{
    int handled = 0;
    while (Packet* packet = m_Peer.Receive())
    {
        ++handled;
        switch (packet->length > 0 ? packet->data[0] : 0)
        {
        case ID_DATABASE_UPDATE_ROW: UpdateRow(*packet); break;
        case ID_DATABASE_QUERY_REQUEST: Query(*packet); break;
        case ID_DATABASE_REMOVE_ROW: RemoveRow(*packet); break;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST: Forget(packet->systemAddress); break;
        default: break;
        }
        m_Peer.DeallocatePacket(packet);
    }
    // Runs after the packets, so an update that has just arrived renews its row before ages are
    // compared. It runs without any packets too, as time alone can make a row due.
    ExpireLeftBehindRows();
    return handled;
}
