/*
 * Writes and reads tables in one fixed order, columns before rows. A cell carries no type of its
 * own, so the column types read first decide how each later cell is decoded. The reader gathers
 * rows aside and hands them to the table only after the last cell has been read; a failure before
 * that leaves the table empty.
 */
#include "External/RakNet/TableSerializer.h"

#include "External/RakNet/StringCompressor.h"

#include <cstring>

namespace RakNet
{
using DataStructures::Table;

void TableSerializer::SerializeCell(BitStream* out, const Table::Cell& cell, Table::ColumnType type)
{
    out->Write(!cell.isEmpty);
    if (cell.isEmpty)
        return;
    if (type == Table::NUMERIC)
    {
        out->Write(cell.i);
        return;
    }
    out->WriteCompressed(uint32_t(cell.c.size()));
    out->Write(cell.c.data(), cell.c.size());
}

// On false the stream stays wherever reading stopped; it is not put back. The table reader
// therefore gives up the whole table instead of trying the next cell.
bool TableSerializer::DeserializeCell(BitStream* in, Table::Cell* cell, Table::ColumnType type)
{
    bool present = false;
    if (!in->Read(present))
        return false;
    cell->Clear();
    if (!present)
        return true;
    if (type == Table::NUMERIC)
    {
        double number = 0;
        if (!in->Read(number))
            return false;
        cell->Set(number);
        return true;
    }
    uint32_t length = 0;
    // The length is widened before the multiplication: in 32-bit arithmetic 536870912 * 8 would
    // wrap to 0 and pass the check.
    if (!in->ReadCompressed(length) || size_t(length) * 8 > in->GetNumberOfUnreadBits())
        return false;
    // Read in place: a reply of many rows holds a text or two in each.
    std::string& bytes = cell->c;
    bytes.resize(length);
    if (length > 0 && !in->Read(&bytes[0], length))
    {
        cell->Clear();
        return false;
    }
    cell->isEmpty = false;
    if (type == Table::STRING)
    {
        // A text ends at its first NUL, as every reader of it sees it.
        const void* end = length > 0 ? std::memchr(bytes.data(), '\0', length) : nullptr;
        // Five bytes "ab\0cd" become "ab", yet all five have been consumed, so the next cell still
        // starts in the right place.
        if (end != nullptr)
            bytes.resize(size_t(static_cast<const char*>(end) - bytes.data()));
        cell->i = 0;
    }
    else
        cell->i = double(bytes.size());
    return true;
}

void TableSerializer::SerializeTable(const Table& in, BitStream* out)
{
    out->WriteCompressed(uint32_t(in.GetColumnCount()));
    for (const Table::ColumnDescriptor& column : in.GetColumns())
    {
        StringCompressor::Instance().EncodeString(column.columnName, int(Table::kMaxColumnNameLength + 1), out);
        out->Write(uint8_t(column.columnType));
    }
    out->WriteCompressed(uint32_t(in.GetRowCount()));
    for (unsigned r = 0; r < in.GetRowCount(); ++r)
    {
        const Table::Row& row = *in.GetRowByIndex(r);
        out->Write(uint32_t(row.rowId));
        // Every row must hold at least as many cells as there are columns, since the index is not
        // checked here.
        for (unsigned c = 0; c < in.GetColumnCount(); ++c)
            SerializeCell(out, row.cells[c], in.GetColumnType(c));
    }
}

bool TableSerializer::DeserializeTable(const unsigned char* data, unsigned length, Table* out)
{
    if (out == nullptr)
        return false;
    if (data == nullptr || length == 0)
    {
        out->Clear();
        return false;
    }
    BitStream stream(data, length);
    return DeserializeTable(&stream, out);
}

bool TableSerializer::DeserializeTable(BitStream* in, Table* out)
{
    if (out == nullptr)
        return false;
    out->Clear();
    const auto fail = [out] {
        out->Clear();
        return false;
    };
    uint32_t columns = 0;
    // A column takes at least 16 bits (an empty name's count and its type).
    if (in == nullptr || !in->ReadCompressed(columns) || columns > kMaxColumns || size_t(columns) * 16 > in->GetNumberOfUnreadBits())
        return fail();
    for (uint32_t i = 0; i < columns; ++i)
    {
        std::string name;
        uint8_t type = 0;
        // The limit is one byte above the writer's, so an overlong name arrives overlong instead
        // of being cut to one that looks valid.
        if (!StringCompressor::Instance().DecodeString(name, int(Table::kMaxColumnNameLength + 2), in) || !in->Read(type) || type > Table::BINARY)
            return fail();
        // Two columns of one name would make cell lookups by name ambiguous.
        if (out->ColumnIndex(name.c_str()) >= 0 || out->AddColumn(name.c_str(), Table::ColumnType(type)) != int(i))
            return fail();
    }
    // With 3 columns a row needs at least 32 + 3 = 35 bits, so a claim of 100 rows is refused when
    // fewer than 3500 bits remain, before the vector is sized.
    uint32_t rows = 0;
    // A row takes at least its identifier and one bit per cell.
    if (!in->ReadCompressed(rows) || size_t(rows) * (32 + columns) > in->GetNumberOfUnreadBits())
        return fail();
    std::vector<Table::Row> read(rows);
    for (uint32_t r = 0; r < rows; ++r)
    {
        Table::Row& row = read[r];
        if (!in->Read(row.rowId))
            return fail();
        row.cells.resize(columns);
        for (uint32_t c = 0; c < columns; ++c)
            if (!DeserializeCell(in, &row.cells[c], out->GetColumnType(c)))
                return fail();
    }
    out->SetRows(std::move(read));
    return true;
}
}  // namespace RakNet
