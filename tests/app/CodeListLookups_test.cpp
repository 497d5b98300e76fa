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

QLineEdit* line(CodeListForm* f, const QString& field)
{
    return qobject_cast<QLineEdit*>(f->fieldWidget(field));
}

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
        auto* sikopl = qobject_cast<app::Sikopl*>(fx.open("SIKOPL"));
        QVERIFY(sikopl);
        CodeListForm* sisikopl = fx.open("SISIKOPL");
        test::clickTool(fx, NavButton::New);
        test::typeAndTab(line(sisikopl, "sif_sikon"), "130");
        test::typeAndTab(line(sisikopl, "naz_sikon"), "DRUGE TERJATVE");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(!sisikopl->isEditing());

        fx.shell.activate(sikopl);
        test::clickTool(fx, NavButton::Uredi);
        test::chooseByKeys(sikopl->syntheticList(), "130");
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(fx.prompter().texts(), QStringList{});
        QCOMPARE(storedText(fx, "SIFRANTI", "KOPL", "sif_kon", "1000", "sif_skon"), QString("130"));
    }

    // An account of a synthetic account another workstation added meanwhile shows it.
    void sikoplShowsASyntheticAccountAddedElsewhere()
    {
        CodeListFixture fx;
        auto* sikopl = qobject_cast<app::Sikopl*>(fx.open("SIKOPL"));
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
};

GK_FORM_TEST_MAIN(CodeListLookupsTest)
#include "CodeListLookups_test.moc"
