#include "External/RakNet/DS_Table.h"

#include <algorithm>
#include <cstring>

namespace DataStructures
{
void Table::Cell::Set(double number)
{
    isEmpty = false;
    i = number;
    c.clear();
}

void Table::Cell::Set(const char* text)
{
    isEmpty = false;
    i = 0;
    c = text != nullptr ? text : "";
}

void Table::Cell::Set(const char* data, size_t length)
{
    isEmpty = false;
    c.assign(data != nullptr ? data : "", data != nullptr ? length : 0);
    i = double(c.size());
}

void Table::Cell::Clear()
{
    isEmpty = true;
    i = 0;
    c.clear();
}

int Table::AddColumn(const char* columnName, ColumnType columnType)
{
    if (columnName == nullptr || columnName[0] == '\0' || std::strlen(columnName) > kMaxColumnNameLength)
        return -1;
    const int existing = ColumnIndex(columnName);
    if (existing >= 0)
        return existing;
    m_Columns.push_back({columnName, columnType});
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return int(m_Columns.size() - 1);
}

int Table::ColumnIndex(const char* columnName) const
{
    if (columnName == nullptr)
        return -1;
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].columnName == columnName)
            return int(i);
    return -1;
}

Table::Row* Table::AddRow(unsigned rowId)
{
    auto at = std::lower_bound(m_Rows.begin(), m_Rows.end(), rowId, [](const Row& row, unsigned id) { return row.rowId < id; });
    if (at == m_Rows.end() || at->rowId != rowId)
        at = m_Rows.insert(at, Row());
    at->rowId = rowId;
    at->cells.assign(m_Columns.size(), Cell());
    return &*at;
}

Table::Row* Table::GetRowByID(unsigned rowId)
{
    auto at = std::lower_bound(m_Rows.begin(), m_Rows.end(), rowId, [](const Row& row, unsigned id) { return row.rowId < id; });
    return at != m_Rows.end() && at->rowId == rowId ? &*at : nullptr;
}

bool Table::RemoveRow(unsigned rowId)
{
    auto at = std::lower_bound(m_Rows.begin(), m_Rows.end(), rowId, [](const Row& row, unsigned id) { return row.rowId < id; });
    if (at == m_Rows.end() || at->rowId != rowId)
        return false;
    m_Rows.erase(at);
    return true;
}

void Table::SetRows(std::vector<Row> rows)
{
    // Rows as a table is stored, in order with one of each identifier and
    // cells that match, are taken as they are.
    bool ordered = true;
    for (size_t i = 0; ordered && i < rows.size(); ++i)
        ordered = rows[i].cells.size() == m_Columns.size() && (i == 0 || rows[i - 1].rowId < rows[i].rowId);
    if (ordered)
    {
        m_Rows = std::move(rows);
        return;
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](const Row& row) { return row.cells.size() != m_Columns.size(); }), rows.end());
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.rowId < b.rowId; });
    m_Rows.clear();
    for (Row& row : rows)
    {
        if (!m_Rows.empty() && m_Rows.back().rowId == row.rowId)
            m_Rows.back() = std::move(row);
        else
            m_Rows.push_back(std::move(row));
    }
}

std::vector<Table::Row> Table::TakeRows()
{
    std::vector<Row> rows = std::move(m_Rows);
    m_Rows.clear();
    return rows;
}

void Table::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}
}  // namespace DataStructures
