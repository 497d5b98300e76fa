/*
 * Tests the way of a report from layout and query to the preview window, the printer, PDF, CSV and
 * Excel. `Books` sets up a temporary installation with as many accounts as a test asks for. The
 * tests then open a preview through `previewCodeList` or a `ReportRunner`, page it with keys and
 * compare the text. `ScriptedOutputs` stands in for the printer and file dialogs, so its paths and
 * its printer answer must be set before the action that asks for them. Faults in a layout are read
 * from the prompter, with no window expected.
 */
#include "ScriptedOutputs.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/report/CodeListReports.h"
#include "app/report/ExportProgress.h"
#include "app/report/ReportOutputs.h"
#include "app/report/ReportPreview.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "report/Catalog.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "schema/Files.h"
#include "schema/Views.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QPrinter>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QToolBar>
#include <QtTest>

using namespace gk;
using test::pdfPages;
using test::ScriptedOutputs;
using gk::test::ScriptedPrompter;

namespace {

// A new installation with the company's name and `accounts` accounts 1000, 1001, ...,
// opened as the start-up leaves it.
struct Books {
    // Declared first and so destroyed last, after the window and the workspace that use files in
    // it.
    QTemporaryDir dir;
    app::Session session;
    ScriptedPrompter prompter;
    std::unique_ptr<app::MainWindow> window;

    // With no accounts the books still hold the administrator created with the installation, which
    // the users' report needs.
    explicit Books(int accounts = 0)
    {
        session.podaPath = domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "skrivno"}, false, "1.0.0");
        session.startFolder = dir.path();
        session.commonFolder = QDir(dir.path()).filePath("common");
        session.ledgerFolder = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        session.searchPath = {session.startFolder, session.commonFolder};
        {
            // A workspace of its own, closed at the end of the block before the session's is made.
            // The name set here is what heads the first page of the account report.
            engine::Workspace ws;
            ws.attach(session.podaPath, "PODA");
            engine::Cursor poda(ws, "PODA", "PODA");
            poda.setValue("naz_po", "VZOREC D.O.O.");
        }
        session.workspace = std::make_unique<engine::Workspace>();
        session.workspace->attach(schema::databaseFile(session.ledgerFolder, schema::Database::Gk), "GK");
        session.workspace->attach(schema::databaseFile(session.commonFolder, schema::Database::Sifranti), "SIFRANTI");
        schema::createLedgerViews(session.workspace->connection());
        engine::Cursor kopl(*session.workspace, "SIFRANTI", "KOPL");
        // One transaction around the loop, since a test may ask for up to 1500 rows. It is
        // committed before the window is built.
        session.workspace->begin();
        for (int i = 0; i < accounts; ++i) {
            QList<engine::Value> row = engine::blankRow(kopl.def());
            row[kopl.def().fieldIndex("sif_kon")] = QString::number(1000 + i);
            row[kopl.def().fieldIndex("naz_kon")] = QString("KONTO %1").arg(1000 + i);
            kopl.appendRow(row);
        }
        session.workspace->commit();
        window = std::make_unique<app::MainWindow>(session, prompter);
    }
    // The first `count` codes, whatever number of accounts exists, so a test can choose 200 out of
    // 300.
    QStringList codes(int count) const
    {
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << QString::number(1000 + i);
        return keys;
    }
    // Returns the full path because error messages name it. The file is closed on return, so a
    // report can read it at once.
    QString write(const QString& folder, const QString& name, const QByteArray& text) const
    {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    // Counts all subwindows; the tests here open nothing but previews in the window.
    int previews() const { return static_cast<int>(window->workspace()->subWindowList().size()); }
};

// Counts the rows a preview pulls from its source.
struct Counting : report::RowSource {
    // Takes over the wrapped source and passes each call on to it, so a report can't tell the
    // difference.
    explicit Counting(std::unique_ptr<report::RowSource> s) : inner(std::move(s)) {}
    const QList<engine::FieldDef>& fields() const override { return inner->fields(); }
    // The call that finds no more rows isn't counted: reading three rows to the end takes four
    // calls and gives 3.
    bool next() override { return inner->next() ? (++pulled, true) : false; }
    const QList<engine::Value>& row() const override { return inner->row(); }
    report::SourcePosition position() const override { return inner->position(); }
    // The count isn't reset, so rows read a second time count again.
    void restart(const report::SourcePosition& from) override { inner->restart(from); }
    void pause() override { inner->pause(); }
    std::unique_ptr<report::RowSource> inner;
    int pulled = 0;
};

// Clicks the preview's toolbar button of this action.
void clickTool(QWidget* preview, const char* action)
{
    // The action is found by object name, and the click goes to its button as a user's would,
    // instead of triggering the action directly.
    auto* a = preview->findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY(a);
    QAbstractButton* button = nullptr;
    // Toolbars that don't hold the action give null, so the search goes on until one supplies a
    // button.
    for (QToolBar* bar : preview->findChildren<QToolBar*>())
        if (!button)
            button = qobject_cast<QAbstractButton*>(bar->widgetForAction(a));
    QVERIFY(button);
    test::clickButton(button);
}

} // namespace

class ReportPreviewTest : public QObject {
    Q_OBJECT
private slots:
    // Of accounts 1000 to 1299 the first 200 are chosen, so the last page must count 200 and must
    // not show 1200, the first one left out. Paging back must give the first page's text again
    // unchanged.
    void opensOnTheFirstPageAndPagesThrough()
    {
        Books b(300);
        auto* preview = app::reports::previewCodeList(*b.window, "kopl", "KOPL", "sif_kon", b.codes(200));
        QVERIFY(preview);
        QCOMPARE(b.previews(), 1);
        const QString first = preview->currentPageText();
        QVERIFY(first.startsWith("VZOREC D.O.O."));
        QVERIFY(first.contains("1000       KONTO 1000"));
        QVERIFY(!first.contains("KONTO 1199"));
        // No total yet: the label gains its "od" part once the last page has been reached.
        QCOMPARE(preview->findChild<QLabel*>("pageLabel")->text(), QString("Stran 1"));
        QVERIFY(!preview->findChild<QAction*>("previous")->isEnabled());

        test::pressKey(preview, Qt::Key_PageDown);
        QCOMPARE(preview->currentPage(), 2);
        QVERIFY(preview->currentPageText().contains("Stran 2"));
        test::pressKey(preview, Qt::Key_PageUp);
        QCOMPARE(preview->currentPageText(), first);

        test::pressKey(preview, Qt::Key_End, Qt::ControlModifier);
        const int last = preview->currentPage();
        QVERIFY(last > 2);
        // `arg` replaces both "%1" with the same number, so a last page 5 reads "Stran 5 od 5".
        QCOMPARE(preview->findChild<QLabel*>("pageLabel")->text(), QString("Stran %1 od %1").arg(last));
        QVERIFY(preview->currentPageText().contains("Število kontov: 200"));
        QVERIFY(!preview->currentPageText().contains("KONTO 1200"));
        QVERIFY(!preview->findChild<QAction*>("next")->isEnabled());
    }

    // Builds the preview by hand to put a counting source between query and report. With 1000
    // accounts, reading them all would go far over the limit.
    void theFirstPageNeedsOnlyItsOwnRows()
    {
        Books b(1000);
        const report::CodeListReport& kopl = *report::codeListReport("kopl");
        auto counting = std::make_unique<Counting>(std::make_unique<report::QuerySource>(
            b.session.workspace->connection(), report::codeListQuery(kopl, "sif_kon")));
        // Taken before the source is moved away. It stays valid because the preview owns the
        // report, which owns the source.
        Counting* counter = counting.get();
        // Must come before the move below, as the layout is checked against the source's fields.
        // The built-in folder is the only one searched.
        auto layout = report::loadLayout(report::findLayout({report::builtInLayoutFolder()}, "kopl"),
                                         counting->fields(), report::companyVariables(b.session.podaPath));
        auto paged = std::make_unique<report::PagedReport>(layout, std::move(counting), report::RunOptions{});
        app::reports::ReportPreview preview(std::move(paged), b.prompter, std::make_shared<ScriptedOutputs>());
        QCOMPARE(preview.currentPage(), 1);
        QVERIFY(counter->pulled > 0);
        // One row beyond the lines of page 1 is allowed, for a single row of reading ahead.
        QVERIFY(counter->pulled <= layout->bodyLines(1, report::Form::Detailed) + 1);
    }

    // An empty choice returns null quietly, with neither a window nor a message.
    void nothingIsChosenNothingHappens()
    {
        Books b(3);
        QVERIFY(!app::reports::previewCodeList(*b.window, "kopl", "KOPL", "sif_kon", {}));
        QCOMPARE(b.previews(), 0);
        QVERIFY(b.prompter.shown.isEmpty());
    }

    void theUsersReportShowsLevelsAndNoPasswords()
    {
        Books b;
        auto* preview = app::reports::previewCodeList(*b.window, "UPOR", "UPOR", "naz_up", {"ADMINISTRATOR"});
        QVERIFY(preview);
        const QString text = preview->currentPageText();
        // Runs of spaces are matched loosely, so the column widths may change without breaking the
        // test.
        QVERIFY(text.contains(QRegularExpression("ADM +ADMINISTRATOR +5 Administrator")));
        // An encoded Argon2 hash carries the algorithm's name, so this text would give away a
        // password column.
        QVERIFY(!text.contains("argon2"));
    }

    // Both folders offer a "kopl" layout, and the window title tells which one was used.
    void aLayoutInTheLedgerFolderComesBeforeTheProgramsOwn()
    {
        Books b(2);
        b.write(b.session.ledgerFolder, "kopl.layout",
                "report kopl\ntitle \"Moj kontni plan\"\ncolumns\n column sif_kon \"Konto\" width 10\nend\n");
        auto* preview = app::reports::previewCodeList(*b.window, "kopl", "KOPL", "sif_kon", b.codes(2));
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QString("Predogled: Moj kontni plan"));
    }

    void aMissingLayoutIsLocatedByTheUser()
    {
        Books b;
        // Saved under another file name, so a search for "neobstaja" can't find it although this
        // folder is on the search path. It has to come from the user's choice.
        const QString elsewhere = b.write(b.dir.path(), "dnevnik.layout",
                                          "report neobstaja\ncolumns\n column sif_nal \"Nalog\" width 10\nend\n");
        b.prompter.files.enqueue(elsewhere);
        app::reports::ReportRunner runner(*b.window, std::make_shared<ScriptedOutputs>());
        // A name the program ships no layout for, over the rows of the document report.
        auto* preview = runner.preview({"neobstaja", *report::catalogSource("nalog"), {}, report::Form::Detailed});
        QVERIFY(preview);
        QCOMPARE(b.prompter.kinds(), QStringList{"openFile"});
        QCOMPARE(b.prompter.shown[0].text, QString(" Poročilo"));
    }

    // With no path queued the user is asked once and counts as having cancelled; the preview is
    // then null and no window opens.
    void aCancelledLocateRunsNothing()
    {
        Books b;
        app::reports::ReportRunner runner(*b.window, std::make_shared<ScriptedOutputs>());
        QVERIFY(!runner.preview({"neobstaja", *report::catalogSource("nalog"), {}, report::Form::Detailed}));
        QCOMPARE(b.prompter.kinds(), QStringList{"openFile"});
        QCOMPARE(b.previews(), 0);
    }

    // "bogus" is the fourth line of the text, inside the columns block, and the message must give
    // that line with the full path.
    void aBrokenLayoutIsRefusedNamingFileAndLine()
    {
        Books b(2);
        const QString path = b.write(b.session.ledgerFolder, "kopl.layout",
                                     "report kopl\ncolumns\n  column sif_kon \"Konto\" width 10\n  bogus\nend\n");
        QVERIFY(!app::reports::previewCodeList(*b.window, "kopl", "KOPL", "sif_kon", b.codes(2)));
        QCOMPARE(b.previews(), 0);
        QCOMPARE(b.prompter.kinds(), QStringList{"message"});
        QCOMPARE(b.prompter.shown[0].title, QString("Napaka"));
        QCOMPARE(b.prompter.shown[0].icon, app::Icon::Stop);
        QCOMPARE(b.prompter.shown[0].text,
                 QString("Poročilo %1, vrstica 4: med stolpci je dovoljen le »column« ali »end«").arg(path));
    }

    // The layout itself reads without error; the fault appears on computing a row. For account
    // 1000 the trimmed code is 4 long, so the divisor is 4 - 4 = 0. The first page must therefore
    // be built before a window is opened.
    void aFaultOnTheFirstPageOpensNoWindow()
    {
        Books b(2);
        const QString path = b.write(b.session.ledgerFolder, "kopl.layout",
                                     "report kopl\ncolumns\n  column sif_kon \"Konto\" width 10\n"
                                     "  column r \"R\" width 5: 1 / (len(trim(sif_kon)) - 4)\nend\n");
        QVERIFY(!app::reports::previewCodeList(*b.window, "kopl", "KOPL", "sif_kon", b.codes(2)));
        QCOMPARE(b.previews(), 0);
        QCOMPARE(b.prompter.texts(), QStringList{QString("Poročilo %1, vrstica 4: deljenje z nič").arg(path)});
    }

    void printingWaitsForThePrinterChoice()
    {
        Books b(150);
        auto outputs = std::make_shared<ScriptedOutputs>();
        outputs->printTo = QDir(b.dir.path()).filePath("natis.pdf");
        app::reports::ReportRunner runner(*b.window, outputs);
        app::reports::ReportRequest request{"kopl", report::codeListQuery(*report::codeListReport("kopl"), "sif_kon"),
                                            {}, report::Form::Detailed};
        // The printer choice isn't accepted yet: the dialog is counted once, nothing is printed
        // and `print` returns false.
        QVERIFY(!runner.print(request));
        QCOMPARE(outputs->printerDialogs, 1);
        QVERIFY(!QFile::exists(outputs->printTo));

        outputs->acceptPrinter = true;
        QVERIFY(runner.print(request));
        auto* preview = runner.preview(request);
        // Ctrl+End leaves the preview on its last page, whose number must match the pages in the
        // printed PDF.
        test::pressKey(preview, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pdfPages(outputs->printTo), preview->currentPage());
    }

    // The preview stays on page 1 throughout, yet both files must hold as many pages as the whole
    // report.
    void thePreviewPrintsAndExportsEveryPage()
    {
        Books b(150);
        auto outputs = std::make_shared<ScriptedOutputs>();
        outputs->printTo = QDir(b.dir.path()).filePath("natis.pdf");
        outputs->pdfPath = QDir(b.dir.path()).filePath("izvoz.pdf");
        app::reports::ReportRunner runner(*b.window, outputs);
        auto* preview = runner.preview(
            {"kopl", report::codeListQuery(*report::codeListReport("kopl"), "sif_kon"), {}, report::Form::Detailed});
        QVERIFY(preview);
        outputs->acceptPrinter = true;
        test::pressKey(preview, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(QFile::exists(outputs->printTo));
        clickTool(preview, "pdf"); // "Shrani v PDF" has no key
        QVERIFY(QFile::exists(outputs->pdfPath));
        // Offered as the report's name in the user's documents, and told where it went.
        QCOMPARE(QFileInfo(outputs->suggested).fileName(), QString("kopl.pdf"));
        QCOMPARE(QFileInfo(outputs->suggested).absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QCOMPARE(b.prompter.shown.last().text, "Poročilo je shranjeno v datoteko\n" + outputs->pdfPath);
        // Printing and exporting have run through the report without moving the page on view.
        QCOMPARE(preview->currentPage(), 1);
        test::pressKey(preview, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pdfPages(outputs->printTo), preview->currentPage());
        QCOMPARE(pdfPages(outputs->pdfPath), preview->currentPage());
    }

    // Exports the same preview twice, first to CSV and then to Excel, with the target path set
    // before each click because the export asks for it then.
    void thePreviewExportsItsRowsToCsvAndExcel()
    {
        Books b(150);
        auto outputs = std::make_shared<ScriptedOutputs>();
        app::reports::ReportRunner runner(*b.window, outputs);
        auto* preview = runner.preview(
            {"kopl", report::codeListQuery(*report::codeListReport("kopl"), "sif_kon"), {}, report::Form::Detailed});
        QVERIFY(preview);
        outputs->exportPath = QDir(b.dir.path()).filePath("konti.csv");
        clickTool(preview, "csv");
        QFile csv(outputs->exportPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // The text starts with a byte order mark. The column "Vrsta" is empty for accounts and
        // reads "Skupaj" for the total.
        QCOMPARE(lines.value(0), QString("\uFEFFVrsta;Konto;Naziv konta;Sint.;SK;SM;IR;PR;IREU;PREU;BU;BS"));
        QCOMPARE(lines.value(1), QString(";1000;KONTO 1000;;;;;;;;;"));
        QCOMPARE(lines.value(150), QString(";1149;KONTO 1149;;;;;;;;;"));
        QCOMPARE(lines.value(151), QString("Skupaj;Število kontov: 150;;;;;;;;;;"));
        QCOMPARE(b.prompter.shown.last().text, "Poročilo je shranjeno v datoteko\n" + outputs->exportPath);
        outputs->exportPath = QDir(b.dir.path()).filePath("konti.xlsx");
        clickTool(preview, "xlsx");
        QFile xlsx(outputs->exportPath);
        QVERIFY(xlsx.open(QIODevice::ReadOnly));
        // An .xlsx workbook is a ZIP archive, and those begin with "PK".
        QVERIFY(xlsx.read(2) == "PK");
        QCOMPARE(outputs->exportDialogs.size(), 2);
        QVERIFY(outputs->exportDialogs[0].startsWith("Izvozi v CSV|"));
        // Each dialog is recorded as title, suggested path and file filter, joined by "|".
        QVERIFY(outputs->exportDialogs[0].endsWith("/kopl.csv|Datoteke CSV (*.csv)"));
        QVERIFY(outputs->exportDialogs[1].startsWith("Izvozi v Excel|"));
        QVERIFY(outputs->exportDialogs[1].endsWith("/kopl.xlsx|Delovni zvezki Excel (*.xlsx)"));
        // The preview still pages after the export has read the rows through.
        test::pressKey(preview, Qt::Key_PageDown);
        QCOMPARE(preview->currentPage(), 2);
        QVERIFY(preview->currentPageText().contains("KONTO 1"));
    }

    // The count is first reported at 512 rows, so 1500 accounts leave plenty unread when "Prekini"
    // is clicked. After that there must be no further report, no file and no message.
    void stoppingAnExportLeavesNoFile()
    {
        Books b(1500);
        auto outputs = std::make_shared<ScriptedOutputs>();
        app::reports::ReportRunner runner(*b.window, outputs);
        auto* preview = runner.preview(
            {"kopl", report::codeListQuery(*report::codeListReport("kopl"), "sif_kon"), {}, report::Form::Detailed});
        QVERIFY(preview);
        outputs->exportPath = QDir(b.dir.path()).filePath("konti.csv");
        QStringList seen;
        // The observer is set on the class, not on one window, and it refers to locals of this
        // test. It is cleared right after the export, with no check in between that could leave
        // the slot early.
        app::reports::ExportProgress::setObserver([&](app::reports::ExportProgress& w) {
            seen << w.findChild<QLabel*>("rows")->text();
            // The caption is compared too, so the button is clicked only while it still offers to
            // stop.
            if (auto* stop = w.findChild<QPushButton*>("stop"); stop && stop->text() == "&Prekini")
                test::clickButton(stop);
        });
        const int messages = static_cast<int>(b.prompter.shown.size());
        clickTool(preview, "csv");
        app::reports::ExportProgress::setObserver({});
        QCOMPARE(seen, QStringList({"Izvoženih vrstic: 512"}));
        QVERIFY(!QFile::exists(outputs->exportPath));
        QCOMPARE(static_cast<int>(b.prompter.shown.size()), messages);
        // The progress window may be gone already or merely hidden; both count as closed.
        QVERIFY(b.window->findChildren<app::reports::ExportProgress*>().isEmpty() ||
                !b.window->findChild<app::reports::ExportProgress*>()->isVisible());
    }

    // Page 5 is reached directly from page 1. The report has no page 999, so that number leaves
    // the preview on page 5.
    void aPageIsReachedByItsNumber()
    {
        Books b(400);
        auto* preview = app::reports::previewCodeList(*b.window, "kopl", "KOPL", "sif_kon", b.codes(400));
        QVERIFY(preview);
        auto* number = preview->findChild<QLineEdit*>("pageNumber");
        QVERIFY(number);
        test::clickInto(number);
        test::typeText(number, "5");
        test::pressEnter(number);
        QCOMPARE(preview->currentPage(), 5);
        QVERIFY(preview->currentPageText().contains("Stran 5"));
        test::clickInto(number);
        test::typeText(number, "999");
        test::pressEnter(number);
        QCOMPARE(preview->currentPage(), 5);
    }

    // One step is 0.25: one up gives 1.25, and two down from there pass 1.0 and end at 0.75.
    void zoomChangesTheSheetsSize()
    {
        Books b(2);
        auto* preview = app::reports::previewCodeList(*b.window, "kopl", "KOPL", "sif_kon", b.codes(2));
        QVERIFY(preview);
        QCOMPARE(preview->zoom(), 1.0);
        test::pressKey(preview, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(preview->zoom(), 1.25);
        test::pressKey(preview, Qt::Key_Minus, Qt::ControlModifier);
        test::pressKey(preview, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(preview->zoom(), 0.75);
    }
};

GK_FORM_TEST_MAIN(ReportPreviewTest)
#include "ReportPreview_test.moc"
