/*
 * Builds the ledger's filter window and turns what stands in it into report bounds. The
 * constructor opens a workspace, then build lays out the pairs of boxes, the report choices and
 * the buttons; bounds(), choice() and kumulativno() read the widgets afresh on each call, so no
 * copy of the filter has to be kept in step. A derived class supplies the choices and decides what
 * the two buttons do.
 */
#include "app/ledger/Gkfilter.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryBehaviour.h"
#include "app/framework/EntryInput.h"
#include "app/framework/ReportButtons.h"
#include "app/ledger/CodeChoice.h"
#include "app/lookups/LookupField.h"
#include "app/posting/PostingTools.h"
#include "app/shell/MainWindow.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace gk::app {

// The workspace must exist before the account cursor and build(), since both open their tables in
// it. The list of choices must not be empty, because build checks the first button without testing
// for it.
Gkfilter::Gkfilter(MainWindow& main, QList<report::LedgerChoice> choices)
    : QWidget(nullptr), m_choices(std::move(choices)), m_main(main),
      m_workspace(ledgerWorkspace(main, QStringLiteral("Izbira vnosa")))
{
    setWindowTitle(QStringLiteral("Izbira vnosa"));
    // The code lists behind the boxes, open in the dialog's own workspace.
    m_kopl = std::make_unique<engine::Cursor>(*m_workspace, QStringLiteral("SIFRANTI"), QStringLiteral("KOPL"));
    m_kopl->setOrder(QStringLiteral("sif_kon"));
    build();
}

// Defined here, where Cursor and Workspace are complete types: the header only declares them, and
// the unique_ptr members cannot delete an incomplete type.
Gkfilter::~Gkfilter() = default;

void Gkfilter::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    // A caption goes into the current row without advancing it; `pair` fills the same row and then
    // moves on, so each caption has to come before its pair.
    const auto caption = [&](const QString& text) { grid->addWidget(new QLabel(text, this), row, 0); };
    // The name gives both boxes their object names: "sm" becomes "sm_od" for the lower bound and
    // "sm_do" for the upper.
    const auto pair = [&](QWidget* lower, QWidget* upper, const char* name) {
        lower->setObjectName(QStringLiteral("%1_od").arg(QLatin1String(name)));
        upper->setObjectName(QStringLiteral("%1_do").arg(QLatin1String(name)));
        grid->addWidget(lower, row, 1);
        grid->addWidget(upper, row, 2);
        ++row;
    };

    caption(QStringLiteral("Konto"));
    for (int i = 0; i < 2; ++i) {
        m_kontoBox[i] = new IsciKon(m_main, *m_kopl, this);
        m_kontoBox[i]->setPolje(m_konto[i], 10);
    }
    pair(m_kontoBox[0], m_kontoBox[1], "konto");
    caption(QStringLiteral("Protikonto"));
    for (int i = 0; i < 2; ++i) {
        m_protikontoBox[i] = new IsciKon(m_main, *m_kopl, this);
        m_protikontoBox[i]->setPolje(m_protikonto[i], 10);
    }
    pair(m_protikontoBox[0], m_protikontoBox[1], "protikonto");

    // Fills both members of a pair from one code list. `width` is the longest code the box hands
    // over when it is typed, 2 for the periods and 10 for the other two lists.
    const auto choices = [&](CodeChoice** boxes, const char* alias, const char* table, const char* code,
                             const char* name, int width, const QString& text, const char* object) {
        caption(text);
        const auto rows = CodeChoice::rowsOf(*m_workspace, QString::fromLatin1(alias), QString::fromLatin1(table),
                                             QString::fromLatin1(code), QString::fromLatin1(name));
        // Both boxes get a copy of the same function and so share one cursor. That works because
        // every reading of the rows begins at the first one and runs to the end.
        boxes[0] = new CodeChoice(rows, width, this);
        boxes[1] = new CodeChoice(rows, width, this);
        pair(boxes[0], boxes[1], object);
    };
    choices(m_sm, "SIFRANTI", "STM", "sif_sm", "naz_sm", 10, QStringLiteral("Stroškovno mesto"), "sm");
    choices(m_up, "SIFRANTI", "UPOR", "sif_up", "naz_up", 10, QStringLiteral("Uporabnik"), "up");
    choices(m_ob, "GK", "OBDO", "sif_ob", "naz_ob", 2, QStringLiteral("Obdobje"), "ob");

    caption(QStringLiteral("Zaporedna številka"));
    // Only the plain edits go into the grid; the NumberInput around each is what bounds() asks for
    // the value, so that is what the member keeps. The dates below are built the same way.
    QLineEdit* zap[2];
    for (int i = 0; i < 2; ++i) {
        zap[i] = new QLineEdit(this);
        m_zap[i] = new NumberInput(zap[i], m_main.prompter(), NumberLimits{10, 0, false});
    }
    pair(zap[0], zap[1], "zap_st");
    caption(QStringLiteral("Datum dokumenta"));
    QLineEdit* datum[2];
    for (int i = 0; i < 2; ++i) {
        datum[i] = new QLineEdit(this);
        m_datum[i] = new DateInput(datum[i], m_main.prompter());
    }
    pair(datum[0], datum[1], "datum_nal");
    caption(QStringLiteral("Šifra naloga"));
    for (int i = 0; i < 2; ++i) {
        m_nalog[i] = new QLineEdit(this);
        m_nalog[i]->setMaxLength(10);
        upperCaseAsTyped(m_nalog[i]);
    }
    pair(m_nalog[0], m_nalog[1], "sif_nal");

    auto* warning = new QLabel(QStringLiteral("OPOZORILO : Pri izpisu lahko izbereš največ štiri (4) filtre naenkrat "
                                              "oziroma osem (8) neničelnih vrednosti pri vnosu"),
                               this);
    warning->setWordWrap(true);
    outer->addWidget(warning);

    auto* options = new QHBoxLayout;
    outer->addLayout(options);
    auto* reportBox = new QGroupBox(this);
    auto* reportLayout = new QVBoxLayout(reportBox);
    m_reports = new QButtonGroup(this);
    for (int i = 0; i < m_choices.size(); ++i) {
        auto* b = new QRadioButton(m_choices[i].caption, reportBox);
        b->setObjectName(m_choices[i].report);
        // The button's id is its index in m_choices, which choice() relies on to find the chosen
        // report again.
        m_reports->addButton(b, i);
        reportLayout->addWidget(b);
    }
    m_reports->button(0)->setChecked(true);
    options->addWidget(reportBox);
    // A group box of its own keeps these two radio buttons apart from the reports: Qt makes radio
    // buttons exclusive among those with the same parent, so a report and a type can be checked
    // together.
    auto* typeBox = new QGroupBox(QStringLiteral("Tip izpisa"), this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    auto* analiticno = new QRadioButton(QStringLiteral("Analitično"), typeBox);
    m_kumulativno = new QRadioButton(QStringLiteral("Kumulativno"), typeBox);
    analiticno->setChecked(true);
    typeLayout->addWidget(analiticno);
    typeLayout->addWidget(m_kumulativno);
    typeLayout->addStretch();
    options->addWidget(typeBox);

    // The lambdas put off the virtual calls until a button is used. build() runs inside the base
    // constructor, where pregled and natisni are still pure virtual and the derived versions
    // cannot be reached yet.
    const ReportButtons buttons = reportButtons(*this, m_main.prompter(), [this] { pregled(); }, [this] { natisni(); });
    outer->addLayout(buttons.row);
    m_pregled = buttons.pregled;
    m_natisni = buttons.natisni;
}

// Collects both ends of every pair as they stand, without checking that the lower end is below the
// upper. Codes come from CodeChoice::code(), so a box sorted by name still gives its code.
report::LedgerBounds Gkfilter::bounds() const
{
    report::LedgerBounds b;
    // What stands in the text boxes counts, whether or not their lookups ran yet.
    b.kontoOd = m_kontoBox[0]->textBox()->text().trimmed();
    b.kontoDo = m_kontoBox[1]->textBox()->text().trimmed();
    b.protikontoOd = m_protikontoBox[0]->textBox()->text().trimmed();
    b.protikontoDo = m_protikontoBox[1]->textBox()->text().trimmed();
    b.smOd = m_sm[0]->code();
    b.smDo = m_sm[1]->code();
    b.upOd = m_up[0]->code();
    b.upDo = m_up[1]->code();
    b.obOd = m_ob[0]->code();
    b.obDo = m_ob[1]->code();
    // Rescaled to no decimals, so that the units are the sequence number itself.
    b.zapOd = m_zap[0]->number().rescaled(0).units();
    b.zapDo = m_zap[1]->number().rescaled(0).units();
    b.datumOd = m_datum[0]->date();
    b.datumDo = m_datum[1]->date();
    b.nalogOd = m_nalog[0]->text().trimmed();
    b.nalogDo = m_nalog[1]->text().trimmed();
    return b;
}

const report::LedgerChoice& Gkfilter::choice() const
{
    // checkedId() is -1 when no button is checked; the first choice then stands in for it.
    return m_choices[qMax(0, m_reports->checkedId())];
}

bool Gkfilter::kumulativno() const
{
    return m_kumulativno->isChecked();
}

} // namespace gk::app
