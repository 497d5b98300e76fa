/*
 * Tests domain::transferToNewPeriod on a small ledger and reads the result back with SQL. The
 * transfer replaces the lines of PROMGK with one opening line for each account that has a balance,
 * removes closed and deleted items from PROMSA and numbers what is left from 1. Around that result
 * the tests check the audit trail, the kept turnover, the temporary database and the locks.
 * Interruptions are provoked through the transfer's steps, by an exception or by killing a child
 * process, and must leave the tables as they were.
 */
#include "../engine/TestServer.h"
#include "KeptTurnover.h"
#include "YearEndFixture.h"

#include "../engine/ChildProcess.h"
#include "domain/posting/AccountTurnover.h"
#include "domain/posting/LedgerTools.h"
#include "domain/yearend/YearEnd.h"
#include "engine/AuditTrail.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace gk;
using test::SmallLedger;

namespace {

// Stored text is padded with blanks to the width of its field, so the expected values carry the
// blanks too: 10 characters here and 30 for the text below.
const QString Opening = QStringLiteral("OTVORITEV ");
const QString Text = QStringLiteral("OTVORITVENO STANJE ").leftJustified(30, u' ');

// The user's recycle bin in a folder of the test's own.
struct RecycleBin {
    QTemporaryDir home;
    // Read while the members are initialised, before the constructor body overwrites the variable.
    QByteArray before = qgetenv("XDG_DATA_HOME");
    RecycleBin() { qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data"))); }
    ~RecycleBin()
    {
        // An unset variable reads as empty, so empty is restored by unsetting it.
        if (before.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", before);
    }
    QStringList files() const { return QDir(home.filePath("data/Trash/files")).entryList(QDir::Files); }
};

struct YearEnd : ::testing::Test {
    // Declared before the ledger, so the redirected folder is in place before the ledger is built
    // and stays until it has been destroyed.
    RecycleBin bin;
    SmallLedger book;

    // zap_st, sif_nal, datum_nal, sif_kon, debet, kredit, tekst, and whether the rest is blank.
    QList<QStringList> opening()
    {
        // The last column is 1 only if all four fields are blank over their full width.
        return book.rows(QStringLiteral(
                             "SELECT _recno, zap_st, sif_nal, datum_nal, sif_kon, debet, kredit, tekst, "
                             "sif_protikon = '          ' AND sif_up = '    ' AND sif_ob = '  ' AND sif_sm = '    ' "
                             "FROM %1 WHERE _del = 0 ORDER BY _recno")
                             .arg(book.connection().qualified("GK", "PROMGK")));
    }
    // Each account's balance from the lines, in cents.
    QList<QStringList> balances()
    {
        // Accounts that come out at zero are left out, as they get no opening line; the result can
        // thus be compared before and after a transfer.
        return book.rows(QStringLiteral("SELECT trim(sif_kon), sum(debet) - sum(kredit) FROM %1 WHERE _del = 0 "
                                        "GROUP BY sif_kon HAVING sum(debet) <> sum(kredit) ORDER BY sif_kon")
                             .arg(book.connection().qualified("GK", "PROMGK")));
    }
};

TEST_F(YearEnd, OneLinePerAccountWithABalanceOnItsSide)
{
    book.line(1, "1200", 40000, 0);
    book.line(2, "1200", 0, 90000);    // 400.00 against 900.00: credit 500.00
    book.line(3, "7600", 0, 30000);
    book.line(4, "7600", 30000, 0);    // balances: no line
    book.line(5, "1000", 100000, 0);
    book.line(6, "1000", 25050, 0);
    book.line(7, "1000", 0, 999999, true); // marked deleted: not counted
    book.line(8, "1201", 0, 1);

    // The return value is the number of opening lines written. The lines come in account order,
    // not in order of entry: 1000 with 1000.00 + 250.50 = 1250.50 debit, then 1200, then 1201 with
    // a single cent.
    EXPECT_EQ(domain::transferToNewPeriod(*book.ws, QDate(2026, 6, 15)), 3);

    const QList<QStringList> expected{
        {"1", "1", Opening, "2026-01-01", "1000      ", "125050", "0", Text, "1"},
        {"2", "2", Opening, "2026-01-01", "1200      ", "0", "50000", Text, "1"},
        {"3", "3", Opening, "2026-01-01", "1201      ", "0", "1", Text, "1"},
    };
    EXPECT_EQ(opening(), expected);
    // Nothing of the old lines is left, not even the deleted one.
    EXPECT_EQ(book.rows(QStringLiteral("SELECT count(*) FROM %1").arg(book.connection().qualified("GK", "PROMGK"))),
              QList<QStringList>{{"3"}});
}

// The trail keeps one entry a table for the transfer, not one for every line removed and
// written; what the lines were before stays in the entries made when they were posted.
TEST_F(YearEnd, TheTrailGetsOneSummaryATable)
{
    book.line(1, "1200", 40000, 0);
    book.line(2, "1000", 0, 40000);
    const QString trail = book.connection().qualified(QString(engine::audit::TrailAlias) + "_GK", engine::audit::trailTable("GK"));
    const auto entries = [&] {
        return book.rows(QStringLiteral("SELECT count(*) FROM %1").arg(trail)).value(0).value(0).toInt();
    };
    // The count doubles as an offset: with the entries sorted by id, mid(before) gives those the
    // transfer added.
    const int before = entries();
    ASSERT_GT(before, 0) << "the posted lines were recorded";
    EXPECT_EQ(domain::transferToNewPeriod(*book.ws, QDate(2026, 6, 15)), 2);
    const QList<QStringList> added =
        book.rows(QStringLiteral("SELECT op, tabela, polja FROM %1 ORDER BY id").arg(trail)).mid(before);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0], (QStringList{engine::audit::Summary, "PROMGK",
                                     "Prenos v novo obdobje na dan 01.01.2026: 2 otvoritvenih knjižb"}));
    // PROMSA gets its summary although this ledger has no open items.
    EXPECT_EQ(added[1].value(1), QString("PROMSA"));

    // The lines are cleared with their triggers taken away for a moment; what comes after the
    // transfer is recorded again, line by line.
    book.line(3, "1000", 500, 0);
    book.item(4, "1200", 7, 0, 500, false);
    // Skips the two summaries as well, so that only the rows added after the transfer are left.
    const QList<QStringList> after =
        book.rows(QStringLiteral("SELECT op, tabela FROM %1 ORDER BY id").arg(trail)).mid(before + 2);
    EXPECT_EQ(after, (QList<QStringList>{{engine::audit::Added, "PROMGK"}, {engine::audit::Added, "PROMSA"}}));
}

// A transfer that fails after the lines were cleared leaves them, and their trail, as they were.
TEST_F(YearEnd, AFailedTransferLeavesTheLinesAndTheirTrailAsBefore)
{
    const QString trail = book.connection().qualified(QString(engine::audit::TrailAlias) + "_GK", engine::audit::trailTable("GK"));
    // The second pass works on a ledger that still holds the rows of the first, so the snapshots
    // are taken anew each time.
    for (const int failedAfter : {2, 7}) {
        SCOPED_TRACE(failedAfter);
        book.line(failedAfter, "1200", 40000, 0);
        book.item(failedAfter, "1200", 1, 40000, 0, true);
        const auto lines = book.table("GK", "PROMGK");
        const auto items = book.table("GK", "PROMSA");
        const QList<QStringList> entries = book.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(trail));
        // The exception leaves the callback and passes through the transfer, which has to undo its
        // work on the way out.
        EXPECT_THROW(domain::transferToNewPeriod(*book.ws, QDate(2026, 6, 15),
                                                 [&](int step) {
                                                     if (step == failedAfter)
                                                         throw engine::EngineError(QStringLiteral("prekinjeno"));
                                                 }),
                     engine::EngineError);
        EXPECT_EQ(book.table("GK", "PROMGK"), lines);
        EXPECT_EQ(book.table("GK", "PROMSA"), items);
        EXPECT_EQ(book.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(trail)), entries);
        // Shows that the triggers are back too: one line posted now must add exactly one entry.
        // Without them the count would stay at entries.size().
        book.line(99, "1000", 1, 0);
        EXPECT_EQ(book.rows(QStringLiteral("SELECT count(*) FROM %1").arg(trail)).value(0).value(0).toInt(),
                  entries.size() + 1);
    }
}

TEST_F(YearEnd, DatedFirstJanuaryOfTheSystemDatesYear)
{
    struct Case {
        QDate today;
        QString dated;
    };
    // The year is that of the date given, even at its very end: 28 December 2024 gives 1 January
    // 2024, not 2025.
    for (const Case& c : {Case{QDate(2024, 12, 28), "2024-01-01"}, Case{QDate(2025, 1, 1), "2025-01-01"},
                          Case{QDate(2025, 12, 31), "2025-01-01"}}) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        // A ledger for each case, so that no opening line of the case before is carried into the
        // next.
        SmallLedger fresh;
        fresh.line(1, "1000", 100, 0);
        domain::transferToNewPeriod(*fresh.ws, c.today);
        EXPECT_EQ(fresh.rows(QStringLiteral("SELECT datum_nal FROM %1").arg(fresh.connection().qualified("GK", "PROMGK"))),
                  QList<QStringList>{{c.dated}});
    }
}

TEST_F(YearEnd, ASecondRunGivesTheSameBalancesRenumberedAndDatedAnew)
{
    book.line(10, "1200", 40000, 0);
    book.line(20, "1200", 0, 90000);
    book.line(30, "1000", 12345, 0);
    book.line(40, "7600", 0, 7777);
    const QList<QStringList> before = balances();

    domain::transferToNewPeriod(*book.ws, QDate(2025, 12, 28));
    EXPECT_EQ(balances(), before);
    // The second run treats the opening lines of the first like any others: 1000 had 123.45 and
    // gains 0.05, hence 123.50. Number 99 disappears in the renumbering.
    book.line(99, "1000", 5, 0); // a line posted after the first run
    domain::transferToNewPeriod(*book.ws, QDate(2026, 1, 2));

    EXPECT_EQ(balances(), (QList<QStringList>{{"1000", "12350"}, {"1200", "-50000"}, {"7600", "-7777"}}));
    EXPECT_EQ(book.rows(QStringLiteral("SELECT zap_st, datum_nal FROM %1 ORDER BY _recno")
                            .arg(book.connection().qualified("GK", "PROMGK"))),
              (QList<QStringList>{{"1", "2026-01-01"}, {"2", "2026-01-01"}, {"3", "2026-01-01"}}));
}

TEST_F(YearEnd, ClosedOpenItemsGoTheRestKeepTheirFieldsRenumbered)
{
    book.item(11, "1200", 501, 10000, 0, true);
    book.item(12, "1200", 502, 20000, 0, false);
    book.item(13, "1200", 501, 0, 10000, true);
    book.item(14, "1200", 503, 30000, 0, false, true); // deleted earlier
    book.item(15, "1200", 504, 40000, 0, false);
    // Both items of link 504 cancel out, but it is the closed flag that decides, not the balance.
    book.item(16, "1200", 504, 0, 40000, false);        // paid but never closed: stays
    const QString promsa = book.connection().qualified("GK", "PROMSA");
    const QString rest = QStringLiteral("sif_nal, datum_nal, sif_kon, debet, kredit, tekst, sif_ob, sif_pp, veznidok, "
                                        "datum_dur, datum_val, zaprta");
    // Taken before the transfer and without zap_st, the one field of these items that is expected
    // to change.
    const QList<QStringList> kept =
        book.rows(QStringLiteral("SELECT %1 FROM %2 WHERE zap_st IN (12, 15, 16) ORDER BY _recno").arg(rest, promsa));

    domain::transferToNewPeriod(*book.ws, QDate(2026, 2, 1));

    EXPECT_EQ(book.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY _recno").arg(rest, promsa)), kept);
    // Read without a filter on _del: the removed items must be gone from the table, not just
    // marked.
    EXPECT_EQ(book.rows(QStringLiteral("SELECT _recno, zap_st, _del FROM %1 ORDER BY _recno").arg(promsa)),
              (QList<QStringList>{{"1", "1", "0"}, {"2", "2", "0"}, {"3", "3", "0"}}));
}

TEST_F(YearEnd, KeptTurnoverAgreesAndThePostingCheckStaysClean)
{
    book.line(1, "1200", 40000, 0);
    book.line(2, "1200", 0, 90000);
    book.line(3, "1000", 50000, 0);
    book.item(1, "1200", 1, 40000, 0, false);
    // Gives the transfer real totals to replace, so that agreement afterwards means they were
    // brought up to date.
    domain::recomputeTurnover(*book.ws); // the kept turnover of the old year
    domain::transferToNewPeriod(*book.ws, QDate(2026, 3, 3));

    test::expectKeptTurnoverMatchesTheLines(*book.ws);
    QStringList found;
    domain::checkPostings(*book.ws, [&](const QString& m) {
        found << m;
        return true;
    });
    // Compared with an empty list instead of testing isEmpty, so that a failure prints the
    // messages found.
    EXPECT_EQ(found, QStringList());
}

TEST_F(YearEnd, LeavesNoTempsaldAndTouchesNeitherTheWorkingRecordNorTheVatBooks)
{
    book.line(1, "1000", 100, 0);
    // Unusual values, so that a reset or a recalculation of the working record would show.
    book.connection().exec(QStringLiteral("UPDATE %1 SET salddebet = 123456, saldkredit = 654321")
                               .arg(book.connection().qualified("GK", "PROM")));
    book.add("KPI", "KNJIGAPR", {{"zap_st", engine::Value::integer(1)}});
    const auto prom = book.table("GK", "PROM");
    const auto vat = book.table("KPI", "KNJIGAPR");

    domain::transferToNewPeriod(*book.ws, QDate(2026, 3, 3));

    EXPECT_FALSE(engine::databaseExists(domain::tempsaldPath(book.ledger)));
    // A file goes to the user's recycle bin; a server has none.
    EXPECT_EQ(bin.files(), test::onServer() ? QStringList() : QStringList{"tempsald.db"});
    EXPECT_EQ(QDir(book.ledger).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    // Besides the file, the alias must be gone from the connection.
    EXPECT_FALSE(book.connection().hasDatabase("TEMPSALD"));
    EXPECT_EQ(book.table("GK", "PROM"), prom);
    EXPECT_EQ(book.table("KPI", "KNJIGAPR"), vat);
}

TEST_F(YearEnd, RefusedWhileAnotherWindowHasTheLinesOpen)
{
    book.line(1, "1000", 100, 0);
    const auto before = book.table("GK", "PROMGK");
    engine::Workspace other(QStringLiteral("Knjiženje"));
    other.attach(schema::databaseFile(book.ledger, schema::Database::Gk), "GK");
    // An open cursor is enough to have the transfer refused; nothing is edited through it. It
    // lives until the end of the test, so the lock is still held when the transfer runs.
    engine::Cursor open(other, "GK", "PROMGK");

    EXPECT_THROW(domain::transferToNewPeriod(*book.ws, QDate(2026, 3, 3)), engine::LockError);
    EXPECT_EQ(book.table("GK", "PROMGK"), before);
}

TEST_F(YearEnd, AKillInTheMiddleLeavesTheLedgerAsBefore)
{
    book.line(1, "1200", 40000, 0);
    book.line(2, "1200", 0, 90000);
    book.line(3, "1000", 7000, 0, true);
    book.item(1, "1200", 1, 40000, 0, true);
    book.item(2, "1200", 2, 500, 0, false);
    domain::recomputeTurnover(*book.ws);
    // The snapshots need the workspace, so they are taken before it is closed for the child.
    const auto lines = book.table("GK", "PROMGK");
    const auto items = book.table("GK", "PROMSA");
    const auto kept = book.table("GK", "PROMKON");
    const QString gk = schema::databaseFile(book.ledger, schema::Database::Gk);
    book.ws.reset(); // the child is the only one at work

    for (const int killedAfter : {2, 6, 7}) {
        SCOPED_TRACE(killedAfter);
        test::ChildProcess child(GK_YEAREND_CHILD, {gk});
        std::optional<std::string> said = child.line();
        // Every step the child reports is answered with go until the wanted one. That one gets no
        // answer, and the child is killed there.
        while (said && *said != "step " + std::to_string(killedAfter)) {
            child.send("go");
            said = child.line();
        }
        // An empty result means the child's output ended before the step was reached.
        ASSERT_TRUE(said) << "the child never reached the step";
        child.kill();

        // The ledger is opened afresh after the kill, so the comparison sees what a user would
        // find on the next start.
        book.ws = std::make_unique<engine::Workspace>();
        book.ws->attach(gk, "GK");
        EXPECT_EQ(book.table("GK", "PROMGK"), lines);
        EXPECT_EQ(book.table("GK", "PROMSA"), items);
        EXPECT_EQ(book.table("GK", "PROMKON"), kept);
        book.ws.reset();
    }
    // What a cut-off run left behind does not stand in the way of the next one.
    book.ws = std::make_unique<engine::Workspace>();
    book.ws->attach(gk, "GK");
    // One line, for 1200: 400.00 against 900.00 leaves 500.00 credit. The line on 1000 is marked
    // deleted and does not count.
    EXPECT_EQ(domain::transferToNewPeriod(*book.ws, QDate(2026, 1, 5)), 1);
    EXPECT_EQ(balances(), (QList<QStringList>{{"1200", "-50000"}}));
    EXPECT_FALSE(engine::databaseExists(domain::tempsaldPath(book.ledger)));
}

} // namespace
