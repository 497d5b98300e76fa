/*
 * Tests the navigation toolbar together with the record forms it serves and the menu pads that
 * mirror it. A FrameworkShell supplies the main window, the toolbar and the workspace; forms
 * opened in it note the operations they run in calls. A click or key goes to a toolbar button, and
 * from there to the form that is active at that moment. When another window takes over, the form's
 * button states go back into the form and return with it on its next activation. The tests read
 * the toolbar through buttonStates, often after processEvents, so that pending window changes have
 * been handled.
 */
#include "FrameworkFixture.h"
#include "MenuInput.h"
#include "app/framework/Mpgoto.h"
#include "app/framework/RecordPads.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

using namespace gk;
using app::NavButton;
using gk::test::FrameworkDatabase;
using gk::test::FrameworkForm;
using gk::test::FrameworkShell;

namespace {

// One character per button in toolbar order, separators left out, 1 for enabled. The eighth is
// Save, the only button off here. The tests that compare with this string build the shell with 3.
const QString Browsing3 = "111111101111";
// Only the eighth and tenth characters are set: Save and Undo, the two ways out of editing.
const QString Editing = "000000010100";
const QString Off = "000000000000";

// A child window that is no record form.
QMdiSubWindow* openPlainWindow(FrameworkShell& shell)
{
    // The workspace wraps the line edit in a child window and owns both, so the caller must not
    // delete the result.
    auto* sub = shell.main.workspace()->addSubWindow(new QLineEdit);
    sub->show();
    shell.main.workspace()->setActiveSubWindow(sub);
    // Handles the events that the activation has queued, so the caller can read the button states
    // straight away.
    QApplication::processEvents();
    return sub;
}

} // namespace

// Tests that need forms declare the database before the shell. Locals are destroyed in reverse
// order, so the database outlives the shell and the forms in it; keep that order in new tests.
class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    void toolbarLayout()
    {
        FrameworkShell shell;
        app::Navigation& tool = shell.tool();
        QCOMPARE(tool.objectName(), QString("navigation"));
        QCOMPARE(shell.main.toolBarArea(&tool), Qt::TopToolBarArea);
        QVERIFY(!tool.isMovable());
        QVERIFY(!tool.isFloatable());
        QCOMPARE(tool.toolButtonStyle(), Qt::ToolButtonIconOnly);
        QStringList tips;
        // Separators go into the list as "|", so the grouping of the buttons is compared along
        // with their order. No form is open, which is why each button has to be disabled.
        for (QAction* a : tool.actions()) {
            if (a->isSeparator()) {
                tips << "|";
                continue;
            }
            QVERIFY(!a->icon().isNull());
            QVERIFY(!a->isEnabled());
            // The keys in the tooltips are plain text. The working shortcuts sit on the menu bars
            // that appendRecordPads adds; the same key on both actions would be ambiguous to Qt,
            // and neither would fire.
            QVERIFY(a->shortcut().isEmpty());
            tips << a->toolTip();
        }
        QCOMPARE(tips, (QStringList{"Prvi podatek [CTRL+LEVO]", "Prejšnji podatek [CTRL+GOR]",
                                    "Naslednji podatek [CTRL+DOL]", "Zadnji podatek [CTRL+DESNO]", "|",
                                    "Skoči na zapis [CTRL+G]", "|", "Nov dokument [CTRL+N]", "Uredi [CTRL+E]",
                                    "Shrani [CTRL+S]", "Briši", "Razveljavi vnos [CTRL+U]", "|", "Pregled",
                                    "Tiskaj [CTRL+P]"}));
        // Looks at the widget Qt made for the action, since the style set on the toolbar alone
        // does not prove what the button itself uses.
        auto* first = qobject_cast<QToolButton*>(tool.widgetForAction(tool.button(NavButton::First)));
        QVERIFY(first);
        QCOMPARE(first->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    void buttonsRunTheActiveFormsOperations_data()
    {
        // The enum travels as int, a type QtTest columns know without registration, and is cast
        // back in the test. Goto has no row because it opens a dialog; goToButtonRunsTheDialog
        // covers it.
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("operation");
        QTest::newRow("first") << int(NavButton::First) << false << "first";
        QTest::newRow("previous") << int(NavButton::Previous) << false << "previous";
        QTest::newRow("next") << int(NavButton::Next) << false << "next";
        QTest::newRow("last") << int(NavButton::Last) << false << "last";
        QTest::newRow("new") << int(NavButton::New) << false << "new";
        QTest::newRow("edit") << int(NavButton::Uredi) << false << "uredi";
        QTest::newRow("delete") << int(NavButton::Delete) << false << "delete";
        QTest::newRow("preview") << int(NavButton::Pregled) << false << "pregled";
        QTest::newRow("print") << int(NavButton::Tisk) << false << "tisk";
        // Save is off while browsing, so this row has to run in the editing state.
        QTest::newRow("save") << int(NavButton::Save) << true << "save";
        QTest::newRow("undo") << int(NavButton::Undo) << true << "undo";
    }
    void buttonsRunTheActiveFormsOperations()
    {
        QFETCH(int, button);
        QFETCH(bool, editing);
        QFETCH(QString, operation);
        FrameworkDatabase db;
        FrameworkShell shell(3);
        // Opened first, so the second form becomes the active one. This one must stay without
        // calls, which shows that a click does not reach forms in the background.
        FrameworkForm* other = shell.openForm(db.path, "OTHER");
        FrameworkForm* form = shell.openForm(db.path);
        form->enatoolbar();
        if (editing)
            form->distoolbar();
        // Drops what opening the form and setting its state may have recorded, so that the
        // comparison sees the click's operation alone.
        form->calls.clear();
        test::clickTool(shell, NavButton(button));
        QCOMPARE(form->calls, QStringList{operation});
        QVERIFY(other->calls.isEmpty());
    }

    void goToButtonRunsTheDialog()
    {
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        // The runner has to be in place before the click, because the click is what calls it. It
        // plays the user: fills in the number and presses the dialog's button.
        form->setGotoRunner([](app::Mpgoto& dialog) {
            dialog.show();
            test::clickInto(dialog.numberField());
            // Selects what the field already holds, so that the typed 2 replaces it instead of
            // being added to it.
            QTest::keyClick(dialog.numberField(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog.numberField(), "2");
            test::clickButton(dialog.skoci());
        });
        test::clickTool(shell, NavButton::Goto);
        // The number typed is not the record's code: 2 leads to the record with code 0003.
        QCOMPARE(form->code->text(), QString("0003"));
    }

    void inertWhileADialogIsActive()
    {
        FrameworkDatabase db;
        FrameworkShell shell(3);
        FrameworkForm* form = shell.openForm(db.path);
        form->enatoolbar();
        QCOMPARE(shell.buttonStates(), Browsing3);

        app::Mpgoto dialog(*form->arti, shell.prompter, &shell.main);
        // open returns at once, where exec would block the test in the dialog's own event loop.
        dialog.open();
        // The toolbar goes by the active window, so its state means nothing until the dialog has
        // really become active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QApplication::processEvents();
        QCOMPARE(shell.buttonStates(), Off); // Preview included
        QVERIFY(!shell.tool().activeForm());

        dialog.reject();
        // Closing the dialog need not make the main window active again by itself, so the test
        // does it before it expects the old state.
        shell.activateMain();
        QCOMPARE(shell.buttonStates(), Browsing3);
        QCOMPARE(shell.tool().activeForm(), form);
    }

    void inertWhileAnotherChildWindowIsActive()
    {
        FrameworkDatabase db;
        FrameworkShell shell;
        FrameworkForm* form = shell.openForm(db.path);
        // Puts the form into editing, a state that differs from both Off and Browsing3, so the
        // last comparison can tell a restored state from a default one.
        test::clickTool(shell, NavButton::Uredi);
        QCOMPARE(shell.buttonStates(), Editing);
        openPlainWindow(shell);
        QCOMPARE(shell.buttonStates(), Off);
        shell.activate(form);
        QCOMPARE(shell.buttonStates(), Editing);
    }

    void eachFormGetsItsOwnStateBack()
    {
        FrameworkDatabase db;
        FrameworkShell shell(3);
        FrameworkForm* editing = shell.openForm(db.path, "EDITING");
        test::clickTool(shell, NavButton::Uredi);
        FrameworkForm* browsing = shell.openForm(db.path, "BROWSING");
        browsing->enatoolbar();
        // Buttons set on the toolbar itself go back into the form's flags when it loses the toolbar.
        shell.tool().setButtonEnabled(NavButton::Tisk, false);
        shell.tool().setButtonEnabled(NavButton::Pregled, false);
        // Against Browsing3 only the last two characters, Preview and Print, have changed from 1
        // to 0.
        QCOMPARE(shell.buttonStates(), "111111101100");

        // Activating the other form is what takes the toolbar from the browsing one, so mtisk can
        // be checked only after this step.
        shell.activate(editing);
        QCOMPARE(shell.buttonStates(), Editing);
        QVERIFY(!browsing->mtisk);
        shell.activate(browsing);
        QCOMPARE(shell.buttonStates(), "111111101100");
        // Back once more: restoring one form's state must not have spoilt the state kept for the
        // other.
        shell.activate(editing);
        QCOMPARE(shell.buttonStates(), Editing);
    }

    void stateSetWhileInactiveWaitsForActivation()
    {
        FrameworkDatabase db;
        FrameworkShell shell(3);
        FrameworkForm* back = shell.openForm(db.path, "BACK");
        FrameworkForm* front = shell.openForm(db.path, "FRONT");
        QCOMPARE(shell.tool().activeForm(), front);
        test::clickTool(shell, NavButton::Uredi);
        back->enatoolbar(); // not the active form: the toolbar stays the front form's
        QCOMPARE(shell.buttonStates(), Editing);
        // Only now do the states that enatoolbar set on the inactive form reach the toolbar, in
        // place of the front form's editing state.
        shell.activate(back);
        QCOMPARE(shell.buttonStates(), Browsing3);
    }

    void closingAFormDisablesTheButtons()
    {
        FrameworkDatabase db;
        FrameworkShell shell(3);
        FrameworkForm* back = shell.openForm(db.path, "BACK");
        test::clickTool(shell, NavButton::Uredi);
        FrameworkForm* front = shell.openForm(db.path, "FRONT");
        // close returns false when the window refuses, so the check covers that as well.
        QVERIFY(shell.subOf(front)->close());
        QApplication::processEvents();
        QCOMPARE(shell.tool().activeForm(), back);
        // The form left behind was being edited before the other one opened, and it gets that
        // state back without an explicit activation.
        QCOMPARE(shell.buttonStates(), Editing);
        // Ends the editing before the window is closed; escapeClosesOnlyWithTwoFormsOpen shows
        // that a form in editing stays open on Escape.
        test::clickTool(shell, NavButton::Undo);
        QVERIFY(shell.subOf(back)->close());
        QApplication::processEvents();
        QCOMPARE(shell.buttonStates(), Off);
        QVERIFY(!shell.tool().activeForm());
    }

    void padBarsFollowTheButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("key");
        // These keys need not match the toolbar tooltips: New is F3 here and CTRL+N there. Delete
        // and Pregled have no rows because they have no bar, which padsOnTheMenuBar checks.
        QTest::newRow("first") << int(NavButton::First) << "Prvi zapis" << QKeySequence(Qt::Key_F5);
        QTest::newRow("previous") << int(NavButton::Previous) << "Prejšnji zapis" << QKeySequence(Qt::Key_F6);
        QTest::newRow("next") << int(NavButton::Next) << "Naslednji zapis" << QKeySequence(Qt::Key_F7);
        QTest::newRow("last") << int(NavButton::Last) << "Zadnji zapis" << QKeySequence(Qt::Key_F8);
        QTest::newRow("goto") << int(NavButton::Goto) << "Skoči na zapis" << QKeySequence(Qt::CTRL | Qt::Key_G);
        QTest::newRow("new") << int(NavButton::New) << "Novi zapis" << QKeySequence(Qt::Key_F3);
        QTest::newRow("edit") << int(NavButton::Uredi) << "Uredi" << QKeySequence(Qt::Key_F4);
        QTest::newRow("save") << int(NavButton::Save) << "Shrani zapis" << QKeySequence(Qt::Key_F9);
        QTest::newRow("print") << int(NavButton::Tisk) << "Tiskaj" << QKeySequence(Qt::CTRL | Qt::Key_P);
        QTest::newRow("undo") << int(NavButton::Undo) << "Razveljavi vnos" << QKeySequence(Qt::CTRL | Qt::Key_U);
    }
    void padBarsFollowTheButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QFETCH(QKeySequence, key);
        FrameworkShell shell;
        const app::RecordPads pads = app::appendRecordPads(shell.main.menuBar(), shell.main);
        QAction* bar = pads.bar(NavButton(button));
        QVERIFY(bar);
        QCOMPARE(bar->text(), text);
        QCOMPARE(bar->shortcut(), key);
        QVERIFY(!bar->isEnabled());
        QAction* toolButton = shell.tool().button(NavButton(button));
        // Set on the action directly, with no form open, so the bar can only have followed the
        // button's own change.
        toolButton->setEnabled(true);
        QVERIFY(bar->isEnabled());
        int clicks = 0;
        // Counts on the toolbar's action, not on the bar: the bar's key has to arrive there, and
        // exactly once per press.
        connect(toolButton, &QAction::triggered, this, [&] { ++clicks; });
        test::pressKey(&shell.main, key[0].key(), key[0].keyboardModifiers());
        QCOMPARE(clicks, 1);
        toolButton->setEnabled(false);
        QVERIFY(!bar->isEnabled());
    }

    void padsOnTheMenuBar()
    {
        FrameworkShell shell;
        // A menu that exists beforehand shows that the pads are added behind it and leave it
        // alone.
        shell.main.menuBar()->addMenu("&Konec");
        const app::RecordPads pads = app::appendRecordPads(shell.main.menuBar(), shell.main);
        QStringList titles;
        for (QAction* a : shell.main.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&Konec", "&Uredi", "Pr&emiki"}));
        QStringList uredi;
        // An entry without a shortcut ends in a blank, as in "Razveljavi ", because the blank is
        // added in any case. toString gives the portable form, so "Ctrl+X" does not depend on the
        // system language.
        for (QAction* a : pads.uredi->actions())
            uredi << (a->isSeparator() ? "|" : a->text() + " " + a->shortcut().toString());
        QCOMPARE(uredi, (QStringList{"Razveljavi ", "Uveljavi ", "|", "Izreži Ctrl+X", "Kopiraj Ctrl+C",
                                     "Prilepi Ctrl+V"}));
        QStringList premiki;
        for (QAction* a : pads.premiki->actions())
            premiki << (a->isSeparator() ? "|" : a->text());
        QCOMPARE(premiki, (QStringList{"Prvi zapis", "Prejšnji zapis", "Naslednji zapis", "Zadnji zapis", "|",
                                       "Skoči na zapis", "|", "Novi zapis", "Uredi", "Shrani zapis", "Tiskaj", "|",
                                       "Razveljavi vnos", "Zapri okno"}));
        // The toolbar has both buttons but the pad has no bar for them, so bar returns null and
        // callers have to check for it.
        QVERIFY(!pads.bar(NavButton::Delete));
        QVERIFY(!pads.bar(NavButton::Pregled));
    }

    void openPadKeepsItsBars()
    {
        FrameworkDatabase db;
        FrameworkShell shell(3);
        const app::RecordPads pads = app::appendRecordPads(shell.main.menuBar(), shell.main);
        FrameworkForm* form = shell.openForm(db.path);
        form->enatoolbar();
        // popup shows the menu and returns, so the test can look at the toolbar while the pad is
        // open. Unlike a dialog, an open pad must not switch the buttons off, or its own bars
        // would go dead before a click.
        pads.premiki->popup(shell.main.geometry().center());
        QVERIFY(QTest::qWaitForWindowExposed(pads.premiki));
        QApplication::processEvents();
        QCOMPARE(shell.buttonStates(), Browsing3);
        QVERIFY(pads.bar(NavButton::Next)->isEnabled());
        QTest::mouseClick(pads.premiki, Qt::LeftButton, {}, pads.premiki->actionGeometry(pads.bar(NavButton::Next)).center());
        // Only the last entry is compared, since calls was not cleared after the form was opened.
        QCOMPARE(form->calls.last(), QString("next"));
        pads.premiki->close();
    }

    void editingCommandsActOnTheFocusedField()
    {
        FrameworkDatabase db;
        FrameworkShell shell;
        const app::RecordPads pads = app::appendRecordPads(shell.main.menuBar(), shell.main);
        FrameworkForm* form = shell.openForm(db.path);
        test::clickTool(shell, NavButton::Uredi);
        test::clickInto(form->naziv);
        test::typeText(form->naziv, "ABC");
        // Taken by position: 0 is undo and 1 is redo, in the order that padsOnTheMenuBar fixes.
        const QList<QAction*> bars = pads.uredi->actions();
        test::chooseFromMenu(shell.main.menuBar(), bars[0]); // Razveljavi
        // One undo takes back the whole typed text, not just the C. This works only if the field
        // still counts as focused after the menu was opened.
        QCOMPARE(form->naziv->text(), QString("NAZIV 0001"));
        test::chooseFromMenu(shell.main.menuBar(), bars[1]); // Uveljavi
        QCOMPARE(form->naziv->text(), QString("ABC"));
    }

    void escapeClosesOnlyWithTwoFormsOpen_data()
    {
        QTest::addColumn<int>("forms");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("left");
        // The last column is the number of forms left after Escape. Two forms in browsing go down
        // to 1, and three go down to 2. A single form stays, and so does one in editing.
        QTest::newRow("one form") << 1 << false << false << 1;
        QTest::newRow("two forms, browsing") << 2 << false << true << 1;
        QTest::newRow("two forms, editing") << 2 << true << true << 2;
        QTest::newRow("three forms") << 3 << false << true << 2;
    }
    void escapeClosesOnlyWithTwoFormsOpen()
    {
        QFETCH(int, forms);
        QFETCH(bool, editing);
        QFETCH(bool, enabled);
        QFETCH(int, left);
        FrameworkDatabase db;
        FrameworkShell shell;
        const app::RecordPads pads = app::appendRecordPads(shell.main.menuBar(), shell.main);
        QVERIFY(!pads.zapriOkno->isEnabled());
        FrameworkForm* form = nullptr;
        for (int i = 0; i < forms; ++i)
            form = shell.openForm(db.path, QString("FORM%1").arg(i));
        // Checked before editing starts, so the enabled column depends on the number of forms
        // alone.
        QCOMPARE(pads.zapriOkno->isEnabled(), enabled);
        if (editing) {
            QCOMPARE(shell.tool().activeForm(), form);
            test::clickTool(shell, NavButton::Uredi);
        }
        QTest::keyClick(shell.main.workspace(), Qt::Key_Escape);
        QApplication::processEvents();
        QCOMPARE(shell.main.workspace()->subWindowList().size(), left);
        // The bar has to follow the new count: after three forms become two it is still enabled,
        // after two become one it is off.
        QCOMPARE(pads.zapriOkno->isEnabled(), left >= 2);
    }

    // "Uporabniki" of the main menu is also CTRL+U.
    void ctrlU_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("record form browsing") << "browsing" << "undo";
        QTest::newRow("record form editing, focus in a field") << "editing" << "undo";
        // Undo is enabled in browsing and editing but not right after opening. While it is off,
        // the key has to fall through to the menu entry.
        QTest::newRow("record form just opened: Undo disabled") << "opened" << "Uporabniki";
        QTest::newRow("no record form") << "none" << "Uporabniki";
        QTest::newRow("other child window active") << "other" << "Uporabniki";
    }
    void ctrlU()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        FrameworkDatabase db;
        FrameworkShell shell;
        QMenu* sifranti = shell.main.menuBar()->addMenu("Š&ifranti");
        int users = 0;
        // Shares CTRL+U with the pad's "Razveljavi vnos". Qt runs neither of two enabled actions
        // with the same key, so one of them has to give way in each situation.
        sifranti->addAction("Uporabniki", QKeySequence(Qt::CTRL | Qt::Key_U), this, [&] { ++users; });
        app::appendRecordPads(shell.main.menuBar(), shell.main);
        QApplication::processEvents(); // the menu bar shows itself from the event loop
        FrameworkForm* form = nullptr;
        if (situation != "none")
            form = shell.openForm(db.path);
        if (situation == "browsing")
            form->enatoolbar();
        if (situation == "editing") {
            test::clickTool(shell, NavButton::Uredi);
            form->naziv->setFocus();
        }
        if (situation == "other")
            openPlainWindow(shell);
        // Comes after the setup steps above, so that what remains in calls was caused by the key
        // press.
        if (form)
            form->calls.clear();
        // A key press goes to the widget with the focus, the field in the editing case. Without a
        // focus widget the main window takes it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &shell.main;
        QTest::keyClick(target, Qt::Key_U, Qt::ControlModifier);
        const QStringList calls = form ? form->calls : QStringList();
        if (expected == "undo") {
            QCOMPARE(calls, QStringList{"undo"});
            QCOMPARE(users, 0);
        } else {
            // Other recorded calls would pass here; what matters is that undo did not run and the
            // menu entry ran exactly once.
            QVERIFY(!calls.contains("undo"));
            QCOMPARE(users, 1);
        }
    }
};

// The moc file included after this line holds the meta object code for the class. It is needed
// because a class with Q_OBJECT is defined in a source file and not in a header.
GK_FORM_TEST_MAIN(NavigationTest)
#include "Navigation_test.moc"
