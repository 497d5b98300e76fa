/*
 * Checks the login form against a real installation in a temporary directory, with input sent as
 * keys and clicks. Each test builds its own Users, opens a form on that session and prompter, and
 * drives it. The outcome is read from the form, its dialog result and the session, where a sto_up
 * of 0 means nobody has logged in. Two tests reach further, one to the audit trail and one to a
 * users' table locked by a second workspace.
 */
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/shell/LoginForm.h"
#include "app/shell/Session.h"
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "domain/users/Password.h"
#include "engine/AuditTrail.h"
#include "schema/Files.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;

namespace {

// An installation whose users are ADM (level 5, password "SKRIVNO") and, added here,
// ANA (level 3, password "ABC").
struct Users {
    // Declared before the session so that it is destroyed after it: the session and its workspace
    // are gone before the directory is removed.
    QTemporaryDir dir;
    app::Session session;
    test::ScriptedPrompter prompter;
    Users()
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "skrivno"}, false, "1.0.0");
        const QString common = QDir(dir.path()).filePath("common");
        session.workspace = std::make_unique<engine::Workspace>();
        session.workspace->attach(schema::databaseFile(common, schema::Database::Sifranti), "SIFRANTI");
        engine::Cursor upor(*session.workspace, "SIFRANTI", "UPOR");
        domain::appendRecord(upor, {{"sif_up", "ANA"},
                                    {"naz_up", "ANA NOVAK"},
                                    {"ges_up", domain::hashPassword("abc")},
                                    {"sto_up", engine::Value::integer(3)}});
    }
};

} // namespace

class LoginTest : public QObject {
    Q_OBJECT
private slots:
    void firstUserInCodeOrderIsChosen()
    {
        Users u;
        app::LoginForm form(u.session, u.prompter);
        // ADM sorts before ANA, and the name shown has to follow the selected code, both on
        // opening and after the choice by keys.
        QCOMPARE(form.userList()->currentText(), QString("ADM"));
        QCOMPARE(form.nameField()->text(), QString("ADMINISTRATOR"));
        test::chooseByKeys(form.userList(), "ANA");
        QCOMPARE(form.nameField()->text(), QString("ANA NOVAK"));
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void passwords_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << 0 << "SKRIVNO" << true;
        QTest::newRow("lower case typed") << 0 << "skrivno" << true;
        QTest::newRow("surrounding blanks") << 0 << "  SKRIVNO " << true;
        // This row and the next, SKRIVNOST and SKRIV against the stored SKRIVNO, require a
        // comparison of the whole password, not of a common beginning.
        QTest::newRow("only begins with the stored") << 0 << "SKRIVNOST" << false;
        QTest::newRow("stored begins with the typed") << 0 << "SKRIV" << false;
        QTest::newRow("empty") << 0 << "" << false;
        QTest::newRow("another user's password") << 1 << "SKRIVNO" << false;
        QTest::newRow("second user") << 1 << "abc" << true;
    }
    void passwords()
    {
        QFETCH(int, user);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Users u;
        app::LoginForm form(u.session, u.prompter);
        if (user == 1)
            test::chooseByKeys(form.userList(), "ANA");
        QCOMPARE(form.userList()->currentIndex(), user);
        test::clickInto(form.passwordField());
        QTest::keyClicks(form.passwordField(), typed);
        QVERIFY(form.passwordField()->text() == form.passwordField()->text().toUpper());
        test::clickButton(form.okButton());
        // QDialog starts with the result Rejected, so a form that stays open after a wrong
        // password also counts as not accepted here.
        QCOMPARE(form.result() == QDialog::Accepted, accepted);
        if (accepted) {
            QCOMPARE(u.session.sif_up.trimmed(), user == 0 ? QString("ADM") : QString("ANA"));
            QCOMPARE(u.session.sto_up, user == 0 ? 5 : 3);
        } else {
            QCOMPARE(u.session.sto_up, 0);
        }
    }

    // Every change after a login is the logged-in user's in the audit trail.
    void theUserLoggedInIsWhoChangesInTheTrail()
    {
        Users u;
        // The actor is set by a free function, not through the session, so it is cleared first; an
        // earlier login must not supply the name found in the trail.
        engine::audit::setActor({});
        app::LoginForm form(u.session, u.prompter);
        test::chooseByKeys(form.userList(), "ANA");
        test::clickInto(form.passwordField());
        QTest::keyClicks(form.passwordField(), "abc");
        test::clickButton(form.okButton());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        engine::Cursor upor(*u.session.workspace, "SIFRANTI", "UPOR");
        QVERIFY(upor.first());
        upor.setValue("naz_up", engine::Value("NOVO IME"));
        // Newest first, so the row read belongs to the setValue just above and not to earlier
        // writes.
        engine::Statement st = u.session.workspace->connection().prepare(
            "SELECT sif_up FROM revizija_sifranti ORDER BY id DESC LIMIT 1");
        QVERIFY(st.step());
        QCOMPARE(st.columnText(0), QString("ANA"));
    }

    void cancelRefuses()
    {
        Users u;
        app::LoginForm form(u.session, u.prompter);
        test::clickInto(form.passwordField());
        // The password is right for ADM, so it is the cancel button that must keep sto_up at 0.
        QTest::keyClicks(form.passwordField(), "skrivno");
        test::clickButton(form.cancelButton());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(u.session.sto_up, 0);
    }

    // A password that cannot be checked (the users' table held exclusively by another window)
    // is no refused login: the failure is said and the form waits for another try.
    void aCheckThatFailsIsSaidAndTheFormStays()
    {
        Users u;
        app::LoginForm form(u.session, u.prompter);
        form.show();
        test::typeText(form.passwordField(), "skrivno");
        {
            engine::Workspace other("SIUPOR");
            // A second workspace on the same database file plays the other window. Its exclusive
            // cursor ends with this block, and the next click on OK succeeds with the password
            // still in the field.
            other.attach(u.session.workspace->connection().pathOf("SIFRANTI"), "SIFRANTI");
            engine::Cursor held(other, "SIFRANTI", "UPOR", engine::Use::Exclusive);
            test::clickButton(form.okButton());
            QCOMPARE(u.prompter.kinds(), QStringList{"message"});
            QCOMPARE(u.prompter.shown[0].title, QString("Napaka"));
            QVERIFY(form.isVisible());
            QCOMPARE(u.session.sto_up, 0);
        }
        test::clickButton(form.okButton());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(u.session.sto_up, 5);
    }
};

GK_FORM_TEST_MAIN(LoginTest)
#include "Login_test.moc"
