#include "report/Format.h"

#include "domain/common/DisplayFormat.h"

#include <QLocale>

namespace gk::report {

using engine::Decimal;

QString formatNumber(const Decimal& number, int decimals, bool thousands)
{
    // The screen's one formatting, so that a report and a form read alike.
    QLocale locale;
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

QString formatValue(const engine::Value& value, ValueType type, const CellFormat& format)
{
    switch (type) {
    case ValueType::Number: {
        // A missing number (a sum over no rows in a view) is shown as nothing, not as 0.
        if (value.isNull())
            return {};
        const Decimal d = asNumber(value);
        if (format.blankZero && d.isZero())
            return {};
        QString text;
        switch (format.kind) {
        case CellFormat::Amount:
            text = formatNumber(d, 2, true);
            break;
        case CellFormat::Number:
            text = formatNumber(d, format.decimals, false);
            break;
        default:
            text = formatNumber(d, d.scale(), false);
            break;
        }
        return format.currency ? text + QStringLiteral(" SIT") : text;
    }
    case ValueType::Date:
        return formatDate(asDate(value), format.datePattern);
    case ValueType::Bool:
        return asBool(value) ? QStringLiteral("Da") : QStringLiteral("Ne");
    case ValueType::Text:
        return asText(value);
    }
    return {};
}

int textWidth(const QString& text)
{
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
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
    if (length > width)
        return isNumber ? QString(width, u'*') : engine::fitText(text, width);
    const int spare = width - length;
    switch (align) {
    case Align::Right:
        return QString(spare, u' ') + text;
    case Align::Center:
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
