/*
 * Tests what a record form does when it is driven from the toolbar: which buttons and controls are
 * live in each state, moving between rows, deleting, going to a record by number, and saving or
 * undoing. Each test opens a form on a small database of its own, queues the prompter's answers
 * before the click that asks for them, and then clicks. Results are read from the form's fields,
 * from the recorded prompts and from the stored rows, in places through a second workspace. The
 * database is declared before the shell, so the shell and its form are destroyed first.
 */
#include "FrameworkFixture.h"
#include "app/framework/MoverList.h"
#include "app/framework/Mpgoto.h"
#include "engine/Cursor.h"

#include <QDoubleSpinBox>
#include <QLabel>

using namespace gk;
using app::NavButton;
using gk::test::FrameworkDatabase;
using gk::test::FrameworkForm;
using gk::test::FrameworkShell;

namespace {

// The form in its browsing state on the row with this code, as the user left it.
void goToCode(FrameworkForm* form, const QString& code)
{
    // The seek moves only the cursor; the refresh below brings the row into the fields. QVERIFY
    // leaves just this helper, so after a failed seek the calling test runs on, already marked as
    // failed.
    QVERIFY(form->arti->seek({code}));
    // Puts the form in its browsing state, because a form just opened does not offer Delete yet.
    form->enatoolbar();
    form->refresh();
}

// Types the number into the go-to dialog's field, as the keyboard does.
void typeNumber(app::Mpgoto& dialog, qint64 number)
{
    // Ctrl+A selects the number already in the field so that the digits replace it. Without it,
    // typing 4 into a field holding 1 would not give 4.
    test::clickInto(dialog.numberField());
    QTest::keyClick(dialog.numberField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.numberField(), QString::number(number));
}

} // namespace

// Each test has its own database, by default with the five codes 0001 to 0005, so a deletion or an
// edit in one test cannot reach another.
class MkfformTest : public QObject {
    Q_OBJECT
private slots:
    // Order: First Previous Next Last Goto New Uredi Save Delete Undo Pregled Tisk.
    void buttonStates_data()
    {
        // "expected" holds one digit for each button in the order above, 1 for enabled.
        // "000000010100" has its ones in places 8 and 10: while editing, only Save and Undo are
        // live.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("derivedDelete");
        QTest::addColumn<QString>("expected");
        QTest::newRow("just opened, level 3") << 3 << "opened" << false << "111111100011";
        // The browsing strings differ only in the ninth digit, Delete, which level 3 has and the
        // others, even 4 and 5, do not.
        for (int level = 1; level <= 5; ++level) {
            const QByteArray l = QByteArray::number(level);
            QTest::newRow("browsing, level " + l) << level << "browsing" << false
                                                  << (level == 3 ? "111111101111" : "111111100111");
            QTest::newRow("edited and undone, level " + l) << level << "undone" << false
                                                           << (level == 3 ? "111111101111" : "111111100111");
            QTest::newRow("editing, level " + l) << level << "editing" << false << "000000010100";
        }
        // A form can open Delete for a level that lacks it, but the right holds only until an edit
        // is undone: the next row expects the ninth digit back at 0. It does nothing while
        // editing.
        QTest::newRow("browsing, level 4, Delete set by the form") << 4 << "browsing" << true << "111111101111";
        QTest::newRow("edited and undone, level 4, Delete set by the form") << 4 << "undone" << true << "111111100111";
        QTest::newRow("editing, level 3, Delete set by the form") << 3 << "editing" << true << "000000010100";
    }
    void buttonStates()
    {
        QFETCH(int, level);
        QFETCH(QString, state);
        QFETCH(bool, derivedDelete);
        QFETCH(QString, expected);
        FrameworkDatabase db;
        FrameworkShell shell(level);
        FrameworkForm* form = shell.openForm(db.path);
        // Set before the state is entered, since the buttons are worked out on the way into it.
        form->mdelete = derivedDelete;
        // The opened and browsing states are entered by calling the form directly; editing and
        // undone are reached with the toolbar buttons, as a user would.
        if (state == "opened") {
            form->showtoolbar();
        } else if (state == "browsing") {
            form->enatoolbar();
        } else {
            test::clickTool(shell, NavButton::Uredi);
            if (state == "undone")
                test::clickTool(shell, NavButton::Undo);
        }
        QCOMPARE(shell.buttonStates(), expected);
    }

    void controlsFollowTheState_data()
    {
        // "switched" marks a control that is disabled while browsing and enabled while editing.
        // The others stay enabled in both states.
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("switched");
        QTest::newRow("line edit") << "code" << true;
        QTest::newRow("check box") << "check" << true;
        QTest::newRow("combo box") << "combo" << true;
        QTest::newRow("grid, kept readable while browsing") << "grid" << false;
        QTest::newRow("memo") << "memo" << true;
        QTest::newRow("text edit") << "text" << true;
        QTest::newRow("command button") << "button" << true;
        QTest::newRow("spin box") << "spin" << false;
        // A spin box contains a line edit of its own, which a search through all line edits of the
        // form would also find. It has to be left alone together with the box around it.
        QTest::newRow("line edit of the spin box") << "spin/line" << false;
        QTest::newRow("marked to keep its state") << "kept" << false;
        QTest::newRow("button of the mover") << "mover/button" << false;
        QTest::newRow("list of the mover") << "mover/list" << false;
    }
    void controlsFollowTheState()
    {
        QFETCH(QString, widget);
        QFETCH(bool, switched);
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        // Names with a slash stand for parts inside another widget and are reached through it; the
        // rest are found by object name.
        QWidget* w = nullptr;
        if (widget == "spin/line")
            w = form->findChild<QSpinBox*>("spin")->findChild<QLineEdit*>();
        else if (widget == "mover/button")
            w = form->mover->addSelectedButton();
        else if (widget == "mover/list")
            w = form->mover->sourceList();
        else
            w = form->findChild<QWidget*>(widget);
        QVERIFY(w);
        QCOMPARE(w->isEnabled(), !switched); // a fresh form browses
        // Goes to editing and back, so that the return to browsing is checked as well as the state
        // at the start.
        form->distoolbar();
        QVERIFY(w->isEnabled());
        form->enatoolbar();
        QCOMPARE(w->isEnabled(), !switched);
    }

    void markedWidgetKeepsItsStateInEditing()
    {
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        // Disabled beforehand on purpose: a widget that was enabled all along could not show
        // whether editing leaves it alone or switches it on. The code field shows that the switch
        // did happen.
        form->kept->setEnabled(false);
        form->distoolbar();
        QVERIFY(!form->kept->isEnabled());
        QVERIFY(form->code->isEnabled());
    }

    void editingStateRefusesToClose_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("editing") << true;
        QTest::newRow("browsing again") << false;
    }
    void editingStateRefusesToClose()
    {
        QFETCH(bool, editing);
        FrameworkDatabase db;
        FrameworkShell shell;
        // The QPointer becomes null when the form is destroyed, which lets the test tell a deleted
        // form from one that is only hidden.
        QPointer<FrameworkForm> form = shell.openForm(db.path);
        QMdiSubWindow* sub = shell.subOf(form);
        test::clickTool(shell, NavButton::Uredi);
        if (!editing)
            test::clickTool(shell, NavButton::Undo);
        // Editing is guarded twice: the frame loses its close button, and a close asked for in
        // code is refused as well.
        QCOMPARE(bool(sub->windowFlags() & Qt::WindowCloseButtonHint), !editing);
        QCOMPARE(sub->close(), !editing);
        // Deletion on close is only posted to the event queue, and no event loop runs here, so it
        // is carried out by hand before the pointer is read.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form.isNull(), !editing);
        QCOMPARE(shell.main.workspace()->subWindowList().size(), editing ? 1 : 0);
    }

    void movesAtTheEnds_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        // At either end a move keeps the row it is on instead of running past it. The other rows
        // move by code, not by the order in which the rows are stored.
        QTest::newRow("previous on the first row") << "0001" << int(NavButton::Previous) << "0001";
        QTest::newRow("next on the last row") << "0005" << int(NavButton::Next) << "0005";
        QTest::newRow("next in code order") << "0001" << int(NavButton::Next) << "0002";
        QTest::newRow("previous in code order") << "0005" << int(NavButton::Previous) << "0004";
        QTest::newRow("first") << "0004" << int(NavButton::First) << "0001";
        QTest::newRow("last") << "0002" << int(NavButton::Last) << "0005";
    }
    void movesAtTheEnds()
    {
        QFETCH(QString, start);
        QFETCH(int, button);
        QFETCH(QString, expected);
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        goToCode(form, start);
        test::clickTool(shell, NavButton(button));
        QCOMPARE(form->code->text(), expected);
        // The fields alone could still show an old row, so the cursor itself must be on one too.
        QVERIFY(form->arti->hasRow());
    }

    void deletingTheLastRowShowsEmptyFields()
    {
        FrameworkDatabase db;
        FrameworkShell shell(3);
        FrameworkForm* form = shell.openForm(db.path);
        form->enatoolbar(); // a form just opened offers no "Briši"
        test::clickTool(shell, NavButton::Last);
        // The answer is queued before the click, since the question is asked and answered within
        // it.
        shell.prompter.answers.enqueue(true);
        test::clickTool(shell, NavButton::Delete);

        QCOMPARE(shell.prompter.shown.size(), 1);
        const auto& asked = shell.prompter.shown.first();
        QCOMPARE(asked.kind, QString("ask"));
        QCOMPARE(asked.title, QString("Brisanje"));
        QCOMPARE(asked.text, QString("Ali res želiš brisati zapis?"));
        QCOMPARE(asked.icon, app::Icon::Question);
        // The default choice is No, so confirming without looking deletes nothing.
        QVERIFY(!asked.defaultYes);

        // No row follows the deleted one, so the cursor stands past the end and the fields are
        // empty; the form does not step back by itself.
        QVERIFY(form->arti->eof());
        QCOMPARE(form->code->text(), QString());
        QCOMPARE(form->naziv->text(), QString());
        QCOMPARE(db.storedCount(), 4); // the move off the row stored its deletion
        // Previous leads from the empty place to 0004, now the last row, and two steps of Next
        // must not lead off it again.
        test::clickTool(shell, NavButton::Previous);
        QCOMPARE(form->code->text(), QString("0004"));
        test::clickTool(shell, NavButton::Next);
        test::clickTool(shell, NavButton::Next);
        QCOMPARE(form->code->text(), QString("0004"));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        // After a deletion the form shows the next row in code order, so deleting 0003 leads to
        // 0004 and leaves 4 of the 5 rows stored.
        QTest::newRow("yes") << true << "0004" << 4;
        QTest::newRow("no") << false << "0003" << 5;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        goToCode(form, "0003");
        shell.prompter.answers.enqueue(yes);
        test::clickTool(shell, NavButton::Delete);
        QCOMPARE(form->code->text(), shown);
        QCOMPARE(db.storedCount(), stored);
        QCOMPARE(shell.prompter.kinds(), QStringList{"ask"});
    }

    void deleteWithNoRowAsksNothing()
    {
        // An empty list gives a table without rows.
        FrameworkDatabase db(QStringList{});
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        form->enatoolbar(); // a form just opened offers no "Briši"
        test::clickTool(shell, NavButton::Delete);
        QVERIFY(shell.prompter.shown.isEmpty());
    }

    void deletionRefusedByAnotherStationLeavesTheRow()
    {
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        goToCode(form, "0003");
        {
            // Another workspace changes the row after the form has read it, so the form holds an
            // outdated copy when it tries to delete. The block closes that workspace before the
            // click.
            engine::Workspace other;
            other.attach(db.path, "TEST");
            engine::Cursor arti(other, "TEST", "ARTI");
            arti.setOrder("SIF");
            QVERIFY(arti.seek({"0003"}));
            arti.setValue("naz_ar", "DRUGA POSTAJA");
        }
        shell.prompter.answers.enqueue(true);
        test::clickTool(shell, NavButton::Delete);
        // The question comes first and the refusal is reported after it, so the conflict is
        // noticed only when the deletion is carried out.
        QCOMPARE(shell.prompter.kinds(), (QStringList{"ask", "message"}));
        QCOMPARE(shell.prompter.shown.last().title, QString("Napaka"));
        QCOMPARE(db.storedCount(), 5);
        QCOMPARE(form->code->text(), QString("0003"));
        // The form has read the row again and shows the other station's name, not its own outdated
        // one.
        QCOMPARE(form->naziv->text(), QString("DRUGA POSTAJA"));
        test::clickTool(shell, NavButton::Next); // the buffer holds nothing that would refuse the move
        QCOMPARE(form->code->text(), QString("0004"));
        QCOMPARE(shell.prompter.shown.size(), 2);
    }

    // Rows in storage order: 0005 0003 0001 0004 0002; the form shows them in code order.
    void goTo_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("filteredOut");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("told");
        // A number equal to the row count or above it means the last row in code order. Record 5
        // in storage order is 0002, yet 5 leads to 0005.
        QTest::newRow("equal to the row count: last in code order") << qint64(5) << "" << "" << "0005" << false;
        QTest::newRow("past the row count") << qint64(6) << "" << "" << "0005" << false;
        // The number does not fit in 32 bits, so the column and the typing helper use 64.
        QTest::newRow("ten digits") << qint64(9999999999) << "" << "" << "0005" << false;
        QTest::newRow("record number in storage order") << qint64(2) << "" << "" << "0003" << false;
        // 0002 is deleted, but the count is still 5, so 4 is an ordinary record number and leads
        // to 0004. If deleted rows were not counted, 4 would equal the count and lead to 0005.
        QTest::newRow("deleted rows count") << qint64(4) << "0002" << "" << "0004" << false;
        QTest::newRow("deleted record: stays") << qint64(2) << "0003" << "" << "0001" << true;
        QTest::newRow("filtered out: stays") << qint64(2) << "" << "0003" << "0001" << true;
    }
    void goTo()
    {
        QFETCH(qint64, number);
        QFETCH(QString, deleted);
        QFETCH(QString, filteredOut);
        QFETCH(QString, expected);
        QFETCH(bool, told);
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        if (!deleted.isEmpty()) {
            goToCode(form, deleted);
            shell.prompter.answers.enqueue(true);
            test::clickTool(shell, NavButton::Delete);
            // The question about the deletion is dropped, so that the count at the end covers only
            // what the go-to says.
            shell.prompter.shown.clear();
        }
        if (!filteredOut.isEmpty())
            form->arti->setFilter({"sif_ar <> ?", {filteredOut}});
        // Starts from 0001 after the deletion and the filter, so "stays" in the rows above means
        // 0001.
        test::clickTool(shell, NavButton::First);
        int result = -1;
        // The runner takes the place of running the dialog modally. It is called within the click
        // on Goto, types the number and presses the button. If it were never called, result would
        // keep its -1 and the check would fail.
        form->setGotoRunner([&](app::Mpgoto& dialog) {
            dialog.show();
            typeNumber(dialog, number);
            QTest::mouseClick(dialog.skoci(), Qt::LeftButton);
            result = dialog.result();
        });
        test::clickTool(shell, NavButton::Goto);
        // The dialog is accepted even when the record cannot be shown; the user learns of that
        // from a message, and the form keeps its row.
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(form->code->text(), expected);
        QCOMPARE(shell.prompter.shown.size(), told ? 1 : 0);
        if (told)
            QCOMPARE(shell.prompter.shown.first().title, QString("Skoči na"));
    }

    void goToDialog()
    {
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        test::clickTool(shell, NavButton::First);
        // Made directly on the form's cursor, so that the dialog can be examined without the
        // toolbar and the runner.
        app::Mpgoto dialog(*form->arti, shell.prompter, &shell.main);
        QCOMPARE(dialog.windowTitle(), QString("Skoči na"));
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(dialog.findChild<QLabel*>()->text() == "Skoči na zapis št.");
        QCOMPARE(dialog.skoci()->text(), QString("&Skoči"));
        QCOMPARE(dialog.prekini()->text(), QString("&Prekini"));
        // The field starts at 1 and not at the current record: the form is on 0001, which is
        // record 3 in storage order.
        QCOMPARE(dialog.number(), 1);
        dialog.show();
        typeNumber(dialog, 0);
        // Leaving the field makes it settle the typed 0, which the lower limit turns into 1.
        test::pressTab();
        QCOMPARE(dialog.number(), 1); // nothing below 1
        typeNumber(dialog, 4);
        QCOMPARE(dialog.number(), 4);
        // Cancelled with 4 in the field: had the number been used, the cursor would be on 0004 and
        // not still on 0001.
        QTest::mouseClick(dialog.prekini(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(form->arti->text("sif_ar"), QString("0001"));
    }

    void exitSavesOrUndoes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("succeeds");
        // "ran" names the one call expected, save for a yes and undo for a no. A refused save must
        // not lead to an undo, nor the other way round.
        QTest::addColumn<QString>("ran");
        QTest::newRow("yes, saved") << true << true << "save";
        QTest::newRow("yes, save refused") << true << false << "save";
        QTest::newRow("no, undone") << false << true << "undo";
        QTest::newRow("no, undo refused") << false << false << "undo";
    }
    void exitSavesOrUndoes()
    {
        QFETCH(bool, yes);
        QFETCH(bool, succeeds);
        QFETCH(QString, ran);
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        test::clickTool(shell, NavButton::Uredi);
        // Both are set alike because only one is called in a given row, and exit() must hand on
        // its result.
        form->saveSucceeds = form->undoSucceeds = succeeds;
        // Clears what opening and editing recorded, so that the list holds only the calls made by
        // exit().
        form->calls.clear();
        shell.prompter.answers.enqueue(yes);
        // No button or key runs exit: the forms call it when they close (tested with them).
        QCOMPARE(form->exit(), succeeds);
        QCOMPARE(form->calls, QStringList{ran});
        // When the save or undo is refused, the form stays in editing and the entry is still there
        // to be dealt with.
        QCOMPARE(form->isEditing(), !succeeds);
        const auto& asked = shell.prompter.shown.first();
        QCOMPARE(asked.title, QString("Izhod iz vnosa"));
        QCOMPARE(asked.text, QString("Shranim podatke ?"));
        QCOMPARE(asked.icon, app::Icon::Question);
    }

    void saveTakesTheFieldStillFocused()
    {
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        test::clickTool(shell, NavButton::First);
        test::clickTool(shell, NavButton::Uredi);
        // The typed text is still in the focused field when Save is clicked, so saving cannot rely
        // on the field losing focus to pass its value on.
        test::clickInto(form->naziv);
        QVERIFY(form->naziv->hasFocus());
        test::typeText(form->naziv, "NOVI NAZIV");
        test::clickTool(shell, NavButton::Save); // as a toolbar click: the focus stays in the field
        QVERIFY(!form->isEditing());
        // The row is read through a second workspace, which sees what was stored and not what the
        // form holds in its own buffer.
        engine::Workspace other;
        other.attach(db.path, "TEST");
        engine::Cursor arti(other, "TEST", "ARTI");
        // 0001 is the third row in storage order, hence record 3.
        QVERIFY(arti.gotoRecord(3));
        QCOMPARE(arti.text("naz_ar").trimmed(), QString("NOVI NAZIV"));
    }
};

GK_FORM_TEST_MAIN(MkfformTest)
#include "Mkfform_test.moc"
