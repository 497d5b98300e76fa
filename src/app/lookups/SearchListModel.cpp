/*
 * Feeds a table view from a run of rows copied out of a database cursor, so painting reads the
 * copies and only paging moves the cursor. fetchMore and fetchBefore step the cursor just outside
 * the run and let readPage copy from there. showCursorRow returns a place in the run when it
 * already holds the wanted row, and otherwise replaces the run through resetTo. These methods
 * share the cursor's position, and reading leaves it on another row than before.
 */
#include "app/lookups/SearchListModel.h"

#include "app/framework/DisplayFormat.h"
#include "app/framework/Grid.h"
#include "engine/Error.h"

#include <algorithm>

namespace gk::app {


SearchListModel::SearchListModel(engine::Cursor& cursor, QList<SearchColumn> columns, const QString& codeField,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor), m_columns(std::move(columns)),
      m_codeIndex(cursor.def().fieldIndex(codeField))
{
    // Walks m_columns, since the parameter was moved from. m_fieldIndexes and the values of each
    // Row keep this order, so one column number serves all three lists.
    for (const SearchColumn& c : m_columns) {
        const int i = m_cursor.def().fieldIndex(c.field);
        if (i < 0)
            throw engine::EngineError(
                QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(c.field, m_cursor.def().name));
        m_fieldIndexes << i;
    }
    if (m_codeIndex < 0)
        throw engine::EngineError(
            QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(codeField, m_cursor.def().name));
    reload();
}

int SearchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SearchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant SearchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SearchColumn& column = m_columns[index.column()];
    const engine::FieldDef& f = m_cursor.def().fields[m_fieldIndexes[index.column()]];
    const engine::Value& v = m_rows[index.row()].values[index.column()];
    // Only the check state is answered, so no field text appears beside the box. A field of blanks
    // alone counts as empty.
    if (column.kind == SearchColumn::HasPicture)
        return role == Qt::CheckStateRole ? QVariant(v.toText().trimmed().isEmpty() ? Qt::Unchecked : Qt::Checked)
                                          : QVariant();
    if (column.kind == SearchColumn::Price && role == Qt::DisplayRole)
        return formatAmount(v.toDecimal().rescaled(2)); // a price shows 0,00, not a blank
    return cellData(f, v, role);
}

QVariant SearchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].header;
    if (orientation == Qt::Horizontal && role == ColumnCharsRole && section >= 0 && section < m_columns.size())
        return m_columns[section].kind == SearchColumn::HasPicture
                   ? 2
                   : displayChars(m_cursor.def().fields[m_fieldIndexes[section]]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SearchListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

SearchListModel::Row SearchListModel::currentRow() const
{
    Row row;
    row.recno = m_cursor.recno();
    row.code = m_cursor.value(m_codeIndex).toText();
    for (int i : m_fieldIndexes)
        row.values << m_cursor.value(i);
    return row;
}

bool SearchListModel::stepOutOfWindow(bool forward)
{
    // The window must hold a row here, which both callers test first. After a full page the cursor
    // already stands on the edge row, so reading on the same way needs no gotoRecord.
    const std::int64_t edge = forward ? m_rows.constLast().recno : m_rows.constFirst().recno;
    // The row went away meanwhile: there is no place to go on from.
    if (m_cursor.recno() != edge && !m_cursor.gotoRecord(edge))
        return false;
    return forward ? m_cursor.next() : m_cursor.previous();
}

// From the cursor's row on, in reading order; fewer than `count` rows means the end was met.
QList<SearchListModel::Row> SearchListModel::readPage(bool forward, int count)
{
    QList<Row> page;
    bool onRow = m_cursor.hasRow();
    while (onRow && page.size() < count) {
        page << currentRow();
        if (page.size() < count)
            onRow = forward ? m_cursor.next() : m_cursor.previous();
    }
    return page;
}

bool SearchListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void SearchListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    if (m_rows.isEmpty() ? !m_cursor.first() : !stepOutOfWindow(true)) {
        m_atEnd = true;
        return;
    }
    const QList<Row> page = readPage(true, PageSize);
    // A short page proves the end. With exactly 200 rows the second page is still full, so the
    // flag turns true only when a third call cannot step on.
    m_atEnd = page.size() < PageSize;
    if (page.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    m_rows += page;
    endInsertRows();
}

// Rows read upwards arrive nearest first: 40, 39, 38 must become 38, 39, 40 before they go in
// front. The returned count is how far each row already in the window has moved down.
int SearchListModel::fetchBefore()
{
    if (m_atStart || m_rows.isEmpty() || !stepOutOfWindow(false)) {
        m_atStart = true;
        return 0;
    }
    QList<Row> page = readPage(false, PageSize);
    m_atStart = page.size() < PageSize;
    std::reverse(page.begin(), page.end());
    const int count = static_cast<int>(page.size());
    if (count == 0)
        return 0;
    beginInsertRows({}, 0, count - 1);
    m_rows = page + m_rows;
    endInsertRows();
    return count;
}

void SearchListModel::resetTo(QList<Row> rows, bool atStart, bool atEnd)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_atStart = atStart;
    m_atEnd = atEnd;
    endResetModel();
}

int SearchListModel::rowOfRecno(std::int64_t recno) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].recno == recno)
            return i;
    return -1;
}

int SearchListModel::showCursorRow()
{
    if (!m_cursor.hasRow()) {
        // Past the last row: the list shows the end of the table with no row chosen.
        if (!m_atEnd || m_rows.isEmpty()) {
            m_cursor.last();
            QList<Row> page = readPage(false, PageSize);
            const bool atStart = page.size() < PageSize;
            std::reverse(page.begin(), page.end());
            resetTo(std::move(page), atStart, true);
        }
        return -1;
    }
    // The place is looked up by record number before any reading, because a hit then costs no page
    // and keeps the rows the view already has.
    const std::int64_t recno = m_cursor.recno();
    if (const int row = rowOfRecno(recno); row >= 0)
        return row;
    QList<Row> above;
    bool atStart = false;
    if (m_cursor.previous()) {
        above = readPage(false, RowsAbove);
        atStart = above.size() < RowsAbove;
        std::reverse(above.begin(), above.end());
    } else {
        atStart = true;
    }
    // The upward read left the cursor above the wanted row. Going back makes that row the first of
    // below, so its place equals the number of rows above: with 4 before it, the page is short of
    // 10, atStart is true and 4 is returned.
    m_cursor.gotoRecord(recno);
    const QList<Row> below = readPage(true, RowsBelow);
    const int found = static_cast<int>(above.size());
    resetTo(above + below, atStart, below.size() < RowsBelow);
    return found;
}

void SearchListModel::reload()
{
    // m_atEnd must be false or fetchMore would return at once; m_atStart is true because the first
    // page begins at the table's first row.
    resetTo({}, true, false);
    fetchMore({});
}

} // namespace gk::app
