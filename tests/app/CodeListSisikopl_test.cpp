/*
 * Checks the two position lists of the synthetic account form: what they offer, that a choice is
 * stored with the account, and that an account can be saved when both lists are empty. Each test
 * opens the form over its own fixture, works it through the toolbar and reads the row back from
 * the stored table.
 */
#include "CodeListFixture.h"
#include "app/codelists/ChoiceList.h"
#include "app/codelists/Sisikopl.h"
#include "engine/TableTools.h"

using namespace gk;
using app::NavButton;
using app::Sisikopl;
using gk::test::CodeListFixture;

namespace {

// Joins each entry's value with the text in model column 1, as in "B01 Čisti prihodki od prodaje";
// an empty list gives an empty result.
QStringList entries(const app::ChoiceList* list)
{
    QStringList e;
    for (int i = 0; i < list->count(); ++i)
        e << list->valueAt(i) + " " + list->model()->index(i, 1).data().toString();
    return e;
}

} // namespace

class CodeListSisikoplTest : public QObject {
    Q_OBJECT
private slots:
    void thePositionsAreOfferedAndStored()
    {
        CodeListFixture fx;
        auto* f = qobject_cast<Sisikopl*>(fx.open("SISIKOPL"));
        QVERIFY(f);
        QCOMPARE(entries(f->incomePositions()),
                 (QStringList{"B01 Čisti prihodki od prodaje", "B02 Stroški blaga, materiala in storitev"}));
        QCOMPARE(entries(f->balancePositions()).size(), 4);
        // 100 DENARNA SREDSTVA V BLAGAJNI: no income-statement position, balance sheet A01.
        QCOMPARE(f->incomePositions()->currentIndex(), -1);
        QCOMPARE(f->balancePositions()->currentText(), QString("A01"));
        test::clickTool(fx, NavButton::Uredi);
        // Editing an existing row keeps its code locked; the next test shows New opening it.
        QVERIFY(!f->codeEdit()->isEnabled());
        test::choose(f, "bu", "B02");
        test::choose(f, "bs", "P01");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(fx.prompter().shown.isEmpty());
        QCOMPARE(fx.stored("GK", "SIKOPL", "sif_sikon", "100", "bu").toText(), QString("B02"));
        QCOMPARE(fx.stored("GK", "SIKOPL", "sif_sikon", "100", "bs").toText(), QString("P01"));
    }

    void withoutPositionsASyntheticAccountIsStillSaved()
    {
        CodeListFixture fx;
        // Both position tables are emptied before the form opens, so its lists come up without
        // entries.
        fx.asAnotherStation("GK", [](engine::Workspace& ws) {
            engine::tabletools::zap(ws, "GK", "SIKOPLBU");
            engine::tabletools::zap(ws, "GK", "SIKOPLBS");
        });
        auto* f = qobject_cast<Sisikopl*>(fx.open("SISIKOPL"));
        QCOMPARE(f->incomePositions()->count(), 0);
        QCOMPARE(f->balancePositions()->count(), 0);
        test::clickTool(fx, NavButton::New);
        QVERIFY(f->codeEdit()->isEnabled());
        test::enter(f, "sif_sikon", "130");
        test::enter(f, "naz_sikon", "DANI PREDUJMI");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(fx.prompter().shown.isEmpty());
        QVERIFY(!f->isEditing());
        QVERIFY(!f->codeEdit()->isEnabled());
        QCOMPARE(fx.stored("GK", "SIKOPL", "sif_sikon", "130", "naz_sikon").toText().trimmed(),
                 QString("DANI PREDUJMI"));
        // With nothing to choose from, the position is stored blank and does not hold up the save.
        QCOMPARE(fx.stored("GK", "SIKOPL", "sif_sikon", "130", "bs").toText().trimmed(), QString());
    }
};

GK_FORM_TEST_MAIN(CodeListSisikoplTest)
#include "CodeListSisikopl_test.moc"
