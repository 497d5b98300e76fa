#pragma once

#include "engine/Value.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <memory>

class QComboBox;
class QTableView;

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {
class Prompter;
}

namespace gk::app::tools {

// Every field of a table's rows in record-number order, fetched a page at a time as the
// view scrolls. An edited cell is stored at once through the row-buffered cursor, so a row
// another workstation changed meanwhile is refused rather than overwritten.
class TableCursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageRows = 100;

    TableCursorModel(engine::Cursor& cursor, Prompter& prompter, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    std::int64_t recnoAt(int row) const { return m_rows.at(row).recno; }

private:
    struct Row {
        std::int64_t recno;
        QList<engine::Value> values;
    };
    bool store(Row& row, int column, const QString& text);

    engine::Cursor& m_cursor;
    Prompter& m_prompter;
    QList<Row> m_rows;
    bool m_atEnd = false;
};

// "Spremeni tabelo": one database file, a table chosen from its tables, and all its rows and
// fields in an editable grid. The table stays open, shared, until the window closes.
class TableGridWindow : public QWidget {
    Q_OBJECT
public:
    TableGridWindow(const QString& databasePath, Prompter& prompter, QWidget* parent = nullptr);
    ~TableGridWindow() override;

    void selectTable(const QString& table);
    TableCursorModel* model() const { return m_model.get(); }
    QTableView* grid() const { return m_grid; }

private:
    Prompter& m_prompter;
    std::unique_ptr<engine::Workspace> m_workspace;
    QString m_alias;
    QComboBox* m_tables;
    QTableView* m_grid;
    std::unique_ptr<engine::Cursor> m_cursor;
    std::unique_ptr<TableCursorModel> m_model;
};

} // namespace gk::app::tools
