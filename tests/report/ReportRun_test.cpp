/*
 * Runs layouts over PROMGK in account order and checks what comes out: groups and totals in both
 * forms, page breaks with carried totals, an empty source, a fault in an expression and the PDF.
 * Turnover and Cards supply the lines, and run() prints a test layout to text with a fixed date.
 * Tests that need single pages, a layout written in place or a PDF build the ReportRun themselves.
 */
#include "ReportFixture.h"

#include "report/LayoutLibrary.h"
#include "report/PageRenderer.h"
#include "report/TextDump.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace gk;
using report::Form;

namespace {

report::Variables company()
{
    report::Variables v;
    v.set("naz_po", QString("VZOREC D.O.O."));
    return v;
}

// Three account classes, lines of one account not stored together.
struct Turnover : test::Ledger {
    Turnover()
    {
        line(1, "1000", 10000, 0, "Polog gotovine");
        line(2, "1000", 0, 3050, "Dvig");
        line(3, "1010", 123456, 0, "Nakazilo");
        line(4, "1200", 50000, 0, "Račun 1");
        line(5, "1200", 0, 20000, "Plačilo računa 1");
        line(6, "2200", 0, 100000000, "Dobavitelj");
        line(7, "1000", 1, 0, "Zaokrožitev");
    }
};

QString run(test::Ledger& db, const QString& layout, Form form)
{
    report::QuerySource source(db.connection(), test::linesByAccount());
    report::ReportRun r(test::testLayout(layout, source.fields(), company()), source, {form, QDate(2024, 12, 31)});
    return report::dumpReport(r);
}

TEST(ReportRun, detailedFormPrintsEveryLineWithGroupHeadersAndTotals)
{
    Turnover db;
    test::expectGolden("grouped_detailed.txt", run(db, "grouped", Form::Detailed));
}

TEST(ReportRun, summaryFormPrintsOnlyGroupAndTotalLines)
{
    Turnover db;
    test::expectGolden("grouped_summary.txt", run(db, "grouped", Form::Summary));
}

// Accounts of 7, 5 and 9 lines over pages of 11 and 10 body lines.
struct Cards : test::Ledger {
    Cards()
    {
        // n runs on across the accounts, from 0 to 20, so the amounts differ from line to line: n
        // = 5 gives 2 * 1000 + 5, or 20.05 debit, and 2.50 credit.
        int n = 0;
        for (const auto& [konto, count] : {std::pair{"1000", 7}, std::pair{"1200", 5}, std::pair{"2200", 9}})
            for (int i = 0; i < count; ++i, ++n)
                line(n + 1, konto, (n % 3) * 1000 + n, (n % 2) * 250, "Knjižba");
    }
};

TEST(ReportRun, pageBreaksCarryTheTotalsOfThePrintedLines)
{
    Cards db;
    const QString text = run(db, "carried", Form::Detailed);
    test::expectGolden("carried.txt", text);
    // The grand total is the ledger's own sum, however the pages broke.
    const QString debet =
        db.column("SELECT (sum(debet) / 100) || ',' || printf('%02d', sum(debet) % 100) FROM " +
                  db.connection().qualified("GK", "PROMGK"))
            .first();
    // The debits add up to 21210 cents, so the query gives 212,10. It writes no thousands
    // separator, so the amounts in Cards must keep this sum below 1000.00 to match the printed
    // form.
    EXPECT_TRUE(text.contains(QRegularExpression("SKUPAJ +" + debet + " "))) << debet.toStdString();
}

TEST(ReportRun, aGroupWithNewPageStartsEachGroupOnAPageOfItsOwn)
{
    Turnover db;
    report::QuerySource source(db.connection(), test::linesByAccount());
    const QString layout = "report cards\nsize 20 60\ncolumns\n column tekst \"Opis\" width 20\nend\n"
                           "group newpage: sif_kon\n header\n  line: 'Konto ' + sif_kon\n end\nend\n";
    report::ReportRun r(report::compileText(layout, "cards.layout", source.fields(), {}), source, {});
    QStringList firstLines;
    while (std::optional<report::Page> p = r.nextPage())
        firstLines << p->lines[2].text.trimmed();
    EXPECT_EQ(firstLines, (QStringList{"Konto 1000", "Konto 1010", "Konto 1200", "Konto 2200"}));
}

TEST(ReportRun, anEmptySourceGivesOnePageWithZeroTotals)
{
    test::Ledger db;
    const QString text = run(db, "grouped", Form::Detailed);
    // The dump puts a form feed between pages, so none means a single page.
    EXPECT_EQ(text.count('\f'), 0);
    EXPECT_TRUE(text.contains(QRegularExpression("SKUPAJ +0,00\n"))) << text.toStdString();
}

TEST(ReportRun, aFaultWhileRunningNamesTheFileAndLine)
{
    Turnover db;
    report::QuerySource source(db.connection(), test::linesByAccount());
    const QString layout = "report x\ncolumns\n column tekst width 10\n column r width 12: debet / kredit\nend\n";
    report::ReportRun r(report::compileText(layout, "x.layout", source.fields(), {}), source, {});
    try {
        r.nextPage();
        ADD_FAILURE() << "division by zero printed";
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.text(), "Poročilo x.layout, vrstica 4: deljenje z nič");
    }
}

TEST(ReportRun, aPdfHoldsTheSamePagesAsTheTextDump)
{
    Cards db;
    QTemporaryDir dir;
    const QString path = dir.filePath("kartice.pdf");
    report::QuerySource source(db.connection(), test::linesByAccount());
    report::ReportRun r(test::testLayout("carried", source.fields()), source, {});
    EXPECT_EQ(report::writePdf(r, path), 3);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after the name keeps out "/Type /Pages", the node of the page tree, which a
    // plain count of "/Type /Page" would include.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);
}

} // namespace

TEST(ReportRun, theSummaryFormCarriesTheGroupsClosedAboveThePagesFoot)
{
    test::Ledger db;
    for (int i = 0; i < 30; ++i)
        db.line(i + 1, QStringLiteral("%1").arg(1000 + i).toLatin1().constData(), (i + 1) * 1001, 0, "Knjižba");
    const QStringList pages = run(db, "carried", Form::Summary).split(u'\f');
    ASSERT_GT(pages.size(), 2);
    // Dropping both separators turns "1.234,56" into 123456, so the sums are compared in whole
    // cents.
    const auto cents = [](const QString& amount) { return QString(amount).remove(u'.').remove(u',').toLongLong(); };
    // The digits required after the word leave out the grand total, which is printed as SKUPAJ
    // without an account and would spoil the sum.
    static const QRegularExpression skupaj(R"(^Skupaj \d+ +([\d.]+,\d\d))", QRegularExpression::MultilineOption);
    static const QRegularExpression prenos(R"(^Prenos +([\d.]+,\d\d))", QRegularExpression::MultilineOption);
    std::int64_t sum = 0;
    // sum is never reset, as the carried amount covers the pages so far. The last page is left out
    // because no page follows to take its amount over.
    for (int p = 0; p + 1 < pages.size(); ++p) {
        for (auto it = skupaj.globalMatch(pages[p]); it.hasNext();)
            sum += cents(it.next().captured(1));
        // The foot of page p carries what was printed so far; page p + 1 starts with the same.
        QList<std::int64_t> carried;
        for (auto it = prenos.globalMatch(pages[p]); it.hasNext();)
            carried << cents(it.next().captured(1));
        ASSERT_FALSE(carried.isEmpty()) << p;
        // A page can hold the line twice, at its head and at its foot: the last match is the foot,
        // and the first match on the next page is the head.
        EXPECT_EQ(carried.last(), sum) << "page " << p + 1;
        EXPECT_EQ(cents(prenos.match(pages[p + 1]).captured(1)), sum) << "page " << p + 2;
    }
}
