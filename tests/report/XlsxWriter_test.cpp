#include "TableFiles.h"

#include "report/XlsxTableWriter.h"
#include "report/ZipStream.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace {

quint32 le32(const QByteArray& b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

// Every member's CRC and sizes, as the data descriptor after it and the directory both give
// them, agree with what it inflates to: a reader that checks them (as spreadsheets do) takes it.
TEST(ZipStream, descriptorsAndDirectoryAgreeWithTheInflatedMembers)
{
    QByteArray big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" + QByteArray::number(i * 7919 % 100003) + "</v></c></row>";
    const QList<std::pair<QByteArray, QByteArray>> members{{"a.xml", "<a/>"}, {"empty.xml", {}}, {"big.xml", big}};
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    report::ZipStream zip(device);
    for (const auto& [name, content] : members) {
        ASSERT_TRUE(zip.begin(name));
        // In pieces, as a sheet comes.
        for (qsizetype at = 0; at < content.size(); at += 100000)
            ASSERT_TRUE(zip.write(content.mid(at, 100000)));
        EXPECT_EQ(zip.written(), static_cast<std::uint64_t>(content.size()));
    }
    ASSERT_TRUE(zip.finish());
    const QByteArray file = device.data();

    const QHash<QString, QByteArray> read = test::unzip(file);
    ASSERT_EQ(read.size(), members.size());
    const qsizetype end = file.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_EQ(end + 22, file.size());
    qsizetype entry = le32(file, end + 16);
    for (const auto& [name, content] : members) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(read.value(QString::fromUtf8(name)), content);
        ASSERT_EQ(le32(file, entry), 0x02014b50u);
        const quint32 crc = le32(file, entry + 16);
        const quint32 packed = le32(file, entry + 20);
        EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
        EXPECT_EQ(le32(file, entry + 24), quint32(content.size()));
        const qsizetype local = le32(file, entry + 42);
        ASSERT_EQ(le32(file, local), 0x04034b50u);
        const qsizetype data = local + 30 + quint8(file[local + 26]) + quint8(file[local + 28]);
        const qsizetype descriptor = data + packed;
        EXPECT_EQ(le32(file, descriptor), 0x08074b50u);
        EXPECT_EQ(le32(file, descriptor + 4), crc);
        EXPECT_EQ(le32(file, descriptor + 8), packed);
        EXPECT_EQ(le32(file, descriptor + 12), quint32(content.size()));
        entry += 46 + name.size();
    }
    // Packed: a sheet's repeated tags shrink to a fraction.
    EXPECT_LT(file.size(), big.size() / 4);
}

// What the plain zip format cannot hold is refused as too large, not written with sizes cut
// to 32 bits; a device that fails is a failure of its own.
TEST(ZipStream, refusesAMemberOrArchiveOverItsLimit)
{
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += QByteArray::number(i * 2654435761u);
    ASSERT_GT(text.size(), 1000);
    {
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        report::ZipStream zip(device, 1000);
        ASSERT_TRUE(zip.begin("a.xml"));
        EXPECT_FALSE(zip.write(text));
        EXPECT_TRUE(zip.tooLarge());
    }
    {
        // Each member fits; together they pass the limit.
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        report::ZipStream zip(device, 1000);
        bool ok = true;
        for (int i = 0; i < 20 && ok; ++i)
            ok = zip.begin("m" + QByteArray::number(i) + ".xml") && zip.write(text.left(100));
        ok = ok && zip.finish();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(zip.tooLarge());
        EXPECT_LE(device.data().size(), 1000);
    }
    {
        QBuffer device; // never opened: every write fails
        report::ZipStream zip(device);
        EXPECT_FALSE(zip.begin("a.xml") && zip.write(text) && zip.finish());
        EXPECT_FALSE(zip.tooLarge());
    }
}

// Cells a spreadsheet must take as they are: markup characters, control characters XML
// cannot hold, leading blanks, letters beyond ASCII, and numbers to the last digit of an
// int64, which a double would round.
TEST(XlsxTableWriter, textsAreEscapedAndNumbersWrittenDigitForDigit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("celice.xlsx");
    {
        report::XlsxTableWriter writer(path);
        report::TableColumn text{"Opis & <ime>", report::ValueType::Text, {}};
        const auto format = [](report::CellFormat::Kind kind, int decimals = 2) {
            report::CellFormat f;
            f.kind = kind;
            f.decimals = decimals;
            return f;
        };
        report::TableColumn amount{"Znesek", report::ValueType::Number, format(report::CellFormat::Amount)};
        report::TableColumn three{"Količina", report::ValueType::Number, format(report::CellFormat::Number, 3)};
        report::TableColumn date{"Datum", report::ValueType::Date, format(report::CellFormat::Date)};
        writer.begin("Izpis: \"A\" & B", "Vrsta", {text, amount, three, date});
        writer.row({}, {Value(QString("Tom & Jerry <d.o.o.> \"x\"")), Value(Decimal(INT64_MAX, 2)),
                        Value(Decimal(-5, 3)), Value(QDate(2024, 3, 31))});
        writer.row("Skupaj", {Value(QString("  zamik\x01konec  ")), Value(Decimal(INT64_MIN, 2)), Value(),
                              Value(QDate(1900, 3, 1))});
        writer.row({}, {Value(QString("Čšž ĐŽ €")), Value(Decimal(0, 2)), Value(Decimal(1234567, 3)), Value()});
        writer.finish();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QHash<QString, QByteArray> parts = test::unzip(f.readAll());
    const QByteArray sheet = parts.value("xl/worksheets/sheet1.xml");
    for (const char* v : {"<v>92233720368547758.07</v>", "<v>-92233720368547758.08</v>", "<v>-0.005</v>",
                          "<v>0.00</v>", "<v>1234.567</v>", "<v>45382</v>", "<v>61</v>"})
        EXPECT_TRUE(sheet.contains(v)) << v;

    const test::Workbook book = test::readXlsx(path);
    ASSERT_EQ(book.sheets.size(), 1);
    EXPECT_EQ(book.names, QStringList({"Izpis \"A\" & B"}));
    const auto& rows = book.sheets[0];
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].value(1).text, "Opis & <ime>");
    EXPECT_EQ(rows[0].value(3).text, "Količina");
    EXPECT_EQ(rows[1].value(1).text, "Tom & Jerry <d.o.o.> \"x\"");
    EXPECT_EQ(rows[1].value(2).format, "#,##0.00");
    EXPECT_EQ(rows[1].value(3).format, "0.000");
    EXPECT_EQ(rows[1].value(4).format, "dd.mm.yyyy");
    EXPECT_EQ(rows[2].value(0).text, "Skupaj");
    // The control character as Excel's escape; the trailing blanks go, the leading stay.
    EXPECT_EQ(rows[2].value(1).text, "  zamik_x0001_konec");
    EXPECT_FALSE(rows[2].value(3).number);
    EXPECT_EQ(rows[3].value(1).text, "Čšž ĐŽ €");
    EXPECT_TRUE(sheet.contains("<t xml:space=\"preserve\">  zamik"));
}

} // namespace
