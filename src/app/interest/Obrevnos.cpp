/*
 * Keeps the list of general interest lines and charges interest on them. The grid, the entry
 * dialog, the deletes and the calculation all share the single cursor m_lines, so each action
 * places it as needed and ends in refresh(), which reloads the grid. Adding a line runs in a
 * transaction that the dialog's answer commits or rolls back, and m_entering holds back the reload
 * meanwhile. Preview and print show what the last calculation wrote into OBRESTI.
 */
#include "app/interest/Obrevnos.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/CursorTableModel.h"
#include "app/framework/EntryInput.h"
#include "app/framework/Grid.h"
#include "app/framework/Prompter.h"
#include "app/interest/InterestControls.h"
#include "app/interest/Obrevnoss.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/interest/InterestStore.h"
#include "engine/Cursor.h"
#include "engine/TableTools.h"
#include "engine/Workspace.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");
const QString Obrevnos_ = QStringLiteral("OBREVNOS");

} // namespace

Obrevnos::Obrevnos(MainWindow& main) : Mkfform(main, QStringLiteral("OBREVNOS"))
{
    attachLedger();
    domain::attachObresti(workspace(), QFileInfo(main.session().gkPath).absolutePath());
    // One cursor only: a table held exclusively cannot be opened a second time, also not by
    // this form. The grid reads on it, and every action puts it on its row first.
    m_lines = &openTable(Gk, Obrevnos_, engine::Use::Exclusive);
    m_part = &openTable(Sifranti, QStringLiteral("PART"));
    // The entry dialog looks partners up by code with seek(), so PART must be in sif_pp order. The
    // orders of STM and OBDO below decide how the dialog's drop-down lists are sorted.
    m_part->setOrder(QStringLiteral("sif_pp"));
    m_stm = &openTable(Sifranti, QStringLiteral("STM"));
    m_stm->setOrder(QStringLiteral("naz_sm"));
    m_obdo = &openTable(Gk, QStringLiteral("OBDO"));
    m_obdo->setOrder(QStringLiteral("sif_ob"));
    m_obre = &openTable(Sifranti, QStringLiteral("OBRE"));
    m_obre->setOrder(QStringLiteral("datum_obr"));
    setActivetable(m_lines);
    mnew = muredi = mdelete = false;
    m_controls = std::make_unique<InterestControls>(this, prompter());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_controls->dateRow());
    auto* choices = new QHBoxLayout;
    choices->addWidget(m_controls->methodBox());
    m_calculate = new QPushButton(QStringLiteral("Izračunaj obresti"), this);
    choices->addWidget(m_calculate, 0, Qt::AlignTop);
    choices->addStretch(1);
    layout->addLayout(choices);

    const QList<GridColumn> columns{{"zap_st", "Zap.št."},   {"debet", "Znesek"},        {"tekst", "Tekst"},
                                    {"datum_dur", "DUR"},    {"datum_val", "Datum valute"}, {"sif_pp", "Šifra PP"}};
    auto* grid = new Grid(this);
    grid->setObjectName(QStringLiteral("obrevnos"));
    m_model = new CursorTableModel(*m_lines, columns, grid);
    grid->setModel(m_model);
    grid->setVisibleRows(12);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    m_grid = grid;
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Dodaj"), this);
    m_add->setToolTip(QStringLiteral("Dodaj vrstico"));
    m_delete = new QPushButton(QStringLiteral("Briši"), this);
    m_delete->setToolTip(QStringLiteral("Briši vrstico"));
    m_deleteAll = new QPushButton(QStringLiteral("Briši vse vnose"), this);
    m_deleteAll->setToolTip(QStringLiteral("Briši vrstico"));
    for (QPushButton* b : {m_add, m_delete, m_deleteAll})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    onAction(m_calculate, &QPushButton::clicked, this, [this] { calculate(); });
    onAction(m_add, &QPushButton::clicked, this, [this] { addLine(); });
    onAction(m_delete, &QPushButton::clicked, this, [this] { deleteLine(); });
    onAction(m_deleteAll, &QPushButton::clicked, this, [this] { deleteAll(); });
    // Runs after all the widgets are made, because findChildren() finds only those that exist
    // already.
    for (QWidget* w : findChildren<QWidget*>())
        keepStateOnSwitch(w);
    m_lines->first();
    refresh();
}

// Defined here because deleting the InterestControls held by the unique_ptr needs its complete
// type.
Obrevnos::~Obrevnos() = default;

void Obrevnos::refresh()
{
    Mkfform::refresh();
    // The entry dialog's partner lookup refreshes the form too: the grid reads on the cursor
    // the dialog writes through, so it waits until the line is kept or dropped.
    if (m_entering)
        return;
    // The row is noted before the reload and kept within the new count: with five lines and the
    // last one (row 4) deleted, four remain and row 3 is chosen. With no current row the index is
    // -1, which becomes 0. An empty grid is left out, since the upper bound would be -1, below the
    // lower one.
    const int row = m_grid->currentIndex().row();
    m_model->reload();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(std::clamp(row, 0, m_model->rowCount() - 1), 0));
}

void Obrevnos::calculate()
{
    if (!acceptEntries(this))
        return;
    const QDate date = m_controls->date();
    if (!date.isValid()) {
        prompter().message(QStringLiteral("Napaka"), QStringLiteral("Datum obračuna je obvezen podatek"), Icon::Stop);
        m_controls->dateField()->setFocus();
        return;
    }
    // Works on the form's own m_lines, because the table is held exclusively, so the cursor may
    // stand elsewhere afterwards; refresh() then reloads the grid.
    const domain::InterestResult result =
        domain::runGeneralInterest(workspace(), *m_obre, *m_lines, date, m_controls->method());
    refresh();
    // A refusal and the notice about lines left out exclude each other: the notice is given only
    // for a run that was not refused.
    if (result.refusal)
        prompter().message(QStringLiteral("Napaka"), result.refusal->text, Icon::Stop);
    else
        reportLinesWithoutValueDate(prompter(), result);
}

void Obrevnos::addLine()
{
    // Asked for before the append, so that the new, still empty line has no part in finding the
    // number.
    const std::int64_t number = domain::nextGeneralLineNumber(*m_lines);
    bool shrani = false;
    // The line is appended at once and the dialog writes straight into it, so the transaction is
    // what lets an abandoned entry vanish again.
    workspace().begin();
    m_entering = true;
    try {
        m_lines->append();
        m_lines->setValue(QStringLiteral("zap_st"), engine::Value::integer(number));
        // The dialog sets shrani through a reference. It is destroyed at the end of the try block,
        // so its bindings to the line are gone before the commit or rollback.
        Obrevnoss dialog({*m_lines, *m_part, *m_stm, *m_obdo}, shrani, mainWindow(), this);
        if (m_runner)
            m_runner(dialog);
        else
            dialog.exec();
    } catch (...) {
        // The flag is cleared here too, or refresh() would go on skipping the grid after an error.
        // The half-entered line is rolled back and the error goes on to the caller.
        m_entering = false;
        workspace().rollback();
        throw;
    }
    // Must be cleared before the refresh() below, which otherwise returns without reloading.
    m_entering = false;
    if (shrani)
        workspace().commit();
    else
        workspace().rollback();
    refresh();
    // m_lines is given no order in this form, so the appended line is taken to be the last row.
    if (shrani)
        m_grid->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
}

bool Obrevnos::confirmed()
{
    return prompter().ask(QStringLiteral("Brisanje"), QStringLiteral("Res želiš zbrisati ?"), Icon::Question, false);
}

void Obrevnos::deleteLine()
{
    // With no current row the question is not even asked.
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || !confirmed())
        return;
    // The grid reads on the same cursor, so its position need not match the chosen row; the record
    // number from the model puts it there. If that record cannot be reached, nothing is deleted.
    if (m_lines->gotoRecord(m_model->recnoAt(current.row())))
        m_lines->deleteRow();
    refresh();
}

void Obrevnos::deleteAll()
{
    if (!confirmed())
        return;
    // The table is emptied by name and not through m_lines, so the cursor is placed anew before
    // the grid reads on it.
    engine::tabletools::zap(workspace(), Gk, Obrevnos_);
    m_lines->first();
    refresh();
}

void Obrevnos::pregled()
{
    previewObresti(mainWindow());
}

void Obrevnos::tisk()
{
    printObresti(mainWindow(), m_outputs);
}

} // namespace gk::app
