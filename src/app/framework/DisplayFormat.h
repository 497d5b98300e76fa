#pragma once

#include <QLocale>
#include <QString>

class QDate;

namespace gk::engine {
class Decimal;
}

namespace gk::app {

// How values read on screen: amounts with the locale's thousands separators and their own
// decimals, exact to the last unit; dates in the locale's short format, the empty date blank.
QString formatAmount(const engine::Decimal& amount, const QLocale& locale = QLocale());
QString formatDate(const QDate& date, const QLocale& locale = QLocale());

} // namespace gk::app
