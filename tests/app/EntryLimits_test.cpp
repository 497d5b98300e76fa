/*
 * Drives two forms with simulated keys and clicks to check that an entry outside its limits is
 * refused, keeps the focus and does not reach the database. One test runs a table of payment terms
 * through a code list form; the other types an overlong folder into a form opened directly on its
 * database path. Refusals are read from the scripted prompter, and stored values are looked up
 * apart from the form's own fields.
 */
#include "CodeListFixture.h"
#include "UserInput.h"
#include "app/framework/Navigation.h"
#include "app/shell/PodaForm.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace gk;
using app::NavButton;

// What a field refuses to take, typed as a user types it.
class EntryLimitsTest : public QObject {
    Q_OBJECT
private slots:
    void paymentTermTakesWholeDaysUpTo999_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: stored
        // Compared for accepted entries only; the refused rows leave it at 0 and it goes unread.
        QTest::addColumn<int>("days");
        QTest::newRow("999") << "999" << QString() << 999;
        QTest::newRow("none") << "0" << QString() << 0;
        QTest::newRow("1000") << "1000" << "Število je preveliko: največ 3 mesta." << 0;
        QTest::newRow("negative") << "-5" << "Število ne sme biti negativno." << 0;
        QTest::newRow("half a day") << "1,5" << "Vnesite celo število, brez decimalnih mest." << 0;
        QTest::newRow("letters") << "ab" << "„ab“ ni številka." << 0;
    }

    void paymentTermTakesWholeDaysUpTo999()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(int, days);
        test::CodeListFixture fx;
        app::CodeListForm* f = fx.open("SIVALU");
        test::activate(f);
        test::clickTool(fx, NavButton::Uredi);
        auto* dni = qobject_cast<QLineEdit*>(f->fieldWidget("dni_va"));
        QVERIFY(dni && dni->isEnabled());
        test::typeText(dni, typed);
        test::pressTab();
        test::clickTool(fx, NavButton::Save);
        const QString code = f->codeEdit()->text();
        if (refusal.isEmpty()) {
            QVERIFY2(fx.prompter().shown.isEmpty(), qPrintable(fx.prompter().texts().join('|')));
            QVERIFY(!f->isEditing());
            QCOMPARE(fx.stored("SIFRANTI", "VALU", "sif_va", code, "dni_va").toDecimal(), engine::Decimal(days, 0));
            return;
        }
        // Refused on leaving and again by the save, which stores nothing.
        QVERIFY(!fx.prompter().shown.isEmpty());
        for (const auto& shown : fx.prompter().shown) {
            QCOMPARE(shown.text, refusal);
            QCOMPARE(shown.title, QString("Napaka"));
        }
        QVERIFY(f->isEditing());
        QVERIFY(dni->hasFocus());
        // The whole refused entry stays selected, so the next key typed replaces it.
        QCOMPARE(dni->selectedText(), typed);
        QVERIFY(fx.stored("SIFRANTI", "VALU", "sif_va", code, "dni_va").toDecimal()
                != readback(typed));
    }

    void folderLongerThanItsFieldIsRefusedNotCut()
    {
        test::CodeListFixture fx;
        const QString podaPath = fx.shell.session.podaPath;
        // Opens a workspace of its own on each call, so it reads what the database holds and not
        // what the form still has in its field.
        const auto storedFolder = [&] {
            engine::Workspace ws;
            ws.attach(podaPath, "PODA");
            engine::Cursor poda(ws, "PODA", "PODA");
            poda.first();
            return poda.text("pot_gk").trimmed();
        };
        const QString before = storedFolder();
        app::PodaForm form(podaPath, fx.prompter());
        form.show();
        auto* potGk = form.findChild<QPlainTextEdit*>("pot_gk");
        QVERIFY(potGk);
        const QString tooLong = QString("/srv/") + QString(66, 'a'); // 71 characters
        test::clickInto(potGk);
        // Typing replaces the selection, so the length counted is exactly the 71 characters typed.
        potGk->selectAll();
        QTest::keyClicks(potGk, tooLong);
        test::pressTab();
        QCOMPARE(fx.prompter().texts(), QStringList{"Besedilo je predolgo: največ 70 znakov, vpisanih je 71."});
        QCOMPARE(fx.prompter().shown.first().icon, app::Icon::Stop);
        QVERIFY(potGk->hasFocus());
        QCOMPARE(potGk->textCursor().selectedText(), QString("a")); // what does not fit
        QCOMPARE(storedFolder(), before);
        // Closing does not store it cut either.
        form.close();
        QVERIFY(form.isVisible());
        QCOMPARE(storedFolder(), before);
        // Seventy fit.
        QTest::keyClick(potGk, Qt::Key_Backspace);
        // Backspace took out the selected 71st character, leaving "/srv/" and 65 letters, which is
        // the limit of 70.
        test::pressTab();
        // One message came from leaving the field and one from the attempt to close; the accepted
        // entry adds no third.
        QCOMPARE(fx.prompter().shown.size(), 2);
        QCOMPARE(storedFolder(), tooLong.left(70));
    }

private:
    // The number a refused entry would have become if it had been stored. Text that does not parse
    // gives -1, so "ab" is still compared with a definite value.
    static engine::Decimal readback(const QString& typed)
    {
        bool ok = false;
        const engine::Decimal d = engine::Decimal::parse(typed, 0, &ok);
        return ok ? d : engine::Decimal(-1, 0);
    }
};

GK_FORM_TEST_MAIN(EntryLimitsTest)
#include "EntryLimits_test.moc"
