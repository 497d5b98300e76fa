#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QPair>
#include <cstdint>

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class CursorTableModel;
class Prompter;

// The grid of page "Kuverte": the partners with their bank account and envelope mark, both
// editable and written to PART at once, through an unbuffered cursor of its own. A written
// value shows at once without reading the page again.
class EnvelopeModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    static constexpr int ZiroColumn = 5;
    static constexpr int IzbiraColumn = 6;

    EnvelopeModel(CursorTableModel& rows, engine::Cursor& writer, Prompter& prompter, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Reads the rows anew from the first, after the order or all the marks changed.
    void reload();

private:
    bool write(int row, int column, const QVariant& value);

    CursorTableModel& m_rows;
    engine::Cursor& m_writer;
    Prompter& m_prompter;
    QHash<QPair<std::int64_t, int>, QVariant> m_written; // (record, column) -> value shown
};

} // namespace gk::app
