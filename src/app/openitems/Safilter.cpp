/*
 * Builds the filter dialog and reads it back. The constructor opens the code lists, lays out the
 * pairs of bounds, the report choices and the two forms, and bounds() later gathers the field
 * contents into one OpenItemBounds. In each pair index 0 is the lower bound and index 1 the upper.
 * The two buttons reach the pure virtual pregled and natisni through lambdas, so the calls happen
 * on a click, when the subclass is fully built.
 */
#include "app/openitems/Safilter.h"

#include "app/ledger/CodeChoice.h"
#include "app/framework/EntryInput.h"
#include "app/framework/ReportButtons.h"
#include "app/lookups/LookupField.h"
#include "app/posting/PostingTools.h"
#include "app/shell/MainWindow.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// The order fixes the choice ids 0 to 5, by which a subclass finds its reports; a caption put in
// the middle would shift the ids after it.
const char* const ClassChoices[] = {"Promet od - do", "Kartice poslovnih partnerjev", "Promet po poslovnih partnerjih",
                                    "Odprte postavke", "Zaprte postavke", "Izpis opominov"};

// The capitals are put in while the user types. setText moves the cursor to the end, so its place
// is saved and put back, or typing in the middle of a code would jump. setText does not emit
// textEdited, so the handler does not call itself.
QLineEdit* upperCaseField(int length, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(length);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const int at = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(at);
    });
    return edit;
}

std::int64_t whole(const NumberInput* input)
{
    return input->number().units();
}

} // namespace

Safilter::Safilter(MainWindow& main, QWidget* parent) : QWidget(parent), m_main(main)
{
    setObjectName(QStringLiteral("safilter"));
    setWindowTitle(QStringLiteral("Izbira vnosa"));
    // The lookups and lists read the code lists in a workspace of the dialog's own.
    m_workspace = ledgerWorkspace(main, QStringLiteral("safilter"));
    const QString sifranti = QStringLiteral("SIFRANTI");
    // The cursors are made on the workspace, so it has to be opened before them.
    m_stm = std::make_unique<engine::Cursor>(*m_workspace, sifranti, QStringLiteral("STM"));
    m_stm->setOrder(QStringLiteral("sif_sm"));
    m_kopl = std::make_unique<engine::Cursor>(*m_workspace, sifranti, QStringLiteral("KOPL"));
    m_kopl->setOrder(QStringLiteral("sif_kon"));
    m_part = std::make_unique<engine::Cursor>(*m_workspace, sifranti, QStringLiteral("PART"));
    m_part->setOrder(QStringLiteral("sif_pp"));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    buildBounds(grid);
    layout->addLayout(grid);
    auto* warning = new QLabel(QStringLiteral("OPOZORILO : Pri izpisu lahko izbereš največ štiri (4) filtre naenkrat "
                                              "oziroma osem (8) neničelnih vrednosti pri vnosu"), this);
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto* options = new QHBoxLayout;
    auto* reports = new QGroupBox(this);
    // addChoice takes the button's parent from this layout and its id from the group, so both must
    // exist before the first choice is added.
    m_choices = new QVBoxLayout(reports);
    m_choiceGroup = new QButtonGroup(this);
    for (const char* caption : ClassChoices)
        addChoice(QString::fromUtf8(caption));
    // With one button checked and the group exclusive, choice() has a real index from the start
    // instead of the -1 that checkedId gives when nothing is checked.
    choiceButton(0)->setChecked(true);
    options->addWidget(reports);
    // Radio buttons with the same parent exclude each other, so the two forms get a box of their
    // own and need no button group.
    auto* forms = new QGroupBox(this);
    auto* formLayout = new QVBoxLayout(forms);
    m_analiticno = new QRadioButton(QStringLiteral("Analitično"), forms);
    m_kumulativno = new QRadioButton(QStringLiteral("Kumulativno"), forms);
    m_analiticno->setChecked(true);
    formLayout->addWidget(m_analiticno);
    formLayout->addWidget(m_kumulativno);
    formLayout->addStretch();
    options->addWidget(forms, 0, Qt::AlignTop);
    layout->addLayout(options);

    // The dialog stays open after either button.
    const ReportButtons buttons = reportButtons(*this, m_main.prompter(), [this] { pregled(); }, [this] { natisni(); });
    layout->addLayout(buttons.row);
    m_pregled = buttons.pregled;
    m_natisni = buttons.natisni;
}

// Defined here because the header only declares Workspace and Cursor, and unique_ptr needs the
// full types to delete them. Members are destroyed in reverse order of declaration, so the cursors
// go before the workspace they read.
Safilter::~Safilter() = default;

// Makes the controls first and lays them out afterwards, one grid row for each pair. Qt's default
// tab order follows creation, so Tab runs down the lower bounds and then down the upper ones.
void Safilter::buildBounds(QGridLayout* grid)
{
    int row = 0;
    // The row counter is captured by reference and moves on with each call, so the order of the
    // calls below is the order on the screen.
    auto pair = [&](const QString& caption, QWidget* lower, QWidget* upper) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(lower, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("Do"), this), row, 2);
        grid->addWidget(upper, row, 3);
        ++row;
    };
    for (int i = 0; i < 2; ++i) {
        m_partnerLookup[i] = new IsciPp(m_main, *m_part, this);
        m_partnerLookup[i]->setPolje(m_partner[i], 10);
        // The four account lookups share one cursor, as the two partner lookups share another, so
        // a cursor's position belongs to no single field. bounds() therefore takes the codes from
        // the text boxes.
        m_kontoLookup[i] = new IsciKon(m_main, *m_kopl, this);
        m_kontoLookup[i]->setPolje(m_konto[i], 10);
        m_protikontoLookup[i] = new IsciKon(m_main, *m_kopl, this);
        m_protikontoLookup[i]->setPolje(m_protikonto[i], 10);
        m_user[i] = new CodeChoice(CodeChoice::rowsOf(*m_workspace, QStringLiteral("SIFRANTI"), QStringLiteral("UPOR"),
                                                      QStringLiteral("sif_up"), QStringLiteral("naz_up")),
                                   10, this);
        m_zapSt[i] = new QLineEdit(this);
        m_zapStInput[i] = new NumberInput(m_zapSt[i], m_main.prompter(), {10, 0, false});
        m_datum[i] = new QLineEdit(this);
        m_datumInput[i] = new DateInput(m_datum[i], m_main.prompter());
        m_valuta[i] = new QLineEdit(this);
        m_valutaInput[i] = new DateInput(m_valuta[i], m_main.prompter());
        m_vezni[i] = new QLineEdit(this);
        m_vezniInput[i] = new NumberInput(m_vezni[i], m_main.prompter(), {10, 0, false});
        m_nalog[i] = upperCaseField(10, this);
    }
    pair(QStringLiteral("Poslovni partner"), m_partnerLookup[0], m_partnerLookup[1]);
    pair(QStringLiteral("Konto"), m_kontoLookup[0], m_kontoLookup[1]);
    pair(QStringLiteral("Protikonto"), m_protikontoLookup[0], m_protikontoLookup[1]);
    pair(QStringLiteral("Uporabnik"), m_user[0], m_user[1]);
    pair(QStringLiteral("Zaporedna številka"), m_zapSt[0], m_zapSt[1]);
    pair(QStringLiteral("Datum dokumenta"), m_datum[0], m_datum[1]);
    pair(QStringLiteral("Datum valute"), m_valuta[0], m_valuta[1]);
    pair(QStringLiteral("Vezni dokument"), m_vezni[0], m_vezni[1]);
    pair(QStringLiteral("Šifra naloga"), m_nalog[0], m_nalog[1]);
}

// The id is the size of the group before the button joins it, so ids run from 0 without gaps.
// After the six class choices, the first one a subclass adds gets 6.
void Safilter::addChoice(const QString& caption)
{
    auto* button = new QRadioButton(caption, m_choices->parentWidget());
    m_choiceGroup->addButton(button, static_cast<int>(m_choiceGroup->buttons().size()));
    // As wide as its caption, so that the whole button is where its caption shows.
    m_choices->addWidget(button, 0, Qt::AlignLeft);
}

// An index without a button gives null.
QRadioButton* Safilter::choiceButton(int index) const
{
    return qobject_cast<QRadioButton*>(m_choiceGroup->button(index));
}

int Safilter::choiceCount() const
{
    return static_cast<int>(m_choiceGroup->buttons().size());
}

int Safilter::choice() const
{
    return m_choiceGroup->checkedId();
}

bool Safilter::cumulative() const
{
    return m_kumulativno->isChecked();
}

// The argument must be 0 for the lower or 1 for the upper bound; it indexes the array directly.
QLineEdit* Safilter::partnerField(int which) const
{
    return m_partnerLookup[which]->textBox();
}

QLineEdit* Safilter::kontoField(int which) const
{
    return m_kontoLookup[which]->textBox();
}

QLineEdit* Safilter::protikontoField(int which) const
{
    return m_protikontoLookup[which]->textBox();
}

// Takes the fields as they stand at the call. Codes go out as they are in the boxes, neither
// trimmed nor compared: with 100 and 200 in the partner boxes, partnerFrom is "100" and partnerTo
// is "200". An empty code box gives an empty string.
report::OpenItemBounds Safilter::bounds() const
{
    report::OpenItemBounds b;
    b.partnerFrom = partnerField(0)->text();
    b.partnerTo = partnerField(1)->text();
    b.kontoFrom = kontoField(0)->text();
    b.kontoTo = kontoField(1)->text();
    b.protikontoFrom = protikontoField(0)->text();
    b.protikontoTo = protikontoField(1)->text();
    b.userFrom = m_user[0]->code();
    b.userTo = m_user[1]->code();
    b.zapStFrom = whole(m_zapStInput[0]);
    b.zapStTo = whole(m_zapStInput[1]);
    b.datumFrom = m_datumInput[0]->date();
    b.datumTo = m_datumInput[1]->date();
    b.vezniFrom = whole(m_vezniInput[0]);
    b.vezniTo = whole(m_vezniInput[1]);
    b.valutaFrom = m_valutaInput[0]->date();
    b.valutaTo = m_valutaInput[1]->date();
    b.nalogFrom = m_nalog[0]->text();
    b.nalogTo = m_nalog[1]->text();
    return b;
}

} // namespace gk::app
