/*
 * Tests the Obrevnos form, where lines are entered by hand in the Obrevnoss dialog and interest is
 * then calculated for each line on its own. The dialog is driven by an entry runner, a function
 * set on the form before the add button is clicked; it receives the dialog, fills it and closes
 * it. The form holds the table OBREVNOS alone, so prepared lines are written before open(), and
 * the stored table can be read directly only after the form is deleted. Calculated rows are read
 * from OBRESTI.
 */
#include "InterestSession.h"
#include "ScriptedOutputs.h"
#include "UserInput.h"
#include "app/interest/InterestControls.h"
#include "app/interest/Obrevnos.h"
#include "app/interest/Obrevnoss.h"
#include "engine/Error.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace gk;
using domain::InterestMethod;
using engine::Decimal;
using engine::Value;

namespace {

// The defaults form a complete entry that Zapiši accepts, so add() without arguments yields one
// valid line.
struct Entry {
    QString debet = "500";
    QString tekst = "ZAMUDNE OBRESTI";
    QString partner = "9";
    QString costCentre = "01";
    QString vezni = "7";
    QString valuta = "01.03.2024";
};

struct ObrevnosSession : test::InterestSession {
    app::Obrevnos* form = nullptr;

    // Lines written before the form holds the table.
    void line(std::int64_t zap, std::int64_t debet, const QDate& valuta)
    {
        engine::Cursor c(*station, "GK", "OBREVNOS");
        domain::appendRecord(c, {{"zap_st", Value::integer(zap)}, {"debet", Decimal(debet, 2)},
                                 {"sif_pp", "9"}, {"datum_val", valuta}, {"tekst", "X"}});
    }
    void open()
    {
        form = new app::Obrevnos(*window);
        form->open();
        test::clickToolbar(*window, app::NavButton::First);
    }
    int rows() { return form->linesGrid()->model()->rowCount(); }
    QString cell(int row, int column) { return form->linesGrid()->model()->index(row, column).data().toString(); }
    // "Dodaj", the dialog filled by keys and left by "Zapiši".
    void add(const Entry& e = {})
    {
        // The form keeps the runner and calls it during the click below, so it holds its own copy
        // of the entry and does not depend on the caller's temporary.
        form->setEntryRunner([e](app::Obrevnoss& d) {
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            test::typeAndTab(d.debetField(), e.debet);
            test::typeAndTab(d.tekstField(), e.tekst);
            test::typeAndTab(d.partnerLookup()->textBox(), e.partner);
            test::chooseByKeys(d.costCentreList(), e.costCentre);
            test::typeAndTab(d.linkedDocumentField(), e.vezni);
            test::typeAndTab(d.valueDateField(), e.valuta);
            test::clickButton(d.zapisiButton());
        });
        test::clickButton(form->addButton());
    }
    void selectRow(int row)
    {
        QTableView* grid = form->linesGrid();
        test::activate(grid);
        // visualRect() answers in viewport coordinates, so the click has to go to the viewport and
        // not to the table view around it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }
};

} // namespace

class ObrevnosTest : public QObject {
    Q_OBJECT
private slots:
    void aLineAddedByKeys()
    {
        ObrevnosSession s;
        s.open();
        QString partnerName;
        s.form->setEntryRunner([&](app::Obrevnoss& d) {
            d.show();
            // QVERIFY returns from the function it stands in. Inside a runner that is the lambda,
            // so after a failure here the test itself still goes on behind the click.
            QVERIFY(QTest::qWaitForWindowActive(&d));
            QCOMPARE(d.windowTitle(), QStringLiteral("Vnos prometa"));
            // A short entry is enough: 1234,5 comes back in the grid as 1.234,50, and 1.3.2024
            // below as 01.03.2024.
            test::typeAndTab(d.debetField(), "1234,5");
            test::typeAndTab(d.tekstField(), "zamuda");
            QCOMPARE(d.tekstField()->text(), QStringLiteral("ZAMUDA"));
            test::typeAndTab(d.partnerLookup()->textBox(), "9");
            partnerName = d.partnerName()->text();
            test::chooseByKeys(d.costCentreList(), "02");
            test::typeAndTab(d.linkedDocumentField(), "77");
            test::typeAndTab(d.valueDateField(), "1.3.2024");
            test::typeAndTab(d.durDateField(), "2.3.2024");
            test::chooseByKeys(d.periodList(), "03");
            test::clickButton(d.zapisiButton());
        });
        test::clickButton(s.form->addButton());
        QVERIFY2(s.prompter.shown.isEmpty(), qPrintable(s.prompter.texts().join('|')));
        QCOMPARE(partnerName, QStringLiteral("ZZ OBRESTI"));
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.cell(0, 0), QStringLiteral("1"));
        QCOMPARE(s.cell(0, 1), QStringLiteral("1.234,50"));
        QCOMPARE(s.cell(0, 2), QStringLiteral("ZAMUDA"));
        // Column 3 shows durDateField and column 4 the value date. They were entered one day
        // apart, so a swap of the two would be noticed.
        QCOMPARE(s.cell(0, 3), QStringLiteral("02.03.2024"));
        QCOMPARE(s.cell(0, 4), QStringLiteral("01.03.2024"));
        QCOMPARE(s.cell(0, 5), QStringLiteral("9"));
        delete s.form; // lets go of OBREVNOS
        // Opening this cursor while the form was alive would throw a LockError. s.form dangles
        // from here on, so rows() and cell() had to be used before.
        engine::Cursor c(*s.station, "GK", "OBREVNOS");
        QVERIFY(c.first());
        QCOMPARE(c.text("sif_sm").trimmed(), QStringLiteral("02"));
        QCOMPARE(c.text("sif_ob").trimmed(), QStringLiteral("03"));
        QCOMPARE(c.number("veznidok"), Decimal(77, 0));
    }

    void zapisiChecksInOrder()
    {
        ObrevnosSession s;
        s.open();
        // Gets one entry for each refused click, in step with prompter.shown, so index 3 belongs
        // to the missing cost centre.
        QStringList focused;
        s.form->setEntryRunner([&](app::Obrevnoss& d) {
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            const auto zapisi = [&] {
                test::clickButton(d.zapisiButton());
                focused << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
            };
            // With all fields empty the amount is asked for first. The steps that follow fill one
            // missing field at a time, and so bring up the next check.
            zapisi();
            test::typeAndTab(d.debetField(), "500");
            // The text cannot be left empty once the cursor is in it.
            QCOMPARE(QApplication::focusWidget(), d.tekstField());
            test::pressTab(d.tekstField());
            QCOMPARE(QApplication::focusWidget(), d.tekstField());
            test::typeAndTab(d.tekstField(), "T");
            zapisi();
            test::typeAndTab(d.partnerLookup()->textBox(), "9");
            zapisi();
            test::typeAndTab(d.linkedDocumentField(), "7");
            zapisi();
            test::chooseByKeys(d.costCentreList(), "01");
            zapisi();
            QVERIFY(d.isVisible());
            test::typeAndTab(d.valueDateField(), "01.03.2024");
            // This click is expected to close the dialog, so it does not go through the helper
            // that records where the focus went.
            test::clickButton(d.zapisiButton());
            QVERIFY(!d.isVisible());
        });
        test::clickButton(s.form->addButton());
        QCOMPARE(s.prompter.texts(), (QStringList{"Znesek je obvezen podatek", "Šifra partnerja je obvezen podatek",
                                                  "Številka veznega dokumenta je obvezen podatek",
                                                  "Šifra stroškovnega mesta je obvezen podatek",
                                                  "Datum valute je obvezen podatek"}));
        QCOMPARE(s.prompter.shown[0].title, QStringLiteral("Napaka"));
        QCOMPARE(focused[0], QStringLiteral("debet"));
        QCOMPARE(focused[3], QStringLiteral("sif_sm"));
        QCOMPARE(focused[4], QStringLiteral("datum_val"));
        QCOMPARE(s.rows(), 1);
    }

    void closedWithoutZapisiLeavesNoLine()
    {
        ObrevnosSession s;
        s.open();
        s.form->setEntryRunner([](app::Obrevnoss& d) {
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            test::typeAndTab(d.debetField(), "500");
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        test::clickButton(s.form->addButton());
        QCOMPARE(s.rows(), 0);
        // The line added now gets number 1, which shows that the abandoned entry left neither a
        // row nor a gap in the numbering.
        s.add();
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.cell(0, 0), QStringLiteral("1"));
    }

    void numbersKeepGrowingUntilEverythingIsDeleted()
    {
        ObrevnosSession s;
        s.open();
        s.add();
        s.add();
        s.add();
        s.selectRow(2);
        // Answers are queued before the click, because the question is put and answered while the
        // click is being handled.
        s.prompter.answers << false;
        test::clickButton(s.form->deleteButton());
        QCOMPARE(s.rows(), 3);
        QCOMPARE(s.prompter.shown.last().title, QStringLiteral("Brisanje"));
        QCOMPARE(s.prompter.shown.last().text, QStringLiteral("Res želiš zbrisati ?"));
        QVERIFY(!s.prompter.shown.last().defaultYes);
        s.prompter.answers << true;
        test::clickButton(s.form->deleteButton());
        QCOMPARE(s.rows(), 2);
        s.add();
        QCOMPARE(s.rows(), 3);
        QCOMPARE(s.cell(2, 0), QStringLiteral("4"));
        s.prompter.answers << true;
        test::clickButton(s.form->deleteAllButton());
        QCOMPARE(s.rows(), 0);
        s.add();
        QCOMPARE(s.cell(0, 0), QStringLiteral("1"));
    }

    void generalInterestPerLine_data()
    {
        // The method is held as an int, which the data table can store without any declaration,
        // and is cast back to the enum where it is used.
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("figures"); // znes_rea, znes_rev, znesek
        // The third figure is the sum of the other two: 4.93 + 2.49 = 7.42 and 4.68 + 2.49 = 7.17.
        // The method changes only the first, which is 12% on 500.00 for 30 days, either simple or
        // conformal.
        QTest::newRow("ordinary") << int(InterestMethod::Navadni) << QStringList{"4.93", "2.49", "7.42"};
        QTest::newRow("conformal") << int(InterestMethod::Konformna) << QStringList{"4.68", "2.49", "7.17"};
    }
    void generalInterestPerLine()
    {
        QFETCH(int, method);
        QFETCH(QStringList, figures);
        ObrevnosSession s;
        s.line(1, 50000, QDate(2024, 3, 1));
        s.line(2, 30000, QDate(2024, 3, 31)); // on the calculation date: no row
        s.line(3, 50000, QDate(2024, 3, 1));
        s.earlierResult();
        s.open();
        test::typeAndTab(s.form->controls().dateField(), "31.03.2024");
        test::clickButton(s.form->controls().methodButton(InterestMethod(method)));
        test::clickButton(s.form->calculateButton());
        QVERIFY2(s.prompter.shown.isEmpty(), qPrintable(s.prompter.texts().join('|')));
        const auto rows = s.obresti();
        QCOMPARE(rows.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // sifDok holds the line's own number here, and datumVal its value date, where the Obre
            // form writes the linked document and the end of the stretch.
            QCOMPARE(rows[i].sifDok, i == 0 ? 1 : 3);
            QCOMPARE(rows[i].sifPp, QStringLiteral("9"));
            QCOMPARE(rows[i].stevdni, 30);
            QCOMPARE(rows[i].datumVal, QDate(2024, 3, 1));
            QCOMPARE(rows[i].znesekRa, QStringLiteral("500.00"));
            QCOMPARE((QStringList{rows[i].znesRea, rows[i].znesRev, rows[i].znesek}), figures);
        }
    }

    void lineWithoutValueDateIsNamed()
    {
        ObrevnosSession s;
        // A missing value date is not filled from elsewhere in this form. The line is left out and
        // named by its number in a message, while the other line is still calculated.
        s.line(1, 50000, QDate());
        s.line(2, 50000, QDate(2024, 3, 1));
        s.open();
        test::typeAndTab(s.form->controls().dateField(), "31.03.2024");
        test::clickButton(s.form->calculateButton());
        QCOMPARE(s.prompter.texts(), QStringList{"Vrstice brez datuma valute niso obračunane (Zap.št. 1)."});
        QCOMPARE(s.obresti().size(), 1);
        QCOMPARE(s.obresti()[0].sifDok, 2);
    }

    void printAfterThePrinterDialog()
    {
        ObrevnosSession s;
        s.line(1, 50000, QDate(2024, 3, 1));
        s.open();
        test::typeAndTab(s.form->controls().dateField(), "31.03.2024");
        test::clickButton(s.form->calculateButton());
        auto outputs = std::make_shared<test::ScriptedOutputs>();
        // Printing goes to this PDF in the session's own folder. Until acceptPrinter is set, the
        // scripted printer dialog counts as cancelled.
        outputs->printTo = QDir(s.dir.path()).filePath("obresti.pdf");
        s.form->setOutputs(outputs);
        test::clickToolbar(*s.window, app::NavButton::Tisk);
        QCOMPARE(outputs->printerDialogs, 1);
        QVERIFY2(s.prompter.shown.isEmpty(), qPrintable(s.prompter.texts().join('|')));
        QCOMPARE(test::pdfPages(outputs->printTo), -1); // cancelled: nothing printed
        // The form goes on using the same outputs object, so the dialog's answer is the only thing
        // that differs between the two clicks.
        outputs->acceptPrinter = true;
        test::clickToolbar(*s.window, app::NavButton::Tisk);
        QCOMPARE(test::pdfPages(outputs->printTo), 1);
    }

    void theFormHoldsItsLinesAlone()
    {
        ObrevnosSession s;
        s.open();
        bool refused = false;
        try {
            // Only a LockError counts as the refusal. Another exception would leave the test
            // unhandled instead of passing for a held table.
            engine::Cursor other(*s.station, "GK", "OBREVNOS");
        } catch (const engine::LockError&) {
            refused = true;
        }
        QVERIFY(refused);
    }
};

GK_FORM_TEST_MAIN(ObrevnosTest)
#include "Obrevnos_test.moc"
