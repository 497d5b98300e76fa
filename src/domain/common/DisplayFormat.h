#pragma once

#include <QLocale>
#include <QString>

class QDate;

namespace gk::engine {
class Decimal;
}

namespace gk::domain {

// How values read wherever a person reads them, on screen and in reports alike: amounts with
// the locale's thousands separators and decimal mark, exact to the last unit; dates in the
// locale's short format with day and month in two digits and the year in full (31.03.2024 on
// a Slovenian system), the empty date blank.
QString formatAmount(const engine::Decimal& amount, const QLocale& locale = QLocale());
QString formatDate(const QDate& date, const QLocale& locale = QLocale());
// An amount as a message quotes it: two decimals and the locale's decimal mark, no thousands
// separators, no padding (150,00 on a Slovenian system).
QString formatPlainAmount(const engine::Decimal& amount, const QLocale& locale = QLocale());
// The format formatDate() writes in.
QString shownDateFormat(const QLocale& locale = QLocale());

} // namespace gk::domain
