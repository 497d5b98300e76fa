#include "app/framework/DisplayFormat.h"

#include "engine/Decimal.h"

#include <QDate>

namespace gk::app {

QString formatAmount(const engine::Decimal& amount, const QLocale& locale)
{
    // Through the integer units, not a double: amounts near the 64-bit limit stay exact.
    const std::int64_t units = amount.units();
    const int scale = amount.scale();
    std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::uint64_t unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    QString text = locale.toString(static_cast<qulonglong>(magnitude / unit));
    if (scale > 0)
        text += locale.decimalPoint() + QString::number(magnitude % unit).rightJustified(scale, u'0');
    return units < 0 ? locale.negativeSign() + text : text;
}

QString formatDate(const QDate& date, const QLocale& locale)
{
    return date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString();
}

} // namespace gk::app
