/*
 * Tests the arithmetic and the refusals of the VAT book rules. Amounts are written as whole cents
 * and become decimals with two places. Rules that look at a whole entry receive a function from
 * field name to amount, so the entries here are small tables in memory and no database is opened.
 */
#include "domain/vat/VatBookRules.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QLocale>

using namespace gk;
using engine::Decimal;

namespace {

domain::AmountOf amounts(const QHash<QString, std::int64_t>& cents)
{
    // The table is captured by copy, so the function stays valid after the braces it was built
    // from are gone. A field that is not listed reads as 0.00, which lets a test name just the
    // amounts that matter.
    return [cents](const QString& field) { return Decimal(cents.value(field), 2); };
}

struct VatCase {
    const char* name;
    std::int64_t base;
    domain::VatRate rate;
    std::int64_t vat;
};

class VatOfBase : public testing::TestWithParam<VatCase> {};

} // namespace

TEST_P(VatOfBase, RoundsHalfAwayFromZeroToCents)
{
    EXPECT_EQ(domain::vatOf(Decimal(GetParam().base, 2), GetParam().rate), Decimal(GetParam().vat, 2));
}

// For example, 33.33 at 8.5 % is 2.83305 and gives 2.83. The storno row mirrors reduced_half_up:
// -0.10 gives -0.0085, which must become -0.01 and not 0.00.
INSTANTIATE_TEST_SUITE_P(
    Cases, VatOfBase,
    testing::Values(VatCase{"general", 10000, domain::VatRate::General, 2000},
                    VatCase{"reduced_rounds_down", 3333, domain::VatRate::Reduced, 283},
                    VatCase{"reduced_half_up", 10, domain::VatRate::Reduced, 1},       // 0.0085 -> 0.01
                    VatCase{"reduced_below_half", 5, domain::VatRate::Reduced, 0},     // 0.00425 -> 0.00
                    VatCase{"storno_half_away", -10, domain::VatRate::Reduced, -1},
                    VatCase{"general_cent", 3, domain::VatRate::General, 1}),          // 0.006 -> 0.01
    [](const testing::TestParamInfo<VatCase>& p) { return std::string(p.param.name); });

TEST(VatBookRules, TheDifferenceIsRightAlignedInTenCharacters)
{
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    EXPECT_EQ(domain::differenceText(Decimal(100, 2)), "      1,00");
    EXPECT_EQ(domain::differenceText(Decimal(-123456, 2)), "  -1234,56");
    EXPECT_EQ(domain::differenceText(Decimal(0, 2)), "      0,00");
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow. EXPECT lets the test reach this line even after a failed comparison.
    QLocale::setDefault(QLocale::c());
}

TEST(VatBookRules, ImportAmountsOfEarlierReceivedEntriesStillBalance)
{
    // An entry carrying an import: value 1000 + import VAT 85 (8.5 %) + 200 (20 %).
    const auto a = amounts({{"promet", 128500}, {"promet_uvo", 100000}, {"davek_uv", 8500}, {"promet_u19", 20000}});
    EXPECT_FALSE(domain::checkReceivedBalance(a));
    EXPECT_EQ(domain::receivedTotalTax(a), Decimal(28500, 2));
}

TEST(VatBookRules, FlatRateAndForeignBasesTakeNoPartInTheReceivedBalance)
{
    const auto a = amounts({{"promet", 10400}, {"promet_pa", 10000}, {"davek_pa", 400}});
    const auto refusal = domain::checkReceivedBalance(a);
    ASSERT_TRUE(refusal);
    // The flat-rate tax of 4.00 is taken off the total of 104.00 but its base of 100.00 is not, so
    // 100.00 remains as the difference.
    EXPECT_EQ(refusal->text, "Razlika     100.00");
    EXPECT_EQ(refusal->field, "promet");
}

TEST(VatBookRules, TheImportTotalIsItsThreeTaxes)
{
    const auto a = amounts({{"promet_uvo", 99999}, {"davek_ne", 1000}, {"davek_uv", 850}, {"promet_u19", 2000}});
    // 10.00 + 8.50 + 20.00 = 38.50; the import value of 999.99 is left out.
    EXPECT_EQ(domain::importTotalTax(a), Decimal(3850, 2));
}

TEST(VatBookRules, APeriodOfBlanksIsNoPeriod)
{
    EXPECT_TRUE(domain::checkPeriodGiven("    "));
    EXPECT_EQ(domain::checkPeriodGiven("")->text, "Šifra obdobja je obvezen podatek");
    EXPECT_FALSE(domain::checkPeriodGiven("01  "));
}
