#pragma once

#include "domain/common/Refusal.h"
#include "engine/Decimal.h"

#include <QList>
#include <QString>

#include <QDate>
#include <optional>

namespace gk::engine {
class Cursor;
}

namespace gk::domain {

// The rate-period list of the interest-rate form: its captions in list order and the number
// of days each stores in `vrsta`.
struct RatePeriod {
    const char* caption;
    int days;
};
const QList<RatePeriod>& ratePeriods();
// The entry of the list that stores `days`; -1 for none.
int ratePeriodIndex(int days);

// The checks of a rate row's save: a date is required, and a new row's date may not be one
// that a stored row has. `counting` is a cursor on OBRE of its own (its filter is changed);
// the new row is not stored yet and counts as one more.
std::optional<Refusal> rateRowRefusal(engine::Cursor& counting, const QDate& datumObr, bool isNew);

} // namespace gk::domain

namespace gk::domain {

// A general-interest line as the dialog "Vnos prometa" has it when "Zapiši" is pressed.
struct GeneralLineEntry {
    engine::Decimal debet{0, 2};
    QString sifPp;
    bool partnerFound = false; // sif_pp is a code of PART
    engine::Decimal veznidok{0, 0};
    QString sifSm;
    QDate datumVal;
};

// The dialog's checks in their order; the last one, a value date, is ours: a line without one
// has no interval to bear interest over.
std::optional<Refusal> generalLineRefusal(const GeneralLineEntry& line);

} // namespace gk::domain
