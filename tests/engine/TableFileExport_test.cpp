#include "ChildProcess.h"
#include "TableFileRows.h"
#include "TestDb.h"
#include "engine/Error.h"
#include "engine/TableFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace gk::engine;
using gk::test::ChildProcess;
using gk::test::readBytes;
using gk::test::StoredRow;
using gk::test::storedRows;
using gk::test::TestDb;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Record numbers so far apart that every pair of rows is a range of its own, however large a
// range the writer reads at once: a small table then goes through many readers.
constexpr std::int64_t Apart = 1000003;
std::int64_t spreadRecno(int i)
{
    return (i / 2) * Apart + 1 + i % 2;
}

struct TableFileExport : ::testing::Test {
    TestDb db;
    std::unique_ptr<Workspace> ws = db.workspace();
    QString file = db.file("PROMGK.MP");

    Connection& c() { return ws->connection(); }

    // Text beyond ASCII after a run of ASCII, and ASCII of every length up to the width.
    static QString plainOrNot(int i)
    {
        if (i % 3 == 0)
            return u8("Vrstica %1 žabe").arg(i);
        return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ%1").arg(i, 4, 10, QLatin1Char('0')).left(30 - i % 23);
    }

    // Rows of every kind the writer lays out: memo text or none, marks, text beyond ASCII,
    // empty dates; then moved apart to spreadRecno(i).
    void fill(int rows, const std::function<QString(int)>& text = {})
    {
        {
            Cursor cur(*ws, "GK", "PROMGK");
            for (int i = 0; i < rows; ++i) {
                const QString memo = i % 3 == 1 ? QString() : u8("opomba %1 – čšž").arg(i).repeated(1 + i % 4);
                cur.appendRow({Value::integer(i + 1), Value(i % 5 == 0 ? u8("ČŠŽ%1").arg(i) : QStringLiteral("N%1").arg(i)),
                               Value(i % 6 == 2 ? QDate() : QDate(2026, 1 + i % 12, 1 + i % 28)), Value("2200"),
                               Decimal(100 * i + 1, 2), Decimal(i % 4 == 0 ? -i : 0, 2),
                               Value(text ? text(i) : plainOrNot(i)), Value(i % 2 == 0), Value(memo)});
                if (i % 7 == 3)
                    cur.deleteRow();
            }
        }
        c().exec(QStringLiteral("UPDATE %1 SET _recno = ((_recno - 1) / 2) * %2 + 1 + (_recno - 1) % 2")
                     .arg(c().qualified("GK", "PROMGK"))
                     .arg(Apart));
    }

    // The file the writer of values makes of the same rows, for comparing byte by byte.
    QByteArray byValues(const QList<StoredRow>& rows)
    {
        const QString path = db.file("VALUES.MP");
        TableFileWriter w(path, c().tableDef("GK", "PROMGK"));
        for (const StoredRow& row : rows)
            w.writeRow(row.values, row.deleted);
        w.finish();
        return readBytes(path);
    }
};

} // namespace

TEST_F(TableFileExport, ATableReadInManyRangesIsWrittenAsItsRowsWouldBe)
{
    fill(41);
    const QList<StoredRow> rows = storedRows(c(), "PROMGK");
    ASSERT_EQ(rows.size(), 41);
    ASSERT_EQ(rows.last().recno, spreadRecno(40));
    writeTableFile(c(), "GK", "PROMGK", file);
    // The memo offsets of every range count from the start of the file's whole memo area.
    EXPECT_EQ(readBytes(file).toHex(' '), byValues(rows).toHex(' '));
    EXPECT_NO_THROW(verifyTableFile(file));
}

TEST_F(TableFileExport, PartsTakeTheRowsAfterARecordNumberAcrossRanges)
{
    fill(30);
    const QList<StoredRow> rows = storedRows(c(), "PROMGK");
    struct Case {
        std::int64_t after, maxRows;
        int first, count; // rows[first], count of them
    };
    for (const Case k : {Case{0, 11, 0, 11}, Case{rows[10].recno, 12, 11, 12}, Case{rows[22].recno, -1, 23, 7},
                         Case{rows[22].recno, 100, 23, 7}, Case{rows[29].recno, -1, 30, 0}, Case{rows[4].recno, 0, 5, 0}}) {
        const TableFileRowsWritten out = writeTableFileRows(c(), "GK", "PROMGK", file, {k.after, k.maxRows});
        EXPECT_EQ(out.rows, k.count) << k.after;
        EXPECT_EQ(out.lastRecno, k.count ? rows[k.first + k.count - 1].recno : k.after) << k.after;
        EXPECT_EQ(readBytes(file).toHex(' '), byValues(rows.mid(k.first, k.count)).toHex(' ')) << k.after;
    }
}

TEST_F(TableFileExport, AGapInTheRecordNumbersOfAnyLengthIsSkippedAtOnce)
{
    fill(6);
    // Far beyond any count of ranges a walk over the numbers could get through.
    constexpr std::int64_t Far = 4000000000000000000;
    c().exec(QStringLiteral("UPDATE %1 SET _recno = _recno + %2 WHERE _recno > 2").arg(c().qualified("GK", "PROMGK")).arg(Far));
    const QList<StoredRow> rows = storedRows(c(), "PROMGK");
    ASSERT_EQ(rows.last().recno, Far + spreadRecno(5));
    writeTableFile(c(), "GK", "PROMGK", file);
    EXPECT_EQ(readBytes(file).toHex(' '), byValues(rows).toHex(' '));
    const TableFileRowsWritten part = writeTableFileRows(c(), "GK", "PROMGK", file, {rows[1].recno, 3});
    EXPECT_EQ(part.rows, 3);
    EXPECT_EQ(part.lastRecno, rows[4].recno);
    EXPECT_EQ(readBytes(file).toHex(' '), byValues(rows.mid(2, 3)).toHex(' '));
}

TEST_F(TableFileExport, ADeletedRowRefusedLeavesNoFileWhereverItLies)
{
    fill(41); // rows 3, 10, 17, 24, 31 and 38 are marked deleted
    const QList<StoredRow> rows = storedRows(c(), "PROMGK");
    for (const int from : {0, 4, 38, 39}) {
        const TableFileRowsWritten out =
            writeTableFileRows(c(), "GK", "PROMGK", file, {from ? rows[from - 1].recno : 0, -1, true});
        EXPECT_EQ(out.deletedFound, from <= 38) << from;
        EXPECT_EQ(QFile::exists(file), from > 38) << from;
        if (from > 38) {
            EXPECT_EQ(readBytes(file).toHex(' '), byValues(rows.mid(from)).toHex(' '));
        }
        QFile::remove(file);
    }
    EXPECT_EQ(QDir(db.dir.path()).entryList({"PROMGK.MP*"}, QDir::Files), QStringList());
}

TEST_F(TableFileExport, ARowThatCannotBeWrittenIsNamedByItsPlaceInTheFile)
{
    // Thirty characters outside the basic plane fit the field but not the file's thirty units.
    fill(41, [](int i) { return i == 33 ? QString::fromUcs4(U"😀").repeated(30) : QStringLiteral("V%1").arg(i); });
    try {
        writeTableFile(c(), "GK", "PROMGK", file);
        FAIL() << "the row was written";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Vrstice 34 ni mogoče zapisati"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(QDir(db.dir.path()).entryList({"PROMGK.MP*"}, QDir::Files), QStringList());
}

TEST_F(TableFileExport, WhatTheCallersOpenTransactionChangedIsWritten)
{
    fill(20);
    ws->atomically([&] {
        ws->ensureWriting();
        c().exec(QStringLiteral("UPDATE %1 SET tekst = 'v transakciji' WHERE _recno > %2")
                     .arg(c().qualified("GK", "PROMGK"))
                     .arg(Apart));
        writeTableFile(c(), "GK", "PROMGK", file);
        const QList<StoredRow> inside = storedRows(c(), "PROMGK");
        EXPECT_EQ(readBytes(file).toHex(' '), byValues(inside).toHex(' '));
        return false;
    });
    TableFileReader reader(file);
    int changed = 0;
    while (reader.next())
        changed += reader.values()[6].toText().trimmed() == QLatin1String("v transakciji");
    EXPECT_EQ(changed, 18);
}

// Another workstation commits batches all the while: each adds rows at the end of the table
// and counts them in the totals row at its start, in one transaction. Every file must hold
// the totals and the rows of one and the same moment.
TEST_F(TableFileExport, AWriterCommittingMeanwhileIsInTheFileWholeOrNotAtAll)
{
    {
        Cursor cur(*ws, "GK", "PROMGK");
        cur.appendRow({Value::integer(0), Value("SKUPAJ"), Value(QDate(2026, 1, 31)), Value(""), Decimal(0, 2),
                       Decimal(0, 2), Value(""), Value(false), Value("")});
    }
    // The batches start far after the totals, in ranges read by other connections.
    c().exec(QStringLiteral("INSERT INTO %1 (_recno, zap_st, sif_nal) VALUES (%2, -1, 'POLNILO')").arg(c().qualified("GK", "PROMGK")).arg(5 * Apart));
    ChildProcess child(GK_ENGINE_CHILD, {"batches", db.path, "plain", "1"});
    ASSERT_EQ(child.line(10000), std::optional<std::string>("ready"));
    std::set<std::int64_t> counts;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int files = 0;
    while ((counts.size() < 6 || files < 20) && std::chrono::steady_clock::now() < until) {
        writeTableFile(c(), "GK", "PROMGK", file);
        ++files;
        TableFileReader reader(file);
        Decimal total(0, 2), sum(0, 2);
        std::int64_t counted = -1, rows = 0;
        while (reader.next()) {
            const QList<Value>& v = reader.values();
            if (v[0].toDecimal().units() == 0 && v[1].toText().trimmed() == QLatin1String("SKUPAJ")) {
                total = v[4].toDecimal();
                counted = v[5].toDecimal().rescaled(0).units();
            } else if (v[1].toText().startsWith(u'B')) {
                sum += v[4].toDecimal();
                ++rows;
            }
        }
        reader.finish();
        ASSERT_EQ(counted, rows) << "file " << files;
        ASSERT_EQ(total, sum) << "file " << files;
        counts.insert(rows);
        while (child.line(1)) {
        }
    }
    // Not a test of an idle table: the writer got in between the files many times.
    EXPECT_GE(counts.size(), 6u);
}
