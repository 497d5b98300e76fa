/*
 * Fixed-point arithmetic for interest: a value is a signed 128-bit count of units of 10^-18.
 * Multiplication and division work on magnitudes, round half away from zero and put the sign back
 * at the end through signedOf. Results that do not fit raise an error instead of wrapping. Powers
 * are built from rounded products, and roots are found by searching with those powers.
 */
#include "domain/interest/InterestNumber.h"

#include "engine/Error.h"

#include <array>

namespace gk::domain {

namespace {

using u128 = UInt128;
using i128 = Int128;

constexpr std::uint64_t TenTo18 = 1000000000000000000ULL;
constexpr i128 Max = (~u128(0)) >> 1;

[[noreturn]] void overflow()
{
    throw engine::EngineError(QStringLiteral("Znesek obresti je prevelik za izračun."));
}

// Negating the lowest value directly would overflow, as its positive counterpart does not fit;
// adding 1 before the negation and again after it avoids that.
u128 magnitude(i128 v)
{
    return v < 0 ? u128(-(v + 1)) + 1 : u128(v);
}

i128 signedOf(u128 m, bool negative)
{
    if (m > u128(Max))
        overflow();
    return negative ? -i128(m) : i128(m);
}

// Divides the unsigned value by d, rounding half away from zero (on magnitudes).
u128 roundedDiv(u128 value, u128 d)
{
    const u128 q = value / d;
    const u128 r = value % d;
    // Asks whether 2r >= d without doubling r, which could overflow. For 7 / 2 the remainder 1
    // equals 2 - 1, so 3 becomes 4; for 5 / 4 it is below 3, so 1 stays.
    return r >= d - r ? q + 1 : q;
}

// `n` may be at most 18, since 10^19 no longer fits in 64 bits.
std::int64_t powerOfTen(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

InterestNumber InterestNumber::fromDecimal(const engine::Decimal& d)
{
    // More decimals than can be held are rounded through ratio(); otherwise the scaling below is
    // exact.
    if (d.scale() > Scale)
        return ratio(d.units(), powerOfTen(d.scale()));
    const i128 factor = powerOfTen(Scale - d.scale());
    return InterestNumber(i128(d.units()) * factor);
}

InterestNumber InterestNumber::ratio(std::int64_t numerator, std::int64_t denominator)
{
    if (denominator == 0)
        throw engine::EngineError(QStringLiteral("Deljenje z nič pri izračunu obresti."));
    const bool negative = (numerator < 0) != (denominator < 0);
    // Cannot overflow: at most 2^63 times 10^18, about 9.2e36, against 3.4e38 for the unsigned
    // type.
    const u128 n = magnitude(numerator) * TenTo18;
    return InterestNumber(signedOf(roundedDiv(n, magnitude(denominator)), negative));
}

engine::Decimal InterestNumber::toDecimal(int scale) const
{
    const u128 d = u128(powerOfTen(Scale - scale));
    const u128 m = roundedDiv(magnitude(m_units), d);
    if (m > u128(INT64_MAX))
        overflow();
    const auto units = static_cast<std::int64_t>(m);
    return engine::Decimal(m_units < 0 ? -units : units, scale);
}

InterestNumber InterestNumber::operator+(const InterestNumber& o) const
{
    // Signed overflow is undefined in C++, so the builtin detects it instead of a comparison
    // afterwards.
    i128 r;
    if (__builtin_add_overflow(m_units, o.m_units, &r))
        overflow();
    return InterestNumber(r);
}

InterestNumber InterestNumber::operator-(const InterestNumber& o) const
{
    i128 r;
    if (__builtin_sub_overflow(m_units, o.m_units, &r))
        overflow();
    return InterestNumber(r);
}

InterestNumber InterestNumber::operator-() const
{
    return InterestNumber() - *this;
}

InterestNumber InterestNumber::operator*(const InterestNumber& o) const
{
    // Both factors carry 18 decimals, so the raw product carries 36 and has to be divided by
    // 10^18. It can outgrow 128 bits before that division, hence the limbs.
    const bool negative = (m_units < 0) != (o.m_units < 0);
    const u128 a = magnitude(m_units);
    const u128 b = magnitude(o.m_units);
    const u128 mask = ~std::uint64_t(0);
    const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    // The 256-bit product in four 64-bit limbs, least significant first.
    std::array<std::uint64_t, 4> limb{};
    const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    limb[0] = std::uint64_t(p00);
    // Three terms below 2^64 fit easily; what exceeds the limb is carried into `high`.
    u128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    limb[1] = std::uint64_t(mid);
    u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + p11;
    limb[2] = std::uint64_t(high);
    limb[3] = std::uint64_t(high >> 64);
    // Long division by 10^18, one limb at a time from the top.
    u128 rem = 0;
    std::array<std::uint64_t, 4> q{};
    for (int i = 3; i >= 0; --i) {
        // The remainder is below 10^18, so the shifted value fits in 128 bits and its quotient
        // fits in one limb.
        const u128 cur = (rem << 64) | limb[std::size_t(i)];
        q[std::size_t(i)] = std::uint64_t(cur / TenTo18);
        rem = cur % TenTo18;
    }
    if (q[3] != 0 || q[2] != 0)
        overflow();
    u128 m = (u128(q[1]) << 64) | q[0];
    if (rem >= TenTo18 - rem)
        ++m;
    return InterestNumber(signedOf(m, negative));
}

InterestNumber InterestNumber::dividedBy(std::int64_t divisor) const
{
    if (divisor == 0)
        throw engine::EngineError(QStringLiteral("Deljenje z nič pri izračunu obresti."));
    const bool negative = (m_units < 0) != (divisor < 0);
    return InterestNumber(signedOf(roundedDiv(magnitude(m_units), magnitude(divisor)), negative));
}

// Squares and multiplies along the exponent's bits: 13 is 8 + 4 + 1, so the result collects the
// base to the 1st, 4th and 8th. An exponent of zero gives one.
InterestNumber InterestNumber::power(std::int64_t exponent) const
{
    InterestNumber result = one();
    InterestNumber base = *this;
    for (std::int64_t e = exponent; e > 0; e >>= 1) {
        if (e & 1)
            result = result * base;
        // Skipped on the last bit, where the square would go unused but could still overflow.
        if (e > 1)
            base = base * base;
    }
    return result;
}

bool InterestNumber::powerExceeds(std::int64_t degree, const InterestNumber& limit) const
{
    // For a base of at least 1 every partial product is at most the full power, so the
    // first one past the limit settles it before anything could overflow.
    InterestNumber result = one();
    InterestNumber base = *this;
    for (std::int64_t e = degree; e > 0; e >>= 1) {
        if (e & 1) {
            result = result * base;
            if (result > limit)
                return true;
        }
        // The highest bit is still to come, so this square or a larger one will enter the result.
        // For 2 to the 10th against 50, the bases 4, 16 and 256 settle it before the final
        // product.
        if (e > 1) {
            base = base * base;
            if (base > limit)
                return true;
        }
    }
    return false;
}

InterestNumber InterestNumber::root(std::int64_t degree) const
{
    if (m_units <= 0 || degree <= 0)
        throw engine::EngineError(QStringLiteral("Obrestne mere ni mogoče preračunati na dan."));
    if (degree == 1)
        return *this;
    // Bisection on [1, x] or [x, 1]: slow to converge but needs only products, and every
    // step halves the interval of a number that is known to lie inside.
    const InterestNumber unit = one();
    InterestNumber lo = *this < unit ? *this : unit;
    InterestNumber hi = *this < unit ? unit : *this;
    // Holds throughout: the power of `lo` does not exceed the value. For 1.0825 the interval
    // starts at 8.25e16 units and closes in about 57 halvings; for exactly 1 both ends meet at
    // once.
    while (hi.m_units - lo.m_units > 1) {
        const InterestNumber mid(lo.m_units + (hi.m_units - lo.m_units) / 2);
        // From 1 upwards a high power may overflow, so the comparison that stops early is used;
        // below 1 powers only shrink.
        const bool above = mid >= unit ? mid.powerExceeds(degree, *this) : mid.power(degree) > *this;
        (above ? hi : lo) = mid;
    }
    // Within the last decimal of the true root, from below.
    return lo;
}

} // namespace gk::domain
