/*
 * Moves an installation from folders to another storage with domain::moveInstallation and checks
 * that rows, name order, views and totals come out as in the source. The target is the server when
 * the fixture has one, and then the data also travels back to folders; otherwise one move between
 * folders is tested. Further tests disturb a move with a changed target, an existing target, an
 * unknown column, an open table or a killed process, and check through usable() or contents() that
 * no half-made target can be used and no earlier one is overwritten. StorageMove does the same
 * work in steps: copy, check, commit.
 */
#include "../engine/TestServer.h"
#include "MoveFixture.h"

#include "domain/common/DisplayFormat.h"
#include "domain/installation/Installation.h"
#include "domain/maintenance/StorageMove.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"
#include "schema/Views.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace gk;
using domain::MovedDatabase;
using domain::MoveResult;

namespace {

// Adds to the shared fixture a run through all the storages at hand and a way to read single
// figures from the source.
struct StorageMove : test::MoveFixture {
    struct Moved {
        QList<MovedDatabase> first; // folders to the first target
        QList<MovedDatabase> last;  // to folders again (the same as first without a server)
        QList<MoveResult> results;
    };

    // Folders to "cilj"; with a server, folders to the server and from there to "nazaj".
    Moved moveAll(const domain::MoveProgress& progress = {})
    {
        Moved m;
        m.first = m.last = databases(QStringLiteral("cilj"));
        // The same callback serves both moves, so what a test keeps from it comes from the last
        // one.
        m.results << domain::moveInstallation(folders, firstTarget(), m.first, progress);
        if (server) {
            m.last = onward(m.first, QStringLiteral("nazaj"));
            m.results << domain::moveInstallation(*server, folders, m.last, progress);
        }
        return m;
    }

    static std::string text(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

    // The final false opens the source side of the database list, so the figure comes from the
    // data before the move. The table name replaces every %1 in the statement. The result of
    // step() is not looked at, because the aggregates asked for here always give one row.
    std::int64_t sourceScalar(const QString& sqlWithTable, const QString& alias, const QString& table)
    {
        auto c = test::openMoved(folders, databases(QStringLiteral("cilj")), false);
        engine::Statement st = c->prepare(sqlWithTable.arg(c->qualified(alias, table)));
        st.step();
        return st.columnInt(0);
    }
};

TEST_F(StorageMove, EveryTableArrivesAsStored)
{
    // Starts at -1, so a table that was never reported cannot be taken for an empty one.
    std::int64_t promgkTotal = -1, promgkDone = -1;
    const Moved m = moveAll([&](const domain::TableProgress& p) {
        if (p.table == QLatin1String("PROMGK"))
            promgkDone = p.done, promgkTotal = p.total;
    });
    for (const MoveResult& r : m.results) {
        ASSERT_FALSE(r.refusal) << r.refusal->text.toStdString();
        EXPECT_TRUE(r.ok()) << text(r.check.lines);
        EXPECT_EQ(r.check.differences, 0);
        EXPECT_FALSE(r.check.lines.isEmpty());
    }
    const QStringList before = contents(folders, m.first, false);
    // The last target is folders with or without a server, so source and result are read in the
    // same way, and after a journey through the server any loss on either leg shows up.
    const QStringList after = contents(folders, m.last, true);
    ASSERT_EQ(before.size(), after.size());
    // The sizes are equal by now, so the index fits both lists. Comparing line by line names the
    // first row that differs instead of printing both lists whole.
    for (int i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i].toStdString(), after[i].toStdString()) << "line " << i;

    const std::int64_t rows = sourceScalar(QStringLiteral("SELECT count(*) FROM %1"), "GK", "PROMGK");
    const std::int64_t deleted = sourceScalar(QStringLiteral("SELECT count(*) FROM %1 WHERE _del = 1"), "GK", "PROMGK");
    // Without deleted rows in the source, the test could not tell whether they travel too.
    EXPECT_GT(deleted, 0);
    EXPECT_EQ(promgkTotal, rows);
    EXPECT_EQ(promgkDone, rows);
    // With 12 rows, 2 of them deleted, the line would read "GK.PROMGK: vrstic 12, od tega brisanih
    // 2, vsote se ujemajo".
    const QString line = QStringLiteral("GK.PROMGK: vrstic %1, od tega brisanih %2, vsote se ujemajo")
                             .arg(domain::formatAmount(engine::Decimal(rows, 0)),
                                  domain::formatAmount(engine::Decimal(deleted, 0)));
    EXPECT_TRUE(m.results.first().check.lines.contains(line)) << text(m.results.first().check.lines);
    for (const MovedDatabase& db : m.last)
        EXPECT_TRUE(usable(folders, db.target)) << db.target.toStdString();
}

TEST_F(StorageMove, TheServerKnowsTheMovedTablesAtOnce)
{
    if (!server)
        GTEST_SKIP() << "the move to a server needs a test server";
    addLines(500);
    const QList<MovedDatabase> moved = databases(QStringLiteral("cilj"));
    const MoveResult r = domain::moveInstallation(folders, *server, moved);
    ASSERT_TRUE(r.ok()) << text(r.check.lines);
    auto c = test::openMoved(*server, moved);
    // Without statistics the server plans every query for a table of a few rows.
    engine::Statement st = c->prepare(
        QStringLiteral("SELECT reltuples::bigint, (SELECT count(*) FROM %1) FROM pg_class WHERE oid = to_regclass(?)")
            .arg(c->qualified(QStringLiteral("GK"), QStringLiteral("PROMGK"))));
    st.bindText(1, c->qualified(QStringLiteral("GK"), QStringLiteral("PROMGK")).toLower()); // as the server folds it
    ASSERT_TRUE(st.step());
    EXPECT_GE(st.columnInt(1), 500);
    EXPECT_EQ(st.columnInt(0), st.columnInt(1));
}

// Workspaces open on `storage` while it lives.
struct CurrentStorage {
    // Initialized before the constructor's body runs, so it holds the old storage and not the new
    // one.
    engine::Storage before = engine::Storage::current();
    explicit CurrentStorage(const engine::Storage& storage) { engine::Storage::setCurrent(storage); }
    ~CurrentStorage() { engine::Storage::setCurrent(before); }
};

QStringList partnersByName(const engine::Storage& storage, const QString& sifranti)
{
    // Must stand before the workspace, which opens on the storage current at that time. Being
    // declared first, it is destroyed last, so the old storage returns only after the cursor and
    // workspace are closed.
    const CurrentStorage current(storage);
    QStringList names;
    engine::Workspace ws(QStringLiteral("test"));
    ws.attach(sifranti, QStringLiteral("SIFRANTI"));
    engine::Cursor part(ws, QStringLiteral("SIFRANTI"), QStringLiteral("PART"));
    part.setOrder(QStringLiteral("naz_pp"));
    for (bool on = part.first(); on; on = part.next())
        names << part.text(QStringLiteral("naz_pp")).trimmed();
    return names;
}

TEST_F(StorageMove, NameOrderStillWorksOnTheTarget)
{
    const Moved m = moveAll();
    const auto sifrantiOf = [](const QList<MovedDatabase>& list) {
        for (const MovedDatabase& db : list)
            if (db.alias == QLatin1String("SIFRANTI"))
                return db.target;
        return QString();
    };
    const QStringList source = partnersByName(folders, sifranti);
    QStringList mine;
    // The source may hold other partners as well. Only these seven are picked out, in the order in
    // which the cursor met them.
    for (const QString& n : source)
        if (QStringList{"CVET", "ČEBELA", "DOM", "SOKOL", "ŠOLA", "ZEBRA", "ŽITO"}.contains(n))
            mine << n;
    // Slovenian order puts Č right after C, Š after S and Ž after Z. By plain character codes
    // ČEBELA would come after ZEBRA, so this list fails if the index sorts by code.
    ASSERT_EQ(mine, (QStringList{"CVET", "ČEBELA", "DOM", "SOKOL", "ŠOLA", "ZEBRA", "ŽITO"}));
    EXPECT_EQ(partnersByName(firstTarget(), sifrantiOf(m.first)), source);
    // The full lists are compared here, not just the seven names, so the target must agree on the
    // order of all partners.
    EXPECT_EQ(partnersByName(folders, sifrantiOf(m.last)), source);
}

// Every view's rows, each as text, in a stable order.
QStringList viewRows(engine::Connection& c)
{
    schema::createLedgerViews(c);
    schema::createVatViews(c);
    const int year = QDate::currentDate().year();
    // Both ends of the period are set before any view is read, and to the same year on each
    // connection, so differences can come only from the data.
    schema::setViewParameter(c, QLatin1String(schema::PeriodStartParameter), QDate(year, 1, 1));
    schema::setViewParameter(c, QLatin1String(schema::PeriodEndParameter), QDate(year, 12, 31));
    QStringList out;
    for (const QString& view : schema::ledgerViewNames() + schema::vatViewNames()) {
        engine::Statement st = c.prepare(QStringLiteral("SELECT * FROM %1").arg(engine::quoteIdent(view)));
        QStringList rows;
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << (st.columnIsNull(i) ? QStringLiteral("NULL") : st.columnText(i));
            rows << view + u':' + row.join(u'|');
        }
        // The views are read without ORDER BY, so the storages may give the rows in different
        // order.
        rows.sort();
        // The line with the count stands even for a view without rows, so an empty view is still
        // seen in the comparison.
        out << view + QStringLiteral(" rows ") + QString::number(rows.size());
        out << rows;
    }
    return out;
}

TEST_F(StorageMove, ViewsAnswerTheSame)
{
    const Moved m = moveAll();
    auto source = test::openMoved(folders, m.first, false);
    const QStringList expected = viewRows(*source);
    // Guards against a comparison of views that are all nearly empty, which would pass on any
    // target.
    EXPECT_GT(expected.size(), 100);
    auto first = test::openMoved(firstTarget(), m.first);
    EXPECT_EQ(viewRows(*first), expected);
    auto last = test::openMoved(folders, m.last);
    EXPECT_EQ(viewRows(*last), expected);
}

// A change made on the target between the copy and the check, and the line that must name it.
struct Tamper {
    const char* name;
    const char* alias;
    const char* table;
    const char* change;  // %1: the target's table
    const char* figure;  // as the line names it
    const char* measure; // the source's figure, in units; %1: the source's table
    // Decimal places of the figure: with scale 2 a delta of 1 is 0.01, with scale 0 it is one row
    // or one record number.
    int scale;
    std::int64_t delta;
};

class TamperedTarget : public StorageMove, public ::testing::WithParamInterface<Tamper> {};

// Takes the move in steps instead of calling moveInstallation, so that a change can be slipped in
// between the copy and the check.
TEST_P(TamperedTarget, TheCheckNamesTheTableAndFieldAndNothingIsKept)
{
    const Tamper& t = GetParam();
    const QList<MovedDatabase> dbs = databases(QStringLiteral("cilj"));
    // Measured before the move is set up, because the expected line needs the source's own figure.
    const std::int64_t was = sourceScalar(QString::fromUtf8(t.measure), t.alias, t.table);
    {
        domain::StorageMove move(folders, firstTarget(), dbs);
        move.copy();
        move.target().exec(QString::fromUtf8(t.change).arg(move.target().qualified(t.alias, t.table)));
        const domain::MoveComparison check = move.check();
        EXPECT_FALSE(check.equal());
        // The target's figure is the source's plus the delta: for a lost row, a source with 40
        // rows should give "izvor 40, cilj 39".
        const QString line = QStringLiteral("%1.%2, %3: izvor %4, cilj %5")
                                 .arg(t.alias, t.table, QString::fromUtf8(t.figure),
                                      domain::formatAmount(engine::Decimal(was, t.scale)),
                                      domain::formatAmount(engine::Decimal(was + t.delta, t.scale)));
        // The line must be among those reported; others may stand beside it, since a lost row can
        // change the sums as well as the count.
        EXPECT_TRUE(check.lines.contains(line)) << line.toStdString() << "\nin\n" << text(check.lines);
        // A check that found differences bars the commit. The block then ends and destroys the
        // move uncommitted, before the targets are looked at.
        EXPECT_THROW(move.commit(), engine::EngineError);
    }
    for (const MovedDatabase& db : dbs)
        EXPECT_FALSE(usable(firstTarget(), db.target)) << db.target.toStdString();
}

// The sums have no condition on _del, so a change in a deleted row counts like any other.
// Renumbering adds 1000 to the sum of the record numbers while the count of rows stays the same, a
// change that a count alone would miss. The function at the end uses the case's name in the name
// of the test.
INSTANTIATE_TEST_SUITE_P(
    Check, TamperedTarget,
    ::testing::Values(
        Tamper{"Amount", "GK", "PROMGK", "UPDATE %1 SET debet = debet + 1 WHERE _recno = 12", "polje debet",
               "SELECT sum(debet) FROM %1", 2, 1},
        Tamper{"AmountOfADeletedRow", "GK", "PROMGK", "UPDATE %1 SET kredit = kredit - 5 WHERE _recno = 3",
               "polje kredit", "SELECT sum(kredit) FROM %1", 2, -5},
        Tamper{"DeletedMark", "SIFRANTI", "PART", "UPDATE %1 SET _del = 1 WHERE sif_pp = '901       '",
               "brisanih vrstic", "SELECT count(*) FROM %1 WHERE _del <> 0", 0, 1},
        Tamper{"RowLost", "GK", "PROMSA", "DELETE FROM %1 WHERE _recno = (SELECT max(_recno) FROM %1)",
               "število vrstic", "SELECT count(*) FROM %1", 0, -1},
        Tamper{"Renumbered", "SIFRANTI", "KOPL", "UPDATE %1 SET _recno = _recno + 1000 WHERE _recno = 1",
               "vsota zapisnih številk", "SELECT sum(_recno) FROM %1", 0, 1000}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(StorageMove, RefusesATargetThatAlreadyHoldsTheYear)
{
    const QList<MovedDatabase> dbs = databases(QStringLiteral("cilj"));
    ASSERT_TRUE(domain::moveInstallation(folders, firstTarget(), dbs).ok());
    addLines(10); // the source changes: a second move must not write over the first
    const QStringList before = contents(firstTarget(), dbs, true);
    const MoveResult again = domain::moveInstallation(folders, firstTarget(), dbs);
    ASSERT_TRUE(again.refusal);
    // Several databases are already there; the refusal names the first in the list, GK, with its
    // target.
    EXPECT_EQ(again.refusal->text.toStdString(),
              QStringLiteral("Na cilju baza GK že obstaja (%1): prenos je ne prepiše.").arg(dbs.first().target).toStdString());
    EXPECT_EQ(contents(firstTarget(), dbs, true), before);
}

TEST_F(StorageMove, ALaterYearFollowsAloneOntoTheCodeListsMovedBefore)
{
    const QString earlier = QDir(place(QStringLiteral("izvor"))).filePath(QStringLiteral("prejsnje"));
    domain::createBusinessYear(earlier);
    ASSERT_TRUE(domain::moveInstallation(folders, firstTarget(), databases(QStringLiteral("cilj"))).ok());

    // Builds the list for the earlier year, with or without the shared databases.
    const auto year = [&](domain::SharedDatabases shared) {
        QList<MovedDatabase> list = domain::installationDatabases(folders, place(QStringLiteral("izvor")), earlier,
                                                                  sifranti, shared);
        // The target keeps the source's path below the root: izvor/prejsnje/GK.db goes to
        // cilj/prejsnje/GK.db.
        for (MovedDatabase& db : list)
            db.target = place(QStringLiteral("cilj")) + db.source.mid(place(QStringLiteral("izvor")).size());
        return list;
    };
    // Taking the code lists again would write over the ones the first year brought.
    const MoveResult again = domain::moveInstallation(folders, firstTarget(), year(domain::SharedDatabases::Moved));
    ASSERT_TRUE(again.refusal);
    EXPECT_TRUE(again.refusal->text.startsWith(QStringLiteral("Na cilju baza SIFRANTI že obstaja")))
        << again.refusal->text.toStdString();
    // The earlier year's first database was not in the way itself, yet it was not moved either:
    // one database already there refuses the whole list.
    EXPECT_FALSE(usable(firstTarget(), year(domain::SharedDatabases::Moved).first().target));

    const QList<MovedDatabase> alone = year(domain::SharedDatabases::AlreadyThere);
    ASSERT_EQ(alone.size(), 3); // GK, KPI, OBRESTI
    const MoveResult r = domain::moveInstallation(folders, firstTarget(), alone);
    ASSERT_FALSE(r.refusal) << r.refusal->text.toStdString();
    EXPECT_TRUE(r.ok()) << text(r.check.lines);
    EXPECT_EQ(contents(firstTarget(), alone, true), contents(folders, alone, false));
}

TEST_F(StorageMove, AColumnTheProgramDoesNotKnowStopsTheMoveRatherThanBeingLeftBehind)
{
    {
        // The column is added by plain SQL, past the program's own definition of the table. The
        // block closes this connection before the move begins.
        engine::Connection c;
        c.attach(sifranti, QStringLiteral("SIFRANTI"));
        c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN tuje TEXT").arg(c.qualified("SIFRANTI", "DEEN")));
    }
    const QList<MovedDatabase> dbs = databases(QStringLiteral("cilj"));
    // Caught by hand because the message is checked too. This case ends in an exception, unlike
    // the refusals, which come back in the result.
    try {
        domain::moveInstallation(folders, firstTarget(), dbs);
        FAIL() << "the move went on without the column";
    } catch (const engine::EngineError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tabela SIFRANTI.DEEN ima stolpec tuje")))
            << e.message().toStdString();
    }
    for (const MovedDatabase& db : dbs)
        EXPECT_FALSE(usable(firstTarget(), db.target)) << db.target.toStdString();
}

TEST_F(StorageMove, RefusesWhileSomeoneWorksInTheYear)
{
    const QList<MovedDatabase> dbs = databases(QStringLiteral("cilj"));
    engine::Workspace ws(QStringLiteral("Temeljnica"));
    ws.attach(schema::databaseFile(ledger, schema::Database::Gk), QStringLiteral("GK"));
    // One table open in another workspace is enough to refuse the move of all the databases.
    engine::Cursor lines(ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
    const MoveResult r = domain::moveInstallation(folders, firstTarget(), dbs);
    ASSERT_TRUE(r.refusal);
    EXPECT_TRUE(r.refusal->text.startsWith(QStringLiteral("Namestitve ni mogoče prenesti, dokler kdo dela z njo: ")))
        << r.refusal->text.toStdString();
    for (const MovedDatabase& db : dbs)
        EXPECT_FALSE(usable(firstTarget(), db.target));
}

TEST_F(StorageMove, AMoveKilledMidCopyLeavesNoUsableTarget)
{
    // Enough rows that the copy is still running when the callback below has seen 4000 of them.
    addLines(30000);
    const QList<MovedDatabase> dbs = databases(QStringLiteral("cilj"));
    // SQLite keeps its rollback journal beside the database under this name while a transaction is
    // writing. A journal that is not empty shows that the copy has reached the file.
    const QString journal = dbs.first().target + QStringLiteral("-journal");
    // On a server there is no such file to look for, so there the count of rows alone decides when
    // to kill.
    const bool onServer = server.has_value();
    const pid_t child = fork();
    if (child == 0) {
        // The child never returns into the test, whatever happens: its end is the kill.
        try {
            domain::moveInstallation(folders, firstTarget(), dbs, [&](const domain::TableProgress& p) {
                // Killed once the copy has reached the storage: rows written, none committed.
                const bool written = onServer || (QFile::exists(journal) && QFile(journal).size() > 0);
                if (p.table == QLatin1String("PROMGK") && p.done >= 4000 && written)
                    raise(SIGKILL);
            });
        } catch (...) {
            // _exit skips the exit handlers and buffers inherited from the test process. Code 2
            // means that the move threw and 0 that it ran to its end; the assertion below prints
            // the code.
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ended by itself would prove nothing about a broken move, so the test stops here
    // in that case.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the move ended before it was killed, code " << WEXITSTATUS(status);
    for (const MovedDatabase& db : dbs)
        EXPECT_FALSE(usable(firstTarget(), db.target)) << db.target.toStdString();

    // What is left is taken over by the next move.
    const MoveResult r = domain::moveInstallation(folders, firstTarget(), dbs);
    ASSERT_FALSE(r.refusal) << r.refusal->text.toStdString();
    EXPECT_TRUE(r.ok()) << text(r.check.lines);
    // The remains of the killed move must leave no trace: the target holds exactly the source's
    // rows, without doubles from the first attempt.
    EXPECT_EQ(contents(firstTarget(), dbs, true), contents(folders, dbs, false));
}

} // namespace
