// The VAT books' period list follows the ledger's: what the periods form stores or deletes
// reaches KPI's copy in the same step, and a run starts with the two in step.

#include "CodeListFixture.h"
#include "app/framework/RecordPads.h"
#include "engine/Connection.h"

using namespace gk;
using app::NavButton;
using gk::test::clickTool;
using gk::test::CodeListFixture;

namespace {

QStringList periods(const CodeListFixture& fx, const QString& database)
{
    QStringList codes;
    fx.asAnotherStation(database, [&](engine::Workspace& ws) {
        engine::Cursor c(ws, database, "OBDO");
        for (bool more = c.first(); more; more = c.next())
            codes << c.text("sif_ob").trimmed() + u' ' + c.text("naz_ob").trimmed();
    });
    return codes;
}

} // namespace

class VatPeriodsTest : public QObject {
    Q_OBJECT
private slots:
    void theBooksPeriodsFollowThePeriodsForm()
    {
        CodeListFixture fx;
        QVERIFY(!periods(fx, "GK").isEmpty());
        QCOMPARE(periods(fx, "KPI"), periods(fx, "GK")); // in step from the start of the run
        app::appendRecordPads(fx.shell.main.menuBar(), fx.shell.main);
        app::CodeListForm* f = fx.open("SIOBDO");
        QVERIFY(f);
        auto* name = qobject_cast<QLineEdit*>(f->fieldWidget("naz_ob"));
        test::pressKey(f, Qt::Key_F3);
        test::typeAndTab(f->codeEdit(), "13");
        test::typeText(name, "ZAKLJUČNO");
        test::pressKey(f, Qt::Key_F9);
        QVERIFY(fx.prompter().shown.isEmpty());
        QVERIFY(periods(fx, "KPI").contains("13 ZAKLJUČNO"));
        QCOMPARE(periods(fx, "KPI"), periods(fx, "GK"));

        fx.prompter().answers.enqueue(true); // "Ali res želiš brisati zapis?"
        clickTool(fx, NavButton::Delete);
        QVERIFY(!periods(fx, "GK").contains("13 ZAKLJUČNO"));
        QCOMPARE(periods(fx, "KPI"), periods(fx, "GK"));
    }

    void aRunStartsWithThePeriodsInStep()
    {
        CodeListFixture fx;
        fx.asAnotherStation("GK", [](engine::Workspace& ws) {
            ws.connection().exec("UPDATE " + ws.connection().qualified("GK", "OBDO") + " SET naz_ob = 'DRUGI PROGRAM'");
        });
        QVERIFY(periods(fx, "KPI") != periods(fx, "GK"));
        QVERIFY(app::Startup(fx.shell.session, fx.shell.prompter, {}).run());
        QCOMPARE(periods(fx, "KPI"), periods(fx, "GK"));
    }
};

GK_FORM_TEST_MAIN(VatPeriodsTest)
#include "VatPeriods_test.moc"
