/*
 * Computes the value of a bound expression for one Scope by recursion over its nodes. evaluateNode
 * wraps evaluateChecked, which picks the operation by the node's op and goes back to evaluateNode
 * for the operands it needs; table functions continue in call(). Kinds were settled at binding, so
 * operands are read through asNumber, asText, asDate and asBool without another check. Products
 * and quotients pass through 128-bit integers, and a result beyond 64 bits raises an error instead
 * of wrapping.
 */
#include "report/BoundNode.h"
#include "report/Format.h"
#include "report/ReportError.h"

#include "engine/Error.h"

#include <algorithm>
#include <limits>

namespace gk::report {

using engine::Decimal;
using engine::Value;

namespace {

// Wide enough for the full product of two 64-bit values; __extension__ keeps pedantic builds from
// warning about the non-standard type.
__extension__ typedef __int128 Wide;

Wide powerOfTen(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Rounds half away from zero; den must not be zero. Integer division cuts toward zero, so the
// remainder decides on one step outward: -25 / 10 gives q = -2 and r = -5, 5 * 2 reaches 10, and
// the differing signs make it -3. The sign is taken from the operands because q itself may be 0.
Wide roundedQuotient(Wide num, Wide den)
{
    Wide q = num / den;
    const Wide r = num % den;
    const Wide absR = r < 0 ? -r : r;
    const Wide absD = den < 0 ? -den : den;
    if (absR * 2 >= absD)
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    return q;
}

// evaluateNode turns this EngineError into an IssueError with a line; code that calls multiply or
// divide directly gets it as it is.
Decimal narrow(Wide units, int scale)
{
    if (units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min())
        throw engine::EngineError(QStringLiteral("številka je prevelika"));
    return Decimal(static_cast<std::int64_t>(units), scale);
}

// Leading blanks and letter case still count. Null, empty and all-blank texts compare equal.
int compareText(const QString& a, const QString& b)
{
    // Stored codes carry trailing blanks; "1000" and "1000      " are the same code.
    qsizetype la = a.size(), lb = b.size();
    while (la > 0 && a[la - 1] == u' ')
        --la;
    while (lb > 0 && b[lb - 1] == u' ')
        --lb;
    return QStringView(a).left(la).compare(QStringView(b).left(lb));
}

int compare(const Value& a, const Value& b, ValueType type)
{
    switch (type) {
    case ValueType::Number: {
        const auto c = asNumber(a) <=> asNumber(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ValueType::Date: {
        const QDate x = asDate(a), y = asDate(b);
        // A missing date sorts before a valid one, and two missing dates are equal.
        const qint64 jx = x.isValid() ? x.toJulianDay() : std::numeric_limits<qint64>::min();
        const qint64 jy = y.isValid() ? y.toJulianDay() : std::numeric_limits<qint64>::min();
        return jx < jy ? -1 : (jx > jy ? 1 : 0);
    }
    case ValueType::Bool:
        return static_cast<int>(asBool(a)) - static_cast<int>(asBool(b));
    case ValueType::Text:
        return compareText(asText(a), asText(b));
    }
    return 0;
}

// The clamp comes before the cast, so a huge count cannot wrap to a small or negative int:
// 5000000000 becomes 1000000.
int integerArg(const Value& v)
{
    const Decimal d = asNumber(v).rescaled(0);
    return static_cast<int>(std::clamp<std::int64_t>(d.units(), -1000000, 1000000));
}

QString ltrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

Value call(const BoundNode& n, const std::vector<Value>& a)
{
    switch (n.function) {
    case Function::Trim:
        return asText(a[0]).trimmed();
    case Function::Ltrim:
        return ltrim(asText(a[0]));
    case Function::Rtrim:
        return rtrim(asText(a[0]));
    case Function::Upper:
        return asText(a[0]).toUpper();
    case Function::Lower:
        return asText(a[0]).toLower();
    case Function::Left:
        // QString::left and right return the whole string for a negative count, so the count is
        // raised to 0 to give an empty text.
        return asText(a[0]).left(std::max(0, integerArg(a[1])));
    case Function::Right:
        return asText(a[0]).right(std::max(0, integerArg(a[1])));
    case Function::Substr: {
        // Positions count from 1, and a start below 1 is moved to 1. substr("ABCDE", 2, 3) becomes
        // mid(1, 3), giving BCD; without a length, -1 makes mid run to the end.
        const int start = std::max(1, integerArg(a[1]));
        const int length = a.size() > 2 ? std::max(0, integerArg(a[2])) : -1;
        return asText(a[0]).mid(start - 1, length);
    }
    case Function::Len:
        return Value::integer(textWidth(asText(a[0])));
    case Function::Str: {
        const Decimal d = asNumber(a[0]);
        const int decimals = a.size() > 1 ? std::clamp(integerArg(a[1]), 0, Decimal::MaxScale) : d.scale();
        return formatNumber(d, decimals, false);
    }
    case Function::Amount:
        return formatNumber(asNumber(a[0]), 2, true);
    case Function::Dtoc:
        return formatDate(asDate(a[0]), a.size() > 1 ? asText(a[1]) : QString());
    case Function::Empty: {
        // The kind comes from the bound node, because a null value does not show which kind was
        // meant. Zero, false, a missing date and blank text count as empty.
        const ValueType t = n.args[0].type;
        if (t == ValueType::Number)
            return asNumber(a[0]).isZero();
        if (t == ValueType::Date)
            return !asDate(a[0]).isValid();
        if (t == ValueType::Bool)
            return !asBool(a[0]);
        return asText(a[0]).trimmed().isEmpty();
    }
    case Function::Round:
        return asNumber(a[0]).rescaled(std::clamp(integerArg(a[1]), 0, Decimal::MaxScale));
    case Function::Abs: {
        const Decimal d = asNumber(a[0]);
        return d.isNegative() ? -d : d;
    }
    case Function::Year:
        return Value::integer(asDate(a[0]).isValid() ? asDate(a[0]).year() : 0);
    case Function::Month:
        return Value::integer(asDate(a[0]).isValid() ? asDate(a[0]).month() : 0);
    case Function::Day:
        return Value::integer(asDate(a[0]).isValid() ? asDate(a[0]).day() : 0);
    }
    return {};
}

Value evaluateChecked(const BoundNode& n, const Scope& s)
{
    // Operands are evaluated on demand, so and, or and iif skip what they do not need: iif(x = 0,
    // 0, y / x) does not divide when x is 0. Functions from the table get their arguments
    // evaluated beforehand.
    const auto arg = [&](int i) { return evaluateNode(n.args[static_cast<size_t>(i)], s); };
    switch (n.op) {
    case BoundNode::Const:
        return n.constant;
    case BoundNode::Field:
        return s.row ? s.row->at(n.slot) : Value();
    case BoundNode::Variable:
        return s.variables ? s.variables->at(n.slot) : Value();
    case BoundNode::Page:
        return Value::integer(s.page);
    case BoundNode::Pages:
        return Value::integer(s.pages);
    case BoundNode::GroupPage:
        return Value::integer(s.groupPage);
    case BoundNode::Today:
        return s.today;
    case BoundNode::Sum:
        // sums is empty until the first row is added; the range test makes a sum read before that
        // come out as zero.
        return s.totals && n.slot < s.totals->sums.size() ? s.totals->sums[n.slot] : Decimal();
    case BoundNode::Count:
        return Value::integer(s.totals ? s.totals->count : 0);
    case BoundNode::Neg:
        return -asNumber(arg(0));
    case BoundNode::Not:
        return !asBool(arg(0));
    case BoundNode::And:
        return asBool(arg(0)) && asBool(arg(1));
    case BoundNode::Or:
        return asBool(arg(0)) || asBool(arg(1));
    case BoundNode::Add:
        return asNumber(arg(0)) + asNumber(arg(1));
    case BoundNode::Sub:
        return asNumber(arg(0)) - asNumber(arg(1));
    case BoundNode::Mul:
        return multiply(asNumber(arg(0)), asNumber(arg(1)));
    case BoundNode::Div: {
        // The divisor is evaluated first, so a zero is reported before the dividend is computed.
        // divide() relies on this check.
        const Decimal divisor = asNumber(arg(1));
        if (divisor.isZero())
            throw IssueError(n.line, QStringLiteral("deljenje z nič"));
        return divide(asNumber(arg(0)), divisor);
    }
    case BoundNode::Concat:
        return asText(arg(0)) + asText(arg(1));
    case BoundNode::DatePlus:
    case BoundNode::DateMinus: {
        const QDate d = asDate(arg(0));
        std::int64_t days = asNumber(arg(1)).rescaled(0).units();
        if (n.op == BoundNode::DateMinus)
            days = -days;
        return d.isValid() ? d.addDays(days) : QDate();
    }
    case BoundNode::DateDiff: {
        const QDate a = asDate(arg(0)), b = asDate(arg(1));
        // daysTo counts from b to a, so 10 March - 1 March gives 9. If either date is missing the
        // result is 0.
        return Value::integer(a.isValid() && b.isValid() ? b.daysTo(a) : 0);
    }
    case BoundNode::Equal:
        return compare(arg(0), arg(1), n.operandType) == 0;
    case BoundNode::NotEqual:
        return compare(arg(0), arg(1), n.operandType) != 0;
    case BoundNode::Less:
        return compare(arg(0), arg(1), n.operandType) < 0;
    case BoundNode::LessEqual:
        return compare(arg(0), arg(1), n.operandType) <= 0;
    case BoundNode::Greater:
        return compare(arg(0), arg(1), n.operandType) > 0;
    case BoundNode::GreaterEqual:
        return compare(arg(0), arg(1), n.operandType) >= 0;
    case BoundNode::Iif:
        return asBool(arg(0)) ? arg(1) : arg(2);
    case BoundNode::Call: {
        std::vector<Value> values;
        values.reserve(n.args.size());
        for (const BoundNode& a : n.args)
            values.push_back(evaluateNode(a, s));
        return call(n, values);
    }
    }
    return {};
}

} // namespace

// Operands pass through here as well, so an engine error is converted at the node nearest to the
// failing arithmetic.
Value evaluateNode(const BoundNode& node, const Scope& scope)
{
    try {
        return evaluateChecked(node, scope);
    } catch (const engine::EngineError& e) {
        // Overflow in the engine's arithmetic: the layout's line is what the user can act on.
        throw IssueError(node.line, e.message());
    }
}

Decimal asNumber(const Value& v)
{
    return v.isNumber() ? v.toDecimal() : (v.isNull() ? Decimal() : v.toDecimal());
}

QString asText(const Value& v)
{
    return v.isNull() ? QString() : v.toText();
}

QDate asDate(const Value& v)
{
    return v.isDate() ? v.toDate() : QDate();
}

bool asBool(const Value& v)
{
    return v.isBool() ? v.toBool() : false;
}

// Units multiply and scales add: 1.25 * 0.5 is 125 * 5 = 625 at scale 3, which is 0.625. Rounding
// happens when the scales add up to more than MaxScale.
Decimal multiply(const Decimal& a, const Decimal& b)
{
    Wide units = static_cast<Wide>(a.units()) * b.units();
    int scale = a.scale() + b.scale();
    if (scale > Decimal::MaxScale) {
        units = roundedQuotient(units, powerOfTen(scale - Decimal::MaxScale));
        scale = Decimal::MaxScale;
    }
    return narrow(units, scale);
}

// 2 / 3 takes scale 6: 2 * 10^6 / 3 is 666666 with remainder 2, which rounds to 666667, so
// 0.666667. The scale starts from the larger of both operands' scales, so the power of ten does
// not go negative while they stay within MaxScale.
Decimal divide(const Decimal& a, const Decimal& b)
{
    const int scale = std::min(Decimal::MaxScale, std::max({6, a.scale(), b.scale()}));
    // a/b at `scale` = a.units * 10^(scale - a.scale + b.scale) / b.units
    const Wide num = static_cast<Wide>(a.units()) * powerOfTen(scale - a.scale() + b.scale());
    return narrow(roundedQuotient(num, b.units()), scale);
}

} // namespace gk::report
