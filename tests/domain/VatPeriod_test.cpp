/*
 * Runs a table of date pairs through checkVatPeriod, comparing both the message and the name of
 * the box it points to. Acceptance is an empty optional.
 */
#include "domain/vat/VatReturn.h"

#include <gtest/gtest.h>

using gk::domain::checkVatPeriod;
using gk::domain::VatPeriod;

namespace {

struct PeriodCase {
    const char* name;
    VatPeriod period;
    const char* text;  // empty: accepted
    const char* field;
};

class VatPeriodCheck : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(VatPeriodCheck, refusesAnEmptyOrReversedPeriodNamingItsBox)
{
    const auto refused = checkVatPeriod(GetParam().period);
    if (!*GetParam().text) {
        // The text after << is evaluated only when the expectation fails, so an empty optional is
        // not read here.
        EXPECT_FALSE(refused.has_value()) << refused->text.toStdString();
        return;
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text.toStdString(), GetParam().text);
    EXPECT_EQ(refused->field.toStdString(), GetParam().field);
}

const QDate Jan1(2026, 1, 1);
const QDate Jan31(2026, 1, 31);

// The first date is checked before the last, so bothEmpty names datum_dok1. Equal dates pass as a
// period of one day, while 31 January to 30 January is already reversed, and the fault is put on
// the last date.
INSTANTIATE_TEST_SUITE_P(
    VatPeriod, VatPeriodCheck,
    ::testing::Values(PeriodCase{"month", {Jan1, Jan31}, "", ""}, PeriodCase{"oneDay", {Jan31, Jan31}, "", ""},
                      PeriodCase{"bothEmpty", {}, "Prvi datum obračuna je obvezen podatek", "datum_dok1"},
                      PeriodCase{"firstEmpty", {QDate(), Jan31}, "Prvi datum obračuna je obvezen podatek", "datum_dok1"},
                      PeriodCase{"lastEmpty", {Jan1, QDate()}, "Zadnji datum obračuna je obvezen podatek", "datum_dok2"},
                      PeriodCase{"reversed", {Jan31, Jan1}, "Zadnji datum obračuna je pred prvim", "datum_dok2"},
                      PeriodCase{"reversedByADay", {Jan31, Jan31.addDays(-1)}, "Zadnji datum obračuna je pred prvim",
                                 "datum_dok2"}),
    [](const ::testing::TestParamInfo<PeriodCase>& c) { return std::string(c.param.name); });

} // namespace
