#include "domain/common/DisplayFormat.h"

#include "engine/Decimal.h"

#include <QDate>
#include <QRegularExpression>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>

namespace gk::domain {

namespace {

// A whole number with its digits grouped in threes by `separator` (none when empty), then,
// when `scale` > 0, `point` and `fraction` in `scale` digits: the way most locales write an
// amount, written out by hand.
QString digitsByHand(std::uint64_t whole, QStringView separator, QStringView point, std::uint64_t fraction,
                     int scale)
{
    char16_t text[128];
    char16_t* at = text + std::size(text);
    for (int i = 0; i < scale; ++i, fraction /= 10)
        *--at = static_cast<char16_t>(u'0' + fraction % 10);
    if (scale > 0)
        for (qsizetype i = point.size(); i > 0; --i)
            *--at = point[i - 1].unicode();
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            for (qsizetype i = separator.size(); i > 0; --i)
                *--at = separator[i - 1].unicode();
        *--at = static_cast<char16_t>(u'0' + whole % 10);
        whole /= 10;
        ++digits;
    } while (whole > 0);
    return QString(reinterpret_cast<const QChar*>(at), text + std::size(text) - at);
}

// How a locale writes amounts, found out once per locale and thread (a report shows amounts
// on every line, and the system locale asks the system for its symbols on every call): by
// hand when the locale writes whole numbers in groups of three in ASCII digits, as probes
// through Qt show, else through Qt each time.
struct AmountStyle {
    QLocale locale;
    QString separator;
    QString point;
    bool byHand = true;
};

const AmountStyle& amountStyle(const QLocale& locale)
{
    // A few locales at once: a report shows amounts with thousands separators and other
    // numbers without, which are two locales of their own.
    thread_local std::deque<AmountStyle> known;
    for (const AmountStyle& style : known)
        if (style.locale == locale)
            return style;
    if (known.size() >= 4)
        known.pop_back();
    AmountStyle style{locale,
                      locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ? QString() : locale.groupSeparator(),
                      locale.decimalPoint()};
    // Every length of group and the shortest number a locale may leave ungrouped; symbols
    // longer than a few characters would not fit the hand's buffer.
    style.byHand = style.separator.size() <= 4 && style.point.size() <= 4;
    for (const std::uint64_t probe : {0ULL, 7ULL, 12ULL, 123ULL, 1234ULL, 12345ULL, 123456ULL, 1234567ULL,
                                      9876543210ULL, 1000000000000ULL, 18446744073709551615ULL})
        if (locale.toString(static_cast<qulonglong>(probe)) != digitsByHand(probe, style.separator, {}, 0, 0))
            style.byHand = false;
    known.push_front(std::move(style));
    return known.front();
}

} // namespace

QString formatAmount(const engine::Decimal& amount, const QLocale& locale)
{
    // Through the integer units, not a double: amounts near the 64-bit limit stay exact.
    const std::int64_t units = amount.units();
    const int scale = amount.scale();
    std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::uint64_t unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    const AmountStyle& style = amountStyle(locale);
    QString text;
    if (style.byHand) {
        text = digitsByHand(magnitude / unit, style.separator, style.point, magnitude % unit, scale);
    } else {
        text = locale.toString(static_cast<qulonglong>(magnitude / unit));
        if (scale > 0)
            text += style.point + QString::number(magnitude % unit).rightJustified(scale, u'0');
    }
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
