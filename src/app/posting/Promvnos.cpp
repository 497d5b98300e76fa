/*
 * Completes one posting line in a modal dialog. Account, contra account, text, amounts, period and
 * cost centre are kept in the lines cursor, while partner, linked document and dates go to the
 * caller's OpenItemEntry. The account's lookup switches the open-item and cost-centre groups on or
 * off, and their enabled state later tells the check which groups apply. Accepting runs in a fixed
 * order: commit the fields, look the codes up, build a LineDraft, let domain::checkLine judge it,
 * append the open item, set the caller's flag and close.
 */
#include "app/posting/Promvnos.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryBehaviour.h"
#include "app/framework/EntryInput.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/shell/MainWindow.h"
#include "domain/posting/Document.h"
#include "domain/posting/LineRules.h"
#include "domain/posting/OpenItemCopy.h"
#include "engine/Cursor.h"
#include "engine/Value.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// Alt+Z accepts the line from any field, as the keyboard-first entry wants.
const QString Zapisi = QStringLiteral("&Zapiši");

// Trimmed so that codes compare by content: a stored "1200  " equals a typed "1200". The list data
// and the "is this the current row" tests depend on it.
QString code(const engine::Value& v)
{
    return v.toText().trimmed();
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    selectAllOnEntry(e);
    return e;
}

} // namespace

// The cursors, `entry` and `shrani` are held by reference and must outlive the dialog. Widgets
// come first, then the line's values, then the signal connections, and last the lookups of
// proposed codes.
Promvnos::Promvnos(PostingTables tables, OpenItemEntry& entry, bool& shrani, MainWindow& main, QWidget* parent)
    : QDialog(parent), m_t(tables), m_entry(entry), m_shrani(shrani), m_prompter(main.prompter())
{
    setObjectName(QStringLiteral("PROMVNOS"));
    setWindowTitle(QStringLiteral("Vnos prometa"));
    setModal(true);
    // The results are reset here because the caller's variables may still carry those of an
    // earlier line. Partner, linked document and dates are left alone: they are the proposals
    // shown below.
    m_shrani = false;
    m_entry.openItemWritten = false;
    m_entry.periodForNext.clear();

    m_kontoLookup = new IsciKon(main, m_t.accounts, this);
    m_kontoLookup->setObjectName(QStringLiteral("konto"));
    m_kontoLookup->setPolje(m_t.lines, QStringLiteral("sif_kon"));
    m_konto = m_kontoLookup->textBox();
    m_kontoName = new QLabel(this);
    m_protikonto = lineEdit(this, "protikonto");
    m_tekst = lineEdit(this, "tekst");
    m_debet = lineEdit(this, "debet");
    m_kredit = lineEdit(this, "kredit");
    m_period = new QComboBox(this);
    m_costCentre = new QComboBox(this);
    m_costCentre->setToolTip(QStringLiteral("Urejeno po Nazivu"));
    m_partnerLookup = new IsciPp(main, m_t.partners, this);
    m_partnerLookup->setObjectName(QStringLiteral("partner"));
    m_partnerLookup->setPolje(m_entry.partner, 10);
    m_partner = m_partnerLookup->textBox();
    m_partnerName = new QLabel(this);
    m_partnerAddress = new QLabel(this);
    m_partnerPost = new QLabel(this);
    m_partnerPlace = new QLabel(this);
    m_linked = lineEdit(this, "veznidok");
    // Ten digits can reach 9999999999, more than 32 bits hold, hence the 64-bit conversion in
    // readEntry. The pattern also accepts an empty field.
    m_linked->setMaxLength(10);
    m_linked->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_linked));
    m_due = lineEdit(this, "datum_val");
    m_dur = lineEdit(this, "datum_dur");
    m_dueInput = new DateInput(m_due, m_prompter);
    m_durInput = new DateInput(m_dur, m_prompter);
    m_zapisi = new QPushButton(Zapisi, this);
    // In a QDialog an auto-default button is pressed by Enter in a field, which would accept a
    // half-typed line.
    m_zapisi->setAutoDefault(false);

    m_binder = new FieldBinder(m_t.lines, m_prompter, this);
    m_binder->bind(m_protikonto, QStringLiteral("sif_protikon"), {10, false, true});
    m_binder->bind(m_tekst, QStringLiteral("tekst"), {domain::LineTextWidth, true, true});
    m_binder->bind(m_debet, QStringLiteral("debet"), {16, false, true, domain::AmountIntegerDigits});
    m_binder->bind(m_kredit, QStringLiteral("kredit"), {16, false, true, domain::AmountIntegerDigits});
    m_tekst->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Konto"), m_kontoLookup);
    form->addRow(QString(), m_kontoName);
    form->addRow(QStringLiteral("Protikonto"), m_protikonto);
    form->addRow(QStringLiteral("Tekst"), m_tekst);
    form->addRow(QStringLiteral("Debet"), m_debet);
    form->addRow(QStringLiteral("Kredit"), m_kredit);
    form->addRow(QStringLiteral("Obdobje knjiženja"), m_period);
    form->addRow(QStringLiteral("Šifra SM"), m_costCentre);
    auto* group = new QGroupBox(QStringLiteral("SALDAKONTI"), this);
    auto* items = new QFormLayout(group);
    items->addRow(QStringLiteral("Šifra PP"), m_partnerLookup);
    items->addRow(QString(), m_partnerName);
    items->addRow(QString(), m_partnerAddress);
    items->addRow(QString(), m_partnerPost);
    items->addRow(QString(), m_partnerPlace);
    items->addRow(QStringLiteral("Vezni dokument"), m_linked);
    items->addRow(QStringLiteral("Datum valute"), m_due);
    items->addRow(QStringLiteral("Datum DUR"), m_dur);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(m_zapisi);

    buildLists();
    m_binder->load();
    // Zero means no linked document and shows as an empty field; readEntry turns the empty text
    // back into 0.
    m_linked->setText(m_entry.linkedDocument ? QString::number(m_entry.linkedDocument) : QString());
    m_dueInput->setDate(m_entry.dueDate);
    m_durInput->setDate(m_entry.durDate);
    // Both groups start disabled, and without a proposed account they stay so until a lookup finds
    // one.
    setGroups(false, false);
    engine::Workspace* ws = &m_t.lines.workspace();
    // Connected before the check() calls below, so that the lookup of a proposed code already
    // reaches accountChecked and partnerChecked.
    onAction(m_kontoLookup, &LookupField::checked, this, m_prompter, ws, &Promvnos::accountChecked);
    onAction(m_partnerLookup, &LookupField::checked, this, m_prompter, ws, &Promvnos::partnerChecked);
    // A proposed account ("Dodaj", "Protiknj") is looked up as a typed one: the groups follow it
    // even when the user tabs past it.
    if (!m_konto->text().trimmed().isEmpty())
        m_kontoLookup->check();
    // A partner proposed from the previous line counts as looked up.
    if (!m_entry.partner.trimmed().isEmpty())
        m_partnerLookup->check();
    onAction(m_zapisi, &QPushButton::clicked, this, m_prompter, ws, &Promvnos::zapisi);
    m_konto->setFocus();
}

// Items show code and name but carry only the code as data, which is what findData and writeCombos
// use. Filling the lists moves the two code-list cursors.
void Promvnos::buildLists()
{
    // Code lists of a few rows: walked once for the lists.
    for (bool more = m_t.periods.first(); more; more = m_t.periods.next())
        m_period->addItem(code(m_t.periods.value("sif_ob")) + u' ' + code(m_t.periods.value("naz_ob")),
                          code(m_t.periods.value("sif_ob")));
    // The blank first item lets a line go without a cost centre.
    m_costCentre->addItem(QString(), QString());
    for (bool more = m_t.costCentres.first(); more; more = m_t.costCentres.next())
        m_costCentre->addItem(code(m_t.costCentres.value("sif_sm")) + u' ' + code(m_t.costCentres.value("naz_sm")),
                              code(m_t.costCentres.value("sif_sm")));
    // A period not in the list gives -1, which clears the selection instead of keeping the first
    // item, which Qt selects by itself when it is added.
    m_period->setCurrentIndex(m_period->findData(code(m_t.lines.value("sif_ob"))));
    // Here -1 becomes 0, so an unknown cost centre shows the blank item.
    m_costCentre->setCurrentIndex(std::max(0, m_costCentre->findData(code(m_t.lines.value("sif_sm")))));
    // Connected only after filling and preselecting: adding the first item already changes the
    // current index, and writeCombos would then replace the line's period with the first one in
    // the list.
    engine::Workspace* ws = &m_t.lines.workspace();
    onAction(m_period, &QComboBox::currentIndexChanged, this, m_prompter, ws, &Promvnos::writeCombos);
    onAction(m_costCentre, &QComboBox::currentIndexChanged, this, m_prompter, ws, &Promvnos::writeCombos);
}

// Writes both codes whichever list changed. A list without a selection yields an empty string.
void Promvnos::writeCombos()
{
    m_t.lines.setValue(QStringLiteral("sif_ob"), engine::Value(m_period->currentData().toString()));
    m_t.lines.setValue(QStringLiteral("sif_sm"), engine::Value(m_costCentre->currentData().toString()));
}

// The partner field answers for its whole group, since setGroups switches the four fields
// together.
bool Promvnos::openItemGroupEnabled() const
{
    return m_partner->isEnabled();
}

bool Promvnos::costCentreEnabled() const
{
    return m_costCentre->isEnabled();
}

// Disabling a field keeps its content, and readEntry still reads it; it is the group flag in the
// draft that keeps the open item from being written.
void Promvnos::setGroups(bool openItems, bool costCentre)
{
    for (QWidget* w : {static_cast<QWidget*>(m_partner), static_cast<QWidget*>(m_linked),
                       static_cast<QWidget*>(m_due), static_cast<QWidget*>(m_dur)})
        w->setEnabled(openItems);
    m_costCentre->setEnabled(costCentre);
}

// Having a row is not enough, as the cursor may stand on another account: with 1200 on the line
// and the cursor on 1201 the result is false.
bool Promvnos::accountCurrent() const
{
    const QString typed = code(m_t.lines.value("sif_kon"));
    return !typed.isEmpty() && m_t.accounts.hasRow() && code(m_t.accounts.value("sif_kon")) == typed;
}

// The flags are read only when the row belongs to the line's account. Going from an open-item
// account to an unknown code therefore clears the name and disables both groups.
void Promvnos::accountChecked()
{
    // A code not in the chart is kept as typed, for "Zapiši" to refuse; no other account's
    // groups stay in force meanwhile.
    const bool found = accountCurrent();
    m_kontoName->setText(found ? code(m_t.accounts.value("naz_kon")) : QString());
    setGroups(found && m_t.accounts.flag(QStringLiteral("kontosaldakonto")),
              found && m_t.accounts.flag(QStringLiteral("kontostm")));
}

// Compares with the text in the field, not with `m_entry.partner`, so it holds for what the user
// sees at that moment.
bool Promvnos::partnerCurrent() const
{
    const QString typed = m_partner->text().trimmed();
    return !typed.isEmpty() && m_t.partners.hasRow() && code(m_t.partners.value("sif_pp")) == typed;
}

void Promvnos::partnerChecked()
{
    m_partnerFound = partnerCurrent();
    showPartner();
}

// Reads the partner's row only when it matches the field; otherwise all four labels are emptied,
// so no earlier partner's address remains. A post number of zero also shows as blank.
void Promvnos::showPartner()
{
    const auto shown = [this](const char* field) {
        return m_partnerFound ? code(m_t.partners.value(QString::fromLatin1(field))) : QString();
    };
    m_partnerName->setText(shown("naz_pp"));
    m_partnerAddress->setText(shown("nas_pp"));
    m_partnerPost->setText(m_partnerFound && !m_t.partners.number(QStringLiteral("posta_pp")).isZero()
                               ? m_t.partners.number(QStringLiteral("posta_pp")).toString()
                               : QString());
    m_partnerPlace->setText(shown("kraj_pp"));
}

// Runs before the line is checked, so a refused line leaves its values in the entry too.
void Promvnos::readEntry()
{
    m_entry.partner = m_partner->text().trimmed();
    m_entry.linkedDocument = m_linked->text().toLongLong();
    m_entry.dueDate = m_dueInput->date();
    m_entry.durDate = m_durInput->date();
}

// Focus is set back through the queue because the focus change is still under way during FocusOut.
// The visibility test leaves a closing dialog alone, and the event still goes on to QDialog.
bool Promvnos::eventFilter(QObject* watched, QEvent* event)
{
    // The text may not be left empty; the dialog's own refusal (check 3) covers "Zapiši".
    if (watched == m_tekst && event->type() == QEvent::FocusOut && m_tekst->text().trimmed().isEmpty() && isVisible()
        && focusWidget() != m_zapisi)
        QMetaObject::invokeMethod(m_tekst, [this] { m_tekst->setFocus(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

// The numbers in `order` are positions in `fields`, so both must change together. The captions
// must match those checkLine returns; one not listed, such as "Kredit", gives null and the focus
// stays put.
QWidget* Promvnos::fieldFor(const QString& caption) const
{
    static const QHash<QString, int> order{{"Konto", 0},         {"Protikonto", 1},   {"Tekst", 2},
                                           {"Obdobje knjiženja", 3}, {"Debet", 4},     {"Šifra PP", 5},
                                           {"Vezni dokument", 6}, {"Šifra SM", 7}};
    const QList<QWidget*> fields{m_konto, m_protikonto, m_tekst, m_period, m_debet, m_partner, m_linked, m_costCentre};
    const int i = order.value(caption, -1);
    return i >= 0 ? fields[i] : nullptr;
}

void Promvnos::zapisi()
{
    // Alt+Z presses the button without moving the focus, so the field being typed in has yet to be
    // committed. If either step fails, the dialog stays open and nothing is checked.
    if (!acceptEntries(this) || !m_binder->commitFocused())
        return;
    // The account in the field decides, however it came there: it is looked up now.
    m_kontoLookup->check();
    // An empty partner is not looked up; it reaches the check as not found.
    if (!partnerCurrent() && !m_partner->text().trimmed().isEmpty())
        m_partnerLookup->check();
    m_partnerFound = partnerCurrent();
    // Must precede the draft, which takes partner and linked document from the entry.
    readEntry();
    domain::LineDraft draft;
    draft.account = code(m_t.lines.value("sif_kon"));
    draft.accountFound = accountCurrent();
    draft.contra = code(m_t.lines.value("sif_protikon"));
    draft.text = code(m_t.lines.value("tekst"));
    draft.period = code(m_t.lines.value("sif_ob"));
    draft.debit = m_t.lines.number(QStringLiteral("debet"));
    draft.credit = m_t.lines.number(QStringLiteral("kredit"));
    // Reflects the account just looked up, because that lookup has set the groups again.
    draft.openItemGroup = openItemGroupEnabled();
    draft.partner = m_entry.partner;
    draft.partnerFound = m_partnerFound;
    draft.linkedDocument = m_entry.linkedDocument;
    draft.costCentreGroup = costCentreEnabled();
    draft.costCentre = code(m_t.lines.value("sif_sm"));
    // A refusal returns before anything is appended, so correcting the line and trying again does
    // not add a second open item.
    if (const auto refusal = domain::checkLine(draft)) {
        m_prompter.message(QStringLiteral("Napaka"), refusal->text, Icon::Stop);
        if (QWidget* w = fieldFor(refusal->field))
            w->setFocus();
        return;
    }
    if (draft.openItemGroup)
        writeOpenItem();
    // Set after the append, so an exception there leaves the flag false.
    m_shrani = true;
    accept();
}

void Promvnos::writeOpenItem()
{
    // The DUR date comes before the due date here, unlike in OpenItemEntry. Both are QDate, so a
    // swap would compile unnoticed.
    domain::appendOpenItem(m_t.lines, m_t.openItems,
                           {m_entry.partner, m_entry.linkedDocument, m_entry.durDate, m_entry.dueDate});
    m_entry.openItemWritten = true;
    m_entry.periodForNext = code(m_t.lines.value("sif_ob"));
}

} // namespace gk::app
