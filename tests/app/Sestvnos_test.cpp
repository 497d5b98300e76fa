/*
 * Drives app::Sestvnos with simulated keys and clicks and checks the record it writes. Caller
 * creates a temporary database with one component row and a copy of the articles, then lends the
 * form both cursors, the shrani flag and a scripted prompter. Because the form works on those same
 * objects, a test can read the outcome from Caller as well as from the form's own widgets.
 */
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/articles/Sestvnos.h"
#include "app/codelists/ChoiceList.h"
#include "domain/common/Records.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Tables.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;
using engine::Decimal;

namespace {

// What a composing module holds: its list of components and its copy of the articles.
struct Caller {
    // Members are destroyed in reverse order: the cursors go before the workspace, and the folder
    // is removed last, so this declaration must stay on top.
    QTemporaryDir dir;
    engine::Workspace ws;
    std::unique_ptr<engine::Cursor> sest, kopija;
    test::ScriptedPrompter prompter;
    bool shrani = false;

    explicit Caller(const Decimal& quantity = Decimal())
    {
        ws.attach(QDir(dir.path()).filePath("SEST.db"), "SEST", engine::OpenMode::Create);
        engine::createTable(ws.connection(), "SEST",
                            {"sest",
                             {engine::FieldDef::C("sif_ar", 13), engine::FieldDef::C("naz_ar", 30),
                              engine::FieldDef::N("kolicina", 12, 3)},
                             {}});
        // Taking the fields from the schema's ARTI keeps the copy in step with that definition;
        // only the name differs, and the table lives in SEST beside the components.
        engine::TableDef copy = schema::tableOf(schema::Database::Sifranti, "ARTI");
        copy.name = "kopija_arti";
        engine::createTable(ws.connection(), "SEST", copy);
        kopija = std::make_unique<engine::Cursor>(ws, "SEST", "kopija_arti");
        domain::appendRecord(*kopija, {{"sif_ar", "1000001"}, {"naz_ar", "KRUH BELI"}, {"ean_ar", "383"}});
        domain::appendRecord(*kopija, {{"sif_ar", "2000001"}, {"naz_ar", "SOK"}});
        kopija->setOrder("sif_ar");
        sest = std::make_unique<engine::Cursor>(ws, "SEST", "sest");
        // The new row stays current and the form fills that row, so the tests read c.sest without
        // seeking.
        domain::appendRecord(*sest, {{"kolicina", quantity}});
    }
};

} // namespace

class SestvnosTest : public QObject {
    Q_OBJECT
private slots:
    void aChosenArticleAndAQuantityAreWrittenAndShraniIsSet()
    {
        Caller c;
        app::Sestvnos d(*c.sest, *c.kopija, c.shrani, c.prompter);
        d.show();
        test::activate(&d);
        QCOMPARE(d.windowTitle(), QString("Vnos artiklov"));
        // Caller's default Decimal() is offered as 1, while a quantity already entered, such as
        // 4.000, is kept.
        QCOMPARE(d.quantityEdit()->text(), QString("1,000"));
        test::chooseByKeys(d.articleList(), "1");
        QCOMPARE(d.nameEdit()->text(), QString("KRUH BELI"));
        test::typeAndTab(d.nameEdit(), "KRUH BELI 1 KG");
        test::typeAndTab(d.quantityEdit(), "2,5");
        test::clickButton(d.zapisiButton());
        QVERIFY(c.prompter.shown.isEmpty());
        QVERIFY(c.shrani);
        QVERIFY(!d.isVisible());
        QCOMPARE(c.sest->text("sif_ar").trimmed(), QString("1000001"));
        QCOMPARE(c.sest->text("naz_ar").trimmed(), QString("KRUH BELI 1 KG"));
        // Decimal(2500, 3) is 2500 units with three decimals, so 2.500 for the typed "2,5".
        QCOMPARE(c.sest->number("kolicina"), Decimal(2500, 3));
    }

    void aComponentBeingChangedKeepsItsQuantity()
    {
        Caller c(Decimal(4000, 3));
        app::Sestvnos d(*c.sest, *c.kopija, c.shrani, c.prompter);
        QCOMPARE(d.quantityEdit()->text(), QString("4,000"));
    }

    void theTwoChecks_data()
    {
        QTest::addColumn<bool>("article");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("no article") << false << "3" << "Vnesi artikel";
        // With both missing, the article's message must come first and alone: the test compares
        // the whole list of texts with this one.
        QTest::newRow("no article, no quantity") << false << "0" << "Vnesi artikel";
        QTest::newRow("no quantity") << true << "0" << "Vnesi količino";
    }
    void theTwoChecks()
    {
        QFETCH(bool, article);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        Caller c;
        app::Sestvnos d(*c.sest, *c.kopija, c.shrani, c.prompter);
        d.show();
        test::activate(&d);
        if (article)
            test::chooseByKeys(d.articleList(), "2");
        // The form opens with 1,000, so a missing quantity has to be typed as 0.
        test::typeAndTab(d.quantityEdit(), quantity);
        test::clickButton(d.zapisiButton());
        QCOMPARE(c.prompter.texts(), QStringList{message});
        QCOMPARE(c.prompter.shown[0].title, QString("Napaka"));
        QCOMPARE(c.prompter.shown[0].icon, app::Icon::None);
        QVERIFY(!c.shrani);
        QVERIFY(d.isVisible());
    }
};

GK_FORM_TEST_MAIN(SestvnosTest)
#include "Sestvnos_test.moc"
