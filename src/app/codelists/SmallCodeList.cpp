/*
 * Sets up one of three code lists: the kind selects a setup, which goes to the CodeListForm base,
 * and then the entry lines for the same fields. Cost centres and payment terms need nothing beyond
 * the base form. Periods add a cursor for counting, a check before a new row is stored, and a copy
 * to the VAT books' list after a store or a deletion.
 */
#include "app/codelists/SmallCodeList.h"

#include "domain/codelists/VatPeriods.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QLineEdit>

namespace gk::app {

namespace {

// Runs in the constructor's initialiser list, before the form exists, so it may depend on the kind
// alone. The field names given here must match those the constructor's addLine calls use.
CodeListSetup setupOf(SmallCodeList::Kind kind)
{
    using K = SmallCodeList::Kind;
    const QString sifranti = QStringLiteral("SIFRANTI");
    switch (kind) {
    case K::Stm:
        return {QStringLiteral("SISTM"), QStringLiteral("Šifrant stroškovnih mest"), sifranti, QStringLiteral("STM"),
                QStringLiteral("sif_sm"), QStringLiteral("sif_sm"), domain::requiredFields(QStringLiteral("SISTM")),
                {{QStringLiteral("sif_sm"), QStringLiteral("Šifra")}, {QStringLiteral("naz_sm"), QStringLiteral("Naziv")}},
                {}, QStringLiteral("stm")};
    case K::Valu:
        return {QStringLiteral("SIVALU"), QStringLiteral("Šifrant valute"), sifranti, QStringLiteral("VALU"),
                QStringLiteral("sif_va"), QStringLiteral("sif_va"), domain::requiredFields(QStringLiteral("SIVALU")),
                {{QStringLiteral("sif_va"), QStringLiteral("Šifra valute")},
                 {QStringLiteral("naz_va"), QStringLiteral("Naziv valute")},
                 {QStringLiteral("dni_va"), QStringLiteral("Valuta dni")}},
                {}, QStringLiteral("valu")};
    // Periods leave the switch for the return below it, so every path through the function yields
    // a setup.
    case K::Obdo:
        break;
    }
    return {QStringLiteral("SIOBDO"), QStringLiteral("Šifrant obdobja"), QStringLiteral("GK"), QStringLiteral("OBDO"),
            QStringLiteral("sif_ob"), QStringLiteral("sif_ob"), domain::requiredFields(QStringLiteral("SIOBDO")),
            {{QStringLiteral("sif_ob"), QStringLiteral("Obdobje")}, {QStringLiteral("naz_ob"), QStringLiteral("Naziv")}},
            {}, QStringLiteral("obdo")};
}

} // namespace

SmallCodeList::SmallCodeList(MainWindow& main, Kind kind) : CodeListForm(main, setupOf(kind)), m_kind(kind)
{
    using Options = FieldBinder::Options;
    switch (kind) {
    case Kind::Stm:
        addLine(QStringLiteral("Šifra stroškovnega mesta"), QStringLiteral("sif_sm"), Options{4, false, false});
        addLine(QStringLiteral("Naziv stroškovnega mesta"), QStringLiteral("naz_sm"), Options{10, false, false});
        break;
    case Kind::Valu:
        addLine(QStringLiteral("Šifra valute"), QStringLiteral("sif_va"), Options{4, false, true});
        addLine(QStringLiteral("Naziv valute"), QStringLiteral("naz_va"), Options{30, true, true});
        // Whole days, 0 to 999.
        addLine(QStringLiteral("Število dni valute"), QStringLiteral("dni_va"), Options{3, false, false, 3, false});
        break;
    case Kind::Obdo:
        addLine(QStringLiteral("Šifra obdobja"), QStringLiteral("sif_ob"), Options{2, false, true});
        addLine(QStringLiteral("Naziv obdobja"), QStringLiteral("naz_ob"), Options{30, true, true});
        // Stays null for the other kinds; checkBeforeStore leaves before using it unless the kind
        // is Obdo.
        m_counting = &openTable(setup().database, setup().table);
        attachDatabase(QStringLiteral("KPI"));
        break;
    }
}

engine::StoreResult SmallCodeList::storeTable()
{
    if (m_kind != Kind::Obdo)
        return CodeListForm::storeTable();
    engine::StoreResult result;
    // The lambda fills the outer `result`, so a refusal from the base store still reaches the
    // caller with its details. The copy is made only after a successful store, since it has to see
    // the period just written.
    workspace().atomically([&] {
        result = CodeListForm::storeTable();
        if (result.ok())
            domain::copyPeriodsToVatBooks(workspace());
        return result.ok();
    });
    return result;
}

void SmallCodeList::deleteRecord()
{
    // The row goes first, so that the copy is made from the periods that remain.
    CodeListForm::deleteRecord();
    if (m_kind == Kind::Obdo)
        domain::copyPeriodsToVatBooks(workspace()); // the toolbar's guard reports a failure
}

std::optional<domain::Refusal> SmallCodeList::checkBeforeStore()
{
    // Only a new period is counted: an edited one keeps its code.
    if (m_kind != Kind::Obdo || table().recno() >= 0)
        return std::nullopt;
    return domain::newPeriodRefusal(*m_counting, table().text(setup().codeField));
}

} // namespace gk::app
