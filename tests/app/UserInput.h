#pragma once

// What a user does to a form, as key and mouse events into its widgets: click into a field,
// type, leave it by Tab or Enter, press a button by click or access key. Form tests use only
// these and read what the widgets show; no test sets a field behind the widget's back.

#include "app/framework/KeyRules.h"
#include "app/framework/Navigation.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PlatformTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

namespace gk::test {

// The form tests run as on a Slovenian system: dates 31.03.2024, amounts 1.234,56.
inline void useSlovenianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
}

// Makes the widget's window the active one, so that focus and keys behave as on a screen.
inline void activate(QWidget* w)
{
    QWidget* top = w->window();
    if (!top->isVisible())
        top->show();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    QCoreApplication::processEvents();
}

// Clicks into the field, as the mouse does; its content ends up selected (select-all on entry).
inline void clickInto(QWidget* w)
{
    activate(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
    w->setFocus(Qt::MouseFocusReason); // offscreen windows do not always pass the click's focus
    QCoreApplication::processEvents();
}

// Replaces the field's content by typing: all of it selected, then the keys typed.
inline void typeText(QLineEdit* edit, const QString& text)
{
    if (!edit->hasFocus())
        clickInto(edit);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Letters beyond ASCII (Č, Š, Ž) have no key of their own in QTest: they come as the text of a key press.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Leaves the field with the focus by Tab (or Enter), as the keyboard does.
inline void pressTab(QWidget* w = nullptr)
{
    QWidget* target = w ? w : QApplication::focusWidget();
    QTest::keyClick(target, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

inline void pressEnter(QWidget* w = nullptr)
{
    QWidget* target = w ? w : QApplication::focusWidget();
    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Types into the field and leaves it by Tab.
inline void typeAndTab(QLineEdit* edit, const QString& text)
{
    typeText(edit, text);
    pressTab(edit);
}

// Chooses the entry of a drop-down list that starts with `prefix`, by typing it into the list
// once the keyboard has brought the cursor there (a click would open the list instead).
inline void chooseByKeys(QComboBox* combo, const QString& prefix)
{
    activate(combo);
    combo->setFocus(Qt::TabFocusReason);
    // Keys typed within the keyboard-input interval of the last ones continue that search, as
    // they would on a screen: a new choice waits the interval out, as a user's pause does.
    static QElapsedTimer lastTyped;
    if (lastTyped.isValid() && lastTyped.elapsed() <= QApplication::keyboardInputInterval())
        QTest::qWait(QApplication::keyboardInputInterval() - int(lastTyped.elapsed()) + 1);
    QTest::keyClicks(combo, prefix);
    lastTyped.start();
    QCoreApplication::processEvents();
}

inline void clickButton(QAbstractButton* button)
{
    activate(button);
    // A check box or radio button reacts to its box and caption only, not to the empty rest
    // of a wide cell: the user clicks the box.
    QPoint at = button->rect().center();
    if (auto* check = qobject_cast<QCheckBox*>(button)) {
        QStyleOptionButton option;
        option.initFrom(check);
        at = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check).center();
    } else if (auto* radio = qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        at = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio).center();
    }
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// Clicks the tab of a page, as the mouse does.
inline void clickTab(QTabWidget* pages, int index)
{
    activate(pages);
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCoreApplication::processEvents();
    QCOMPARE(pages->currentIndex(), index);
}

// A key as the user presses it into whatever has the focus in `w`'s window (access keys,
// function keys, shortcuts).
inline void pressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = {})
{
    activate(w);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    // An access key clicks its button animated, a tenth of a second later.
    if (modifiers & Qt::AltModifier)
        QTest::qWait(150);
    QCoreApplication::processEvents();
}

// Clicks a button of the main window's navigation toolbar, as the mouse does; the window is
// shown and made active first, so that the toolbar serves the form on top.
inline void clickToolbar(app::MainWindow& main, app::NavButton b)
{
    if (!main.isVisible()) {
        main.resize(1000, 750);
        main.show();
    }
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.tool()->updateActiveForm();
    QWidget* button = main.tool()->widgetForAction(main.tool()->button(b));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    activate(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace gk::test

// A form test's main: the application under the Slovenian locale with the program's key rules,
// then the test object.
#define GK_FORM_TEST_MAIN(TestObject) GK_FORM_TEST_MAIN_WITH(QApplication, TestObject)

// The same with the application class of the test's choosing (the program's own, for one).
#define GK_FORM_TEST_MAIN_WITH(Application, TestObject)                                                            \
    int main(int argc, char** argv)                                                                               \
    {                                                                                                             \
        Application app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                  \
        gk::test::useSlovenianLocale();                                                                           \
        gk::app::installKeyRules(app);                                                                            \
        gk::app::loadSlovenianPlatformTexts(app);                                                                 \
        TestObject tc;                                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                \
        return QTest::qExec(&tc, argc, argv);                                                                     \
    }
