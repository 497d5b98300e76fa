/*
 * Types lines into the command window and checks what comes of them: the echo and results in the
 * output, the history behind the arrow keys, the boxes for errors and the rows changed in the
 * tables. Tests that need a database build a Console, which creates and starts a demo installation
 * in a temporary folder. The history and layout tests make do with a bare CommandPrompt, and the
 * splitting of a line into statements is tested by calling the interpreter directly.
 */
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/shell/CommandInterpreter.h"
#include "app/shell/CommandPrompt.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/shell/Startup.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;
using gk::test::ScriptedPrompter;

namespace {

// A started demo installation and a command window over its default workspace, whose
// DO FORM opens forms of the registry in the main window.
struct Console {
    // The order of the members matters, as they are destroyed from the last to the first: the
    // prompt goes before the window and the registry its handler uses, and the folder is removed
    // last, after the session that works in it.
    QTemporaryDir dir;
    app::Session session;
    ScriptedPrompter prompter;
    app::FormRegistry forms;
    std::unique_ptr<app::MainWindow> window;
    std::unique_ptr<app::CommandPrompt> prompt;

    Console()
    {
        session.startFolder = dir.path();
        session.programVersion = "1.0.0";
        // The installation has to be there before Startup runs over the session, and the window is
        // made only once the session has started.
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        // A test macro here would only leave the constructor, and the test would go on with a null
        // window and prompt; qFatal ends the program instead.
        if (!app::Startup(session, prompter, {}).run())
            qFatal("the installation did not start");
        session.sto_up = 5;
        window = std::make_unique<app::MainWindow>(session, prompter);
        // A plain widget stands for the form; its object name is how doFormOpensARegisteredForm
        // recognises it.
        forms.add("SIKOPL", [](app::MainWindow&) {
            auto* w = new QWidget;
            w->setObjectName("SIKOPL");
            return w;
        });
        // The handler returns false for a name that is not registered, which the prompt reports as
        // "Forma NIKOLI ne obstaja."
        prompt = std::make_unique<app::CommandPrompt>(session, prompter, [this](const QString& name) {
            if (!forms.contains(name))
                return false;
            forms.open(name, *window);
            return true;
        });
    }
    // Closes the opened forms while the window, the registry and the session still exist; the
    // members are destroyed only after this body.
    ~Console() { window->workspace()->closeAllSubWindows(); }

    void type(const QString& line)
    {
        test::typeText(prompt->input(), line);
        QTest::keyClick(prompt->input(), Qt::Key_Return);
    }
    QStringList output() const { return prompt->output()->toPlainText().split(u'\n'); }
    // Reads the row a fresh cursor opens on, without a seek. UPOR holds a single user here, so
    // that row is the one the commands change. UPOR is looked up in SIFRANTI and any other table
    // in GK.
    QString text(const char* table, const char* field)
    {
        engine::Cursor c(*session.workspace, table == QLatin1String("UPOR") ? "SIFRANTI" : "GK", table);
        return c.text(field).trimmed();
    }
};

} // namespace

class CommandPromptTest : public QObject {
    Q_OBJECT
private slots:
    // What counts is how the line begins, in any case and without a word boundary: "Quitting" and
    // "exit;" are caught, while quit inside a SELECT is not.
    void quitAndExitAreNotRun_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("runs");
        QTest::newRow("quit in lower case") << "quit" << false;
        QTest::newRow("EXIT with further words") << "EXIT something else" << false;
        QTest::newRow("Quitting") << "Quitting" << false;
        QTest::newRow("exit;") << "exit;" << false;
        QTest::newRow("quit later in the line") << "SELECT 'quit'" << true;
    }
    void quitAndExitAreNotRun()
    {
        QFETCH(QString, line);
        QFETCH(bool, runs);
        Console c;
        c.type(line);
        QCOMPARE(c.prompt->output()->toPlainText().isEmpty(), !runs);
        // A line that is not run stays in the input, prints nothing and does not enter the
        // history; a line that runs clears the input.
        QCOMPARE(c.prompt->input()->text(), runs ? QString() : line);
        QCOMPARE(c.prompt->history().entries(), runs ? QStringList{line} : QStringList());
        QVERIFY(c.prompter.shown.isEmpty());
    }

    void history_data()
    {
        // Each step adds a line ("+line") or presses an arrow ("up", "down"); `lines` is what
        // the input line holds after each arrow, starting from "typed".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty history leaves the line")
            << QStringList{"up", "down"} << QStringList{"typed", "typed"} << QStringList();
        // A line is dropped only when it equals the newest entry, so A, A, B, B is kept as A, B.
        // The third up has nothing older to go to and stays on A.
        QTest::newRow("a repeated line is kept once")
            << QStringList{"+A", "+A", "+B", "+B", "up", "up", "up"} << QStringList{"B", "A", "A"}
            << QStringList{"A", "B"};
        // Three times up goes C, B, A; two times down goes B, C; the third down stays on C and
        // does not bring back "typed".
        QTest::newRow("down stops at the newest")
            << QStringList{"+A", "+B", "+C", "up", "up", "up", "down", "down", "down"}
            << QStringList{"C", "B", "A", "B", "C", "C"} << QStringList{"A", "B", "C"};
        // Right after B is entered, down has nowhere to go and leaves "typed". Up then gives B and
        // A. Entering A again is kept, since the newest entry is B, and it puts the position past
        // the end, so the next up gives the new A.
        QTest::newRow("after an entry the position is past the newest")
            << QStringList{"+A", "+B", "down", "up", "up", "+A", "up"} << QStringList{"typed", "B", "A", "A"}
            << QStringList{"A", "B", "A"};
    }
    void history()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, entries);
        app::Session session;
        ScriptedPrompter prompter;
        // The handler accepts any name, so each DO FORM line succeeds without a registry or a
        // window.
        app::CommandPrompt prompt(session, prompter, [](const QString&) { return true; });
        QStringList seen;
        test::typeText(prompt.input(), "typed");
        for (const QString& step : steps) {
            if (step.startsWith(u'+')) {
                // DO FORM runs without a database, so the lines are real commands.
                test::typeText(prompt.input(), "DO FORM " + step.mid(1));
                QTest::keyClick(prompt.input(), Qt::Key_Return);
                QCOMPARE(prompt.input()->text(), QString());
                // Entering a line clears the input, so the marker is typed again; an arrow that
                // leaves the line alone then shows as "typed".
                test::typeText(prompt.input(), "typed");
                continue;
            }
            QTest::keyClick(prompt.input(), step == "up" ? Qt::Key_Up : Qt::Key_Down);
            // text() returns a copy, so taking off the prefix here does not touch the input line.
            seen << prompt.input()->text().remove("DO FORM ");
        }
        QCOMPARE(seen, lines);
        QStringList stored = prompt.history().entries();
        stored.replaceInStrings("DO FORM ", "");
        QCOMPARE(stored, entries);
    }

    void aFailingLineShowsTheErrorAndTheWindowGoesOn()
    {
        Console c;
        c.type("SELEKT * FROM UPOR");
        QCOMPARE(c.prompter.shown.size(), 1);
        QCOMPARE(c.prompter.shown[0].kind, QString("message"));
        QCOMPARE(c.prompter.shown[0].title, QString("Napaka v ukazni vrstici"));
        QCOMPARE(c.prompter.shown[0].icon, app::Icon::Exclamation);
        QVERIFY2(c.prompter.shown[0].text.contains("syntax error"), qPrintable(c.prompter.shown[0].text));
        QCOMPARE(c.prompt->input()->text(), QString());
        c.type("SELECT 6 * 7 AS odgovor");
        QCOMPARE(c.prompter.shown.size(), 1);
        QVERIFY(c.output().contains("42"));
        // The failing line is kept in the history too, so it can be fetched and corrected: the
        // first up gives the SELECT, the second the mistyped line.
        QCOMPARE(c.prompt->history().entries(), (QStringList{"SELEKT * FROM UPOR", "SELECT 6 * 7 AS odgovor"}));
        QTest::keyClick(c.prompt->input(), Qt::Key_Up);
        QTest::keyClick(c.prompt->input(), Qt::Key_Up);
        QCOMPARE(c.prompt->input()->text(), QString("SELEKT * FROM UPOR"));
    }

    void aQueryPrintsItsRowsUnderTheHeaders()
    {
        Console c;
        c.type("SELECT sif_up, naz_up, sto_up FROM SIFRANTI.UPOR");
        const QStringList out = c.output();
        QCOMPARE(out.at(0), QString("SELECT sif_up, naz_up, sto_up FROM SIFRANTI.UPOR"));
        QCOMPARE(out.at(1), QString("sif_up | naz_up        | sto_up"));
        // Each column is as wide as its longest text: ADMINISTRATOR makes naz_up 13 wide, and with
        // a blank on either side its rule has 15 dashes. The last value is not padded.
        QCOMPARE(out.at(2), QString("-------+---------------+-------"));
        QCOMPARE(out.at(3), QString("ADM    | ADMINISTRATOR | 5"));
        QCOMPARE(out.at(4), QString("Število vrstic: 1"));
    }

    void theLedgerIsNamedByItsAlias()
    {
        Console c;
        // The count is taken through the engine, so the test does not depend on how many lines the
        // demo ledger holds.
        engine::Cursor lines(*c.session.workspace, "GK", "PROMGK");
        c.type("SELECT count(*) AS n FROM GK.PROMGK");
        QVERIFY(c.prompter.shown.isEmpty());
        QCOMPARE(c.output().at(3), QString::number(lines.count()));
    }

    void printingStopsAtTheCap()
    {
        Console c;
        // Counts from 1 to 1003 without needing a table: the row 1002 still passes x < 1003 and
        // adds the last one.
        c.type("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1003) SELECT x FROM n");
        const QStringList out = c.output();
        // One echoed line, two for header and rule, the printed rows, and one closing line.
        QCOMPARE(out.size(), 1 + 2 + app::CommandInterpreter::PrintedRows + 1);
        // Row k stands at index 2 + k, so this is the last row printed. Its value 1000 is the cap,
        // which leaves 1003 - 1000 = 3 rows for the closing line.
        QCOMPARE(out.at(2 + app::CommandInterpreter::PrintedRows), QString("1000"));
        QCOMPARE(out.last(), QString("… in še 3 vrstice, skupaj 1003"));
    }

    // The report gives the number of rows changed, and name is what the table must hold
    // afterwards. WHERE 0 matches nothing, so it reports 0 and the name stays. In 'A;B' the
    // semicolon belongs to the text and must not split the statement.
    void otherStatementsReportTheRowsTheyChanged_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("name");
        QTest::newRow("update")
            << "UPDATE SIFRANTI.UPOR SET naz_up = 'NOVO IME' WHERE sif_up LIKE 'ADM%'"
            << "Število spremenjenih vrstic: 1" << "NOVO IME";
        QTest::newRow("update of nothing")
            << "UPDATE SIFRANTI.UPOR SET naz_up = 'NOVO IME' WHERE 0" << "Število spremenjenih vrstic: 0"
            << "ADMINISTRATOR";
        QTest::newRow("a semicolon inside text")
            << "UPDATE SIFRANTI.UPOR SET naz_up = 'A;B'" << "Število spremenjenih vrstic: 1" << "A;B";
    }
    void otherStatementsReportTheRowsTheyChanged()
    {
        QFETCH(QString, line);
        QFETCH(QString, report);
        QFETCH(QString, name);
        Console c;
        c.type(line);
        QVERIFY(c.prompter.shown.isEmpty());
        QCOMPARE(c.output(), (QStringList{line, report}));
        QCOMPARE(c.text("UPOR", "naz_up"), name);
    }

    // The refusal must not depend on case, a leading comment or the place in the line. In the
    // second statement case the UPDATE before SAVEPOINT must not run either, so the line has to be
    // checked as a whole before its first statement is executed.
    void transactionStatementsAreRefusedAndNothingStaysLocked_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("begin") << "BEGIN";
        QTest::newRow("begin immediate, lower case") << "begin immediate";
        QTest::newRow("after a comment") << "/* zdaj */ BEGIN EXCLUSIVE";
        QTest::newRow("second statement") << "UPDATE SIFRANTI.UPOR SET naz_up = 'X'; SAVEPOINT a";
        QTest::newRow("commit") << "COMMIT";
        QTest::newRow("end") << "END TRANSACTION";
    }
    void transactionStatementsAreRefusedAndNothingStaysLocked()
    {
        QFETCH(QString, line);
        Console c;
        c.type(line);
        QCOMPARE(c.prompter.shown.size(), 1);
        QVERIFY2(c.prompter.shown[0].text.startsWith("Ukazi za transakcije"), qPrintable(c.prompter.shown[0].text));
        QCOMPARE(c.text("UPOR", "naz_up"), QString("ADMINISTRATOR")); // nothing of the line ran
        QVERIFY(!c.session.workspace->connection().inTransaction());
        // Another workstation can write at once.
        engine::Connection other;
        // A second connection takes the write lock with BEGIN IMMEDIATE, which it could not get
        // while the command window held one. The update sets the name to itself, so the data stays
        // as it was.
        other.attach(c.session.sifrantiPath, "SIFRANTI");
        other.exec("BEGIN IMMEDIATE; UPDATE UPOR SET naz_up = naz_up; COMMIT");
    }

    void severalStatementsRunInTurn()
    {
        Console c;
        c.type("UPDATE SIFRANTI.UPOR SET sto_up = 3; SELECT sto_up FROM SIFRANTI.UPOR");
        // mid(1) leaves out the echo. The SELECT prints 3, so it runs after the UPDATE and sees
        // its change.
        QCOMPARE(c.output().mid(1), (QStringList{"Število spremenjenih vrstic: 1", "sto_up", "------", "3",
                                                 "Število vrstic: 1"}));
    }

    void statements_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("statements");
        // An alias before a point is replaced by the name the map gives it, and case does not
        // matter: gk.PROMGK becomes "main".PROMGK.
        QTest::newRow("alias as qualifier")
            << "SELECT * FROM gk.PROMGK" << QStringList{"SELECT * FROM \"main\".PROMGK"};
        QTest::newRow("alias with blanks before the point")
            << "SELECT * FROM GK .PROMGK" << QStringList{"SELECT * FROM \"main\" .PROMGK"};
        // Text in quotes is left as typed, and a doubled quote does not end it, so neither the
        // alias nor the semicolon in the next case counts.
        QTest::newRow("alias inside text") << "SELECT 'GK.x'" << QStringList{"SELECT 'GK.x'"};
        QTest::newRow("doubled quote") << "SELECT 'it''s; GK.x'" << QStringList{"SELECT 'it''s; GK.x'"};
        // Without a point after it GK is an ordinary name, and in the next case a point before it
        // makes it part of T.GK.x; both are left alone.
        QTest::newRow("column named like the alias") << "SELECT GK FROM T" << QStringList{"SELECT GK FROM T"};
        QTest::newRow("field of a table") << "SELECT T.GK.x" << QStringList{"SELECT T.GK.x"};
        // The closing semicolon ends the second statement and does not start an empty third one; "
        // ; ;" likewise gives no statements.
        QTest::newRow("two statements") << "SELECT 1; SELECT 2;" << QStringList{"SELECT 1", "SELECT 2"};
        // The comment runs to the end of the line, so the semicolon and the SELECT in it are not a
        // second statement.
        QTest::newRow("comment") << "SELECT 1 -- GK.x; SELECT 2" << QStringList{"SELECT 1 -- GK.x; SELECT 2"};
        QTest::newRow("block comment") << "SELECT /* ; */ 1" << QStringList{"SELECT /* ; */ 1"};
        QTest::newRow("nothing") << " ; ;" << QStringList();
    }
    void statements()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, statements);
        // The second argument maps each alias to the name that replaces it. The call needs no
        // session or window, so the splitting is tested without a database.
        QCOMPARE(app::CommandInterpreter::statements(line, {{"GK", "\"main\""}}), statements);
    }

    void doFormOpensARegisteredForm_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("any case") << "do form sikopl" << "";
        QTest::newRow("unknown") << "DO FORM NIKOLI" << "Forma NIKOLI ne obstaja.";
        QTest::newRow("no name") << "DO FORM" << "Manjka ime forme.";
    }
    void doFormOpensARegisteredForm()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        Console c;
        c.type(line);
        QStringList open;
        for (QMdiSubWindow* sub : c.window->workspace()->subWindowList())
            open << sub->widget()->objectName();
        // When an error is expected, no window may have opened; otherwise SIKOPL is the only one.
        QCOMPARE(open, error.isEmpty() ? QStringList{"SIKOPL"} : QStringList());
        QCOMPARE(c.prompter.texts(), error.isEmpty() ? QStringList() : QStringList{error});
    }

    void theInputLineStaysAlongTheBottom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(300, 160);
        QTest::newRow("large") << QSize(1800, 900);
    }
    void theInputLineStaysAlongTheBottom()
    {
        QFETCH(QSize, size);
        app::Session session;
        ScriptedPrompter prompter;
        app::CommandPrompt prompt(session, prompter, [](const QString&) { return true; });
        prompt.resize(size);
        prompt.show();
        // The geometry is settled by the layout only once the window is shown, so it is read after
        // the exposure.
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        const QRect line = prompt.input()->geometry();
        // QRect::bottom() is top + height - 1, so a line touching the lower edge ends at height -
        // 1.
        QCOMPARE(line.bottom(), prompt.height() - 1);
        QCOMPARE(line.left(), 0);
        const int character = prompt.input()->fontMetrics().horizontalAdvance(QLatin1Char('x'));
        // The line must hold InputCharacters characters and be less than ten wider. The same
        // limits apply at 300 and at 1800 pixels, so the line does not stretch with the window.
        QVERIFY(line.width() >= character * app::CommandPrompt::InputCharacters);
        QVERIFY(line.width() < character * (app::CommandPrompt::InputCharacters + 10));
        QVERIFY(prompt.output()->geometry().bottom() < line.top());
        QCOMPARE(prompt.windowTitle(), QString());
        QVERIFY(!(prompt.windowFlags() & Qt::WindowMinimizeButtonHint));
    }
};

GK_FORM_TEST_MAIN(CommandPromptTest)
#include "CommandPrompt_test.moc"
