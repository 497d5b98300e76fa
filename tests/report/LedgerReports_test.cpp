/*
 * Prints the ledger reports over one small set of books and compares them with golden texts, with
 * a separate SQL query and with a table of expected choices. Book fills the tables when it is
 * constructed, and its run method takes a report from its name to its text: data, filter, source,
 * variables, layout, pages. Each test builds its own Book, so none sees another's rows. Changing a
 * document in Book changes the golden texts of the reports that show it.
 */
#include "ReportFixture.h"

#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/LedgerReports.h"
#include "report/TextDump.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace gk;
using engine::Value;
using report::Form;

namespace {

// A small company's first quarter: documents of a debit and a credit line over six accounts in
// four synthetic accounts, a line on an account missing from the chart, and a balance-sheet
// position without lines. Enough lines for the journal to break its page.
struct Book : test::Ledger {
    Book()
    {
        add("SIFRANTI", "KOPL",
            {{{"sif_kon", "1000"}, {"naz_kon", "DENARNA SREDSTVA V BLAGAJNI"}, {"sif_skon", "100"}},
             {{"sif_kon", "1100"}, {"naz_kon", "TRANSAKCIJSKI RAČUN"}, {"sif_skon", "110"}},
             {{"sif_kon", "1200"}, {"naz_kon", "KUPCI V DRŽAVI"}, {"sif_skon", "120"}},
             {{"sif_kon", "2200"}, {"naz_kon", "DOBAVITELJI V DRŽAVI"}, {"sif_skon", "220"}},
             {{"sif_kon", "4000"}, {"naz_kon", "STROŠKI MATERIALA"}, {"sif_skon", "400"}},
             {{"sif_kon", "7600"}, {"naz_kon", "PRIHODKI OD PRODAJE"}, {"sif_skon", "760"}}});
        // The accounts above reach these rows through sif_skon, which must equal a sif_sikon here.
        // The bs values lead on to the rows of SIKOPLBS below, where P9 is the one that no account
        // uses.
        add("GK", "SIKOPL",
            {{{"sif_sikon", "100"}, {"naz_sikon", "DENARNA SREDSTVA V BLAGAJNI"}, {"bs", "A1"}},
             {{"sif_sikon", "110"}, {"naz_sikon", "DOBROIMETJE PRI BANKAH"}, {"bs", "A1"}},
             {{"sif_sikon", "120"}, {"naz_sikon", "KRATKOROČNE TERJATVE DO KUPCEV"}, {"bs", "A2"}},
             {{"sif_sikon", "220"}, {"naz_sikon", "KRATKOROČNE OBVEZNOSTI DO DOBAVITELJEV"}, {"bs", "P1"}},
             {{"sif_sikon", "400"}, {"naz_sikon", "STROŠKI MATERIALA"}, {"bu", "S1"}},
             {{"sif_sikon", "760"}, {"naz_sikon", "ČISTI PRIHODKI OD PRODAJE"}, {"bu", "P1"}}});
        add("GK", "SIKOPLBS",
            {{{"bs", "A1"}, {"naz_bs", "Denarna sredstva"}},
             {{"bs", "A2"}, {"naz_bs", "Kratkoročne poslovne terjatve"}},
             {{"bs", "P1"}, {"naz_bs", "Kratkoročne obveznosti"}},
             {{"bs", "P9"}, {"naz_bs", "Druge obveznosti"}}});
        // Debit account, credit account, amount in cents, text; one document per pair.
        const struct {
            const char* debit;
            const char* credit;
            std::int64_t cents;
            const char* text;
        } docs[] = {
            {"1200", "7600", 122000, "RAČUN 1"},    {"1100", "1200", 122000, "PLAČILO RAČUNA 1"},
            {"4000", "2200", 45678, "MATERIAL"},    {"2200", "1100", 45678, "PLAČILO DOBAVITELJU"},
            {"1000", "1100", 50000, "DVIG GOTOVINE"}, {"4000", "1000", 12345, "PISARNIŠKI MATERIAL"},
            {"1200", "7600", 1234567, "RAČUN 2"},   {"1100", "1200", 1000000, "DELNO PLAČILO"},
            {"4000", "2200", 99999, "MATERIAL"},    {"1200", "7600", 250, "RAČUN 3"},
            {"1100", "1200", 250, "PLAČILO RAČUNA 3"}, {"4000", "1000", 3300, "POŠTNINA"},
            {"1200", "7600", 870000, "RAČUN 4"},    {"2200", "1100", 99999, "PLAČILO DOBAVITELJU"},
            {"1000", "1100", 20000, "DVIG GOTOVINE"}, {"4000", "2200", 15000, "MATERIAL"},
            {"8888", "7600", 1000, "NAPAČEN KONTO"},
        };
        QList<QList<std::pair<const char*, Value>>> rows;
        int zap = 0;
        int doc = 0;
        for (const auto& d : docs) {
            ++doc;
            // Six documents to a month, each on a later day: document 7 falls on 8 February and
            // the last, 17, on 18 March. The dates rise with the document numbers.
            const QDate date(2024, 1 + (doc - 1) / 6, 1 + doc);
            // Padded to four digits, TR0007 for document 7, so that sorting as text keeps the
            // numeric order.
            const QString nalog = QStringLiteral("TR%1").arg(doc, 4, 10, QChar(u'0'));
            const QString period = QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0'));
            const QString user = doc % 2 ? QStringLiteral("ADM") : QStringLiteral("MAJA");
            for (bool debit : {true, false}) {
                const QString konto = QString::fromLatin1(debit ? d.debit : d.credit);
                rows << QList<std::pair<const char*, Value>>{
                    {"zap_st", Value::integer(++zap)},
                    {"sif_nal", nalog},
                    {"datum_nal", date},
                    {"sif_kon", konto},
                    {"sif_protikon", QString::fromLatin1(debit ? d.credit : d.debit)},
                    {"debet", test::money(debit ? d.cents : 0)},
                    {"kredit", test::money(debit ? 0 : d.cents)},
                    {"tekst", QString::fromUtf8(d.text)},
                    {"sif_up", user},
                    {"sif_ob", period},
                    {"sif_sm", konto == QLatin1String("4000") ? QStringLiteral("10") : QString()}};
            }
        }
        add("GK", "PROMGK", rows);
    }

    // Prints one report as text. The steps depend on each other: the filter needs to know which
    // bounds the report's data carries, the source needs the filter's condition, and the layout
    // needs the source's fields and the finished variables.
    QString run(const QString& name, Form form, const report::LedgerBounds& bounds = {})
    {
        const std::optional<report::LedgerData> data = report::ledgerData(name);
        EXPECT_TRUE(data.has_value()) << name.toStdString();
        const report::LedgerFilter filter = report::ledgerFilter(bounds, data->carried);
        report::QuerySource source(connection(), data->query, filter.condition);
        // The filter's words travel as variables, which is how a report can name its bounds in the
        // header.
        report::Variables vars = report::reportVariables({}, filter.words);
        vars.set("naz_po", QStringLiteral("VZOREC D.O.O."));
        vars.set("nas_po", QStringLiteral("Slovenska cesta 1"));
        vars.set("posta_po", QStringLiteral("1000"));
        vars.set("kraj_po", QStringLiteral("Ljubljana"));
        // Only the one folder given by the build is searched, so a layout missing there is not
        // replaced by a built-in one.
        const auto layout =
            report::loadLayout(report::findLayout({QStringLiteral(GK_SHIPPED_REPORTS)}, name), source.fields(), vars);
        // A fixed print date keeps the golden texts the same on every day.
        report::ReportRun run(layout, source, {form, QDate(2024, 4, 15)});
        run.numberPages();
        return report::dumpReport(run);
    }
};

struct Case {
    const char* report;
    Form form;
    const char* golden;
};

class LedgerReport : public ::testing::TestWithParam<Case> {};

TEST_P(LedgerReport, printsTheBookAsItsGoldenText)
{
    // A fresh Book for every case, built in full before the report runs.
    Book book;
    test::expectGolden(QString::fromLatin1(GetParam().golden), book.run(GetParam().report, GetParam().form));
}

// gkpromet appears only in its summary form and the last three reports only in their detailed one.
// The golden file's name also names the test, so it must be unique.
INSTANTIATE_TEST_SUITE_P(
    Book, LedgerReport,
    ::testing::Values(Case{"gkdnev", Form::Detailed, "gkdnev.txt"}, Case{"gkdnev", Form::Summary, "gkdnev_summary.txt"},
                      Case{"gkkart", Form::Detailed, "gkkart.txt"}, Case{"gkkart", Form::Summary, "gkkart_summary.txt"},
                      Case{"gkkar1", Form::Detailed, "gkkar1.txt"}, Case{"gkkar1", Form::Summary, "gkkar1_summary.txt"},
                      Case{"gkpromet", Form::Summary, "gkpromet.txt"}, Case{"gksint", Form::Detailed, "gksint.txt"},
                      Case{"gksint", Form::Summary, "gksint_summary.txt"}, Case{"gkbruto", Form::Detailed, "gkbruto.txt"},
                      Case{"gkzaklju", Form::Detailed, "gkzaklju.txt"}, Case{"gkbs", Form::Detailed, "gkbs.txt"}),
    [](const ::testing::TestParamInfo<Case>& c) {
        const std::string file = c.param.golden;
        // Cuts the four characters of ".txt", since a dot is not allowed in a test's name:
        // gkkart_summary.txt becomes gkkart_summary.
        return file.substr(0, file.size() - 4);
    });

TEST(LedgerReports, theBoundsAppliedAreNamedInTheHeaderAndTheOthersSaidToBeIgnored)
{
    // Gives bounds on account, period, document number and date together. The gross balance
    // applies only those on account and period, and its header must say that the date and the
    // document number were ignored, so that nobody takes the figures for filtered ones.
    Book book;
    report::LedgerBounds b;
    b.kontoOd = "1000";
    b.kontoDo = "12";
    b.obOd = "02";
    b.nalogDo = "TR0010";
    b.datumOd = QDate(2024, 2, 1);
    test::expectGolden("gkkart_bounds.txt", book.run("gkkart", Form::Detailed, b));
    const QString gross = book.run("gkbruto", Form::Detailed, b);
    EXPECT_TRUE(gross.contains("Konto: od 1000 do 12, Obdobje: od 02; ne upošteva: Datum dokumenta, Šifra naloga"))
        << gross.toStdString();
}

// Computes the same figures a second way, in plain SQL over the stored lines, and compares them
// row by row, so the order must agree too. Account 1000, for instance, is debited 500,00 and
// 200,00 and credited 123,45 and 33,00, which both sides must give as "1000 700.00 156.45".
TEST(LedgerReports, theGrossBalanceHoldsTheFiguresOfAPlainGroupByOfTheLines)
{
    Book book;
    report::QuerySource source(book.connection(), report::grossBalanceQuery());
    QStringList ours;
    while (source.next()) {
        const auto& r = source.row();
        // Account, debit and credit are read by position, so a change to the query's column order
        // has to be followed here.
        ours << r[2].toText().trimmed() + " " + r[4].toDecimal().toString() + " " + r[5].toDecimal().toString();
    }
    // The amounts are stored as whole hundredths, hence the division and remainder by 100. The
    // inner joins drop lines whose account is not in the chart.
    const QStringList raw = book.column(
        "SELECT rtrim(p.sif_kon) || ' ' || printf('%d.%02d', sum(debet) / 100, sum(debet) % 100) || ' ' || "
        "printf('%d.%02d', sum(kredit) / 100, sum(kredit) % 100) FROM " +
        book.connection().qualified("GK", "PROMGK") + " p JOIN " + book.connection().qualified("SIFRANTI", "KOPL") +
        " k ON k.sif_kon = p.sif_kon JOIN " + book.connection().qualified("GK", "SIKOPL") +
        " s ON s.sif_sikon = k.sif_skon WHERE p._del = 0 GROUP BY s.sif_sikon, p.sif_kon ORDER BY s.sif_sikon, p.sif_kon");
    EXPECT_EQ(ours, raw);
    EXPECT_EQ(ours.size(), 6); // 8888 is not in the chart
}

TEST(LedgerReports, aResumedGrossBalanceGoesOnAfterTheLastAccountOfThePage)
{
    Book book;
    report::QuerySource source(book.connection(), report::grossBalanceQuery());
    ASSERT_TRUE(source.next());
    ASSERT_TRUE(source.next());
    // Taken after the second row, account 1100. Reading on and then restarting from it must give
    // the third, 1200, again, neither repeating 1100 nor skipping a row.
    const report::SourcePosition after2 = source.position();
    ASSERT_TRUE(source.next());
    const QString third = source.row()[2].toText();
    source.restart(after2);
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.row()[2].toText(), third);
    // The continued query must still group its lines, or the rows after the restart would be
    // single lines and not accounts.
    EXPECT_TRUE(source.sql(after2).contains("GROUP BY"));
}

TEST(LedgerReports, theDispatchTableOfTheDialog)
{
    const QList<report::LedgerChoice> choices = report::promgkizChoices();
    // Guards the indexing in the loop below, which walks both lists side by side; the order of the
    // choices is therefore checked as well.
    ASSERT_EQ(choices.size(), 6);
    ASSERT_EQ(report::gkfilterChoices().size(), 4);
    // The form for each setting of the dialog's switch: form(false) must give the first and
    // form(true) the second. Two reports have one form for both, gkpromet the summary and gkbruto
    // the detailed one.
    const struct {
        const char* caption;
        const char* report;
        Form analiticno;
        Form kumulativno;
    } expected[] = {
        {"Promet od - do", "gkdnev", Form::Detailed, Form::Summary},
        {"Konto kartice", "gkkart", Form::Detailed, Form::Summary},
        {"Promet po kontih", "gkpromet", Form::Summary, Form::Summary},
        {"Promet po sintetičnih kontih", "gksint", Form::Detailed, Form::Summary},
        {"Bruto bilanca", "gkbruto", Form::Detailed, Form::Detailed},
        {"Konto kartice s saldi", "gkkar1", Form::Detailed, Form::Summary},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(choices[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(choices[i].report, QString::fromLatin1(expected[i].report));
        EXPECT_EQ(choices[i].form(false), expected[i].analiticno) << i;
        EXPECT_EQ(choices[i].form(true), expected[i].kumulativno) << i;
        // Every choice must also lead to data, or the dialog would offer a report that cannot be
        // run.
        EXPECT_TRUE(report::ledgerData(choices[i].report).has_value());
    }
}

} // namespace
