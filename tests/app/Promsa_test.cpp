/*
 * Drives the open-items review form with clicks and key presses against the demo company and
 * checks what its grid, totals, ageing chart and messages then show. PromsaSession opens the form
 * and keeps a second workspace on the same GK data, through which tests prepare or change lines
 * and read back what the form has stored. Lines needed from the start are added before open();
 * later changes are followed by a partner step, a click or an edit, so that the form meets them.
 * The last slot measures time instead and is skipped unless its environment variable is set.
 */
#include "DemoSession.h"
#include "UserInput.h"
#include "app/openitems/AgeingChart.h"
#include "app/openitems/Promsa.h"
#include "app/shell/Session.h"
#include "domain/common/Records.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace gk;
using app::Promsa;
using engine::Decimal;
using engine::Value;
using View = app::Promsa::View;

namespace {

// The demo company, as another workstation sees it, with the review open. Partners in name
// order: ALPINA (1, one open line of 2.400,00 on 1200), GRADNJE NOVAK (4, none), KOVINAR (3, a
// credit of 1.200,00 and its payment on 2200, both linked by 101), PEKARNA (5), SONČEK (2).
struct PromsaSession : test::DemoSession {
    // Null until open() has run, so the helpers that read or drive the form may be called only
    // after it, while closeItems(), item() and storedLink() need just the station. This struct
    // never deletes it.
    Promsa* form = nullptr;
    std::unique_ptr<engine::Workspace> station = std::make_unique<engine::Workspace>("other");
    PromsaSession()
    {
        // The station attaches the same path as the session, so a value read through it has really
        // been stored by the form and is not merely held in its grid.
        station->attach(session.gkPath, "GK");
    }
    // The date is set before form->open(), so the first fill can already age the lines against it.
    // The click on First then puts the form on ALPINA, whichever partner it opened at.
    void open(const QDate& today = QDate::currentDate())
    {
        form = new Promsa(*window);
        form->setToday(today);
        form->open();
        test::clickToolbar(*window, app::NavButton::First);
    }
    // The other workstation's edits of open items, before or while the form is open.
    void closeItems(const char* partner)
    {
        engine::Cursor c(*station, "GK", "PROMSA");
        c.setFilter({"\"sif_pp\" = ?", {Value(engine::fitText(partner, 10))}});
        // The filter tests sif_pp and the loop writes only zaprta, so a record just closed still
        // matches and the walk goes on to the partner's next line.
        for (bool on = c.first(); on; on = c.next())
            c.setValue("zaprta", Value(true));
    }
    // Amounts are whole hundredths: a debit of 50000 becomes Decimal(50000, 2), shown as 500,00. A
    // null due date gives a line without a value date, and the line is always appended open.
    void item(const char* partner, const char* account, std::int64_t debit, std::int64_t credit, const QDate& due,
              int link = 0)
    {
        engine::Cursor c(*station, "GK", "PROMSA");
        domain::appendRecord(c, {{"sif_pp", partner}, {"sif_kon", account}, {"debet", Decimal(debit, 2)},
                                 {"kredit", Decimal(credit, 2)}, {"datum_val", due},
                                 {"veznidok", Value::integer(link)}, {"zaprta", false}});
    }
    // recno is the record's number in PROMSA, counted from 1, not a row of the grid.
    Decimal storedLink(std::int64_t recno)
    {
        engine::Cursor c(*station, "GK", "PROMSA");
        c.gotoRecord(recno);
        return c.number("veznidok");
    }
    int rows() { return form->linesGrid()->model()->rowCount(); }
    QString cell(int row, int column) { return form->linesGrid()->model()->index(row, column).data().toString(); }
    QStringList totals()
    {
        // The order is debit, credit, balance. The texts are compared as shown, so the tests also
        // pin the thousands dot and the decimal comma.
        return {form->debitTotal()->text(), form->creditTotal()->text(), form->balance()->text()};
    }
    void partner(const QString& code) { test::typeAndTab(form->partnerField()->textBox(), code); }
    void view(View v) { test::clickButton(form->viewButton(v)); }
};

// The tests also use 3 for the account and 7 for the text as plain numbers, so a change in the
// grid's column order touches those as well.
const int LinkColumn = 4;

// visualRect() answers in viewport coordinates, so the click must go to the viewport and not to
// the grid. The focus is then set on the grid because typeIntoCell() sends its keys to whichever
// widget holds it.
void clickCell(QTableView* grid, int row, int column)
{
    test::activate(grid);
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    grid->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

// Keys typed into the grid's current cell: the first opens its editor.
void typeIntoCell(QTableView* grid, const QString& text)
{
    for (const QChar ch : text) {
        // Looked up anew for each character: with "555" the first 5 goes to the grid and opens the
        // editor, which takes the focus, and the other two must reach that editor. Where no editor
        // opens, they keep going to the grid.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClicks(target, QString(ch));
    }
    QCoreApplication::processEvents();
}

} // namespace

class PromsaTest : public QObject {
    Q_OBJECT
private slots:
    // The codes would give another order: GRADNJE NOVAK has code 4 and still comes before KOVINAR
    // with code 3.
    void partnersInNameOrderAndOneWithoutLines()
    {
        PromsaSession s;
        s.open();
        QCOMPARE(s.form->partnerName()->text(), QString("ALPINA TRGOVINA D.O.O."));
        QCOMPARE(s.form->partnerField()->textBox()->text(), QString("1"));
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.totals(), (QStringList{"2.400,00", "0,00", "2.400,00"}));
        test::clickToolbar(*s.window, app::NavButton::Next);
        QCOMPARE(s.form->partnerName()->text(), QString("GRADNJE NOVAK D.O.O."));
        // A partner without lines is not passed over, and ALPINA's row and its 2.400,00 must be
        // gone from the grid and the totals.
        QCOMPARE(s.rows(), 0);
        QCOMPARE(s.totals(), (QStringList{"0,00", "0,00", "0,00"}));
        test::clickToolbar(*s.window, app::NavButton::Next);
        QCOMPARE(s.form->partnerName()->text(), QString("KOVINAR, MARKO ZUPAN S.P."));
        test::clickToolbar(*s.window, app::NavButton::Last);
        QCOMPARE(s.form->partnerName()->text(), QString("SONČEK D.O.O."));
    }

    // Each view over a partner whose lines are all closed, and over one with an open credit.
    void viewsAndTheirTotals()
    {
        struct Case {
            View view;
            int rows;
            QStringList totals;
        };
        PromsaSession s;
        // Closing has to come first: it catches only KOVINAR's two demo lines, and the credit
        // appended after it stays open.
        s.closeItems("3");
        s.item("3", "2200", 0, 8000, QDate(), 102); // an open credit of 80,00
        s.open();
        s.partner("3");
        QCOMPARE(s.form->partnerName()->text(), QString("KOVINAR, MARKO ZUPAN S.P."));
        // The closed pair cancels out, 1.200,00 against 1.200,00. With the open credit added,
        // 1.280,00 stands against a debit of 1.200,00, and the balance is expected as 80,00
        // without a minus sign.
        const Case cases[] = {{View::Open, 1, {"0,00", "80,00", "80,00"}},
                              {View::Closed, 2, {"1.200,00", "1.200,00", "0,00"}},
                              {View::All, 3, {"1.200,00", "1.280,00", "80,00"}}};
        for (const Case& c : cases) {
            s.view(c.view);
            QCOMPARE(s.rows(), c.rows);
            QCOMPARE(s.totals(), c.totals);
        }
        // Moving on keeps the view: a partner with all lines closed shows none open.
        s.view(View::Open);
        s.closeItems("3");
        // Stepping to another partner and back makes the form read KOVINAR's lines again after the
        // station closed the last open one.
        s.partner("1");
        s.partner("3");
        QCOMPARE(s.rows(), 0);
        QCOMPARE(s.totals(), (QStringList{"0,00", "0,00", "0,00"}));
    }

    void theAccountIsReadOnlyAtAClick()
    {
        PromsaSession s;
        // A second open line for ALPINA, 500,00 on 2200 beside the demo's 2.400,00 on 1200, so the
        // account filter has something to leave out: 2.900,00 before it, 500,00 after.
        s.item("1", "2200", 50000, 0, QDate(), 9);
        s.open();
        s.view(View::Open);
        QCOMPARE(s.rows(), 2);
        test::typeAndTab(s.form->accountField()->textBox(), "2200");
        QCOMPARE(s.rows(), 2); // typed, not yet clicked
        QCOMPARE(s.totals(), (QStringList{"2.900,00", "0,00", "2.900,00"}));
        // Open is already the chosen view, so a repeated click must not be dropped as no change:
        // it is what applies the typed account.
        s.view(View::Open);
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.cell(0, 3), QString("2200"));
        QCOMPARE(s.totals(), (QStringList{"500,00", "0,00", "500,00"}));
        // Kept across partners; emptied and clicked, all accounts again.
        test::clickToolbar(*s.window, app::NavButton::Next);
        test::clickToolbar(*s.window, app::NavButton::First);
        QCOMPARE(s.rows(), 1);
        test::typeAndTab(s.form->accountField()->textBox(), "");
        s.view(View::All);
        QCOMPARE(s.rows(), 2);
    }

    void linesByLinkedDocument()
    {
        PromsaSession s;
        // 7000 is appended before 12, so the two orders differ: 5001, 7000, 12 by sequence and 12,
        // 5001, 7000 by link.
        s.item("1", "1200", 100, 0, QDate(), 7000);
        s.item("1", "1200", 200, 0, QDate(), 12);
        s.open();
        QCOMPARE((QStringList{s.cell(0, LinkColumn), s.cell(1, LinkColumn), s.cell(2, LinkColumn)}),
                 (QStringList{"5001", "7000", "12"}));
        test::clickButton(s.form->byLinkButton());
        QCOMPARE((QStringList{s.cell(0, LinkColumn), s.cell(1, LinkColumn), s.cell(2, LinkColumn)}),
                 (QStringList{"12", "5001", "7000"}));
        s.view(View::Open); // the order stays with the filter
        QCOMPARE(s.cell(0, LinkColumn), QString("12"));
        test::clickButton(s.form->bySequenceButton());
        QCOMPARE(s.cell(0, LinkColumn), QString("5001"));
    }

    // The same keys go to the same cell twice. In the view the form starts with, the column is
    // grey and 101 stays; in the open view it is blue and 555 is taken.
    void theLinkedDocumentIsEditedOnlyInTheOpenView()
    {
        PromsaSession s;
        s.open();
        s.partner("3");
        QTableView* grid = s.form->linesGrid();
        const QModelIndex link = grid->model()->index(0, LinkColumn);
        QCOMPARE(link.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(220, 220, 220));
        clickCell(grid, 0, LinkColumn);
        typeIntoCell(grid, "555");
        test::pressTab();
        QCOMPARE(s.cell(0, LinkColumn), QString("101"));
        const std::int64_t recno = 1; // KOVINAR's first line is PROMSA's first row
        QCOMPARE(s.storedLink(recno), Decimal(101, 0));

        s.view(View::Open);
        // The index is fetched again because a QModelIndex should not be kept across a change of
        // the model's rows, which the view click may cause.
        QCOMPARE(grid->model()->index(0, LinkColumn).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(170, 200, 255));
        clickCell(grid, 0, LinkColumn);
        typeIntoCell(grid, "555");
        // The editor holds 555 while the station still reads 101: typing alone stores nothing,
        // leaving the cell with Tab does.
        QCOMPARE(s.storedLink(recno), Decimal(101, 0)); // still typing
        test::pressTab();
        QCOMPARE(s.cell(0, LinkColumn), QString("555"));
        QCOMPARE(s.storedLink(recno), Decimal(555, 0)); // seen by another workstation
        QVERIFY(s.prompter.shown.isEmpty());
        // Other columns take no edits.
        clickCell(grid, 0, 7);
        typeIntoCell(grid, "X");
        test::pressTab();
        QCOMPARE(s.cell(0, 7), QString("RAČUN 101 KOVINAR"));
    }

    // Another workstation changed the line after the grid read it: refused, nothing overwritten.
    void aConflictingChangeIsReportedNotOverwritten()
    {
        PromsaSession s;
        s.open();
        s.partner("3");
        // This click makes the grid read the line with link 101. The station has to write its 900
        // after that, otherwise the form would start from 900 and there would be no conflict.
        s.view(View::Open);
        {
            engine::Cursor c(*s.station, "GK", "PROMSA");
            c.gotoRecord(1);
            c.setValue("veznidok", Value::integer(900));
        }
        clickCell(s.form->linesGrid(), 0, LinkColumn);
        typeIntoCell(s.form->linesGrid(), "555");
        test::pressTab();
        QCoreApplication::processEvents();
        QCOMPARE(s.storedLink(1), Decimal(900, 0));
        QCOMPARE(s.prompter.shown.size(), 1);
        QCOMPARE(s.prompter.shown[0].title, QString("Napaka"));
        QVERIFY(s.prompter.shown[0].text.contains("druga delovna postaja"));
        QCOMPARE(s.cell(0, LinkColumn), QString("900")); // what the other station left is shown
    }

    // ALPINA's expected bands follow from days late: 20 days give 700,00 in band 1, 45 days 100,00
    // in band 2, 61 days 300,00 in band 3, and 100 days 50,00 less the credit of 10,00, so 40,00,
    // in band 4.
    void theChartsBands()
    {
        const QDate today = QDate::currentDate();
        PromsaSession s;
        s.closeItems("1"); // the demo's own line, due early in the year
        s.item("1", "1200", 10000, 0, today.addDays(-45));
        s.item("1", "1200", 5000, 0, today.addDays(-100));
        s.item("1", "1200", 0, 1000, today.addDays(-100));
        s.item("1", "1200", 30000, 0, today.addDays(-61));
        s.item("1", "1200", 70000, 0, today.addDays(-20));
        s.item("1", "1200", 999900, 0, today.addDays(-20));
        s.item("4", "2200", 0, 30000, today.addDays(-5)); // a supplier's late invoice
        s.item("4", "2200", 2000, 0, QDate());            // and an advance, never due
        s.open(today);
        {
            engine::Cursor c(*s.station, "GK", "PROMSA"); // a closed line is no open balance
            // GRADNJE NOVAK's two lines are the last records, so the count minus 2 is the line of
            // 9.999,00. Left open, it would raise band 1 from 700,00 to 10.699,00. A line added
            // after it changes this offset.
            c.gotoRecord(c.recordCount() - 2);
            c.setValue("zaprta", Value(true));
        }
        test::clickToolbar(*s.window, app::NavButton::First);
        const QStringList amounts{"0,00", "700,00", "100,00", "300,00", "40,00"};
        const auto* chart = s.form->ageingChart();
        for (int b = 0; b < 5; ++b)
            QVERIFY2(chart->captions()[b].endsWith("<br>" + amounts[b]), qPrintable(chart->captions()[b]));
        test::clickToolbar(*s.window, app::NavButton::Next); // GRADNJE NOVAK, credit balance
        // With a credit balance, credits count upwards: the late invoice gives 300,00 and the
        // advance -20,00. Having no due date, the advance falls into band 0.
        QCOMPARE(chart->captions()[1], QString("1–30 dni<br>300,00"));
        QCOMPARE(chart->heights()[1], 300.0);
        QCOMPARE(chart->captions()[0], QString("Ni zapadlo<br>-20,00"));
        QCOMPARE(chart->heights()[0], -20.0);
    }

    // A printed figure, not a test: GK_PROMSA_BENCH=1 runs it. Stepping onto a partner of
    // 50,000 lines refreshes the grid's first page, the totals and the chart.
    void stepOntoALongPartner()
    {
        if (qEnvironmentVariableIsEmpty("GK_PROMSA_BENCH"))
            QSKIP("GK_PROMSA_BENCH not set");
        PromsaSession s;
        s.station->atomically([&] {
            engine::Cursor c(*s.station, "GK", "PROMSA");
            // Due dates run from today to 199 days back and every third line is closed, so the
            // chart has several bands to fill and the filter has lines to leave out.
            for (int i = 0; i < 50000; ++i)
                domain::appendRecord(c, {{"sif_pp", "4"}, {"sif_kon", "2200"}, {"debet", Decimal(100 + i % 7, 2)},
                                         {"datum_val", QDate::currentDate().addDays(-(i % 200))},
                                         {"veznidok", Value::integer(i)}, {"zaprta", i % 3 == 0}});
            return true;
        });
        s.open();
        QElapsedTimer t;
        qint64 worst = 0, total = 0;
        for (int round = 0; round < 10; ++round) {
            test::clickToolbar(*s.window, app::NavButton::First);
            t.start();
            // The return to ALPINA happens before the timer starts, and run() is called directly,
            // so neither that step nor a simulated click is measured.
            s.form->run(app::NavButton::Next); // onto GRADNJE NOVAK
            const qint64 ns = t.nsecsElapsed();
            QCOMPARE(s.form->partnerName()->text(), QString("GRADNJE NOVAK D.O.O."));
            worst = std::max(worst, ns);
            total += ns;
        }
        // The total is in nanoseconds over ten rounds: divided by 10 it is the mean, and by 1e6 it
        // becomes milliseconds.
        qInfo("BENCH openitems.promsa_next_partner_50k %.2f ms (worst %.2f ms)", total / 10 / 1e6, worst / 1e6);
    }
};

// The moc include has to stay below the class: a Q_OBJECT class defined in a .cpp file needs its
// generated code compiled after its definition.
GK_FORM_TEST_MAIN(PromsaTest)

#include "Promsa_test.moc"
