/*
 * Shows one partner at a time with its invoice lines and charges interest on it. The PART cursor
 * is the centre: the lines cursor is related to it, and refresh() copies its row into the lookup,
 * the name field and the grid. calculate() reads the date, method and scope from the controls,
 * lets the domain code write the result, then returns to the partner it started from. Preview and
 * print work on that stored result, so a calculation has to come first for them to show new
 * figures.
 */
#include "app/interest/Obre.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/CursorTableModel.h"
#include "app/framework/EntryInput.h"
#include "app/framework/Grid.h"
#include "app/framework/Prompter.h"
#include "app/interest/InterestControls.h"
#include "app/lookups/LookupField.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/interest/InterestStore.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");
const QString SifPp = QStringLiteral("sif_pp");

} // namespace

Obre::Obre(MainWindow& main) : Mkfform(main, QStringLiteral("OBRE"))
{
    attachLedger();
    domain::attachObresti(workspace(), QFileInfo(main.session().gkPath).absolutePath());
    m_part = &openTable(Sifranti, QStringLiteral("PART"));
    m_part->setOrder(QStringLiteral("naz_pp"));
    m_lines = &openTable(Gk, QStringLiteral("PROMSA"));
    // The lines are ordered by sif_pp, the same field that relates them to PART, so the grid
    // follows the current partner.
    m_lines->setOrder(SifPp);
    m_lines->setRelation(m_part, {{SifPp, SifPp}});
    m_obre = &openTable(Sifranti, QStringLiteral("OBRE"));
    m_obre->setOrder(QStringLiteral("datum_obr"));
    setActivetable(m_part);
    mnew = muredi = mdelete = false;
    m_controls = std::make_unique<InterestControls>(this, prompter());

    auto* layout = new QVBoxLayout(this);
    auto* partner = new QHBoxLayout;
    m_partnerLookup = new IsciPp(main, *m_part, this);
    // The lookup works on m_sifPp, a member of the form and not a table field; refresh() fills it.
    m_partnerLookup->setPolje(m_sifPp, 10);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("naz_pp"));
    m_name->setReadOnly(true);
    m_name->setFocusPolicy(Qt::NoFocus);
    m_name->setMinimumWidth(m_name->fontMetrics().horizontalAdvance(QString(30, u'M')));
    partner->addWidget(m_partnerLookup);
    partner->addWidget(m_name, 1);
    layout->addLayout(partner);
    layout->addWidget(m_controls->dateRow());

    auto* choices = new QHBoxLayout;
    choices->addWidget(m_controls->methodBox());
    auto* scopes = new QVBoxLayout;
    auto* scopeGroup = new QButtonGroup(this);
    // The index is the numeric value of InterestScope, which scopeButton() relies on: 0 is open
    // items, 1 is all items.
    m_scopes[0] = new QRadioButton(QStringLiteral("Izračun za odprte postavke"), this);
    m_scopes[1] = new QRadioButton(QStringLiteral("Izračun za vse postavke"), this);
    for (QAbstractButton* b : m_scopes) {
        scopeGroup->addButton(b);
        scopes->addWidget(b, 0, Qt::AlignLeft);
    }
    m_scopes[0]->setChecked(true);
    choices->addLayout(scopes);
    m_calculate = new QPushButton(QStringLiteral("Izračunaj obresti"), this);
    choices->addWidget(m_calculate, 0, Qt::AlignTop);
    choices->addStretch(1);
    layout->addLayout(choices);
    onAction(m_calculate, &QPushButton::clicked, this, [this] { calculate(); });

    const QList<GridColumn> columns{{"zap_st", "Zap.št."},     {"sif_nal", "Nalog"}, {"datum_nal", "Datum"},
                                    {"datum_dur", "DUR"},      {"datum_val", "Valuta"}, {"debet", "Debet"},
                                    {"kredit", "Kredit"},      {"tekst", "Tekst"}};
    auto* grid = new Grid(this);
    grid->setObjectName(QStringLiteral("promsa"));
    m_model = new CursorTableModel(*m_lines, columns, grid);
    grid->setModel(m_model);
    grid->setVisibleRows(12);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    // The grid takes the focus by a click but is passed over by the Tab key.
    grid->setFocusPolicy(Qt::ClickFocus);
    m_grid = grid;
    layout->addWidget(m_grid, 1);
    // The form never edits: what it shows stays usable in either state.
    for (QWidget* w : findChildren<QWidget*>())
        keepStateOnSwitch(w);
    // Comes last, because refresh() uses the lookup, the name field and the model made above.
    m_part->first();
    refresh();
}

// Defined here, where InterestControls is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
Obre::~Obre() = default;

QAbstractButton* Obre::scopeButton(domain::InterestScope scope) const
{
    return m_scopes[static_cast<int>(scope)];
}

void Obre::refresh()
{
    Mkfform::refresh();
    const bool onPartner = m_part->hasRow();
    // m_sifPp must be set before load(), which shows it in the lookup. With no partner row both
    // the code and the name become empty, so nothing of an earlier partner stays on the form.
    m_sifPp = onPartner ? m_part->text(SifPp).trimmed() : QString();
    m_partnerLookup->load();
    m_name->setText(onPartner ? m_part->text(QStringLiteral("naz_pp")).trimmed() : QString());
    m_model->reload();
}

void Obre::calculate()
{
    // Entries still being typed must be accepted before the date is read below; if they are not,
    // nothing is calculated.
    if (!acceptEntries(this))
        return;
    if (!m_part->hasRow())
        return;
    const QDate date = m_controls->date();
    if (!date.isValid()) {
        prompter().message(QStringLiteral("Napaka"), QStringLiteral("Datum obračuna je obvezen podatek"), Icon::Stop);
        m_controls->dateField()->setFocus();
        return;
    }
    // The calculation runs in the same workspace as the form's cursors, so the partner's record
    // number is noted first and the cursor is put back on it afterwards, whether the run succeeded
    // or was refused.
    const std::int64_t partner = m_part->recno();
    const auto scope = m_scopes[1]->isChecked() ? domain::InterestScope::AllItems : domain::InterestScope::OpenItems;
    const domain::InterestResult result =
        domain::runInvoiceInterest(workspace(), *m_obre, m_part->text(SifPp), date, m_controls->method(), scope);
    m_part->gotoRecord(partner);
    // The form is brought up to date before the refusal is shown, so the box appears over the
    // current state.
    refresh();
    if (result.refusal)
        prompter().message(QStringLiteral("Napaka"), result.refusal->text, Icon::Stop);
}

void Obre::pregled()
{
    previewObresti(mainWindow());
}

void Obre::tisk()
{
    // m_outputs is passed as a copy of the shared pointer, so the form keeps its own for the next
    // print. It is null unless setOutputs() was called.
    printObresti(mainWindow(), m_outputs);
}

} // namespace gk::app
