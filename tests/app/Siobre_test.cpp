/*
 * Works the interest rate form Siobre through its toolbar, fields and period list, and checks the
 * rows that end up in table OBRE. A SiobreSession supplies the window, station and prompter; rates
 * a test needs beforehand are added first, then open() shows the form on its earliest row. Entries
 * are typed and saved or undone, after which stored() reads the table through a cursor of its own,
 * so the checks don't depend on what the form displays. The date acts as the key: it is required,
 * may occur once, and can be changed only while a row is new.
 */
#include "InterestSession.h"
#include "UserInput.h"
#include "app/interest/Siobre.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace gk;
using app::NavButton;

namespace {

// One stored row as plain values. The rate is kept as text so that its decimals are compared
// exactly, for example "10.000".
struct Rate {
    QDate date;
    QString realna;
    int vrsta;
};

struct SiobreSession : test::InterestSession {
    // Null until open() has run, so field() can't be used earlier.
    app::Siobre* form = nullptr;

    void open()
    {
        form = new app::Siobre(*window);
        form->open();
        // Starts from a known row: with the session's own data that is the rate of 01.01.2024.
        test::clickToolbar(*window, NavButton::First);
    }
    QLineEdit* field(const char* name) { return qobject_cast<QLineEdit*>(form->fieldWidget(name)); }
    void toolbar(NavButton b) { test::clickToolbar(*window, b); }
    // Returns the rows by date, whatever order they were entered in. A row still being entered is
    // not among them: after a refused Save the tests find one row while the form is still editing.
    QList<Rate> stored()
    {
        engine::Cursor c(*station, "SIFRANTI", "OBRE");
        c.setOrder("datum_obr");
        QList<Rate> rows;
        // first() is false for an empty table, which gives an empty list.
        for (bool on = c.first(); on; on = c.next())
            rows.append({c.date("datum_obr"), c.number("realna").toString(), int(c.number("vrsta").units())});
        return rows;
    }
};

} // namespace

class SiobreTest : public QObject {
    Q_OBJECT
private slots:
    void twoPagesAndTheRowShown()
    {
        SiobreSession s;
        s.open();
        QCOMPARE(s.form->pages()->count(), 2);
        QCOMPARE(s.form->pages()->tabText(0), QStringLiteral("Vnos"));
        QCOMPARE(s.form->pages()->tabText(1), QStringLiteral("Pregled"));
        QCOMPARE(s.field("datum_obr")->text(), QStringLiteral("01.01.2024"));
        // The form shows a decimal comma, while stored() returns the number with a point.
        QCOMPARE(s.field("realna")->text(), QStringLiteral("12,000"));
        QCOMPARE(s.form->periodList()->currentText(), QStringLiteral("Letna"));
        // Outside an entry the fields just display the row.
        QVERIFY(!s.field("datum_obr")->isEnabled());
        QVERIFY(!s.form->periodList()->isEnabled());
        QStringList entries;
        for (int i = 0; i < s.form->periodList()->count(); ++i)
            entries << s.form->periodList()->itemText(i);
        QCOMPARE(entries, (QStringList{"Letna", "Letna na prestopno leto", "Polletna", "Mesečna", "15-dnevna",
                                       "Tedenska", "Dnevna"}));
    }

    void newRowStoredWithTheChosenPeriodListedByDate()
    {
        SiobreSession s;
        s.open();
        s.toolbar(NavButton::New);
        QCOMPARE(QApplication::focusWidget(), s.field("datum_obr"));
        // A new row proposes today's date; the test replaces it by typing.
        QCOMPARE(s.field("datum_obr")->text(), QDate::currentDate().toString("dd.MM.yyyy"));
        test::typeAndTab(s.field("datum_obr"), "16.03.2024");
        test::typeAndTab(s.field("realna"), "10");
        test::typeAndTab(s.field("revalorizacijska"), "5");
        // Typing "Mes" picks "Mesečna", which the table stores as 30.
        test::chooseByKeys(s.form->periodList(), "Mes");
        s.toolbar(NavButton::Save);
        // Save should show no message; if it does, the texts are printed with the failure.
        QVERIFY2(s.prompter.shown.isEmpty(), qPrintable(s.prompter.texts().join('|')));
        QVERIFY(!s.form->isEditing());
        // An earlier date entered later is listed before it.
        s.toolbar(NavButton::New);
        // Only the date is typed this time, so the period of this row has to come from the entry
        // before it.
        test::typeAndTab(s.field("datum_obr"), "01.02.2024");
        s.toolbar(NavButton::Save);
        const auto rows = s.stored();
        // The row of 01.01.2024 was there from the start and stays first, so the two new ones are
        // at 1 and 2.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].date, QDate(2024, 2, 1));
        QCOMPARE(rows[1].vrsta, 30); // a new row keeps the entry last shown
        QCOMPARE(rows[2].date, QDate(2024, 3, 16));
        QCOMPARE(rows[2].realna, QStringLiteral("10.000"));
        QCOMPARE(rows[2].vrsta, 30);
        test::clickTab(s.form->pages(), 1);
        QTableView* grid = s.form->overview();
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("01.02.2024"));
        QCOMPARE(grid->model()->index(2, 0).data().toString(), QStringLiteral("16.03.2024"));
        // The overview shows the stored number of the period, not its name from the list.
        QCOMPARE(grid->model()->index(2, 3).data().toString(), QStringLiteral("30"));
    }

    void newRowWithATakenDateRefused()
    {
        SiobreSession s;
        s.open();
        s.toolbar(NavButton::New);
        test::typeAndTab(s.field("datum_obr"), "01.01.2024");
        s.toolbar(NavButton::Save);
        QCOMPARE(s.prompter.shown.size(), 1);
        QCOMPARE(s.prompter.shown[0].title, QStringLiteral("Napaka"));
        QCOMPARE(s.prompter.shown[0].text, QStringLiteral("Datum že obstaja"));
        QCOMPARE(s.prompter.shown[0].icon, app::Icon::Stop);
        // A refused Save keeps the entry open and returns to the date, so the user can correct it;
        // the table still has its one row.
        QVERIFY(s.form->isEditing());
        QCOMPARE(QApplication::focusWidget(), s.field("datum_obr"));
        QCOMPARE(s.stored().size(), 1);
    }

    void emptyDateRefused()
    {
        SiobreSession s;
        s.open();
        s.toolbar(NavButton::New);
        // New has already filled in today's date, so it has to be selected and deleted first;
        // otherwise Save would find a valid date.
        QLineEdit* date = s.field("datum_obr");
        test::clickInto(date);
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(date, Qt::Key_Delete);
        test::pressTab(date);
        s.toolbar(NavButton::Save);
        QCOMPARE(s.prompter.texts(), QStringList{"Datum je obvezen"});
        QVERIFY(s.form->isEditing());
        QCOMPARE(s.stored().size(), 1);
    }

    void editingADailyRateKeepsItsPeriod()
    {
        SiobreSession s;
        // Must precede open(), so that the form finds the row. The last argument is the period: 1
        // is shown as "Dnevna".
        s.rate(QDate(2024, 6, 1), 50, 0, 1);
        s.open();
        s.toolbar(NavButton::Last);
        QCOMPARE(s.form->periodList()->currentText(), QStringLiteral("Dnevna"));
        s.toolbar(NavButton::Uredi);
        // The date of an existing row is locked, unlike that of a new one.
        QVERIFY(!s.field("datum_obr")->isEnabled());
        QVERIFY(s.field("realna")->isEnabled());
        test::typeAndTab(s.field("realna"), "0,06");
        s.toolbar(NavButton::Save);
        QVERIFY(s.prompter.shown.isEmpty());
        const auto rows = s.stored();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].realna, QStringLiteral("0.060"));
        // Saving a changed rate must write back the period the row had, not another entry of the
        // list.
        QCOMPARE(rows[1].vrsta, 1);
        // Back on the yearly row, the list follows it.
        s.toolbar(NavButton::First);
        QCOMPARE(s.form->periodList()->currentText(), QStringLiteral("Letna"));
    }

    void undoAfterNewRemovesTheRow()
    {
        SiobreSession s;
        s.open();
        s.toolbar(NavButton::New);
        test::typeAndTab(s.field("datum_obr"), "01.05.2024");
        s.toolbar(NavButton::Undo);
        QVERIFY(!s.form->isEditing());
        QVERIFY(!s.field("datum_obr")->isEnabled());
        QCOMPARE(s.stored().size(), 1);
        // Undo removes the new row and returns to the one shown before it.
        QCOMPARE(s.field("datum_obr")->text(), QStringLiteral("01.01.2024"));
    }
};

GK_FORM_TEST_MAIN(SiobreTest)
#include "Siobre_test.moc"
