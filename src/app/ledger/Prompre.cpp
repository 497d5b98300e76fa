/*
 * Shows one ledger account at a time, driven by the cursor on the chart of accounts. A relation
 * makes the ledger lines follow that cursor, and refresh then brings the lookup field, names,
 * grid, totals and chart into step with it. The turnover is computed once per refresh and kept in
 * m_turnover, from which both the totals and the chart are drawn, also when the chart is switched
 * on later.
 */
#include "app/ledger/Prompre.h"

#include "app/framework/ControlSwitch.h"
#include "app/framework/CursorTableModel.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/Grid.h"
#include "app/framework/TotalsBox.h"
#include "app/framework/WindowPlaces.h"
#include "app/ledger/TurnoverChart.h"
#include "app/lookups/LookupField.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/posting/AccountTurnover.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");
const QString SifKon = QStringLiteral("sif_kon");

QLineEdit* shownField(QWidget* parent, const char* name, int chars, const QString& tip)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setToolTip(tip);
    // Room for the given number of average characters plus 12 pixels: at 7 pixels a character, 4
    // characters make 40.
    edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * chars + 12);
    keepStateOnSwitch(edit); // read-only, and readable rather than greyed out
    return edit;
}

} // namespace

Prompre::Prompre(MainWindow& main) : Mkfform(main, QStringLiteral("PROMPRE"))
{
    attachLedger();
    m_accounts = &openTable(Sifranti, QStringLiteral("KOPL"));
    m_accounts->setOrder(SifKon);
    // Tied to the current account: each step of the chart of accounts brings the lines to the
    // account's first line through the sif_kon index; within the account, in entry order.
    m_lines = &openTable(Gk, QStringLiteral("PROMGK"));
    m_lines->setOrder(SifKon);
    m_lines->setRelation(m_accounts, {{SifKon, SifKon}});
    // The form moves through the accounts; the lines follow only by the relation set above.
    setActivetable(m_accounts);
    // Asked once for the life of the form; refresh passes the answer to accountTurnover for each
    // account.
    m_keptTurnover = domain::ensureAccountTurnover(workspace());
    mnew = muredi = mdelete = mtisk = false;
    // The widgets must exist before refresh(), which uses them without testing for null. With an
    // empty chart of accounts there is no row after first(), and refresh shows an empty account.
    build();
    m_accounts->first();
    refresh();
}

// The header comes first because it creates m_graf, whose signal is connected at the end, when the
// chart it shows and hides exists as well.
void Prompre::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());

    const QList<GridColumn> columns{{"zap_st", "Zap.št."},        {"sif_nal", "Nalog"}, {"datum_nal", "Datum"},
                                    {"sif_kon", "Konto"},         {"sif_protikon", "Protikonto"},
                                    {"debet", "Debet"},           {"kredit", "Kredit"}, {"tekst", "Tekst"}};
    // A page not much more than the grid shows: every step to another account reads it anew.
    m_model = new CursorTableModel(*m_lines, columns, this, 40);
    // Held as a Grid until it is set up, since m_grid is a plain QTableView pointer and
    // setVisibleRows belongs to Grid.
    auto* grid = new Grid(this);
    grid->setObjectName(QStringLiteral("promgk"));
    grid->setModel(m_model);
    grid->setVisibleRows(14);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->hide();
    m_grid = grid;
    m_chart = new TurnoverChart(this);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(m_chart);
    layout->addLayout(middle, 1);
    layout->addWidget(buildTotals());

    // Connected after buildHeader has checked the box, so that first check does not come through
    // here; the first drawing is left to refresh().
    connect(m_graf, &QCheckBox::toggled, this, [this](bool on) {
        m_chart->setVisible(on);
        if (on) // hidden, it was not kept up with the navigation
            m_chart->showTurnover(m_turnover);
    });
}

QWidget* Prompre::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // The lookup works on the form's own account cursor, not on a second one, and so on the same
    // row that refresh() reads.
    m_konto = new IsciKon(mainWindow(), *m_accounts, header);
    // The field is tied to m_code: refresh() sets the member first and then calls load() to show
    // it.
    m_konto->setPolje(m_code, 10);
    m_konto->setFixedWidth(m_konto->fontMetrics().averageCharWidth() * 12 + 30);
    m_name = shownField(header, "naz_kon", 50, QStringLiteral("Naziv konta"));
    m_synthetic = shownField(header, "sif_skon", 4, QStringLiteral("Sintetični konto"));
    m_graf = new QCheckBox(QStringLiteral("&Graf"), header);
    m_graf->setObjectName(QStringLiteral("prikazgrafa"));
    m_graf->setToolTip(QStringLiteral("Prikaži promet konta po obdobjih"));
    m_graf->setChecked(true);
    keepStateOnSwitch(m_graf);
    WindowPlaces::remembersChecked(m_graf);
    row->addWidget(new QLabel(QStringLiteral("Konto"), header));
    row->addWidget(m_konto);
    row->addWidget(m_name);
    row->addWidget(m_synthetic);
    row->addStretch(1);
    row->addWidget(m_graf);
    return header;
}

// The three total labels belong to m_totals, so these accessors can be used only after build() has
// created it.
QLabel* Prompre::debitTotal() const
{
    return m_totals->debit();
}

QLabel* Prompre::creditTotal() const
{
    return m_totals->credit();
}

QLabel* Prompre::balanceField() const
{
    return m_totals->balance();
}

QWidget* Prompre::buildTotals()
{
    m_totals = new TotalsBox(this);
    return m_totals;
}

// Brings every part of the form to the account the cursor stands on. Without a row the names are
// emptied and the turnover is a default one, so nothing of the previous account remains in them.
void Prompre::refresh()
{
    Mkfform::refresh();
    const bool onAccount = m_accounts->hasRow();
    // A code typed that is not in the chart stays in the field as typed; the form shows no account.
    if (onAccount)
        m_code = m_accounts->text(SifKon).trimmed();
    m_konto->load();
    m_name->setText(onAccount ? m_accounts->text(QStringLiteral("naz_kon")).trimmed() : QString());
    m_synthetic->setText(onAccount ? m_accounts->text(QStringLiteral("sif_skon")).trimmed() : QString());
    // The relation has moved the lines to another account, but the model still holds the rows it
    // read before.
    m_model->reload();
    m_turnover = onAccount ? domain::accountTurnover(workspace(), m_accounts->text(SifKon), m_keptTurnover) : domain::AccountTurnover{};
    m_totals->showTotals(m_turnover.debit, m_turnover.credit, m_turnover.balance());
    // isVisibleTo asks whether the chart would show once the form does. The constructor's refresh
    // runs before the form is on screen, where isVisible() would be false and the chart would miss
    // its first account.
    if (m_chart->isVisibleTo(this))
        m_chart->showTurnover(m_turnover);
}

} // namespace gk::app
