/*
 * Feeds small sets of lines and rate tables to invoiceInterest and generalInterest and compares
 * the resulting rows in order. The time up to the calculation date is cut into pieces where the
 * rate changes and, for invoices, where another line alters the balance; each piece gives one row.
 * Interest joins the base of the next piece unrounded, and rounding happens in the stored values.
 * An unusable rate table gives a refusal without rows, while growth too large to carry throws. The
 * roots, powers and rounding of InterestNumber are tested by themselves.
 */
#include "domain/common/DisplayFormat.h"
#include "domain/interest/InterestCalc.h"
#include "domain/interest/InterestNumber.h"
#include "engine/Error.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace gk;
using domain::InterestMethod;
using domain::InterestScope;
using domain::InvoiceLine;
using domain::GeneralLine;
using domain::RateRow;
using domain::RateTable;
using engine::Decimal;

namespace {

const QDate March1(2024, 3, 1);
const QDate March31(2024, 3, 31);

Decimal amount(const char* text)
{
    return Decimal::parse(QString::fromLatin1(text), 2);
}

// Rates are percentages with three decimals, where amounts have two.
Decimal rate(const char* text)
{
    return Decimal::parse(QString::fromLatin1(text), 3);
}

// vrsta is the number of days the rate is meant for: 365 makes it yearly and 1 daily, while 0
// leaves it without a period and gets it refused.
RateRow rateRow(QDate from, const char* realna, const char* revalo = "0", int vrsta = 365)
{
    return {from, rate(realna), rate(revalo), vrsta};
}

const RateTable OneRate({rateRow(QDate(2024, 1, 1), "12", "6")});
// On March 16 the first rate falls from 12 to 10, which cuts the time from March 1 to March 31
// into two pieces of 15 days.
const RateTable RateChange({rateRow(QDate(2024, 1, 1), "12", "6"), rateRow(QDate(2024, 3, 16), "10", "6")});

// The document number is 100 + zap, so zap 1 gives 101 and the two numbers cannot be mistaken for
// each other.
InvoiceLine debit(QDate valuta, const char* amt, std::int64_t zap = 1, bool closed = false)
{
    return {zap, Decimal(100 + zap, 0), valuta, amount(amt), Decimal(0, 2), closed};
}

InvoiceLine credit(QDate valuta, const char* amt, std::int64_t zap)
{
    return {zap, Decimal(100 + zap, 0), valuta, Decimal(0, 2), amount(amt), false};
}

// What one OBRESTI row must hold; an empty text is not checked.
struct Expect {
    std::int64_t days;
    // For invoices this is the balance that bears the interest, and ra is the amount of the line
    // that opened the piece, or 0 after a mere rate change. For general interest it is the
    // interest of both rates together, and ra is the amount of the line.
    const char* znesek;
    const char* rea;
    const char* rev;
    const char* ra;
    // A date left out stays invalid, and the test then skips it.
    QDate datumDok{};
    QDate datumVal{};
    QDate datumObr{};
};

struct Case {
    const char* name;
    bool general; // general interest, else interest on invoices
    RateTable rates;
    QList<InvoiceLine> invoiceLines;
    QList<GeneralLine> generalLines;
    InterestMethod method;
    // Used for invoices alone; the general cases pass {} for it.
    InterestScope scope;
    QList<Expect> rows;
};

// GoogleTest finds this overload by argument lookup, so it must stay in the namespace of Case.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class InterestCases : public testing::TestWithParam<Case> {};

// The third field is an invalid date, and the general cases accordingly leave datumDok unchecked.
GeneralLine general(QDate valuta, const char* amt, std::int64_t zap = 1)
{
    return {zap, QStringLiteral("P1"), QDate(), valuta, amount(amt)};
}

} // namespace

TEST_P(InterestCases, RowsAsStored)
{
    const Case& c = GetParam();
    const domain::InterestResult r =
        c.general ? domain::generalInterest(c.generalLines, c.rates, March31, c.method)
                  : domain::invoiceInterest(QStringLiteral("P1"), c.invoiceLines, c.rates, March31, c.method, c.scope);
    // The text is read only when the assertion fails, which is just when a refusal exists to be
    // dereferenced.
    ASSERT_FALSE(r.refusal.has_value()) << r.refusal->text.toStdString();
    // Must stop the test on a difference, because the loop indexes both lists by the same number.
    ASSERT_EQ(r.rows.size(), c.rows.size());
    for (int i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE(i);
        const Expect& e = c.rows[i];
        const domain::ObrestiRow& row = r.rows[i];
        EXPECT_EQ(row.stevdni, e.days);
        EXPECT_EQ(row.znesek, amount(e.znesek));
        EXPECT_EQ(row.znesRea, amount(e.rea));
        EXPECT_EQ(row.znesRev, amount(e.rev));
        EXPECT_EQ(row.znesekRa, amount(e.ra));
        if (e.datumDok.isValid()) {
            EXPECT_EQ(row.datumDok, e.datumDok);
        }
        if (e.datumVal.isValid()) {
            EXPECT_EQ(row.datumVal, e.datumVal);
        }
        if (e.datumObr.isValid()) {
            EXPECT_EQ(row.datumObr, e.datumObr);
        }
        EXPECT_EQ(row.datumIzr, March31);
    }
}

// On 500 at 12 % for 30 days, Navadni gives 500 * 0.12 * 30 / 365 = 4.93, Relativna compounds
// daily, (1 + 0.12 / 365)^30, for 4.96, and Konformna takes 1.12^(30 / 365) for 4.68. The second
// rate, 6, plays no part for invoices, so rev is 0. Some cases list their lines out of order on
// purpose: they must be taken by value date, then by zap. In the credit case the second balance is
// 500 + 1.64 - 200 = 301.64.
INSTANTIATE_TEST_SUITE_P(
    Invoices, InterestCases,
    testing::Values(
        Case{"ordinary", false, OneRate, {debit(March1, "500")}, {}, InterestMethod::Navadni, InterestScope::OpenItems,
             {{30, "500", "4.93", "0", "500", March1, March31, QDate(2024, 1, 1)}}},
        Case{"relative", false, OneRate, {debit(March1, "500")}, {}, InterestMethod::Relativna,
             InterestScope::OpenItems, {{30, "500", "4.96", "0", "500"}}},
        Case{"conformal", false, OneRate, {debit(March1, "500")}, {}, InterestMethod::Konformna,
             InterestScope::OpenItems, {{30, "500", "4.68", "0", "500"}}},
        Case{"rate_change_cuts_the_line", false, RateChange, {debit(March1, "500")}, {}, InterestMethod::Navadni,
             InterestScope::OpenItems,
             {{15, "500", "2.47", "0", "500", March1, QDate(2024, 3, 16), QDate(2024, 1, 1)},
              {15, "502.47", "2.06", "0", "0", QDate(2024, 3, 16), March31, QDate(2024, 3, 16)}}},
        Case{"credit_lowers_the_balance", false, OneRate,
             {credit(QDate(2024, 3, 11), "200", 2), debit(March1, "500", 1)}, {}, InterestMethod::Navadni,
             InterestScope::OpenItems,
             {{10, "500", "1.64", "0", "500", March1, QDate(2024, 3, 11)},
              {20, "301.64", "1.98", "0", "-200", QDate(2024, 3, 11), March31}}},
        Case{"on_or_after_the_calculation_date_not_selected", false, OneRate,
             {debit(March31, "500", 1), debit(QDate(2024, 4, 2), "300", 2)}, {}, InterestMethod::Navadni,
             InterestScope::AllItems, {}},
        Case{"starting_on_a_rate_change_day", false, RateChange, {debit(QDate(2024, 3, 16), "500")}, {},
             InterestMethod::Navadni, InterestScope::OpenItems,
             {{15, "500", "2.05", "0", "500", QDate(2024, 3, 16), March31, QDate(2024, 3, 16)}}},
        Case{"closed_lines_ignored_for_open_items", false, OneRate,
             {debit(QDate(2024, 2, 1), "1000", 1, true), debit(March1, "500", 2)}, {}, InterestMethod::Navadni,
             InterestScope::OpenItems, {{30, "500", "4.93", "0", "500"}}},
        Case{"closed_lines_count_for_all_items", false, OneRate,
             {debit(QDate(2024, 2, 1), "1000", 1, true), credit(March1, "1000", 2)}, {}, InterestMethod::Navadni,
             InterestScope::AllItems,
             // 29 days on 1000 (9.53), then 30 days on the interest alone: 9.53 at 12 % is 0.09.
             {{29, "1000", "9.53", "0", "1000"}, {30, "9.53", "0.09", "0", "-1000"}}},
        Case{"same_value_date_gives_a_day_less_piece", false, OneRate,
             {debit(March1, "300", 2), debit(March1, "200", 1)}, {}, InterestMethod::Navadni,
             InterestScope::OpenItems,
             {{0, "200", "0", "0", "200", March1, March1}, {30, "500", "4.93", "0", "300", March1, March31}}},
        Case{"negative_balance_negative_interest", false, OneRate, {credit(March1, "500", 1)}, {},
             InterestMethod::Navadni, InterestScope::OpenItems, {{30, "-500", "-4.93", "0", "-500"}}}));

INSTANTIATE_TEST_SUITE_P(
    General, InterestCases,
    testing::Values(
        Case{"ordinary", true, OneRate, {}, {general(March1, "500")}, InterestMethod::Navadni, {},
             {{30, "7.42", "4.93", "2.49", "500", QDate(), March1, QDate(2024, 1, 1)}}},
        Case{"conformal", true, OneRate, {}, {general(March1, "500")}, InterestMethod::Konformna, {},
             {{30, "7.17", "4.68", "2.49", "500"}}},
        Case{"rate_change_bears_the_whole_interest", true, RateChange, {}, {general(March1, "500")},
             InterestMethod::Navadni, {},
             {{15, "3.70", "2.47", "1.24", "500", QDate(), March1, QDate(2024, 1, 1)},
              {15, "3.32", "2.07", "1.25", "500", QDate(), March1, QDate(2024, 3, 16)}}},
        Case{"lines_are_independent", true, OneRate, {},
             {general(March1, "500", 1), general(March1, "500", 2)}, InterestMethod::Navadni, {},
             {{30, "7.42", "4.93", "2.49", "500"}, {30, "7.42", "4.93", "2.49", "500"}}},
        Case{"on_or_after_the_calculation_date_no_row", true, OneRate, {},
             {general(March31, "500", 1), general(QDate(2024, 4, 5), "500", 2)}, InterestMethod::Navadni, {}, {}},
        Case{"negative_amount_negative_interest", true, OneRate, {}, {general(March1, "-500")},
             InterestMethod::Navadni, {}, {{30, "-7.42", "-4.93", "-2.49", "-500"}}}));

TEST(InterestCalc, NoRatesRefusedWithoutRows)
{
    // The loop variable hides the helper of the same name, hence ::general in the call below.
    for (bool general : {false, true}) {
        const domain::InterestResult r =
            general ? domain::generalInterest({::general(March1, "500")}, RateTable(), March31, InterestMethod::Navadni)
                    : domain::invoiceInterest(QStringLiteral("P1"), {debit(March1, "500")}, RateTable(), March31,
                                              InterestMethod::Navadni, InterestScope::AllItems);
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_EQ(r.refusal->text, QStringLiteral("Šifrant obrestnih mer je prazen, zato obresti ni mogoče izračunati."));
        EXPECT_TRUE(r.rows.isEmpty());
    }
}

TEST(InterestCalc, RateWithoutPeriodRefusedWithoutRows)
{
    // The first piece is fine; the second one reaches the row without a rate period.
    const RateTable rates({rateRow(QDate(2024, 1, 1), "12", "6"), rateRow(QDate(2024, 3, 16), "10", "6", 0)});
    for (InterestMethod m : {InterestMethod::Navadni, InterestMethod::Relativna, InterestMethod::Konformna}) {
        const domain::InterestResult inv = domain::invoiceInterest(QStringLiteral("P1"), {debit(March1, "500")}, rates,
                                                                   March31, m, InterestScope::AllItems);
        ASSERT_TRUE(inv.refusal.has_value());
        // The message must name the day from which the row without a period applies, written as
        // formatDate writes it.
        EXPECT_TRUE(inv.refusal->text.contains(domain::formatDate(QDate(2024, 3, 16)))) << inv.refusal->text.toStdString();
        // The piece before March 16 could be charged, yet its row must not come back: a refusal
        // leaves no partial result.
        EXPECT_TRUE(inv.rows.isEmpty());
        const domain::InterestResult gen = domain::generalInterest({general(March1, "500")}, rates, March31, m);
        ASSERT_TRUE(gen.refusal.has_value());
        EXPECT_TRUE(gen.rows.isEmpty());
    }
}

TEST(InterestCalc, GeneralLineWithoutValueDateNamedNotCharged)
{
    const domain::InterestResult r = domain::generalInterest(
        {general(QDate(), "500", 1), general(March1, "500", 2)}, OneRate, March31, InterestMethod::Navadni);
    ASSERT_FALSE(r.refusal.has_value());
    // A missing value date is not a refusal. The line is reported by its number and the others are
    // still charged.
    EXPECT_EQ(r.withoutValueDate, QList<std::int64_t>{1});
    ASSERT_EQ(r.rows.size(), 1);
    // The helper gives a general line no numeric document number, so the 2 here is its line
    // number.
    EXPECT_EQ(r.rows[0].sifDok, Decimal(2, 0));
}

TEST(InterestCalc, PiecesCarryFullPrecision)
{
    // A rate row every day cuts the month into thirty pieces of one day. Each piece's
    // interest (about 0.164) is added to the balance unrounded: rounded to cents it would
    // leave the balance of the last piece at 504.64 instead of 500 * (1 + 0.12/365)^29.
    QList<RateRow> daily;
    // The 31 rows begin on March 1 to March 31. The last one opens no piece, because the
    // calculation ends that day, so thirty remain.
    for (int d = 0; d < 31; ++d)
        daily.append(rateRow(QDate(2024, 3, 1).addDays(d), "12", "0"));
    const domain::InterestResult r = domain::invoiceInterest(QStringLiteral("P1"), {debit(March1, "500")},
                                                             RateTable(daily), March31, InterestMethod::Navadni,
                                                             InterestScope::AllItems);
    ASSERT_EQ(r.rows.size(), 30);
    // This is the balance at the start of the last piece, after 29 days of interest; the thirtieth
    // day is not in it yet.
    EXPECT_EQ(r.rows.last().znesek, amount("504.79"));
    EXPECT_EQ(r.rows.last().datumDok, QDate(2024, 3, 30));
}

TEST(InterestNumber, RootAndPowerAgree)
{
    using domain::InterestNumber;
    const InterestNumber x = InterestNumber::ratio(112, 100);
    // The daily factor which, multiplied by itself 365 times, gives 1.12; conformal interest rests
    // on such a factor.
    const InterestNumber d = x.root(365);
    // d^365 is 1.12 to within the rounding of 365 products.
    const InterestNumber back = d.power(365);
    EXPECT_EQ(back.toDecimal(12), Decimal::parse(u"1.12", 12));
    EXPECT_EQ(InterestNumber::ratio(1, 2).root(1).toDecimal(2), amount("0.50"));
    EXPECT_EQ(InterestNumber::ratio(1, 4).root(2).toDecimal(9), Decimal::parse(u"0.5", 9));
}

TEST(InterestNumber, StoredValuesRoundHalfAwayFromZero)
{
    using domain::InterestNumber;
    EXPECT_EQ(InterestNumber::ratio(1005, 1000).toDecimal(2), amount("1.01"));
    EXPECT_EQ(InterestNumber::ratio(-1005, 1000).toDecimal(2), amount("-1.01"));
    // Rounding must be done in one step: 1.0049999 taken first to three decimals would become
    // 1.005 and then 1.01.
    EXPECT_EQ(InterestNumber::ratio(10049999, 10000000).toDecimal(2), amount("1.00"));
    // The product has to keep the half exactly, so that -2.5 still goes to -3 after a
    // multiplication.
    EXPECT_EQ((InterestNumber::fromDecimal(amount("-2.5")) * InterestNumber::ratio(1, 1)).toDecimal(0),
              Decimal(-3, 0));
}

TEST(InterestCalc, GrowthBeyondWhatCanBeCarriedIsRefusedNotWrapped)
{
    // 999999.999 % a day for a year: far past any amount the ledger holds.
    const RateTable absurd({rateRow(QDate(2024, 1, 1), "999999.999", "0", 1)});
    EXPECT_THROW(domain::invoiceInterest(QStringLiteral("P1"), {debit(QDate(2024, 1, 1), "500")}, absurd,
                                         QDate(2025, 1, 1), InterestMethod::Relativna, InterestScope::AllItems),
                 engine::EngineError);
}
