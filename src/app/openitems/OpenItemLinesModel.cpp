/*
 * Adds one switchable editable column to the cursor-backed table model, and an editor that limits
 * typing to digits. An edit goes from the editor to setData, which parses it, compares it with the
 * number in the cell and hands both numbers to the store callback. The model's own value changes
 * only after the callback has agreed, so a refused edit leaves the old number in place.
 */
#include "app/openitems/OpenItemLinesModel.h"

#include "engine/Field.h"

#include <QBrush>
#include <QColor>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace gk::app {

OpenItemLinesModel::OpenItemLinesModel(engine::Cursor& cursor, QList<GridColumn> columns, int linkColumn, Store store,
                                       QObject* parent)
    : CursorTableModel(cursor, std::move(columns), parent), m_linkColumn(linkColumn), m_store(std::move(store))
{
}

void OpenItemLinesModel::setLinkEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    // Flags and background of the column depend on the switch, so views must ask for them again.
    // With no rows there is no last index to name.
    if (rowCount() > 0)
        emit dataChanged(index(0, m_linkColumn), index(rowCount() - 1, m_linkColumn));
}

Qt::ItemFlags OpenItemLinesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = CursorTableModel::flags(index);
    if (index.isValid() && index.column() == m_linkColumn && m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant OpenItemLinesModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && index.column() == m_linkColumn) {
        if (role == Qt::BackgroundRole)
            return QBrush(m_editable ? QColor(170, 200, 255) : QColor(220, 220, 220));
        // The editor starts from the plain decimal text of the value, whatever the display role
        // gives.
        if (role == Qt::EditRole)
            return valueAt(index.row(), index.column()).toDecimal().toString();
    }
    return CursorTableModel::data(index, role);
}

bool OpenItemLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != m_linkColumn || role != Qt::EditRole || !m_editable)
        return false;
    const QString typed = value.toString().trimmed();
    bool ok = true;
    // An emptied cell means 0, and ok stays true because no conversion runs. Other text that is no
    // whole number, or does not fit 64 bits, clears ok and is refused.
    const qint64 number = typed.isEmpty() ? 0 : typed.toLongLong(&ok);
    if (!ok || number < 0)
        return false;
    const engine::Decimal seen = valueAt(index.row(), index.column()).toDecimal();
    const engine::Decimal wanted = engine::Decimal::fromInteger(number);
    // Leaving a cell unchanged counts as success without calling the store, so nothing is written.
    // Typing 0042 over 42 is no change either.
    if (wanted == seen)
        return true;
    // The number seen goes along with the new one, so the store can tell whether the record still
    // holds it.
    if (!m_store(index.row(), seen, wanted))
        return false;
    setValueAt(index.row(), index.column(), engine::Value(wanted));
    return true;
}

QWidget* LinkedDocumentDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    // The cast gives null for an editor that is not a line edit; null is then returned and the
    // cell opens no editor.
    auto* editor = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (editor) {
        editor->setObjectName(QStringLiteral("veznidok"));
        // With 8 digits the pattern is \d{0,8}. Empty text passes, and setData reads it as 0.
        editor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(m_digits)), editor));
    }
    return editor;
}

} // namespace gk::app
