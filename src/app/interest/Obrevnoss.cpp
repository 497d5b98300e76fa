/*
 * Lets the user fill in one general interest line that the caller has already appended. The fields
 * are bound to the cursor of that line, so entries go directly into the row and not into a copy;
 * the caller owns the transaction around it. zapisi() checks the whole line and, if it is
 * accepted, sets the caller's shrani flag and closes the dialog. Closing it any other way leaves
 * the flag false, which the caller takes as the order to drop the line.
 */
#include "app/interest/Obrevnoss.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryInput.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/shell/MainWindow.h"
#include "domain/interest/RateRules.h"
#include "engine/Cursor.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// Trimmed, so that blanks around a stored code do not spoil the comparison with a typed one or the
// look of the lists.
QString code(const engine::Cursor& c, const char* field)
{
    return c.text(QString::fromLatin1(field)).trimmed();
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A code list of a few rows, walked once for its drop-down list.
void fillList(QComboBox* list, engine::Cursor& c, const char* codeField, const char* nameField, bool blankFirst)
{
    // The blank entry stands for no code, so a line can be left without one.
    if (blankFirst)
        list->addItem(QString(), QString());
    // The text shows code and name, while the item's data holds the code alone: code 12 with the
    // name Uprava reads "12 Uprava" and carries "12". The walk moves the cursor to its end, so the
    // caller cannot count on its earlier row.
    for (bool more = c.first(); more; more = c.next())
        list->addItem(code(c, codeField) + u' ' + code(c, nameField), code(c, codeField));
}

} // namespace

// m_shrani is a reference to the caller's variable, which must outlive the dialog, as must the
// cursors in tables.
Obrevnoss::Obrevnoss(GeneralLineTables tables, bool& shrani, MainWindow& main, QWidget* parent)
    : QDialog(parent), m_t(tables), m_shrani(shrani), m_prompter(main.prompter())
{
    setWindowTitle(QStringLiteral("Vnos prometa"));
    setModal(true);
    m_shrani = false;
    m_binder = new FieldBinder(m_t.line, m_prompter, this);

    m_debet = lineEdit(this, "debet");
    // Mask 999,999,999,999.99: twelve digits before the mark.
    m_binder->bind(m_debet, QStringLiteral("debet"), {0, false, true, 12, true});
    m_tekst = lineEdit(this, "tekst");
    m_binder->bind(m_tekst, QStringLiteral("tekst"), {30, true, true});
    m_tekst->installEventFilter(this);
    // Room for the thirty capitals the text takes.
    m_tekst->setMinimumWidth(m_tekst->fontMetrics().horizontalAdvance(QString(30, u'M')) + 12);
    m_partnerLookup = new IsciPp(main, m_t.partners, this);
    m_partnerLookup->setObjectName(QStringLiteral("sif_pp"));
    // The partner code is tied to the line by the lookup itself and not by m_binder, which is why
    // fieldWidget() treats it apart.
    m_partnerLookup->setPolje(m_t.line, QStringLiteral("sif_pp"));
    m_partnerName = new QLabel(this);
    m_partnerAddress = new QLabel(this);
    m_partnerPost = new QLabel(this);
    m_partnerPlace = new QLabel(this);
    m_costCentre = new QComboBox(this);
    m_costCentre->setObjectName(QStringLiteral("sif_sm"));
    m_costCentre->setToolTip(QStringLiteral("Urejeno po Nazivu"));
    // Filled before the field is bound and loaded, so the code held by the line can be found among
    // the entries.
    fillList(m_costCentre, m_t.costCentres, "sif_sm", "naz_sm", true);
    m_binder->bind(m_costCentre, QStringLiteral("sif_sm"));
    m_linked = lineEdit(this, "veznidok");
    m_binder->bind(m_linked, QStringLiteral("veznidok"), {0, false, true, 0, false});
    m_valueDate = lineEdit(this, "datum_val");
    m_binder->bind(m_valueDate, QStringLiteral("datum_val"));
    m_durDate = lineEdit(this, "datum_dur");
    m_binder->bind(m_durDate, QStringLiteral("datum_dur"));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("sif_ob"));
    fillList(m_period, m_t.periods, "sif_ob", "naz_ob", true);
    m_binder->bind(m_period, QStringLiteral("sif_ob"));
    m_zapisi = new QPushButton(QStringLiteral("Zapiši"), this);
    // Keeps Enter in a field from pressing the button, which a QDialog otherwise does with an
    // auto-default button.
    m_zapisi->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Debet"), m_debet);
    form->addRow(QStringLiteral("Tekst"), m_tekst);
    form->addRow(QStringLiteral("Šifra PP"), m_partnerLookup);
    for (QLabel* shown : {m_partnerName, m_partnerAddress, m_partnerPost, m_partnerPlace})
        form->addRow(QString(), shown);
    form->addRow(QStringLiteral("Šifra SM"), m_costCentre);
    form->addRow(QStringLiteral("Vezni dokument"), m_linked);
    form->addRow(QStringLiteral("Datum valute"), m_valueDate);
    form->addRow(QStringLiteral("Datum DUR"), m_durDate);
    form->addRow(QStringLiteral("Obdobje knjiženja"), m_period);
    layout->addLayout(form);
    layout->addWidget(m_zapisi, 0, Qt::AlignRight);

    engine::Workspace* ws = &m_t.line.workspace();
    onAction(m_partnerLookup, &LookupField::checked, this, m_prompter, ws, &Obrevnoss::showPartner);
    onAction(m_zapisi, &QPushButton::clicked, this, m_prompter, ws, &Obrevnoss::zapisi);
    // Loaded once all the fields are bound. showPartner() is then called directly, so the labels
    // are right from the start and do not wait for the lookup's signal.
    m_binder->load();
    m_partnerLookup->load();
    showPartner();
    m_debet->setFocus();
}

// The focus is returned through a queued call, because the change of focus is still under way when
// FocusOut arrives. The isVisible() test leaves the field alone when the dialog is hidden, as on
// closing. The event itself is not held back but passed on to QDialog.
bool Obrevnoss::eventFilter(QObject* watched, QEvent* event)
{
    // The text may not be left empty.
    if (watched == m_tekst && event->type() == QEvent::FocusOut && m_tekst->text().trimmed().isEmpty() && isVisible())
        QMetaObject::invokeMethod(m_tekst, [this] { m_tekst->setFocus(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void Obrevnoss::showPartner()
{
    const QString typed = m_partnerLookup->textBox()->text().trimmed();
    // The partner cursor may stand on a row that has nothing to do with the entry, so its details
    // are shown only if its code equals the typed text. Otherwise all four labels are cleared.
    const bool found = !typed.isEmpty() && m_t.partners.hasRow() && code(m_t.partners, "sif_pp") == typed;
    m_partnerName->setText(found ? code(m_t.partners, "naz_pp") : QString());
    m_partnerAddress->setText(found ? code(m_t.partners, "nas_pp") : QString());
    const engine::Decimal post = found ? m_t.partners.number(QStringLiteral("posta_pp")) : engine::Decimal();
    // A post number of zero counts as not given and leaves the label blank.
    m_partnerPost->setText(post.isZero() ? QString() : post.toString());
    m_partnerPlace->setText(found ? code(m_t.partners, "kraj_pp") : QString());
}

QWidget* Obrevnoss::fieldWidget(const QString& field) const
{
    // The binder does not know this field, so the lookup's text box is given for it.
    if (field == u"sif_pp")
        return m_partnerLookup->textBox();
    return m_binder->widgetFor(field);
}

void Obrevnoss::zapisi()
{
    // The field that still has the focus is written to the line first, as the checks below read
    // the line and not the widgets. If either step fails, the dialog stays open.
    if (!m_binder->commitFocused() || !acceptEntries(this))
        return;
    const QString sifPp = m_t.line.text(QStringLiteral("sif_pp")).trimmed();
    // The partner is sought afresh, whatever row the lookup left the cursor on. seek() goes by the
    // cursor's order, which the caller has set to sif_pp. An empty code is not sought and counts
    // as not found.
    const bool found = !sifPp.isEmpty() && m_t.partners.seek({engine::Value(sifPp)});
    const domain::GeneralLineEntry entry{m_t.line.number(QStringLiteral("debet")), sifPp, found,
                                         m_t.line.number(QStringLiteral("veznidok")),
                                         m_t.line.text(QStringLiteral("sif_sm")),
                                         m_t.line.date(QStringLiteral("datum_val"))};
    // On a refusal the dialog stays open with the entries kept, m_shrani still false, and the
    // focus goes to the field at fault if it has a widget here.
    if (const auto refusal = domain::generalLineRefusal(entry)) {
        m_prompter.message(QStringLiteral("Napaka"), refusal->text, Icon::Stop);
        if (QWidget* w = fieldWidget(refusal->field))
            w->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Set before accept(), which ends exec(); the caller decides by this flag and not by the
    // dialog's result code.
    m_shrani = true;
    accept();
}

} // namespace gk::app
