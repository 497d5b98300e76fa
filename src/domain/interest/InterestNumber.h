#pragma once

#include "engine/Decimal.h"

#include <cstdint>

namespace gk::domain {

// GCC's 128-bit integers; __extension__ keeps -Wpedantic quiet about them.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// A signed fixed-point number with eighteen decimals, carried through an interest calculation
// from piece to piece so that only the stored values are rounded. The mantissa is 128 bits
// wide (amounts up to about 10^20); products are formed in 256 bits before they are scaled
// back. Overflow throws EngineError rather than wrapping.
class InterestNumber {
public:
    static constexpr int Scale = 18;

    InterestNumber() = default;
    static InterestNumber fromDecimal(const engine::Decimal& d);
    static InterestNumber fromInteger(std::int64_t v) { return ratio(v, 1); }
    // numerator / denominator, rounded half away from zero in the last decimal.
    static InterestNumber ratio(std::int64_t numerator, std::int64_t denominator);
    static InterestNumber one() { return fromInteger(1); }

    // Rounded half away from zero to `scale` decimals (2 for amounts).
    engine::Decimal toDecimal(int scale) const;

    InterestNumber operator+(const InterestNumber& o) const;
    InterestNumber operator-(const InterestNumber& o) const;
    InterestNumber operator-() const;
    InterestNumber& operator+=(const InterestNumber& o) { return *this = *this + o; }
    InterestNumber operator*(const InterestNumber& o) const;
    // Divided by a whole number, rounded half away from zero in the last decimal.
    InterestNumber dividedBy(std::int64_t divisor) const;
    // This number to a whole non-negative power.
    InterestNumber power(std::int64_t exponent) const;
    // The positive number whose `degree`-th power is this positive number, to the last decimal.
    InterestNumber root(std::int64_t degree) const;

    bool isNegative() const { return m_units < 0; }
    bool isPositive() const { return m_units > 0; }
    auto operator<=>(const InterestNumber& o) const = default;

private:
    explicit InterestNumber(Int128 units) : m_units(units) {}
    // Whether this^degree exceeds `limit`, for this >= 1, without forming a power past it.
    bool powerExceeds(std::int64_t degree, const InterestNumber& limit) const;

    Int128 m_units = 0;
};

} // namespace gk::domain
