/*
 * Checks that tables are written to backup files, split over several media when one is too small,
 * and read back unchanged. The Split cases try the arithmetic alone. BackupRestore then works on a
 * demo company in a temporary folder, where one folder plays the drive and the callbacks given to
 * backupTable() and restoreTable() swap its files as a user would change media. Most tests take
 * the table's contents as text, back up, change or damage something, restore, and compare. Posting
 * lines changed by plain SQL need recomputeTurnover() afterwards, because turnover is kept apart
 * from the lines.
 */
#include "../engine/TestServer.h"
#include "KeptTurnover.h"
#include "KilledMidWrite.h"

#include "domain/backup/Backup.h"
#include "domain/installation/Installation.h"
#include "domain/posting/LedgerTools.h"
#include "engine/AuditTrail.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/TableFile.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace gk;
using domain::BackupSplit;

namespace {

// ------------------------------------------------------------------ the split over media

struct SplitCase {
    const char* name;
    // Lengths in bytes: the file's header once, then one record for each row.
    int header, record;
    std::int64_t rows, freeBytes;
    // Rows are counted from 1, and the part that completes the table is marked last.
    QList<BackupSplit::Part> parts;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsTheRowsIntoWholeRecordsPerMedium)
{
    const SplitCase& c = GetParam();
    BackupSplit split(c.header, c.record, c.rows);
    QList<BackupSplit::Part> parts;
    // The bound of ten is needed: a medium with no room for a single record yields parts of no
    // rows, and the split would not get done.
    while (!split.done() && parts.size() < 10)
        parts << split.next(c.freeBytes);
    // Ends the test on a different number of parts, before the loop indexes both lists.
    ASSERT_EQ(parts.size(), c.parts.size());
    for (int i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].firstRow, c.parts[i].firstRow) << "part " << i;
        EXPECT_EQ(parts[i].rows, c.parts[i].rows) << "part " << i;
        EXPECT_EQ(parts[i].last, c.parts[i].last) << "part " << i;
    }
}

// Of the free bytes 4096 are held back and the header is taken off; whole records fill the rest.
// For 51096 that is 51096 - 4096 - 1000 = 46000, or 460 records of 100. One byte under the need
// for 1,000 rows leaves 99999, so 999 fit and the last row needs another medium. With 5195 there
// are 99 bytes left, too few for a record.
INSTANTIATE_TEST_SUITE_P(
    Media, Split,
    ::testing::Values(
        SplitCase{"ThreeMedia", 1000, 100, 1000, 51096, {{1, 460, false}, {461, 460, false}, {921, 80, true}}},
        SplitCase{"RoomForAll", 1000, 100, 1000, 101000 + 4096, {{1, 1000, true}}},
        SplitCase{"OneByteShort", 1000, 100, 1000, 101000 + 4095, {{1, 999, false}, {1000, 1, true}}},
        SplitCase{"Empty", 1000, 100, 0, 5096, {{1, 0, true}}},
        SplitCase{"MediumTooSmallForARecord", 1000, 100, 10, 5195, {{1, 0, false}, {1, 0, false}, {1, 0, false},
                                                                      {1, 0, false}, {1, 0, false}, {1, 0, false},
                                                                      {1, 0, false}, {1, 0, false}, {1, 0, false},
                                                                      {1, 0, false}}}),
    [](const auto& c) { return std::string(c.param.name); });

// ------------------------------------------------------------------ backup and restore

const domain::BackupTable& tableNamed(const char* table)
{
    // The caller gets a reference into the list of backupTables(), so the list has to outlive the
    // call.
    for (const domain::BackupTable& t : domain::backupTables())
        if (t.table == QLatin1String(table))
            return t;
    // A name that is not in the list ends the test at once instead of backing up some other table.
    throw std::logic_error("no such table");
}

// The demo company with a book of 1,000 more posting lines.
struct BackupRestore : ::testing::Test {
    // First among the members, so it is removed last, after the workspace has closed its files.
    QTemporaryDir dir;
    // The paths of the two databases, and the folder that plays the medium in the drive.
    QString gk, sifranti, folder;
    std::unique_ptr<engine::Workspace> ws;

    void SetUp() override
    {
        // The installation must exist before the paths can be attached, and the workspace before
        // lines can be added. The flag asks for the demo data.
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        gk = schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                  schema::Database::Gk);
        sifranti = schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti);
        folder = QDir(dir.path()).filePath("medium");
        QDir().mkpath(folder);
        ws = workspace();
        addLines(1000);
    }
    // Opens a new workspace over the same two databases at each call. Tests use this for a second
    // user of the tables, for the restore that gets killed, and to look at the files afresh
    // afterwards.
    std::unique_ptr<engine::Workspace> workspace()
    {
        auto w = std::make_unique<engine::Workspace>(QStringLiteral("Shranjevanje"));
        w->attach(gk, "GK");
        w->attach(sifranti, "SIFRANTI");
        return w;
    }
    QString promgk() { return ws->connection().qualified("GK", "PROMGK"); }
    void addLines(int n)
    {
        // The recursive query counts i from 1 to n. An even i becomes a debit of i on account
        // 1000, an odd one a credit of i on 7600, and i = 2 and 3 share the document B1. Codes and
        // texts are padded to a fixed width by substr. Numbers start at 1001 in each call, so a
        // second call repeats them. The space in "i % 2" matters: without it arg() would take it
        // for a placeholder.
        ws->connection().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO %1 (zap_st, sif_nal, datum_nal, sif_kon, sif_protikon, debet, kredit, tekst) "
                           "SELECT i + 1000, substr('B' || (i / 2) || '          ', 1, 10), '2026-05-01', CASE i % 2 WHEN 0 THEN '1000      ' ELSE "
                           "'7600      ' END, '1200      ', CASE i % 2 WHEN 0 THEN i ELSE 0 END, CASE i % 2 WHEN 0 "
                           "THEN 0 ELSE i END, substr('VRSTICA ' || i || '                              ', 1, 30) FROM n")
                .arg(promgk())
                .arg(n));
        // The lines went in by plain SQL, so the kept turnover has to be brought up to date here.
        domain::recomputeTurnover(*ws);
    }
    std::int64_t scalar(const QString& sql)
    {
        // Reads the first column of the first row, so it suits queries that yield one row, such as
        // a count or a sum.
        engine::Statement st = ws->connection().prepare(sql);
        st.step();
        return st.columnInt(0);
    }
    // The stored rows as text, for comparing a table before and after.
    std::string contents(const QString& table)
    {
        QStringList out;
        // The argument goes in right after FROM, so a caller may add a condition to the table's
        // name, as in "... WHERE _del = 0".
        engine::Statement st = ws->connection().prepare(
            QStringLiteral("SELECT * FROM %1 ORDER BY _recno").arg(table));
        while (st.step()) {
            QStringList row;
            // Starts at the second column, so the first one is not compared. The test that needs
            // equal record numbers reads them separately.
            for (int i = 1; i < st.columnCount(); ++i)
                row << st.columnText(i);
            out << row.join(u'|');
        }
        return out.join(u'\n').toStdString();
    }
    // Media are folders moved aside when the user changes them, as if taken out of the drive.
    QStringList takeOut(int medium)
    {
        // Moves the files out, which leaves the drive folder empty for the next medium. Each
        // medium has its own folder, since parts on different media can share a file name.
        const QString aside = QDir(dir.path()).filePath(QStringLiteral("taken%1").arg(medium));
        QDir().mkpath(aside);
        QStringList names = QDir(folder).entryList(QDir::Files);
        for (const QString& n : names)
            EXPECT_TRUE(QFile::rename(QDir(folder).filePath(n), QDir(aside).filePath(n)));
        return names;
    }
    void putIn(int medium)
    {
        // The drive is cleared first because QFile::copy does not overwrite. The files are copied,
        // not moved, so the same medium can be put in again later.
        for (const QString& n : QDir(folder).entryList(QDir::Files))
            QFile::remove(QDir(folder).filePath(n));
        const QString aside = QDir(dir.path()).filePath(QStringLiteral("taken%1").arg(medium));
        for (const QString& n : QDir(aside).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(QDir(aside).filePath(n), QDir(folder).filePath(n)));
    }
    // The first and last zap_st of a backup file.
    std::pair<std::int64_t, std::int64_t> span(const QString& path)
    {
        engine::TableFileReader reader(path);
        // Below zero means that no row has been read yet, and a file without rows returns -1 for
        // both. This relies on zap_st not being negative.
        std::int64_t first = -1, last = -1;
        const int zap = reader.info().def.fieldIndex("zap_st");
        while (reader.next()) {
            last = reader.values()[zap].toInteger();
            if (first < 0)
                first = last;
        }
        // Called once the rows are used up, to close the reading of the file.
        reader.finish();
        return {first, last};
    }
};

TEST_F(BackupRestore, ATableLargerThanAMediumGoesOverSeveralAndComesBackInOrder)
{
    const domain::BackupTable& t = tableNamed("PROMGK");
    ws->connection().exec(QStringLiteral("DELETE FROM %1 WHERE zap_st < 1000").arg(promgk())); // exactly 1,000 rows
    // One row is marked deleted but still stored. The text taken for comparison leaves it out,
    // since packing removes it before the rows are split.
    ws->connection().exec(QStringLiteral("UPDATE %1 SET _del = 1 WHERE zap_st = 1001").arg(promgk()));
    domain::recomputeTurnover(*ws);
    const std::string before = contents(QStringLiteral("%1 WHERE _del = 0").arg(promgk()));
    const engine::TableFileShape shape = engine::tableFileShape(ws->connection().tableDef("GK", "PROMGK"));
    // Room for exactly 460 records, with the 4096 bytes that the split holds back. The record
    // length is widened to 64 bits before the product.
    const std::int64_t medium = shape.headerLength + 460 * std::int64_t(shape.recordLength) + 4096;
    int changes = 0;
    // The first callback tells the free space of the medium. The second is called when the next
    // medium is needed: it clears the drive and returns true to go on.
    domain::BackupMedia media{[&](const QString&) { return medium; }, [&] {
                                  takeOut(++changes);
                                  return true;
                              }};

    ASSERT_TRUE(domain::backupTable(*ws, t, folder, media));

    ASSERT_EQ(changes, 2);
    // The last part is still in the drive, as no change follows it.
    takeOut(3);
    // A part with more to come is named MP1, whichever medium it is on; the last one is named MP.
    // This is how the end of the backup can be told.
    EXPECT_EQ(QDir(QDir(dir.path()).filePath("taken1")).entryList(QDir::Files), QStringList{"Promgk.MP1"});
    EXPECT_EQ(QDir(QDir(dir.path()).filePath("taken2")).entryList(QDir::Files), QStringList{"Promgk.MP1"});
    EXPECT_EQ(QDir(QDir(dir.path()).filePath("taken3")).entryList(QDir::Files), QStringList{"Promgk.MP"});
    // Packed first: the deleted line 1001 is gone, so the rows are 1002..2000 (999 of them).
    EXPECT_EQ(span(QDir(dir.path()).filePath("taken1/Promgk.MP1")), std::make_pair(std::int64_t(1002), std::int64_t(1461)));
    EXPECT_EQ(span(QDir(dir.path()).filePath("taken2/Promgk.MP1")), std::make_pair(std::int64_t(1462), std::int64_t(1921)));
    EXPECT_EQ(span(QDir(dir.path()).filePath("taken3/Promgk.MP")), std::make_pair(std::int64_t(1922), std::int64_t(2000)));

    // Makes the table differ from the backup, so that a restore that did nothing would fail the
    // comparison.
    addLines(5); // changed since the backup
    putIn(1);
    int asked = 0;
    const domain::RestoreOutcome out = domain::restoreTable(*ws, t, folder, {[&](const domain::BackupTable&) {
                                                                 // Medium 1 is already in, so the first request
                                                                 // brings medium 2 and the second medium 3.
                                                                 putIn(++asked + 1);
                                                                 return true;
                                                             }});
    ASSERT_TRUE(out.restored) << out.problem.toStdString();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(contents(promgk()), before);
    test::expectKeptTurnoverMatchesTheLines(*ws);
    const QString prom = ws->connection().qualified("GK", "PROM");
    // The restore must also bring the kept totals into line with the restored rows, not just the
    // rows themselves.
    EXPECT_EQ(scalar(QStringLiteral("SELECT salddebet FROM %1").arg(prom)),
              scalar(QStringLiteral("SELECT sum(debet) FROM %1").arg(promgk())));
}

// A table that fits finds its deleted rows while it is written: packed then, and written
// again, on the medium measured once.
TEST_F(BackupRestore, DeletedRowsOfATableThatFitsAreGoneFromTheTableAndItsFile)
{
    const domain::BackupTable& t = tableNamed("PROMGK");
    ws->connection().exec(QStringLiteral("UPDATE %1 SET _del = 1 WHERE zap_st IN (1500, 1999)").arg(promgk()));
    const std::int64_t kept = scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE _del = 0").arg(promgk()));
    const std::string before = contents(QStringLiteral("%1 WHERE _del = 0").arg(promgk()));
    int measured = 0;
    // Counts how often the free space is asked for; the second writing must do with the first
    // answer.
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {[&](const QString& f) {
                                                          ++measured;
                                                          return domain::freeSpaceOf(f);
                                                      },
                                                      [] {
                                                          // The table fits on one medium, so a request for
                                                          // another is a failure in itself.
                                                          ADD_FAILURE() << "asked for another medium";
                                                          return false;
                                                      }}));
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Promgk.MP"});
    engine::TableFileReader reader(QDir(folder).filePath("Promgk.MP"));
    // The header must give the number of rows after packing, not the number the first writing
    // began with.
    EXPECT_EQ(reader.info().rowCount, kept);
    const int zap = reader.info().def.fieldIndex("zap_st");
    while (reader.next()) {
        EXPECT_FALSE(reader.isDeleted());
        EXPECT_NE(reader.values()[zap].toInteger(), 1500);
    }
    reader.finish();
    // Counts without a condition on _del, so marked rows that were still stored would show.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(promgk())), kept);
    EXPECT_EQ(contents(promgk()), before);
    // Empty callbacks are enough here, because the single file is already the last part.
    const domain::RestoreOutcome out = domain::restoreTable(*ws, t, folder, {});
    ASSERT_TRUE(out.restored) << out.problem.toStdString();
    EXPECT_EQ(contents(promgk()), before);
}

TEST_F(BackupRestore, RecordNumbersWithGapsAndNoDeletedRowSplitWithoutLosingARow)
{
    const domain::BackupTable& t = tableNamed("PROMGK");
    // Removed by another program: gaps in the record numbers, yet nothing for packing.
    ws->connection().exec(QStringLiteral("DELETE FROM %1 WHERE _recno BETWEEN 100 AND 400").arg(promgk()));
    domain::recomputeTurnover(*ws);
    const std::string before = contents(promgk());
    const engine::TableFileShape shape = engine::tableFileShape(ws->connection().tableDef("GK", "PROMGK"));
    const std::int64_t medium = shape.headerLength + 250 * std::int64_t(shape.recordLength) + 4096;
    int changes = 0;
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {[&](const QString&) { return medium; }, [&] {
                                                          takeOut(++changes);
                                                          return true;
                                                      }}));
    ASSERT_EQ(changes, 2); // 711 rows: 250, 250 and 211
    takeOut(3);
    // Two full parts of 250 rows leave 711 - 500 = 211 for the last.
    EXPECT_EQ(engine::readTableFileHeader(QDir(dir.path()).filePath("taken3/Promgk.MP")).rowCount, 211);
    putIn(1);
    // Starts at 1 for the medium already in, so the first request puts in number 2.
    int asked = 1;
    const domain::RestoreOutcome out = domain::restoreTable(*ws, t, folder, {[&](const domain::BackupTable&) {
                                                                 putIn(++asked);
                                                                 return true;
                                                             }});
    ASSERT_TRUE(out.restored) << out.problem.toStdString();
    EXPECT_EQ(contents(promgk()), before);
}

TEST_F(BackupRestore, TheSameMediumPutInAgainIsNotReadTwice)
{
    const domain::BackupTable& t = tableNamed("PROMGK");
    const engine::TableFileShape shape = engine::tableFileShape(ws->connection().tableDef("GK", "PROMGK"));
    const std::int64_t rows = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(promgk()));
    // Half the rows and one more fit on a medium, which makes exactly two parts whatever the demo
    // data holds: 1,012 rows would go as 507 and 505.
    const std::int64_t medium = shape.headerLength + (rows / 2 + 1) * std::int64_t(shape.recordLength) + 4096;
    int changes = 0;
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {[&](const QString&) { return medium; }, [&] {
                                                          takeOut(++changes);
                                                          return true;
                                                      }}));
    takeOut(2);
    const std::string before = contents(promgk());
    putIn(1);
    int asked = 0;
    const domain::RestoreOutcome out = domain::restoreTable(*ws, t, folder, {[&](const domain::BackupTable&) {
                                                                 ++asked;
                                                                 // The first request is answered with medium 1 again,
                                                                 // the second with medium 2. The restore must notice
                                                                 // the repeated part and ask once more; reading it
                                                                 // again would double its rows.
                                                                 putIn(asked == 1 ? 1 : 2);
                                                                 return true;
                                                             }});
    ASSERT_TRUE(out.restored) << out.problem.toStdString();
    // One request for the wrong medium and one for the right one.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(contents(promgk()), before);
}

TEST_F(BackupRestore, AnEmptyTableYieldsAFileOfNoRowsAndRestoresEmpty)
{
    const domain::BackupTable& t = tableNamed("OBDO");
    ws->connection().exec(QStringLiteral("DELETE FROM %1").arg(ws->connection().qualified("GK", "OBDO")));
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Obdo.MP"});
    // A table without rows still gives one part, and that part is the last, hence the name MP with
    // a row count of zero.
    EXPECT_EQ(engine::readTableFileHeader(QDir(folder).filePath("Obdo.MP")).rowCount, 0);
}

// The trail records a restore once a table, not every row it empties and writes again.
TEST_F(BackupRestore, ARestoreLeavesOneSummaryInTheTrail)
{
    const domain::BackupTable& t = tableNamed("PROMGK");
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {}));
    // The trail is stored under an alias of its own, made from the trail's prefix and the name of
    // the database it follows.
    const QString trail = ws->connection().qualified(QString(engine::audit::TrailAlias) + "_GK", engine::audit::trailTable("GK"));
    const std::int64_t before = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(trail));
    const domain::RestoreOutcome out = domain::restoreTable(*ws, t, folder, {});
    ASSERT_TRUE(out.restored) << out.problem.toStdString();
    // One more entry, although the restore wrote more than a thousand rows.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(trail)), before + 1);
    // The highest id is the newest entry, the one the restore has just left.
    engine::Statement st = ws->connection().prepare(
        QStringLiteral("SELECT op, tabela, polja FROM %1 ORDER BY id DESC LIMIT 1").arg(trail));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnText(0), QString(engine::audit::Summary));
    EXPECT_EQ(st.columnText(1), QString("PROMGK"));
    // The summary's text ends with the number of rows now in the table.
    EXPECT_TRUE(st.columnText(2).endsWith(QStringLiteral(": %1 zapisov").arg(scalar(
        QStringLiteral("SELECT count(*) FROM %1 WHERE _del = 0").arg(promgk())))))
        << st.columnText(2).toStdString();
}

// A restored table is the table it was: its tags and name keys, its rows in their record
// numbers, the views over it, and the trail's triggers that record the next change.
TEST_F(BackupRestore, ARestoredTableKeepsItsTagsKeysViewsAndTrail)
{
    struct Case {
        const char* table;
        const char* field; // a text field the change after the restore writes
    };
    // One table from each of the two databases, so the trail and the views are looked up under
    // both aliases.
    for (const Case& k : {Case{"PROMGK", "tekst"}, Case{"KOPL", "naz_kon"}}) {
        SCOPED_TRACE(k.table);
        const domain::BackupTable& t = tableNamed(k.table);
        engine::Connection& c = ws->connection();
        const QString table = c.qualified(t.alias, t.table);
        // Reads the record numbers on their own, as contents() leaves out the first column.
        const auto recnos = [&] {
            std::vector<std::int64_t> out;
            engine::Statement st = c.prepare(QStringLiteral("SELECT _recno FROM %1 ORDER BY _recno").arg(table));
            while (st.step())
                out.push_back(st.columnInt(0));
            return out;
        };
        // An empty table would pass the comparisons below without showing anything.
        ASSERT_GT(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0);
        ASSERT_TRUE(domain::backupTable(*ws, t, folder, {}));
        const QList<engine::TagDef> tags = c.tableDef(t.alias, t.table).tags;
        const std::string rows = contents(table); // the name keys' columns with the rest
        const std::vector<std::int64_t> numbers = recnos();
        QStringList views; // on folders the table is dropped and its successor renamed under them
        // The list of views comes from sqlite_master, and the temporary view is SQLite's too, so
        // both are left out on a server.
        if (!test::onServer()) {
            // After arg() the pattern reads '%PROMGK%', which finds the views whose definition
            // names the table.
            engine::Statement list = c.prepare(
                QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'view' AND sql LIKE '%%2%'")
                    .arg(c.schemaOf(t.alias), t.table));
            while (list.step())
                views << c.qualified(t.alias, list.columnText(0));
            // The forms' views over the books are the connection's own.
            c.exec(QStringLiteral("CREATE TEMP VIEW \"pogled_%1\" AS SELECT * FROM %2").arg(t.table, table));
        }

        ASSERT_TRUE(domain::restoreTable(*ws, t, folder, {}).restored);
        EXPECT_EQ(c.tableDef(t.alias, t.table).tags, tags);
        EXPECT_EQ(contents(table), rows);
        EXPECT_EQ(recnos(), numbers);
        // Counting through a view makes SQLite resolve its tables again, so a view left pointing
        // at a dropped table would throw here.
        for (const QString& v : views)
            EXPECT_NO_THROW(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(v))) << v.toStdString();
        if (!test::onServer()) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM temp.\"pogled_%1\"").arg(t.table)),
                      std::int64_t(numbers.size()));
        }
        const QString trail = engine::audit::trailOf(c, t.alias);
        // Counted after the restore, so its own summary is already included and the update below
        // accounts for the one new entry.
        const std::int64_t entries = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(trail));
        // Changes a single row, the one with the lowest record number. A trigger lost in the
        // restore would leave the count as it was.
        c.exec(QStringLiteral("UPDATE %1 SET %2 = 'PO RESTAVRIRANJU' WHERE _recno = (SELECT min(_recno) FROM %1)")
                   .arg(table, QLatin1String(k.field)));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(trail)), entries + 1);
    }
}

TEST_F(BackupRestore, ADamagedOrForeignOrMissingFileIsRefusedAndTheTableKept)
{
    const domain::BackupTable& t = tableNamed("KOPL");
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {}));
    // This second file serves below as a readable backup of the wrong table.
    ASSERT_TRUE(domain::backupTable(*ws, tableNamed("PART"), folder, {}));
    const QString kopl = ws->connection().qualified("SIFRANTI", "KOPL");
    // The table now differs from its backup, so even a partly applied restore would change the
    // contents.
    ws->connection().exec(QStringLiteral("UPDATE %1 SET naz_kon = 'SPREMENJENO'").arg(kopl));
    const std::string before = contents(kopl);
    const QString path = QDir(folder).filePath("Kopl.MP");
    {
        // Overwrites one byte near the end and leaves the size alone, so the damage lies in the
        // data and not in the length. The block closes the file before the restore reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 10);
        f.write("X");
    }
    domain::RestoreOutcome out = domain::restoreTable(*ws, t, folder, {});
    EXPECT_FALSE(out.restored);
    EXPECT_TRUE(out.problem.endsWith(QStringLiteral("Tabela KOPL ostane nespremenjena."))) << out.problem.toStdString();
    EXPECT_EQ(contents(kopl), before);

    // The old file has to go first, as QFile::copy does not overwrite. The name is then right
    // while the contents belong to PART.
    QFile::remove(path);
    QFile::copy(QDir(folder).filePath("Part.MP"), path);
    out = domain::restoreTable(*ws, t, folder, {});
    EXPECT_FALSE(out.restored);
    EXPECT_TRUE(out.problem.contains(QStringLiteral("ni varnostna kopija tabele KOPL"))) << out.problem.toStdString();
    EXPECT_EQ(contents(kopl), before);

    QFile::remove(path);
    out = domain::restoreTable(*ws, t, folder, {});
    EXPECT_FALSE(out.restored);
    EXPECT_TRUE(out.problem.startsWith(QStringLiteral("Datoteke Kopl.MP ni v mapi"))) << out.problem.toStdString();
    EXPECT_EQ(contents(kopl), before);
}

TEST_F(BackupRestore, ATableOpenElsewhereIsNeitherSavedNorRestored)
{
    const domain::BackupTable& t = tableNamed("KOPL");
    // Made while the table is still free, so that the restore below has a good file and fails on
    // the lock alone.
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {}));
    auto other = workspace();
    // Holds the table open until the test ends, and must stay in scope for both attempts.
    engine::Cursor open(*other, "SIFRANTI", "KOPL");
    const std::string before = contents(ws->connection().qualified("SIFRANTI", "KOPL"));
    EXPECT_THROW(domain::backupTable(*ws, t, folder, {}), engine::LockError);
    EXPECT_THROW(domain::restoreTable(*ws, t, folder, {}), engine::LockError);
    EXPECT_EQ(contents(ws->connection().qualified("SIFRANTI", "KOPL")), before);
}

TEST_F(BackupRestore, ARestoreKilledMidwayLeavesTheTableAsItWas)
{
    const domain::BackupTable& t = tableNamed("PROMGK");
    // Gives the restore enough to write that it can be caught in the middle.
    addLines(100000);
    ASSERT_TRUE(domain::backupTable(*ws, t, folder, {}));
    ws->connection().exec(QStringLiteral("DELETE FROM %1 WHERE zap_st > 50000").arg(promgk()));
    domain::recomputeTurnover(*ws);
    const std::string before = contents(promgk());
    // Closed before the restore starts, which opens a workspace of its own inside the lambda.
    ws.reset();
    const QString journal = gk + QStringLiteral("-journal");
    // Tells when the writing has begun, so that the kill does not come too early. In a folder the
    // sign is content in SQLite's rollback journal beside the database; a server needs a check of
    // its own.
    const std::function<bool()> began =
        test::onServer() ? test::writingOnServer(gk) : test::journalHasContent(journal);
    ASSERT_TRUE(test::killedWhileWriting(began, [&] {
        auto own = workspace();
        domain::restoreTable(*own, t, folder, {});
    }));

    // A new workspace reads what the kill left on disk. SQLite rolls back an unfinished
    // transaction from its journal when the database is next read.
    ws = workspace();
    EXPECT_EQ(contents(promgk()), before);
    test::expectKeptTurnoverMatchesTheLines(*ws);
}

} // namespace
