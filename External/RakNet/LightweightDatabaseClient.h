// The client of a lightweight database server (a master server keeps one table
// per game type in one): queries, row updates and row removals as messages to
// the server, whose answers (ID_DATABASE_QUERY_REPLY with a table in
// TableSerializer's form, ID_DATABASE_UNKNOWN_TABLE, ID_DATABASE_INCORRECT_PASSWORD)
// reach the application as packets. Queries and updates carry a three-byte
// protocol version right after the message ID, which the server checks; removals
// carry none. Nothing is sent while the client is attached to no peer.
//
// The request readers serve the server's side and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/DS_Table.h"
#include "External/RakNet/PluginInterface.h"
#include "External/RakNet/RakNetTypes.h"

namespace RakNet
{
constexpr size_t kDatabaseTableNameLength = 32;
constexpr size_t kDatabasePasswordLength = 32;
constexpr size_t kDatabaseProtocolVersionSize = 3;

enum RowUpdateMode : uint8_t
{
    // Only a row that exists is changed.
    RUM_UPDATE_EXISTING_ROW = 0,
    // The row is changed, or added when missing.
    RUM_UPDATE_OR_ADD_ROW = 1,
    // A new row is added.
    RUM_ADD_NEW_ROW = 2
};

enum FilterQueryType : uint8_t
{
    QF_EQUAL = 0,
    QF_NOT_EQUAL = 1,
    QF_GREATER_THAN = 2,
    QF_LESS_THAN = 3,
    QF_IS_EMPTY = 4,
    QF_NOT_EMPTY = 5
};

struct DatabaseCellUpdate
{
    std::string columnName;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    DataStructures::Table::Cell cellValue;
};

struct DatabaseFilter
{
    std::string columnName;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    DataStructures::Table::Cell cellValue;
    FilterQueryType operation = QF_EQUAL;
};

struct DatabaseQueryRequest
{
    uint8_t protocolVersion[kDatabaseProtocolVersionSize] = {};
    std::string tableName;
    bool hasPassword = false;
    std::string password;
    std::vector<std::string> columnSubset;
    std::vector<DatabaseFilter> filters;
    std::vector<uint32_t> rowIds;
};

struct DatabaseUpdateRowRequest
{
    uint8_t protocolVersion[kDatabaseProtocolVersionSize] = {};
    std::string tableName;
    bool hasPassword = false;
    std::string password;
    RowUpdateMode updateMode = RUM_UPDATE_OR_ADD_ROW;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};

struct DatabaseRemoveRowRequest
{
    std::string tableName;
    bool hasPassword = false;
    std::string password;
    uint32_t rowId = 0;
};

// Whole messages, ID byte included; false for anything else.
bool ReadDatabaseQueryRequest(BitStream& stream, DatabaseQueryRequest& out);
bool ReadDatabaseUpdateRowRequest(BitStream& stream, DatabaseUpdateRowRequest& out);
bool ReadDatabaseRemoveRowRequest(BitStream& stream, DatabaseRemoveRowRequest& out);

class LightweightDatabaseClient : public PluginInterface
{
public:
    // At most 255 column names, filters, row identifiers and cell updates go with
    // one request (their counts are 8 bits); the rest are left out. An empty or
    // null password sends none. protocolVersion is three bytes.
    void QueryTable(const char* tableName, const char* queryPassword, const char** columnNamesSubset, unsigned numColumnSubset, const DatabaseFilter* filters,
                    unsigned numFilters, const unsigned* rowIds, unsigned numRowIDs, const SystemAddress& systemAddress, bool broadcast,
                    const uint8_t* protocolVersion);
    void RemoveRow(const char* tableName, const char* removePassword, unsigned rowId, const SystemAddress& systemAddress, bool broadcast);
    void UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode updateMode, bool hasRowId, unsigned rowId,
                   const DatabaseCellUpdate* cellUpdates, unsigned numCellUpdates, const SystemAddress& systemAddress, bool broadcast,
                   const uint8_t* protocolVersion);

private:
    void SendRequest(BitStream& request, const SystemAddress& systemAddress, bool broadcast);
};
}  // namespace RakNet
