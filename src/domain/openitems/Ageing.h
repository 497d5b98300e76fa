#pragma once

#include "engine/Cursor.h"
#include "engine/Decimal.h"

#include <QDate>
#include <QString>
#include <array>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// The open balance of a partner by the age of its lines' due dates, counted in days past the
// due date up to today. A line due today or later is not due; a line without a due date is
// counted as not due as well: nothing can be overdue before a date it has never been given,
// and the report that asks for reminders must not invent one.
enum class AgeBand { NotDue, Days1To30, Days31To60, Days61To90, Over90 };
inline constexpr int AgeBandCount = 5;

// The band of a line due on `due` (invalid: no due date), seen on `today`.
AgeBand ageBand(const QDate& due, const QDate& today);

// The headings of the bands, in their order: "Ni zapadlo", "1–30 dni", ...
QString ageBandCaption(AgeBand band);

// Debit minus credit of the open lines, per band.
struct Ageing {
    std::array<engine::Decimal, AgeBandCount> bands{engine::Decimal(0, 2), engine::Decimal(0, 2), engine::Decimal(0, 2),
                                                    engine::Decimal(0, 2), engine::Decimal(0, 2)};

    void add(const QDate& due, const QDate& today, const engine::Decimal& debit, const engine::Decimal& credit);
    engine::Decimal total() const;
    engine::Decimal at(AgeBand band) const { return bands[static_cast<std::size_t>(band)]; }
    // The bands turned the way of the balance, so that a credit balance (a supplier's) reads
    // as positive amounts, like the unsigned balance beside it; a band against the balance
    // stays negative.
    Ageing facingBalance() const;
};

// The SQL expression that gives a row's band number (0 to 4, as AgeBand) from its due-date
// column `dueColumn` (stored ISO text, '' when empty), with the dates it binds. The same
// bands as ageBand(), for queries that sum by band over many rows.
engine::Condition ageBandSql(const QString& dueColumn, const QDate& today);

// What the review shows of one partner: the debit and credit of the lines in view (`inView`
// over PROMSA's columns, empty for all) and the ageing of its open lines, whatever is in view.
struct PartnerFigures {
    engine::Decimal debit{0, 2};
    engine::Decimal credit{0, 2};
    Ageing ageing;
};

// The partner's lines (not marked deleted) of PROMSA read once, through the partner's index:
// a step onto a partner of many lines pays for one walk over them, not one per figure. The
// workspace has GK attached.
PartnerFigures partnerFigures(engine::Workspace& ws, const QString& sifPp, const engine::Condition& inView,
                              const QDate& today);

// The open lines (not closed, not marked deleted) of partner `sifPp` in PROMSA, by band.
inline Ageing partnerAgeing(engine::Workspace& ws, const QString& sifPp, const QDate& today)
{
    return partnerFigures(ws, sifPp, {}, today).ageing;
}

} // namespace gk::domain
