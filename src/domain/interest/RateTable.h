#pragma once

#include "domain/common/Refusal.h"
#include "engine/Decimal.h"

#include <QDate>
#include <QList>
#include <optional>

namespace gk::domain {

// One row of OBRE: from datum_obr on, `realna` and `revalorizacijska` percent per rate period
// of `vrsta` days.
struct RateRow {
    QDate datumObr;
    engine::Decimal realna{0, 3};
    engine::Decimal revalorizacijska{0, 3};
    int vrsta = 0;
};

// A stretch of days charged at one rate row: `days` days from `first` on.
struct Piece {
    QDate first;
    std::int64_t days = 0;
    int rate = 0; // index into the table's rows
};

// The interest rates over time, in date order. Both calculations cut time at their dates.
class RateTable {
public:
    RateTable() = default;
    // Rows in datum_obr order; rows sharing a date keep the order given.
    explicit RateTable(QList<RateRow> rows) : m_rows(std::move(rows)) {}

    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<RateRow>& rows() const { return m_rows; }
    const RateRow& row(int index) const { return m_rows.at(index); }
    // The row in force on `day`: the latest datum_obr on or before it; before the first row's
    // date, the first row. The table must not be empty.
    int inForce(const QDate& day) const;
    // The days from `from` (counted) up to `to` (not counted), cut at every row's date that
    // lies after `from` and before `to`. `from` == `to` gives one piece of 0 days; `to` before
    // `from` gives none.
    QList<Piece> cut(const QDate& from, const QDate& to) const;

private:
    QList<RateRow> m_rows;
};

// Why no interest can be computed at these rates: the list is empty. A row whose `vrsta` is
// not a number of days is refused where a piece would use it (rateRefusal).
std::optional<Refusal> emptyRatesRefusal(const RateTable& rates);
Refusal rateRefusal(const RateRow& row);

} // namespace gk::domain
