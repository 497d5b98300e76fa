/*
 * Checks how open amounts are sorted into bands by days past the due date, from a single date up
 * to a partner's lines in a ledger. The band cases hold ageBand() to a fixed day, and the sums and
 * signs of domain::Ageing are then tried in memory. AgeingLedger sets up an installation in a
 * temporary folder and writes posting lines into it, so that partnerAgeing() and partnerFigures()
 * can be compared with sums worked out in the test. Amounts are a whole number and a scale:
 * Decimal(12000, 2) is 120.00.
 */
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "domain/openitems/Ageing.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace gk;
using domain::AgeBand;
using engine::Decimal;
using engine::Value;

namespace {

// A fixed day keeps the cases independent of the clock. It lies in a leap year, which the
// three-month case needs.
const QDate Today(2024, 5, 31);

struct BandCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // An invalid QDate() stands for a line without a due date.
    QDate due;
    AgeBand band;
};

class AgeBands : public testing::TestWithParam<BandCase> {};

} // namespace

TEST_P(AgeBands, ByDaysPastTheDueDate)
{
    EXPECT_EQ(domain::ageBand(GetParam().due, Today), GetParam().band);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgeBands,
    testing::Values(BandCase{"no_due_date", QDate(), AgeBand::NotDue},
                    BandCase{"due_next_year", QDate(2025, 1, 1), AgeBand::NotDue},
                    BandCase{"due_today", Today, AgeBand::NotDue},
                    BandCase{"one_day_late", Today.addDays(-1), AgeBand::Days1To30},
                    BandCase{"thirty_days_late", Today.addDays(-30), AgeBand::Days1To30},
                    BandCase{"thirty_one_days_late", Today.addDays(-31), AgeBand::Days31To60},
                    BandCase{"sixty_days_late", Today.addDays(-60), AgeBand::Days31To60},
                    BandCase{"sixty_one_days_late", Today.addDays(-61), AgeBand::Days61To90},
                    BandCase{"ninety_days_late", Today.addDays(-90), AgeBand::Days61To90},
                    BandCase{"ninety_one_days_late", Today.addDays(-91), AgeBand::Over90},
                    BandCase{"years_late", QDate(2019, 2, 28), AgeBand::Over90},
                    // Days count, not months: three months back is 92 days over February 29th.
                    BandCase{"three_months_late", QDate(2024, 2, 29), AgeBand::Over90}),
    [](const testing::TestParamInfo<BandCase>& p) { return std::string(p.param.name); });

TEST(Ageing, ACreditBalanceFacesItsOwnWay)
{
    domain::Ageing a;
    a.add(Today.addDays(-5), Today, Decimal(0, 2), Decimal(12000, 2));  // a supplier's invoice, late
    a.add(Today.addDays(10), Today, Decimal(2000, 2), Decimal(0, 2));   // an advance, not due
    // The total is debit less credit: 20.00 - 120.00 = -100.00.
    EXPECT_EQ(a.total(), Decimal(-10000, 2));
    // With a total below zero the signs turn, so the late invoice reads 120.00 instead of -120.00.
    const domain::Ageing f = a.facingBalance();
    EXPECT_EQ(f.at(AgeBand::Days1To30), Decimal(12000, 2));
    EXPECT_EQ(f.at(AgeBand::NotDue), Decimal(-2000, 2)); // against the balance: stays negative
}

namespace {

struct AgeingLedger {
    // Declared before the workspace, so it is destroyed after it: the files are closed before the
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<engine::Workspace> ws = std::make_unique<engine::Workspace>("ageing");
    AgeingLedger()
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, false, "1.0.0");
        // The ledger's folder is named after the clock's year, not after the fixed Today.
        const QString ledger = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        ws->attach(schema::databaseFile(ledger, schema::Database::Gk), "GK");
    }
    void item(const char* partner, const QDate& due, std::int64_t debit, std::int64_t credit, bool closed = false)
    {
        // The cursor lives for one call, so no cursor is left open when the queries run.
        engine::Cursor c(*ws, "GK", "PROMSA");
        domain::appendRecord(c, {{"sif_pp", partner},
                                 {"datum_val", due},
                                 {"debet", Decimal(debit, 2)},
                                 {"kredit", Decimal(credit, 2)},
                                 {"zaprta", closed}});
    }
};

} // namespace

// The query sums in the same bands as ageBand(), over the partner's open lines only.
TEST(Ageing, APartnersOpenLinesFromTheLedger)
{
    AgeingLedger l;
    domain::Ageing expected;
    // Both edges of each band are here, with a line without a due date and one due later.
    const QDate dues[] = {QDate(),           Today,              Today.addDays(-1),  Today.addDays(-30),
                          Today.addDays(-31), Today.addDays(-60), Today.addDays(-61), Today.addDays(-90),
                          Today.addDays(-91), Today.addDays(40)};
    // Amounts triple from date to date (1.00, 3.00, 9.00 and so on), so a line put in the wrong
    // band changes the sums. A quarter of each is still a whole number of hundredths: 100 / 4 =
    // 25, 300 / 4 = 75.
    std::int64_t amount = 100;
    for (const QDate& due : dues) {
        l.item("7", due, amount, 0);
        l.item("7", due, 0, amount / 4);
        expected.add(due, Today, Decimal(amount, 2), Decimal(amount / 4, 2));
        amount *= 3;
    }
    l.item("7", Today.addDays(-10), 999999, 0, true); // closed
    l.item("77", Today.addDays(-10), 555555, 0);      // another partner, whose code begins the same
    l.item("8", Today.addDays(-10), 333333, 0);
    const domain::Ageing got = domain::partnerAgeing(*l.ws, "7", Today);
    for (int b = 0; b < domain::AgeBandCount; ++b)
        EXPECT_EQ(got.bands[b], expected.bands[b]) << b;
    // A partner without lines gives a zero total, not an error.
    EXPECT_EQ(domain::partnerAgeing(*l.ws, "9", Today).total(), Decimal(0, 2));
}

// The totals follow the lines in view while the ageing stays over every open line: the review
// shows both from one reading of the partner's lines.
TEST(Ageing, PartnerFiguresTotalTheViewAndAgeTheOpenLines)
{
    AgeingLedger l;
    l.item("7", Today.addDays(-10), 10000, 0);        // open, 1-30
    l.item("7", Today.addDays(-45), 0, 2500);         // open, 31-60
    l.item("7", Today.addDays(-10), 70000, 0, true);  // closed
    l.item("8", Today.addDays(-10), 90000, 0);
    struct Case {
        const char* view;
        engine::Condition inView;
        std::int64_t debit, credit;
    };
    // An empty condition takes in both kinds of line: 100.00 + 700.00 = 800.00 debit. The other
    // two give the flag once as a literal and once as a bound value, so both forms of a condition
    // are tried.
    const Case cases[] = {{"all", {}, 80000, 2500},
                          {"open", {"\"zaprta\" = 0", {}}, 10000, 2500},
                          {"closed", {"\"zaprta\" = ?", {engine::Value(true)}}, 70000, 0}};
    for (const Case& c : cases) {
        const domain::PartnerFigures f = domain::partnerFigures(*l.ws, "7", c.inView, Today);
        EXPECT_EQ(f.debit, Decimal(c.debit, 2)) << c.view;
        EXPECT_EQ(f.credit, Decimal(c.credit, 2)) << c.view;
        // These three stay the same for each view: 100.00 and -25.00 by band, 75.00 together,
        // without the closed 700.00.
        EXPECT_EQ(f.ageing.at(AgeBand::Days1To30), Decimal(10000, 2)) << c.view;
        EXPECT_EQ(f.ageing.at(AgeBand::Days31To60), Decimal(-2500, 2)) << c.view;
        EXPECT_EQ(f.ageing.total(), Decimal(7500, 2)) << c.view;
    }
}
