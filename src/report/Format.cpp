/*
 * Turns typed values into the fixed-width text of a report cell. shownValue applies the format's
 * rounding and blanking, formatValue makes text of that result through formatNumber and
 * formatDate, and placeText fits a text into its width. The steps are separate calls and share no
 * state, so a caller can use the shown value without its text.
 */
#include "report/Format.h"

#include "domain/common/DisplayFormat.h"

#include <QLocale>

namespace gk::report {

using engine::Decimal;

QString formatNumber(const Decimal& number, int decimals, bool thousands)
{
    // The screen's one formatting, so that a report and a form read alike.
    QLocale locale;
    // Changes only this local QLocale; the options it already had are kept.
    if (!thousands)
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return domain::formatAmount(number.rescaled(decimals), locale);
}

QString formatDate(const QDate& date, const QString& pattern)
{
    if (!date.isValid())
        return {};
    return pattern.isEmpty() ? domain::formatDate(date) : date.toString(pattern);
}

engine::Value shownValue(const engine::Value& value, ValueType type, const CellFormat& format)
{
    switch (type) {
    case ValueType::Number: {
        // A missing number (a sum over no rows in a view) is shown as nothing, not as 0.
        if (value.isNull())
            return {};
        const Decimal d = asNumber(value);
        // The unrounded value is tested: 0.004 in an Amount cell is not zero here and shows with
        // two zero decimals.
        if (format.blankZero && d.isZero())
            return {};
        switch (format.kind) {
        case CellFormat::Amount:
            return d.rescaled(2);
        case CellFormat::Number:
            return d.rescaled(format.decimals);
        default:
            return d;
        }
    }
    case ValueType::Date: {
        const QDate date = asDate(value);
        // An invalid date becomes null, which formatValue turns into an empty text, whether or not
        // blankZero is set.
        return date.isValid() ? engine::Value(date) : engine::Value();
    }
    case ValueType::Bool:
        return asBool(value) ? QStringLiteral("Da") : QStringLiteral("Ne");
    case ValueType::Text:
        return asText(value);
    }
    return {};
}

QString formatValue(const engine::Value& value, ValueType type, const CellFormat& format)
{
    const engine::Value shown = shownValue(value, type, format);
    if (shown.isNull())
        return {};
    switch (type) {
    case ValueType::Number: {
        const Decimal d = shown.toDecimal();
        // The number is already rounded, so its own scale is passed on and a Plain number keeps
        // the decimals it came with.
        const QString text = formatNumber(d, d.scale(), format.kind == CellFormat::Amount);
        return format.currency ? text + QStringLiteral(" SIT") : text;
    }
    case ValueType::Date:
        return formatDate(shown.toDate(), format.datePattern);
    case ValueType::Bool:
    case ValueType::Text:
        break;
    }
    return shown.toText();
}

int textWidth(const QString& text)
{
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is two QChars but one character: a letter and an emoji have size 3 and
        // count as 2. The bounds check lets a lone surrogate at the end count as one.
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            ++i;
        ++chars;
    }
    return chars;
}

QString placeText(const QString& text, int width, Align align, bool isNumber)
{
    if (width <= 0)
        return {};
    const int length = textWidth(text);
    // 12345 in a width of 4 gives "****", while a longer text is cut.
    if (length > width)
        return isNumber ? QString(width, u'*') : engine::fitText(text, width);
    const int spare = width - length;
    switch (align) {
    case Align::Right:
        return QString(spare, u' ') + text;
    case Align::Center:
        // An odd space goes to the right: 5 spare give 2 before and 3 after.
        return QString(spare / 2, u' ') + text + QString(spare - spare / 2, u' ');
    case Align::Auto:
        if (isNumber)
            return QString(spare, u' ') + text;
        [[fallthrough]];
    case Align::Left:
        break;
    }
    return text + QString(spare, u' ');
}

} // namespace gk::report
