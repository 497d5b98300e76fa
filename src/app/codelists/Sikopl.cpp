/*
 * Sets up the form over KOPL and ties its account field to a lookup that works on m_nekaj. The
 * lookup's check goes through kontoValid, while refresh runs the other way, from the row to
 * m_nekaj, the lookup and the window title. A second cursor, on SIKOPL, feeds the list of
 * synthetic accounts. The factory at the end creates the form and keeps the registry named to the
 * search dialogs for as long as a copy of it lives.
 */
#include "app/codelists/Sikopl.h"

#include "app/codelists/ChoiceList.h"
#include "app/framework/Prompter.h"
#include "app/lookups/CodeListForms.h"
#include "app/lookups/LookupField.h"
#include "domain/codelists/AccountRules.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QCheckBox>
#include <QLineEdit>
#include <memory>

namespace gk::app {

namespace {

const QString Kopl = QStringLiteral("KOPL");
const QString SifKon = QStringLiteral("sif_kon");
const QString NazKon = QStringLiteral("naz_kon");

CodeListSetup sikoplSetup()
{
    return {QStringLiteral("SIKOPL"),
            QString(),
            QStringLiteral("SIFRANTI"),
            Kopl,
            SifKon,
            SifKon,
            {}, // the account's own rules, in checkBeforeStore
            {{SifKon, QStringLiteral("Konto")},
             {NazKon, QStringLiteral("Naziv")},
             {QStringLiteral("sif_skon"), QStringLiteral("Sint. konto")},
             {QStringLiteral("kontosaldakonto"), QStringLiteral("Kontosaldakonto")},
             {QStringLiteral("kontostm"), QStringLiteral("Kontostm")},
             {QStringLiteral("bu"), QStringLiteral("Bu")},
             {QStringLiteral("bs"), QStringLiteral("Bs")}},
            {},
            QStringLiteral("kopl")};
}

struct Flag {
    const char* field;
    const char* caption;
};

// Each field name becomes both the bound field and the object name of its box, which is how
// flagBox finds it. An entry added here gets its box without further code.
const Flag Flags[] = {
    {"kontosaldakonto", "Konto saldakonto"},
    {"kontostm", "Konto s stroškovnimi mesti"},
    {"prenos_ir", "Prenos v knjigo izdanih računov"},
    {"prenos_pr", "Prenos v knjigo prejetih računov"},
    {"prenos_ireu", "Prenos v knjigo izdanih računov EU"},
    {"prenos_preu", "Prenos v knjigo prejetih računov EU"},
};

} // namespace

Sikopl::Sikopl(MainWindow& main) : CodeListForm(main, sikoplSetup())
{
    // The form's own table is in SIFRANTI, so GK is attached before SIKOPL is opened from it.
    attachDatabase(QStringLiteral("GK"));
    m_sikopl = &openTable(QStringLiteral("GK"), QStringLiteral("SIKOPL"));
    // syntheticAccounts walks this cursor as it stands, so this order is also the order of the
    // list.
    m_sikopl->setOrder(QStringLiteral("sif_sikon"));

    m_konto = new IsciKon(main, table(), entryPage());
    // The code is saved and refused under its field's name.
    m_konto->setObjectName(SifKon);
    m_konto->setPolje(m_nekaj, 10);
    m_konto->setDodaj(true);
    m_konto->setValid([this] { return kontoValid(); });
    setCodeLookup(m_konto);
    addRow(QStringLiteral("Konto"), m_konto);

    captionFollows(addLine(QStringLiteral("Naziv konta"), NazKon, FieldBinder::Options{0, true, true}));
    m_synthetic = new ChoiceList(entryPage());
    m_synthetic->setObjectName(QStringLiteral("sif_skon"));
    // A small table, read when the list is used: synthetic accounts added while the form is
    // open are offered.
    m_synthetic->setSource([this] { return syntheticAccounts(); });
    binder().bind(m_synthetic, QStringLiteral("sif_skon"));
    addRow(QStringLiteral("Sintetični konto"), m_synthetic);
    for (const Flag& f : Flags) {
        auto* box = new QCheckBox(QString::fromUtf8(f.caption), entryPage());
        box->setObjectName(QString::fromLatin1(f.field));
        binder().bind(box, box->objectName());
        addRow(box);
    }
}

QList<ChoiceList::Entry> Sikopl::syntheticAccounts()
{
    QList<ChoiceList::Entry> entries;
    // The walk moves only m_sikopl, not the form's own row. An empty table gives an empty list.
    for (bool on = m_sikopl->first(); on; on = m_sikopl->next()) {
        // Trimmed, because refresh looks for the row's code in trimmed form and would not find a
        // padded one.
        const QString code = m_sikopl->text(QStringLiteral("sif_sikon")).trimmed();
        entries << ChoiceList::Entry{{code, m_sikopl->text(QStringLiteral("naz_sikon")).trimmed(),
                                      m_sikopl->text(QStringLiteral("bu")).trimmed(),
                                      m_sikopl->text(QStringLiteral("bs")).trimmed()},
                                     code};
    }
    return entries;
}

QCheckBox* Sikopl::flagBox(const QString& field) const
{
    // Null when no check box on the entry page has that name.
    return entryPage()->findChild<QCheckBox*>(field);
}

void Sikopl::refresh()
{
    const bool onAccount = table().hasRow();
    // An account of a synthetic account added since the list was read shows it too.
    if (const QString synthetic = onAccount ? table().text(QStringLiteral("sif_skon")).trimmed() : QString();
        !synthetic.isEmpty() && m_synthetic->indexOfValue(synthetic) < 0)
        m_synthetic->reload();
    // Set before load, which shows the variable in the lookup. Without a row both the code and the
    // title become empty.
    m_nekaj = onAccount ? table().text(SifKon).trimmed() : QString();
    m_konto->load();
    setWindowTitle(onAccount ? table().text(NazKon).trimmed() : QString());
    CodeListForm::refresh();
}

void Sikopl::newRecord()
{
    // The row comes with the code: the lookup offers to add it.
    pages()->setCurrentIndex(VnosPage);
    // The page is turned first, so that the field is visible when it gets the focus.
    m_konto->textBox()->setFocus();
    m_konto->textBox()->setCursorPosition(0);
}

bool Sikopl::kontoValid()
{
    // With a row under the table the code is accepted without a question; only without one does
    // the answer depend on the offer to add it.
    const QString code = m_nekaj.trimmed();
    return table().hasRow() || offerToAdd(code);
}

std::optional<domain::Refusal> Sikopl::checkBeforeStore()
{
    // The rule gets both codes as the row holds them, not as the controls show them.
    return domain::checkAccount({table().text(SifKon), table().text(QStringLiteral("sif_skon"))});
}

FormRegistry::Factory sikoplEntry(const FormRegistry& registry)
{
    setCodeListForms(&registry);
    // Held by the registry's entry, so it goes when the registry does.
    struct Forget {
        explicit Forget(const FormRegistry* r) : registry(r) {}
        // A copy would forget the registry when it ended, while the original was still in use.
        Forget(const Forget&) = delete;
        Forget& operator=(const Forget&) = delete;
        ~Forget() { forgetCodeListForms(registry); }
        const FormRegistry* registry;
    };
    // Copies of the factory share this one object, so the registry is forgotten when the last copy
    // goes. It holds only the registry's address and does not keep the registry alive.
    auto forget = std::make_shared<Forget>(&registry);
    return [forget](MainWindow& main) -> QWidget* { return new Sikopl(main); };
}

} // namespace gk::app
