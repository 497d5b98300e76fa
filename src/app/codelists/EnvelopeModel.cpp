/*
 * Lets two columns of a read-only overview be edited in place. Reading passes through to the
 * source model, while setData() writes through a separate cursor and keeps the result in
 * m_written, keyed by recno and column. data() looks there first, so a change shows at once
 * without rereading the rows; reload() drops these values and reads the source again.
 */
#include "app/codelists/EnvelopeModel.h"

#include "app/framework/CursorTableModel.h"
#include "app/framework/Prompter.h"
#include "engine/Cursor.h"
#include "engine/Error.h"

namespace gk::app {

// The row model, cursor and prompter are held by reference and must outlive this model.
EnvelopeModel::EnvelopeModel(CursorTableModel& rows, engine::Cursor& writer, Prompter& prompter, QObject* parent)
    : QIdentityProxyModel(parent), m_rows(rows), m_writer(writer), m_prompter(prompter)
{
    setSourceModel(&m_rows);
}

Qt::ItemFlags EnvelopeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.column() == ZiroColumn)
        f |= Qt::ItemIsEditable;
    else if (index.column() == IzbiraColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant EnvelopeModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid()) {
        // Keyed by recno and not by row number, so a written value belongs to its record wherever
        // that stands in the grid.
        const auto key = qMakePair(m_rows.recnoAt(index.row()), index.column());
        if (auto it = m_written.constFind(key); it != m_written.constEnd()) {
            if (index.column() == IzbiraColumn && role == Qt::CheckStateRole)
                return it->toBool() ? Qt::Checked : Qt::Unchecked;
            if (index.column() == ZiroColumn && (role == Qt::DisplayRole || role == Qt::EditRole))
                return *it;
        }
        // The editor opens with the text the cell shows, whatever the source gives for the edit
        // role.
        if (index.column() == ZiroColumn && role == Qt::EditRole)
            return QIdentityProxyModel::data(index, Qt::DisplayRole);
    }
    return QIdentityProxyModel::data(index, role);
}

bool EnvelopeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    bool written = false;
    if (index.column() == ZiroColumn && role == Qt::EditRole)
        written = write(index.row(), ZiroColumn, value.toString().trimmed());
    else if (index.column() == IzbiraColumn && role == Qt::CheckStateRole)
        written = write(index.row(), IzbiraColumn, value.toInt() == Qt::Checked);
    // The write goes past the source model, which sends no signal for it, so the view is told
    // here. DisplayRole is added because an edit arrives as EditRole but is painted from the
    // display text.
    if (written)
        emit dataChanged(index, index, {role, Qt::DisplayRole});
    return written;
}

bool EnvelopeModel::write(int row, int column, const QVariant& value)
{
    const bool mark = column == IzbiraColumn;
    const QString field = mark ? QStringLiteral("izbira_pp") : QStringLiteral("ziro_pp");
    const std::int64_t recno = m_rows.recnoAt(row);
    // An engine error becomes a message and a false result. m_written is filled only after
    // setValue() has succeeded, so the cell then goes on showing its former value.
    try {
        if (!m_writer.gotoRecord(recno))
            return false; // marked deleted meanwhile at another station
        m_writer.setValue(field, mark ? engine::Value(value.toBool()) : engine::Value(value.toString()));
        // Read back from the cursor, so the cell shows the value as the field holds it and not as
        // it was typed.
        m_written.insert(qMakePair(recno, column),
                         mark ? QVariant(m_writer.flag(field)) : QVariant(m_writer.text(field).trimmed()));
        return true;
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        return false;
    }
}

void EnvelopeModel::reload()
{
    // Cleared before the rows are read again; otherwise older written values would cover what the
    // source has just read.
    m_written.clear();
    m_rows.reload();
}

} // namespace gk::app
