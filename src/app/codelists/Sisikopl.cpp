/*
 * Sets up the form for the synthetic accounts and fills its two choice lists from the position
 * tables of the same database. The constructor opens both tables, builds the fields, fills each
 * list through fillPositions and then binds it to the field of the account's row that holds the
 * chosen code.
 */
#include "app/codelists/Sisikopl.h"

#include "app/codelists/ChoiceList.h"
#include "engine/Cursor.h"

namespace gk::app {

namespace {

CodeListSetup sisikoplSetup()
{
    return {QStringLiteral("SISIKOPL"),
            QStringLiteral("Sintetični kontni plan"),
            QStringLiteral("GK"),
            QStringLiteral("SIKOPL"),
            QStringLiteral("sif_sikon"),
            QStringLiteral("sif_sikon"),
            domain::requiredFields(QStringLiteral("SISIKOPL")),
            {{QStringLiteral("sif_sikon"), QStringLiteral("Konto")},
             {QStringLiteral("naz_sikon"), QStringLiteral("Naziv")},
             {QStringLiteral("bu"), QStringLiteral("Bu")},
             {QStringLiteral("bs"), QStringLiteral("Bs")}},
            {},
            QStringLiteral("sikopl")};
}

} // namespace

Sisikopl::Sisikopl(MainWindow& main) : CodeListForm(main, sisikoplSetup())
{
    // Positions in table order, as they were entered.
    m_buTable = &openTable(QStringLiteral("GK"), QStringLiteral("SIKOPLBU"));
    // Both position tables are in GK like the form's own table, so no further database is
    // attached.
    m_bsTable = &openTable(QStringLiteral("GK"), QStringLiteral("SIKOPLBS"));

    addLine(QStringLiteral("Sintetični konto"), QStringLiteral("sif_sikon"), FieldBinder::Options{3, false, true});
    addLine(QStringLiteral("Naziv konta"), QStringLiteral("naz_sikon"), FieldBinder::Options{});
    m_bu = new ChoiceList(entryPage());
    m_bu->setObjectName(QStringLiteral("bu"));
    addRow(QStringLiteral("Pozicija v Bilanci uspeha"), m_bu);
    m_bs = new ChoiceList(entryPage());
    m_bs->setObjectName(QStringLiteral("bs"));
    addRow(QStringLiteral("Pozicija v Bilanci Stanja"), m_bs);
    // The lists are filled only here, so a position added while the form is open is offered once
    // the form is opened anew.
    fillPositions(m_bu, *m_buTable, QStringLiteral("bu"), QStringLiteral("naz_bu"));
    fillPositions(m_bs, *m_bsTable, QStringLiteral("bs"), QStringLiteral("naz_bs"));
    binder().bind(m_bu, QStringLiteral("bu"));
    binder().bind(m_bs, QStringLiteral("bs"));
}

// Serves both tables, which differ in the names of their code and name fields.
void Sisikopl::fillPositions(ChoiceList* list, engine::Cursor& positions, const QString& code, const QString& name)
{
    QList<ChoiceList::Entry> entries;
    for (bool on = positions.first(); on; on = positions.next()) {
        // The trimmed code is both the first text shown and the value of the entry. An empty table
        // gives an empty list.
        const QString c = positions.text(code).trimmed();
        entries << ChoiceList::Entry{{c, positions.text(name).trimmed()}, c};
    }
    list->setEntries(entries);
}

} // namespace gk::app
