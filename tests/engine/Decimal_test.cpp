/*
 * Checks the fixed-point Decimal, a 64-bit whole number with a scale, so that Decimal(150, 2) is
 * 1.50. The tests cover parsing, exact sums, refusal of results that don't fit, and comparison of
 * values with different scales.
 */
#include "engine/Decimal.h"
#include "engine/Error.h"
#include "QtPrint.h"

#include <gtest/gtest.h>

using gk::engine::Decimal;

TEST(Decimal, ParsesAndRounds)
{
    struct Case {
        const char* text;
        int scale;
        bool ok;
        const char* shown;
    } cases[] = {
        {"1234.56", 2, true, "1234.56"}, {"1234,5", 2, true, "1234.50"}, {"-0.005", 2, true, "-0.01"},
        {"0.004", 2, true, "0.00"},      {"+7", 2, true, "7.00"},       {"", 2, false, ""},
        {"1.2.3", 2, false, ""},         {"12a", 2, false, ""},         {"0.125", 2, true, "0.13"},
        // N(19,2) is held in 64 bits: far beyond any amount, and refused past the limit.
        {"92233720368547758.07", 2, true, "92233720368547758.07"}, {"92233720368547758.08", 2, false, ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Decimal d = Decimal::parse(QString::fromUtf8(c.text), c.scale, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.toString(), QString::fromUtf8(c.shown)) << c.text;
        }
    }
}

TEST(Decimal, SumsOfCentsAreExact)
{
    // 0.10 added a million times is exactly 100000.00, where binary floating point drifts.
    Decimal total(0, 2);
    const Decimal tenCents(10, 2);
    for (int i = 0; i < 1000000; ++i)
        total += tenCents;
    EXPECT_EQ(total.toString(), QStringLiteral("100000.00"));
    // Mixed scales meet at the finer one: 3 becomes 300 hundredths, and 150 + 300 is 450.
    EXPECT_EQ(Decimal(150, 2) + Decimal(3, 0), Decimal(450, 2));
    EXPECT_TRUE(Decimal(100, 2) == Decimal(1, 0));
    EXPECT_LT(Decimal(-1, 2), Decimal(0, 0));
}

TEST(Decimal, OverflowIsRefused)
{
    const Decimal big(INT64_MAX - 1, 0);
    EXPECT_THROW(big + Decimal(5, 0), gk::engine::EngineError);
    // Two more decimals mean multiplying by 100, about ten times what 64 bits hold.
    EXPECT_THROW(Decimal(INT64_MAX / 10, 0).rescaled(2), gk::engine::EngineError);
}

TEST(Decimal, ComparesAcrossScalesWithoutOverflow)
{
    // Bringing both sides to scale 2 would overflow, yet a comparison must answer, not throw.
    EXPECT_GT(Decimal(INT64_MAX, 0), Decimal(1, 2));
    EXPECT_LT(Decimal(INT64_MIN, 0), Decimal(-1, 9));
    EXPECT_EQ(Decimal(150, 2), Decimal(1500, 3));
}
