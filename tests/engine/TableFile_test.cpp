/*
 * Checks the table file format from both ends: files written from a table or by a TableFileWriter
 * are measured against their exact layout and checksums, then appended to a table again or damaged
 * on purpose. A refused file must leave the table as it was, and a failed write must leave the old
 * file. The fixture's fill() supplies five rows of PROMGK, and the record offsets let the damage
 * tests strike one chosen field. Refusals are recognised by parts of their Slovenian messages, so
 * new wording in the engine has to be followed here.
 */
#include "engine/Error.h"
#include "engine/TableFile.h"
#include "engine/TableTools.h"
#include "TableFileRows.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace gk::engine;
using gk::test::TestDb;
using gk::test::readBytes;
using gk::test::StoredRow;
using gk::test::storedRows;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// The ASSERT macros return from the function they stand in, so this must return void, and a
// failure ends only this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The message of the FileFormatError `work` throws; empty when it throws none.
QString formatFailure(const std::function<void()>& work)
{
    try {
        work();
    } catch (const FileFormatError& e) {
        return e.message();
    } catch (const EngineError& e) {
        // Any other engine error fails the test here, and the empty result then fails the caller's
        // check of the message too.
        ADD_FAILURE() << "not a file-format fault: " << e.message().toStdString();
    }
    return {};
}

// Counts rows marked deleted as well, since the statement does not look at the mark.
std::int64_t rowCount(Connection& c, const QString& table)
{
    Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(c.qualified("GK", table)));
    st.step();
    return st.columnInt(0);
}

// The values follow PROMGK's field order. Amounts are given in hundredths, so 12345 stands for
// 123.45.
QList<Value> line(int zap, const QString& nal, QDate datum, std::int64_t debet, std::int64_t kredit, const QString& tekst,
                  bool zaprta, const QString& opombe)
{
    return {Value::integer(zap),  Value(nal),          Value(datum), Value("2200"), Decimal(debet, 2),
            Decimal(kredit, 2), Value(tekst), Value(zaprta), Value(opombe)};
}

// Memos[i] belongs to record i + 1. The third, "Š", takes two bytes in UTF-8; the case that cuts a
// memo inside a letter depends on that.
const QStringList Memos{u8("Prva vrstica\nDruga: žabe in čebele"), QString(), u8("Š"), u8("izbrisana"), u8("zadnja")};

// Record layout of PROMGK in a table file: the flag, then the fields in their order.
constexpr int RecordLength = 146;
// Numbers and dates take eight bytes and text two for each character. So zap_st starts at 1, after
// the flag, sif_nal at 1 + 8 = 9, and its ten characters put datum_nal at 9 + 20 = 29. The memo
// field takes the last twelve bytes, 134 + 12 = 146, with its length at +8.
constexpr int AtZapSt = 1, AtSifNal = 9, AtDatum = 29, AtZaprta = 133, AtOpombe = 134;

struct TableFileTest : ::testing::Test {
    // Must stay the first member: ws and file are made from it, and ws is destroyed before it.
    TestDb db;
    std::unique_ptr<Workspace> ws = db.workspace();
    QString file = db.file("PROMGK.MP");

    Connection& c() { return ws->connection(); }

    void fill()
    {
        Cursor cur(*ws, "GK", "PROMGK");
        cur.appendRow(line(1, u8("ČŠŽčšžČŠŽč"), QDate(2026, 1, 5), 12345, 0, u8("Plačilo računa – čšž ČŠŽ"), true, Memos[0]));
        cur.appendRow(line(2, "N1", QDate(), 0, -987654, "Storno", false, Memos[1]));
        // The largest 64-bit number and its negative, to show that amounts keep all their digits
        // on the way through the file.
        cur.appendRow(line(3, "N2", QDate(1999, 12, 31), std::numeric_limits<std::int64_t>::max(),
                           std::numeric_limits<std::int64_t>::min() + 1, "", false, Memos[2]));
        cur.appendRow(line(4, "N3", QDate(2026, 2, 28), 100, 0, "Izbrisana", true, Memos[3]));
        // Marks the row just appended, number 4. It stays stored, so it has to reach the file with
        // its mark.
        cur.deleteRow();
        cur.appendRow(line(5, "N3", QDate(2026, 12, 31), 0, 5, "Zadnja", false, Memos[4]));
    }

    void makeTable(const QString& name, const QList<FieldDef>& fields, const QList<TagDef>& tags = {})
    {
        createTable(c(), "GK", TableDef{name, fields, tags});
    }

    // A copy of PROMGK's layout holding one row of its own, so a refusal shows as a count.
    void makeTarget()
    {
        // The row's number 100 keeps clear of 1 to 5, the numbers in a file made after fill(), so
        // a refusal cannot come from a duplicate key.
        makeTable("KOPIJA", TestDb::linesDef().fields, TestDb::linesDef().tags);
        Cursor(*ws, "GK", "KOPIJA").appendRow(line(100, "X", QDate(), 0, 0, "obstoječa", false, ""));
    }
};

} // namespace

TEST_F(TableFileTest, RestoreAfterZapGivesBackEveryRowFieldAndMark)
{
    fill();
    const QList<StoredRow> before = storedRows(c(), "PROMGK");
    ASSERT_EQ(before.size(), 5);
    writeTableFile(c(), "GK", "PROMGK", file);

    tabletools::zap(*ws, "GK", "PROMGK");
    // Zap removes the marked row too, so whatever is found afterwards came from the file.
    ASSERT_EQ(rowCount(c(), "PROMGK"), 0);
    EXPECT_EQ(appendFromTableFile(*ws, "GK", "PROMGK", file), 5);

    const QList<StoredRow> after = storedRows(c(), "PROMGK");
    // StoredRow compares record numbers as well, so this also requires the numbering to start at 1
    // again after the zap.
    EXPECT_EQ(after, before);
    ASSERT_EQ(after.size(), 5);
    EXPECT_EQ(after[0].values[1], Value(u8("ČŠŽčšžČŠŽč"))); // ten letters fill C(10) exactly
    EXPECT_EQ(after[1].values[2], Value::emptyDate());
    EXPECT_EQ(after[1].values[5], Value(Decimal(-987654, 2)));
    EXPECT_TRUE(after[3].deleted);
    EXPECT_EQ(after[3].recno, 4);
    EXPECT_EQ(after[0].values[8], Value(Memos[0]));

    const TableFileInfo info = readTableFileHeader(file);
    EXPECT_EQ(info.def.name, QStringLiteral("PROMGK"));
    EXPECT_EQ(info.def.fields, TestDb::linesDef().fields);
    EXPECT_EQ(info.rowCount, 5);
}

TEST_F(TableFileTest, SizeIsHeaderPlusRecordsPlusMemoArea)
{
    fill();
    writeTableFile(c(), "GK", "PROMGK", file);
    const TableFileInfo info = readTableFileHeader(file);
    std::int64_t memoBytes = 0;
    // Counted in UTF-8 bytes, not characters; the empty memo adds nothing.
    for (const QString& m : Memos)
        memoBytes += m.toUtf8().size();
    // 48 fixed bytes, 40 for each of the nine fields, 64 more and the header's own checksum of 4
    // make 476.
    EXPECT_EQ(info.headerLength, 48 + 9 * 40 + 64 + 4);
    EXPECT_EQ(info.recordLength, RecordLength);
    EXPECT_EQ(info.memoSize, memoBytes);
    EXPECT_EQ(QFileInfo(file).size(), info.headerLength + 5 * RecordLength + memoBytes);

    // Without memo fields there is no memo area; without rows, only the header.
    makeTable("KRATKA", {FieldDef::C("a", 3), FieldDef::N("b", 5, 2)});
    const QString shortFile = db.file("KRATKA.MP");
    writeTableFile(c(), "GK", "KRATKA", shortFile);
    // 48 + 80 + 64 + 4 = 196, the header length used again below.
    EXPECT_EQ(QFileInfo(shortFile).size(), 48 + 2 * 40 + 64 + 4);
    EXPECT_NO_THROW(verifyTableFile(shortFile));
    Cursor k(*ws, "GK", "KRATKA");
    k.appendRow({Value("x"), Decimal(1, 2)});
    k.appendRow({Value("y"), Decimal(2, 2)});
    writeTableFile(c(), "GK", "KRATKA", shortFile);
    // A record is the flag, three characters of two bytes and an eight-byte number, 15 bytes, so
    // the file has 196 + 30 = 226.
    EXPECT_EQ(QFileInfo(shortFile).size(), 196 + 2 * (1 + 6 + 8));
    EXPECT_EQ(readTableFileHeader(shortFile).memoSize, 0);
}

TEST_F(TableFileTest, BytesOfARecordAreLittleEndianAsDocumented)
{
    const TableDef def{"T", {FieldDef::C("k", 2), FieldDef::N("z", 5, 2), FieldDef::D("d"), FieldDef::L("l"), FieldDef::D("e")}, {}};
    TableFileWriter w(file, def);
    w.writeRow({Value(u8("čA")), Decimal(-150, 2), QDate(2026, 3, 7), Value(true), Value::emptyDate()}, true);
    w.finish();

    const QByteArray bytes = readBytes(file);
    // 48 + 200 + 64 + 4 = 316; with the one record of 30 bytes the file has 346.
    const int header = 48 + 5 * 40 + 64 + 4;
    ASSERT_EQ(bytes.size(), header + 1 + 4 + 8 + 8 + 1 + 8);
    EXPECT_EQ(bytes.first(8), QByteArray("GKTABLE\0", 8));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 8), 1u); // version
    EXPECT_EQ(qFromLittleEndian<quint64>(bytes.constData() + 16), 1u); // records
    // The star marks the row deleted, 0D 01 is č (U+010D) with its low byte first, and -150 ends
    // in 6A because 256 - 150 = 106. The empty date is eight blanks. The literal is split so that
    // the digits of the date are not read as part of the last \xFF, and the length is given
    // because there is a zero byte inside.
    const QByteArray record("*\x0D\x01\x41\x00"
                            "\x6A\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                            "20260307T        ",
                            1 + 4 + 8 + 8 + 1 + 8);
    EXPECT_EQ(bytes.mid(header).toHex(' '), record.toHex(' '));
    // The checksum at byte 40 covers everything after the header; the one in the header's last
    // four bytes covers all of the header before it.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), tableFileCrc32(bytes.mid(header)));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + header - 4), tableFileCrc32(bytes.first(header - 4)));
}

TEST(TableFileCrc, IsTheStandardCrc32AndContinues)
{
    // The check value of CRC-32/ISO-HDLC, so other programs can check our files.
    EXPECT_EQ(tableFileCrc32("123456789"), 0xCBF43926u);
    // The second argument is the checksum of the bytes already taken, so a sum can be carried on
    // from piece to piece.
    EXPECT_EQ(tableFileCrc32("6789", tableFileCrc32("12345")), 0xCBF43926u);
    EXPECT_EQ(tableFileCrc32(""), 0u);
}

TEST(TableFileCrc, AnySplitOfTheBytesGivesTheSameChecksum)
{
    // Long enough for the eight-byte steps and their tail, at every alignment.
    const QByteArray text("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(tableFileCrc32(text), 0x414FA339u);
    // Both ends are included, so each half is empty once. An empty first half passes on 0, which
    // must act as a fresh start.
    for (int at = 0; at <= text.size(); ++at)
        EXPECT_EQ(tableFileCrc32(text.mid(at), tableFileCrc32(text.first(at))), 0x414FA339u) << at;
}

TEST(TableFileCrc, ChecksumsOfRunsSummedApartJoinIntoTheWhole)
{
    // Runs of every length up to a few slices, and one long enough for many squarings.
    QByteArray bytes;
    // The product stays within an int: 69999 * 7919 is about 554 million.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char((i * 7919) >> 3));
    for (qsizetype at : {qsizetype(0), qsizetype(1), qsizetype(7), qsizetype(8), qsizetype(9), qsizetype(4095),
                         qsizetype(65536), bytes.size() - 1, bytes.size()}) {
        const QByteArray first = bytes.first(at), second = bytes.mid(at);
        // Only the length of the second run is needed, not its bytes. At the last split that run
        // is empty, and the first checksum must come back unchanged.
        EXPECT_EQ(tableFileCrc32Combine(tableFileCrc32(first), tableFileCrc32(second), second.size()),
                  tableFileCrc32(bytes))
            << at;
    }
    EXPECT_EQ(tableFileCrc32Combine(tableFileCrc32("12345"), tableFileCrc32("6789"), 4), 0xCBF43926u);
}

TEST_F(TableFileTest, ManyRecordsComeBackWholeAndDamageInTheLastIsFound)
{
    // More records than one read of the file takes, so the reads and their checksums join up.
    TableFileWriter w(file, TestDb::linesDef());
    // At 146 bytes each, 1752000 bytes of records.
    const int rows = 12000;
    // Different divisors mix the kinds of row: every seventh is marked deleted, every fifth has no
    // date, and every 997th has a memo, 13 in all.
    for (int i = 0; i < rows; ++i)
        w.writeRow(line(100 + i, QStringLiteral("N%1").arg(i), i % 5 ? QDate(2024, 1 + i % 12, 1 + i % 28) : QDate(), i,
                        -i, i % 3 ? QStringLiteral("tekst %1").arg(i) : u8("čšž %1").arg(i), i % 2, i % 997 ? "" : "opomba"),
                   i % 7 == 0);
    w.finish();
    tabletools::zap(*ws, "GK", "PROMGK");
    EXPECT_EQ(appendFromTableFile(*ws, "GK", "PROMGK", file), rows);
    const QString again = db.file("AGAIN.MP");
    writeTableFile(c(), "GK", "PROMGK", again);
    // Equal bytes mean that every row came back in its order, with its mark and its memo, since
    // the second file is made from the table alone.
    EXPECT_EQ(readBytes(again), readBytes(file));

    QByteArray bytes = readBytes(file);
    const TableFileInfo info = readTableFileHeader(file);
    // The first byte of a record is its deletion mark, and X is not a valid one. The data checksum
    // no longer fits either, but the message must still name record 12000.
    bytes[info.headerLength + (rows - 1) * info.recordLength] = 'X';
    writeBytes(file, bytes);
    try {
        verifyTableFile(file);
        ADD_FAILURE() << "a bad mark in the last record was not found";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("zapis %1").arg(rows))) << e.message().toStdString();
    }
}

TEST_F(TableFileTest, DamagedFilesAreRefusedAndTheTableStaysAsItWas)
{
    fill();
    writeTableFile(c(), "GK", "PROMGK", file);
    const QByteArray good = readBytes(file);
    const TableFileInfo info = readTableFileHeader(file);
    const int header = info.headerLength;
    makeTarget();

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* message;
        // Whether reading the header alone accepts the file. It compares the lengths with the
        // file's size, so a shortened or lengthened file already fails there, while a flipped data
        // byte shows only when all the data is read.
        bool headerReadable;
    } cases[] = {
        {"foreign", [](QByteArray& b) { b = u8("Šifra;Naziv\n2200;Dobavitelji\n").toUtf8(); }, "ni datoteka tabele", false},
        {"empty", [](QByteArray& b) { b.clear(); }, "ni datoteka tabele", false},
        {"cut at the end", [](QByteArray& b) { b.chop(7); }, "je okrnjena", false},
        {"cut inside the header", [](QByteArray& b) { b.truncate(100); }, "je okrnjena", false},
        {"byte flipped in the header", [&](QByteArray& b) { b[header - 4 - 64 + 2] ^= 0x01; }, "kontrolna vsota glave", false},
        {"byte flipped in a record", [&](QByteArray& b) { b[header + 2 * RecordLength + 80] ^= 0x01; },
         "kontrolna vsota podatkov", true},
        {"byte flipped in the memo area", [](QByteArray& b) { b[b.size() - 1] ^= 0x01; }, "kontrolna vsota podatkov", true},
        {"bytes past the end", [](QByteArray& b) { b.append("xx"); }, "je poškodovana", false},
    };
    const QString damaged = db.file("POKVARJENA.MP");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case damages a fresh copy, so the faults do not add up.
        QByteArray bytes = good;
        k.damage(bytes);
        writeBytes(damaged, bytes);
        if (k.headerReadable)
            EXPECT_NO_THROW(readTableFileHeader(damaged)); // only a full pass reads the data
        else
            EXPECT_TRUE(formatFailure([&] { readTableFileHeader(damaged); }).contains(u8(k.message)));
        const QString verify = formatFailure([&] { verifyTableFile(damaged); });
        EXPECT_TRUE(verify.contains(u8(k.message))) << verify.toStdString();
        EXPECT_TRUE(verify.contains(QDir::toNativeSeparators(damaged))) << verify.toStdString();
        const QString append = formatFailure([&] { appendFromTableFile(*ws, "GK", "KOPIJA", damaged); });
        EXPECT_TRUE(append.contains(u8(k.message))) << append.toStdString();
        // Only the row from makeTarget() is left: nothing of the refused file stayed in the table.
        EXPECT_EQ(rowCount(c(), "KOPIJA"), 1);
    }
    EXPECT_NO_THROW(verifyTableFile(file));
}

TEST_F(TableFileTest, BadValuesAreRefusedEvenUnderMatchingChecksums)
{
    fill();
    writeTableFile(c(), "GK", "PROMGK", file);
    const QByteArray good = readBytes(file);
    const int header = readTableFileHeader(file).headerLength;
    const int second = header + RecordLength; // the second record: the first is already in when it fails
    makeTarget();

    // Checksums made to fit the damage, as a faulty writer would leave them.
    const auto reseal = [&](QByteArray& b) {
        // The order matters: the data checksum at byte 40 lies inside the header, so it must be in
        // place before the header's own checksum is taken.
        qToLittleEndian<quint32>(tableFileCrc32(b.mid(header)), b.data() + 40);
        qToLittleEndian<quint32>(tableFileCrc32(b.first(header - 4)), b.data() + header - 4);
    };
    // Most cases strike record 2. 100000000 has nine digits where N(8) takes eight, and a length
    // of 1000 runs past the memo area. A length of 1 in record 3 cuts the two-byte "Š" in half,
    // and the first byte after the five records belongs to the memo of record 1.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* message;
    } cases[] = {
        {"no such day", [&](QByteArray& b) { b.replace(second + AtDatum, 8, "20261341"); }, "zapis 2 ima neveljavno vrednost v polju datum_nal"},
        {"date with a letter", [&](QByteArray& b) { b.replace(second + AtDatum, 8, "2026O101"); }, "v polju datum_nal"},
        {"flag neither T nor F", [&](QByteArray& b) { b[second + AtZaprta] = 'Y'; }, "zapis 2 ima neveljavno vrednost v polju zaprta"},
        {"deletion mark", [&](QByteArray& b) { b[second] = 'D'; }, "zapis 2 ima neveljavno oznako brisanja"},
        {"number wider than N(8)", [&](QByteArray& b) { qToLittleEndian<qint64>(100000000, b.data() + second + AtZapSt); },
         "v polju zap_st"},
        {"lone surrogate", [&](QByteArray& b) { b.replace(second + AtSifNal, 2, QByteArray("\x00\xD8", 2)); }, "v polju sif_nal"},
        {"memo past its area", [&](QByteArray& b) { qToLittleEndian<quint32>(1000, b.data() + second + AtOpombe + 8); },
         "v polju opombe"},
        {"memo cut inside a letter", [&](QByteArray& b) { qToLittleEndian<quint32>(1, b.data() + header + 2 * RecordLength + AtOpombe + 8); },
         "zapis 3 ima neveljavno vrednost v polju opombe"},
        {"memo not UTF-8", [&](QByteArray& b) { b[header + 5 * RecordLength] = '\xFF'; }, "zapis 1 ima neveljavno vrednost v polju opombe"},
        {"newer version", [&](QByteArray& b) { b[8] = 2; }, "različici 2"},
    };
    const QString damaged = db.file("POKVARJENA.MP");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QByteArray bytes = good;
        k.damage(bytes);
        reseal(bytes);
        writeBytes(damaged, bytes);
        const QString verify = formatFailure([&] { verifyTableFile(damaged); });
        EXPECT_TRUE(verify.contains(u8(k.message))) << verify.toStdString();
        const QString append = formatFailure([&] { appendFromTableFile(*ws, "GK", "KOPIJA", damaged); });
        EXPECT_TRUE(append.contains(u8(k.message))) << append.toStdString();
        EXPECT_EQ(rowCount(c(), "KOPIJA"), 1);
    }
}

TEST_F(TableFileTest, DuplicateKeyRollsBackRowsAlreadyAppended)
{
    fill();
    TableFileWriter w(file, TestDb::linesDef());
    // Rows 10 and 11 go in before 3 is refused, so there is something to roll back; 12 is never
    // reached.
    for (int zap : {10, 11, 3, 12}) // 3 is taken
        w.writeRow(line(zap, "U", QDate(), 0, 0, "uvoz", false, ""));
    w.finish();
    try {
        appendFromTableFile(*ws, "GK", "PROMGK", file);
        ADD_FAILURE() << "duplicate key not refused";
    } catch (const DuplicateKeyError& e) {
        EXPECT_TRUE(e.message().contains(u8("Zapisa 3"))) << e.message().toStdString();
    }
    // Still the five rows of fill(): 10 and 11 are gone again.
    EXPECT_EQ(rowCount(c(), "PROMGK"), 5);
    // The workspace is usable afterwards: the failed append left no transaction behind.
    EXPECT_EQ(ws->transactionLevel(), 0);
    EXPECT_FALSE(c().inTransaction());
}

TEST_F(TableFileTest, AppendMatchesFieldsByName)
{
    fill();
    writeTableFile(c(), "GK", "PROMGK", file);
    // The fields stand in another order than in the file and SIF_NAL is in capitals, yet it must
    // find sif_nal. Fields only the file has, such as zaprta, are passed over.
    makeTable("UVOZ", {FieldDef::N("nov", 5, 2), FieldDef::C("SIF_NAL", 4), FieldDef::C("tekst", 40), FieldDef::D("datum_nal"),
                       FieldDef::M("opombe")});
    EXPECT_EQ(appendFromTableFile(*ws, "GK", "UVOZ", file), 5);

    const QList<StoredRow> rows = storedRows(c(), "UVOZ");
    ASSERT_EQ(rows.size(), 5);
    // Missing from the file: blank. Narrower: cut by characters. Wider: padded.
    EXPECT_EQ(rows[0].values, (QList<Value>{Decimal(0, 2), Value(u8("ČŠŽč")), Value(fitText(u8("Plačilo računa – čšž ČŠŽ"), 40)),
                                            Value(QDate(2026, 1, 5)), Value(Memos[0])}));
    EXPECT_EQ(rows[1].values, (QList<Value>{Decimal(0, 2), Value("N1  "), Value(fitText("Storno", 40)), Value::emptyDate(),
                                            Value(QString())}));
    // The deletion mark comes along even though the fields differ.
    EXPECT_TRUE(rows[3].deleted);
}

TEST_F(TableFileTest, NumbersComeInOnlyWithoutLosingDigits)
{
    struct Case {
        const char* what;
        FieldDef fileField;
        Decimal value;
        FieldDef tableField;
        const char* refusal; // nullptr: taken as `value`
    } cases[] = {
        {"zeros dropped", FieldDef::N("znesek", 10, 4), Decimal(12300, 4), FieldDef::N("znesek", 10, 2), nullptr},
        {"wider scale", FieldDef::N("znesek", 6, 0), Decimal(-42, 0), FieldDef::N("znesek", 10, 2), nullptr},
        {"digits dropped", FieldDef::N("znesek", 10, 4), Decimal(12345, 4), FieldDef::N("znesek", 10, 2), "več decimalk"},
        {"too large", FieldDef::N("znesek", 10, 2), Decimal(1234567890, 2), FieldDef::N("znesek", 6, 2), "prevelika"},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new table for each case, because the field's definition changes and the rows are
        // counted from none.
        const QString table = QStringLiteral("T%1").arg(++n);
        makeTable(table, {k.tableField});
        // The field ime is missing from the table and must not disturb the number after it.
        TableFileWriter w(file, TableDef{"VIR", {FieldDef::C("ime", 3), k.fileField}, {}});
        // Fits in every case, so a refusal always comes in the second record, with one row already
        // taken in.
        w.writeRow({Value("a"), Decimal(1, 0)});
        w.writeRow({Value("b"), k.value});
        w.finish();
        if (!k.refusal) {
            EXPECT_EQ(appendFromTableFile(*ws, "GK", table, file), 2);
            // Needs values to compare by amount and not by scale: 1.23 from the table against
            // 1.2300 in the case.
            EXPECT_EQ(storedRows(c(), table)[1].values[0], Value(k.value));
            continue;
        }
        try {
            appendFromTableFile(*ws, "GK", table, file);
            ADD_FAILURE() << "not refused";
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.message().contains(u8(k.refusal))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u8("Zapisa 2"))) << e.message().toStdString();
        }
        // The first row was good, yet it must not stay either.
        EXPECT_EQ(rowCount(c(), table), 0);
    }
}

TEST_F(TableFileTest, AFailedWriteLeavesTheOldFileAndNoLeftovers)
{
    fill();
    writeTableFile(c(), "GK", "PROMGK", file);
    const QByteArray old = readBytes(file);
    const auto leftovers = [&] {
        // The star after .MP also catches a leftover whose name goes on after the extension.
        return QDir(db.dir.path()).entryList({QStringLiteral("*.MP*")}, QDir::Files);
    };

    {
        // Destroyed without finish(), so it has to clear away whatever it had written and leave
        // the old file in place.
        TableFileWriter abandoned(file, TestDb::linesDef());
        abandoned.writeRow(line(9, "X", QDate(), 0, 0, "", false, "opomba"));
    } // never finished
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("PROMGK.MP")});

    // A value the format cannot hold stops the write in its second row.
    makeTable("PROMGK2", {FieldDef::C("k", 2)});
    Cursor k(*ws, "GK", "PROMGK2");
    k.appendRow({Value("a")});
    // Two characters fit C(2) in the table, but they need four UTF-16 units and the file keeps two
    // for this field.
    k.appendRow({Value(u8("😀😀"))});
    try {
        writeTableFile(c(), "GK", "PROMGK2", file);
        ADD_FAILURE() << "not refused";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(u8("Vrstice 2"))) << e.message().toStdString();
    }
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("PROMGK.MP")});
}

TEST_F(TableFileTest, TextOutsideTheBasicPlaneFitsOnlyInItsPadding)
{
    // C(3) has room for three UTF-16 units in the file.
    TableFileWriter w(file, TableDef{"E", {FieldDef::C("k", 3)}, {}});
    w.writeRow({Value(u8("a😀"))}); // two characters, three UTF-16 units
    // Three characters but four units. The refused row must leave nothing behind: the writer goes
    // on to finish, and the reader finds one record only.
    EXPECT_THROW(w.writeRow({Value(u8("ab😀"))}), EngineError);
    w.finish();
    TableFileReader r(file);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.values()[0], Value(u8("a😀")));
    EXPECT_FALSE(r.next());
    EXPECT_NO_THROW(r.finish());
}

TEST_F(TableFileTest, NamesMustFitTheirBytes)
{
    // A field name may take 32 bytes of UTF-8, and č takes two, so 16 of them fit and 17 do not.
    // "a" and "A" count as the same field, since case does not tell names apart.
    struct Case {
        const char* what;
        TableDef def;
        bool fits;
    } cases[] = {
        {"32 bytes", {"T", {FieldDef::C(QString(32, u'x'), 1)}, {}}, true},
        {"16 letters, 32 bytes", {"T", {FieldDef::C(QString(16, u'č'), 1)}, {}}, true},
        {"17 letters, 34 bytes", {"T", {FieldDef::C(QString(17, u'č'), 1)}, {}}, false},
        {"table name of 65 bytes", {QString(65, u't'), {FieldDef::C("a", 1)}, {}}, false},
        {"same field twice", {"T", {FieldDef::C("a", 1), FieldDef::L("A")}, {}}, false},
        {"no fields", {"T", {}, {}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.fits) {
            // Finishing without any row is allowed and gives a file whose header can be read.
            TableFileWriter w(file, k.def);
            w.finish();
            EXPECT_EQ(readTableFileHeader(file).def.fields, k.def.fields);
        } else {
            // The constructor itself must throw, before a row is offered.
            EXPECT_THROW(TableFileWriter(file, k.def), EngineError);
        }
    }
}

// The whole-table writer copies stored values straight into records; what it writes must be
// byte for byte what the writer makes of the same rows as values.
TEST_F(TableFileTest, StoredRowsAreWrittenAsTheirValuesWouldBe)
{
    fill();
    writeTableFile(c(), "GK", "PROMGK", file);
    const QString byValues = db.file("VALUES.MP");
    {
        // The definition comes from the database, as the headers are compared along with the
        // records.
        TableFileWriter w(byValues, c().tableDef("GK", "PROMGK"));
        for (const StoredRow& row : storedRows(c(), "PROMGK"))
            w.writeRow(row.values, row.deleted);
        // The file is complete only after finish(), so it must come before the bytes are read.
        w.finish();
    }
    EXPECT_EQ(readBytes(file).toHex(' '), readBytes(byValues).toHex(' '));
}
