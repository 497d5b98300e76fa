#pragma once

#include "engine/Decimal.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace gk::domain {

// Reading what a user typed into a date or a number field, as pure functions so that every
// form reads the same way. A reading either holds the value or the Slovenian text that says
// why the text is refused.

struct DateReading {
    QDate date; // invalid: the empty date
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// Accepts the locale's short date format and the short forms typed by hand, in the locale's
// order of day, month and year: 31.3.2024, 31.3.24 and 31.3. (the year of `today`); also the
// ISO form 2024-03-31. A two-digit year falls within 80 years before and 20 after `today`.
// An empty text is the empty date; anything else that is not a date is refused.
DateReading readDate(const QString& typed, const QLocale& locale = QLocale(),
                     const QDate& today = QDate::currentDate());

struct NumberLimits {
    int integerDigits = 12; // digits before the decimal mark
    int decimals = 2;
    bool negative = true; // storno amounts are negative
};

struct NumberReading {
    engine::Decimal value;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// Accepts an optional sign, digits in the locale's groups (1.234.567,89 in Slovenian) or
// without them, and the locale's decimal mark. The value is read from the digits exactly,
// never through a double. Too many digits before or after the mark are refused with a text
// that says so; an empty text is zero.
NumberReading readNumber(const QString& typed, const NumberLimits& limits, const QLocale& locale = QLocale());

// The text a number field shows for a stored value, which reads back to the same value:
// amounts in the locale's groups, whole numbers (codes, days, document numbers) plain.
// Dates show as formatDate() writes them.
QString numberEntryText(const engine::Decimal& value, int decimals, const QLocale& locale = QLocale());

} // namespace gk::domain
