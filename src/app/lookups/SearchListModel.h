#pragma once

#include "app/lookups/SearchSpec.h"

#include <QAbstractTableModel>

namespace gk::app {

// The rows of a search list: a window of consecutive rows of the cursor's order, read a page at
// a time. Unlike a grid that always starts at the first row, the window can be put down at any
// row the incremental search finds, and grows upwards as well as downwards as the list is
// scrolled, so a jump into the middle of a large code list reads a page, not what lies before.
// The model moves its cursor as it reads: give it a cursor of its own.
class SearchListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageSize = 100;
    // Rows read around a row the list is put down at: some above, so it is not on the first
    // line, and a few screens below; scrolling reads on from there a page at a time.
    static constexpr int RowsAbove = 10;
    static constexpr int RowsBelow = 50;

    SearchListModel(engine::Cursor& cursor, QList<SearchColumn> columns, const QString& codeField,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Rows above the window not read yet, and reading a page of them.
    bool canFetchBefore() const { return !m_atStart; }
    int fetchBefore();

    // Puts the window down at the cursor's row and returns that row's place in the model, or -1
    // when the cursor is past the last row (the window then shows the last rows). A row already
    // in the window is found there without reading.
    int showCursorRow();
    // Starts again from the first row.
    void reload();

    QString codeAt(int row) const { return m_rows.at(row).code; }
    std::int64_t recnoAt(int row) const { return m_rows.at(row).recno; }
    int rowOfRecno(std::int64_t recno) const;

private:
    struct Row {
        std::int64_t recno = 0;
        QString code;
        QList<engine::Value> values; // one per column
    };
    Row currentRow() const;
    // From the first, or the last, row of the window to the next one out; false at the end.
    bool stepOutOfWindow(bool forward);
    QList<Row> readPage(bool forward, int count);
    void resetTo(QList<Row> rows, bool atStart, bool atEnd);

    engine::Cursor& m_cursor;
    QList<SearchColumn> m_columns;
    QList<int> m_fieldIndexes;
    int m_codeIndex;
    QList<Row> m_rows;
    bool m_atStart = false;
    bool m_atEnd = false;
};

} // namespace gk::app
