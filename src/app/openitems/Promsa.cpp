/*
 * Shows one partner's lines with totals and ageing, by view, account and order. The partner table
 * is the active one, and the line cursor is tied to it, so a change of partner followed by refresh
 * brings up other lines. Choosing a view or an order also ends in refresh, which reloads the grid
 * and computes the figures under the condition the grid is filtered by. Linked numbers typed in
 * the open view are written through a second cursor on the same table, apart from the one the grid
 * reads.
 */
#include "app/openitems/Promsa.h"

#include "app/framework/TotalsBox.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/Grid.h"
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/openitems/AgeingChart.h"
#include "app/openitems/OpenItemLinesModel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/common/DisplayFormat.h"
#include "domain/openitems/Ageing.h"
#include "domain/openitems/LinkedDocument.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");
const QString SifPp = QStringLiteral("sif_pp");
const QString Vezni = QStringLiteral("vezni");
// Zero-based place of veznidok in the constructor's column list. Moving that column means changing
// this too, or the editing, the delegate and the colour land on another one.
constexpr int LinkColumn = 4;

QLineEdit* shownField(QWidget* parent, const char* name, int chars)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setReadOnly(true);
    f->setFocusPolicy(Qt::NoFocus);
    // Room for the given count of nines in the field's own font, plus 12 pixels: 5 gives the width
    // of 99999 and 12 more.
    f->setMinimumWidth(f->fontMetrics().horizontalAdvance(QString(chars, u'9')) + 12);
    return f;
}


} // namespace

Promsa::Promsa(MainWindow& main) : Mkfform(main, QStringLiteral("PROMSA"))
{
    attachLedger();
    m_part = &openTable(Sifranti, QStringLiteral("PART"));
    m_part->setOrder(QStringLiteral("naz_pp"));
    m_kopl = &openTable(Sifranti, QStringLiteral("KOPL"));
    m_kopl->setOrder(QStringLiteral("sif_kon"));
    m_lines = &openTable(Gk, QStringLiteral("PROMSA"));
    m_lines->setOrder(SifPp);
    // The tie is by equal sif_pp, so the filters set later need no partner condition of their own.
    m_lines->setRelation(m_part, {{SifPp, SifPp}});
    m_writer = &openTable(Gk, QStringLiteral("PROMSA"));
    setActivetable(m_part);
    mnew = muredi = mtisk = mdelete = false;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildPartner());
    layout->addWidget(buildButtons());
    const QList<GridColumn> columns{{"zap_st", "Zap.št."},        {"sif_nal", "Nalog"},  {"datum_nal", "Datum"},
                                    {"sif_kon", "Konto"},         {"veznidok", "Vezni dokument"},
                                    {"debet", "Debet"},           {"kredit", "Kredit"},  {"tekst", "Tekst"},
                                    {"datum_dur", "DUR"},         {"datum_val", "Valuta"}};
    m_model = new OpenItemLinesModel(*m_lines, columns, LinkColumn,
                                     [this](int row, const engine::Decimal& seen, const engine::Decimal& wanted) {
                                         return storeLink(row, seen, wanted);
                                     },
                                     this);
    auto* grid = new Grid(this);
    grid->setObjectName(QStringLiteral("promsa"));
    grid->setModel(m_model);
    grid->setVisibleRows(12);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The digit limit comes from the field's width in the table, so the editor follows the table
    // definition.
    grid->setItemDelegateForColumn(LinkColumn,
                                   new LinkedDocumentDelegate(m_model->fieldOf(LinkColumn).width, grid));
    grid->verticalHeader()->hide();
    grid->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    m_grid = grid;
    layout->addWidget(m_grid, 1);
    // Under the grid, not beside it: the lines keep the window's whole width, so that every
    // column shows at 1366 pixels, and the bands get room for their captions and amounts.
    m_chart = new AgeingChart(this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_chart, 1);
    bottom->addWidget(buildTotals(), 0, Qt::AlignBottom);
    layout->addLayout(bottom);
    // The form never edits: its controls stay as they are when it switches state.
    for (QWidget* w : findChildren<QWidget*>())
        keepStateOnSwitch(w);
    // Comes last because refresh reads the current partner row and fills the lookups, the grid,
    // the totals and the chart, which must all exist by then.
    m_part->first();
    refresh();
}

QWidget* Promsa::buildPartner()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_partnerLookup = new IsciPp(mainWindow(), *m_part, box);
    // The lookup is bound to the member, not to the table: refresh sets m_sifPp and then calls
    // load to show it. The account lookup below is bound to m_konto in the same way, which
    // chooseView reads.
    m_partnerLookup->setPolje(m_sifPp, 10);
    m_name = shownField(box, "naz_pp", 30);
    m_post = shownField(box, "posta_pp", 5);
    m_town = shownField(box, "kraj_pp", 20);
    m_accountLookup = new IsciKon(mainWindow(), *m_kopl, box);
    m_accountLookup->setPolje(m_konto, 10);
    grid->addWidget(new QLabel(QStringLiteral("Poslovni partner"), box), 0, 0);
    grid->addWidget(m_partnerLookup, 0, 1);
    grid->addWidget(m_name, 0, 2);
    grid->addWidget(m_post, 0, 3);
    grid->addWidget(m_town, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Konto"), box), 1, 0);
    grid->addWidget(m_accountLookup, 1, 1);
    // Column 5 holds nothing and takes the spare width, so the fields stay together on the left.
    grid->setColumnStretch(5, 1);
    return box;
}

QWidget* Promsa::buildButtons()
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* views = new QButtonGroup(box);
    const QString captions[] = {QStringLiteral("Vse knjižbe"), QStringLiteral("Odprte postavke"),
                                QStringLiteral("Zaprte postavke")};
    // The index serves as place in the captions, place in m_viewButtons and value of View at once,
    // so the captions must keep the order of the enum.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(captions[i], box);
        views->addButton(b);
        row->addWidget(b);
        m_viewButtons[i] = b;
        onAction(b, &QRadioButton::clicked, this, [this, i] { chooseView(static_cast<View>(i)); });
    }
    // Checking a button in code does not emit clicked, so chooseView does not run here, before the
    // grid and the chart exist.
    m_viewButtons[0]->setChecked(true);
    row->addSpacing(24);
    // Radio buttons under one parent exclude each other unless they are grouped. Without a second
    // group, picking an order would clear the chosen view.
    auto* orders = new QButtonGroup(box);
    m_bySequence = new QRadioButton(QStringLiteral("Urejeno po zaporedni številki"), box);
    m_byLink = new QRadioButton(QStringLiteral("Urejeno po veznih dokumentih"), box);
    for (QAbstractButton* b : {m_bySequence, m_byLink}) {
        orders->addButton(b);
        row->addWidget(b);
    }
    m_bySequence->setChecked(true);
    onAction(m_bySequence, &QRadioButton::clicked, this, [this] { chooseOrder(SifPp); });
    onAction(m_byLink, &QRadioButton::clicked, this, [this] { chooseOrder(Vezni); });
    row->addStretch(1);
    return box;
}

QWidget* Promsa::buildTotals()
{
    m_totalsBox = new TotalsBox(this);
    return m_totalsBox;
}

QLabel* Promsa::debitTotal() const
{
    return m_totalsBox->debit();
}

QLabel* Promsa::creditTotal() const
{
    return m_totalsBox->credit();
}

QLabel* Promsa::balance() const
{
    return m_totalsBox->balance();
}

QAbstractButton* Promsa::viewButton(View view) const
{
    return m_viewButtons[static_cast<int>(view)];
}

// Applies the view and the account together. A newly typed account takes effect at the next click
// on a view button, and clicking the one already chosen is enough, since clicked is emitted then
// too.
void Promsa::chooseView(View view)
{
    m_view = view;
    // The account field is read here and nowhere else.
    m_filterKonto = m_konto.trimmed();
    QStringList parts;
    QList<engine::Value> params;
    if (view == View::Open)
        parts << QStringLiteral("\"zaprta\" = 0");
    else if (view == View::Closed)
        parts << QStringLiteral("\"zaprta\" = 1");
    if (!m_filterKonto.isEmpty()) {
        parts << QStringLiteral("\"sif_kon\" = ?");
        // The account travels as a parameter, not as part of the condition's text, and is fitted
        // to the width of the field it is compared with.
        params << engine::Value(engine::fitText(m_filterKonto, m_lines->def().field(QStringLiteral("sif_kon")).width));
    }
    // The open view with an account gives "zaprta" = 0 AND "sif_kon" = ?, with one parameter. All
    // lines without an account leave no parts, hence no restriction. The condition is kept because
    // refresh passes it on for the figures.
    m_inView = engine::Condition{parts.join(QStringLiteral(" AND ")), params};
    m_lines->setFilter(m_inView);
    m_shownPartner.clear(); // the remembered line may have left the view
    refresh();
}

void Promsa::chooseOrder(const QString& tag)
{
    // The partner tie and the filter stay; both tags start with sif_pp.
    m_lines->setOrder(tag);
    // m_shownPartner is left as it is, unlike in chooseView, so showLines looks for the user's
    // line at its place in the new order.
    refresh();
}

// Serves as the model's store callback. The grid row is turned into a record number, because the
// writing cursor is a different one and has its own position. False means that the guarded call
// did not succeed or that the change was refused; either way the cell keeps its old number.
bool Promsa::storeLink(int row, const engine::Decimal& seen, const engine::Decimal& wanted)
{
    std::optional<domain::Refusal> refusal;
    const std::int64_t recno = m_model->recnoAt(row);
    if (!guarded([&] { refusal = domain::relinkOpenItem(*m_writer, recno, seen, wanted); }))
        return false;
    if (refusal) {
        prompter().message(QStringLiteral("Napaka"), refusal->text, Icon::Stop);
        // What the other workstation left is shown, once the editor has closed.
        QMetaObject::invokeMethod(this, [this] { guarded([this] { refresh(); }); }, Qt::QueuedConnection);
        // The queued refresh runs later, from the event loop. Called directly, it would reload the
        // model while its own setData is still at work.
        return false;
    }
    return true;
}

void Promsa::refresh()
{
    Mkfform::refresh();
    // Without a partner row the fields are blanked and the figures start from their defaults,
    // instead of being read from a row that is not there.
    const bool onPartner = m_part->hasRow();
    // Has to be set before showLines, which compares it with the partner shown last to decide
    // whether to keep the user's line.
    m_sifPp = onPartner ? m_part->text(SifPp).trimmed() : QString();
    m_partnerLookup->load();
    m_name->setText(onPartner ? m_part->text(QStringLiteral("naz_pp")).trimmed() : QString());
    m_post->setText(onPartner ? m_part->value(QStringLiteral("posta_pp")).toDecimal().toString() : QString());
    // The post number is numeric, so a partner without one would otherwise show 0.
    if (onPartner && m_part->number(QStringLiteral("posta_pp")).isZero())
        m_post->clear();
    m_town->setText(onPartner ? m_part->text(QStringLiteral("kraj_pp")).trimmed() : QString());
    showLines();
    // The figures are computed from the workspace, not added up from the grid, so they do not
    // depend on how many rows the grid has read.
    const domain::PartnerFigures figures =
        onPartner ? domain::partnerFigures(workspace(), m_sifPp, m_inView, m_today) : domain::PartnerFigures{};
    // Debit 100 and credit 250 give -150, shown as 150. The larger of the two totals tells which
    // side the balance is on.
    engine::Decimal saldo = figures.debit - figures.credit;
    if (saldo.isNegative())
        saldo = -saldo;
    m_totalsBox->showTotals(figures.debit, figures.credit, saldo);
    m_chart->setAgeing(figures.ageing.facingBalance());
    // Follows the reload in showLines, so the change of colour is announced for the rows now in
    // the grid.
    m_model->setLinkEditable(m_view == View::Open);
}

void Promsa::showLines()
{
    // The line the user was on stays current when the same partner's lines are shown again,
    // searched for among the rows read before (not the whole of a long partner).
    const QModelIndex current = m_grid->currentIndex();
    const bool samePartner = !m_shownPartner.isEmpty() && m_shownPartner == m_sifPp;
    // Must be read before the reload, after which the same row number may belong to another
    // record. Zero stands for no line to look for.
    const std::int64_t keep = samePartner && current.isValid() ? m_model->recnoAt(current.row()) : 0;
    const int within = m_model->rowCount();
    // The column is kept even when the partner changes, so paging through partners does not throw
    // the user back to the first column.
    const int column = current.isValid() ? current.column() : 0;
    m_model->reload();
    // Left empty without a partner, so the next call does not take the lines for those of the same
    // partner.
    m_shownPartner = m_part->hasRow() ? m_sifPp : QString();
    const int row = keep ? m_model->rowOfRecno(keep, within) : -1;
    // A line that has left the view, or now lies beyond the rows searched, gives -1, and the first
    // row becomes current instead. With no rows at all nothing is selected.
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, column));
    else if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, column));
}

} // namespace gk::app
