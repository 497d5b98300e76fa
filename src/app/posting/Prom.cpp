#include "app/posting/Prom.h"

#include "app/audit/Revizija.h"
#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/CursorTableModel.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/EntryInput.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Grid.h"
#include "app/framework/Prompter.h"
#include "app/posting/PostingTools.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/vat/VatBooks.h"
#include "domain/posting/Document.h"
#include "domain/posting/LedgerTools.h"
#include "domain/posting/LineRules.h"
#include "domain/posting/PendingDocuments.h"
#include "domain/users/AccessLevels.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "report/Catalog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");
const QString SifNal = QStringLiteral("sif_nal");

QString trimmedText(const engine::Cursor& c, const char* field)
{
    return c.text(QString::fromLatin1(field)).trimmed();
}

engine::Cursor& documentOrdered(engine::Cursor& c, bool positioned)
{
    c.setBuffering(engine::Buffering::Table);
    c.setOrder(SifNal);
    if (positioned)
        c.setPositionField(QStringLiteral("zap_st"));
    return c;
}

QTableView* grid(QWidget* parent, CursorTableModel* model, const char* name)
{
    auto* view = new Grid(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setVisibleRows(6);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    return view;
}

} // namespace

Prom::Prom(MainWindow& main) : Mkfform(main, QStringLiteral("PROM"))
{
    setWindowTitle(QStringLiteral("Knjiženje"));
    attachLedger();
    // PROM's row is shared by every workstation, but the document on screen is this form's
    // own: the row is read once, for the document to open on, and from then on the number,
    // date, period and open-item data live in this cursor's buffer, which is never stored.
    // The overall totals are read through a cursor of their own; only a save adds to them.
    m_prom = &openTable(Gk, QStringLiteral("PROM"));
    m_prom->first();
    m_prom->setBuffering(engine::Buffering::Table);
    if (m_prom->hasRow()) // held in the buffer from the start: no re-read shows another's document
        m_prom->setValue(SifNal, m_prom->value(SifNal));
    m_turnover = &openTable(Gk, QStringLiteral("PROM"));
    m_turnover->first();
    m_lines = &documentOrdered(openTable(Gk, QStringLiteral("PROMGK")), true);
    m_openItems = &documentOrdered(openTable(Gk, QStringLiteral("PROMSA")), true);
    m_linesView = &documentOrdered(openTable(Gk, QStringLiteral("PROMGK")), false);
    m_openItemsView = &documentOrdered(openTable(Gk, QStringLiteral("PROMSA")), false);
    // Tied to the working record rather than filtered: buffered rows are then matched in
    // memory, not by a query each, which a long document pending in the buffer needs.
    m_linesView->setRelation(m_prom, {{SifNal, SifNal}});
    m_openItemsView->setRelation(m_prom, {{SifNal, SifNal}});
    m_accounts = &openTable(Sifranti, QStringLiteral("KOPL"));
    m_accounts->setOrder(QStringLiteral("sif_kon"));
    m_partners = &openTable(Sifranti, QStringLiteral("PART"));
    m_partners->setOrder(QStringLiteral("sif_pp"));
    m_costCentres = &openTable(Sifranti, QStringLiteral("STM"));
    m_costCentres->setOrder(QStringLiteral("sif_sm"));
    m_periods = &openTable(Gk, QStringLiteral("OBDO"));
    setActivetable(m_lines);
    m_vatBooks = [this](const QList<domain::VatBookEntry>& books) { openHandedBooks(mainWindow(), books); };
    build();
    if (m_prom->hasRow() && !trimmedText(*m_prom, "sif_nal").isEmpty())
        m_lines->seek({engine::Value(m_prom->text(SifNal))});
    refresh();
}

void Prom::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());
    const QList<GridColumn> lineColumns{{"zap_st", "Zap.št."}, {"datum_nal", "Datum"}, {"sif_kon", "Konto"},
                                        {"sif_protikon", "Protikonto"}, {"debet", "Debet"}, {"kredit", "Kredit"},
                                        {"tekst", "Tekst"}};
    const QList<GridColumn> itemColumns{{"zap_st", "Zap.št."}, {"datum_nal", "Datum"}, {"sif_kon", "Konto"},
                                        {"sif_pp", "Šifra PP"}, {"debet", "Debet"}, {"kredit", "Kredit"},
                                        {"tekst", "Tekst"}};
    m_linesModel = new CursorTableModel(*m_linesView, lineColumns, this);
    m_openItemsModel = new CursorTableModel(*m_openItemsView, itemColumns, this);
    layout->addWidget(new QLabel(QStringLiteral("GLAVNA KNJIGA"), this));
    m_linesGrid = grid(this, m_linesModel, "glavnaknjiga");
    layout->addWidget(m_linesGrid);
    layout->addWidget(new QLabel(QStringLiteral("SALDAKONTI"), this));
    m_openItemsGrid = grid(this, m_openItemsModel, "saldakonti");
    layout->addWidget(m_openItemsGrid);
    layout->addWidget(buildTotals());
    onAction(m_linesGrid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        m_lines->gotoRecord(m_linesModel->recnoAt(index.row()));
    });
}

QWidget* Prom::buildHeader()
{
    auto* header = new QWidget(this);
    auto* form = new QFormLayout(header);
    m_document = new QLineEdit(header);
    m_document->setObjectName(QStringLiteral("sif_nal"));
    m_date = new QLineEdit(header);
    m_date->setObjectName(QStringLiteral("datum_nal"));
    m_period = new QComboBox(header);
    m_period->setObjectName(QStringLiteral("sif_ob"));
    for (bool more = m_periods->first(); more; more = m_periods->next())
        m_period->addItem(trimmedText(*m_periods, "sif_ob") + u' ' + trimmedText(*m_periods, "naz_ob"),
                          trimmedText(*m_periods, "sif_ob"));
    form->addRow(QStringLiteral("Šifra naloga"), m_document);
    form->addRow(QStringLiteral("Datum naloga"), m_date);
    form->addRow(QStringLiteral("Obdobje"), m_period);
    m_binder = new FieldBinder(*m_prom, mainWindow().prompter(), this);
    m_binder->bind(m_document, SifNal, {10, true, true});
    m_binder->bind(m_date, QStringLiteral("datum_nal"));
    keepStateOnSwitch(m_document);
    onAction(m_document, &QLineEdit::editingFinished, this, [this] { refresh(); });
    onAction(m_period, &QComboBox::activated, this, &Prom::writePeriod);
    return header;
}

QWidget* Prom::buildTotals()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    const auto amount = [box](const char* name) {
        auto* l = new QLabel(box);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(120);
        return l;
    };
    m_docDebit = amount("naldebet");
    m_docCredit = amount("nalkredit");
    m_totDebit = amount("salddebet");
    m_totCredit = amount("saldkredit");
    grid->addWidget(new QLabel(QStringLiteral("Nalog Skupaj"), box), 0, 0);
    grid->addWidget(m_docDebit, 0, 1);
    grid->addWidget(m_docCredit, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Promet Skupaj"), box), 1, 0);
    grid->addWidget(m_totDebit, 1, 1);
    grid->addWidget(m_totCredit, 1, 2);
    m_dodaj = new QPushButton(QStringLiteral("&Dodaj"), box);
    m_protiknj = new QPushButton(QStringLiteral("&Protiknj"), box);
    for (QPushButton* b : {m_dodaj, m_protiknj}) {
        b->setToolTip(QStringLiteral("Dodaj vrstico"));
        b->setAutoDefault(false);
    }
    grid->addWidget(m_dodaj, 0, 3);
    grid->addWidget(m_protiknj, 1, 3);
    onAction(m_dodaj, &QPushButton::clicked, this, &Prom::dodaj);
    onAction(m_protiknj, &QPushButton::clicked, this, &Prom::protiknj);
    m_sled = new QPushButton(QStringLiteral("S&led"), box);
    m_sled->setToolTip(QStringLiteral("Revizijska sled naloga"));
    m_sled->setAutoDefault(false);
    keepStateOnSwitch(m_sled); // the history is read while browsing as while editing
    m_sled->setVisible(domain::formGate(QStringLiteral("REVIZIJA")).admits(mainWindow().session().sto_up));
    grid->addWidget(m_sled, 0, 4);
    onAction(m_sled, &QPushButton::clicked, this, &Prom::sled);
    return box;
}

void Prom::sled()
{
    auto* trail = new Revizija(mainWindow());
    trail->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mainWindow().workspace()->addSubWindow(trail);
    trail->showDocument(m_prom->text(QStringLiteral("sif_nal")));
    sub->show();
    trail->setFocus();
}

void Prom::writePeriod()
{
    m_prom->setValue(QStringLiteral("sif_ob"), engine::Value(m_period->currentData().toString()));
}

// ---------------------------------------------------------------- refresh and totals

void Prom::mirror(engine::Cursor& view, engine::Cursor& source, bool viewsJustRead)
{
    // Tied to the working record, a view has just read the document's first rows when the
    // record turned to it; with no buffer on either side there is nothing to take over.
    if (viewsJustRead && !view.hasPendingChanges() && !source.hasPendingChanges())
        return;
    view.restore(*source.snapshot());
    view.first();
}

void Prom::recomputeTotals()
{
    // A document the grid holds whole is added up from what it shows.
    const std::optional<engine::Decimal> debit = m_linesModel->totalOf(QStringLiteral("debet"));
    const std::optional<engine::Decimal> credit = m_linesModel->totalOf(QStringLiteral("kredit"));
    if (debit && credit) {
        m_naldebet = *debit;
        m_nalkredit = *credit;
        return;
    }
    const QList<engine::Decimal> totals = m_linesView->sums({QStringLiteral("debet"), QStringLiteral("kredit")});
    m_naldebet = totals[0];
    m_nalkredit = totals[1];
}

void Prom::refresh()
{
    redisplay(false);
}

void Prom::redisplay(bool viewsJustRead)
{
    if (!viewsJustRead) // else read together with the views
        m_turnover->refresh(); // other workstations add to the overall totals meanwhile
    Mkfform::refresh();
    if (!m_lines->hasRow())
        m_lines->last();
    mirror(*m_linesView, *m_lines, viewsJustRead);
    mirror(*m_openItemsView, *m_openItems, viewsJustRead);
    m_linesModel->reload();
    m_openItemsModel->reload();
    recomputeTotals();
    m_period->setCurrentIndex(m_period->findData(trimmedText(*m_prom, "sif_ob")));
    m_docDebit->setText(formatAmount(m_naldebet));
    m_docCredit->setText(formatAmount(m_nalkredit));
    // The stored totals change only with the stored lines (save); the lines accepted here
    // count at once on screen.
    const domain::Turnover pending = domain::pendingTurnover(*m_lines);
    m_totDebit->setText(formatAmount(m_turnover->number(QStringLiteral("salddebet")) + pending.debit));
    m_totCredit->setText(formatAmount(m_turnover->number(QStringLiteral("saldkredit")) + pending.credit));
}

// ---------------------------------------------------------------- navigation by documents

void Prom::showDocumentOfCurrentLine()
{
    const QString document = m_lines->hasRow() ? trimmedText(*m_lines, "sif_nal") : QString();
    const bool turned = document != trimmedText(*m_prom, "sif_nal");
    if (turned) // the views tied to it read it at once, and the overall totals are read with them
        m_prom->setValueRereading(SifNal, engine::Value(document), {m_turnover});
    redisplay(turned);
}

void Prom::first()
{
    m_lines->first();
    showDocumentOfCurrentLine();
}

void Prom::last()
{
    m_lines->last();
    showDocumentOfCurrentLine();
}

void Prom::next()
{
    if (m_lines->hasRow()) {
        // One indexed step past the document, however many lines it has.
        if (!m_lines->seekPast({m_lines->value(SifNal)}))
            m_lines->last();
    } else {
        m_lines->last();
    }
    showDocumentOfCurrentLine();
}

void Prom::previous()
{
    if (m_lines->hasRow()) {
        if (!m_lines->seekBefore({m_lines->value(SifNal)}))
            m_lines->first();
    } else {
        m_lines->first();
    }
    showDocumentOfCurrentLine();
}

// ---------------------------------------------------------------- entering

void Prom::newRecord()
{
    distoolbar();
    refresh();
    // The number proposed is selected, so that typing a new one replaces it.
    m_document->setFocus();
    m_document->selectAll();
}

void Prom::deleteRecord()
{
    if (m_lines->hasRow() && confirmDeletion()) {
        // The line's open item goes with it, in the same pending change: save stores both
        // deletions in one transaction, undo drops both.
        if (const auto item = domain::openItemOfLine(*m_lines, *m_openItems); item && m_openItems->gotoRecord(*item))
            m_openItems->deleteRow();
        m_lines->deleteRow();
        m_lines->next(); // past the last row the form shows nothing until the user moves
    }
    refresh();
}

domain::DocumentHeader Prom::currentHeader() const
{
    return {trimmedText(*m_prom, "sif_nal"), m_prom->date(QStringLiteral("datum_nal")), trimmedText(*m_prom, "sif_ob")};
}

bool Prom::checkHeader(bool moveCursor)
{
    const auto refusal = domain::checkDocumentHeader(currentHeader());
    if (!refusal)
        return true;
    prompter().message(QStringLiteral("Napaka"), refusal->text, Icon::Stop);
    if (moveCursor) {
        if (refusal->field == QLatin1String("sif_ob"))
            m_period->setFocus();
        else if (QWidget* w = m_binder->widgetFor(refusal->field))
            w->setFocus();
    }
    return false;
}

void Prom::dodaj()
{
    addLine(domain::LineOrigin::Add);
}

void Prom::protiknj()
{
    addLine(domain::LineOrigin::Counter);
}

void Prom::addLine(domain::LineOrigin origin)
{
    if (!m_binder->commitFocused() || !acceptEntries(this))
        return;
    if (!checkHeader(origin == domain::LineOrigin::Add))
        return;
    domain::ProposedLine current{QString(), QString(), QString(), engine::Decimal(0, 2), engine::Decimal(0, 2)};
    if (m_lines->hasRow())
        current = {trimmedText(*m_lines, "sif_kon"), trimmedText(*m_lines, "sif_protikon"),
                   trimmedText(*m_lines, "tekst"), m_lines->number(QStringLiteral("debet")),
                   m_lines->number(QStringLiteral("kredit"))};
    const domain::ProposedLine proposal = domain::proposeLine(current, origin);
    OpenItemEntry entry;
    entry.partner = origin == domain::LineOrigin::Add ? QString() : trimmedText(*m_prom, "sif_pp");
    entry.dueDate = m_prom->date(QStringLiteral("datum_val"));
    entry.durDate = m_prom->date(QStringLiteral("datum_dur"));

    // A failure on the way leaves through the form's action guard, which rolls this
    // transaction back: the new line goes, the lines pending before stay.
    engine::Workspace& ws = workspace();
    bool shrani = false;
    ws.begin();
    {
        const std::int64_t zapSt = domain::nextLineNumber(*m_lines);
        m_lines->append();
        m_lines->setValue(QStringLiteral("zap_st"), engine::Value::integer(zapSt));
        m_lines->setValue(SifNal, m_prom->value(SifNal));
        m_lines->setValue(QStringLiteral("datum_nal"), m_prom->value(QStringLiteral("datum_nal")));
        m_lines->setValue(QStringLiteral("sif_kon"), engine::Value(proposal.account));
        m_lines->setValue(QStringLiteral("sif_protikon"), engine::Value(proposal.contra));
        m_lines->setValue(QStringLiteral("tekst"), engine::Value(proposal.text));
        m_lines->setValue(QStringLiteral("debet"), engine::Value(proposal.debit));
        m_lines->setValue(QStringLiteral("kredit"), engine::Value(proposal.credit));
        m_lines->setValue(QStringLiteral("sif_ob"), m_prom->value(QStringLiteral("sif_ob")));
        // The ledger reports filter on the user who posted the line.
        m_lines->setValue(QStringLiteral("sif_up"), engine::Value(mainWindow().session().sif_up));
        {
            Promvnos dialog({*m_lines, *m_openItems, *m_accounts, *m_partners, *m_costCentres, *m_periods}, entry,
                            shrani, mainWindow(), this);
            if (m_entryRunner)
                m_entryRunner(dialog);
            else
                dialog.exec();
        }
        if (shrani) {
            m_prom->setValue(QStringLiteral("sif_pp"), engine::Value(entry.partner));
            m_prom->setValue(QStringLiteral("veznidok"), engine::Value::integer(entry.linkedDocument));
            m_prom->setValue(QStringLiteral("datum_dur"), engine::Value(entry.durDate));
            m_prom->setValue(QStringLiteral("datum_val"), engine::Value(entry.dueDate));
            if (!entry.periodForNext.isEmpty())
                m_prom->setValue(QStringLiteral("sif_ob"), engine::Value(entry.periodForNext));
            ws.commit();
        } else {
            ws.rollback();
        }
    }
    if (shrani)
        handOver(origin, entry);
    refresh();
}

void Prom::handOver(domain::LineOrigin origin, const OpenItemEntry& entry)
{
    domain::VatFlags flags;
    // The flags of the account the dialog found; a code not in the chart has none.
    if (m_accounts->hasRow() && trimmedText(*m_accounts, "sif_kon") == trimmedText(*m_lines, "sif_kon"))
        flags = {m_accounts->flag(QStringLiteral("prenos_ir")), m_accounts->flag(QStringLiteral("prenos_pr")),
                 m_accounts->flag(QStringLiteral("prenos_ireu")), m_accounts->flag(QStringLiteral("prenos_preu"))};
    std::optional<domain::HandedOpenItem> item;
    if (entry.openItemWritten)
        item = domain::HandedOpenItem{entry.linkedDocument, trimmedText(*m_partners, "naz_pp"),
                                      trimmedText(*m_partners, "davcna_st")};
    const domain::AcceptedLine line{m_lines->date(QStringLiteral("datum_nal")),
                                    m_lines->number(QStringLiteral("debet")),
                                    m_lines->number(QStringLiteral("kredit")), trimmedText(*m_lines, "sif_ob")};
    m_vatBooks(domain::vatHandOver(flags, origin, line, item));
}

// ---------------------------------------------------------------- report nalog

std::optional<reports::ReportRequest> Prom::nalogRequest()
{
    const std::optional<report::RowQuery> lines = report::catalogSource(QStringLiteral("nalog"));
    if (!lines)
        return std::nullopt;
    // The document of the current line, which go-to may have moved off the one shown.
    const QString document = m_lines->hasRow() ? trimmedText(*m_lines, "sif_nal") : trimmedText(*m_prom, "sif_nal");
    reports::ReportRequest request;
    request.name = QStringLiteral("nalog");
    request.data = *lines;
    request.condition = domain::documentCondition(document);
    return request;
}

void Prom::pregled()
{
    if (const auto request = nalogRequest())
        reports::ReportRunner(mainWindow()).preview(*request);
}

void Prom::tisk()
{
    if (const auto request = nalogRequest())
        reports::ReportRunner(mainWindow()).print(*request);
}

// ---------------------------------------------------------------- save, undo, close

bool Prom::save()
{
    refresh();
    if (!checkHeader(false))
        return false;
    // Every document with pending rows, not only the one shown: the user may have moved on.
    if (const auto refusal = domain::checkPendingDocuments(*m_lines, trimmedText(*m_prom, "sif_nal"))) {
        prompter().message(QStringLiteral("Napaka"), refusal->text, Icon::Stop);
        return false;
    }
    engine::StoreResult result;
    workspace().atomically([&] {
        result = domain::storeDocument(workspace(), *m_openItems, *m_lines);
        if (result.ok()) // the document the next opening of the form shows
            domain::rememberDocument(workspace(), currentHeader());
        return result.ok();
    });
    if (!result.ok()) {
        prompter().message(QStringLiteral("Napaka"), domain::storeConflictMessage(), Icon::Stop);
        refresh();
        return false;
    }
    enatoolbar();
    refresh();
    return true;
}

bool Prom::undo()
{
    m_lines->revert();
    m_openItems->revert();
    enatoolbar();
    // The stored totals never took the dropped lines; the recomputation sets right what
    // drifted by other ways, from the kept turnover so that a large book does not pause.
    Orsumi::recompute(mainWindow(), domain::Recompute::FromKeptTurnover);
    refresh();
    return true;
}

bool Prom::hasPendingChanges() const
{
    return m_lines->hasPendingChanges() || m_openItems->hasPendingChanges();
}

void Prom::closeEvent(QCloseEvent* event)
{
    // A deletion made while browsing waits in the buffer: ask rather than lose it silently.
    if (!isEditing() && hasPendingChanges() && !exit()) {
        event->ignore();
        return;
    }
    Mkfform::closeEvent(event);
}

} // namespace gk::app
