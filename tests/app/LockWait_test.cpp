/*
 * Drives one lock-wait indicator through start, repeated polling, abandonment and end, then starts
 * it again, checking the label, the modal window and the answer that tells the waiting code
 * whether to go on.
 */
#include "UserInput.h"
#include "app/shell/LockWaitIndicator.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace gk;

class LockWaitTest : public QObject {
    Q_OBJECT
private slots:
    void theWaitShowsHowLongAndPrekiniGivesItUp()
    {
        QWidget main;
        main.resize(800, 600);
        main.show();
        app::LockWaitIndicator wait(&main);
        wait.waitStarted();
        QVERIFY(wait.label()->isVisible());
        QCOMPARE(wait.label()->text(), QString("Čakam, da druga delovna postaja sprosti tabelo ... (0 s)"));
        QCOMPARE(QApplication::activeModalWidget(), wait.label()->window());
        QVERIFY(wait.waiting(1));
        // Slightly more than one second has to pass so that the next poll can show a full elapsed
        // second.
        QTest::qWait(1100);
        QVERIFY(wait.waiting(2));
        QCOMPARE(wait.label()->text(), QString("Čakam, da druga delovna postaja sprosti tabelo ... (1 s)"));
        test::clickButton(wait.abandonButton());
        QVERIFY(!wait.waiting(3));
        wait.waitEnded();
        QVERIFY(!wait.label()->isVisible());
        // The next wait starts afresh.
        wait.waitStarted();
        QVERIFY(wait.waiting(1));
        wait.waitEnded();
    }
};

GK_FORM_TEST_MAIN(LockWaitTest)
#include "LockWait_test.moc"
