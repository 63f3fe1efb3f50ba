#include "External/RakNet/LightweightDatabaseClient.h"

#include <algorithm>

#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/RakPeerInterface.h"
#include "External/RakNet/StringCompressor.h"
#include "External/RakNet/TableSerializer.h"

namespace RakNet
{
using DataStructures::Table;

namespace
{
const StringCompressor& Texts() { return StringCompressor::Instance(); }

void WriteTextLimited(BitStream& out, const char* text, size_t limit) { Texts().EncodeString(text != nullptr ? text : "", int(limit + 1), &out); }

// One character past the limit is read, so an overlong text is refused rather
// than cut.
bool ReadTextLimited(BitStream& in, std::string& text, size_t limit) { return Texts().DecodeString(text, int(limit + 2), &in) && text.size() <= limit; }

void WritePassword(BitStream& out, const char* password)
{
    const bool present = password != nullptr && password[0] != '\0';
    out.Write(present);
    if (present)
        WriteTextLimited(out, password, kDatabasePasswordLength);
}

bool ReadPassword(BitStream& in, bool& present, std::string& password)
{
    return in.Read(present) && (!present || ReadTextLimited(in, password, kDatabasePasswordLength));
}

void WriteVersion(BitStream& out, const uint8_t* version)
{
    for (size_t i = 0; i < kDatabaseProtocolVersionSize; ++i)
        out.Write(uint8_t(version != nullptr ? version[i] : 0));
}

bool ReadVersion(BitStream& in, uint8_t* version)
{
    for (size_t i = 0; i < kDatabaseProtocolVersionSize; ++i)
        if (!in.Read(version[i]))
            return false;
    return true;
}

// A column name, its type and a cell: a cell update's and a filter's common part.
void WriteTypedCell(BitStream& out, const std::string& name, Table::ColumnType type, const Table::Cell& cell)
{
    WriteTextLimited(out, name.c_str(), Table::kMaxColumnNameLength);
    out.Write(uint8_t(type));
    TableSerializer::SerializeCell(&out, cell, type);
}

bool ReadTypedCell(BitStream& in, std::string& name, Table::ColumnType& type, Table::Cell& cell)
{
    uint8_t typeByte = 0;
    if (!ReadTextLimited(in, name, Table::kMaxColumnNameLength) || !in.Read(typeByte) || typeByte > Table::BINARY)
        return false;
    type = Table::ColumnType(typeByte);
    return TableSerializer::DeserializeCell(&in, &cell, type);
}

uint8_t Count(unsigned count) { return uint8_t(std::min(count, 255u)); }

bool ReadID(BitStream& in, uint8_t expected)
{
    uint8_t id = 0;
    return in.Read(id) && id == expected;
}
}  // namespace

void LightweightDatabaseClient::SendRequest(BitStream& request, const SystemAddress& systemAddress, bool broadcast)
{
    if (GetPeer() == nullptr)
        return;
    GetPeer()->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, systemAddress, broadcast);
}

void LightweightDatabaseClient::QueryTable(const char* tableName, const char* queryPassword, const char** columnNamesSubset, unsigned numColumnSubset,
                                           const DatabaseFilter* filters, unsigned numFilters, const unsigned* rowIds, unsigned numRowIDs,
                                           const SystemAddress& systemAddress, bool broadcast, const uint8_t* protocolVersion)
{
    BitStream request;
    request.Write(uint8_t(ID_DATABASE_QUERY_REQUEST));
    WriteVersion(request, protocolVersion);
    WriteTextLimited(request, tableName, kDatabaseTableNameLength);
    WritePassword(request, queryPassword);
    const uint8_t columns = columnNamesSubset != nullptr ? Count(numColumnSubset) : 0;
    request.Write(columns);
    for (uint8_t i = 0; i < columns; ++i)
        WriteTextLimited(request, columnNamesSubset[i], Table::kMaxColumnNameLength);
    const uint8_t filterCount = filters != nullptr ? Count(numFilters) : 0;
    request.Write(filterCount);
    for (uint8_t i = 0; i < filterCount; ++i)
    {
        WriteTypedCell(request, filters[i].columnName, filters[i].columnType, filters[i].cellValue);
        request.Write(uint8_t(filters[i].operation));
    }
    const uint8_t rowCount = rowIds != nullptr ? Count(numRowIDs) : 0;
    request.Write(rowCount);
    for (uint8_t i = 0; i < rowCount; ++i)
        request.Write(uint32_t(rowIds[i]));
    SendRequest(request, systemAddress, broadcast);
}

void LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, unsigned rowId, const SystemAddress& systemAddress, bool broadcast)
{
    BitStream request;
    request.Write(uint8_t(ID_DATABASE_REMOVE_ROW));
    WriteTextLimited(request, tableName, kDatabaseTableNameLength);
    WritePassword(request, removePassword);
    request.Write(uint32_t(rowId));
    SendRequest(request, systemAddress, broadcast);
}

void LightweightDatabaseClient::UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode updateMode, bool hasRowId, unsigned rowId,
                                          const DatabaseCellUpdate* cellUpdates, unsigned numCellUpdates, const SystemAddress& systemAddress, bool broadcast,
                                          const uint8_t* protocolVersion)
{
    BitStream request;
    request.Write(uint8_t(ID_DATABASE_UPDATE_ROW));
    WriteVersion(request, protocolVersion);
    WriteTextLimited(request, tableName, kDatabaseTableNameLength);
    WritePassword(request, updatePassword);
    request.Write(uint8_t(updateMode));
    request.Write(hasRowId);
    if (hasRowId)
        request.Write(uint32_t(rowId));
    const uint8_t cells = cellUpdates != nullptr ? Count(numCellUpdates) : 0;
    request.Write(cells);
    for (uint8_t i = 0; i < cells; ++i)
        WriteTypedCell(request, cellUpdates[i].columnName, cellUpdates[i].columnType, cellUpdates[i].cellValue);
    SendRequest(request, systemAddress, broadcast);
}

bool ReadDatabaseQueryRequest(BitStream& stream, DatabaseQueryRequest& out)
{
    DatabaseQueryRequest request;
    uint8_t count = 0;
    if (!ReadID(stream, ID_DATABASE_QUERY_REQUEST) || !ReadVersion(stream, request.protocolVersion) ||
        !ReadTextLimited(stream, request.tableName, kDatabaseTableNameLength) || !ReadPassword(stream, request.hasPassword, request.password) || !stream.Read(count))
        return false;
    request.columnSubset.resize(count);
    for (std::string& column : request.columnSubset)
        if (!ReadTextLimited(stream, column, Table::kMaxColumnNameLength))
            return false;
    if (!stream.Read(count))
        return false;
    request.filters.resize(count);
    for (DatabaseFilter& filter : request.filters)
    {
        uint8_t operation = 0;
        if (!ReadTypedCell(stream, filter.columnName, filter.columnType, filter.cellValue) || !stream.Read(operation) || operation > QF_NOT_EMPTY)
            return false;
        filter.operation = FilterQueryType(operation);
    }
    if (!stream.Read(count))
        return false;
    request.rowIds.resize(count);
    for (uint32_t& rowId : request.rowIds)
        if (!stream.Read(rowId))
            return false;
    out = std::move(request);
    return true;
}

bool ReadDatabaseUpdateRowRequest(BitStream& stream, DatabaseUpdateRowRequest& out)
{
    DatabaseUpdateRowRequest request;
    uint8_t mode = 0;
    uint8_t count = 0;
    if (!ReadID(stream, ID_DATABASE_UPDATE_ROW) || !ReadVersion(stream, request.protocolVersion) ||
        !ReadTextLimited(stream, request.tableName, kDatabaseTableNameLength) || !ReadPassword(stream, request.hasPassword, request.password) || !stream.Read(mode) ||
        mode > RUM_ADD_NEW_ROW || !stream.Read(request.hasRowId) || (request.hasRowId && !stream.Read(request.rowId)) || !stream.Read(count))
        return false;
    request.updateMode = RowUpdateMode(mode);
    request.cells.resize(count);
    for (DatabaseCellUpdate& cell : request.cells)
        if (!ReadTypedCell(stream, cell.columnName, cell.columnType, cell.cellValue))
            return false;
    out = std::move(request);
    return true;
}

bool ReadDatabaseRemoveRowRequest(BitStream& stream, DatabaseRemoveRowRequest& out)
{
    DatabaseRemoveRowRequest request;
    if (!ReadID(stream, ID_DATABASE_REMOVE_ROW) || !ReadTextLimited(stream, request.tableName, kDatabaseTableNameLength) ||
        !ReadPassword(stream, request.hasPassword, request.password) || !stream.Read(request.rowId))
        return false;
    out = std::move(request);
    return true;
}
}  // namespace RakNet
