/*
 * Sets up the form for users, whose password takes a way of its own past the field binding. The
 * typed text stays in m_password, is checked together with the stored level and hash, and reaches
 * the row only in beforeStore. Outside an edit, refresh empties the field again.
 */
#include "app/codelists/Siupor.h"

#include "app/codelists/ChoiceList.h"
#include "app/framework/EntryBehaviour.h"
#include "domain/codelists/UserRules.h"
#include "engine/Cursor.h"

#include <QLineEdit>

namespace gk::app {

namespace {

const QString Ges_up = QStringLiteral("ges_up");
constexpr int PasswordLength = 10;

CodeListSetup siuporSetup()
{
    return {QStringLiteral("SIUPOR"),
            QStringLiteral("Uporabniki"),
            QStringLiteral("SIFRANTI"),
            QStringLiteral("UPOR"),
            QStringLiteral("sif_up"),
            QStringLiteral("sif_up"),
            domain::requiredFields(QStringLiteral("SIUPOR")),
            // Never the hash.
            {{QStringLiteral("sif_up"), QStringLiteral("Sif_up")},
             {QStringLiteral("naz_up"), QStringLiteral("Naz_up")},
             {QStringLiteral("sto_up"), QStringLiteral("Sto_up")}},
            QStringLiteral("naz_up"),
            QStringLiteral("UPOR")};
}

} // namespace

Siupor::Siupor(MainWindow& main) : CodeListForm(main, siuporSetup())
{
    addLine(QStringLiteral("Šifra uporabnika"), QStringLiteral("sif_up"), FieldBinder::Options{4, true, true});
    addLine(QStringLiteral("Naziv uporabnika"), QStringLiteral("naz_up"), FieldBinder::Options{20, true, true});

    // Not bound to ges_up like the other fields: a binding would show the stored hash and put the
    // typed text into the row as it is.
    m_password = new QLineEdit(entryPage());
    m_password->setObjectName(Ges_up);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(PasswordLength);
    // What is typed as "geslo" becomes "GESLO", so a password cannot differ by case alone.
    upperCaseAsTyped(m_password);
    selectAllOnEntry(m_password);
    addRow(QStringLiteral("Geslo uporabnika"), m_password);

    m_level = new ChoiceList(entryPage());
    m_level->setObjectName(QStringLiteral("sto_up"));
    QList<ChoiceList::Entry> levels;
    // Level 2, for example, is shown with its name and "2", and "2" is also the value bound to
    // sto_up.
    for (const domain::UserLevel& l : domain::offeredLevels())
        levels << ChoiceList::Entry{{l.name, QString::number(l.level)}, QString::number(l.level)};
    m_level->setEntries(levels);
    binder().bind(m_level, QStringLiteral("sto_up"));
    addRow(QStringLiteral("Stopnja priviligiranosti"), m_level);
}

void Siupor::refresh()
{
    CodeListForm::refresh();
    // The stored hash is nothing to show; the field is for a new password only, and what is
    // typed there stays while the edit goes on.
    if (!isEditing())
        m_password->clear();
}

std::optional<domain::Refusal> Siupor::checkBeforeStore()
{
    // The stored level, not the list's choice: a stored 4 is no entry of the list and stays valid.
    return domain::checkUser(int(table().value(QStringLiteral("sto_up")).toInteger()), m_password->text(),
                             table().text(Ges_up));
}

// Needs the typed password still in its field, so it must run before a refresh outside editing
// clears it.
void Siupor::beforeStore()
{
    const QString stored = table().text(Ges_up);
    const QString toStore = domain::passwordToStore(m_password->text(), stored);
    // The row is touched only when the rule returns something other than the stored value, so an
    // unchanged password causes no write to the field.
    if (toStore != stored)
        table().setValue(Ges_up, toStore);
}

} // namespace gk::app
