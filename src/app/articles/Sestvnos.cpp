/*
 * Runs a modal dialog that edits the current row of the caller's cursor through a field binder.
 * Choosing an article copies its name into that row, and the save button checks the row before it
 * reports success through the caller's flag. Edits go to the cursor as they are made, so a dialog
 * closed without saving leaves them for the caller to drop. Both cursors and the flag are held by
 * reference and must outlive the dialog.
 */
#include "app/articles/Sestvnos.h"

#include "app/codelists/ChoiceList.h"
#include "app/framework/ActionGuard.h"
#include "app/framework/EntryInput.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Prompter.h"
#include "domain/articles/ArticleRules.h"
#include "engine/Cursor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace gk::app {

namespace {

const QString Sif_ar = QStringLiteral("sif_ar");
const QString Naz_ar = QStringLiteral("naz_ar");
const QString Kolicina = QStringLiteral("kolicina");

} // namespace

Sestvnos::Sestvnos(engine::Cursor& sest, engine::Cursor& kopijaArti, bool& shrani, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_sest(sest), m_kopija(kopijaArti), m_shrani(shrani), m_prompter(prompter),
      m_binder(new FieldBinder(sest, prompter, this))
{
    setObjectName(QStringLiteral("SESTVNOS"));
    setWindowTitle(QStringLiteral("Vnos artiklov"));
    setModal(true);
    auto* form = new QFormLayout(this);

    m_article = new ChoiceList(this);
    m_article->setObjectName(Sif_ar);
    m_article->setSource([this] {
        QList<ChoiceList::Entry> list;
        // Filling the list moves the caller's cursor past its last row, so articleChosen has to
        // seek its article again.
        for (bool on = m_kopija.first(); on; on = m_kopija.next()) {
            const QString code = m_kopija.text(Sif_ar).trimmed();
            list << ChoiceList::Entry{{code, m_kopija.text(Naz_ar).trimmed(), m_kopija.text(QStringLiteral("ean_ar")).trimmed(),
                                       m_kopija.text(QStringLiteral("sif_gr")).trimmed(),
                                       m_kopija.text(QStringLiteral("em_ar")).trimmed()},
                                      code};
        }
        return list;
    });
    m_binder->bind(m_article, Sif_ar);
    onAction(m_article, &QComboBox::activated, this, m_prompter, nullptr, [this] { articleChosen(); });
    form->addRow(QStringLiteral("Artikel"), m_article);

    m_name = new QLineEdit(this);
    m_name->setObjectName(Naz_ar);
    m_binder->bind(m_name, Naz_ar, FieldBinder::Options{30, false, true});
    form->addRow(QStringLiteral("Naziv"), m_name);

    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(Kolicina);
    m_binder->bind(m_quantity, Kolicina);
    form->addRow(QStringLiteral("Količina"), m_quantity);

    m_zapisi = new QPushButton(QStringLiteral("&Zapiši"), this);
    m_zapisi->setDefault(true);
    form->addRow(m_zapisi);
    onAction(m_zapisi, &QPushButton::clicked, this, m_prompter, nullptr, [this] { zapisi(); });

    // A new component starts as one piece; one being changed keeps its quantity.
    if (m_sest.hasRow() && m_sest.number(Kolicina).isZero())
        m_sest.setValue(Kolicina, engine::Value(engine::Decimal(1, 0)));
    // Comes after the quantity is set, so that the fields show the 1 as well.
    m_binder->load();
}

void Sestvnos::articleChosen()
{
    if (!m_sest.hasRow() || !m_kopija.seek({engine::Value(m_article->valueAt(m_article->currentIndex()))}))
        return;
    m_sest.setValue(Naz_ar, m_kopija.value(Naz_ar));
    // The name was changed in the cursor behind the field's back, so the fields are read again.
    m_binder->load();
}

void Sestvnos::zapisi()
{
    // The button can be triggered from the keyboard while a field still has the focus, so that
    // field's text is committed before the row is checked.
    if (!m_binder->commitFocused() || !acceptEntries(this) || !m_sest.hasRow())
        return;
    if (const auto refusal = domain::componentRefusal(m_sest.text(Sif_ar), m_sest.number(Kolicina))) {
        m_prompter.message(QStringLiteral("Napaka"), refusal->text, Icon::None);
        (refusal->field == Sif_ar ? static_cast<QWidget*>(m_article) : m_quantity)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Set only after every check has passed; a refusal leaves the flag alone and the dialog open,
    // with the focus on the field at fault.
    m_shrani = true;
    accept();
}

} // namespace gk::app
