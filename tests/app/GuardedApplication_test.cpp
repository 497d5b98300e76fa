/*
 * Checks that an exception leaving a button's click handler is shown as one message and that the
 * program keeps handling events. The scripted prompter records what the application shows, and a
 * second click that does not throw proves that clicks still arrive.
 */
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/shell/GuardedApplication.h"
#include "engine/Error.h"

#include <QPushButton>
#include <QtTest>

using namespace gk;

class GuardedApplicationTest : public QObject {
    Q_OBJECT
private slots:
    // A failure that an event handler lets through is shown, and the program goes on.
    void anEscapedFailureIsShownAndTheProgramGoesOn()
    {
        test::ScriptedPrompter prompter;
        // The cast holds because the main macro below is given GuardedApplication as the
        // application class.
        auto* application = static_cast<app::GuardedApplication*>(qApp);
        application->setPrompter(&prompter);
        QPushButton button("Dodaj");
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            if (++clicks == 1)
                throw engine::EngineError("Napaka baze: disk je poln");
        });
        test::clickButton(&button);
        QCOMPARE(prompter.kinds(), QStringList{"message"});
        QCOMPARE(prompter.shown[0].title, QString("Napaka"));
        QVERIFY(prompter.shown[0].text.startsWith("Napaka baze: disk je poln"));
        test::clickButton(&button);
        QCOMPARE(clicks, 2);
        QCOMPARE(prompter.shown.size(), 1);
        // The prompter is local to this test, so the application must drop its pointer before it
        // goes.
        application->setPrompter(nullptr);
    }
};

GK_FORM_TEST_MAIN_WITH(app::GuardedApplication, GuardedApplicationTest)
#include "GuardedApplication_test.moc"
