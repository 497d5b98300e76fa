/*
 * Holds the list of rate periods and the checks an entered row must pass before it is saved. Each
 * check returns the first refusal it meets, with the field concerned, or nothing when the row may
 * be stored.
 */
#include "domain/interest/RateRules.h"

#include "engine/Cursor.h"

#include <QList>

namespace gk::domain {

const QList<RatePeriod>& ratePeriods()
{
    // Built once, on the first call; the returned reference stays good for later calls.
    static const QList<RatePeriod> list{{"Letna", 365},   {"Letna na prestopno leto", 366}, {"Polletna", 182},
                                        {"Mesečna", 30},  {"15-dnevna", 15},                {"Tedenska", 7},
                                        {"Dnevna", 1}};
    return list;
}

// 30 days gives index 3, 31 gives -1.
int ratePeriodIndex(int days)
{
    const QList<RatePeriod>& list = ratePeriods();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].days == days)
            return i;
    return -1;
}

std::optional<Refusal> rateRowRefusal(engine::Cursor& counting, const QDate& datumObr, bool isNew)
{
    const QString field = QStringLiteral("datum_obr");
    if (!datumObr.isValid())
        return Refusal{QStringLiteral("Datum je obvezen"), field};
    // A stored row would find its own date in the count below.
    if (!isNew)
        return std::nullopt;
    counting.setFilter({QStringLiteral("\"datum_obr\" = ?"), {engine::Value(datumObr)}});
    // One stored row with the date makes 2 and is refused; none makes 1 and passes.
    const std::int64_t same = counting.count() + 1;
    counting.setFilter({});
    if (same > 1)
        return Refusal{QStringLiteral("Datum že obstaja"), field};
    return std::nullopt;
}

} // namespace gk::domain

namespace gk::domain {

// The order decides which message appears when several fields are missing. Codes of spaces alone
// count as empty, and a negative amount passes.
std::optional<Refusal> generalLineRefusal(const GeneralLineEntry& line)
{
    if (line.debet.isZero())
        return Refusal{QStringLiteral("Znesek je obvezen podatek"), QStringLiteral("debet")};
    if (line.sifPp.trimmed().isEmpty() || !line.partnerFound)
        return Refusal{QStringLiteral("Šifra partnerja je obvezen podatek"), QStringLiteral("sif_pp")};
    if (line.veznidok.isZero())
        return Refusal{QStringLiteral("Številka veznega dokumenta je obvezen podatek"), QStringLiteral("veznidok")};
    if (line.sifSm.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra stroškovnega mesta je obvezen podatek"), QStringLiteral("sif_sm")};
    if (!line.datumVal.isValid())
        return Refusal{QStringLiteral("Datum valute je obvezen podatek"), QStringLiteral("datum_val")};
    return std::nullopt;
}

} // namespace gk::domain
