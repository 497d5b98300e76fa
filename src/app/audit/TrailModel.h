#pragma once

#include "engine/Connection.h"
#include "engine/Cursor.h"

#include <QAbstractTableModel>
#include <QList>
#include <memory>

namespace gk::report {
class QuerySource;
}

namespace gk::app {

// The grid of "Revizijska sled": the trail's entries under a condition, read from the view
// a page at a time as the grid scrolls, never all at once.
class TrailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Cas, Uporabnik, Postaja, Tabela, Zapis, Operacija, Dokument, Spremembe, ColumnCount };

    explicit TrailModel(QObject* parent = nullptr);
    ~TrailModel() override;

    // Reads anew from the connection's trail view under the condition.
    void load(engine::Connection& connection, const engine::Condition& condition);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    std::unique_ptr<report::QuerySource> m_source;
    QList<QList<engine::Value>> m_rows;
    bool m_ended = true;
};

} // namespace gk::app
