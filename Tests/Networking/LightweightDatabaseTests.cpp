// Tables and their stored form, and the lightweight database client's requests
// as a server receives them over UDP on 127.0.0.1: the parts the message table
// fixes (IDs, protocol version bytes, bits and counts) read by a decoder of the
// test's own, the cells by the layer's request readers.
#include <arpa/inet.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/LightweightDatabaseClient.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/RakPeerInterface.h"
#include "External/RakNet/StringCompressor.h"
#include "External/RakNet/TableSerializer.h"

namespace
{
using namespace RakNet;
using DataStructures::Table;

// The hosts a master server might list: every column type, empty cells, and rows
// added out of their identifiers' order.
Table HostTable()
{
    Table table;
    EXPECT_EQ(table.AddColumn("NAT", Table::NUMERIC), 0);
    EXPECT_EQ(table.AddColumn("Game name", Table::STRING), 1);
    EXPECT_EQ(table.AddColumn("IP address", Table::BINARY), 2);
    // Row 9 goes in before row 2, so a table that merely kept insertion order would fail the order
    // checks.
    Table::Row* second = table.AddRow(9);
    second->cells[0].Set(1.0);
    second->cells[1].Set("Sky Garden");
    // The length is passed because the data holds NULs: 8 characters and 8 NULs make 16 bytes.
    second->cells[2].Set("10.0.0.5\0\0\0\0\0\0\0\0", 16);
    Table::Row* first = table.AddRow(2);
    first->cells[0].Set(-0.5);
    // An empty text is set here, while this row's binary cell is never set. The serializer must
    // keep the two states apart.
    first->cells[1].Set("");
    return table;
}

// Returns a table's stored form as whole bytes. The format is written bit by bit, so the last byte
// may end in padding bits.
std::vector<unsigned char> Stored(const Table& table)
{
    BitStream stream;
    TableSerializer::SerializeTable(table, &stream);
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
}  // namespace

// Works on one table throughout, so each step relies on the ones before it: the column added at
// index 3 is the fourth cell looked for in every row afterwards.
TEST(TableTests, ColumnsRowsAndTheirOrder)
{
    Table table = HostTable();
    EXPECT_EQ(table.AddColumn("Game name", Table::BINARY), 1) << "a name in use keeps its column";
    EXPECT_EQ(table.AddColumn("", Table::NUMERIC), -1);
    // 65 characters are one too many and 64 just fit. The index 3 that follows also shows that
    // neither refused name used up a place after columns 0 to 2.
    EXPECT_EQ(table.AddColumn(std::string(65, 'c').c_str(), Table::NUMERIC), -1);
    EXPECT_EQ(table.AddColumn(std::string(64, 'c').c_str(), Table::NUMERIC), 3);
    ASSERT_EQ(table.GetRowCount(), 2u);
    EXPECT_EQ(table.GetRowByIndex(0)->rowId, 2u);
    EXPECT_EQ(table.GetRowByIndex(1)->rowId, 9u);
    EXPECT_EQ(table.GetRowByIndex(1)->cells.size(), 4u) << "a new column gives every row a cell";
    EXPECT_TRUE(table.GetRowByIndex(1)->cells[3].isEmpty);
    EXPECT_EQ(table.GetRowByID(9)->cells[2].i, 16.0) << "binary data's size";
    EXPECT_TRUE(table.RemoveRow(2));
    EXPECT_FALSE(table.RemoveRow(2));
    EXPECT_EQ(table.GetRowByID(2), nullptr);
}

// Rows handed over at once, as a reader of the stored form hands them: the
// table keeps them in identifier order, one row per identifier (the last),
// and only rows with a cell per column, whether or not they came in order.
TEST(TableTests, RowsSetAtOnceAndTakenOut)
{
    // Makes a row with a chosen number of cells. The default of 2 matches the two columns the
    // table gets below; 0, 1 or 3 make a row the table must drop.
    const auto row = [](unsigned id, double value, size_t cells = 2) {
        Table::Row made;
        made.rowId = id;
        made.cells.resize(cells);
        if (cells > 0)
            made.cells[0].Set(value);
        return made;
    };
    struct Case
    {
        const char* what;
        std::vector<Table::Row> rows;
        std::vector<std::pair<unsigned, double>> kept;
    };
    // Not const, because each case's rows are moved into the table. In the repeated short row
    // case, row 4 with value 41 has no cells, so it is dropped and must not displace the earlier
    // row 4, whose 40 stays. With two full rows 4, the later 41 wins.
    Case cases[] = {
        {"in order", {row(1, 10), row(4, 40), row(9, 90)}, {{1, 10}, {4, 40}, {9, 90}}},
        {"out of order", {row(9, 90), row(1, 10), row(4, 40)}, {{1, 10}, {4, 40}, {9, 90}}},
        {"one identifier twice, in order otherwise", {row(1, 10), row(4, 40), row(4, 41), row(9, 90)}, {{1, 10}, {4, 41}, {9, 90}}},
        {"a short row among ordered ones", {row(1, 10), row(4, 40, 1), row(9, 90)}, {{1, 10}, {9, 90}}},
        {"a long row last", {row(1, 10), row(4, 40), row(9, 90, 3)}, {{1, 10}, {4, 40}}},
        {"a short row under a repeated identifier", {row(4, 40), row(4, 41, 0)}, {{4, 40}}},
        {"nothing", {}, {}},
    };
    for (Case& test : cases)
    {
        Table table;
        table.AddColumn("Port", Table::NUMERIC);
        table.AddColumn("Comment", Table::STRING);
        // A row from before the call. It is in no expected list, so the case fails if SetRows
        // merges instead of replacing.
        table.AddRow(77)->cells[0].Set(7.0);
        table.SetRows(std::move(test.rows));
        std::vector<std::pair<unsigned, double>> kept;
        for (unsigned r = 0; r < table.GetRowCount(); ++r)
            kept.emplace_back(table.GetRowByIndex(r)->rowId, table.GetRowByIndex(r)->cells[0].i);
        EXPECT_EQ(kept, test.kept) << test.what;
        // Lookups by identifier still find the rows kept.
        for (const auto& [id, value] : test.kept)
            EXPECT_NE(table.GetRowByID(id), nullptr) << test.what << " " << id;
    }

    // Taking the rows out leaves the columns and an empty table that takes
    // new rows.
    Table table = HostTable();
    // The rows come out in identifier order with their cells intact. The checks below then look at
    // what stays behind: no rows, no stale lookup by identifier, but all three columns.
    const std::vector<Table::Row> taken = table.TakeRows();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].rowId, 2u);
    EXPECT_EQ(taken[1].rowId, 9u);
    EXPECT_EQ(taken[1].cells[1].c, "Sky Garden");
    EXPECT_EQ(table.GetRowCount(), 0u);
    EXPECT_EQ(table.GetRowByID(9), nullptr);
    EXPECT_EQ(table.GetColumnCount(), 3u);
    ASSERT_NE(table.AddRow(5), nullptr);
    EXPECT_EQ(table.GetRowByIndex(0)->cells.size(), 3u);
    // The left side of && runs first: the first call takes the one row added above, and the second
    // must find nothing left.
    EXPECT_TRUE(table.TakeRows().size() == 1u && table.TakeRows().empty());
}

// Compares the table read back with its source column by column and cell by cell, then shortens
// the same bytes to show that a partial table is never accepted.
TEST(TableSerializerTests, ATableComesBackWhole)
{
    const Table table = HostTable();
    const std::vector<unsigned char> bytes = Stored(table);
    Table read;
    ASSERT_TRUE(TableSerializer::DeserializeTable(bytes.data(), unsigned(bytes.size()), &read));
    ASSERT_EQ(read.GetColumnCount(), 3u);
    for (unsigned c = 0; c < 3; ++c)
    {
        EXPECT_STREQ(read.ColumnName(c), table.ColumnName(c));
        EXPECT_EQ(read.GetColumnType(c), table.GetColumnType(c));
    }
    ASSERT_EQ(read.GetRowCount(), 2u);
    for (unsigned r = 0; r < 2; ++r)
    {
        EXPECT_EQ(read.GetRowByIndex(r)->rowId, table.GetRowByIndex(r)->rowId);
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(read.GetRowByIndex(r)->cells[c], table.GetRowByIndex(r)->cells[c]) << r << " " << c;
    }
    EXPECT_EQ(read.GetRowByID(9)->cells[2].c.size(), 16u) << "binary data keeps its NULs";
    EXPECT_TRUE(read.GetRowByID(2)->cells[2].isEmpty);

    // Every cut of the stored form is refused, and leaves no half table.
    for (size_t cut = 0; cut + 1 < bytes.size(); ++cut)
    {
        // Starts from a filled table, so the zero counts show that a refusal clears what the
        // caller passed in and does not just leave it alone.
        Table partial = HostTable();
        EXPECT_FALSE(TableSerializer::DeserializeTable(bytes.data(), unsigned(cut), &partial)) << cut;
        EXPECT_EQ(partial.GetColumnCount(), 0u);
        EXPECT_EQ(partial.GetRowCount(), 0u);
    }
}

// A text read from the stored form ends at its first NUL, as every reader of
// it sees it; binary data keeps its NULs; a stored cell overwrites whatever
// the cell it is read into held.
TEST(TableSerializerTests, TextsEndAtTheirFirstNul)
{
    struct Case
    {
        const char* what;
        Table::ColumnType type;
        std::string stored;
        std::string read;
    };
    const Case cases[] = {
        {"a text with a NUL inside", Table::STRING, std::string("Sky\0Garden", 10), "Sky"},
        {"a text that starts with a NUL", Table::STRING, std::string("\0abc", 4), ""},
        {"a text with no NUL", Table::STRING, "Sky Garden", "Sky Garden"},
        {"an empty text", Table::STRING, "", ""},
        {"binary data with NULs", Table::BINARY, std::string("10.0.0.5\0\0\0", 11), std::string("10.0.0.5\0\0\0", 11)},
        {"empty binary data", Table::BINARY, "", ""},
    };
    for (const Case& test : cases)
    {
        // Writes a stored cell by hand: a bit saying the cell has a value, the compressed length,
        // then the raw bytes. Going through Set and the serializer might cut the text at its NUL
        // before the reader ever saw it.
        BitStream stream;
        stream.Write(true);
        stream.WriteCompressed(uint32_t(test.stored.size()));
        stream.Write(test.stored.data(), unsigned(test.stored.size()));
        Table::Cell cell;
        // Longer than any stored value here, so leftover characters would show in the comparison
        // below.
        cell.Set("a much longer text the cell held before it was read into");
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        ASSERT_TRUE(TableSerializer::DeserializeCell(&in, &cell, test.type)) << test.what;
        EXPECT_FALSE(cell.isEmpty) << test.what;
        EXPECT_EQ(cell.c, test.read) << test.what;
        // A binary cell's number is its byte count, 11 for the address with three NULs. A text's
        // number is 0, whatever its length.
        EXPECT_EQ(cell.i, test.type == Table::BINARY ? double(test.read.size()) : 0.0) << test.what;
        // Cut short, the cell is refused and left empty.
        if (!test.stored.empty())
        {
            // The text is written last, so losing the final byte always takes some of its bits
            // while the stored length still promises them. Empty values are left out because they
            // have no bytes of their own to lose.
            BitStream cut(stream.GetData(), stream.GetNumberOfBytesUsed() - 1);
            Table::Cell partial;
            partial.Set("held before");
            EXPECT_FALSE(TableSerializer::DeserializeCell(&cut, &partial, test.type)) << test.what;
            EXPECT_TRUE(partial.isEmpty) << test.what;
            EXPECT_TRUE(partial.c.empty()) << test.what;
        }
    }
}

TEST(TableSerializerTests, CountsBeyondTheBytesAreRefused)
{
    // Composes a stored table whose counts need not match what follows: the column and row counts
    // are written as given, however many columns are named. The after callback adds the row data,
    // if there is any.
    const auto table = [](uint32_t columns, const std::vector<std::pair<std::string, uint8_t>>& named, uint32_t rows, const std::function<void(BitStream&)>& after) {
        BitStream stream;
        stream.WriteCompressed(columns);
        for (const auto& column : named)
        {
            // The wide limit lets the 65-byte name go out whole, so it is the reader that has to
            // refuse it, not the encoder that shortens it.
            StringCompressor::Instance().EncodeString(column.first, 4096, &stream);
            stream.Write(column.second);
        }
        stream.WriteCompressed(rows);
        if (after)
            after(stream);
        return stream;
    };
    struct Case
    {
        const char* what;
        BitStream stream;
    };
    // Each row starts with a 32-bit identifier, which bounds the count even without columns: the 8
    // bytes behind the claim of 100,000 rows could hold two identifiers at most. A reader must
    // check this before it makes room for the rows.
    Case cases[] = {
        {"2^32 - 1 rows", table(1, {{"Port", 0}}, 0xFFFFFFFFu, [](BitStream& s) { s.Write(uint32_t(1)); })},
        {"100,000 rows in a few bytes", table(0, {}, 100000, [](BitStream& s) { s.Write(uint64_t(0)); })},
        {"more columns than allowed", table(300, {}, 0, nullptr)},
        {"a column type past binary", table(1, {{"Port", 3}}, 0, nullptr)},
        {"two columns of one name", table(2, {{"Port", 0}, {"Port", 1}}, 0, nullptr)},
        {"an empty column name", table(1, {{"", 0}}, 0, nullptr)},
        {"a 65-byte column name", table(1, {{std::string(65, 'n'), 0}}, 0, nullptr)},
        {"a text longer than the rest",
         table(1, {{"Comment", 1}}, 1, [](BitStream& s) {
             // Row 4 has one text cell that claims 2^30 bytes, with only three behind it. The
             // length has to be checked against the rest of the stream before anything is
             // allocated for it.
             s.Write(uint32_t(4));
             s.Write(true);
             s.WriteCompressed(uint32_t(1u << 30));
             s.Write("abc", 3);
         })},
    };
    for (Case& test : cases)
    {
        Table read;
        // This column must be gone after the refusal, or the caller could take an old table for
        // the one just read.
        read.AddColumn("Stale", Table::NUMERIC);
        EXPECT_FALSE(TableSerializer::DeserializeTable(test.stream.GetData(), unsigned(test.stream.GetNumberOfBytesUsed()), &read)) << test.what;
        EXPECT_EQ(read.GetColumnCount(), 0u) << test.what;
    }
    // Many rows under one identifier leave the last of them.
    Table repeated;
    repeated.AddColumn("Port", Table::NUMERIC);
    BitStream stream;
    stream.WriteCompressed(uint32_t(1));
    // 65 is the longest column name, 64 characters, and its terminator.
    StringCompressor::Instance().EncodeString("Port", 65, &stream);
    stream.Write(uint8_t(0));
    stream.WriteCompressed(uint32_t(3));
    for (double port : {1.0, 2.0, 3.0})
    {
        // Three complete rows, all with identifier 7: the identifier, the value bit and an 8-byte
        // number. The count of 3 is honest, so the table is accepted, and the rows collapse into
        // one that holds 3.0.
        stream.Write(uint32_t(7));
        stream.Write(true);
        stream.Write(port);
    }
    Table read;
    ASSERT_TRUE(TableSerializer::DeserializeTable(&stream, &read));
    ASSERT_EQ(read.GetRowCount(), 1u);
    EXPECT_EQ(read.GetRowByIndex(0)->cells[0].i, 3.0);
}

namespace
{
// A started peer on the loopback address. Port 0 lets the system choose a free port, so several
// endpoints can run at once; Address() tells which one was chosen. The start is checked with
// EXPECT because ASSERT returns from its function and cannot be used in a constructor.
struct Endpoint
{
    RakPeerInterface peer;
    Endpoint()
    {
        SocketDescriptor socket(0, "127.0.0.1");
        EXPECT_EQ(peer.Startup(4, 1, &socket, 1), RAKNET_STARTED);
        // Without this a peer accepts no incoming connections, and the host's Connect would never
        // succeed.
        peer.SetMaximumIncomingConnections(4);
    }
    SystemAddress Address() const { return peer.GetInternalID(); }
    // The next packet whose first byte is not one of the connection's own events.
    std::vector<unsigned char> NextMessage()
    {
        // Gives up after ten seconds and returns an empty vector, so callers check for that before
        // they read the bytes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Packet* packet = peer.Receive())
            {
                // Copied first, because the packet's memory goes back to the peer on the next
                // line.
                std::vector<unsigned char> data(packet->data, packet->data + packet->length);
                peer.DeallocatePacket(packet);
                if (data[0] != ID_CONNECTION_REQUEST_ACCEPTED && data[0] != ID_NEW_INCOMING_CONNECTION)
                    return data;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return {};
    }
};

// The table name as the request carries it, at the stream's position.
std::string Name(BitStream& stream)
{
    // The limit of 33 stands for 32 characters and the terminator, the longest table name. Reading
    // moves the stream past the name, so calls must follow the order of the message's fields.
    std::string name;
    EXPECT_TRUE(StringCompressor::Instance().DecodeString(name, 33, &stream));
    return name;
}

// Reads one value and moves the stream on. A bool takes a single bit, so the type must match the
// field exactly or every later field is read from the wrong place. On a short stream the check
// fails and the zero value is returned, so the test carries on to its other checks.
template<class T>
T Take(BitStream& stream)
{
    T value {};
    EXPECT_TRUE(stream.Read(value));
    return value;
}
}  // namespace

// Sends four requests over one connection and reads them back in the order they were sent: two
// updates, a query, a removal. Adding or moving a send means moving the matching read below.
TEST(LightweightDatabaseClientTests, RequestsReadAsTheMessageTableSays)
{
    Endpoint server, host;
    LightweightDatabaseClient client;
    // Detached, a client sends nothing.
    const uint8_t version[3] = {2, 0, 0};
    // Sent before the plug-in is attached. Had it gone out, the first message the server reads
    // would be a removal and not an update.
    client.RemoveRow("Racing", nullptr, 1, server.Address(), false);
    host.peer.AttachPlugin(&client);
    ASSERT_TRUE(host.peer.Connect("127.0.0.1", server.Address().port, nullptr, 0, 0, 12, 100));
    const auto connectDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Receive has to be polled for the connection to be noticed, and its packets are handed
    // straight back. The deadline turns a failed connection into a failed check instead of an
    // endless wait.
    while (!host.peer.IsConnected(server.Address()) && std::chrono::steady_clock::now() < connectDeadline)
    {
        if (Packet* packet = host.peer.Receive())
            host.peer.DeallocatePacket(packet);
    }
    ASSERT_TRUE(host.peer.IsConnected(server.Address())) << "the host never connected";

    // A host row of eight cells, as a master server's client registers one.
    std::vector<DatabaseCellUpdate> cells(8);
    const char* names[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
    const Table::ColumnType types[] = {Table::NUMERIC, Table::STRING, Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::BINARY, Table::NUMERIC, Table::STRING};
    for (size_t i = 0; i < 8; ++i)
    {
        cells[i].columnName = names[i];
        cells[i].columnType = types[i];
    }
    cells[0].cellValue.Set(0.0);
    cells[1].cellValue.Set("Sky Garden");
    cells[2].cellValue.Set(4.0);
    cells[3].cellValue.Set(9.0);
    cells[4].cellValue.Set(1.0);
    // 9 characters and 7 NULs, again 16 bytes.
    cells[5].cellValue.Set("127.0.0.1\0\0\0\0\0\0\0", 16);
    cells[6].cellValue.Set(25000.0);
    cells[7].cellValue.Set("Come and race");
    // The two updates differ in the password, null and then empty, and in the row identifier,
    // absent and then 41. Both kinds of missing password must travel as the same cleared bit.
    client.UpdateRow("Racing", nullptr, RUM_UPDATE_OR_ADD_ROW, false, 0, cells.data(), 8, server.Address(), false, version);
    client.UpdateRow("Racing", "", RUM_UPDATE_OR_ADD_ROW, true, 41, cells.data(), 8, server.Address(), false, version);
    client.QueryTable("Racing", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, server.Address(), false, version);
    client.RemoveRow("Racing", nullptr, 41, server.Address(), false);

    // False first, then true, to match the order of the two updates above.
    for (bool hasRowId : {false, true})
    {
        const std::vector<unsigned char> update = server.NextMessage();
        ASSERT_FALSE(update.empty());
        BitStream stream(update.data(), update.size());
        EXPECT_EQ(Take<uint8_t>(stream), ID_DATABASE_UPDATE_ROW) << "the removal before attaching never left";
        // The three version bytes follow the message ID, before the table name.
        EXPECT_EQ(Take<uint8_t>(stream), 2);
        EXPECT_EQ(Take<uint8_t>(stream), 0);
        EXPECT_EQ(Take<uint8_t>(stream), 0);
        EXPECT_EQ(Name(stream), "Racing");
        EXPECT_FALSE(Take<bool>(stream)) << "no password";
        EXPECT_EQ(Take<uint8_t>(stream), 1) << "update or add";
        EXPECT_EQ(Take<bool>(stream), hasRowId);
        // The identifier is on the wire only when the bit before it is set. Reading it regardless
        // would shift the cell count and everything after it.
        if (hasRowId)
        {
            EXPECT_EQ(Take<uint32_t>(stream), 41u);
        }
        EXPECT_EQ(Take<uint8_t>(stream), 8);
        // The cells, by the layer's own reader.
        stream.ResetReadPointer();
        // Back at the start, because this reader takes the whole message, including its ID and
        // version.
        DatabaseUpdateRowRequest request;
        ASSERT_TRUE(ReadDatabaseUpdateRowRequest(stream, request));
        ASSERT_EQ(request.cells.size(), 8u);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(request.cells[i].columnName, names[i]);
            EXPECT_EQ(request.cells[i].columnType, types[i]);
            EXPECT_EQ(request.cells[i].cellValue, cells[i].cellValue) << names[i];
        }
        // A message is sent in whole bytes, so up to 7 padding bits may remain. Eight or more
        // would mean the reader left part of the message unread.
        EXPECT_EQ(stream.GetNumberOfUnreadBits() < 8, true);
    }
    const std::vector<unsigned char> query = server.NextMessage();
    ASSERT_FALSE(query.empty());
    BitStream stream(query.data(), query.size());
    EXPECT_EQ(Take<uint8_t>(stream), ID_DATABASE_QUERY_REQUEST);
    EXPECT_EQ(Take<uint8_t>(stream), 2);
    EXPECT_EQ(Take<uint8_t>(stream), 0);
    EXPECT_EQ(Take<uint8_t>(stream), 0);
    EXPECT_EQ(Name(stream), "Racing");
    EXPECT_FALSE(Take<bool>(stream));
    // Each of the three lists is led by a one-byte count, so an unrestricted query still carries
    // three zeros.
    EXPECT_EQ(Take<uint8_t>(stream), 0) << "column names";
    EXPECT_EQ(Take<uint8_t>(stream), 0) << "filters";
    EXPECT_EQ(Take<uint8_t>(stream), 0) << "row identifiers";
    const std::vector<unsigned char> removal = server.NextMessage();
    ASSERT_FALSE(removal.empty());
    BitStream removed(removal.data(), removal.size());
    EXPECT_EQ(Take<uint8_t>(removed), ID_DATABASE_REMOVE_ROW);
    EXPECT_EQ(Name(removed), "Racing") << "no version bytes in a removal";
    EXPECT_FALSE(Take<bool>(removed));
    EXPECT_EQ(Take<uint32_t>(removed), 41u);
}

// Uses one real query twice: read whole it must give back every argument, and cut short it must be
// refused. The hand-built messages after it are each wrong in one field only.
TEST(LightweightDatabaseClientTests, RequestReadersRefuseWhatNoClientSends)
{
    // A query with a password, a column subset, filters and row identifiers reads back.
    BitStream query;
    DatabaseFilter filter;
    filter.columnName = "Port";
    filter.cellValue.Set(25000.0);
    filter.operation = QF_GREATER_THAN;
    const char* columns[] = {"Game name", "Port"};
    const unsigned rows[] = {3, 4, 5};
    const uint8_t version[3] = {2, 0, 0};
    {
        // Composed as the client composes it, through a peer that captures.
        Endpoint server, host;
        LightweightDatabaseClient client;
        host.peer.AttachPlugin(&client);
        ASSERT_TRUE(host.peer.Connect("127.0.0.1", server.Address().port, nullptr, 0, 0, 12, 100));
        while (!host.peer.IsConnected(server.Address()))
            if (Packet* packet = host.peer.Receive())
                host.peer.DeallocatePacket(packet);
        // Fills every optional part with a different count, 2 columns, 1 filter and 3 row
        // identifiers, so lists read in the wrong order would be noticed.
        client.QueryTable("Racing", "secret", columns, 2, &filter, 1, rows, 3, server.Address(), false, version);
        const std::vector<unsigned char> bytes = server.NextMessage();
        ASSERT_FALSE(bytes.empty());
        query = BitStream(bytes.data(), bytes.size());
    }
    DatabaseQueryRequest request;
    ASSERT_TRUE(ReadDatabaseQueryRequest(query, request));
    EXPECT_TRUE(request.hasPassword);
    EXPECT_EQ(request.password, "secret");
    EXPECT_EQ(request.columnSubset, (std::vector<std::string> {"Game name", "Port"}));
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].operation, QF_GREATER_THAN);
    EXPECT_EQ(request.filters[0].cellValue.i, 25000.0);
    EXPECT_EQ(request.rowIds, (std::vector<uint32_t> {3, 4, 5}));

    // Each cut of it is refused; so are a wrong ID, an update mode past the last
    // and a table name longer than 32.
    const std::vector<unsigned char> whole(query.GetData(), query.GetData() + query.GetNumberOfBytesUsed());
    for (size_t cut = 0; cut + 1 < whole.size(); ++cut)
    {
        // The lists come last in the message, so the longer cuts reach into them and check that a
        // count without its entries is refused too.
        BitStream partial(whole.data(), cut);
        EXPECT_FALSE(ReadDatabaseQueryRequest(partial, request)) << cut;
    }
    // A sound message of the wrong kind: its first byte names a query, and the removal reader must
    // stop there.
    BitStream wrongID(whole.data(), whole.size());
    DatabaseRemoveRowRequest removal;
    EXPECT_FALSE(ReadDatabaseRemoveRowRequest(wrongID, removal));
    BitStream badMode;
    badMode.Write(uint8_t(ID_DATABASE_UPDATE_ROW));
    badMode.Write(uint8_t(2));
    // Two zero bytes at once, completing the version 2, 0, 0.
    badMode.Write(uint16_t(0));
    StringCompressor::Instance().EncodeString("Racing", 33, &badMode);
    badMode.Write(false);
    // One past the last update mode, 2. Every other field is valid, down to the zero cell count,
    // so only the mode can cause the refusal.
    badMode.Write(uint8_t(3));
    badMode.Write(false);
    badMode.Write(uint8_t(0));
    DatabaseUpdateRowRequest update;
    EXPECT_FALSE(ReadDatabaseUpdateRowRequest(badMode, update));
    BitStream longName;
    longName.Write(uint8_t(ID_DATABASE_REMOVE_ROW));
    // The encoder is given a wide limit so that all 40 characters are written; with 33 it would
    // shorten the name, and the reader would have nothing to refuse.
    StringCompressor::Instance().EncodeString(std::string(40, 't'), 4096, &longName);
    longName.Write(false);
    longName.Write(uint32_t(1));
    EXPECT_FALSE(ReadDatabaseRemoveRowRequest(longName, removal));
}
