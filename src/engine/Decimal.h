#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>

namespace gk::engine {

// An exact number: an integer count of 10^-scale units. Amounts are Decimal(units, 2).
class Decimal {
public:
    static constexpr int MaxScale = 9;

    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t units, int scale) : m_units(units), m_scale(scale) {}
    static Decimal fromInteger(std::int64_t value) { return Decimal(value, 0); }
    // Accepts an optional sign, digits, and one '.' or ',' as the decimal mark; digits beyond
    // `scale` are rounded half away from zero. Returns false in *ok on anything else.
    static Decimal parse(QStringView text, int scale, bool* ok = nullptr);

    std::int64_t units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // Rounds half away from zero when the scale shrinks; throws EngineError on overflow.
    Decimal rescaled(int scale) const;
    // Number of digits left of the decimal mark (0 for values below 1).
    int integerDigits() const;
    QString toString() const;
    double toDouble() const;

    Decimal operator-() const;
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    std::strong_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return (*this <=> other) == 0; }

private:
    std::int64_t m_units = 0;
    int m_scale = 0;
};

} // namespace gk::engine
