/*
 * Runs a record form over one table, with pages for entry, overview and printouts. Three cursors
 * read that table: the row-buffered m_table holds the row on screen, m_gridTable feeds the
 * overview and m_listTable the printout keys. newRecord(), uredi() and offerToAdd() start editing;
 * save() checks and stores the buffer, undo() drops it, and both end in leaveEditing(), which
 * shows the row again. Outside editing, choosing a row in the overview moves m_table, and a guard
 * flag keeps the form's own repositioning from doing the same.
 */
#include "app/codelists/CodeListForm.h"

#include "app/framework/ActionGuard.h"

#include "app/framework/ControlSwitch.h"
#include "app/framework/Grid.h"
#include "app/framework/Mpmover.h"
#include "app/framework/Navigation.h"
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/report/CodeListReports.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "engine/Cursor.h"
#include "schema/Files.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Napaka = QStringLiteral("Napaka");

// The store found the row changed by another station: what was typed stays on screen and
// in the buffer, so the user decides.
const QString ConflictText = QStringLiteral(
    "Podatke je medtem spremenila druga delovna postaja, zato niso shranjeni. Vnos je ostal na zaslonu; "
    "z \"Razveljavi vnos\" ga opustite in vidite shranjene podatke.");

} // namespace

CodeListForm::CodeListForm(MainWindow& main, CodeListSetup setup)
    : Mkfform(main, setup.name), m_setup(std::move(setup))
{
    if (m_setup.listField.isEmpty())
        m_setup.listField = m_setup.codeField;
    setWindowTitle(m_setup.caption);
    // Attached first, because the cursors below are opened through this alias.
    attachDatabase(m_setup.database);

    m_table = &openTable(m_setup.database, m_setup.table);
    m_table->setBuffering(engine::Buffering::Row);
    m_table->setOrder(m_setup.order);
    setActivetable(m_table);
    // The grid and the printout list read on cursors of their own, so they never move the row on screen.
    m_gridTable = &openTable(m_setup.database, m_setup.table);
    m_gridTable->setOrder(m_setup.order);
    m_listTable = &openTable(m_setup.database, m_setup.table);
    m_listTable->setOrder(m_setup.order);
    m_binder = new FieldBinder(*m_table, prompter(), this);

    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);

    m_entryPage = new QWidget;
    m_entry = new QFormLayout(m_entryPage);
    m_pages->addTab(m_entryPage, QStringLiteral("Vnos"));

    m_grid = new Grid;
    m_grid->setObjectName(QStringLiteral("pregled"));
    m_gridModel = new CursorTableModel(*m_gridTable, m_setup.overview, m_grid);
    m_grid->setModel(m_gridModel);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    // Read-only: browsing it is what it is for, so the states do not switch it.
    keepStateOnSwitch(m_grid);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would stay on the old one.
    onAction(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
             [this](const QModelIndex& current, const QModelIndex&) { overviewRowChosen(current.row()); });
    m_pages->addTab(m_grid, QStringLiteral("Pregled"));

    if (m_setup.printouts) {
        auto* printouts = m_printouts = new QWidget;
        auto* printLayout = new QVBoxLayout(printouts);
        m_mover = new Mpmover(printouts);
        printLayout->addWidget(m_mover);
        m_izpis = new QPushButton(QStringLiteral("Izpis"), printouts);
        // Printouts are made while the form browses.
        keepStateOnSwitch(m_izpis);
        printLayout->addWidget(m_izpis, 0, Qt::AlignRight);
        m_pages->addTab(printouts, QStringLiteral("Izpisi"));
        onAction(m_izpis, &QPushButton::clicked, this, [this] { izpis(); });
    }

    // Connected last: QTabWidget emits currentChanged when its first page is added, and
    // pageShown() is virtual, so during construction a derived form's override would not be
    // reached.
    onAction(m_pages, &QTabWidget::currentChanged, this, [this](int index) { pageShown(index); });
}

CodeListForm::~CodeListForm()
{
    // A form destroyed while a row from offerToAdd() is still unsaved gives up that row's
    // transaction.
    if (m_adding)
        workspace().rollback();
}

void CodeListForm::attachDatabase(const QString& alias)
{
    // Aliases are compared without case, so "gk" after "GK" does not attach the same database
    // twice.
    if (m_attached.contains(alias, Qt::CaseInsensitive))
        return;
    const Session& s = mainWindow().session();
    // KPI lives beside GK, in the business year's folder.
    const QString path = alias.compare(QLatin1String("GK"), Qt::CaseInsensitive) == 0 ? s.gkPath
                         : alias.compare(QLatin1String("KPI"), Qt::CaseInsensitive) == 0
                             ? schema::databaseFile(QFileInfo(s.gkPath).absolutePath(), schema::Database::Kpi)
                             : s.sifrantiPath;
    workspace().attach(path, alias);
    m_attached << alias;
}

void CodeListForm::showEvent(QShowEvent* event)
{
    Mkfform::showEvent(event);
    // Show events come again each time the form is hidden and shown; the first filling is done
    // once. It cannot be done in the constructor, as derived forms add their fields after it.
    if (m_shown)
        return;
    // The fields are filled once the pages are built and the form is in its place.
    m_shown = true;
    switchControls(this, isEditing());
    refresh();
}

// ---------------------------------------------------------------- building

QLineEdit* CodeListForm::addLine(const QString& label, const QString& field, FieldBinder::Options options)
{
    auto* edit = new QLineEdit(m_entryPage);
    edit->setObjectName(field);
    m_binder->bind(edit, field, options);
    addRow(label, edit);
    return edit;
}

void CodeListForm::captionFollows(QLineEdit* name)
{
    // The field's text, not the signal's: a name turned to capitals as typed is shown so.
    connect(name, &QLineEdit::textEdited, this, [this, name] {
        if (isEditing())
            setWindowTitle(name->text().trimmed());
    });
}

void CodeListForm::addRow(const QString& label, QWidget* widget)
{
    m_entry->addRow(label, widget);
}

void CodeListForm::addRow(QWidget* widget)
{
    m_entry->addRow(widget);
}

QWidget* CodeListForm::fieldWidget(const QString& field) const
{
    // Bound widgets come first; a widget that is not bound is found on the entry page by its
    // object name.
    if (QWidget* w = m_binder->widgetFor(field))
        return w;
    return m_entryPage->findChild<QWidget*>(field);
}

QLineEdit* CodeListForm::codeEdit() const
{
    if (m_codeLookup)
        return m_codeLookup->textBox();
    return qobject_cast<QLineEdit*>(fieldWidget(m_setup.codeField));
}

bool CodeListForm::offerToAdd(const QString& code)
{
    // A blank code is accepted without the question. It returns here just as an answer of No does,
    // with nothing appended and no transaction begun.
    if (code.trimmed().isEmpty()
        || !prompter().ask(QStringLiteral("Dodajanje"), QStringLiteral("Želiš dodati zapis ?"), Icon::Question, true))
        return true; // no row is current, and the form shows none
    // Begun before the append, so that a rollback covers the whole addition. m_adding records that
    // it is open: save() commits it, undo() or the destructor rolls it back.
    workspace().begin();
    m_adding = true;
    m_table->append();
    m_table->setValue(m_setup.codeField, engine::Value(code.trimmed()));
    distoolbar();
    editingChanged(true);
    return true;
}

// ---------------------------------------------------------------- operations

void CodeListForm::newRecord()
{
    // Kept so that undo() can return to the row that was on screen before the blank one was
    // appended.
    m_recnoBeforeNew = m_table->recno();
    m_table->append();
    fillNewRow();
    refresh();
    distoolbar();
    editingChanged(true);
    // The code can be typed only for a new row. With a code lookup the pointer is null and the
    // field is left to the derived form.
    if (QLineEdit* code = m_codeLookup ? nullptr : codeEdit()) {
        code->setEnabled(true);
        focusField(m_setup.codeField);
        code->setCursorPosition(0);
    }
}

void CodeListForm::uredi()
{
    if (!m_table->hasRow())
        return;
    // The fields are edited where they are shown, also when Uredi comes from "Pregled".
    m_pages->setCurrentIndex(VnosPage);
    // The buffer starts from the row as it is stored now, not as it was read when shown.
    m_table->refresh();
    // The line above renews the cursor's row; this one puts it into the widgets.
    refresh();
    distoolbar();
    editingChanged(true);
    // The key of a stored row stays locked while its other fields are edited.
    if (QLineEdit* code = m_codeLookup ? nullptr : codeEdit())
        code->setEnabled(false);
}

void CodeListForm::deleteRecord()
{
    // The overview reads on its own cursor and does not notice the deletion by itself. When
    // another page is in front, the reload waits until pageShown() brings the overview up.
    Mkfform::deleteRecord();
    if (m_pages->currentWidget() == m_grid)
        reloadOverview();
}

bool CodeListForm::save()
{
    // With nothing being edited there is nothing to store, which counts as success.
    if (!isEditing())
        return true;
    // The order matters: required fields, then the list's own check, then beforeStore(), so its
    // last changes are made only to a row that has passed both. Each refusal returns with the form
    // still editing, so the user can correct the field and save again.
    if (m_table->hasRow()) {
        const auto valueOf = [this](const QString& field) { return m_table->value(field); };
        if (auto refusal = domain::missingRequired(m_setup.required, valueOf)) {
            refuse(*refusal);
            return false;
        }
        if (auto refusal = checkBeforeStore()) {
            refuse(*refusal);
            return false;
        }
        beforeStore();
    }
    // A failed store leaves the typed values and any transaction from offerToAdd() in place; the
    // user then saves again or calls undo().
    const engine::StoreResult result = storeTable();
    switch (result.status) {
    case engine::StoreResult::DuplicateKey:
        refuse(domain::codeTaken(m_setup.codeField));
        return false;
    case engine::StoreResult::Conflict:
        prompter().message(Napaka, ConflictText, Icon::Stop);
        return false;
    case engine::StoreResult::Ok:
        break;
    }
    // Committed only after the row has been stored. The flag is cleared so that a later undo() or
    // the destructor does not roll back a finished transaction.
    if (m_adding) {
        m_adding = false;
        workspace().commit();
    }
    // The form is back to browsing and shows the stored row before listeners of stored() run.
    leaveEditing();
    emit stored();
    return true;
}

engine::StoreResult CodeListForm::storeTable()
{
    return m_table->store();
}

QString CodeListForm::currentCode() const
{
    // An appended row has a negative recno until it is stored, so a code still being entered is
    // not reported.
    return m_table->hasRow() && m_table->recno() >= 0 ? m_table->text(m_setup.codeField).trimmed() : QString();
}

bool CodeListForm::undo()
{
    if (m_adding) {
        m_adding = false;
        workspace().rollback();
    }
    // Read before revert(), which drops the appended row and with it the sign that it was new.
    const bool wasNew = m_table->recno() < 0;
    m_table->revert();
    // After a new row begun on record 12, the form returns to 12. When no record was remembered,
    // or 12 can no longer be reached, it goes to the first row. An edited stored row keeps its
    // place.
    if (wasNew && !(m_recnoBeforeNew > 0 && m_table->gotoRecord(m_recnoBeforeNew)))
        m_table->first();
    leaveEditing();
    return true;
}

void CodeListForm::leaveEditing()
{
    enatoolbar();
    if (QLineEdit* code = m_codeLookup ? nullptr : codeEdit())
        code->setEnabled(false);
    editingChanged(false);
    refresh();
    if (m_pages->currentWidget() == m_grid)
        reloadOverview();
}

void CodeListForm::refuse(const domain::Refusal& refusal)
{
    prompter().message(Napaka, refusal.text, Icon::Stop);
    focusField(refusal.field);
}

void CodeListForm::focusField(const QString& field)
{
    // The page is brought forward first, since a field on a hidden page cannot take the focus
    // visibly.
    m_pages->setCurrentIndex(VnosPage);
    if (QWidget* w = fieldWidget(field))
        w->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- pages

void CodeListForm::pageShown(int index)
{
    // Another page may have written the row on screen (SIPART's envelope marks) meanwhile.
    if (!isEditing())
        m_table->refresh();
    refresh();
    // Found by the page, not its place: a form may put pages of its own in between.
    if (m_pages->widget(index) == m_grid)
        reloadOverview();
    else if (m_printouts && m_pages->widget(index) == m_printouts)
        fillMover();
}

void CodeListForm::reloadOverview()
{
    // Reloading and moving the highlight both fire currentRowChanged. The flag makes
    // overviewRowChosen() ignore these, so m_table stays on its row.
    m_showingCurrent = true;
    m_gridModel->reload();
    // Without a row, or on a new one not stored yet, there is no recno to look for; -1 then clears
    // the highlight.
    const int row = m_table->hasRow() && m_table->recno() > 0 ? m_gridModel->rowOfRecno(m_table->recno()) : -1;
    if (row >= 0) {
        m_grid->setCurrentIndex(m_gridModel->index(row, 0));
        m_grid->scrollTo(m_gridModel->index(row, 0));
    } else {
        m_grid->setCurrentIndex({});
    }
    m_showingCurrent = false;
}

void CodeListForm::overviewRowChosen(int row)
{
    // Only the user's own move counts: not one made by reloadOverview(), not a cleared highlight
    // (row -1), and not while editing, when leaving the row would put the typed values at risk.
    if (m_showingCurrent || row < 0 || isEditing())
        return;
    if (m_table->gotoRecord(m_gridModel->recnoAt(row)))
        refresh();
}

void CodeListForm::fillMover()
{
    QStringList keys;
    // Walks the whole table in the setup's order, so the mover offers its keys in that order each
    // time the page is shown.
    for (bool on = m_listTable->first(); on; on = m_listTable->next())
        keys << m_listTable->text(m_setup.listField).trimmed();
    m_mover->setSource(keys);
}

void CodeListForm::izpis()
{
    // A list without printouts has no mover, and a call then ends at the empty check.
    const QStringList keys = m_mover ? m_mover->selected() : QStringList();
    if (keys.isEmpty())
        return;
    reports::previewCodeList(mainWindow(), m_setup.report, m_setup.table, m_setup.listField, keys);
}

} // namespace gk::app
