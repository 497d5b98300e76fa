#pragma once

#include "engine/Cursor.h"
#include "report/QuerySource.h"

#include <QDate>
#include <QString>
#include <optional>

namespace gk::report {

// The nine pairs of bounds the open-item printouts are limited by, as the filter dialog
// hands them over: codes as typed or picked, 0 and the empty date for no bound.
struct OpenItemBounds {
    QString partnerFrom, partnerTo;
    QString kontoFrom, kontoTo;
    QString protikontoFrom, protikontoTo;
    QString userFrom, userTo;
    std::int64_t zapStFrom = 0, zapStTo = 0;
    QDate datumFrom, datumTo;
    std::int64_t vezniFrom = 0, vezniTo = 0;
    QDate valutaFrom, valutaTo;
    QString nalogFrom, nalogTo;
};

// The user's condition over open-item lines, from the one bound builder: every bound a
// parameter. It never names the closed flag; the reports that keep to open or closed lines
// add that themselves (openItemData).
engine::Condition openItemCondition(const OpenItemBounds& bounds);

// What an open-item report reads: its rows in the order its groups need, and the selection
// that belongs to the report itself (open lines only, overdue lines only), fixed by the
// program and joined to the user's condition. `today` is the run's date, which decides what
// is overdue. Empty for a name that is not an open-item report.
struct OpenItemData {
    RowQuery query;
    engine::Condition own;
};
std::optional<OpenItemData> openItemData(const QString& report, const QDate& today);

// Both conditions; either may be empty.
engine::Condition allOf(const engine::Condition& a, const engine::Condition& b);

} // namespace gk::report
