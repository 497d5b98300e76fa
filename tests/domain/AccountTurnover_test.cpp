#include "KeptTurnover.h"

#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "domain/posting/AccountTurnover.h"
#include "domain/posting/Document.h"
#include "domain/posting/GrossBalance.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace gk;
using engine::Decimal;
using engine::Value;
using test::expectKeptTurnoverMatchesTheLines;

namespace {

Decimal cents(std::int64_t c)
{
    return Decimal(c, 2);
}

// The demo company, and the journal form's buffered cursors over its lines.
struct KeptTurnoverLedger : ::testing::Test {
    QTemporaryDir dir;
    QString gk, sifranti;
    std::unique_ptr<engine::Workspace> ws;
    std::unique_ptr<engine::Cursor> lines, items;

    void SetUp() override
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        gk = schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                  schema::Database::Gk);
        sifranti = schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti);
        ws = workspace();
        lines = buffered("PROMGK");
        items = buffered("PROMSA");
    }
    std::unique_ptr<engine::Workspace> workspace(engine::OpenMode mode = engine::OpenMode::Existing)
    {
        auto w = std::make_unique<engine::Workspace>();
        w->attach(gk, "GK", mode);
        w->attach(sifranti, "SIFRANTI", mode);
        return w;
    }
    std::unique_ptr<engine::Cursor> buffered(const QString& table)
    {
        auto c = std::make_unique<engine::Cursor>(*ws, "GK", table);
        c->setBuffering(engine::Buffering::Table);
        c->setOrder("sif_nal");
        c->setPositionField("zap_st");
        return c;
    }
    void line(const char* document, const char* account, const char* period, const char* costCentre,
              std::int64_t debit, std::int64_t credit)
    {
        const std::int64_t zapSt = domain::nextLineNumber(*lines);
        lines->append();
        lines->setValue("zap_st", Value::integer(zapSt));
        lines->setValue("sif_nal", Value(document));
        lines->setValue("datum_nal", Value(QDate(2026, 3, 5)));
        lines->setValue("sif_kon", Value(account));
        lines->setValue("sif_protikon", Value("9000"));
        lines->setValue("debet", Value(cents(debit)));
        lines->setValue("kredit", Value(cents(credit)));
        lines->setValue("tekst", Value("TEST"));
        lines->setValue("sif_ob", Value(period));
        lines->setValue("sif_sm", Value(costCentre));
    }
    bool store() { return domain::storeDocument(*ws, *items, *lines).ok(); }
    // Moves the lines cursor onto a stored line of the document.
    void onLine(const char* document, const char* account)
    {
        ASSERT_TRUE(lines->seek({Value(engine::fitText(document, 10))}));
        while (lines->text("sif_kon").trimmed() != QLatin1String(account))
            ASSERT_TRUE(lines->next());
    }
    QStringList checkMessages()
    {
        QStringList all;
        domain::checkPostings(*ws, [&](const QString& m) {
            all << m;
            return true;
        });
        return all;
    }
    void execute(const QString& sql) { ws->connection().exec(sql.arg(ws->connection().qualified("GK", "PROMKON"))); }
};

} // namespace

TEST_F(KeptTurnoverLedger, FollowsEverySaveThroughTheStorePath)
{
    expectKeptTurnoverMatchesTheLines(*ws); // the demo's documents

    line("T1", "1000", "03", "01", 10000, 0);
    line("T1", "1000", "03", "02", 5000, 0);
    line("T1", "1000", "04", "01", 0, 2500);
    line("T1", "4000", "03", "01", 0, 12500);
    ASSERT_TRUE(store());
    expectKeptTurnoverMatchesTheLines(*ws);

    // A changed amount counts by its difference, a changed account, period or cost centre
    // moves the line's amounts, a line deleted comes off, a line added in the same save counts.
    onLine("T1", "4000");
    lines->setValue("kredit", Value(cents(12000)));
    onLine("T1", "1000");
    lines->setValue("sif_kon", Value("1100"));
    lines->setValue("sif_sm", Value("03"));
    ASSERT_TRUE(lines->seek({Value(engine::fitText("T1", 10))}));
    ASSERT_TRUE(lines->next());
    lines->deleteRow();
    line("T1", "4100", "04", "", 0, 0);
    ASSERT_TRUE(store());
    expectKeptTurnoverMatchesTheLines(*ws);

    // Every line of an account deleted: no row of it is left in the balance.
    while (lines->seek({Value(engine::fitText("T1", 10))}))
        lines->deleteRow();
    ASSERT_TRUE(store());
    expectKeptTurnoverMatchesTheLines(*ws);
    EXPECT_EQ(checkMessages(), QStringList());
}

TEST_F(KeptTurnoverLedger, UndoneAndRefusedSavesLeaveItAsItWas)
{
    line("U1", "1000", "03", "", 10000, 0);
    line("U1", "9000", "03", "", 0, 10000);
    ASSERT_TRUE(store());
    const test::TurnoverByKey stored = test::keptByKey(ws->connection());

    // Undo: the pending changes dropped, nothing stored.
    onLine("U1", "1000");
    lines->deleteRow();
    line("U1", "1200", "03", "", 300, 0);
    lines->revert();
    items->revert();
    ASSERT_TRUE(store());
    EXPECT_EQ(test::describe(test::keptByKey(ws->connection())), test::describe(stored));

    // Another workstation changed the line meanwhile: the store fails and adds nothing.
    onLine("U1", "1000");
    lines->setValue("debet", Value(cents(20000)));
    {
        auto other = workspace();
        engine::Cursor theirs(*other, "GK", "PROMGK");
        theirs.setOrder("sif_nal");
        ASSERT_TRUE(theirs.seek({Value(engine::fitText("U1", 10))}));
        theirs.setValue("tekst", Value("DRUGJE"));
    }
    EXPECT_FALSE(store());
    EXPECT_EQ(test::describe(test::keptByKey(ws->connection())), test::describe(stored));
    expectKeptTurnoverMatchesTheLines(*ws);
}

TEST_F(KeptTurnoverLedger, MovesWithTheAccountTransfer)
{
    line("P1", "2200", "05", "01", 4000, 0);
    line("P1", "1100", "01", "", 0, 4000);
    ASSERT_TRUE(store());
    domain::transferAccount(*ws, "2200", "2210"); // onto an account with no turnover yet
    expectKeptTurnoverMatchesTheLines(*ws);
    domain::transferAccount(*ws, "2210", "1100"); // onto one that shares a period with it
    expectKeptTurnoverMatchesTheLines(*ws);
    domain::transferAccount(*ws, "1100", "1100"); // onto itself: counted once
    expectKeptTurnoverMatchesTheLines(*ws);
}

TEST_F(KeptTurnoverLedger, CheckNamesTheAccountThatDiffersAndSumiranjeSetsItRight)
{
    execute("UPDATE %1 SET debet = debet + 1 WHERE sif_kon = '1100      '");
    execute("UPDATE %1 SET st_knjizb = 0, debet = 0, kredit = 0 WHERE sif_kon = '4100      '");
    execute("INSERT INTO %1 (sif_kon, sif_ob, sif_sm, debet, kredit, st_knjizb) "
            "VALUES ('7600      ', '12', '  ', 0, 0, 1)");
    EXPECT_EQ(checkMessages(),
              (QStringList{"Promet konta 1100 se ne ujema s knjižbami; popravi ga Sumiranje.",
                           "Promet konta 4100 se ne ujema s knjižbami; popravi ga Sumiranje.",
                           "Promet konta 7600 se ne ujema s knjižbami; popravi ga Sumiranje."}));
    const domain::Turnover totals = domain::recomputeTurnover(*ws);
    expectKeptTurnoverMatchesTheLines(*ws);
    EXPECT_EQ(checkMessages(), QStringList());
    EXPECT_EQ(totals.debit, cents(1245000)); // the overall totals come from the same sums
    EXPECT_EQ(totals.credit, cents(1245000));
}

// ORSUMI and the posting check sum the whole book by account, period and cost centre: read
// from the promet tag alone, in its order, that is one walk of an index; through the sif_kon
// tag it was a look-up of every line and a sort of them all.
TEST_F(KeptTurnoverLedger, TheLinesTurnoverIsReadFromThePrometTagAlone)
{
    engine::Connection& c = ws->connection();
    const QString relation = domain::turnoverRelation(c, false);
    const engine::QueryPlan plan = c.queryPlan(relation.mid(1, relation.size() - 2), {}); // its own parentheses off
    EXPECT_TRUE(plan.reads(QStringLiteral("PROMGK$promet"))) << plan.text.toStdString();
    EXPECT_FALSE(plan.scans()) << plan.text.toStdString();
    EXPECT_FALSE(plan.sorted) << plan.text.toStdString();

    // The mark ends the tag rather than limiting it to the rows not deleted: an index of those
    // rows only would look to SQLite's planner, which keeps no statistics here, like the answer
    // to every "_del = 0", and a cursor's first row in document order would sort the whole book
    // instead of stepping its tag. (A server plans by its statistics, which for a table of a
    // dozen rows rightly favour any index at all.)
    if (c.onServer())
        return;
    const engine::QueryPlan first = c.queryPlan(
        QStringLiteral("SELECT * FROM %1 WHERE \"_del\" = 0 ORDER BY \"sif_nal\", \"_recno\" LIMIT 1")
            .arg(c.qualified("GK", "PROMGK")),
        {});
    EXPECT_TRUE(first.reads(QStringLiteral("PROMGK$sif_nal"))) << first.text.toStdString();
    EXPECT_FALSE(first.sorted) << first.text.toStdString();
}

TEST_F(KeptTurnoverLedger, ALedgerWithoutItGetsItFilledWhenFirstNeeded)
{
    const domain::GrossBalance before = domain::grossBalance(*ws);
    ws->connection().exec(QStringLiteral("DROP TABLE %1").arg(ws->connection().qualified("GK", "PROMKON")));

    // A ledger opened read-only cannot get it: the same figures come from the lines.
    {
        auto readOnly = workspace(engine::OpenMode::ReadOnly);
        const domain::GrossBalance fromLines = domain::grossBalance(*readOnly);
        EXPECT_EQ(fromLines.accounts.size(), before.accounts.size());
        EXPECT_EQ(fromLines.total.debit, before.total.debit);
        EXPECT_FALSE(readOnly->connection().tableExists("GK", "PROMKON"));
    }
    EXPECT_EQ(checkMessages(), QStringList()); // the check changes no data
    EXPECT_FALSE(ws->connection().tableExists("GK", "PROMKON"));

    // The first save makes it from the stored lines, then adds its own lines once.
    line("N1", "1000", "06", "", 700, 0);
    line("N1", "9000", "06", "", 0, 700);
    ASSERT_TRUE(store());
    expectKeptTurnoverMatchesTheLines(*ws);
    EXPECT_EQ(domain::grossBalance(*ws).total.debit, before.total.debit + cents(700));
}

namespace {

// The gross balance summed straight from the lines in the bounds, as a raw GROUP BY does.
struct RawAccount {
    QString synthetic, account;
    qint64 debit, credit;
};

QList<RawAccount> rawGrossBalance(engine::Connection& c, const engine::Condition& bounds)
{
    const QString where = bounds.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(bounds.sql);
    engine::Statement st = c.prepare(
        QStringLiteral("SELECT s.sif_sikon, k.sif_kon, sum(p.debet), sum(p.kredit) FROM (SELECT * FROM %1 WHERE "
                       "_del = 0%2) p JOIN %3 k ON k.sif_kon = p.sif_kon AND k._del = 0 JOIN %4 s ON s.sif_sikon = "
                       "k.sif_skon AND s._del = 0 GROUP BY s.sif_sikon, k.sif_kon ORDER BY s.sif_sikon, k.sif_kon")
            .arg(c.qualified("GK", "PROMGK"), where, c.qualified("SIFRANTI", "KOPL"), c.qualified("GK", "SIKOPL")));
    for (int i = 0; i < bounds.params.size(); ++i)
        st.bindAny(i + 1, bounds.params[i]);
    QList<RawAccount> rows;
    while (st.step())
        rows.append({st.columnText(0).trimmed(), st.columnText(1).trimmed(), st.columnInt(2), st.columnInt(3)});
    return rows;
}

} // namespace

TEST_F(KeptTurnoverLedger, GrossBalanceEqualsTheRawGroupByOfTheLinesWithinItsBounds)
{
    {
        engine::Cursor kopl(*ws, "SIFRANTI", "KOPL");
        domain::appendRecord(kopl, {{"sif_kon", "1001"}, {"naz_kon", "BLAGAJNA 2"}, {"sif_skon", "100"}});
        domain::appendRecord(kopl, {{"sif_kon", "1002"}, {"naz_kon", "BLAGAJNA 3"}, {"sif_skon", "100"}});
        domain::appendRecord(kopl, {{"sif_kon", "1003"}, {"naz_kon", "BLAGAJNA 4"}, {"sif_skon", "100"}});
    }
    // An account whose lines all went off again is in no balance.
    line("G0", "1003", "03", "01", 500, 500);
    ASSERT_TRUE(store());
    lines->deleteRow();
    ASSERT_TRUE(store());
    line("G1", "1001", "03", "01", 10000, 0);
    line("G1", "1001", "04", "02", 2000, 0);
    line("G1", "1000", "03", "02", 0, 3000);
    line("G1", "1002", "05", "01", 0, 0);  // a line of no amount still puts its account in
    line("G1", "7777", "03", "01", 0, 9000); // not in the chart: in no balance
    ASSERT_TRUE(store());

    struct Case {
        const char* name;
        engine::Condition bounds;
        std::size_t accounts;
    } cases[] = {
        {"no bounds", {}, 12},
        {"accounts 1000 to 1100", {"\"sif_kon\" >= ? AND \"sif_kon\" < ?", {Value("1000"), Value("1101")}}, 4},
        {"period 03", {"\"sif_ob\" >= ? AND \"sif_ob\" <= ?", {Value("03"), Value("03")}}, 2},
        {"cost centre 01", {"\"sif_sm\" >= ? AND \"sif_sm\" < ?", {Value("01"), Value("02")}}, 3},
        {"all three", {"\"sif_kon\" >= ? AND \"sif_ob\" >= ? AND \"sif_sm\" < ?",
                       {Value("1001"), Value("04"), Value("02")}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const domain::GrossBalance balance = domain::grossBalance(*ws, c.bounds);
        const QList<RawAccount> raw = rawGrossBalance(ws->connection(), c.bounds);
        ASSERT_EQ(balance.accounts.size(), raw.size());
        EXPECT_EQ(std::size_t(raw.size()), c.accounts);
        std::map<QString, std::pair<qint64, qint64>> bySynthetic;
        qint64 debit = 0, credit = 0;
        for (int i = 0; i < raw.size(); ++i) {
            const domain::GrossBalanceAccount& a = balance.accounts[i];
            EXPECT_EQ(a.synthetic, raw[i].synthetic);
            EXPECT_EQ(a.account, raw[i].account);
            EXPECT_EQ(a.turnover.debit, cents(raw[i].debit)) << a.account.toStdString();
            EXPECT_EQ(a.turnover.credit, cents(raw[i].credit)) << a.account.toStdString();
            bySynthetic[raw[i].synthetic].first += raw[i].debit;
            bySynthetic[raw[i].synthetic].second += raw[i].credit;
            debit += raw[i].debit;
            credit += raw[i].credit;
        }
        ASSERT_EQ(std::size_t(balance.synthetics.size()), bySynthetic.size());
        for (const domain::GrossBalanceSynthetic& s : balance.synthetics) {
            EXPECT_EQ(s.turnover.debit, cents(bySynthetic[s.synthetic].first)) << s.synthetic.toStdString();
            EXPECT_EQ(s.turnover.credit, cents(bySynthetic[s.synthetic].second)) << s.synthetic.toStdString();
        }
        EXPECT_EQ(balance.total.debit, cents(debit));
        EXPECT_EQ(balance.total.credit, cents(credit));
    }
    const domain::GrossBalance all = domain::grossBalance(*ws);
    ASSERT_FALSE(all.synthetics.isEmpty());
    EXPECT_EQ(all.synthetics.first().synthetic, QString("100"));
    EXPECT_EQ(all.synthetics.first().syntheticName, QString("DENARNA SREDSTVA V BLAGAJNI"));
    EXPECT_EQ(all.accounts[1].accountName, QString("BLAGAJNA 2"));
}
