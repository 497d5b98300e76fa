/*
 * Exports reports to CSV and XLSX and holds the files against the printed text of the same report.
 * Both formats are read back into one Table of typed cells, so one comparison serves both: detail
 * rows are matched by order, totals by label. A row's first cell is its mark, empty for a detail
 * line and filled for a group or total, so column c of the layout is cell c + 1 of the table.
 * Further tests cover splitting over sheets, the summary form, the text of numbers, stopped and
 * refused exports, and the journal's query plan.
 */
#include "ReportFixture.h"
#include "TableFiles.h"

#include "engine/Error.h"
#include "engine/QueryPlan.h"
#include "report/Catalog.h"
#include "report/CsvTableWriter.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/LedgerReports.h"
#include "report/TableExport.h"
#include "report/TextDump.h"
#include "report/XlsxTableWriter.h"

#include <QDir>
#include <cctype>
#include <gtest/gtest.h>

using namespace gk;
using engine::Decimal;
using report::Form;

namespace {

// Three account classes, lines of one account not stored together, a text a CSV must quote
// and an amount too wide for its printed column.
struct Turnover : test::Ledger {
    Turnover()
    {
        line(1, "1000", 10000, 0, "Polog gotovine");
        line(2, "1000", 0, 3050, "Dvig; \"gotovina\"");
        line(3, "1010", 123456, 0, "Nakazilo");
        line(4, "1200", 50000, 0, "Račun 1");
        line(5, "1200", 0, 20000, "Plačilo računa 1");
        line(6, "2200", 0, 100000000, "Dobavitelj");
        line(7, "1000", 1, 0, "Zaokrožitev");
    }
};

report::Variables company()
{
    report::Variables v;
    v.set("naz_po", QString("VZOREC D.O.O."));
    return v;
}

// A cell read back from a file, whichever the format.
struct Cell {
    // Members that do not belong to the kind keep their defaults, so number and date can be
    // compared without asking for the kind first. The text of a number is the raw string in a CSV
    // but the cell's format in a workbook, so across formats only Text cells may have their text
    // compared.
    enum Kind { Empty, Text, Number, Date } kind = Empty;
    QString text;
    Decimal number;
    QDate date;
};
using Table = QList<QList<Cell>>;

// The CSV as a spreadsheet takes it: each column read by the kind the report gives it.
Table readCsv(const QString& path, const report::CompiledLayout& layout)
{
    QFile f(path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a table.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The UTF-8 byte order mark, by which Excel recognises the encoding and shows letters such as
    // Č correctly.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const auto records = test::parseCsv(bytes);
    EXPECT_TRUE(records.has_value());
    Table table;
    for (const QStringList& r : records.value_or(QList<QStringList>())) {
        QList<Cell> row;
        for (int i = 0; i < r.size(); ++i) {
            Cell c;
            // The table is still empty while the first record is read, so the headings count as
            // text, as does the mark in cell 0. A record may have at most one cell more than the
            // layout has columns.
            const report::ValueType type = i == 0 || table.isEmpty() ? report::ValueType::Text
                                                                      : layout.columns[i - 1].cell.expr.type();
            // Tested before the type, so that a blank figure stays Empty and is not taken for a
            // zero or a number that failed to parse.
            if (r[i].isEmpty()) {
            } else if (type == report::ValueType::Number) {
                bool ok = false;
                c.number = Decimal::parse(r[i], 2, &ok);
                // A figure that does not parse becomes Text, so the later comparison of kinds
                // fails on it; dates are treated alike.
                c.kind = ok ? Cell::Number : Cell::Text;
                c.text = r[i];
            } else if (type == report::ValueType::Date) {
                c.date = QDate::fromString(r[i], "dd.MM.yyyy");
                c.kind = c.date.isValid() ? Cell::Date : Cell::Text;
                c.text = r[i];
            } else {
                c.kind = Cell::Text;
                c.text = r[i];
            }
            row << c;
        }
        table << row;
    }
    return table;
}

// The workbook's sheets one after another, each without its heading row but the first's.
Table readXlsx(const QString& path, QStringList* sheetNames = nullptr)
{
    const test::Workbook book = test::readXlsx(path);
    if (sheetNames)
        *sheetNames = book.names;
    Table table;
    for (int s = 0; s < book.sheets.size(); ++s) {
        // Later sheets start at row 1, past their repeated headings, so a split table gets the
        // same row numbers as one kept on a single sheet.
        for (int r = s == 0 ? 0 : 1; r < book.sheets[s].size(); ++r) {
            QList<Cell> row;
            for (const test::SheetCell& sc : book.sheets[s][r]) {
                Cell c;
                // A workbook stores a date as a plain number; only the cell's format tells it from
                // an amount, so this test must come before the general one.
                if (sc.number && sc.format.contains("yy")) {
                    c.kind = Cell::Date;
                    // Counting from 30 December 1899 makes up for the 29 February 1900 that Excel
                    // counts although it never existed. Serial 45657 gives 31 December 2024.
                    c.date = QDate(1899, 12, 30).addDays(static_cast<qint64>(sc.value));
                } else if (sc.number) {
                    c.kind = Cell::Number;
                    // The workbook holds binary floating point. Writing it with two decimals first
                    // gives back the exact hundredths: 30.5 becomes "30.50" and then 3050 units.
                    c.number = Decimal::parse(QString::number(sc.value, 'f', 2), 2);
                    // Kept so that a test can check how the workbook will show the amount.
                    c.text = sc.format;
                } else if (!sc.text.isEmpty()) {
                    c.kind = Cell::Text;
                    c.text = sc.text;
                }
                row << c;
            }
            table << row;
        }
    }
    return table;
}

// A row may end before its last columns; a cell past the end counts as Empty.
Cell at(const QList<Cell>& row, int i)
{
    return i < row.size() ? row[i] : Cell();
}

// What the printed page shows of a column, as a value: numbers without the thousands dots.
// Nothing for a number the page could not fit (asterisks).
std::optional<Cell> printed(const QString& line, const report::CompiledCell& cell)
{
    // Cuts the column out of the line by its character position and width, so the line must come
    // from a dump of the same layout.
    const QString slice = line.mid(cell.at, cell.width).trimmed();
    Cell c;
    // A blank column is an Empty cell and gets compared, unlike std::nullopt, which tells the
    // caller to skip the column.
    if (slice.isEmpty())
        return c;
    switch (cell.expr.type()) {
    case report::ValueType::Number: {
        if (slice.contains(u'*'))
            return std::nullopt;
        bool ok = false;
        // The dots must go before parsing: "1.234,56" becomes "1234,56" and so 123456 hundredths.
        c.number = Decimal::parse(QString(slice).remove(u'.'), 2, &ok);
        c.kind = ok ? Cell::Number : Cell::Text;
        return c;
    }
    case report::ValueType::Date:
        c.kind = Cell::Date;
        c.date = QDate::fromString(slice, "dd.MM.yyyy");
        return c;
    default:
        c.kind = Cell::Text;
        c.text = slice;
        return c;
    }
}

// Every printed detail line (its first column holds a number) against the table's detail rows
// in order, column by column, and every totals line against the marked row of its label.
void expectMatchesPrint(const Table& table, const report::CompiledLayout& layout, const QString& dump)
{
    QStringList details;
    for (const QString& line : dump.split(u'\n')) {
        bool number = false;
        // toInt() fails on blanks, headings and labels, which leaves the detail lines. The
        // layout's first column must therefore print a whole number.
        line.mid(layout.columns[0].cell.at, layout.columns[0].cell.width).trimmed().toInt(&number);
        if (number)
            details << line;
    }
    QList<QList<Cell>> rows;
    for (int r = 1; r < table.size(); ++r)
        if (at(table[r], 0).kind == Cell::Empty)
            rows << table[r];
    ASSERT_FALSE(details.isEmpty());
    // Rows and lines are paired by index from here on, so a difference in number has to end the
    // check. ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(rows.size(), details.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < layout.columns.size(); ++c) {
            const report::CompiledCell& cell = layout.columns[c].cell;
            const std::optional<Cell> shown = printed(details[r], cell);
            if (!shown)
                continue;
            const Cell got = at(rows[r], c + 1);
            SCOPED_TRACE(details[r].toStdString() + " column " + std::to_string(c));
            ASSERT_EQ(got.kind, shown->kind);
            EXPECT_EQ(got.number, shown->number);
            EXPECT_EQ(got.date, shown->date);
            if (got.kind == Cell::Text) {
                // The print cuts a long text at the column's width while the export keeps it
                // whole, so only the part that fits is compared.
                EXPECT_EQ(got.text.left(cell.width).trimmed(), shown->text);
            }
        }
    }
    int totals = 0;
    for (const QList<Cell>& row : table) {
        if (at(row, 0).kind == Cell::Empty)
            continue;
        // The label is the first text after the mark, whichever column it stands in.
        QString label;
        for (int c = 1; c < row.size() && label.isEmpty(); ++c)
            if (row[c].kind == Cell::Text)
                label = row[c].text;
        for (const QString& line : dump.split(u'\n')) {
            // A group heading is the label alone; a total has figures after it, set off by at
            // least two blanks. The blanks keep a label from matching a longer one that begins
            // with it, as "Konto 10" would match "Konto 1000".
            if (line.simplified() != label && !line.startsWith(label + "  "))
                continue;
            ++totals;
            for (int c = 0; c < layout.columns.size(); ++c) {
                // Columns without a sum may hold the label itself or nothing, so there is no
                // figure to compare.
                if (layout.columns[c].sumSlot < 0)
                    continue;
                const std::optional<Cell> shown = printed(line, layout.columns[c].cell);
                if (shown) {
                    SCOPED_TRACE(line.toStdString());
                    EXPECT_EQ(at(row, c + 1).number, shown->number);
                }
            }
            // The first line that fits is taken, so labels should be unique within the print.
            break;
        }
    }
    // Without this the check would pass even if no label had been found in the print.
    EXPECT_GT(totals, 0);
}

// The folder and the files in it are deleted with this object, so it must outlive the reading of
// an export.
struct Files {
    QTemporaryDir dir;
    QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
};

std::shared_ptr<const report::CompiledLayout> grouped(report::QuerySource& source)
{
    return test::testLayout("grouped", source.fields(), company());
}

// The form and the fixed date must be those exportTo() uses, or the print and the file would
// differ for reasons other than the export.
QString dump(test::Ledger& db, Form form)
{
    report::QuerySource source(db.connection(), test::linesByAccount());
    report::ReportRun run(grouped(source), source, {form, QDate(2024, 12, 31)});
    return report::dumpReport(run);
}

// Returns what exportTable() does: false when progress has stopped the export. The writer is
// destroyed on return, so callers read the file only after it is gone.
template <typename Writer>
bool exportTo(test::Ledger& db, const QString& path, Form form, const report::ExportProgress& progress = {})
{
    report::QuerySource source(db.connection(), test::linesByAccount());
    Writer writer(path);
    return report::exportTable(*grouped(source), source, {form, QDate(2024, 12, 31)}, writer, progress);
}

TEST(TableExport, csvHoldsEveryPrintedLineWithItsFiguresAsNumbersAndDates)
{
    Turnover db;
    Files files;
    ASSERT_TRUE(exportTo<report::CsvTableWriter>(db, files.path("promet.csv"), Form::Detailed));
    report::QuerySource source(db.connection(), test::linesByAccount());
    const auto layout = grouped(source);
    const Table table = readCsv(files.path("promet.csv"), *layout);
    ASSERT_FALSE(table.isEmpty());
    QStringList headings;
    for (const Cell& c : table[0])
        headings << c.text;
    EXPECT_EQ(headings, QStringList({"Vrsta", "Št.", "Datum", "Opis", "Debet", "Kredit", "Saldo"}));
    expectMatchesPrint(table, *layout, dump(db, Form::Detailed));
    // The text with a semicolon and quotes comes back whole; the balance the page could not
    // fit is there as a number.
    EXPECT_EQ(at(table[4], 3).text, "Dvig; \"gotovina\"");
    // The comparison with the print skips figures shown as asterisks, so the balance of account
    // 2200 is looked for by its value: 100,000,000 hundredths in credit, hence negative.
    bool found = false;
    for (const QList<Cell>& row : table)
        found |= at(row, 6).kind == Cell::Number && at(row, 6).number == Decimal(-100000000, 2);
    EXPECT_TRUE(found);
}

TEST(TableExport, xlsxHoldsTheSameCellsWithNumberAndDateFormats)
{
    Turnover db;
    Files files;
    ASSERT_TRUE(exportTo<report::XlsxTableWriter>(db, files.path("promet.xlsx"), Form::Detailed));
    ASSERT_TRUE(exportTo<report::CsvTableWriter>(db, files.path("promet.csv"), Form::Detailed));
    report::QuerySource source(db.connection(), test::linesByAccount());
    const auto layout = grouped(source);
    QStringList names;
    const Table xlsx = readXlsx(files.path("promet.xlsx"), &names);
    EXPECT_EQ(names, QStringList({"Promet po kontih"}));
    expectMatchesPrint(xlsx, *layout, dump(db, Form::Detailed));
    const Table csv = readCsv(files.path("promet.csv"), *layout);
    ASSERT_EQ(xlsx.size(), csv.size());
    // The longer of the two rows sets the range, so a cell that only one file holds is compared
    // with an Empty one and reported.
    for (int r = 0; r < csv.size(); ++r)
        for (int c = 0; c < std::max(csv[r].size(), xlsx[r].size()); ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
            EXPECT_EQ(at(xlsx[r], c).kind, at(csv[r], c).kind);
            if (at(csv[r], c).kind == Cell::Text) {
                EXPECT_EQ(at(xlsx[r], c).text, at(csv[r], c).text);
            }
            EXPECT_EQ(at(xlsx[r], c).number, at(csv[r], c).number);
            EXPECT_EQ(at(xlsx[r], c).date, at(csv[r], c).date);
        }
    // Amounts show two decimals and thousands separators in the workbook.
    EXPECT_EQ(at(xlsx[3], 4).text, "#,##0.00");
}

// An account card's balance is a running sum: the exported balance is the printed one, row by
// row, and so are the account totals.
TEST(TableExport, aRunningBalanceIsExportedAsPrinted)
{
    Turnover db;
    db.add("SIFRANTI", "KOPL",
           {{{"sif_kon", "1000"}, {"naz_kon", "BLAGAJNA"}},
            {{"sif_kon", "1010"}, {"naz_kon", "BANKA"}},
            {{"sif_kon", "1200"}, {"naz_kon", "KUPCI"}},
            {{"sif_kon", "2200"}, {"naz_kon", "DOBAVITELJI"}}});
    Files files;
    const report::LedgerData data = *report::ledgerData("gkkar1");
    // No restriction is given, so all accounts are taken. The filter's condition goes to the query
    // and its words to the layout's variables; both must come from the same filter.
    const report::LedgerFilter filter = report::ledgerFilter({}, data.carried);
    report::QuerySource source(db.connection(), data.query, filter.condition);
    const auto layout = report::loadLayout(report::findLayout({QStringLiteral(GK_SHIPPED_REPORTS)}, "gkkar1"),
                                           source.fields(), report::reportVariables({}, filter.words));
    const report::RunOptions options{Form::Detailed, QDate(2024, 12, 31)};
    {
        // The block destroys the writer before the file is read back below.
        report::CsvTableWriter writer(files.path("kartice.csv"));
        ASSERT_TRUE(report::exportTable(*layout, source, options, writer));
    }
    // The print gets its own source over the same query and condition. Within this test the name
    // hides the printed() helper.
    report::QuerySource printed(db.connection(), data.query, filter.condition);
    report::ReportRun run(layout, printed, options);
    expectMatchesPrint(readCsv(files.path("kartice.csv"), *layout), *layout, report::dumpReport(run));
}

// Excel's sheet holds 1,048,576 rows; a longer table goes on in a further sheet under the same
// headings. Shown here with sheets of six rows.
TEST(TableExport, aTableLongerThanASheetGoesOnInTheNextSheet)
{
    Turnover db;
    Files files;
    report::QuerySource source(db.connection(), test::linesByAccount());
    const auto layout = grouped(source);
    {
        // The limit counts the heading row, so a sheet of six holds five rows of the table.
        report::XlsxTableWriter writer(files.path("dolgo.xlsx"), 6);
        ASSERT_TRUE(report::exportTable(*layout, source, {Form::Detailed, QDate(2024, 12, 31)}, writer));
    }
    {
        report::XlsxTableWriter writer(files.path("celo.xlsx"));
        ASSERT_TRUE(report::exportTable(*layout, source, {Form::Detailed, QDate(2024, 12, 31)}, writer));
    }
    const test::Workbook book = test::readXlsx(files.path("dolgo.xlsx"));
    // With more than two sheets, at least one in the middle both continues a sheet and is
    // continued.
    ASSERT_GT(book.sheets.size(), 2);
    EXPECT_EQ(book.names.mid(0, 2), QStringList({"Promet po kontih", "Promet po kontih (2)"}));
    for (const auto& sheet : book.sheets) {
        EXPECT_LE(sheet.size(), 6);
        // Ends the test on an empty sheet before its first row is used.
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_EQ(sheet[0].value(0).text, "Vrsta");
        EXPECT_EQ(sheet[0].value(3).text, "Opis");
    }
    QStringList names;
    // readXlsx() drops the repeated headings, so row r of the split table must be row r of the
    // whole one.
    const Table split = readXlsx(files.path("dolgo.xlsx"), &names);
    const Table whole = readXlsx(files.path("celo.xlsx"));
    ASSERT_EQ(split.size(), whole.size());
    for (int r = 0; r < whole.size(); ++r)
        for (int c = 0; c < whole[r].size(); ++c) {
            EXPECT_EQ(at(split[r], c).text, at(whole[r], c).text) << r << " " << c;
            EXPECT_EQ(at(split[r], c).number, at(whole[r], c).number) << r << " " << c;
        }
}

TEST(TableExport, groupAndTotalLinesAreMarkedRows)
{
    Turnover db;
    Files files;
    ASSERT_TRUE(exportTo<report::CsvTableWriter>(db, files.path("promet.csv"), Form::Detailed));
    QFile f(files.path("promet.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = *test::parseCsv(f.readAll());
    // Joins the mark and the description, so "Skupina|Konto 1000" is a group heading and a detail
    // line begins with the bar.
    const auto first = [](const QList<QStringList>& r, int n) {
        QStringList out;
        for (int i = 0; i < n && i < r.size(); ++i)
            out << r[i][0] + u'|' + r[i][3];
        return out;
    };
    // Class and account headings precede their lines, and the total follows them. Zaokrožitev,
    // stored last, stands third under account 1000.
    EXPECT_EQ(first(rows, 8), QStringList({"Vrsta|Opis", "Skupina|Razred 10", "Skupina|Konto 1000", "|Polog gotovine",
                                           "|Dvig; \"gotovina\"", "|Zaokrožitev", "Vsota skupine|Skupaj 1000",
                                           "Skupina|Konto 1010"}));
    // Account 1000 has debits of 100.00 and 0.01 and a credit of 30.50, which leaves 69.51.
    EXPECT_EQ(rows[6], QStringList({"Vsota skupine", "", "", "Skupaj 1000", "100,01", "30,50", "69,51"}));
    // Over all seven lines the debits are 1,834.57 and the credits 1,000,230.50; the balance is
    // the first less the second.
    EXPECT_EQ(rows.last(), QStringList({"Skupaj", "", "", "SKUPAJ", "1834,57", "1000230,50", "-998395,93"}));
}

TEST(TableExport, summaryFormHasNoDetailRows)
{
    Turnover db;
    Files files;
    ASSERT_TRUE(exportTo<report::CsvTableWriter>(db, files.path("s.csv"), Form::Summary));
    QFile f(files.path("s.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = *test::parseCsv(f.readAll());
    QStringList labels;
    for (const QStringList& r : rows.mid(1)) {
        // A detail row would have an empty mark.
        EXPECT_FALSE(r[0].isEmpty()) << r.join(u';').toStdString();
        labels << r[3];
    }
    // Group headings are gone too, and accounts come before the total of their class. The number
    // in brackets counts the class's lines: class 10 has three from account 1000 and one from
    // 1010.
    EXPECT_EQ(labels, QStringList({"Skupaj 1000", "Skupaj 1010", "Skupaj razred 10 (4)", "Skupaj 1200",
                                   "Skupaj razred 12 (2)", "Skupaj 2200", "Skupaj razred 22 (1)", "SKUPAJ"}));
}

// The value is units divided by ten to the power of scale: 7 at scale 3 is 0.007.
struct NumberCase {
    std::int64_t units;
    int scale;
    const char* text;
};

class CsvNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CsvNumber, isWrittenWithADecimalCommaAndNoThousands)
{
    EXPECT_EQ(report::CsvTableWriter::number(Decimal(GetParam().units, GetParam().scale)),
              QByteArray(GetParam().text));
}

// The cases cover the awkward ends. With -5 at scale 2 the whole part is zero and cannot carry the
// sign, so the minus has to be written on its own. INT64_MIN has no positive counterpart in 64
// bits, so its digits cannot be had by simply negating it.
INSTANTIATE_TEST_SUITE_P(Cases, CsvNumber,
                         ::testing::Values(NumberCase{0, 2, "0,00"}, NumberCase{5, 2, "0,05"},
                                           NumberCase{-5, 2, "-0,05"}, NumberCase{123456789, 2, "1234567,89"},
                                           NumberCase{-100, 2, "-1,00"}, NumberCase{42, 0, "42"},
                                           NumberCase{7, 3, "0,007"},
                                           NumberCase{INT64_MIN, 2, "-92233720368547758,08"}),
                         [](const ::testing::TestParamInfo<NumberCase>& c) {
                             // GoogleTest allows only letters, digits and underscores in a case
                             // name, and names must differ. Turning the minus into m keeps "0,05"
                             // and "-0,05" apart, as 0_05 and m0_05.
                             std::string name = c.param.text;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = ch == '-' ? 'm' : '_';
                             return name;
                         });

// A stopped export leaves no file and an earlier one as it was; so does a failed one.
template <typename Writer>
void stoppedExportKeepsTheOldFile(const char* name)
{
    Turnover db;
    QList<QList<std::pair<const char*, engine::Value>>> lines;
    for (int i = 8; i < 2000; ++i)
        lines << QList<std::pair<const char*, engine::Value>>{
            {"zap_st", engine::Value::integer(i)}, {"sif_kon", "1000"}, {"debet", test::money(i)}};
    db.add("GK", "PROMGK", lines);
    Files files;
    const QString path = files.path(name);
    {
        // The block closes the file, so its content is on disk before the export begins.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("staro");
    }
    int calls = 0;
    // The callback returns true on its first call and false on its second, so the export is
    // stopped when part of the table has already been handled.
    EXPECT_FALSE(exportTo<Writer>(db, path, Form::Detailed, [&](std::int64_t) { return ++calls < 2; }));
    // After a refusal the callback must not be asked again.
    EXPECT_EQ(calls, 2);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("staro"));
    // Hidden files are listed as well, so a temporary file left behind under a dotted name would
    // show up.
    EXPECT_EQ(QDir(files.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QString(name)}));
}

TEST(TableExport, stoppedCsvLeavesTheOldFile)
{
    stoppedExportKeepsTheOldFile<report::CsvTableWriter>("promet.csv");
}

TEST(TableExport, stoppedXlsxLeavesTheOldFile)
{
    stoppedExportKeepsTheOldFile<report::XlsxTableWriter>("promet.xlsx");
}

// The folder does not exist, so both writers must fail with an EngineError whose message gives the
// full path of the file. The failure after the export is reached only if nothing was thrown.
TEST(TableExport, aFolderThatCannotBeWrittenIsRefusedByName)
{
    Turnover db;
    const QString path = "/nonexistent-folder/promet";
    for (const QString& file : {path + ".csv", path + ".xlsx"}) {
        try {
            if (file.endsWith(".csv"))
                exportTo<report::CsvTableWriter>(db, file, Form::Detailed);
            else
                exportTo<report::XlsxTableWriter>(db, file, Form::Detailed);
            ADD_FAILURE() << "no error for " << file.toStdString();
        } catch (const engine::EngineError& e) {
            EXPECT_EQ(e.message(), QString("Datoteke %1 ni mogoče zapisati.").arg(file));
        }
    }
}

} // namespace

// The journal streams: its statement walks the lines in the order of their running number's
// index, from the start and resumed past a row, and SQLite sorts nothing before the first row.
TEST(TableExport, theJournalIsReadThroughItsIndexWithoutASort)
{
    test::Ledger db;
    for (int i = 1; i <= 3; ++i)
        db.line(i, "1000", i * 100, 0);
    report::QuerySource source(db.connection(), *report::catalogSource(QStringLiteral("gkdnev")));
    // Reading one row gives position() a place to resume from, so the loop sees both forms of the
    // statement.
    ASSERT_TRUE(source.next());
    for (const report::SourcePosition& from : {report::SourcePosition{}, source.position()}) {
        // The journal is read without a condition, so the position's key values are the only
        // parameters; at the start there are none.
        const engine::QueryPlan plan = db.connection().queryPlan(source.sql(from), from.key);
        EXPECT_TRUE(plan.reads(QStringLiteral("PROMGK$zap_st")) && !plan.sorted) << plan.text.toStdString();
    }
}
