#pragma once

#include "app/framework/CursorTableModel.h"

#include <QStyledItemDelegate>
#include <functional>

namespace gk::app {

// The grid of PROMSA's review: read-only but for the linked-document column, which takes edits
// while the form says so (the open-items view) and is then shown on blue, else on grey. An
// edit is handed to `store` when the cell is left; only what it accepts is shown.
class OpenItemLinesModel : public CursorTableModel {
    Q_OBJECT
public:
    // store(row, seen, wanted): true when the new number is stored.
    using Store = std::function<bool(int row, const engine::Decimal& seen, const engine::Decimal& wanted)>;

    OpenItemLinesModel(engine::Cursor& cursor, QList<GridColumn> columns, int linkColumn, Store store,
                       QObject* parent = nullptr);

    void setLinkEditable(bool editable);
    bool linkEditable() const { return m_editable; }
    int linkColumn() const { return m_linkColumn; }

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    int m_linkColumn;
    Store m_store;
    bool m_editable = false;
};

// The editor of a linked-document cell: digits only, as many as the field holds.
class LinkedDocumentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    LinkedDocumentDelegate(int digits, QObject* parent) : QStyledItemDelegate(parent), m_digits(digits) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_digits;
};

} // namespace gk::app
