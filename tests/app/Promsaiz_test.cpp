/*
 * Takes the open-items report dialog from filled-in fields to the finished page and checks which
 * lines, headings and page counts come out. Demo writes a partner, a user and five lines whose
 * texts serve as markers, then shows the dialog; pregled() clicks for a preview and returns its
 * first page, in which the tests look for those markers. Printing goes through scripted outputs
 * into a PDF whose pages are counted. Without a new preview the text is empty, so a check that a
 * marker is absent proves something only beside one that another is present.
 */
#include "DemoSession.h"
#include "ScriptedOutputs.h"
#include "app/codelists/ChoiceList.h"
#include "app/ledger/CodeChoice.h"
#include "app/openitems/Promsaiz.h"
#include "app/posting/PostingTools.h"
#include "app/report/ReportPreview.h"
#include "engine/Cursor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;
using engine::Value;

namespace {

// The demo company with open-item lines of its own, told apart by their text.
struct Demo : test::DemoSession {
    // Shared with the form, so a test can set the printer's answers before a click and read the
    // number of dialogs after it.
    std::shared_ptr<test::ScriptedOutputs> outputs = std::make_shared<test::ScriptedOutputs>();
    std::unique_ptr<app::Promsaiz> form;

    Demo()
    {
        auto ws = app::ledgerWorkspace(*window, "setup");
        engine::Cursor part(*ws, "SIFRANTI", "PART");
        // Starts from a blank row of the table's own definition and fills fields by name, so the
        // setup does not depend on the order of columns.
        QList<Value> p = engine::blankRow(part.def());
        p[part.def().fieldIndex("sif_pp")] = "TESTPP";
        p[part.def().fieldIndex("naz_pp")] = "TESTNI PARTNER";
        part.appendRow(p);
        engine::Cursor upor(*ws, "SIFRANTI", "UPOR");
        QList<Value> u = engine::blankRow(upor.def());
        u[upor.def().fieldIndex("sif_up")] = "XY";
        u[upor.def().fieldIndex("naz_up")] = "ANA XY";
        upor.appendRow(u);
        // The dated lines are 40 days overdue, yet far later than the bound of 1.1.2000 that one
        // test sets. "VEZNI 100 B" alone has no value date.
        const QDate past = QDate::currentDate().addDays(-40);
        line(*ws, "VEZNI 99", 99, past, "ADM");
        line(*ws, "VEZNI 100 A", 100, past, "ADM");
        line(*ws, "VEZNI 100 B", 100, {}, "ADM");
        line(*ws, "VEZNI 101", 101, past, "XY");
        line(*ws, "ZAPRTA 102", 102, past, "ADM", true);
        // Made after the rows are written, so that the user lists can offer XY.
        form = std::make_unique<app::Promsaiz>(*window);
        form->setReportOutputs(outputs);
        form->show();
    }

    // Static and given its workspace, so a test can add more lines later through a workspace of
    // its own.
    static void line(engine::Workspace& ws, const char* tekst, int vezni, QDate valuta, const char* user,
                     bool zaprta = false)
    {
        engine::Cursor lines(ws, "GK", "PROMSA");
        QList<Value> r = engine::blankRow(lines.def());
        // The number stored in zap_st keeps the two lines of document 100 apart: the dated one
        // gets 9000 + 200 = 9200, the undated one 9201. Two dated lines of the same document would
        // share a number.
        auto set = [&](const char* f, const Value& v) { r[lines.def().fieldIndex(f)] = v; };
        set("zap_st", Value::integer(9000 + vezni * 2 + (valuta.isValid() ? 0 : 1)));
        set("sif_nal", "T1");
        set("datum_nal", QDate::currentDate().addDays(-50));
        set("sif_kon", "1200");
        set("debet", engine::Decimal(10000, 2));
        set("tekst", tekst);
        set("sif_up", user);
        set("sif_pp", "TESTPP");
        set("veznidok", Value::integer(vezni));
        set("datum_val", valuta);
        set("zaprta", zaprta);
        lines.appendRow(r);
    }

    // The preview the last click opened, on its first page.
    app::reports::ReportPreview* preview() const
    {
        // subWindowList() lists windows in order of creation by default, so the last one is the
        // newest. The cast gives null if that window is not a preview.
        const auto subs = window->workspace()->subWindowList();
        return subs.isEmpty() ? nullptr : qobject_cast<app::reports::ReportPreview*>(subs.last()->widget());
    }

    QString pregled()
    {
        // The count before the click tells a new preview from an older one still open; without
        // this, a click that opened nothing would return the previous report's page.
        const qsizetype before = window->workspace()->subWindowList().size();
        test::clickButton(form->pregledButton());
        if (window->workspace()->subWindowList().size() == before)
            return {};
        return preview()->currentPageText();
    }
};

} // namespace

class PromsaizTest : public QObject {
    Q_OBJECT
private slots:
    // Both bounds are inclusive, and the neighbours 99 and 101 would show a range that is one too
    // wide at either end.
    void aLinkedDocumentRangeOf100To100GivesThatDocumentOnly()
    {
        Demo d;
        test::typeAndTab(d.form->vezniField(0), "100");
        test::typeAndTab(d.form->vezniField(1), "100");
        const QString page = d.pregled();
        QVERIFY(page.contains("VEZNI 100 A"));
        QVERIFY(page.contains("VEZNI 100 B"));
        QVERIFY(!page.contains("VEZNI 99"));
        QVERIFY(!page.contains("VEZNI 101"));
        QVERIFY(d.form->isVisible()); // the dialog stays open
    }

    void aLowerValueDateBoundLeavesOutLinesWithNoValueDate()
    {
        Demo d;
        test::typeAndTab(d.form->valutaField(0), "1.1.2000");
        const QString page = d.pregled();
        QVERIFY(page.contains("VEZNI 100 A"));
        QVERIFY(!page.contains("VEZNI 100 B"));
        // Without the bound both are there.
        d.form->valutaField(0)->selectAll();
        test::typeAndTab(d.form->valutaField(0), "");
        QVERIFY(d.pregled().contains("VEZNI 100 B"));
    }

    // Qt Test pairs this with the test through the _data suffix, so the two must be renamed
    // together. The values of each row follow the order of the columns.
    void everyChoiceRunsItsReportInTheChosenForm_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("linesShown");
        QTest::newRow("Promet od - do") << 0 << false << "PROMET SALDAKONTOV" << true;
        QTest::newRow("Kartice") << 1 << false << "KARTICE POSLOVNIH PARTNERJEV" << true;
        QTest::newRow("Kartice kumulativno") << 1 << true << "KARTICE POSLOVNIH PARTNERJEV" << false;
        QTest::newRow("Promet po partnerjih") << 2 << true << "PROMET PO POSLOVNIH PARTNERJIH" << false;
        QTest::newRow("Odprte postavke") << 3 << false << "ODPRTE POSTAVKE NA DAN" << true;
        QTest::newRow("Zaprte postavke") << 4 << false << "ZAPRTE POSTAVKE NA DAN" << false;
        QTest::newRow("Izpis opominov") << 5 << false << "OPOMIN" << true;
        QTest::newRow("Izpis IOP") << 6 << false << "IZPISEK ODPRTIH POSTAVK" << true;
        QTest::newRow("Starostna struktura") << 7 << true << "STAROSTNA STRUKTURA ODPRTIH POSTAVK" << false;
    }

    void everyChoiceRunsItsReportInTheChosenForm()
    {
        QFETCH(int, choice);
        QFETCH(bool, cumulative);
        QFETCH(QString, heading);
        QFETCH(bool, linesShown);
        Demo d;
        // The rows above number the choices 0 to 7. The count and the caption of button 6 catch a
        // report added or moved without the table being adapted.
        QCOMPARE(d.form->choiceCount(), 8);
        QCOMPARE(d.form->choiceButton(6)->text(), QString("Izpis IOP"));
        test::typeAndTab(d.form->partnerField(0), "TESTPP");
        test::typeAndTab(d.form->partnerField(1), "TESTPP");
        test::clickButton(d.form->choiceButton(choice));
        // The form is clicked for every row, so no case relies on the one the dialog starts with.
        test::clickButton(cumulative ? d.form->kumulativnoButton() : d.form->analiticnoButton());
        const QString page = d.pregled();
        QVERIFY2(page.contains(heading), qPrintable(page));
        // Open lines in the open-item reports, the closed one in its own; no other partner.
        QCOMPARE(page.contains("VEZNI 100 A") || page.contains("    100 "), linesShown);
        // The closed line belongs in the turnover journal, the detailed cards and the closed-items
        // report. For choice 1 the form decides: detailed shows it, cumulative does not.
        QCOMPARE(page.contains("ZAPRTA 102"), choice == 0 || (choice == 1 && !cumulative) || choice == 4);
    }

    void rightClickSwitchesTheUserListAndTheCodeIsHandedOver()
    {
        Demo d;
        app::CodeChoice* from = d.form->userBox(0);
        QCOMPARE(from->toolTip(), QString("Iskanje po šifri"));
        QCOMPARE(from->itemText(0), QString("ADM"));
        QTest::mouseClick(from->lineEdit(), Qt::RightButton);
        QCOMPARE(from->toolTip(), QString("Iskanje po nazivu"));
        QCOMPARE(from->statusTip(), QString("Iskanje po nazivu"));
        QCOMPARE(from->itemText(0), QString("ADMINISTRATOR")); // names in their order: ADMINISTRATOR, ANA XY
        // The first box now searches by name and the second still by code, yet both mean user XY.
        // Only document 101 is his; "VEZNI 100 A" belongs to ADM and must be left out.
        test::typeAndTab(from->lineEdit(), "ANA XY");
        test::typeAndTab(d.form->userBox(1)->lineEdit(), "XY");
        const QString page = d.pregled();
        QVERIFY(page.contains("VEZNI 101"));
        QVERIFY(!page.contains("VEZNI 100 A"));
        QTest::mouseClick(from->lineEdit(), Qt::RightButton);
        QCOMPARE(from->toolTip(), QString("Iskanje po šifri"));
        QCOMPARE(from->currentText(), QString("XY")); // the choice stays, shown by its code
    }

    void aDetailedJournalPrintsItsHeadingOnceThePreviewOnEveryPage()
    {
        Demo d;
        {
            auto ws = app::ledgerWorkspace(*d.window, "more");
            // One transaction for all 300 lines, committed before the block ends, so the preview
            // that follows finds them stored.
            ws->begin();
            for (int i = 0; i < 300; ++i)
                Demo::line(*ws, "DOLGA", 200 + i, {}, "ADM");
            ws->commit();
        }
        const QString page1 = d.pregled();
        QVERIFY(page1.contains("PROMET SALDAKONTOV"));
        d.preview()->nextPage();
        QVERIFY(d.preview()->currentPageText().contains("PROMET SALDAKONTOV"));
        d.preview()->lastPage();
        // The number of the last page serves as the preview's page count, to be compared with the
        // printout.
        const int previewPages = d.preview()->currentPage();
        QTemporaryDir out;
        d.outputs->acceptPrinter = true;
        // The answer and the target have to be set before the click on print, which uses both. The
        // temporary directory removes the PDFs at the end of the test.
        d.outputs->printTo = out.filePath("sadnev.pdf");
        test::clickButton(d.form->natisniButton());
        QCOMPARE(d.outputs->printerDialogs, 1);
        QVERIFY(d.form->isVisible());
        const int printed = test::pdfPages(d.outputs->printTo);
        // A heading printed once leaves more room for lines, so the printout must have fewer pages
        // than the preview. The check above zero rules out a PDF that was never written.
        QVERIFY2(printed > 0 && printed < previewPages, qPrintable(QString("%1 / %2").arg(printed).arg(previewPages)));
        // Cumulative: the heading on every page, so as many pages as the preview's form.
        test::clickButton(d.form->kumulativnoButton());
        // A second file name, so that the count below cannot come from the first printout.
        d.outputs->printTo = out.filePath("summary.pdf");
        test::clickButton(d.form->natisniButton());
        QCOMPARE(test::pdfPages(d.outputs->printTo), 1);
    }
};

GK_FORM_TEST_MAIN(PromsaizTest)
#include "Promsaiz_test.moc"
