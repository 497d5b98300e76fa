/*
 * Shows ledger lines in a grid and changes one of them through a transfer dialog, opened by a
 * double-click in a single column. Three cursors on the same table share the work: m_lines feeds
 * the grid, m_nav is the active table whose row refresh() follows, and m_editor carries the
 * change. edit() wraps the dialog in a transaction, commits only if the dialog set shrani, and
 * then reads the grid again. Subclasses set the order or filter, call buildGrid and supply the
 * dialog.
 */
#include "app/openitems/TransferForms.h"

#include "app/framework/ControlSwitch.h"
#include "app/framework/Grid.h"
#include "app/openitems/TransferDialogs.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");

} // namespace

LineTransferForm::LineTransferForm(MainWindow& main, const QString& name, const QString& table, int editColumn)
    : Mkfform(main, name), m_editColumn(editColumn)
{
    attachLedger();
    m_lines = &openTable(Gk, table);
    m_nav = &openTable(Gk, table);
    m_editor = &openTable(Gk, table);
    // Row buffering keeps unsaved changes in this cursor, so that edit() can drop them with
    // revert().
    m_editor->setBuffering(engine::Buffering::Row);
    m_kopl = &openTable(Sifranti, QStringLiteral("KOPL"));
    m_kopl->setOrder(QStringLiteral("sif_kon"));
    m_stm = &openTable(Sifranti, QStringLiteral("STM"));
    m_stm->setOrder(QStringLiteral("naz_sm"));
    setActivetable(m_nav);
    mnew = muredi = mtisk = mdelete = false;
}

// Called from a subclass's constructor once m_lines has its order or filter, because the model is
// made on that cursor and the first row is selected here.
void LineTransferForm::buildGrid(const QList<GridColumn>& columns)
{
    m_model = new CursorTableModel(*m_lines, columns, this);
    auto* grid = new Grid(this);
    grid->setObjectName(objectName().toLower());
    grid->setModel(m_model);
    grid->setVisibleRows(15);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    m_grid = grid;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { edit(index); });
    // findChildren sees only widgets that exist already, so this comes after the grid is in place.
    for (QWidget* w : findChildren<QWidget*>())
        keepStateOnSwitch(w);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

// Selects the row m_nav stands on and keeps the column, or takes column 0 if nothing was current.
// The search is given one page more than the rows the model has now; a record not found leaves the
// selection alone.
void LineTransferForm::refresh()
{
    Mkfform::refresh();
    if (!m_model || !m_nav->hasRow())
        return;
    const int row = m_model->rowOfRecno(m_nav->recno(), m_model->rowCount() + CursorTableModel::DefaultPageSize);
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, std::max(0, m_grid->currentIndex().column())));
}

void LineTransferForm::edit(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != m_editColumn)
        return;
    // The record and row numbers are taken now because the reload below can make the index
    // invalid.
    const std::int64_t recno = m_model->recnoAt(index.row());
    const int row = index.row();
    guarded([&] {
        engine::Workspace& ws = workspace();
        // The dialog keeps a reference to this flag, so it is declared outside the dialog's block
        // and can be read after the dialog is gone.
        bool shrani = false;
        ws.begin();
        // The transaction is already open here, so this early return has to roll it back too.
        if (!m_editor->gotoRecord(recno)) {
            ws.rollback();
            return; // gone meanwhile; the grid is read again below
        }
        {
            // The inner block destroys the dialog before the transaction ends, so none of its
            // controls still uses m_editor at the commit or revert.
            std::unique_ptr<TransferDialog> dialog = makeDialog(shrani);
            if (m_entryRunner)
                m_entryRunner(*dialog);
            else
                dialog->exec();
        }
        if (shrani) {
            ws.commit();
        } else {
            m_editor->revert();
            ws.rollback();
        }
    });
    m_model->reload();
    // The change may have moved the line or taken it out of the grid. It is looked for by record
    // number, up to a page past its old row, and selected only if found.
    const int shown = m_model->rowOfRecno(recno, row + CursorTableModel::DefaultPageSize);
    if (shown >= 0)
        m_grid->setCurrentIndex(m_model->index(shown, m_editColumn));
}

// ---------------------------------------------------------------- PROMSAZA

Promsaza::Promsaza(MainWindow& main) : LineTransferForm(main, QStringLiteral("PROMSAZA"), QStringLiteral("PROMSA"), 8)
{
    // The grid and m_nav get the same order, so that moving in m_nav follows the rows on the
    // screen.
    for (engine::Cursor* c : {m_lines, m_nav})
        c->setOrder(QStringLiteral("zap_st"));
    m_part = &openTable(Sifranti, QStringLiteral("PART"));
    m_part->setOrder(QStringLiteral("sif_pp"));
    // The base class was given 8 as the edit column, which is sif_pp counted from 0; a column
    // added before it would shift that.
    buildGrid({{"zap_st", "Zap.št."},
               {"sif_nal", "Nalog"},
               {"datum_nal", "Datum"},
               {"sif_kon", "Konto"},
               {"veznidok", "Vezni dokument"},
               {"debet", "Debet"},
               {"kredit", "Kredit"},
               {"tekst", "Tekst"},
               {"sif_pp", "Šifra PP"},
               {"datum_val", "Valuta"}});
    m_nav->first();
}

// edit() has put m_editor on the record before this call, as the dialog reads the line while it is
// built.
std::unique_ptr<TransferDialog> Promsaza::makeDialog(bool& shrani)
{
    return std::make_unique<Promsavnos>(TransferTables{*m_editor, *m_kopl, *m_stm, m_part}, shrani, mainWindow(),
                                        this);
}

// ---------------------------------------------------------------- PROMSTMZA

Promstmza::Promstmza(MainWindow& main)
    : LineTransferForm(main, QStringLiteral("PROMSTMZA"), QStringLiteral("PROMGK"), 8)
{
    // Tied to the account in the chart: only lines of cost-centre accounts, none of an account
    // the chart lacks. The chart is looked up by its key for each line.
    const engine::Condition costCentreAccounts{QStringLiteral("\"sif_kon\" IN (SELECT k.\"sif_kon\" FROM %1 k WHERE k.\"_del\" = 0 AND "
                                       "k.\"kontostm\" = 1)")
                            .arg(workspace().connection().qualified(Sifranti, QStringLiteral("KOPL"))),
                        {}};
    // m_editor needs no filter: it is reached by the record number of a row in the filtered grid.
    for (engine::Cursor* c : {m_lines, m_nav})
        c->setFilter(costCentreAccounts);
    buildGrid({{"zap_st", "Zap.št."},
               {"sif_nal", "Nalog"},
               {"datum_nal", "Datum"},
               {"sif_kon", "Konto"},
               {"sif_protikon", "Protikonto"},
               {"debet", "Debet"},
               {"kredit", "Kredit"},
               {"tekst", "Tekst"},
               {"sif_sm", "SM"}});
    m_nav->first();
}

// The partners pointer stays null, since this dialog does not use it.
std::unique_ptr<TransferDialog> Promstmza::makeDialog(bool& shrani)
{
    return std::make_unique<Promstmvnos>(TransferTables{*m_editor, *m_kopl, *m_stm}, shrani, mainWindow(), this);
}

} // namespace gk::app
