/*
 * Checks how the code-list forms SIKOPL and SIPART look codes up: a known code shows its record, a
 * new one is offered for adding, and lists pick up entries made after the form opened. Input goes
 * through typed keys and toolbar clicks, and results are read back through a separate workspace,
 * so a value counts only once it is saved. Answers must be queued before the key that leaves the
 * code field, since the question comes at that moment.
 */
#include "CodeListFixture.h"
#include "UserInput.h"
#include "app/codelists/ChoiceList.h"
#include "app/codelists/Sikopl.h"
#include "app/codelists/Sipart.h"
#include "app/framework/Navigation.h"
#include "app/lookups/LookupField.h"
#include "domain/common/Records.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QtTest>

using namespace gk;
using app::CodeListForm;
using app::NavButton;
using test::CodeListFixture;

namespace {

// Gives null when the field is not bound to a line edit. The tests use the result unchecked, so
// the name must be that of a text field.
QLineEdit* line(CodeListForm* f, const QString& field)
{
    return qobject_cast<QLineEdit*>(f->fieldWidget(field));
}

// Padding is trimmed off. An empty result can mean an empty field or no such row, so absence is
// checked with storedCount instead.
QString storedText(CodeListFixture& fx, const QString& db, const QString& table, const QString& key,
                   const QString& code, const QString& field)
{
    return fx.stored(db, table, key, code, field).toText().trimmed();
}

} // namespace

class CodeListLookupsTest : public QObject {
    Q_OBJECT
private slots:
    // A synthetic account added in SISIKOPL while SIKOPL is open is offered by SIKOPL's list.
    void sikoplsSyntheticListFollowsAdditions()
    {
        CodeListFixture fx;
        // Opened before the new synthetic account exists, so its list has to pick the account up
        // later.
        auto* sikopl = qobject_cast<app::Sikopl*>(fx.open("SIKOPL"));
        QVERIFY(sikopl);
        CodeListForm* sisikopl = fx.open("SISIKOPL");
        test::clickTool(fx, NavButton::New);
        test::typeAndTab(line(sisikopl, "sif_sikon"), "130");
        test::typeAndTab(line(sisikopl, "naz_sikon"), "DRUGE TERJATVE");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(!sisikopl->isEditing());

        // The toolbar is given no form and works on the active one, which is still SISIKOPL until
        // this call.
        fx.shell.activate(sikopl);
        test::clickTool(fx, NavButton::Uredi);
        test::chooseByKeys(sikopl->syntheticList(), "130");
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(fx.prompter().texts(), QStringList{});
        // No account was picked, so the edit falls on the record the form opened with, account
        // 1000.
        QCOMPARE(storedText(fx, "SIFRANTI", "KOPL", "sif_kon", "1000", "sif_skon"), QString("130"));
    }

    // An account of a synthetic account another workstation added meanwhile shows it.
    void sikoplShowsASyntheticAccountAddedElsewhere()
    {
        CodeListFixture fx;
        auto* sikopl = qobject_cast<app::Sikopl*>(fx.open("SIKOPL"));
        // Both rows are added after SIKOPL opened, the synthetic account first because the account
        // refers to it. Typing the code is then the first time the form meets either.
        fx.asAnotherStation("GK", [](engine::Workspace& ws) {
            engine::Cursor c(ws, "GK", "SIKOPL");
            domain::appendRecord(c, {{"sif_sikon", "140"}, {"naz_sikon", "DRUGA SREDSTVA"}});
        });
        fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
            engine::Cursor c(ws, "SIFRANTI", "KOPL");
            domain::appendRecord(c, {{"sif_kon", "1400"}, {"naz_kon", "DRUGA SREDSTVA"}, {"sif_skon", "140"}});
        });
        test::typeAndTab(sikopl->konto()->textBox(), "1400");
        QCOMPARE(sikopl->windowTitle(), QString("DRUGA SREDSTVA"));
        QCOMPARE(sikopl->syntheticList()->currentText(), QString("140"));
    }

    // SIPART's code is a partner lookup: a typed existing code jumps to that partner.
    void aTypedPartnerCodeJumpsToThatPartner()
    {
        CodeListFixture fx;
        auto* f = qobject_cast<app::Sipart*>(fx.open("SIPART"));
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QString("ALPINA TRGOVINA D.O.O."));
        test::typeAndTab(f->codeEdit(), "4");
        QCOMPARE(f->windowTitle(), QString("GRADNJE NOVAK D.O.O."));
        QCOMPARE(line(f, "naz_pp")->text(), QString("GRADNJE NOVAK D.O.O."));
        QVERIFY(!f->isEditing());
        // The code exists, so no question is asked and no answer had to be queued.
        QCOMPARE(fx.prompter().texts(), QStringList{});
    }

    // A new code asks "Želiš dodati zapis ?": Yes edits a new partner with it, with the code and
    // the overview off, and save checks the term; No leaves no partner on screen.
    void aNewPartnerCodeIsOfferedForAdding()
    {
        CodeListFixture fx;
        auto* f = qobject_cast<app::Sipart*>(fx.open("SIPART"));
        fx.prompter().answers.enqueue(true);
        test::typeAndTab(f->codeEdit(), "77");
        QCOMPARE(fx.prompter().texts(), QStringList{"Želiš dodati zapis ?"});
        QCOMPARE(fx.prompter().shown[0].title, QString("Dodajanje"));
        QVERIFY(f->isEditing());
        // The code field is switched off while the new partner is edited, so the focus moves on to
        // the name.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(line(f, "naz_pp")));
        QVERIFY(!f->codeEdit()->isEnabled());
        QVERIFY(!f->overview()->isEnabled());
        test::typeAndTab(line(f, "naz_pp"), "NOVI PARTNER");
        fx.prompter().shown.clear();
        test::clickTool(fx, NavButton::Save);
        // The missing term refuses the save but keeps the edit, so the name typed before is still
        // there when the term is chosen and the save repeated.
        QCOMPARE(fx.prompter().texts(), QStringList{"Šifra valute je obvezna"});
        QVERIFY(f->isEditing());
        test::chooseByKeys(f->termList(), "15");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(!f->isEditing());
        QVERIFY(f->codeEdit()->isEnabled());
        QCOMPARE(storedText(fx, "SIFRANTI", "PART", "sif_pp", "77", "naz_pp"), QString("NOVI PARTNER"));

        fx.prompter().shown.clear();
        // The second round takes the No path: the form is left blank instead of going back to
        // partner 77, and nothing is stored.
        fx.prompter().answers.enqueue(false);
        test::typeAndTab(f->codeEdit(), "78");
        QCOMPARE(fx.prompter().texts(), QStringList{"Želiš dodati zapis ?"});
        QVERIFY(!f->isEditing());
        QCOMPARE(line(f, "naz_pp")->text(), QString());
        QCOMPARE(f->windowTitle(), QString());
        QCOMPARE(fx.storedCount("SIFRANTI", "PART", "sif_pp", "78"), 0);
    }

    // A code that only a row marked deleted still holds is offered, and refused on save.
    void aCodeHeldByADeletedPartnerIsRefusedOnSave()
    {
        CodeListFixture fx;
        fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
            engine::Cursor c(ws, "SIFRANTI", "PART");
            domain::appendRecord(c, {{"sif_pp", "DEL"}, {"sif_va", "30"}});
            // Acts on the row just appended. The row is only marked, so lookups pass it by while
            // its code stays taken.
            c.deleteRow();
        });
        auto* f = qobject_cast<app::Sipart*>(fx.open("SIPART"));
        fx.prompter().answers.enqueue(true);
        test::typeAndTab(f->codeEdit(), "DEL");
        QVERIFY(f->isEditing());
        // With the term filled in, the taken code is the only reason left for the save to be
        // refused.
        test::chooseByKeys(f->termList(), "30");
        fx.prompter().shown.clear();
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(fx.prompter().texts(), QStringList{"Šifra že obstaja"});
        QVERIFY(f->isEditing());
        test::clickTool(fx, NavButton::Undo);
        QVERIFY(!f->isEditing());
        // Rows marked deleted are not counted, so zero shows that the undo left no live partner
        // with this code.
        QCOMPARE(fx.storedCount("SIFRANTI", "PART", "sif_pp", "DEL"), 0);
    }
};

GK_FORM_TEST_MAIN(CodeListLookupsTest)
#include "CodeListLookups_test.moc"
