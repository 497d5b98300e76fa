/*
 * Exercises the articles form Siarti from the outside: rows are seeded in the database, the form
 * is opened in the shell, and simulated keys and clicks drive it. The rows must exist before the
 * form opens, which openArticles sees to; addByCode and editArticle then bring the form into
 * editing, for a new or a stored article. Answers and file names are queued in the fixture's
 * prompter before the action that asks for them. Results are checked on the widgets, in the ARTI
 * table and in the report previews.
 */
#include "CodeListFixture.h"
#include "app/articles/PictureBox.h"
#include "app/articles/Siarti.h"
#include "app/framework/FormHost.h"
#include "app/framework/MoverList.h"
#include "app/framework/Mpmover.h"
#include "app/lookups/LookupField.h"
#include "app/lookups/SearchDialog.h"
#include "app/lookups/SearchGrid.h"
#include "app/report/ReportOutputs.h"
#include "app/report/ReportPreview.h"
#include "domain/common/Records.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>

using namespace gk;
using app::NavButton;
using app::Siarti;
using engine::Decimal;
using gk::test::CodeListFixture;

namespace {

// Tax tariffs, three groups (the second with a discount of 10 %) and an article in each.
void addArticles(CodeListFixture& fx)
{
    // The rows are written through a workspace of their own, as another station would write them,
    // not through the form under test.
    fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
        engine::Cursor davk(ws, "SIFRANTI", "DAVK");
        // Decimals are given as units and scale: Decimal(2000, 2) is 20.00 and Decimal(850, 2) is
        // 8.50.
        domain::appendRecord(davk, {{"sif_da", "A"}, {"naz_da", "SPLOŠNA"}, {"stopnja_da", Decimal(2000, 2)}});
        domain::appendRecord(davk, {{"sif_da", "B"}, {"naz_da", "ZNIŽANA"}, {"stopnja_da", Decimal(850, 2)}});
        engine::Cursor grup(ws, "SIFRANTI", "GRUP");
        domain::appendRecord(grup, {{"sif_gr", "1"}, {"naz_gr", "HRANA"}});
        domain::appendRecord(grup, {{"sif_gr", "2"}, {"naz_gr", "PIJAČA"}, {"popust_gr", Decimal(1000, 2)}});
        domain::appendRecord(grup, {{"sif_gr", "3"}, {"naz_gr", "ORODJE"}, {"popust_gr", Decimal(500, 2)}});
        engine::Cursor arti(ws, "SIFRANTI", "ARTI");
        // The price tests count on these amounts: retail 200.00 and internet 195.00, in a group
        // without a discount. 195.00 is not what any group discount here gives from 200.00, so a
        // recomputed price can be told from an untouched one.
        domain::appendRecord(arti, {{"sif_ar", "1000001"}, {"naz_ar", "KRUH"}, {"sif_da", "B"}, {"sif_gr", "1"},
                                    {"mpcena_ar", Decimal(20000, 2)}, {"webcena_ar", Decimal(19500, 2)},
                                    {"veljaven_ar", true}});
        domain::appendRecord(arti, {{"sif_ar", "2000001"}, {"naz_ar", "SOK"}, {"sif_da", "A"}, {"sif_gr", "2"},
                                    {"pcena_ar", Decimal(150, 2)}, {"veljaven_ar", true}});
        // The one article given a stock and a minimum, 2 against 5, so the minimum stock list has
        // an article that falls short.
        domain::appendRecord(arti, {{"sif_ar", "3000001"}, {"naz_ar", "KLADIVO"}, {"sif_da", "A"}, {"sif_gr", "3"},
                                    {"veljaven_ar", true}, {"sta_ar", Decimal(2, 0)}, {"min_ar", Decimal(5, 0)}});
    });
}

// Returns null when the shell opens no Siarti under that name. The form is activated because typed
// keys and focus checks need an active window.
Siarti* openArticles(CodeListFixture& fx)
{
    addArticles(fx);
    auto* f = qobject_cast<Siarti*>(fx.open("SIARTI"));
    if (f)
        test::activate(f);
    return f;
}

// Reads the value from the ARTI table by article code, so a check made with it proves what was
// saved and not merely what a widget shows.
engine::Value stored(const CodeListFixture& fx, const QString& code, const QString& field)
{
    return fx.stored("SIFRANTI", "ARTI", "sif_ar", code, field);
}

// Gives null for a field whose widget is not a line edit. The tariff and group are picked from
// lists and go through test::choose instead.
QLineEdit* line(Siarti* f, const QString& field)
{
    return qobject_cast<QLineEdit*>(f->fieldWidget(field));
}

void clickBox(QCheckBox* box)
{
    test::activate(box);
    // A check box reacts only on its indicator and label, and the widget can be wider than both. A
    // point 6 pixels from the left edge, at half height, hits the indicator where the centre might
    // miss.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QCoreApplication::processEvents();
}

// New, a code typed and left, "Želiš dodati zapis ?" answered Yes.
void addByCode(CodeListFixture& fx, Siarti* f, const QString& code)
{
    test::clickTool(fx, NavButton::New);
    // Leaving the code field raises the question, so the Yes must already be queued when
    // typeAndTab sends the Tab.
    fx.prompter().answers.enqueue(true);
    test::typeAndTab(f->codeEdit(), code);
    QCoreApplication::processEvents();
}

// Edits the article whose name is `name`, reached by the overview.
void editArticle(CodeListFixture& fx, Siarti* f, const QString& name)
{
    test::clickTab(f->pages(), Siarti::PregledPage);
    QTableView* grid = f->overview();
    // Column 1 of the overview holds the name. It is trimmed before comparing, so padding from the
    // stored field does not matter.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 1).data().toString().trimmed() == name) {
            // visualRect is in viewport coordinates and the table takes its mouse clicks there, so
            // the click goes to the viewport and not to the grid itself.
            const QRect cell = grid->visualRect(grid->model()->index(r, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
    // The caption shows the current article, so this proves that the click moved the form to the
    // wanted row before editing starts. It also catches a name that is not in the overview.
    QCOMPARE(f->windowTitle(), name);
    test::clickTool(fx, NavButton::Uredi);
    QVERIFY(f->isEditing());
}

// Returns the preview only when exactly one is open in the workspace. None and several both give
// null, so a non-null result also proves that a report did not open twice.
app::reports::ReportPreview* onlyPreview(CodeListFixture& fx)
{
    app::reports::ReportPreview* found = nullptr;
    int n = 0;
    for (QMdiSubWindow* sub : fx.shell.main.workspace()->subWindowList())
        if (auto* p = qobject_cast<app::reports::ReportPreview*>(sub->widget())) {
            found = p;
            ++n;
        }
    return n == 1 ? found : nullptr;
}

// Takes the place of the printer choice: it sends the output to a PDF at path, accepts at once and
// counts how often it was asked. path must be set before the form prints.
struct PdfOutputs : app::reports::ReportOutputs {
    QString path;
    int asked = 0;
    bool choosePrinter(QPrinter& printer) override
    {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    }
    QString choosePdfFile(const QString&) override { return {}; }
};

} // namespace

// Each test function builds its own fixture and opens its own form, so none relies on what another
// has stored or left on screen.
class SiartiTest : public QObject {
    Q_OBJECT
private slots:
    void theFivePagesInTheirOrder()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        QVERIFY(f);
        QStringList tabs;
        for (int i = 0; i < f->pages()->count(); ++i)
            tabs << f->pages()->tabText(i);
        QCOMPARE(tabs, (QStringList{"Vnos", "Internet", "Pregled", "Izpisi", "Cenik"}));
        // Browsed in name order: KLADIVO first.
        QCOMPARE(f->windowTitle(), QString("KLADIVO"));
        // The lookup beside the code is for finding an article to show. It is off while browsing,
        // on after New, and off again once the new article is in editing.
        QVERIFY(!f->codeLookup()->isEnabled());
    }

    // Follows a new article from New to Save. New alone only opens the code field; the article
    // starts to exist in the form when the unknown code is left and the question is answered Yes,
    // and reaches the table with Save.
    void aNewSevenCharacterCodeGivesANewArticleInEditing()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        test::clickTool(fx, NavButton::New);
        QVERIFY(!f->isEditing()); // no row until the code is left and adding it confirmed
        QVERIFY(f->codeLookup()->isEnabled());
        QVERIFY(f->internetCodeLookup()->isEnabled());
        // QCOMPARE needs the same type on both sides, hence the cast of the code field to
        // QWidget*.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->codeEdit()));
        fx.prompter().answers.enqueue(true);
        test::typeAndTab(f->codeEdit(), "4000001");
        QCoreApplication::processEvents();
        QCOMPARE(fx.prompter().shown.size(), 1);
        QCOMPARE(fx.prompter().shown[0].title, QString("Dodajanje"));
        QCOMPARE(fx.prompter().shown[0].text, QString("Želiš dodati zapis ?"));
        QCOMPARE(fx.prompter().shown[0].icon, app::Icon::Question);
        QVERIFY(f->isEditing());
        QVERIFY(!f->codeLookup()->isEnabled());
        // The overview is locked during editing, so a click on another row cannot move the form
        // off the unsaved article. Save and Undo both unlock it.
        QVERIFY(!f->overview()->isEnabled());
        QCOMPARE(f->codeEdit()->text(), QString("4000001"));
        // The keys go on into the name.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(line(f, "naz_ar")));
        // The keys go to whatever has the focus and not to a named field, so the caption below
        // also proves that they landed in the name.
        QTest::keyClicks(QApplication::focusWidget(), "mleko");
        // The caption names the article as it is typed, in capitals.
        QCOMPARE(f->windowTitle(), QString("MLEKO"));
        test::pressTab();
        QCOMPARE(line(f, "naz_ar")->text(), QString("MLEKO"));
        // Tariff and group are both required; without either one the Save below would be refused.
        test::choose(f, "sif_da", "B");
        test::choose(f, "sif_gr", "1");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(!f->isEditing());
        QVERIFY(f->overview()->isEnabled());
        QCOMPARE(f->windowTitle(), QString("MLEKO"));
        QCOMPARE(stored(fx, "4000001", "naz_ar").toText().trimmed(), QString("MLEKO"));
        QCOMPARE(stored(fx, "4000001", "sif_gr").toText().trimmed(), QString("1"));
    }

    void anExistingCodeShowsThatArticle()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        test::clickTool(fx, NavButton::New);
        test::typeAndTab(f->codeEdit(), "2000001");
        // No answer was queued, because a code that exists must lead straight to its article
        // without the question about adding.
        QVERIFY(fx.prompter().shown.isEmpty());
        QVERIFY(!f->isEditing());
        QCOMPARE(f->windowTitle(), QString("SOK"));
        QCOMPARE(line(f, "naz_ar")->text(), QString("SOK"));
    }

    void answeringNoLeavesNoArticle()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        test::clickTool(fx, NavButton::New);
        fx.prompter().answers.enqueue(false);
        test::typeAndTab(f->codeEdit(), "4000001");
        QVERIFY(!f->isEditing());
        // After No the form stays out of editing with an empty name, and the typed code leaves
        // nothing in ARTI.
        QVERIFY(line(f, "naz_ar")->text().isEmpty());
        QCOMPARE(fx.storedCount("SIFRANTI", "ARTI", "sif_ar", "4000001"), 0);
    }

    void theSaveRefusesInItsOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<QString>("tariff");
        QTest::addColumn<QString>("group");
        // The message column decides which half of the test runs: with a text, Save must refuse
        // with exactly that text; without one, the article must be stored.
        QTest::addColumn<QString>("message"); // empty: stored
        // An empty focus means that the focus is not checked for that row, not that no field has
        // it.
        QTest::addColumn<QString>("focus");
        QTest::newRow("a weighed article with a 6-character code")
            << "123456" << true << "A" << "1" << "Šifra artikla z vnosom teže mora biti dolga 7 znakov" << "";
        QTest::newRow("a weighed article with a 7-character code") << "1234567" << true << "A" << "1" << "" << "";
        // The seven-character rule holds only for weighed articles: the same six characters are
        // stored once the weight box is left unticked.
        QTest::newRow("an article without weight, 6 characters") << "123456" << false << "A" << "1" << "" << "";
        QTest::newRow("no tariff") << "1234567" << false << "" << "1" << "Šifra tarifne številke je obvezen podatek"
                                   << "sif_da";
        QTest::newRow("no group") << "1234567" << false << "A" << "" << "Šifra grupe je obvezen podatek" << "sif_gr";
        // Everything is wrong here at once: six characters with weight, no tariff and no group.
        // Only the weight message may appear, which fixes it as the first check.
        QTest::newRow("the weight before the tariff")
            << "123456" << true << "" << "" << "Šifra artikla z vnosom teže mora biti dolga 7 znakov" << "";
    }
    void theSaveRefusesInItsOrder()
    {
        QFETCH(QString, code);
        QFETCH(bool, weighed);
        QFETCH(QString, tariff);
        QFETCH(QString, group);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        addByCode(fx, f, code);
        QVERIFY(f->isEditing());
        // Drops the question asked while adding, so that the list afterwards holds only what Save
        // itself shows.
        fx.prompter().shown.clear();
        if (weighed)
            clickBox(qobject_cast<QCheckBox*>(f->fieldWidget("vnos_teze")));
        // An empty tariff or group in the data means that the list is left untouched, as by a user
        // who skipped it.
        if (!tariff.isEmpty())
            test::choose(f, "sif_da", tariff);
        if (!group.isEmpty())
            test::choose(f, "sif_gr", group);
        test::clickTool(fx, NavButton::Save);
        if (message.isEmpty()) {
            QVERIFY(fx.prompter().shown.isEmpty());
            QVERIFY(!f->isEditing());
            QCOMPARE(fx.storedCount("SIFRANTI", "ARTI", "sif_ar", code), 1);
            return;
        }
        // Comparing the whole list proves that the save stops at the first failure instead of
        // reporting several.
        QCOMPARE(fx.prompter().texts(), QStringList{message});
        QCOMPARE(fx.prompter().shown[0].title, QString("Napaka"));
        QCOMPARE(fx.prompter().shown[0].icon, app::Icon::Stop);
        // A refusal keeps the article in editing with nothing stored, so the user can correct it
        // and save again.
        QVERIFY(f->isEditing());
        QCOMPARE(fx.storedCount("SIFRANTI", "ARTI", "sif_ar", code), 0);
        // For a missing tariff or group the focus is moved to the field to be filled.
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget(), f->fieldWidget(focus));
    }

    void aCodeTakenMeanwhileIsRefusedOnSave_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("added at another station") << false;
        QTest::newRow("held by a deleted article until packing") << true;
    }
    void aCodeTakenMeanwhileIsRefusedOnSave()
    {
        QFETCH(bool, deleted);
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        // The deleted row is made before the code is typed. Leaving the code field does not find
        // it, so the form offers to add the article, yet the row still holds the code when Save
        // comes.
        if (deleted)
            fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
                engine::Cursor arti(ws, "SIFRANTI", "ARTI");
                domain::appendRecord(arti, {{"sif_ar", "4000001"}, {"naz_ar", "STARO"}});
                arti.deleteRow();
            });
        addByCode(fx, f, "4000001");
        QVERIFY(f->isEditing());
        // The other station's row has to come after addByCode. Were it there earlier, leaving the
        // code field would show that article instead of starting a new one.
        if (!deleted)
            fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
                engine::Cursor arti(ws, "SIFRANTI", "ARTI");
                domain::appendRecord(arti, {{"sif_ar", "4000001"}, {"naz_ar", "DRUGO"}});
            });
        fx.prompter().shown.clear();
        test::choose(f, "sif_da", "A");
        test::choose(f, "sif_gr", "1");
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(fx.prompter().texts(), QStringList{"Šifra že obstaja"});
        QVERIFY(f->isEditing());
        test::clickTool(fx, NavButton::Undo);
        // After Undo only the other station's article counts, giving 1. A deleted row is not
        // counted, giving 0, so in neither case did the refused article reach the table.
        QCOMPARE(fx.storedCount("SIFRANTI", "ARTI", "sif_ar", "4000001"), deleted ? 0 : 1);
    }

    // Undo has to take back both effects of starting an article: the unsaved row and the locked
    // overview.
    void undoDiscardsTheNewArticleAndEnablesTheGrid()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        addByCode(fx, f, "4000001");
        QVERIFY(!f->overview()->isEnabled());
        test::clickTool(fx, NavButton::Undo);
        QVERIFY(!f->isEditing());
        QVERIFY(f->overview()->isEnabled());
        QCOMPARE(fx.storedCount("SIFRANTI", "ARTI", "sif_ar", "4000001"), 0);
    }

    void theGroupsDiscountGivesTheInternetPrice_data()
    {
        QTest::addColumn<bool>("promotion");
        QTest::addColumn<bool>("onVnos"); // the group chosen on "Vnos" instead of "Internet"
        QTest::addColumn<QString>("price");
        // Group 2 gives 10 %, so the retail price of 200.00 becomes 180.00 on the internet.
        QTest::newRow("no promotion") << false << false << "180,00";
        QTest::newRow("no promotion, the group chosen on Vnos") << false << true << "180,00";
        // With the promotion ticked, the entered 195.00 stays although the group is the same; the
        // discount of 10,00 is still taken over.
        QTest::newRow("on promotion the price stays") << true << false << "195,00";
    }
    void theGroupsDiscountGivesTheInternetPrice()
    {
        QFETCH(bool, promotion);
        QFETCH(bool, onVnos);
        QFETCH(QString, price);
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        editArticle(fx, f, "KRUH");
        test::clickTab(f->pages(), Siarti::InternetPage);
        // The promotion must be ticked before the group is chosen, because choosing the group is
        // what recomputes the price.
        if (promotion)
            clickBox(qobject_cast<QCheckBox*>(f->fieldWidget("akcija_ar")));
        // The group can be chosen on two pages. Whichever list is used, the other must show the
        // same group, and the discount must follow.
        if (onVnos) {
            test::clickTab(f->pages(), Siarti::VnosPage);
            test::choose(f, "sif_gr", "2");
            test::clickTab(f->pages(), Siarti::InternetPage);
            QCOMPARE(f->internetGroupList()->currentText(), QString("2"));
        } else {
            test::chooseByKeys(f->internetGroupList(), "2");
        }
        QCOMPARE(line(f, "popust_ar")->text(), QString("10,00"));
        QCOMPARE(line(f, "webcena_ar")->text(), price);
        // The group shows on "Vnos" as well.
        QCOMPARE(f->groupList()->currentText(), QString("2"));
        test::clickTool(fx, NavButton::Save);
        // The expected text is parsed to two decimals, so "180,00" is compared as a number with
        // the stored price.
        QCOMPARE(stored(fx, "1000001", "webcena_ar").toDecimal(), Decimal::parse(price, 2));
        QCOMPARE(stored(fx, "1000001", "popust_ar").toDecimal(), Decimal(1000, 2));
    }

    // KRUH has retail 200.00 and internet 195.00. Typing a retail price of 300 leaves 195.00
    // alone; leaving the discount with 25 then computes from the new retail price, 300.00 less 25
    // %, which is 225.00.
    void leavingTheDiscountRecomputesAndTheRetailPriceAloneDoesNot()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        editArticle(fx, f, "KRUH");
        test::typeAndTab(line(f, "mpcena_ar"), "300");
        test::clickTab(f->pages(), Siarti::InternetPage);
        QCOMPARE(line(f, "webcena_ar")->text(), QString("195,00"));
        test::typeAndTab(line(f, "popust_ar"), "25");
        QCOMPARE(line(f, "webcena_ar")->text(), QString("225,00"));
    }

    void aWarehouseArticlesPricesCannotBeEntered()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        editArticle(fx, f, "SOK");
        // Checked before the box is ticked, so that the read-only state found afterwards is known
        // to come from skl_ar.
        QVERIFY(!line(f, "pcena_ar")->isReadOnly());
        clickBox(qobject_cast<QCheckBox*>(f->fieldWidget("skl_ar")));
        QVERIFY(line(f, "pcena_ar")->isReadOnly());
        QVERIFY(line(f, "mpcena_ar")->isReadOnly());
        test::clickInto(line(f, "pcena_ar"));
        // The keys are really sent, so the unchanged 1,50 shows that the field refuses input and
        // is not just flagged as read-only.
        QTest::keyClicks(line(f, "pcena_ar"), "9");
        QCOMPARE(line(f, "pcena_ar")->text(), QString("1,50"));
    }

    void pureGreenIsStoredAsItsThreeComponents()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        editArticle(fx, f, "SOK");
        test::clickTab(f->pages(), Siarti::InternetPage);
        bool shown = false;
        // The runner is called while the colour button's click is being handled and works the
        // dialog in place of a user. It has to be set before that click.
        f->setColourRunner([&](QColorDialog& dialog) {
            dialog.show();
            test::activate(&dialog);
            // The colour's HTML field: the one line edit that is no spin box's.
            QLineEdit* html = nullptr;
            // The dialog's spin boxes contain line edits of their own, whose parent is the spin
            // box; skipping those leaves the HTML field.
            for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
                if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                    html = e;
            QVERIFY(html);
            // A failed QVERIFY leaves only this lambda. shown then stays false, and the check
            // after the click ends the test itself.
            shown = true;
            test::typeText(html, "#00ff00");
            test::pressEnter(html);
        });
        test::clickButton(f->colourButton());
        QVERIFY(shown);
        QCOMPARE(f->colourSwatch()->palette().color(QPalette::Window), QColor(0, 255, 0));
        // The dialog took the activation with it: the main window is made active again.
        test::clickToolbar(fx.shell.main, NavButton::Save);
        QCOMPARE(stored(fx, "2000001", "barva_ar_r").toDecimal().units(), 0);
        // Green is the only component at full strength, so a mix-up in the order of red, green and
        // blue would show.
        QCOMPARE(stored(fx, "2000001", "barva_ar_g").toDecimal().units(), 255);
        QCOMPARE(stored(fx, "2000001", "barva_ar_b").toDecimal().units(), 0);
    }

    // The file is chosen by its full path but stored as "slike/sok.png", relative to the current
    // folder. The small and the large picture have a field each, and both are shown before
    // anything is saved.
    void aPictureIsStoredRelativeToTheCurrentFolderAndShownAtOnce()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        QVERIFY(QDir().mkpath("slike"));
        QImage image(80, 80, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The picture must exist before it is chosen, since the test expects it to be loaded and
        // shown at once.
        QVERIFY(image.save(QDir::current().filePath("slike/sok.png")));
        editArticle(fx, f, "SOK");
        test::clickTab(f->pages(), Siarti::InternetPage);
        fx.prompter().files.enqueue(QDir::current().filePath("slike/sok.png"));
        test::clickButton(f->browseSmallButton());
        QCOMPARE(fx.prompter().shown.last().text, QString("Poišči sliko"));
        QVERIFY(!f->smallPicture()->pixmap().isNull());
        // The large one by a click on the picture itself.
        fx.prompter().files.enqueue(QDir::current().filePath("slike/sok.png"));
        QTest::mouseClick(f->largePicture(), Qt::LeftButton);
        QVERIFY(!f->largePicture()->pixmap().isNull());
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(stored(fx, "2000001", "slika_ar").toText().trimmed(), QString("slike/sok.png"));
        QCOMPARE(stored(fx, "2000001", "slika_arv").toText().trimmed(), QString("slike/sok.png"));
        // Another article shows its own (none).
        test::clickTool(fx, NavButton::First);
        // First leads to KLADIVO, the first by name, which has no picture. The one shown for SOK
        // must be cleared and not left standing.
        QVERIFY(f->smallPicture()->pixmap().isNull());
    }

    // Only the upper bound is set, to group 2, and the lower one stays open. Groups 1 and 2 are
    // listed, so KRUH and SOK appear, KLADIVO in group 3 does not, and the count is 2.
    void aWholesaleListWithOnlyTheUpperGroupBound()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        test::clickTab(f->pages(), Siarti::IzpisiPage);
        test::chooseByKeys(f->groupTo(), "2");
        QCOMPARE(f->groupTo()->currentText(), QString("2"));
        test::clickButton(f->wholesaleListButton());
        app::reports::ReportPreview* preview = onlyPreview(fx);
        // When no preview opens, the prompter's texts are printed with the failure, since a
        // message shown instead of the report would explain it.
        QVERIFY2(preview, qPrintable(fx.prompter().texts().join("|")));
        const QString page = preview->currentPageText();
        QVERIFY2(page.contains("VELEPRODAJNI CENIK"), qPrintable(page));
        QVERIFY(page.contains("KRUH"));
        QVERIFY(page.contains("SOK"));
        QVERIFY(!page.contains("KLADIVO"));
        QVERIFY(page.contains("Število artiklov: 2"));
    }

    void aRetailListOverAnArticleRange()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        test::clickTab(f->pages(), Siarti::IzpisiPage);
        // Both bounds are inclusive: SOK carries the lower code itself and KLADIVO the upper one,
        // and both must be listed, while KRUH at 1000001 falls below.
        test::typeAndTab(f->articleFrom()->textBox(), "2000001");
        test::typeAndTab(f->articleTo()->textBox(), "3000001");
        test::clickButton(f->retailListButton());
        app::reports::ReportPreview* preview = onlyPreview(fx);
        QVERIFY(preview);
        const QString page = preview->currentPageText();
        QVERIFY2(page.contains("MALOPRODAJNI CENIK"), qPrintable(page));
        QVERIFY(!page.contains("KRUH"));
        QVERIFY(page.contains("SOK"));
        QVERIFY(page.contains("KLADIVO"));
    }

    void cenikPrintsTheChosenNames()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        test::clickTab(f->pages(), Siarti::CenikPage);
        // The mover offers the article names in name order, so row 2, counted from 0, is SOK.
        QCOMPARE(f->mover()->source(), (QStringList{"KLADIVO", "KRUH", "SOK"}));
        test::clickButton(f->cenikButton());
        QVERIFY(!onlyPreview(fx)); // nothing chosen, nothing runs
        f->mover()->sourceList()->setCurrentRow(2);
        test::clickButton(f->mover()->addSelectedButton());
        QCOMPARE(f->mover()->selected(), QStringList{"SOK"});
        test::clickButton(f->cenikButton());
        app::reports::ReportPreview* preview = onlyPreview(fx);
        QVERIFY(preview);
        QVERIFY(preview->currentPageText().contains("SOK"));
        QVERIFY(!preview->currentPageText().contains("KRUH"));
    }

    void theMinimumStockIsPrintedAfterThePrinterChoice()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        // Shared ownership lets the test keep reading asked and path after the form has been given
        // the same object.
        auto outputs = std::make_shared<PdfOutputs>();
        outputs->path = QDir(fx.dir.path()).filePath("artimini.pdf");
        f->setReportOutputs(outputs);
        test::clickTab(f->pages(), Siarti::CenikPage);
        test::clickButton(f->mover()->addAllButton());
        test::clickButton(f->minimumButton());
        // Asked exactly once; otherwise the failure shows the prompter's texts, which may say why
        // nothing was printed.
        QVERIFY2(outputs->asked == 1, qPrintable(fx.prompter().texts().join("|")));
        // QFileInfo gives size 0 for a missing file too, so this covers both an absent and an
        // empty PDF. The path is set only in choosePrinter, so a filled file there means the
        // choice came before the printing.
        QVERIFY(QFileInfo(outputs->path).size() > 0);
    }

    // Two windows are nested here: the search opens from the lookup, and its add button opens
    // Siarti in a host window. Both runners must be set before the search button is clicked, as
    // each one runs inside the click that opens its window.
    void theArticleSearchsAddButtonOpensSiarti()
    {
        CodeListFixture fx;
        Siarti* f = openArticles(fx);
        test::clickTab(f->pages(), Siarti::IzpisiPage);
        bool hosted = false;
        f->articleFrom()->setSearchRunner([](app::SearchDialog& s) {
            s.show();
            test::activate(&s);
            QVERIFY(s.grid()->addButton()->isEnabled());
            test::clickButton(s.grid()->addButton());
        });
        f->articleFrom()->setFormHostRunner([&](app::FormHost& h) {
            h.show();
            test::activate(&h);
            // Recorded before Escape, because the hosted form may be gone once it has closed. The
            // Escape ends the inner window so that control returns to the search.
            hosted = qobject_cast<Siarti*>(h.form()) != nullptr;
            test::pressKey(h.form(), Qt::Key_Escape);
        });
        test::clickButton(f->articleFrom()->searchButton());
        QVERIFY(hosted);
    }
};

GK_FORM_TEST_MAIN(SiartiTest)
#include "Siarti_test.moc"
