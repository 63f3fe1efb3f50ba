// The stored form of a table and of single cells in bit streams: the column
// count and each column's name and type, the row count, and per row its
// identifier and its cells in column order. A cell is a presence bit, then a
// number (64 bits) or a length (a compressed 32-bit count) and that many bytes.
//
// Readers bound every count by the bits that remain before they allocate, so a
// table from the network cannot claim more rows, columns or bytes than it holds.
#pragma once

#include "External/RakNet/BitStream.h"
#include "External/RakNet/DS_Table.h"

namespace RakNet
{
class TableSerializer
{
public:
    static constexpr unsigned kMaxColumns = 256;

    static void SerializeTable(const DataStructures::Table& in, BitStream* out);
    // False, with the table emptied, for anything but one whole table.
    static bool DeserializeTable(const unsigned char* data, unsigned length, DataStructures::Table* out);
    static bool DeserializeTable(BitStream* in, DataStructures::Table* out);

    static void SerializeCell(BitStream* out, const DataStructures::Table::Cell& cell, DataStructures::Table::ColumnType type);
    static bool DeserializeCell(BitStream* in, DataStructures::Table::Cell* cell, DataStructures::Table::ColumnType type);
};
}  // namespace RakNet
