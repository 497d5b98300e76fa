#include "../engine/TestServer.h"
#include "YearEndFixture.h"

#include "domain/maintenance/SafetyCopy.h"
#include "engine/Cursor.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace gk;
using test::SmallLedger;

namespace {

struct SafetyCopy : ::testing::Test {
    SmallLedger book;
    const QDateTime when{QDate(2026, 12, 22), QTime(13, 5, 9)};

    SafetyCopy()
    {
        book.line(1, "1200", 40000, 0);
        book.line(2, "1200", 0, 90000, true);
        book.item(1, "1200", 7, 40000, 0, false);
        book.add("KPI", "KNJIGAPR", {{"zap_st", engine::Value::integer(1)}});
    }
    domain::SafetyCopyRequest request() const
    {
        return {book.ledger, domain::businessYearDatabases(book.ledger), {}};
    }
    QStringList leftBeside() const
    {
        return QDir(book.dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// Every table of the copy against the same table of the original, row by row with the engine's
// own columns, read through a connection of the test's own.
void expectSameTables(const QString& original, const QString& copy)
{
    engine::Connection a, b;
    a.attach(original, "A");
    b.attach(copy, "B");
    ASSERT_EQ(a.tables("A"), b.tables("B"));
    ASSERT_FALSE(a.tables("A").isEmpty());
    for (const QString& t : a.tables("A")) {
        SCOPED_TRACE(t.toStdString());
        const auto read = [&](engine::Connection& c, const QString& alias) {
            QList<QStringList> rows;
            engine::Statement st = c.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(c.qualified(alias, t)));
            while (st.step()) {
                QStringList row;
                for (int i = 0; i < st.columnCount(); ++i)
                    row << (st.columnIsNull(i) ? QStringLiteral("NULL") : st.columnText(i));
                rows << row;
            }
            return rows;
        };
        EXPECT_EQ(read(a, "A"), read(b, "B"));
    }
    // The indexes came along too.
    engine::Statement ia = a.prepare("SELECT name, sql FROM sqlite_master ORDER BY name");
    engine::Statement ib = b.prepare("SELECT name, sql FROM sqlite_master ORDER BY name");
    while (ia.step()) {
        ASSERT_TRUE(ib.step());
        EXPECT_EQ(ia.columnText(0), ib.columnText(0));
        EXPECT_EQ(ia.columnText(1), ib.columnText(1));
    }
    EXPECT_FALSE(ib.step());
}

TEST_F(SafetyCopy, EveryDatabaseCopiedTableByTableIntoAFolderBesideTheYear)
{
    GK_SERVER_GAP("the safety copy is made of SQLite files");
    QList<std::pair<qint64, qint64>> steps;
    const auto result = domain::makeSafetyCopy(request(), [&](qint64 done, qint64 total) { steps.append({done, total}); },
                                               domain::systemFreeSpace, when);
    ASSERT_TRUE(result.ok()) << result.refusal->text.toStdString();
    EXPECT_EQ(result.folder, QDir(book.dir.path()).filePath("2026_kopija_2026-12-22_13-05-09"));
    for (const auto db : {schema::Database::Gk, schema::Database::Kpi}) {
        SCOPED_TRACE(schema::databaseName(db).toStdString());
        expectSameTables(schema::databaseFile(book.ledger, db), schema::databaseFile(result.folder, db));
    }
    ASSERT_FALSE(steps.isEmpty());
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
    GK_SERVER_GAP("the safety copy is made of SQLite files");
    auto r = request();
    r.files << schema::databaseFile(book.common, schema::Database::Sifranti);
    const auto result = domain::makeSafetyCopy(r, {}, domain::systemFreeSpace, when);
    ASSERT_TRUE(result.ok());
    expectSameTables(schema::databaseFile(book.common, schema::Database::Sifranti),
                     schema::databaseFile(result.folder, schema::Database::Sifranti));
}

TEST_F(SafetyCopy, TooLittleSpaceMakesNoCopyAndLeavesNothing)
{
    GK_SERVER_GAP("the safety copy is made of SQLite files");
    const QStringList before = leftBeside();
    qint64 asked = -1;
    const auto result = domain::makeSafetyCopy(request(), {}, [&](const QString& folder) {
        EXPECT_EQ(QFileInfo(folder).absoluteFilePath(), QFileInfo(book.dir.path()).absoluteFilePath());
        asked = 1;
        return qint64(4096);
    }, when);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(result.refusal->text.startsWith("Za varnostno kopijo ni dovolj prostora: potrebnih je "))
        << result.refusal->text.toStdString();
    EXPECT_TRUE(result.folder.isEmpty());
    EXPECT_EQ(leftBeside(), before);
}

TEST_F(SafetyCopy, ATableInExclusiveUseElsewhereStopsTheCopyButTheCallersOwnDoesNot)
{
    GK_SERVER_GAP("the safety copy is made of SQLite files");
    const QString gk = schema::databaseFile(book.ledger, schema::Database::Gk);
    const QStringList before = leftBeside();
    {
        engine::Workspace other(QStringLiteral("Indeksiranje"));
        other.attach(gk, "GK");
        engine::Cursor packing(other, "GK", "PROMSA", engine::Use::Exclusive);
        const auto refused = domain::makeSafetyCopy(request(), {}, domain::systemFreeSpace, when);
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.refusal->text.startsWith("Varnostne kopije ni bilo mogoče narediti: "));
        EXPECT_EQ(leftBeside(), before);

        auto mine = request();
        mine.heldExclusively = {{gk, "PROMSA"}};
        const auto made = domain::makeSafetyCopy(mine, {}, domain::systemFreeSpace, when);
        ASSERT_TRUE(made.ok()) << made.refusal->text.toStdString();
        expectSameTables(gk, schema::databaseFile(made.folder, schema::Database::Gk));
    }
}

} // namespace
