/*
 * Finds the rate row for a day and splits a span of days where the rate changes, relying on rows
 * in ascending date order.
 */
#include "domain/interest/RateTable.h"

#include "domain/common/DisplayFormat.h"

namespace gk::domain {

int RateTable::inForce(const QDate& day) const
{
    // Among rows sharing a date the last one wins.
    int found = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].datumObr <= day)
            found = i;
        else
            break;
    }
    return found;
}

// Rows of 1 Jan and 1 Mar 2023, from 15 Feb to 11 Mar: 14 days at row 0, then 10 at row 1.
QList<Piece> RateTable::cut(const QDate& from, const QDate& to) const
{
    QList<Piece> pieces;
    if (to < from || m_rows.isEmpty())
        return pieces;
    QDate start = from;
    for (const RateRow& r : m_rows) {
        // Strictly after `start`, so a second row of the same date adds no piece of 0 days.
        if (r.datumObr > start && r.datumObr < to) {
            pieces.append({start, start.daysTo(r.datumObr), inForce(start)});
            start = r.datumObr;
        }
    }
    pieces.append({start, start.daysTo(to), inForce(start)});
    return pieces;
}

std::optional<Refusal> emptyRatesRefusal(const RateTable& rates)
{
    if (!rates.isEmpty())
        return std::nullopt;
    return Refusal{QStringLiteral("Šifrant obrestnih mer je prazen, zato obresti ni mogoče izračunati."), {}};
}

Refusal rateRefusal(const RateRow& row)
{
    return Refusal{QStringLiteral("Obrestna mera od %1 nima vrste stopnje (števila dni), zato obresti ni mogoče "
                                  "izračunati.")
                       .arg(formatDate(row.datumObr)),
                   {}};
}

} // namespace gk::domain
