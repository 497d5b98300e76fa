/*
 * Turns typed text into a date or a decimal, or into the message that refuses it, and writes a
 * stored number back as entry text. Dates are tried from the strictest form to the loosest: ISO,
 * the locale's own formats, then bare numbers assigned by the locale's field order. Numbers are
 * split at the decimal mark, checked piece by piece against the limits, and rebuilt as plain text
 * for the decimal parser.
 */
#include "domain/common/EntryParse.h"

#include "domain/common/DisplayFormat.h"

#include <QRegularExpression>
#include <QStringList>

namespace gk::domain {

namespace {

QString dateRefusal(const QString& typed, const QLocale& locale, const QDate& today)
{
    return QStringLiteral("Datum „%1“ ni veljaven. Vnesite datum v obliki %2.")
        .arg(typed.trimmed(), formatDate(today, locale));
}

// The order of day, month and year in the locale's short format, as the letters d, M, y.
QString fieldOrder(const QLocale& locale)
{
    // Each letter counts once, at its first appearance: "d. MM. yy" gives "dMy". A format lacking
    // one of the three falls back to day, month, year, so readDate() can index the order by part.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    for (QChar c : format)
        if ((c == u'd' || c == u'M' || c == u'y') && !order.contains(c))
            order += c;
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

int fullYear(int twoDigits, const QDate& today)
{
    // The two digits are first put in the current century, then moved by one if outside the
    // window. With today in 2024, 44 stays 2044, while 45 would be 2045 and becomes 1945.
    int year = today.year() / 100 * 100 + twoDigits;
    if (year > today.year() + 20)
        year -= 100;
    else if (year <= today.year() - 80)
        year += 100;
    return year;
}

QString places(int n)
{
    // Slovenian number agreement follows the last two digits: 1 and 101 take the singular, 2 the
    // dual, 3 and 4 the plural, and 12 the default form.
    switch (n % 100) {
    case 1:
        return QStringLiteral("mesto");
    case 2:
        return QStringLiteral("mesti");
    case 3:
    case 4:
        return QStringLiteral("mesta");
    default:
        return QStringLiteral("mest");
    }
}

bool isMinus(QChar c, const QLocale& locale)
{
    return c == u'-' || c == u'\u2212' || QString(c) == locale.negativeSign();
}

bool isGroupMark(QChar c, const QLocale& locale)
{
    const QString group = locale.groupSeparator();
    // A locale that groups by a (narrow) no-break space is typed with a plain one.
    const bool spaced = group == QStringLiteral("\u00a0") || group == QStringLiteral("\u202f");
    return QString(c) == group || (spaced && c == u' ');
}

// Digits in groups of three after the first group of one to three, or no groups at all.
bool digitsOfGroups(QStringView part, const QLocale& locale, QString* digits)
{
    QList<QStringView> groups;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= part.size(); ++i) {
        // The end of the text closes the last group; it is tested first so that part[i] is not
        // read past the end. An empty part yields one empty group, which passes, so ",5" can be
        // read as 0.5.
        if (i == part.size() || isGroupMark(part[i], locale)) {
            groups << part.mid(start, i - start);
            start = i + 1;
        }
    }
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QStringView group = groups[g];
        for (QChar c : group)
            if (c < u'0' || c > u'9')
                return false;
        // With "." as the group mark, "1.234" passes, but "12.34" and ".234" do not. A single
        // group may have any length.
        if (groups.size() > 1 && (g == 0 ? group.isEmpty() || group.size() > 3 : group.size() != 3))
            return false;
        digits->append(group);
    }
    return true;
}

} // namespace

DateReading readDate(const QString& typed, const QLocale& locale, const QDate& today)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const auto m = iso.match(text); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Text in ISO shape is settled here: 2024-02-30 is refused without trying the other
        // formats.
        return d.isValid() ? DateReading{d, {}} : DateReading{{}, dateRefusal(typed, locale, today)};
    }
    // The locale's own short format, as shown (and one that names the month, as C's does).
    for (const QString& format : {shownDateFormat(locale), locale.dateFormat(QLocale::ShortFormat)})
        if (const QDate d = locale.toDate(text, format); d.isValid())
            return {d, {}};
    // Digits separated by points, slashes, dashes or blanks, as any locale writes them.
    static const QRegularExpression shape(QStringLiteral("^\\d+([./\\- ]+\\d+){1,2}[./ ]*$"));
    if (!shape.match(text).hasMatch())
        return {{}, dateRefusal(typed, locale, today)};
    static const QRegularExpression separators(QStringLiteral("[./\\- ]+"));
    // The point that ends "31.3." would otherwise leave an empty third part, and the text would be
    // taken to have a year.
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    QString order = fieldOrder(locale);
    // Without the year letter the two parts fall on day and month in the locale's order, and the
    // year keeps its starting value from today.
    if (parts.size() == 2)
        order.remove(u'y');
    int day = 0, month = 0, year = today.year();
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const int n = part.toInt();
        switch (order[i].unicode()) {
        case 'd':
        case 'M':
            if (part.size() > 2)
                return {{}, dateRefusal(typed, locale, today)};
            (order[i] == u'd' ? day : month) = n;
            break;
        default:
            // Only two or four digits make a year; one or three are refused as ambiguous.
            if (part.size() == 2)
                year = fullYear(n, today);
            else if (part.size() == 4)
                year = n;
            else
                return {{}, dateRefusal(typed, locale, today)};
        }
    }
    // The parts have been checked only for length so far; the calendar check here catches 31.4. or
    // 29.2. in a common year.
    const QDate d(year, month, day);
    if (!d.isValid())
        return {{}, dateRefusal(typed, locale, today)};
    return {d, {}};
}

NumberReading readNumber(const QString& typed, const NumberLimits& limits, const QLocale& locale)
{
    const QString text = typed.trimmed();
    // The zero carries the field's scale and is also the value returned with each refusal, so
    // callers must look at ok() to tell the two apart.
    const engine::Decimal zero(0, limits.decimals);
    if (text.isEmpty())
        return {zero, {}};
    const QString notANumber = QStringLiteral("„%1“ ni številka.").arg(text);
    QStringView body(text);
    bool negative = false;
    if (isMinus(body.front(), locale) || body.front() == u'+') {
        negative = body.front() != u'+';
        body = body.mid(1).trimmed();
    }
    const QString point = locale.decimalPoint();
    const qsizetype mark = body.indexOf(point);
    // A second decimal mark makes the text no number at all.
    if (mark >= 0 && body.indexOf(point, mark + 1) >= 0)
        return {zero, notANumber};
    QString whole;
    if (!digitsOfGroups(mark >= 0 ? body.left(mark) : body, locale, &whole))
        return {zero, notANumber};
    const QStringView fraction = mark >= 0 ? body.mid(mark + point.size()) : QStringView();
    for (QChar c : fraction)
        if (c < u'0' || c > u'9')
            return {zero, notANumber};
    // Catches a lone sign or a lone decimal mark, which pass the digit checks because both pieces
    // are empty.
    if (whole.isEmpty() && fraction.isEmpty())
        return {zero, notANumber};
    if (negative && !limits.negative)
        return {zero, QStringLiteral("Število ne sme biti negativno.")};
    // Typed digits are counted, trailing zeros included: "1,500" is refused in a field with two
    // decimals rather than rounded.
    if (fraction.size() > limits.decimals)
        return {zero, limits.decimals == 0
                          ? QStringLiteral("Vnesite celo število, brez decimalnih mest.")
                          : QStringLiteral("Znesek ima preveč decimalnih mest: največ %1 %2.")
                                .arg(limits.decimals)
                                .arg(places(limits.decimals))};
    // Leading zeros go before the length is measured, so "000123" counts as three digits. One
    // digit is kept, so "000" becomes "0".
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    // A bare zero passes even where the limit allows no digits before the mark.
    if (whole.size() > limits.integerDigits && whole != QStringLiteral("0"))
        return {zero, limits.decimals == 0
                          ? QStringLiteral("Število je preveliko: največ %1 %2.")
                                .arg(limits.integerDigits)
                                .arg(places(limits.integerDigits))
                          : QStringLiteral("Znesek je prevelik: največ %1 %2 pred decimalno vejico.")
                                .arg(limits.integerDigits)
                                .arg(places(limits.integerDigits))};
    // In a Slovenian locale "-1.234,5" arrives here as "1234" and "5" and leaves as "-1234.5",
    // free of locale marks.
    QString plain = negative ? QStringLiteral("-") : QString();
    plain += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        plain += u'.' + fraction.toString();
    bool ok = false;
    const engine::Decimal value = engine::Decimal::parse(plain, limits.decimals, &ok);
    if (!ok)
        return {zero, notANumber};
    return {value, {}};
}

QString numberEntryText(const engine::Decimal& value, int decimals, const QLocale& locale)
{
    // Rescaling comes first so that the text has no more decimals than readNumber() accepts for
    // the same field.
    const engine::Decimal shown = value.rescaled(decimals);
    return decimals == 0 ? shown.toString() : formatAmount(shown, locale);
}

} // namespace gk::domain
