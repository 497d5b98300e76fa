/*
 * Checks two forms that correct posted lines: one moves an open item to another partner and cost
 * centre, the other gives a ledger line another cost centre. A test opens the form in a demo
 * session, installs a runner that plays the user inside the dialog, and double-clicks a grid cell
 * to start it. The runner must be installed before the double click, and has finished by the time
 * the checks after it run. A second workspace reads the tables, so the comparisons see what
 * reached the database and not what the form holds.
 */
#include "DemoSession.h"
#include "UserInput.h"
#include "app/openitems/TransferDialogs.h"
#include "app/openitems/TransferForms.h"
#include "domain/common/Records.h"
#include "domain/posting/AccountTurnover.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace gk;

namespace {

// Counted from 0, so this is the ninth column of either grid.
constexpr int EditColumn = 8; // "Šifra PP" and "SM" alike

// The demo company, as another workstation sees it. PROMSA in sequence order: document 2's
// credit of KOVINAR (3) on 2200, ALPINA's (1) debit on 1200, KOVINAR's payment on 2200; none
// has a cost centre. 7600 is the cost-centre account, its line on cost centre 02.
struct TransferSession : test::DemoSession {
    // As a member of the derived struct it is destroyed before the demo session beneath it, so its
    // databases are detached while their folder still exists.
    std::unique_ptr<engine::Workspace> station = std::make_unique<engine::Workspace>("other");
    TransferSession()
    {
        station->attach(session.gkPath, "GK");
        station->attach(session.sifrantiPath, "SIFRANTI");
    }
    // Every field of every row, for "nothing else changed".
    QList<QList<engine::Value>> rows(const char* table)
    {
        engine::Cursor c(*station, "GK", table);
        QList<QList<engine::Value>> all;
        // first() gives false on an empty table, and the result is then an empty list.
        for (bool on = c.first(); on; on = c.next())
            all << c.values();
        return all;
    }
    // Rows count from 0 in the order a new cursor walks the table. The steps are not checked, so
    // the row asked for must exist. Blanks around the text are cut, so a padded "3" still compares
    // equal to "3".
    QString field(const char* table, int row, const char* name)
    {
        engine::Cursor c(*station, "GK", table);
        c.first();
        for (int i = 0; i < row; ++i)
            c.next();
        return c.text(name).trimmed();
    }
    void closeFirstItem()
    {
        // This is document 2's credit on 2200, the same line the forms show in row 0 of the grid.
        engine::Cursor c(*station, "GK", "PROMSA");
        c.first();
        c.setValue("zaprta", engine::Value(true));
    }
};

void doubleClickCell(QTableView* grid, int row, int column)
{
    test::activate(grid);
    const QModelIndex index = grid->model()->index(row, column);
    // The clicks need a position inside the viewport, and a cell that is scrolled out of sight has
    // none; the rectangle is therefore taken after scrolling.
    grid->scrollTo(index);
    const QRect r = grid->visualRect(index);
    // Mouse events of a table view go to its viewport, not to the view. The single click comes
    // first, as with a real mouse, and makes the cell current.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
}

QString cell(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

} // namespace

class LineTransfersTest : public QObject {
    Q_OBJECT
private slots:
    void movedOpenItemLeavesTheLedgerLineAlone()
    {
        TransferSession s;
        // Taken before the form opens and compared at the end, so any write to the ledger shows,
        // in whatever field.
        const auto ledger = s.rows("PROMGK");
        auto* form = new app::Promsaza(*s.window);
        form->open();
        QTableView* grid = form->linesGrid();
        QCOMPARE(grid->model()->headerData(EditColumn, Qt::Horizontal).toString(), QString("Šifra PP"));
        QCOMPARE(cell(grid, 0, EditColumn), QString("3"));
        bool ran = false;
        form->setEntryRunner([&](QDialog& d) {
            ran = true;
            // The runner receives a plain QDialog; the cast relies on this form passing its own
            // Promsavnos.
            auto& dialog = static_cast<app::Promsavnos&>(d);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QString("Vnos prometa"));
            QCOMPARE(dialog.kontoField()->text().trimmed(), QString("2200"));
            QCOMPARE(dialog.kontoName()->text(), QString("DOBAVITELJI V DRŽAVI"));
            QCOMPARE(dialog.kreditField()->text(), QString("1.200,00"));
            // Account and amount are shown but cannot be changed: the account box is disabled and
            // the amount is read-only.
            QVERIFY(!dialog.kontoField()->isEnabled());
            QVERIFY(dialog.kreditField()->isReadOnly());
            // Leaving the box by Tab is what brings up the partner's name, so it is checked
            // straight after.
            test::typeAndTab(dialog.partnerField(), "2");
            QCOMPARE(dialog.partnerName()->text(), QString("SONČEK D.O.O."));
            // The line has no cost centre: it cannot be saved until one is chosen.
            test::clickButton(dialog.zapisiButton());
            QCOMPARE(s.prompter.shown.last().text, QString("Šifra stroškovnega mesta je obvezen podatek"));
            QCOMPARE(s.prompter.shown.last().title, QString("Napaka"));
            QCOMPARE(s.prompter.shown.last().icon, app::Icon::Stop);
            QVERIFY(dialog.isVisible());
            QCOMPARE(QApplication::focusWidget(), dialog.costCentreList());
            test::chooseByKeys(dialog.costCentreList(), "01");
            // Saves from the keyboard with the focus still in the list; the other tests click the
            // button instead.
            test::pressKey(dialog.costCentreList(), Qt::Key_Z, Qt::AltModifier);
            QVERIFY(!dialog.isVisible());
        });
        doubleClickCell(grid, 0, EditColumn);
        // Without this a double click that opened nothing would skip every check in the runner
        // unnoticed.
        QVERIFY(ran);
        QCOMPARE(s.field("PROMSA", 0, "sif_pp"), QString("2"));
        QCOMPARE(s.field("PROMSA", 0, "sif_sm"), QString("01"));
        // The grid must show the new partner without the form being opened again.
        QCOMPARE(cell(grid, 0, EditColumn), QString("2"));
        QCOMPARE(s.rows("PROMGK"), ledger);
    }

    void aClosedLineMovedStaysClosed()
    {
        TransferSession s;
        // Closed before the form opens, so the form reads the item as already closed.
        s.closeFirstItem();
        auto* form = new app::Promsaza(*s.window);
        form->open();
        form->setEntryRunner([&](QDialog& d) {
            auto& dialog = static_cast<app::Promsavnos&>(d);
            dialog.show();
            test::typeAndTab(dialog.partnerField(), "4");
            test::chooseByKeys(dialog.costCentreList(), "02");
            test::clickButton(dialog.zapisiButton());
        });
        doubleClickCell(form->linesGrid(), 0, EditColumn);
        QCOMPARE(s.field("PROMSA", 0, "sif_pp"), QString("4"));
        // The flag is read through a new cursor on the second workspace, since field() returns
        // text only.
        engine::Cursor c(*s.station, "GK", "PROMSA");
        c.first();
        QVERIFY(c.flag("zaprta"));
    }

    void refusalsKeepTheDialogAndTheCloseBoxUndoes_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("link cleared") << "3" << "" << "Številka veznega dokumenta je obvezen podatek";
        // A typed zero counts as no number and gets the same message as an empty box.
        QTest::newRow("link zero") << "3" << "0" << "Številka veznega dokumenta je obvezen podatek";
        QTest::newRow("partner not in PART") << "99" << "101" << "Šifra partnerja je obvezen podatek";
        QTest::newRow("partner cleared") << "" << "101" << "Šifra partnerja je obvezen podatek";
    }
    void refusalsKeepTheDialogAndTheCloseBoxUndoes()
    {
        QFETCH(QString, partner);
        QFETCH(QString, link);
        QFETCH(QString, message);
        TransferSession s;
        const auto items = s.rows("PROMSA");
        auto* form = new app::Promsaza(*s.window);
        form->open();
        form->setEntryRunner([&](QDialog& d) {
            auto& dialog = static_cast<app::Promsavnos&>(d);
            dialog.show();
            test::typeAndTab(dialog.partnerField(), partner);
            test::typeAndTab(dialog.linkedDocumentField(), link);
            // The cost centre is filled in for each case, so the refusal can only come from the
            // partner or the link that the row spoils.
            test::chooseByKeys(dialog.costCentreList(), "01");
            test::clickButton(dialog.zapisiButton());
            QCOMPARE(s.prompter.shown.last().text, message);
            QVERIFY(dialog.isVisible());
            // The focus must land in the box the message speaks of: messages beginning with
            // "Številka" concern the linked document, the others the partner.
            QWidget* expected = message.startsWith(u"Številka") ? dialog.linkedDocumentField() : dialog.partnerField();
            QCOMPARE(QApplication::focusWidget(), expected);
            dialog.close(); // the close box
        });
        doubleClickCell(form->linesGrid(), 0, EditColumn);
        // Partner, link and cost centre were all entered before closing, so equal rows prove that
        // entries are written on saving and not while typing.
        QCOMPARE(s.rows("PROMSA"), items);
    }

    void aDoubleClickOnAnotherColumnOpensNothing()
    {
        TransferSession s;
        auto* form = new app::Promsaza(*s.window);
        form->open();
        bool ran = false;
        // The runner only sets a flag, as its being called at all is the failure looked for.
        form->setEntryRunner([&](QDialog&) { ran = true; });
        doubleClickCell(form->linesGrid(), 0, 3);
        QVERIFY(!ran);
    }

    void costCentreTransferListsCostCentreAccountsOnly()
    {
        TransferSession s;
        {
            // Whatever their cost centre: an account the chart lacks, an account without cost centres.
            engine::Cursor lines(*s.station, "GK", "PROMGK");
            domain::appendRecord(lines, {{"sif_nal", "9"}, {"sif_kon", "7601"}, {"sif_sm", "02"}});
            domain::appendRecord(lines, {{"sif_nal", "9"}, {"sif_kon", "1000"}, {"sif_sm", "01"}});
        }
        // The form is created after both lines are in the table. Each carries a cost centre, so a
        // filter on that field alone would list them; the account's entry in the chart has to
        // decide.
        auto* form = new app::Promstmza(*s.window);
        form->open();
        QTableView* grid = form->linesGrid();
        QCOMPARE(grid->model()->headerData(EditColumn, Qt::Horizontal).toString(), QString("SM"));
        QStringList accounts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            accounts << cell(grid, r, 3);
        // 4000, 4100 and 7600 are the cost-centre accounts of the demo chart.
        QCOMPARE(accounts, (QStringList{"4000", "7600", "4100"}));
    }

    void costCentreChangedOnlyInTheLedgerAndTheCheckStaysClean()
    {
        TransferSession s;
        const auto items = s.rows("PROMSA");
        auto* form = new app::Promstmza(*s.window);
        form->open();
        QTableView* grid = form->linesGrid();
        // Row 1 is the line on 7600, the second of the three cost-centre lines in the order 4000,
        // 7600, 4100.
        QCOMPARE(cell(grid, 1, EditColumn), QString("02"));
        form->setEntryRunner([&](QDialog& d) {
            auto& dialog = static_cast<app::Promstmvnos&>(d);
            dialog.show();
            QCOMPARE(dialog.kontoField()->text().trimmed(), QString("7600"));
            QCOMPARE(dialog.costCentreList()->toolTip(), QString("Urejeno po Nazivu"));
            test::chooseByKeys(dialog.costCentreList(), "03");
            test::clickButton(dialog.zapisiButton());
            QVERIFY(!dialog.isVisible());
        });
        doubleClickCell(grid, 1, EditColumn);
        QCOMPARE(cell(grid, 1, EditColumn), QString("03"));
        QCOMPARE(s.rows("PROMSA"), items);
        QStringList errors;
        // checkPostings reports its findings through the callback, so an empty list means the
        // changed cost centre upset nothing it looks at.
        domain::checkPostings(*s.station, [&](const QString& m) {
            errors << m;
            return true;
        });
        QCOMPARE(errors, QStringList{});
    }

    void costCentreCloseBoxOrNoChoiceChangesNothing()
    {
        TransferSession s;
        const auto ledger = s.rows("PROMGK");
        auto* form = new app::Promstmza(*s.window);
        form->open();
        form->setEntryRunner([&](QDialog& d) {
            auto& dialog = static_cast<app::Promstmvnos&>(d);
            dialog.show();
            // The empty entry heads the list.
            test::activate(dialog.costCentreList());
            dialog.costCentreList()->setFocus(Qt::TabFocusReason);
            // The line already has cost centre 02, so the list must first be set back to its empty
            // entry to reach the refusal.
            test::pressKey(dialog.costCentreList(), Qt::Key_Home);
            test::clickButton(dialog.zapisiButton());
            QCOMPARE(s.prompter.shown.last().text, QString("Šifra stroškovnega mesta je obvezen podatek"));
            QCOMPARE(QApplication::focusWidget(), dialog.costCentreList());
            // A valid choice is made before closing, so the unchanged ledger shows that choosing
            // alone writes nothing.
            test::chooseByKeys(dialog.costCentreList(), "03");
            dialog.close();
        });
        doubleClickCell(form->linesGrid(), 1, EditColumn);
        QCOMPARE(s.rows("PROMGK"), ledger);
        // The grid must go on showing the old cost centre too, not the choice that was given up.
        QCOMPARE(cell(form->linesGrid(), 1, EditColumn), QString("02"));
    }
};

GK_FORM_TEST_MAIN(LineTransfersTest)
#include "LineTransfers_test.moc"
