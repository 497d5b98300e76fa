#pragma once

#include "engine/Value.h"

#include <QAbstractTableModel>
#include <QList>
#include <limits>
#include <optional>

namespace gk::engine {
class Cursor;
}

namespace gk::app {

// One column of a grid: the field it shows and its heading.
struct GridColumn {
    QString field;
    QString header;
};

// A read-only grid model over a cursor, in the cursor's order and filter. Rows are read a page
// at a time as the view scrolls towards them, never the whole table. The model moves the
// cursor as it reads: give it a cursor of its own, not the one a form navigates.
// Amounts show blank when zero, else with thousands separators; dates in the short format.
class CursorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DefaultPageSize = 100;

    CursorTableModel(engine::Cursor& cursor, QList<GridColumn> columns, QObject* parent = nullptr,
                     int pageSize = DefaultPageSize);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Starts again from the first row, after the table or the cursor's order changed.
    void reload();
    // The record number of a shown row.
    std::int64_t recnoAt(int row) const { return m_rows.at(row).recno; }
    // The row showing a record, reading on page by page as scrolling to it would; -1 when the
    // cursor's rows do not hold it. `within` stops the search after that many rows.
    int rowOfRecno(std::int64_t recno, int within = std::numeric_limits<int>::max());
    // The value a shown cell holds as read, and a new one for it after the form stored it.
    const engine::Value& valueAt(int row, int column) const { return m_rows.at(row).values.at(column); }
    void setValueAt(int row, int column, const engine::Value& value);
    const engine::FieldDef& fieldOf(int column) const;
    // The sum of a number column over all the cursor's rows, when every one of them is read
    // (the cursor's own sum, without asking the storage again); nothing while more may follow.
    std::optional<engine::Decimal> totalOf(const QString& field) const;

private:
    struct Row {
        std::int64_t recno = 0;
        QList<engine::Value> values; // one per column
    };
    Row currentRow() const;
    bool resumeAfterLastRow();

    engine::Cursor& m_cursor;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndexes;
    int m_pageSize;
    QList<Row> m_rows;
    bool m_atEnd = false;
};

} // namespace gk::app
