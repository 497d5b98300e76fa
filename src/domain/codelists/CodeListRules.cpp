/*
 * Holds the save checks of the code lists: which fields must be filled, and whether a code is
 * already in use. requiredFields gives the list for a form, and missingRequired walks it through a
 * caller's value lookup, so it needs no knowledge of the form.
 */
#include "domain/codelists/CodeListRules.h"

#include "engine/Cursor.h"

namespace gk::domain {

namespace {

const QString Sif_ob = QStringLiteral("sif_ob");

} // namespace

QList<RequiredField> requiredFields(const QString& form)
{
    // Compared in capitals, so the form's name may come in any case.
    const QString f = form.toUpper();
    // Each list words its messages its own way.
    if (f == u"SIUPOR")
        return {{QStringLiteral("sif_up"), QStringLiteral("Šifra uporabnika je obvezen podatek")}};
    if (f == u"SISIKOPL")
        return {{QStringLiteral("sif_sikon"), QStringLiteral("Šifra Konta je obvezen podatek")}};
    if (f == u"SIPART")
        return {{QStringLiteral("sif_pp"), QStringLiteral("Šifra je obvezna")},
                {QStringLiteral("sif_va"), QStringLiteral("Šifra valute je obvezna")}};
    if (f == u"SISTM")
        return {{QStringLiteral("sif_sm"), QStringLiteral("Šifra je obvezna")}};
    if (f == u"SIVALU")
        return {{QStringLiteral("sif_va"), QStringLiteral("Šifra je obvezna")}};
    if (f == u"SIOBDO")
        return {{Sif_ob, QStringLiteral("Šifra je obvezna")}};
    return {};
}

std::optional<Refusal> missingRequired(const QList<RequiredField>& required,
                                       const std::function<engine::Value(const QString&)>& valueOf)
{
    for (const RequiredField& r : required)
        if (valueOf(r.field).toText().trimmed().isEmpty())
            return Refusal{r.message, r.field};
    return std::nullopt;
}

Refusal codeTaken(const QString& codeField)
{
    return Refusal{QStringLiteral("Šifra že obstaja"), codeField};
}

std::optional<Refusal> newPeriodRefusal(engine::Cursor& periods, const QString& code)
{
    // Compared as stored: padded to the field's width, trailing blanks included.
    const engine::Value stored = engine::normalize(periods.def().field(Sif_ob), engine::Value(code));
    periods.setFilter({engine::quoteIdent(Sif_ob) + QStringLiteral(" = ?"), {stored}});
    // The unsaved row is the added one, so a single stored match makes 2 and is refused, while
    // none makes 1 and passes.
    const std::int64_t same = periods.count() + 1;
    // Cleared before the decision, so both outcomes leave the cursor unfiltered; a filter the
    // caller had set is gone too.
    periods.setFilter({});
    if (same > 1)
        return codeTaken(Sif_ob);
    return std::nullopt;
}

} // namespace gk::domain
