/*
 * Tests the report layout editor by typing into it and reading its list of faults, the file on
 * disk and the preview it opens. `Books` builds a temporary installation with a layout file, and
 * `open` scripts the file choice that the designer asks for. The helpers then send keys and
 * clicks, after which the tests compare the editor with `stored`, which rereads the file, to tell
 * typed text from saved text. Answers must be queued in the prompter before the click that asks
 * for them.
 */
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/report/ReportDesigner.h"
#include "app/report/ReportPreview.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "schema/Files.h"
#include "schema/Views.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using namespace gk;
using gk::test::ScriptedPrompter;

namespace {

const QByteArray Stm = "report stm\n"
                       "header\n"
                       "  line: naz_po\n"
                       "end\n"
                       "columns\n"
                       "  column sif_sm \"Šifra\" width 6\n"
                       "  column naz_sm \"Naziv\" width 10\n"
                       "end\n";

// A new installation with two cost centres and a layout of their report in the ledger folder.
struct Books {
    // Members are destroyed in reverse order, so the window goes before the prompter and session
    // it was given, and the folder is removed last, after the workspace has let go of its files.
    QTemporaryDir dir;
    app::Session session;
    ScriptedPrompter prompter;
    std::unique_ptr<app::MainWindow> window;
    QString layout;

    Books()
    {
        session.podaPath = domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "skrivno"}, false, "1.0.0");
        session.commonFolder = QDir(dir.path()).filePath("common");
        session.ledgerFolder = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        session.searchPath = {dir.path(), session.commonFolder};
        session.workspace = std::make_unique<engine::Workspace>();
        // Both databases are attached under the names the cursors use before the views are created
        // on the connection.
        session.workspace->attach(schema::databaseFile(session.ledgerFolder, schema::Database::Gk), "GK");
        session.workspace->attach(schema::databaseFile(session.commonFolder, schema::Database::Sifranti), "SIFRANTI");
        schema::createLedgerViews(session.workspace->connection());
        engine::Cursor stm(*session.workspace, "SIFRANTI", "STM");
        for (const char* code : {"UPR", "PROD"}) {
            // Starting from a blank row gives each column a value; only the code and name, the
            // first two, are set here.
            QList<engine::Value> row = engine::blankRow(stm.def());
            row[0] = code;
            row[1] = QString("MESTO ") + code;
            stm.appendRow(row);
        }
        window = std::make_unique<app::MainWindow>(session, prompter);
        layout = QDir(session.ledgerFolder).filePath("stm.layout");
        // The local QFile closes when the constructor ends, which puts the text on disk before
        // `open` can be called.
        QFile f(layout);
        f.open(QIODevice::WriteOnly);
        f.write(Stm);
    }
    // Queues the layout's path first, since the designer asks for its file while opening.
    app::reports::ReportDesigner* open()
    {
        prompter.files.enqueue(layout);
        return app::reports::openReportDesigner(*window);
    }
    QByteArray stored() const
    {
        QFile f(layout);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};


// Types the text at the cursor as the keyboard does, Return for each line's end.
void typeLines(QWidget* editor, const QString& text)
{
    // Line ends become Return and ASCII goes as plain key clicks. Other characters, such as the
    // "Š" in "Šifra", travel as the text of a key event, because `keyClick` with a char covers
    // ASCII alone.
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(editor, Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClick(editor, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Lets work queued by the keys run before the caller looks at the faults.
    QCoreApplication::processEvents();
}

// Types at the end of the layout's text.
void typeAtEnd(app::reports::ReportDesigner* designer, const QString& text)
{
    QPlainTextEdit* editor = designer->editor();
    test::clickInto(editor);
    // Comes after the click, which itself moves the cursor to the place clicked.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    typeLines(editor, text);
}

// Types at the start of the layout's text.
void typeAtStart(app::reports::ReportDesigner* designer, const QString& text)
{
    QPlainTextEdit* editor = designer->editor();
    test::clickInto(editor);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    typeLines(editor, text);
}

// Replaces the whole text by typing: all selected, then the new text typed over it.
void retype(app::reports::ReportDesigner* designer, const QString& text)
{
    QPlainTextEdit* editor = designer->editor();
    test::clickInto(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    typeLines(editor, text);
}

void clickNamed(app::reports::ReportDesigner* designer, const char* button)
{
    // Buttons are found by object name. If one isn't found, QVERIFY leaves this helper but not the
    // calling test.
    auto* b = designer->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY(b);
    test::clickButton(b);
}

// The preview "Predogled" opened in the main window, if any.
app::reports::ReportPreview* shownPreview(app::MainWindow& window)
{
    // The designer is a subwindow too, so the cast picks out the preview.
    for (QMdiSubWindow* sub : window.workspace()->subWindowList())
        if (auto* p = qobject_cast<app::reports::ReportPreview*>(sub->widget()))
            return p;
    return nullptr;
}

} // namespace

class ReportDesignerTest : public QObject {
    Q_OBJECT
private slots:
    void opensTheFileTheUserPicks()
    {
        Books b;
        auto* designer = b.open();
        QVERIFY(designer);
        QCOMPARE(b.prompter.kinds(), QStringList{"openFile"});
        QCOMPARE(b.prompter.shown[0].text, QString(" Poročilo"));
        QCOMPARE(designer->editor()->toPlainText().toUtf8(), Stm);
        QCOMPARE(b.window->workspace()->subWindowList().size(), 1);
        QVERIFY(designer->issues().isEmpty());
        QCOMPARE(designer->findChild<QLabel*>("status")->text(), QString("Poročilo je brez napak."));
    }

    // No path is queued here, which the scripted prompter treats as a cancelled choice.
    void aCancelledChoiceOpensNothing()
    {
        Books b;
        QVERIFY(!app::reports::openReportDesigner(*b.window));
        QCOMPARE(b.window->workspace()->subWindowList().size(), 0);
    }

    void faultsAreListedWithTheirLinesAsTheTextChanges()
    {
        Books b;
        auto* designer = b.open();
        typeAtEnd(designer, "summary\n  line: str(count(1))\n  totals: naz\n");
        QCOMPARE(designer->issueTexts(), (QStringList{"Vrstica 9: blok ni zaključen z »end«"}));
        typeLines(designer->editor(), "end\n");
        QCOMPARE(designer->issueTexts(),
                 (QStringList{"Vrstica 10: napačno število argumentov funkcije count",
                              "Vrstica 11: neznano ime »naz«"}));
        // A click on a fault takes the cursor to its line.
        auto* issues = designer->findChild<QListWidget*>("issues");
        // Item 1 is the second fault. The click goes to the viewport because that is where an item
        // view receives the mouse.
        QTest::mouseClick(issues->viewport(), Qt::LeftButton, {}, issues->visualItemRect(issues->item(1)).center());
        QCOMPARE(designer->editor()->textCursor().blockNumber(), 10);

        retype(designer, QString::fromUtf8(Stm));
        QCOMPARE(designer->editor()->toPlainText().toUtf8(), Stm);
        QVERIFY(designer->issueTexts().isEmpty());
    }

    // A text without faults is saved with no question: the file choice at opening stays the sole
    // prompt.
    void savingWritesTheText()
    {
        Books b;
        auto* designer = b.open();
        typeAtEnd(designer, "title \"Mesta\"\n");
        QVERIFY(designer->isModified());
        clickNamed(designer, "save");
        QCOMPARE(b.stored(), Stm + "title \"Mesta\"\n");
        QVERIFY(!designer->isModified());
        QVERIFY(b.prompter.kinds() == QStringList{"openFile"});
    }

    void closingWithUnsavedChangesAsks()
    {
        Books b;
        auto* designer = b.open();
        typeAtStart(designer, "# opomba\n");
        // The "yes" to saving the changes; the text must then be on disk and the designer gone.
        b.prompter.answers.enqueue(true);
        clickNamed(designer, "close");
        QVERIFY(!designer->isVisible());
        QCOMPARE(b.prompter.shown.last().text, QString("Shranim spremembe poročila?"));
        QCOMPARE(b.stored(), "# opomba\n" + Stm);
    }

    // The first save has no answer queued, counts as refused and leaves the file alone. The second
    // is agreed to and writes the faulty text, after which the designer no longer counts as
    // modified.
    void aLayoutWithFaultsIsSavedOnlyWhenTheUserAgrees()
    {
        Books b;
        auto* designer = b.open();
        retype(designer, "report stm\nbogus\n");
        clickNamed(designer, "save");
        QCOMPARE(b.stored(), Stm);
        QCOMPARE(b.prompter.shown.last().kind, QString("ask"));
        QVERIFY(!b.prompter.shown.last().defaultYes);
        b.prompter.answers.enqueue(true);
        clickNamed(designer, "save");
        QCOMPARE(b.stored(), QByteArray("report stm\nbogus\n"));
        QVERIFY(!designer->isModified());
    }

    void previewsTheTextAsItStandsOverTheCurrentData()
    {
        Books b;
        auto* designer = b.open();
        // Changed in the editor only. The preview must show the new header while the file keeps
        // the old one.
        retype(designer, QString::fromUtf8(Stm).replace("line: naz_po", "line: 'NEShranjeno'"));
        clickNamed(designer, "preview");
        app::reports::ReportPreview* preview = shownPreview(*b.window);
        QVERIFY(preview);
        const QString text = preview->currentPageText();
        QVERIFY(text.startsWith("NEShranjeno\n"));
        // The code column is 6 wide with one space after it: "PROD" is followed by three spaces
        // and "UPR" by four.
        QVERIFY(text.contains("PROD   MESTO PROD"));
        QVERIFY(text.contains("UPR    MESTO UPR"));
        QCOMPARE(b.stored(), Stm);
    }

    void aBrokenTextIsNotPreviewed()
    {
        Books b;
        auto* designer = b.open();
        retype(designer, "report stm\ncolumns\n column naz \"Naziv\" width 10\nend\n");
        clickNamed(designer, "preview");
        QVERIFY(!shownPreview(*b.window));
        QCOMPARE(b.prompter.shown.last().text, QString("Poročilo %1, vrstica 3: neznano ime »naz«").arg(b.layout));
    }

    // This layout has no "report" line, and the message calls it by its file name, "posebno". With
    // no known fields the name `karkoli` can't be judged, so it isn't listed as a fault, but a
    // preview is refused.
    void aReportWithoutKnownDataIsCheckedForStructureOnly()
    {
        Books b;
        QFile f(QDir(b.session.ledgerFolder).filePath("posebno.layout"));
        f.open(QIODevice::WriteOnly);
        f.write("columns\n column karkoli \"X\" width 5\nend\n");
        // Closed by hand, as `f` is still in scope when the designer reads the file.
        f.close();
        b.prompter.files.enqueue(f.fileName());
        auto* designer = app::reports::openReportDesigner(*b.window);
        QVERIFY(designer->issues().isEmpty());
        QVERIFY(designer->findChild<QLabel*>("status")->text().contains("imen polj ni mogoče preveriti"));
        clickNamed(designer, "preview");
        QVERIFY(!shownPreview(*b.window));
        QCOMPARE(b.prompter.shown.last().text, QString("Za poročilo posebno ni znanih podatkov za predogled."));
    }
};

GK_FORM_TEST_MAIN(ReportDesignerTest)
#include "ReportDesigner_test.moc"
