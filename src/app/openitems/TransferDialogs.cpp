/*
 * Lets the user change one ledger line in a modal dialog. The base class shows the line's fixed
 * values and offers the cost centres; one dialog adds the partner, the linked document and the
 * dates, the other changes the cost centre alone. The line's cursor must already stand on the
 * record, because the constructors read it. On "Zapiši" the entries go to a domain function: a
 * refusal is shown and leaves the dialog open, success sets the caller's flag and closes it. No
 * transaction is begun or ended here; that is left to the caller.
 */
#include "app/openitems/TransferDialogs.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryBehaviour.h"
#include "app/framework/EntryInput.h"
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/shell/MainWindow.h"
#include "domain/common/DisplayFormat.h"
#include "domain/openitems/Transfers.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// Trimmed, so that a stored code compares equal to the trimmed text of a field and to the codes
// kept in the cost-centre list.
QString code(const engine::Cursor& c, const char* field)
{
    return c.text(QString::fromLatin1(field)).trimmed();
}

// A read-only line edit can still take the focus, so NoFocus is needed as well to keep Tab and the
// mouse out of it.
QLineEdit* shownField(QWidget* parent, const char* name, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLineEdit* entryField(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    selectAllOnEntry(e);
    return e;
}

} // namespace

TransferDialog::TransferDialog(TransferTables tables, bool& shrani, MainWindow& main, QWidget* parent)
    : QDialog(parent), m_t(tables), m_prompter(main.prompter()), m_shrani(shrani)
{
    setWindowTitle(QStringLiteral("Vnos prometa"));
    setModal(true);
    // Cleared at the start, so that closing the dialog by any way but accepted() leaves the caller
    // with false.
    m_shrani = false;
    m_konto = new IsciKon(main, m_t.accounts, this);
    m_konto->setObjectName(QStringLiteral("konto"));
    m_konto->setPolje(m_t.line, QStringLiteral("sif_kon"));
    m_konto->load();
    // The account is shown through the lookup control but cannot be changed here.
    m_konto->setEnabled(false);
    // The name of the line's own account; a code not in the chart has none.
    const QString account = code(m_t.line, "sif_kon");
    // The seek relies on the chart being in sif_kon order. The test for an empty code comes first,
    // so a line without an account is not looked up, and the name is read only after a hit.
    const bool found = !account.isEmpty() && m_t.accounts.seek({engine::Value(account)});
    m_kontoName = new QLabel(found ? code(m_t.accounts, "naz_kon") : QString(), this);
    m_protikonto = shownField(this, "protikonto", code(m_t.line, "sif_protikon"));
    m_debet = shownField(this, "debet", domain::formatAmount(m_t.line.number(QStringLiteral("debet"))));
    m_kredit = shownField(this, "kredit", domain::formatAmount(m_t.line.number(QStringLiteral("kredit"))));
    m_tekst = shownField(this, "tekst", code(m_t.line, "tekst"));
    // The whole of the 30 characters in view.
    m_tekst->setMinimumWidth(m_tekst->fontMetrics().horizontalAdvance(QString(30, u'W')) + 12);
    m_costCentre = new QComboBox(this);
    m_costCentre->setObjectName(QStringLiteral("sif_sm"));
    m_costCentre->setToolTip(QStringLiteral("Urejeno po Nazivu"));
    // The empty entry stands first, for a line without a cost centre.
    m_costCentre->addItem(QString(), QString());
    // A code list of a few rows, walked once for the list.
    for (bool more = m_t.costCentres.first(); more; more = m_t.costCentres.next())
        m_costCentre->addItem(code(m_t.costCentres, "sif_sm") + u' ' + code(m_t.costCentres, "naz_sm"),
                              code(m_t.costCentres, "sif_sm"));
    // findData gives -1 for a code that is not in the list, and max turns this into row 0, the
    // empty entry. Such a line opens with no cost centre chosen, and chosenCostCentre() then
    // returns an empty code.
    m_costCentre->setCurrentIndex(std::max(0, m_costCentre->findData(code(m_t.line, "sif_sm"))));
    // Alt+Z accepts from any field.
    m_zapisi = new QPushButton(QStringLiteral("&Zapiši"), this);
    // Push buttons in a QDialog are auto-default, so Enter in a field would otherwise press
    // "Zapiši".
    m_zapisi->setAutoDefault(false);
}

QLineEdit* TransferDialog::kontoField() const
{
    return m_konto->textBox();
}

// The widgets already exist; each dialog adds them to a form of its own, so that it can place its
// further rows below them.
void TransferDialog::addLineRows(QFormLayout* form)
{
    form->addRow(QStringLiteral("Konto"), m_konto);
    form->addRow(QString(), m_kontoName);
    form->addRow(QStringLiteral("Protikonto"), m_protikonto);
    form->addRow(QStringLiteral("Debet"), m_debet);
    form->addRow(QStringLiteral("Kredit"), m_kredit);
    form->addRow(QStringLiteral("Tekst"), m_tekst);
}

// Returns the code stored as the entry's data, not the visible text, which also holds the name.
QString TransferDialog::chosenCostCentre() const
{
    return m_costCentre->currentData().toString();
}

// The field may be null, for a refusal that belongs to no entry; then only the message is shown.
void TransferDialog::refuse(const QString& text, QWidget* field)
{
    m_prompter.message(QStringLiteral("Napaka"), text, Icon::Stop);
    if (field)
        field->setFocus();
}

// The form that opens the dialog goes by this flag and not by the result of exec(), so accept()
// alone would not keep the change.
void TransferDialog::accepted()
{
    m_shrani = true;
    accept();
}

// ---------------------------------------------------------------- PROMSAVNOS

Promsavnos::Promsavnos(TransferTables tables, bool& shrani, MainWindow& main, QWidget* parent)
    : TransferDialog(tables, shrani, main, parent)
{
    setObjectName(QStringLiteral("PROMSAVNOS"));
    m_sifPp = code(m_t.line, "sif_pp");
    m_partner = new IsciPp(main, *m_t.partners, this);
    m_partner->setObjectName(QStringLiteral("partner"));
    m_partner->setPolje(m_sifPp, 10);
    m_partner->load();
    m_partnerName = new QLabel(this);
    m_partnerAddress = new QLabel(this);
    m_partnerPost = new QLabel(this);
    m_partnerPlace = new QLabel(this);
    m_linked = entryField(this, "veznidok");
    m_linked->setMaxLength(10);
    // Digits or nothing. With at most 10 of them the largest entry, 9999999999, fits the 64-bit
    // conversion in zapisi().
    m_linked->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_linked));
    const engine::Decimal link = m_t.line.number(QStringLiteral("veznidok"));
    // A link of 0 stands for none and shows as an empty field. It goes back the same way, since
    // toLongLong() of an empty text is 0.
    m_linked->setText(link.isZero() ? QString() : link.toString());
    m_due = entryField(this, "datum_val");
    m_dur = entryField(this, "datum_dur");
    m_dueInput = new DateInput(m_due, m_prompter);
    m_durInput = new DateInput(m_dur, m_prompter);
    m_dueInput->setDate(m_t.line.date(QStringLiteral("datum_val")));
    m_durInput->setDate(m_t.line.date(QStringLiteral("datum_dur")));

    auto* heading = new QGroupBox(QStringLiteral("SALDAKONTI"), this);
    auto* form = new QFormLayout(heading);
    addLineRows(form);
    form->addRow(QStringLiteral("Šifra PP"), m_partner);
    form->addRow(QString(), m_partnerName);
    form->addRow(QString(), m_partnerAddress);
    form->addRow(QString(), m_partnerPost);
    form->addRow(QString(), m_partnerPlace);
    form->addRow(QStringLiteral("Vezni dokument"), m_linked);
    form->addRow(QStringLiteral("Šifra SM"), costCentreList());
    form->addRow(QStringLiteral("Datum valute"), m_due);
    form->addRow(QStringLiteral("Datum DUR"), m_dur);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(zapisiButton());

    engine::Workspace* ws = &m_t.line.workspace();
    onAction(m_partner, &LookupField::checked, this, m_prompter, ws, &Promsavnos::showPartner);
    onAction(zapisiButton(), &QPushButton::clicked, this, m_prompter, ws, &Promsavnos::zapisi);
    // This has to follow the connection to showPartner, so that the labels are filled for the
    // partner the line already has. A line without a partner has nothing to look up.
    if (!m_sifPp.isEmpty())
        m_partner->check();
    partnerField()->setFocus();
}

QLineEdit* Promsavnos::partnerField() const
{
    return m_partner->textBox();
}

// Tells whether the PART cursor stands on the partner whose code is in the box. Typing changes the
// text but does not by itself move the cursor: with the cursor on 100 and 1005 typed, this is
// false until the new code is looked up. An empty box is never current, and hasRow() is asked
// before the row is read.
bool Promsavnos::partnerCurrent() const
{
    const QString typed = partnerField()->text().trimmed();
    return !typed.isEmpty() && m_t.partners->hasRow() && code(*m_t.partners, "sif_pp") == typed;
}

// When the code has no matching row the labels are cleared, so the previous partner's address does
// not stay beside a new code. A post number of 0 is shown as blank.
void Promsavnos::showPartner()
{
    const bool found = partnerCurrent();
    const auto shown = [&](const char* field) { return found ? code(*m_t.partners, field) : QString(); };
    m_partnerName->setText(shown("naz_pp"));
    m_partnerAddress->setText(shown("nas_pp"));
    const engine::Decimal post = found ? m_t.partners->number(QStringLiteral("posta_pp")) : engine::Decimal();
    m_partnerPost->setText(post.isZero() ? QString() : post.toString());
    m_partnerPlace->setText(shown("kraj_pp"));
}

void Promsavnos::zapisi()
{
    // The entries are settled before their values are read; if one is not accepted, nothing is
    // written.
    if (!acceptEntries(this))
        return;
    // The code in the box decides, however it came there: it is looked up now.
    if (!partnerCurrent() && !partnerField()->text().trimmed().isEmpty())
        m_partner->check();
    // partnerCurrent() is asked again after the lookup, so the transfer learns whether the code
    // was found. An unknown code is passed on as well, with false beside it.
    const domain::OpenItemTransfer t{partnerField()->text().trimmed(), partnerCurrent(), m_linked->text().toLongLong(),
                                     chosenCostCentre(), m_dueInput->date(), m_durInput->date()};
    // The refusal names its field by the form's caption, so these texts must stay equal to the row
    // captions in the constructor. A name that matches none gives null and leaves the focus where
    // it is. The casts give the branches one common pointer type.
    if (const auto refusal = domain::transferOpenItem(m_t.line, t)) {
        QWidget* field = refusal->field == u"Šifra PP"         ? static_cast<QWidget*>(partnerField())
                         : refusal->field == u"Vezni dokument" ? static_cast<QWidget*>(m_linked)
                         : refusal->field == u"Šifra SM"       ? static_cast<QWidget*>(costCentreList())
                                                                : nullptr;
        refuse(refusal->text, field);
        return;
    }
    accepted();
}

// ---------------------------------------------------------------- PROMSTMVNOS

Promstmvnos::Promstmvnos(TransferTables tables, bool& shrani, MainWindow& main, QWidget* parent)
    : TransferDialog(tables, shrani, main, parent)
{
    setObjectName(QStringLiteral("PROMSTMVNOS"));
    auto* form = new QFormLayout;
    addLineRows(form);
    form->addRow(QStringLiteral("Šifra SM"), costCentreList());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(zapisiButton());
    onAction(zapisiButton(), &QPushButton::clicked, this, m_prompter, &m_t.line.workspace(), &Promstmvnos::zapisi);
    costCentreList()->setFocus();
}

void Promstmvnos::zapisi()
{
    // The cost centre is the only entry here, so a refusal that names a field means the list.
    if (const auto refusal = domain::moveToCostCentre(m_t.line.workspace(), m_t.line, chosenCostCentre())) {
        refuse(refusal->text, refusal->field.isEmpty() ? nullptr : costCentreList());
        return;
    }
    accepted();
}

} // namespace gk::app
