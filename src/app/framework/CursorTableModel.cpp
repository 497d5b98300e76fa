/*
 * Feeds a grid from a cursor, one page at a time. The constructor resolves the column fields and
 * reads the first page; the view then asks canFetchMore and fetchMore for the rest until m_atEnd
 * is set. Cells are answered from the copies in m_rows, so painting never moves the cursor, and
 * reload() drops those copies and starts again.
 */
#include "app/framework/CursorTableModel.h"

#include "app/framework/DisplayFormat.h"
#include "app/framework/Grid.h"
#include "engine/Cursor.h"
#include "engine/Error.h"

#include <algorithm>

namespace gk::app {


CursorTableModel::CursorTableModel(engine::Cursor& cursor, QList<GridColumn> columns, QObject* parent, int pageSize)
    : QAbstractTableModel(parent), m_cursor(cursor), m_columns(std::move(columns)), m_pageSize(std::max(1, pageSize))
{
    // Names are resolved once, in column order, so m_fieldIndexes[i] belongs to m_columns[i]. An
    // unknown field throws before any row is read.
    for (const GridColumn& c : m_columns) {
        const int i = m_cursor.def().fieldIndex(c.field);
        if (i < 0)
            throw engine::EngineError(
                QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(c.field, m_cursor.def().name));
        m_fieldIndexes << i;
    }
    fetchMore({});
}

int CursorTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CursorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const engine::FieldDef& f = m_cursor.def().fields[m_fieldIndexes[index.column()]];
    const engine::Value& v = m_rows[index.row()].values[index.column()];
    return cellData(f, v, role);
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].header;
    if (orientation == Qt::Horizontal && role == ColumnCharsRole && section >= 0 && section < m_columns.size())
        return displayChars(m_cursor.def().fields[m_fieldIndexes[section]]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CursorTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

CursorTableModel::Row CursorTableModel::currentRow() const
{
    Row row;
    row.recno = m_cursor.recno();
    for (int i : m_fieldIndexes)
        row.values << m_cursor.value(i);
    return row;
}

// Needs at least one row in m_rows. False means either that no row follows or that the last one
// shown cannot be found again; fetchMore treats both as the end.
bool CursorTableModel::resumeAfterLastRow()
{
    const std::int64_t last = m_rows.constLast().recno;
    // Someone moved the cursor, or the row went away meanwhile: then there is no place to go on from.
    if (m_cursor.recno() != last && !m_cursor.gotoRecord(last))
        return false;
    return m_cursor.next();
}

void CursorTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    QList<Row> page;
    bool onRow = m_rows.isEmpty() ? m_cursor.first() : resumeAfterLastRow();
    while (onRow) {
        page << currentRow();
        // Stops before stepping on, so the cursor rests on the last row read, where
        // resumeAfterLastRow expects it.
        if (page.size() == m_pageSize)
            break;
        onRow = m_cursor.next();
    }
    // A full page leaves the end undecided. With exactly 100 rows and a page of 100, the first
    // fetch fills up, and the second finds no row, sets m_atEnd and inserts nothing.
    if (!onRow)
        m_atEnd = true;
    if (page.isEmpty())
        return;
    const int firstNew = static_cast<int>(m_rows.size());
    // The last index is inclusive: 50 new rows after 100 are announced as 100 to 149.
    beginInsertRows({}, firstNew, firstNew + static_cast<int>(page.size()) - 1);
    m_rows += page;
    endInsertRows();
}

// With pages of 100 and `within` 150, rows 0 to 99 are compared, a second page is read, rows 100
// to 149 are compared, and the result is -1.
int CursorTableModel::rowOfRecno(std::int64_t recno, int within)
{
    for (int from = 0;;) {
        for (int row = from; row < m_rows.size() && row < within; ++row)
            if (m_rows[row].recno == recno)
                return row;
        from = static_cast<int>(m_rows.size());
        if (from >= within || !canFetchMore({}))
            return -1;
        fetchMore({});
    }
}

void CursorTableModel::setValueAt(int row, int column, const engine::Value& value)
{
    // Changes only the copy shown here; nothing is written through the cursor.
    m_rows[row].values[column] = value;
    emit dataChanged(index(row, column), index(row, column));
}

const engine::FieldDef& CursorTableModel::fieldOf(int column) const
{
    return m_cursor.def().fields[m_fieldIndexes[column]];
}

std::optional<engine::Decimal> CursorTableModel::totalOf(const QString& field) const
{
    const auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                     [&](const GridColumn& c) { return c.field == field; });
    if (!m_atEnd || column == m_columns.end())
        return std::nullopt;
    const int index = static_cast<int>(column - m_columns.begin());
    // Starts at the field's own scale, so a table without rows still gives a zero with the right
    // decimals.
    engine::Decimal total(0, fieldOf(index).scale);
    for (const Row& row : m_rows)
        total += row.values[index].toDecimal();
    return total;
}

void CursorTableModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_atEnd = false;
    endResetModel();
    // Called after the reset has ended, because fetchMore announces its own row insertion and the
    // two must not nest.
    fetchMore({});
}

} // namespace gk::app
