// A table of named, typed columns and rows of cells, keyed by row identifier:
// what a lightweight database holds and what its queries answer with
// (TableSerializer.h gives the stored form).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace DataStructures
{
class Table
{
public:
    enum ColumnType
    {
        NUMERIC = 0,
        STRING = 1,
        BINARY = 2
    };
    // Column names are at most this many bytes.
    static constexpr size_t kMaxColumnNameLength = 64;

    // One value. A number lives in i; a text or binary data in c, whose size for
    // binary data i repeats. A cleared cell is empty.
    struct Cell
    {
        bool isEmpty = true;
        double i = 0;
        std::string c;

        void Set(double number);
        void Set(const char* text);
        void Set(const char* data, size_t length);
        void Clear();
        bool operator==(const Cell& other) const { return isEmpty == other.isEmpty && i == other.i && c == other.c; }
    };

    struct ColumnDescriptor
    {
        std::string columnName;
        ColumnType columnType = NUMERIC;
    };

    struct Row
    {
        unsigned rowId = 0;
        // One per column, in column order.
        std::vector<Cell> cells;
    };

    // The new column's index; an existing name gives its index; a name that is
    // empty or too long gives -1 and adds nothing.
    int AddColumn(const char* columnName, ColumnType columnType);
    int ColumnIndex(const char* columnName) const;
    unsigned GetColumnCount() const { return unsigned(m_Columns.size()); }
    ColumnType GetColumnType(unsigned index) const { return m_Columns[index].columnType; }
    const char* ColumnName(unsigned index) const { return m_Columns[index].columnName.c_str(); }
    const std::vector<ColumnDescriptor>& GetColumns() const { return m_Columns; }

    // Rows are kept in the order of their identifiers. A row added under an
    // identifier in use replaces it; its cells are empty, one per column.
    Row* AddRow(unsigned rowId);
    Row* GetRowByID(unsigned rowId);
    const Row* GetRowByIndex(unsigned index) const { return index < m_Rows.size() ? &m_Rows[index] : nullptr; }
    unsigned GetRowCount() const { return unsigned(m_Rows.size()); }
    bool RemoveRow(unsigned rowId);
    // Replaces every row at once (the last of several under one identifier
    // wins); rows whose cells do not match the columns are dropped.
    void SetRows(std::vector<Row> rows);
    // Every row, in order, taken out of the table (its columns stay).
    std::vector<Row> TakeRows();
    void Clear();

private:
    std::vector<ColumnDescriptor> m_Columns;
    std::vector<Row> m_Rows;
};
}  // namespace DataStructures
