#include "report/Format.h"

namespace gk::report {

using engine::Decimal;

QString formatNumber(const Decimal& number, int decimals, bool thousands)
{
    const Decimal d = number.rescaled(decimals);
    QString digits = QString::number(d.units() < 0 ? -static_cast<unsigned long long>(d.units())
                                                   : static_cast<unsigned long long>(d.units()));
    if (digits.size() <= decimals)
        digits = QString(decimals - digits.size() + 1, u'0') + digits;
    QString whole = digits.left(digits.size() - decimals);
    const QString fraction = digits.right(decimals);
    if (thousands)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, u'.');
    QString out = d.isNegative() ? u'-' + whole : whole;
    if (decimals > 0)
        out += u',' + fraction;
    return out;
}

QString formatDate(const QDate& date, const QString& pattern)
{
    if (!date.isValid())
        return {};
    return date.toString(pattern.isEmpty() ? DefaultDatePattern : pattern);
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
