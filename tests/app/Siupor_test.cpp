/*
 * Checks the SIUPOR form, where a user has a code, a name, a password and a level, by working it
 * with clicks and keys and then reading the UPOR table of SIFRANTI. Each test builds its own
 * fixture and opens the form through openUsers, so no test sees what another one stored. The tests
 * that change a user go through New or Uredi, some typing and Save. The result is read back from
 * the table through storedHash and storedLevel, so a value that is merely displayed cannot pass
 * for a saved one.
 */
#include "CodeListFixture.h"
#include "app/codelists/ChoiceList.h"
#include "app/codelists/Siupor.h"
#include "domain/users/Password.h"

using namespace gk;
using app::NavButton;
using app::Siupor;
using gk::test::CodeListFixture;

namespace {

Siupor* openUsers(CodeListFixture& fx)
{
    return qobject_cast<Siupor*>(fx.open("SIUPOR"));
}

QString storedHash(const CodeListFixture& fx, const QString& user)
{
    return fx.stored("SIFRANTI", "UPOR", "sif_up", user, "ges_up").toText().trimmed();
}

// Puts a level into the table without the form, which is the way to get a number there that the
// form's list does not offer. A failed seek makes QVERIFY return from the lambda only: the test is
// marked as failed, yet the caller goes on with the level unchanged.
void setStoredLevel(const CodeListFixture& fx, const QString& user, int level)
{
    fx.asAnotherStation("SIFRANTI", [&](engine::Workspace& ws) {
        engine::Cursor upor(ws, "SIFRANTI", "UPOR");
        upor.setOrder("sif_up");
        QVERIFY(upor.seek({user}));
        upor.setValue("sto_up", engine::Value::integer(level));
    });
}

int storedLevel(const CodeListFixture& fx, const QString& user)
{
    return int(fx.stored("SIFRANTI", "UPOR", "sif_up", user, "sto_up").toInteger());
}

} // namespace

class SiuporTest : public QObject {
    Q_OBJECT
private slots:
    void aNewUserIsStoredWithTheHashOnly()
    {
        CodeListFixture fx(4);
        Siupor* f = openUsers(fx);
        test::clickTool(fx, NavButton::New);
        test::enter(f, "sif_up", "NOV");
        test::enter(f, "naz_up", "NOVI UPORABNIK");
        QLineEdit* password = f->passwordEdit();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->maxLength(), 10);
        password->setFocus();
        QTest::keyClicks(password, "tajno123456"); // eleven: the tenth is the last taken
        // The field turns letters into capitals while they are typed, and the 6 is dropped because
        // ten characters are already in.
        QCOMPARE(password->text(), QString("TAJNO12345"));
        test::choose(f, "sto_up", "3");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(fx.prompter().shown.isEmpty());
        QVERIFY(!f->isEditing());

        const QString hash = storedHash(fx, "NOV");
        QVERIFY(!hash.isEmpty());
        QVERIFY(!hash.contains("TAJNO", Qt::CaseInsensitive));
        // The small letters must match too, so the check may not depend on the case in which a
        // password is given.
        QVERIFY(domain::verifyPassword("tajno12345", hash));
        // Nine of the ten characters are not enough: this would fail if the hash were made from a
        // shortened password.
        QVERIFY(!domain::verifyPassword("TAJNO1234", hash));
        QCOMPARE(storedLevel(fx, "NOV"), 3);
        QVERIFY(password->text().isEmpty()); // nothing of it stays on screen
    }

    void anEditLeavingThePasswordEmptyKeepsTheStoredHash()
    {
        CodeListFixture fx(4);
        const QString before = storedHash(fx, "ADM");
        Siupor* f = openUsers(fx);
        test::clickTool(fx, NavButton::Uredi);
        // The code is the key by which the row is found, so it is locked while an existing user is
        // edited.
        QVERIFY(!f->codeEdit()->isEnabled());
        test::enter(f, "naz_up", "GLAVNI");
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(storedHash(fx, "ADM"), before);
        QVERIFY(domain::verifyPassword("x", storedHash(fx, "ADM")));

        test::clickTool(fx, NavButton::Uredi);
        test::typeText(f->passwordEdit(), "NOVO"); // Save clicked with the cursor still in the field
        test::clickTool(fx, NavButton::Save);
        const QString after = storedHash(fx, "ADM");
        QVERIFY(after != before);
        // The new password has to replace the old one completely, so the next line makes sure that
        // "x" no longer opens the account.
        QVERIFY(domain::verifyPassword("NOVO", after));
        QVERIFY(!domain::verifyPassword("x", after));
    }

    void aUserIsSavedOnlyWithALevelAndAPassword()
    {
        CodeListFixture fx(4);
        Siupor* f = openUsers(fx);
        test::clickTool(fx, NavButton::New);
        test::typeAndTab(f->codeEdit(), "NOV");
        test::typeAndTab(qobject_cast<QLineEdit*>(f->fieldWidget("naz_up")), "NOVI UPORABNIK");
        test::clickTool(fx, NavButton::Save);
        // Level and password are both missing here, but one message appears: the level is checked
        // first, and the password only once a level is chosen.
        QCOMPARE(fx.prompter().texts(), QStringList{"Stopnja priviligiranosti je obvezen podatek"});
        QVERIFY(f->isEditing());
        QVERIFY(f->levelList()->hasFocus());
        test::chooseByKeys(f->levelList(), "Posl");
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(fx.prompter().texts().last(), QString("Geslo uporabnika je obvezen podatek"));
        QVERIFY(f->isEditing());
        QVERIFY(f->passwordEdit()->hasFocus());
        QCOMPARE(fx.storedCount("SIFRANTI", "UPOR", "sif_up", "NOV"), 0);
        test::typeText(f->passwordEdit(), "tajno");
        test::clickTool(fx, NavButton::Save);
        // Still the two earlier messages, so the third Save went through without a complaint.
        QCOMPARE(fx.prompter().texts().size(), 2);
        QVERIFY(!f->isEditing());
        QCOMPARE(storedLevel(fx, "NOV"), 3);
        QVERIFY(domain::verifyPassword("TAJNO", storedHash(fx, "NOV")));
    }

    void eachOfferedLevelIsStoredByItsNumber_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::newRow("Prodajalec") << 0 << "Prodajalec" << 1;
        QTest::newRow("Fakturist") << 1 << "Fakturist" << 2;
        QTest::newRow("Poslovodja") << 2 << "Poslovodja" << 3;
        // The levels skip 4, so a level cannot be worked out as row + 1: row 3 must store 5.
        QTest::newRow("Administrator") << 3 << "Administrator" << 5;
    }
    void eachOfferedLevelIsStoredByItsNumber()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, level);
        CodeListFixture fx(4);
        Siupor* f = openUsers(fx);
        app::ChoiceList* list = f->levelList();
        QCOMPARE(list->count(), 4);
        // The user sees the name and its number.
        QCOMPARE(list->model()->index(row, 0).data().toString(), name);
        QCOMPARE(list->model()->index(row, 1).data().toString(), QString::number(level));
        test::clickTool(fx, NavButton::Uredi);
        // Chosen by keys as a user does: into the list by Tab, to the first entry, down to the row.
        list->setFocus(Qt::TabFocusReason);
        // Home first, because the list may stand on the level ADM already has. For Poslovodja, row
        // 2, Home gives row 0 and two Downs give row 2, which is stored as 3.
        test::pressKey(list, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            test::pressKey(list, Qt::Key_Down);
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(storedLevel(fx, "ADM"), level);
        QCOMPARE(list->currentText(), name);
    }

    void aStoredFourShowsEmptyAndIsKeptUnlessChanged()
    {
        CodeListFixture fx(4);
        // Done before the form is opened, so that its first reading of ADM already finds the 4.
        setStoredLevel(fx, "ADM", 4);
        Siupor* f = openUsers(fx);
        QCOMPARE(f->levelList()->currentIndex(), -1);
        QVERIFY(f->levelList()->currentText().isEmpty());
        test::clickTool(fx, NavButton::Uredi);
        test::enter(f, "naz_up", "ŠEF");
        test::clickTool(fx, NavButton::Save);
        // The list had nothing selected during this Save, and that must not be written over the 4
        // as an empty or zero level.
        QCOMPARE(storedLevel(fx, "ADM"), 4);
        QCOMPARE(f->levelList()->currentIndex(), -1);

        test::clickTool(fx, NavButton::Uredi);
        test::choose(f, "sto_up", "5");
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(storedLevel(fx, "ADM"), 5);
    }

    void theOverviewNeverShowsTheHash()
    {
        CodeListFixture fx(4);
        Siupor* f = openUsers(fx);
        test::clickTab(f->pages(), app::CodeListForm::PregledPage);
        app::CursorTableModel* grid = f->overviewModel();
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            headers << grid->headerData(c, Qt::Horizontal).toString();
        // The full list of headers is compared, so a column added to the overview later fails here
        // even if its cells look harmless.
        QCOMPARE(headers, (QStringList{"Sif_up", "Naz_up", "Sto_up"}));
        QCOMPARE(grid->rowCount(), 1);
        const QString hash = storedHash(fx, "ADM");
        for (int c = 0; c < grid->columnCount(); ++c)
            QVERIFY(grid->index(0, c).data().toString() != hash);
        QCOMPARE(grid->index(0, 0).data().toString(), QString("ADM"));
    }
};

GK_FORM_TEST_MAIN(SiuporTest)
#include "Siupor_test.moc"
