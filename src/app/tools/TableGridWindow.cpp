/*
 * Lets the user view and edit the rows of one table at a time in a grid. The window owns a cursor
 * on the chosen table and a model over it; the model copies rows page by page into m_rows and
 * answers the grid from those copies. An edit moves the same cursor to its row, stores the one
 * field and takes the row's values back. Paging and storing share the cursor, so each sets its own
 * filter first and relies on no position left by the other.
 */
#include "app/tools/TableGridWindow.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Grid.h"
#include "app/framework/Prompter.h"
#include "app/shell/Setit.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTableView>
#include <QVBoxLayout>

namespace gk::app::tools {

namespace {

// "AB   " is shown as "AB", while leading blanks stay, since they are part of the text.
QString shown(const engine::FieldDef& field, const engine::Value& value)
{
    QString text = value.toText();
    // Text is stored padded to its width; the padding comes back when it is written.
    if (field.type == engine::FieldType::Char)
        while (text.endsWith(u' '))
            text.chop(1);
    return text;
}

// The number is bound as a parameter, but the comparison becomes part of the condition's text, so
// it has to be an operator written in the code.
engine::Condition recnoIs(const char* comparison, std::int64_t recno)
{
    return {QStringLiteral("\"_recno\" %1 ?").arg(QLatin1String(comparison)), {engine::Value::integer(recno)}};
}

} // namespace

// The first page is read at once, so an engine error can leave the constructor; selectTable builds
// the model under runGuarded for that reason.
TableCursorModel::TableCursorModel(engine::Cursor& cursor, Prompter& prompter, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor), m_prompter(prompter)
{
    fetchMore({});
}

int TableCursorModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TableCursorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_cursor.def().fields.size());
}

QVariant TableCursorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return shown(m_cursor.def().fields.at(index.column()), m_rows.at(index.row()).values.at(index.column()));
}

QVariant TableCursorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == ColumnCharsRole)
        return displayChars(m_cursor.def().fields.at(section));
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_cursor.def().fields.at(section).name;
    // The row header shows the record number, not the position, so deleted rows leave gaps.
    return QVariant::fromValue(static_cast<qlonglong>(m_rows.at(section).recno));
}

Qt::ItemFlags TableCursorModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool TableCursorModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

// Needs the cursor to deliver rows by rising record number: with 1, 2 and 5 held, the next page
// asks for those above 5.
void TableCursorModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    // Each page starts after the last row shown, so rows another workstation deletes in the
    // meantime neither repeat nor stop the paging.
    m_cursor.setFilter(recnoIs(">", m_rows.isEmpty() ? 0 : m_rows.constLast().recno));
    QList<Row> page;
    while (m_cursor.hasRow() && page.size() < PageRows) {
        page.append({m_cursor.recno(), m_cursor.values()});
        m_cursor.next();
    }
    // A full page leaves the cursor on the row after it, which tells that more follow. That row is
    // not lost, as the next filter takes it in again.
    m_atEnd = !m_cursor.hasRow();
    if (page.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // The last index is inclusive: 100 rows held and 50 new ones give 100 to 149. An empty page
    // has returned above, as it has no such range.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    m_rows.append(page);
    endInsertRows();
}

bool TableCursorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    Row& row = m_rows[index.row()];
    // Leaving a cell unchanged writes nothing. Both sides are compared without the padding.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return false;
    const bool stored = store(row, index.column(), value.toString());
    // The whole row is announced, also after a refusal, because store may have brought in other
    // fields changed meanwhile.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return stored;
}

bool TableCursorModel::store(Row& row, int column, const QString& text)
{
    const QString field = m_cursor.def().fields.at(column).name;
    bool stored = false;
    const bool ran = runGuarded(m_prompter, &m_cursor.workspace(), [&] {
        m_cursor.setFilter(recnoIs("=", row.recno));
        if (!m_cursor.hasRow()) {
            m_prompter.message(QStringLiteral("Napaka"), QStringLiteral("Vrstica %1 ne obstaja več.").arg(row.recno),
                               Icon::Stop);
            // Leaves the lambda only, so ran is true and stored stays false; the old values remain
            // in the grid.
            return;
        }
        m_cursor.setValue(field, engine::Value(text));
        const engine::StoreResult result = m_cursor.store();
        if (!result.ok()) {
            // The typed value is dropped before the row is read again, so row.values below takes
            // what the table holds.
            m_cursor.revert();
            m_cursor.refresh(); // show what the row holds now
            m_prompter.message(QStringLiteral("Napaka"), result.message, Icon::Stop);
        }
        row.values = m_cursor.values();
        stored = result.ok();
    });
    if (!ran) // the row buffer is no transaction: the change typed goes with the failure
        m_cursor.revert();
    return stored;
}

TableGridWindow::TableGridWindow(const QString& databasePath, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_prompter(prompter),
      m_workspace(std::make_unique<engine::Workspace>(QStringLiteral("Spremeni tabelo"))),
      m_alias(QFileInfo(databasePath).completeBaseName().toUpper()), m_tables(new QComboBox(this)),
      m_grid(new Grid(this))
{
    setObjectName(QStringLiteral("SPREMENI_TABELO"));
    setWindowTitle(QStringLiteral("Spremeni tabelo – ") + QFileInfo(databasePath).fileName());
    m_workspace->attach(databasePath, m_alias);
    setit(*m_workspace);
    m_tables->setObjectName(QStringLiteral("tabele"));
    m_tables->addItems(m_workspace->connection().tables(m_alias));
    // A filled combo box selects its first entry by itself, which would name a table the grid does
    // not show.
    m_tables->setCurrentIndex(-1);
    // textActivated comes from the user's choice alone, so setCurrentText in selectTable does not
    // call it again.
    connect(m_tables, &QComboBox::textActivated, this, &TableGridWindow::selectTable);
    m_grid->setObjectName(QStringLiteral("mreza"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tables);
    layout->addWidget(m_grid, 1);
    static_cast<Grid*>(m_grid)->setVisibleRows(18);
    resize(1100, 560);
}

// The model is a member and is destroyed before the base class deletes the grid, so the grid lets
// go of it first.
TableGridWindow::~TableGridWindow()
{
    m_grid->setModel(nullptr);
}

void TableGridWindow::selectTable(const QString& table)
{
    // Taken down from the outside in: the grid uses the model, and the model holds a reference to
    // the cursor.
    m_grid->setModel(nullptr);
    m_model.reset();
    m_cursor.reset();
    if (!runGuarded(m_prompter, m_workspace.get(), [&] {
            m_cursor = std::make_unique<engine::Cursor>(*m_workspace, m_alias, table);
            // With row buffering a typed value waits in the buffer until store, so the model can
            // still revert it.
            m_cursor->setBuffering(engine::Buffering::Row);
            m_model = std::make_unique<TableCursorModel>(*m_cursor, m_prompter);
        })) {
        // The cursor may exist although the model failed, so both are cleared and the grid stays
        // empty.
        m_model.reset();
        m_cursor.reset();
        return;
    }
    m_grid->setModel(m_model.get());
    if (m_tables->currentText() != table)
        m_tables->setCurrentText(table);
}

} // namespace gk::app::tools
