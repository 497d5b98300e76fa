/*
 * Drives the account form SIKOPL with simulated keys and toolbar clicks, then compares what the
 * form shows with what table KOPL holds. Apart from the form registry test, each test builds its
 * own Run, which opens and activates the form on the fixture's data. Control mostly enters through
 * typeCode: leaving "Konto" with Tab either jumps to an account or asks whether to add one, and a
 * new row reaches the table only with Save. Answers to questions have to be queued before the key
 * or click that raises them. Changes by other users are made through asAnotherStation, between the
 * user's steps where the order matters.
 */
#include "CodeListFixture.h"
#include "app/codelists/ChoiceList.h"
#include "app/codelists/Sikopl.h"
#include "app/lookups/CodeListForms.h"
#include "app/lookups/LookupField.h"
#include "app/lookups/SearchDialog.h"
#include "app/lookups/SearchGrid.h"

#include <QCheckBox>

using namespace gk;
using app::NavButton;
using app::Sikopl;
using gk::test::CodeListFixture;

namespace {

// Owns the fixture and borrows the form from it. The helpers dereference form without checking, so
// a test can use them only if the form opened.
struct Run {
    CodeListFixture fx;
    Sikopl* form = nullptr;

    Run()
    {
        form = qobject_cast<Sikopl*>(fx.open("SIKOPL"));
        // The cast gives null if something other than a Sikopl was opened; a test sees that
        // through form, as a constructor can't end the test.
        if (form)
            fx.shell.activate(form);
    }
    QLineEdit* konto() const { return form->konto()->textBox(); }
    QLineEdit* naziv() const { return qobject_cast<QLineEdit*>(form->fieldWidget("naz_kon")); }
    // Types a code into "Konto" and leaves it with Tab, the answer to a question queued first.
    void typeCode(const QString& code, std::optional<bool> answer = std::nullopt)
    {
        // The question comes up while the Tab key is being handled, so its answer has to be
        // waiting before the key is sent. Without an answer nothing is queued.
        if (answer)
            fx.prompter().answers.enqueue(*answer);
        konto()->setFocus();
        // The field already shows the current code, such as 1000; selecting it makes the typed
        // characters replace it instead of joining it.
        konto()->selectAll();
        // Codes must be plain Latin-1 text: toLatin1 turns any other character into 0.
        for (QChar c : code)
            QTest::keyClick(konto(), c.toLatin1());
        QTest::keyClick(konto(), Qt::Key_Tab);
    }
    // Counts rows by code in the table itself, not in the form. A row marked deleted does not
    // count, which aTakenCodeIsRefused relies on.
    std::int64_t stored(const QString& code) const { return fx.storedCount("SIFRANTI", "KOPL", "sif_kon", code); }
};

} // namespace

class SikoplTest : public QObject {
    Q_OBJECT
private slots:
    void anExistingCodeJumpsToTheAccount()
    {
        Run run;
        QVERIFY(run.form);
        run.typeCode("2200");
        QVERIFY(run.fx.prompter().shown.isEmpty());
        QCOMPARE(run.form->windowTitle(), QString("DOBAVITELJI V DRŽAVI"));
        QCOMPARE(run.naziv()->text(), QString("DOBAVITELJI V DRŽAVI"));
        // Compares the value behind the list entry, not its visible text: account 2200 belongs to
        // synthetic account 220.
        QCOMPARE(run.form->syntheticList()->currentData(app::FieldBinder::ValueRole).toString(), QString("220"));
        QVERIFY(run.form->flagBox("kontosaldakonto")->isChecked());
        QVERIFY(!run.form->isEditing());
        // Next has to go on from 2200 to 2600. This shows that the table itself moved, not just
        // the displayed text.
        test::clickTool(run.fx, NavButton::Next);
        QCOMPARE(run.form->windowTitle(), QString("OBRAČUNANI DDV"));
        QCOMPARE(run.konto()->text(), QString("2600"));
    }

    void addingAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void addingAsks()
    {
        QFETCH(bool, yes);
        Run run;
        run.typeCode("3000", yes);
        QCOMPARE(run.fx.prompter().kinds(), QStringList{"ask"});
        const auto& asked = run.fx.prompter().shown.first();
        QCOMPARE(asked.title, QString("Dodajanje"));
        QCOMPARE(asked.text, QString("Želiš dodati zapis ?"));
        QCOMPARE(asked.icon, app::Icon::Question);
        QCOMPARE(run.form->isEditing(), yes);
        // Empty for both answers: after yes the new row has no name yet, after no the form stands
        // on no row at all.
        QCOMPARE(run.form->windowTitle(), QString());
        QCOMPARE(run.naziv()->text(), QString());
        QCOMPARE(run.form->table().hasRow(), yes);
        QCOMPARE(run.konto()->text(), yes ? QString("3000") : QString());
        if (yes) {
            // A new row starts with these flags off; the flag's name is passed as the failure
            // message to tell which one was set.
            for (const char* flag : {"kontosaldakonto", "kontostm", "prenos_ir", "prenos_pr", "prenos_ireu", "prenos_preu"})
                QVERIFY2(!run.form->table().flag(flag), flag);
            QVERIFY(run.konto()->isEnabled());
            QVERIFY(run.naziv()->isEnabled());
        }
        // Saying yes opens an entry in the form, but the table gets no row before Save.
        QCOMPARE(run.stored("3000"), 0);
    }

    void savingAnAddedAccount()
    {
        Run run;
        run.typeCode("3000", true);
        // The confirmed Tab moves on to the name, so the keys that follow can go there without a
        // click.
        QVERIFY(run.naziv()->hasFocus());
        QTest::keyClicks(run.naziv(), "zaloge");
        QTest::keyClick(run.naziv(), Qt::Key_Tab);
        // The synthetic account is required, as requiredFields shows; without this choice Save
        // would be refused.
        test::choose(run.form, "sif_skon", "220");
        test::clickTool(run.fx, NavButton::Save);
        QVERIFY(!run.form->isEditing());
        QCOMPARE(run.stored("3000"), 1);
        // The name was typed in lower case and is stored in capitals. Surrounding blanks are
        // trimmed before comparing.
        QCOMPARE(run.fx.stored("SIFRANTI", "KOPL", "sif_kon", "3000", "naz_kon").toText().trimmed(), QString("ZALOGE"));
        QCOMPARE(run.form->workspace().transactionLevel(), 0);
        QCOMPARE(run.form->windowTitle(), QString("ZALOGE"));
        QVERIFY(run.konto()->isEnabled());
    }

    void undoDropsTheAddedAccount()
    {
        Run run;
        run.typeCode("3000", true);
        test::enter(run.form, "naz_kon", "zaloge");
        test::clickTool(run.fx, NavButton::Undo);
        QVERIFY(!run.form->isEditing());
        QCOMPARE(run.form->workspace().transactionLevel(), 0);
        QCOMPARE(run.stored("3000"), 0);
        QVERIFY(run.konto()->isEnabled());
        QVERIFY(!run.naziv()->isEnabled());
    }

    // The focus column holds "konto" for the code's text box; other values are field names that
    // the test looks up with fieldWidget.
    void requiredFields_data()
    {
        QTest::addColumn<bool>("blankCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no code") << true << "Šifra Konta je obvezen podatek" << "konto";
        QTest::newRow("no synthetic account") << false << "Šifra Sintetičnega konta je obvezen podatek" << "sif_skon";
    }
    void requiredFields()
    {
        QFETCH(bool, blankCode);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Run run;
        if (blankCode) {
            // Another module left an account without a code; it sorts first.
            run.fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
                engine::Cursor kopl(ws, "SIFRANTI", "KOPL");
                domain::appendRecord(kopl, {{"naz_kon", "BREZ ŠIFRE"}});
            });
            // The form was opened before the other station added its row, so First is what brings
            // the row without a code into view.
            test::clickTool(run.fx, NavButton::First);
            QCOMPARE(run.form->windowTitle(), QString("BREZ ŠIFRE"));
            test::clickTool(run.fx, NavButton::Uredi);
        } else {
            // A code is given here but no synthetic account, so the second check is the one that
            // refuses.
            run.typeCode("3000", true);
        }
        // Drops the question asked by typeCode, so that the list holds just what Save shows.
        run.fx.prompter().shown.clear();
        test::clickTool(run.fx, NavButton::Save);
        QCOMPARE(run.fx.prompter().kinds(), QStringList{"message"});
        QCOMPARE(run.fx.prompter().shown.first().title, QString("Napaka"));
        QCOMPARE(run.fx.prompter().shown.first().text, message);
        QCOMPARE(run.fx.prompter().shown.first().icon, app::Icon::Stop);
        QVERIFY(run.form->isEditing());
        QWidget* expected = focus == "konto" ? static_cast<QWidget*>(run.konto()) : run.form->fieldWidget(focus);
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    void aTakenCodeIsRefused_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("taken meanwhile by another station") << false;
        QTest::newRow("held by a row marked deleted") << true;
    }
    // The code has to look free when it is typed and turn out taken at Save. For 3000 the other
    // station adds it in between; 2200 is marked deleted beforehand, so typing it asks about
    // adding, yet its row still holds the code.
    void aTakenCodeIsRefused()
    {
        QFETCH(bool, deleted);
        Run run;
        const QString code = deleted ? "2200" : "3000";
        if (deleted)
            run.fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
                engine::Cursor kopl(ws, "SIFRANTI", "KOPL");
                kopl.setOrder("sif_kon");
                QVERIFY(kopl.seek({"2200"}));
                kopl.deleteRow();
            });
        run.typeCode(code, true);
        QVERIFY(run.form->isEditing());
        test::choose(run.form, "sif_skon", "220");
        // This has to come after typeCode: were 3000 stored earlier, typing it would jump to that
        // account and no entry would begin.
        if (!deleted)
            run.fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
                engine::Cursor kopl(ws, "SIFRANTI", "KOPL");
                domain::appendRecord(kopl, {{"sif_kon", "3000"}, {"naz_kon", "DRUGA POSTAJA"}});
            });
        run.fx.prompter().shown.clear();
        test::clickTool(run.fx, NavButton::Save);
        QCOMPARE(run.fx.prompter().texts(), QStringList{"Šifra že obstaja"});
        QCOMPARE(run.fx.prompter().shown.first().title, QString("Napaka"));
        QVERIFY(run.form->isEditing());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(run.konto()));
        // The one row for 3000 is the other station's. For 2200 the count is 0, because the row
        // holding it is marked deleted.
        QCOMPARE(run.stored(code), deleted ? 0 : 1);
        test::clickTool(run.fx, NavButton::Undo);
        QCOMPARE(run.form->workspace().transactionLevel(), 0);
    }

    // An open entry must not be lost by typing another code, even one that exists: 1000 is refused
    // with a message and the field returns to 3000.
    void anotherCodeWhileEditingStoresNothing()
    {
        Run run;
        run.typeCode("3000", true);
        run.typeCode("1000");
        QCOMPARE(run.fx.prompter().texts().last(), QString("Najprej shrani ali razveljavi vnos."));
        QVERIFY(run.form->isEditing());
        QCOMPARE(run.form->table().text("sif_kon").trimmed(), QString("3000"));
        QCOMPARE(run.konto()->text(), QString("3000"));
        QCOMPARE(run.stored("3000"), 0);
    }

    // New by itself starts no entry. It puts the cursor where a code is typed, and leaving that
    // field is what offers to add the account.
    void newPutsTheCursorIntoKonto()
    {
        Run run;
        test::clickTool(run.fx, NavButton::New);
        QVERIFY(!run.form->isEditing());
        QVERIFY(run.konto()->hasFocus());
        QCOMPARE(run.form->table().text("sif_kon").trimmed(), QString("1000")); // no row was added
    }

    // "Konto" finds accounts while browsing and holds the code while editing, so it stays enabled
    // throughout, whereas the name and the flags open only for editing.
    void kontoIsUsableInBothStates()
    {
        Run run;
        QVERIFY(run.konto()->isEnabled());
        QVERIFY(!run.naziv()->isEnabled());
        QVERIFY(!run.form->flagBox("kontostm")->isEnabled());
        test::clickTool(run.fx, NavButton::Uredi);
        QVERIFY(run.konto()->isEnabled());
        QVERIFY(run.naziv()->isEnabled());
        QVERIFY(run.form->flagBox("kontostm")->isEnabled());
        test::clickTool(run.fx, NavButton::Undo);
        QVERIFY(run.konto()->isEnabled());
    }

    // codeListFormAvailable is given no registry, so it has to reach one through shared state. The
    // inner braces end the registry's life, and the last check makes sure the answer no longer
    // depends on it.
    void theAddButtonsForgetARegistryThatIsGone()
    {
        {
            app::FormRegistry forms;
            app::registerForms(forms);
            QVERIFY(app::codeListFormAvailable("SIKOPL", 5));
            QVERIFY(app::codeListFormAvailable("SIPART", 5));
        }
        QVERIFY(!app::codeListFormAvailable("SIKOPL", 5));
    }

    void theSearchDialogsAddButtonOpensSikopl()
    {
        Run run;
        // The runner receives the dialog and works it from inside. A failing QVERIFY here leaves
        // just the lambda; the test then goes on and hosted stays false.
        run.form->konto()->setSearchRunner([](app::SearchDialog& d) {
            QVERIFY(d.grid()->addButton()->isEnabled());
            d.show();
            test::clickButton(d.grid()->addButton());
        });
        bool hosted = false;
        // Has to be set before the search button is clicked, since the add button inside the
        // dialog leads here. It notes which form is hosted and rejects, so no code is brought
        // back.
        run.form->konto()->setFormHostRunner([&](app::FormHost& h) {
            hosted = qobject_cast<Sikopl*>(h.form()) != nullptr;
            h.reject();
        });
        test::clickButton(run.form->konto()->searchButton()); // "..."
        QVERIFY(hosted);
        // In a window of its own, not another child window.
        QCOMPARE(run.fx.shell.main.workspace()->subWindowList().size(), 1);
        QCOMPARE(run.konto()->text(), QString("1000")); // nothing stored: the field stays as it was
    }
};

GK_FORM_TEST_MAIN(SikoplTest)
#include "Sikopl_test.moc"
