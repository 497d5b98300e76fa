/*
 * Checks an account's turnover: its debit, credit and balance, the split by period, and the
 * running balance. Each test gets a newly created demo installation and adds lines of its own to
 * this year's ledger. The figures can be read from the lines themselves or from the kept turnover;
 * the latter must be rebuilt after lines are added here, because they are appended directly to the
 * table. The query's plan is checked as well as its results.
 */
#include "../engine/TestServer.h"
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "domain/ledger/AccountReview.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include "domain/posting/AccountTurnover.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

using namespace gk;
using engine::Decimal;

namespace {

// Amounts are given in whole cents, so 751000 is 7510.00.
Decimal cents(std::int64_t c)
{
    return Decimal(c, 2);
}

// The demo company's ledger, with a few lines of its own.
struct AccountReview : ::testing::Test {
    // Declared before the workspace, so that the workspace is destroyed first, while the directory
    // with its files still exists.
    QTemporaryDir dir;
    engine::Workspace ws{"test"};

    void SetUp() override
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        // The ledger's directory is named after the current year.
        const QString ledger = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        ws.attach(schema::databaseFile(ledger, schema::Database::Gk), "GK");
    }
    void line(const QString& account, std::int64_t debit, std::int64_t credit, const QString& period)
    {
        engine::Cursor lines(ws, "GK", "PROMGK");
        // The line number is one past the record count, so lines added one after another get
        // different numbers.
        domain::appendRecord(lines, {{"zap_st", engine::Value::integer(lines.recordCount() + 1)},
                                     {"sif_nal", "90"},
                                     {"sif_kon", account},
                                     {"debet", cents(debit)},
                                     {"kredit", cents(credit)},
                                     {"sif_ob", period}});
    }
};

} // namespace

TEST_F(AccountReview, TotalsPeriodsAndTheUnsignedBalance)
{
    line("110", 5000, 0, "02");   // begins 1100's code, and is another account
    line("11000", 0, 7000, "02"); // 1100's code begins it
    line("1100", 1000, 0, "12");
    line("1100", 99999, 0, "12");
    {
        engine::Cursor lines(ws, "GK", "PROMGK");
        // Moves to the line of 99999 just added, as deleteRow acts on the current record. Without
        // the assertion a failed move could mark some other line.
        ASSERT_TRUE(lines.gotoRecord(lines.recordCount()));
        lines.deleteRow(); // marked deleted: counted nowhere
    }
    // The balance is the difference without its sign: 1000 has only a credit of 15000 and still
    // shows 15000. For 1100 the demo's debit of 750000 and the 1000 added in period 12 make
    // 751000, less 120000 gives 631000. An account without lines, or an empty code, gives zeros
    // and no periods.
    struct Case {
        const char* account;
        std::int64_t debit, credit, balance;
        QStringList periods;
    } cases[] = {
        {"1100", 751000, 120000, 631000, {"01", "02", "12"}},
        {"1000", 0, 15000, 15000, {"02"}},
        {"4100", 15000, 0, 15000, {"02"}},
        {"2200", 120000, 120000, 0, {"01", "02"}},
        {"110", 5000, 0, 5000, {"02"}},
        {"1300", 0, 0, 0, {}},
        {"", 0, 0, 0, {}},
    };
    // The kept turnover as Sumiranje builds it from these lines: both ways read alike.
    ws.atomically([&] {
        ws.ensureWriting();
        domain::rebuildAccountTurnover(ws);
        return true;
    });
    for (const bool kept : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + (kept ? ", kept" : ", lines"));
        const domain::AccountTurnover t = domain::accountTurnover(ws, c.account, kept);
        EXPECT_EQ(t.debit, cents(c.debit));
        EXPECT_EQ(t.credit, cents(c.credit));
        EXPECT_EQ(t.balance(), cents(c.balance));
        QStringList periods;
        // The periods are added up again: together they must give the account's totals, so no line
        // is lost or counted twice in the split.
        Decimal debit(0, 2), credit(0, 2);
        for (const domain::PeriodTurnover& p : t.periods) {
            periods << p.period;
            debit += p.debit;
            credit += p.credit;
        }
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(debit, t.debit);
        EXPECT_EQ(credit, t.credit);
    }
}

TEST_F(AccountReview, RunningBalanceAfterEachPeriod)
{
    line("1100", 0, 800000, "03");
    const domain::AccountTurnover t = domain::accountTurnover(ws, "1100", false);
    // The running balance keeps its sign, unlike balance(). From 7500.00 in period 01, the credit
    // of 1200.00 in 02 leaves 6300.00, and the 8000.00 added in 03 leaves -1700.00, which
    // balance() gives as 1700.00.
    EXPECT_EQ(t.runningBalance(), (QList<Decimal>{cents(750000), cents(630000), cents(-170000)}));
    EXPECT_EQ(t.balance(), cents(170000));
}

// The account's rows are found through an index, never by a scan of the table: the kept
// turnover's key, or the lines' promet tag (led by the account, holding what is summed).
TEST_F(AccountReview, TheQueryGoesThroughTheAccountIndex)
{
    for (const auto& [kept, index] : QList<std::pair<bool, QString>>{{true, "PROMKON$kljuc"}, {false, "PROMGK$promet"}}) {
        const engine::QueryPlan plan =
            ws.connection().queryPlan(domain::accountTurnoverSql(ws, kept), {engine::Value("1100      ")});
        EXPECT_TRUE(plan.searches(index)) << plan.text.toStdString();
        EXPECT_FALSE(plan.scans()) << plan.text.toStdString();
    }
}
