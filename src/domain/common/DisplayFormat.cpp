#include "domain/common/DisplayFormat.h"

#include "engine/Decimal.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>
#include <utility>

namespace gk::domain {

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
    // The plain minus a bookkeeper types and every spreadsheet reads, not the locale's
    // typographic one (U+2212 in Slovenian), which would not line up in a column of amounts.
    return units < 0 ? u'-' + text : text;
}

QString formatPlainAmount(const engine::Decimal& amount, const QLocale& locale)
{
    QString text = amount.rescaled(2).toString();
    text.replace(u'.', locale.decimalPoint());
    return text;
}

QString formatDate(const QDate& date, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    // A report shows one date on line after line: the last one is kept per thread.
    thread_local std::optional<std::pair<QLocale, QDate>> lastDate;
    thread_local QString lastText;
    if (lastDate && lastDate->second == date && lastDate->first == locale)
        return lastText;
    lastText = locale.toString(date, shownDateFormat(locale));
    lastDate.emplace(locale, date);
    return lastText;
}

QString shownDateFormat(const QLocale& locale)
{
    // Worked out once per locale and thread: a report shows a date on every line.
    thread_local std::optional<std::pair<QLocale, QString>> last;
    if (last && last->first == locale)
        return last->second;
    // The locale's short format as a bookkeeper writes it in columns: the year in full (a
    // ledger spans decades, and a two-digit year would not read back to the same date), day
    // and month in two digits, no blank after a separator (Qt's Slovenian "d. MM. yy" becomes
    // 31.03.2024).
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression blankAfterSeparator(QStringLiteral("([./-]) +"));
    format.replace(blankAfterSeparator, QStringLiteral("\\1"));
    static const QRegularExpression year(QStringLiteral("y+"));
    static const QRegularExpression day(QStringLiteral("(?<!d)d(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)M(?!M)"));
    format.replace(year, QStringLiteral("yyyy"));
    format.replace(day, QStringLiteral("dd"));
    format.replace(month, QStringLiteral("MM"));
    last.emplace(locale, format.trimmed());
    return last->second;
}

} // namespace gk::domain
