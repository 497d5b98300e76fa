#include "engine/Decimal.h"

#include "engine/Error.h"

#include <cstdlib>
#include <limits>

namespace gk::engine {

namespace {

// 10^18 is the largest power of ten that fits, so n must not exceed 18; zero or a negative n gives
// 1.
constexpr std::int64_t powerOfTen(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Adding 1 before negating keeps the smallest int64 representable, since its plain negation would
// overflow; the 1 is put back once the value is unsigned.
std::uint64_t magnitude(std::int64_t v)
{
    return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
}

[[noreturn]] void overflow()
{
    throw EngineError(QStringLiteral("Številka je prevelika."));
}

std::int64_t checkedMul(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

std::int64_t checkedAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

} // namespace

// On failure the result is a plain zero of scale 0, so only *ok tells it from a parsed zero.
Decimal Decimal::parse(QStringView text, int scale, bool* ok)
{
    if (ok)
        *ok = false;
    QStringView s = text.trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return {};
    std::int64_t units = 0;
    int fractionDigits = -1; // -1 until the decimal mark is seen
    bool roundUp = false;
    bool anyDigit = false;
    for (QChar c : s) {
        if (c == u'.' || c == u',') {
            if (fractionDigits >= 0)
                return {};
            fractionDigits = 0;
            continue;
        }
        // isDigit() also accepts digits of other scripts, which the subtraction of '0' below would
        // misread.
        if (!c.isDigit() || c.unicode() > '9')
            return {};
        anyDigit = true;
        const int digit = c.unicode() - '0';
        if (fractionDigits >= scale) {
            // Only the first dropped digit decides the rounding.
            if (fractionDigits == scale)
                roundUp = digit >= 5;
            ++fractionDigits;
            continue;
        }
        if (__builtin_mul_overflow(units, 10, &units) || __builtin_add_overflow(units, digit, &units))
            return {};
        if (fractionDigits >= 0)
            ++fractionDigits;
    }
    if (!anyDigit)
        return {};
    // Pads missing decimals: "12,5" at scale 2 arrives as 125 with one decimal and becomes 1250.
    int have = fractionDigits < 0 ? 0 : std::min(fractionDigits, scale);
    for (; have < scale; ++have)
        if (__builtin_mul_overflow(units, 10, &units))
            return {};
    if (roundUp && __builtin_add_overflow(units, 1, &units))
        return {};
    if (ok)
        *ok = true;
    // The sign comes last, so rounding works on the magnitude: "-2.345" at scale 2 goes 234, 235,
    // then -235.
    return Decimal(negative ? -units : units, scale);
}

Decimal Decimal::rescaled(int scale) const
{
    if (scale == m_scale)
        return *this;
    if (scale > m_scale)
        return Decimal(checkedMul(m_units, powerOfTen(scale - m_scale)), scale);
    const std::int64_t divisor = powerOfTen(m_scale - scale);
    std::int64_t q = m_units / divisor;
    const std::int64_t r = m_units % divisor;
    // The remainder carries the sign of m_units, hence the absolute value: -2345 from scale 3 to 2
    // leaves -234 and -5, and 5 * 2 >= 10 moves it to -235.
    if (std::llabs(r) * 2 >= divisor)
        q += m_units < 0 ? -1 : 1;
    return Decimal(q, scale);
}

int Decimal::integerDigits() const
{
    std::uint64_t whole = magnitude(m_units) / static_cast<std::uint64_t>(powerOfTen(m_scale));
    int digits = 0;
    while (whole > 0) {
        whole /= 10;
        ++digits;
    }
    return digits;
}

QString Decimal::toString() const
{
    const bool negative = m_units < 0;
    QString digits = QString::number(magnitude(m_units));
    if (m_scale > 0) {
        // Leaves at least one digit before the mark: 5 at scale 2 becomes "005", then "0.05".
        if (digits.size() <= m_scale)
            digits = QString(m_scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - m_scale, u'.');
    }
    return negative ? u'-' + digits : digits;
}

double Decimal::toDouble() const
{
    return static_cast<double>(m_units) / static_cast<double>(powerOfTen(m_scale));
}

Decimal Decimal::operator-() const
{
    if (m_units == std::numeric_limits<std::int64_t>::min())
        overflow();
    return Decimal(-m_units, m_scale);
}

Decimal Decimal::operator+(const Decimal& other) const
{
    const int scale = std::max(m_scale, other.m_scale);
    return Decimal(checkedAdd(rescaled(scale).m_units, other.rescaled(scale).m_units), scale);
}

Decimal Decimal::operator-(const Decimal& other) const
{
    return *this + (-other);
}

std::strong_ordering Decimal::operator<=>(const Decimal& other) const
{
    // Compared in 128 bits, so values of any scale compare without overflow.
    __extension__ typedef __int128 Wide;
    // Only the side with the smaller scale is multiplied, so 15 at scale 1 equals 150 at scale 2.
    Wide a = m_units, b = other.m_units;
    for (int i = m_scale; i < other.m_scale; ++i)
        a *= 10;
    for (int i = other.m_scale; i < m_scale; ++i)
        b *= 10;
    return a < b ? std::strong_ordering::less : (a > b ? std::strong_ordering::greater : std::strong_ordering::equal);
}

} // namespace gk::engine
