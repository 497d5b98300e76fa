// The login's caption and status texts, the designer's "Zapri", and the printouts' mover over a
// code list of a hundred thousand keys.

#include "DemoSession.h"
#include "UserInput.h"
#include "app/codelists/Sipart.h"
#include "app/framework/MoverList.h"
#include "app/framework/Mpmover.h"
#include "app/framework/Navigation.h"
#include "app/report/ReportDesigner.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/LoginForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace gk;

class ShellWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Focus starts in the password field and each Tab moves it on: confirm, cancel, then round to
    // the user's code. The status text is read after every step, so this also fixes the tab order.
    void theLoginShowsTheTextOfTheFieldItIsIn()
    {
        test::DemoSession d;
        app::LoginForm form(d.session, d.prompter, d.window.get());
        form.show();
        // Qt gives keyboard focus only within the active window, and the status text follows the
        // focus, so nothing may be compared earlier.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.statusBar()->currentMessage(), QString("Geslo uporabnika"));
        test::pressTab(form.passwordField());
        QCOMPARE(form.statusBar()->currentMessage(), QString("Potrdi"));
        test::pressTab();
        QCOMPARE(form.statusBar()->currentMessage(), QString("Prekini"));
        test::pressTab();
        QCOMPARE(form.statusBar()->currentMessage(), QString("Šifra uporabnika"));
        // The whole caption fits the window.
        QVERIFY(form.width() > form.fontMetrics().horizontalAdvance(form.windowTitle()) + 100);
        form.reject();
    }

    void designersZapriClosesItsWindow()
    {
        test::DemoSession d;
        d.session.ledgerFolder = QFileInfo(d.session.gkPath).absolutePath();
        const QString layout = QDir(d.session.ledgerFolder).filePath("stm.layout");
        QFile source(":/reports/stm.layout");
        QVERIFY(source.copy(layout));
        // A file copied out of Qt resources is read-only; the owner's write permission is added so
        // that the layout is an ordinary editable file.
        QFile::setPermissions(layout, QFile::ReadOwner | QFile::WriteOwner);
        d.window->show();
        // The file name has to wait in the queue before openReportDesigner asks for a layout.
        d.prompter.files.enqueue(layout);
        app::reports::ReportDesigner* designer = app::reports::openReportDesigner(*d.window);
        QVERIFY(designer);
        // Closing may delete the subwindow or merely hide it. QPointer turns null on deletion, so
        // the check after the click can accept both without touching a dangling pointer.
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(designer->parentWidget());
        QVERIFY(sub && sub->isVisible());
        test::clickButton(designer->findChild<QPushButton*>("close"));
        QApplication::processEvents();
        QVERIFY(!sub || !sub->isVisible());
        for (QMdiSubWindow* s : d.window->workspace()->subWindowList())
            QVERIFY(!s->isVisible());
    }

    // A partner being entered is named in the caption as its name is typed.
    void theCaptionFollowsANewPartnersName()
    {
        test::DemoSession d;
        d.window->show();
        app::FormRegistry registry;
        app::registerForms(registry);
        auto* form = qobject_cast<app::Sipart*>(registry.open("SIPART", *d.window));
        QVERIFY(form);
        test::clickToolbar(*d.window, app::NavButton::New);
        // The question comes when the code field is left, so its answer is queued before the Tab.
        d.prompter.answers.enqueue(true); // "Želiš dodati zapis ?"
        test::typeAndTab(form->codeEdit(), "777");
        QVERIFY(form->isEditing());
        auto* name = form->findChild<QLineEdit*>("naz_pp");
        test::typeText(name, "NOVI PARTNER");
        QCOMPARE(form->windowTitle(), QString("NOVI PARTNER"));
    }

    // Typing into the filter shows only the keys that hold the text, at once.
    void aMoverOfAHundredThousandKeysFiltersAsTyped()
    {
        QStringList keys;
        // Numbers are padded to six digits, from 000001 to 100000, which makes the matches of a
        // digit string countable by position.
        for (int i = 1; i <= 100000; ++i)
            keys << QStringLiteral("PARTNER %1").arg(i, 6, 10, QLatin1Char('0'));
        app::Mpmover mover;
        mover.resize(700, 400);
        mover.show();
        QElapsedTimer timer;
        timer.start();
        mover.setSource(keys);
        QApplication::processEvents();
        // restart() returns the elapsed time and starts again from zero, so filling and filtering
        // are measured apart. The times are only logged; no limit fails the test.
        const qint64 fill = timer.restart();
        test::typeText(mover.filterField(), "0999");
        QApplication::processEvents();
        const qint64 filter = timer.restart();
        qInfo("mover of 100000 keys: filled in %lld ms, filtered by four typed keys in %lld ms", fill, filter);
        // 0999xx, 00999x and 0x0999
        QCOMPARE(mover.sourceList()->entries(true).size(), 100 + 10 + 10);
        QVERIFY(mover.sourceList()->entries(true).contains("PARTNER 099917"));
        mover.addAll(); // the shown ones
        QCOMPARE(mover.selected().size(), 120);
        // source() includes the keys the filter hides: 99,880 remain although none of them
        // contains 0999.
        QCOMPARE(mover.source().size(), 100000 - 120);
        timer.restart();
        mover.filterField()->clear();
        mover.removeAll();
        qInfo("all keys shown again and moved back in %lld ms", timer.elapsed());
        QCOMPARE(mover.source().size(), 100000);
    }
};

GK_FORM_TEST_MAIN(ShellWindowsTest)
#include "ShellWindows_test.moc"
