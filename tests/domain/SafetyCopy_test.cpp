/*
 * Makes safety copies of a small ledger with domain::makeSafetyCopy, compares them with the
 * original, and then has the copy stopped by lack of space, a table held elsewhere, a killed
 * process, a file that cannot grow or a folder already taken. The fixture fixes the time, so the
 * name of the copy's folder is known in advance. expectSameTables judges finished copies through
 * fresh connections, while most refused ones are judged by listing the folders beside the year
 * before and after. The work is done under a name ending in .nedokoncana, and the good name
 * appears only at the end.
 */
#include "../engine/TestServer.h"
#include "YearEndFixture.h"

#include "domain/maintenance/SafetyCopy.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

using namespace gk;
using test::SmallLedger;

namespace {

// The ledger has live and deleted lines in GK and a row in KPI, so a copy that skipped deleted
// rows or one of the two databases would show up in the comparison.
struct SafetyCopy : ::testing::Test {
    SmallLedger book;
    // The folder name is built from this moment down to the second, so two copies made with it
    // want the same name.
    const QDateTime when{QDate(2026, 12, 22), QTime(13, 5, 9)};

    SafetyCopy()
    {
        book.line(1, "1200", 40000, 0);
        book.line(2, "1200", 0, 90000, true);
        book.item(1, "1200", 7, 40000, 0, false);
        book.add("KPI", "KNJIGAPR", {{"zap_st", engine::Value::integer(1)}});
    }
    // Returned by value, so a test can add files or tables held by the caller to its own request
    // without touching another's.
    domain::SafetyCopyRequest request() const
    {
        return {book.ledger, domain::businessYearDatabases(book.ledger), {}};
    }
    // Lists folders only, not files. A copy is made beside the year's folder, so both a finished
    // and an unfinished one would appear in this list.
    QStringList leftBeside() const
    {
        return QDir(book.dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// Audit trail tables are left out of the comparison. Upper case and sorting make the lists
// comparable when the two storages report names in another case or order.
QStringList bookTables(engine::Connection& c, const QString& alias)
{
    QStringList out;
    for (const QString& t : c.tables(alias))
        if (!engine::audit::isTrailTable(t))
            out << t.toUpper();
    out.sort();
    return out;
}

// Every table of the copy against the same table of the original: its fields, tags and indexes,
// and its rows with the engine's own columns in record order, read through connections of the
// test's own. The copy is files whatever the original's storage.
void expectSameTables(const QString& original, const QString& copy)
{
    engine::Connection a;
    engine::Connection b(engine::Storage::folders());
    a.attach(original, "A");
    b.attach(copy, "B");
    ASSERT_EQ(bookTables(a, "A"), bookTables(b, "B"));
    // Two empty lists would be equal and the loop below would check nothing. A failed ASSERT in
    // this helper leaves the helper alone; the calling test goes on.
    ASSERT_FALSE(bookTables(a, "A").isEmpty());
    for (const QString& t : bookTables(a, "A")) {
        SCOPED_TRACE(t.toStdString());
        const engine::TableDef def = a.tableDef("A", t);
        const engine::TableDef copied = b.tableDef("B", t);
        EXPECT_EQ(def.tags, copied.tags);
        ASSERT_EQ(def.fields.size(), copied.fields.size());
        // Both sides are read with the original's field names, so a field missing from the copy
        // fails the query, and a different column order does not matter.
        const auto read = [&](engine::Connection& c, const QString& alias) {
            QStringList columns{"\"_recno\"", "\"_del\""};
            for (const engine::FieldDef& f : def.fields)
                columns << engine::quoteIdent(f.name);
            QList<QStringList> rows;
            engine::Statement st = c.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"_recno\"")
                                                 .arg(columns.join(", "), c.qualified(alias, t)));
            while (st.step()) {
                QStringList row{QString::number(st.columnInt(0)), QString::number(st.columnInt(1))};
                // The record number and the deleted mark take columns 0 and 1, so field i is found
                // in column i + 2.
                for (int i = 0; i < def.fields.size(); ++i)
                    row << st.column(i + 2, def.fields[i]).toText();
                rows << row;
            }
            return rows;
        };
        EXPECT_EQ(read(a, "A"), read(b, "B"));
        // The indexes came along too.
        const auto indexes = [&](engine::Connection& c, const QString& alias) {
            QStringList out;
            for (const auto& i : c.driver().indexes(c.unquotedSchema(alias), t))
                out << QStringLiteral("%1 %2 %3").arg(i.name.toUpper()).arg(i.unique).arg(i.columns.join(",").toUpper());
            out.sort();
            return out;
        };
        EXPECT_EQ(indexes(a, "A"), indexes(b, "B"));
        // Equal lists could both be empty; a table with tags must have at least one index in the
        // copy.
        if (!def.tags.isEmpty()) {
            EXPECT_FALSE(indexes(b, "B").isEmpty());
        }
    }
}

TEST_F(SafetyCopy, EveryDatabaseCopiedTableByTableIntoAFolderBesideTheYear)
{
    QList<std::pair<qint64, qint64>> steps;
    const auto result = domain::makeSafetyCopy(request(), [&](qint64 done, qint64 total) { steps.append({done, total}); },
                                               domain::systemFreeSpace, when);
    // The text after << is evaluated only when the assertion fails, so the refusal is not read
    // after a good copy.
    ASSERT_TRUE(result.ok()) << result.refusal->text.toStdString();
    EXPECT_EQ(result.folder, QDir(book.dir.path()).filePath("2026_kopija_2026-12-22_13-05-09"));
    for (const auto db : {schema::Database::Gk, schema::Database::Kpi}) {
        SCOPED_TRACE(schema::databaseName(db).toStdString());
        expectSameTables(schema::databaseFile(book.ledger, db), schema::databaseFile(result.folder, db));
    }
    ASSERT_FALSE(steps.isEmpty());
    // Progress may repeat a figure but must not go back, and the last report must reach the total.
    for (int i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i - 1].first, steps[i].first);
    EXPECT_EQ(steps.last().first, steps.last().second);

    // A second copy in the same second goes to a folder of its own.
    const auto again = domain::makeSafetyCopy(request(), {}, domain::systemFreeSpace, when);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.folder, result.folder + "_2");
}

TEST_F(SafetyCopy, TheCodeListsToo)
{
    auto r = request();
    // The code lists lie in the common folder, outside the year, so they are added to the request
    // by hand.
    r.files << schema::databaseFile(book.common, schema::Database::Sifranti);
    const auto result = domain::makeSafetyCopy(r, {}, domain::systemFreeSpace, when);
    ASSERT_TRUE(result.ok()) << (result.refusal ? result.refusal->text.toStdString() : std::string());
    expectSameTables(schema::databaseFile(book.common, schema::Database::Sifranti),
                     schema::databaseFile(result.folder, schema::Database::Sifranti));
}

TEST_F(SafetyCopy, TooLittleSpaceMakesNoCopyAndLeavesNothing)
{
    const QStringList before = leftBeside();
    qint64 asked = -1;
    // Stands in for the real free space and claims 4096 bytes. It also checks which folder is
    // asked about: the one that holds the year, where the copy would be made.
    const auto result = domain::makeSafetyCopy(request(), {}, [&](const QString& folder) {
        EXPECT_EQ(QFileInfo(folder).absoluteFilePath(), QFileInfo(book.dir.path()).absoluteFilePath());
        asked = 1;
        return qint64(4096);
    }, when);
    ASSERT_FALSE(result.ok());
    // Without this, a copy refused before asking for the space would pass and the check of the
    // folder would never have run.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(result.refusal->text.startsWith("Za varnostno kopijo ni dovolj prostora: potrebnih je "))
        << result.refusal->text.toStdString();
    EXPECT_TRUE(result.folder.isEmpty());
    EXPECT_EQ(leftBeside(), before);
}

TEST_F(SafetyCopy, ATableInExclusiveUseElsewhereStopsTheCopyButTheCallersOwnDoesNot)
{
    const QString gk = schema::databaseFile(book.ledger, schema::Database::Gk);
    const QStringList before = leftBeside();
    {
        engine::Workspace other(QStringLiteral("Indeksiranje"));
        other.attach(gk, "GK");
        // Held until the end of the block, so both copies below meet the same exclusive use.
        engine::Cursor packing(other, "GK", "PROMSA", engine::Use::Exclusive);
        const auto refused = domain::makeSafetyCopy(request(), {}, domain::systemFreeSpace, when);
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.refusal->text.startsWith("Varnostne kopije ni bilo mogoče narediti: "));
        EXPECT_EQ(leftBeside(), before);

        auto mine = request();
        // The cursor above still holds PROMSA. Naming the pair of file and table in the request is
        // what lets this copy through where the first was refused.
        mine.heldExclusively = {{gk, "PROMSA"}};
        const auto made = domain::makeSafetyCopy(mine, {}, domain::systemFreeSpace, when);
        ASSERT_TRUE(made.ok()) << made.refusal->text.toStdString();
        expectSameTables(gk, schema::databaseFile(made.folder, schema::Database::Gk));
    }
}

// The program killed while the copy is written leaves no folder under a good copy's name, and
// the next copy does not write into what it left.
TEST_F(SafetyCopy, ACopyCutShortNeverBearsTheNameOfAGoodOne)
{
    if (test::onServer())
        GTEST_SKIP() << "a forked child must not carry the server's connection";
    const QString good = domain::safetyCopyFolder(book.ledger, when);
    // EXPECT_EXIT runs the call in a child process. _Exit at the first progress report runs no
    // destructors, so nothing is tidied away, and code 7 tells this end from any other. The parent
    // then looks at what is left on the disk.
    EXPECT_EXIT(domain::makeSafetyCopy(request(), [](qint64, qint64) { std::_Exit(7); }, domain::systemFreeSpace, when),
                ::testing::ExitedWithCode(7), "");
    EXPECT_FALSE(QFileInfo::exists(good));
    EXPECT_TRUE(QFileInfo(good + ".nedokoncana").isDir());

    const auto next = domain::makeSafetyCopy(request(), {}, domain::systemFreeSpace, when);
    ASSERT_TRUE(next.ok()) << next.refusal->text.toStdString();
    // The good name itself is free, but the unfinished folder beside it reserves it, so the next
    // copy moves on to _2.
    EXPECT_EQ(next.folder, good + "_2");
    expectSameTables(schema::databaseFile(book.ledger, schema::Database::Gk),
                     schema::databaseFile(next.folder, schema::Database::Gk));
}

// The databases are copied at once: one that cannot be written stops them all, and nothing
// is left of any of them.
TEST_F(SafetyCopy, AFileThatCannotBeWrittenStopsEveryCopyAndLeavesNothing)
{
    if (test::onServer())
        GTEST_SKIP() << "the copy's files are written by the move";
    const QStringList before = leftBeside();
    // Files may grow no larger than a few pages: the year's GK cannot be written whole.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered, to 16 KB. The hard limit stays as it was, because an
    // ordinary process could not raise it again.
    const rlimit small{16 * 1024, limit.rlim_max};
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the copy can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = domain::makeSafetyCopy(request(), {}, domain::systemFreeSpace, when);
    // The limit and the signal are put back before the result is checked: a failing ASSERT returns
    // at once and would leave later tests in this process with the small limit.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.refusal->text.startsWith("Varnostne kopije ni bilo mogoče narediti: "))
        << result.refusal->text.toStdString();
    EXPECT_TRUE(result.folder.isEmpty());
    EXPECT_EQ(leftBeside(), before);
}

// A folder of the copy's name made meanwhile (another workstation's copy in the same second)
// is neither written into nor replaced.
TEST_F(SafetyCopy, AFolderOfTheSameNameMadeMeanwhileIsLeftAlone)
{
    const QString good = domain::safetyCopyFolder(book.ledger, when);
    const QString theirs = QDir(good).filePath("GK.db");
    // The foreign folder is made at the last report, when all has been copied but the folder does
    // not yet bear its final name. This is the latest moment the callback can reach, after any
    // earlier check that the name was free.
    const auto result = domain::makeSafetyCopy(request(), [&](qint64 done, qint64 total) {
        if (done == total && !QFileInfo::exists(good)) {
            QDir().mkpath(good);
            QFile f(theirs);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("theirs");
        }
    }, domain::systemFreeSpace, when);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.refusal->text.startsWith("Varnostne kopije ni bilo mogoče narediti: "))
        << result.refusal->text.toStdString();
    EXPECT_EQ(QDir(good).entryList(QDir::Files), QStringList{"GK.db"});
    QFile f(theirs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file has the name the copy's own GK database would have, so unchanged contents show that
    // nothing was written over it.
    EXPECT_EQ(f.readAll(), "theirs");
    EXPECT_FALSE(QFileInfo::exists(good + ".nedokoncana"));
}

// On a server others go on writing while the copy is made; the copy holds the state it began in,
// every table of it. (On folders their writes wait until the copy is done.)
TEST_F(SafetyCopy, OnAServerWritesMadeMeanwhileStayOutOfTheCopy)
{
    if (!test::onServer())
        GTEST_SKIP() << "on folders a writer waits for the copy";
    // Gives -1 when no row comes back, a figure no real count can have.
    const auto count = [](engine::Connection& c, const QString& alias, const QString& table) {
        engine::Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(c.qualified(alias, table)));
        return st.step() ? st.columnInt(0) : -1;
    };
    const std::int64_t lines = count(book.connection(), "GK", "PROMGK");
    const std::int64_t items = count(book.connection(), "GK", "PROMSA");
    bool wrote = false;
    const auto result = domain::makeSafetyCopy(request(), [&](qint64, qint64) {
        if (wrote)
            return;
        // Set before the writes, so later reports return at once and exactly one line and one item
        // are added, at the first report.
        wrote = true;
        book.line(3, "1000", 500, 0);
        book.item(2, "1200", 8, 500, 0, false);
    }, domain::systemFreeSpace, when);
    ASSERT_TRUE(result.ok()) << result.refusal->text.toStdString();
    ASSERT_TRUE(wrote);
    // The original must have grown by the new line; otherwise the equal counts in the copy would
    // prove nothing.
    EXPECT_EQ(count(book.connection(), "GK", "PROMGK"), lines + 1);
    engine::Connection copy(engine::Storage::folders());
    copy.attach(schema::databaseFile(result.folder, schema::Database::Gk), "GK");
    EXPECT_EQ(count(copy, "GK", "PROMGK"), lines);
    // The item was written in the same callback as the line, so an unchanged count here shows that
    // both tables were read from one state, whichever was copied first.
    EXPECT_EQ(count(copy, "GK", "PROMSA"), items);
}

} // namespace
