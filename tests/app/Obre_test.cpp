/*
 * Drives the Obre interest form through its widgets and checks the rows it leaves in the table
 * OBRESTI. A test writes PROMSA lines, opens the form on partner 9, sets date, method and scope,
 * clicks the calculate button and reads the result with obresti(). Amounts are given in
 * hundredths, so 50000 is 500.00, and the expected figures fit a rate of 12% over 365 days unless
 * a test sets another. A refused calculation must leave the earlier result in place, while one
 * that finds no lines must empty it.
 */
#include "InterestSession.h"
#include "UserInput.h"
#include "app/interest/InterestControls.h"
#include "app/interest/Obre.h"
#include "app/report/ReportPreview.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace gk;
using domain::InterestMethod;
using domain::InterestScope;
using engine::Decimal;
using engine::Value;

namespace {

struct ObreSession : test::InterestSession {
    app::Obre* form = nullptr;

    // vezni identifies the line in the result, where it comes back as sifDok. The stored zap_st is
    // 900 higher, 911 for 11, so the two numbers cannot be mistaken for each other. A null valuta
    // stores a line without a value date.
    void line(const char* partner, std::int64_t debet, std::int64_t kredit, const QDate& valuta, int vezni,
              bool closed = false, const QDate& nalog = QDate(2024, 2, 1))
    {
        engine::Cursor c(*station, "GK", "PROMSA");
        domain::appendRecord(c, {{"sif_pp", partner}, {"sif_kon", "1200"}, {"debet", Decimal(debet, 2)},
                                 {"kredit", Decimal(kredit, 2)}, {"datum_val", valuta}, {"datum_nal", nalog},
                                 {"veznidok", Value::integer(vezni)}, {"zaprta", closed},
                                 {"zap_st", Value::integer(900 + vezni)}});
    }
    void open()
    {
        form = new app::Obre(*window);
        form->open();
        test::clickToolbar(*window, app::NavButton::First);
        test::typeAndTab(form->partnerField()->textBox(), "9");
    }
    // The date field is left with Tab before the buttons are clicked, so the calculation sees a
    // finished entry. open() must have run first, as form is null until then.
    void calculate(const QString& date, InterestMethod method, InterestScope scope = InterestScope::OpenItems)
    {
        test::typeAndTab(form->controls().dateField(), date);
        test::clickButton(form->controls().methodButton(method));
        test::clickButton(form->scopeButton(scope));
        test::clickButton(form->calculateButton());
    }
};

} // namespace

class ObreTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnThePartnerWithItsLines()
    {
        ObreSession s;
        s.line("9", 50000, 0, QDate(2024, 3, 1), 11);
        s.open();
        QCOMPARE(s.form->partnerName()->text(), QStringLiteral("ZZ OBRESTI"));
        QCOMPARE(s.form->linesGrid()->model()->rowCount(), 1);
        QCOMPARE(s.form->linesGrid()->model()->index(0, 4).data().toString(), QStringLiteral("01.03.2024"));
        QCOMPARE(s.form->linesGrid()->model()->index(0, 5).data().toString(), QStringLiteral("500,00"));
        // Nothing on the form has been set except the partner, so these checks pin its defaults.
        QVERIFY(s.form->controls().methodButton(InterestMethod::Konformna)->isChecked());
        QVERIFY(s.form->scopeButton(InterestScope::OpenItems)->isChecked());
        QCOMPARE(s.form->controls().dateField()->text(), QDate::currentDate().toString("dd.MM.yyyy"));
    }

    void ordinaryInterestWithACreditAndAClosedLine()
    {
        ObreSession s;
        s.line("9", 50000, 0, QDate(2024, 3, 1), 11);
        s.line("9", 0, 20000, QDate(2024, 3, 11), 12);
        s.line("9", 100000, 0, QDate(2024, 2, 1), 13, true); // closed: no part in the open-items scope
        s.line("9", 70000, 0, QDate(2024, 3, 31), 14);      // on the calculation date: not selected
        // This row is in OBRESTI beforehand. The count of two below shows that a new result
        // replaces the old one.
        s.earlierResult();
        s.open();
        s.calculate("31.03.2024", InterestMethod::Navadni);
        QVERIFY2(s.prompter.shown.isEmpty(), qPrintable(s.prompter.texts().join('|')));
        const auto rows = s.obresti();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].sifPp, QStringLiteral("9"));
        // A selected line opens a stretch that ends at the next line's value date or at the
        // calculation date, and datumVal is that end. From 1 to 11 March is 10 days: 500.00 × 0.12
        // × 10 / 365 = 1.64.
        QCOMPARE(rows[0].sifDok, 11);
        QCOMPARE(rows[0].datumDok, QDate(2024, 3, 1));
        QCOMPARE(rows[0].datumVal, QDate(2024, 3, 11));
        QCOMPARE(rows[0].stevdni, 10);
        QCOMPARE(rows[0].znesek, QStringLiteral("500.00"));
        QCOMPARE(rows[0].znesRea, QStringLiteral("1.64"));
        QCOMPARE(rows[0].znesekRa, QStringLiteral("500.00"));
        QCOMPARE(rows[1].sifDok, 12);
        QCOMPARE(rows[1].stevdni, 20);
        // The balance carries the interest so far: 500.00 + 1.64 - 200.00 = 301.64, which gives
        // 1.98 over the remaining 20 days. znesekRa is the line's own amount, negative for a
        // credit.
        QCOMPARE(rows[1].znesek, QStringLiteral("301.64"));
        QCOMPARE(rows[1].znesRea, QStringLiteral("1.98"));
        QCOMPARE(rows[1].znesekRa, QStringLiteral("-200.00"));
        QCOMPARE(rows[1].znesRev, QStringLiteral("0.00"));
    }

    void allItemsTakeTheClosedLine()
    {
        ObreSession s;
        s.line("9", 50000, 0, QDate(2024, 3, 1), 11, true);
        s.open();
        s.calculate("31.03.2024", InterestMethod::Relativna, InterestScope::AllItems);
        const auto rows = s.obresti();
        QCOMPARE(rows.size(), 1);
        // The figure fits daily compounding: 500.00 × ((1 + 0.12 / 365)^30 - 1) = 4.96, against
        // 4.93 for simple interest over the same 30 days.
        QCOMPARE(rows[0].znesRea, QStringLiteral("4.96"));
    }

    void aRateChangeCutsTheLine()
    {
        ObreSession s;
        // From 16 March the rate is 10%, written as 10000, which the figures below confirm.
        s.rate(QDate(2024, 3, 16), 10000, 0, 365);
        s.line("9", 50000, 0, QDate(2024, 3, 1), 11);
        s.open();
        s.calculate("31.03.2024", InterestMethod::Navadni);
        const auto rows = s.obresti();
        QCOMPARE(rows.size(), 2);
        // Fifteen days at 12% on 500.00 give 2.47. The next fifteen run at 10% on 502.47 and give
        // 2.06. No new line enters at the rate change, so the second row has a znesekRa of zero.
        QCOMPARE(rows[0].znesRea, QStringLiteral("2.47"));
        QCOMPARE(rows[1].datumDok, QDate(2024, 3, 16));
        QCOMPARE(rows[1].datumObr, QDate(2024, 3, 16));
        QCOMPARE(rows[1].znesek, QStringLiteral("502.47"));
        QCOMPARE(rows[1].znesRea, QStringLiteral("2.06"));
        QCOMPARE(rows[1].znesekRa, QStringLiteral("0.00"));
    }

    void lineWithoutValueDateTakesItsDocumentDate()
    {
        ObreSession s;
        s.line("9", 50000, 0, QDate(), 11, false, QDate(2024, 3, 1));
        s.line("1", 10000, 0, QDate(), 12, false, QDate(2024, 1, 5)); // another partner's line is filled too
        s.open();
        s.calculate("31.03.2024", InterestMethod::Konformna);
        const auto rows = s.obresti();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].datumDok, QDate(2024, 3, 1));
        // The conformal method raises the yearly factor to the part of the year that has passed:
        // 500.00 × (1.12^(30 / 365) - 1) = 4.68.
        QCOMPARE(rows[0].znesRea, QStringLiteral("4.68"));
        engine::Cursor c(*s.station, "GK", "PROMSA");
        c.setFilter({"\"veznidok\" = ?", {Value::integer(12)}});
        QVERIFY(c.first());
        QCOMPARE(c.date("datum_val"), QDate(2024, 1, 5));
        // The grid shows the filled value date.
        QCOMPARE(s.form->linesGrid()->model()->index(0, 4).data().toString(), QStringLiteral("01.03.2024"));
    }

    void withoutRatesNothingIsComputed_data()
    {
        QTest::addColumn<bool>("periodless");
        QTest::newRow("empty list") << false;
        QTest::newRow("rate without days") << true;
    }
    void withoutRatesNothingIsComputed()
    {
        QFETCH(bool, periodless);
        ObreSession s;
        s.clearRates();
        // The last argument is the number of days. With zero there is nothing to divide by, and
        // the message must name this rate by its starting date.
        if (periodless)
            s.rate(QDate(2024, 1, 1), 12000, 0, 0);
        s.line("9", 50000, 0, QDate(2024, 3, 1), 11);
        s.earlierResult();
        s.open();
        s.calculate("31.03.2024", InterestMethod::Navadni);
        QCOMPARE(s.prompter.shown.size(), 1);
        QCOMPARE(s.prompter.shown[0].title, QStringLiteral("Napaka"));
        QCOMPARE(s.prompter.shown[0].text,
                 periodless ? QStringLiteral("Obrestna mera od 01.01.2024 nima vrste stopnje (števila dni), zato obresti "
                                             "ni mogoče izračunati.")
                            : QStringLiteral("Šifrant obrestnih mer je prazen, zato obresti ni mogoče izračunati."));
        const auto rows = s.obresti();
        // The refusal comes before OBRESTI is emptied, so the row from earlierResult() is still
        // the only one.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].sifPp, QStringLiteral("OLD"));
    }

    void obrestiHeldElsewhereKeepsTheLastResult()
    {
        ObreSession s;
        s.line("9", 50000, 0, QDate(2024, 3, 1), 11);
        s.line("1", 10000, 0, QDate(), 12, false, QDate(2024, 1, 5));
        s.earlierResult();
        const auto valueDateOf12 = [&] {
            engine::Cursor c(*s.station, "GK", "PROMSA");
            c.setFilter({"\"veznidok\" = ?", {Value::integer(12)}});
            // The 1900 date marks a row that was not found, so that it cannot pass for the null
            // date of a line without a value date.
            return c.first() ? c.date("datum_val") : QDate(1900, 1, 1);
        };
        s.open();
        {
            // A live cursor on OBRESTI is enough to make the form refuse. It ends with this inner
            // block, which frees the table for the second click.
            engine::Cursor held(*s.station, "OBRESTI", "OBRESTI");
            s.calculate("31.03.2024", InterestMethod::Navadni);
            QCOMPARE(s.prompter.shown.size(), 1);
            QVERIFY2(s.prompter.shown[0].text.contains("OBRESTI"), qPrintable(s.prompter.shown[0].text));
        }
        QCOMPARE(s.obresti().size(), 1);
        QCOMPARE(s.obresti()[0].sifPp, QStringLiteral("OLD"));
        QCOMPARE(valueDateOf12(), QDate()); // the refused run changed nothing
        // Once it is free, the calculation runs.
        test::clickButton(s.form->calculateButton());
        // The form kept its date and method from the refused run, so the button alone repeated it:
        // 30 days at 12% on 500.00 give 4.93.
        QCOMPARE(s.obresti().size(), 1);
        QCOMPARE(s.obresti()[0].znesRea, QStringLiteral("4.93"));
        QCOMPARE(valueDateOf12(), QDate(2024, 1, 5));
    }

    void partnerWithoutQualifyingLinesEmptiesObresti()
    {
        ObreSession s;
        // The value date is one day after the calculation date, so nothing qualifies. That is a
        // valid empty result: no message appears, but the old row must go.
        s.line("9", 50000, 0, QDate(2024, 4, 1), 11);
        s.earlierResult();
        s.open();
        s.calculate("31.03.2024", InterestMethod::Navadni);
        QVERIFY(s.prompter.shown.isEmpty());
        QVERIFY(s.obresti().isEmpty());
    }

    void previewShowsTheResult()
    {
        ObreSession s;
        s.line("9", 50000, 0, QDate(2024, 3, 1), 11);
        s.open();
        s.calculate("31.03.2024", InterestMethod::Navadni);
        test::clickToolbar(*s.window, app::NavButton::Pregled);
        QVERIFY2(s.prompter.shown.isEmpty(), qPrintable(s.prompter.texts().join('|')));
        app::reports::ReportPreview* preview = nullptr;
        for (QMdiSubWindow* sub : s.window->workspace()->subWindowList())
            if (auto* p = qobject_cast<app::reports::ReportPreview*>(sub->widget()))
                preview = p;
        QVERIFY(preview);
    }
};

GK_FORM_TEST_MAIN(ObreTest)
#include "Obre_test.moc"
