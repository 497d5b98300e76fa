/*
 * Drives the backup and restore forms over a demo company on disk, and checks the files written,
 * the prompts raised and the table contents left behind. Each test builds its own Backups, queues
 * the folder and the answers in the prompter, and only then clicks start, because the click runs
 * the whole operation before it returns. Restore tests back up first, then change tables, then
 * compare text snapshots of them. Free space is faked through static setters, state that outlives
 * a single form, so the fixture clears it when a test ends.
 */
#include "DemoSession.h"
#include "app/maintenance/BackupForms.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/posting/PostingTools.h"
#include "app/shell/CommandPrompt.h"
#include "app/shell/FormRegistry.h"
#include "engine/AuditTrail.h"
#include "engine/Cursor.h"
#include "engine/TableFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace gk;

namespace {

// The demo company at level 5, its forms in a registry that the command window opens by name.
struct Backups : test::DemoSession {
    app::FormRegistry forms;
    // A subfolder of its own, so that files() lists only what a backup wrote and none of the
    // company's databases.
    QString folder;

    // The forms are registered before any command is typed, since openByCommand looks names up in
    // the registry.
    Backups() : test::DemoSession(5)
    {
        app::registerForms(forms);
        folder = QDir(dir.path()).filePath("medium");
        QDir().mkpath(folder);
    }
    // The overrides are static and one of them refers to a local of its test, so neither may stay
    // installed for the next test.
    ~Backups()
    {
        app::Orshra::setFreeSpace({});
        app::SafetyCopyBox::setFreeSpace({});
    }
    // DO FORM typed into the command window, as the only way a user reaches these forms.
    template <typename Form>
    Form* openByCommand(const QString& name)
    {
        app::CommandPrompt prompt(session, prompter, [this](const QString& n) {
            if (!forms.contains(n))
                return false;
            forms.open(n, *window);
            return true;
        }, forms.names());
        prompt.show();
        test::typeText(prompt.input(), "DO FORM " + name);
        QTest::keyClick(prompt.input(), Qt::Key_Return);
        // The form is found by its type, not by the typed name. A form of the same type that was
        // already open could be returned instead, and null means that the command opened none.
        for (QMdiSubWindow* sub : window->workspace()->subWindowList())
            if (auto* form = qobject_cast<Form*>(sub->widget()))
                return form;
        return nullptr;
    }
    // Looks for the pointer among the windows and touches the form only when a window still holds
    // it, so it can be asked about a form that has closed and been deleted.
    bool isOpen(QWidget* form)
    {
        for (QMdiSubWindow* sub : window->workspace()->subWindowList())
            if (sub->widget() == form)
                return sub->isVisible() && form->isVisible();
        return false;
    }
    // Renders a table as one line per row in record order, fields joined by a bar, so that two
    // states compare as plain strings. The workspace is opened for this call, so the text shows
    // stored rows and not what a form has on screen.
    std::string contents(const char* alias, const char* table)
    {
        auto ws = app::ledgerWorkspace(*window, "test");
        QStringList out;
        engine::Statement st = ws->connection().prepare(
            QStringLiteral("SELECT * FROM %1 ORDER BY _recno").arg(ws->connection().qualified(alias, table)));
        while (st.step()) {
            QStringList row;
            // Name keys are derived and may be filled in by whoever opens the table first.
            for (int i = 0; i < st.columnCount(); ++i)
                if (!st.columnName(i).startsWith(QLatin1String("_sk_")))
                    row << st.columnText(i);
            out << row.join(u'|');
        }
        return out.join(u'\n').toStdString();
    }
    // The workspace closes when the call ends. One left open could hold the table, and a restore
    // leaves a held table unchanged.
    void exec(const QString& sql)
    {
        auto ws = app::ledgerWorkspace(*window, "test");
        ws->connection().exec(sql);
    }
    // The name is built on the session's connection but used by exec on another one, so it has to
    // mean the same table on both.
    QString qualified(const char* alias, const char* table)
    {
        return session.workspace->connection().qualified(alias, table);
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files); }
    // Makes the full backup that restore tests start from. The boxes start ticked, so none is
    // clicked. The form closes itself and is then deleted by its attribute. The prompts are
    // cleared so that a test's own list begins with its own folder question.
    void backUpEverything()
    {
        auto* form = new app::Orshra(*window);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        prompter.folders.enqueue(folder);
        test::clickButton(form->startButton());
        prompter.shown.clear();
    }
};

} // namespace

class BackupFormsTest : public QObject {
    Q_OBJECT
private slots:
    void backupFromTheCommandWindowWritesOneFilePerTableInOrder()
    {
        Backups d;
        auto* form = d.openByCommand<app::Orshra>("ORSHRA");
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("Shranjevanje"));
        for (const char* caption : {"Obdo", "Part", "siKopl", "Valu", "Kopl", "Promsa", "Upor", "Promgk"})
            QVERIFY2(form->box(caption) && form->box(caption)->isChecked(), caption);
        // Attached before the click and after the form is built, so it records just the steps of
        // the backup.
        QSignalSpy progress(form->progressBar(), &QProgressBar::valueChanged);
        QCOMPARE(form->progressBar()->maximum(), 8);
        d.prompter.folders.enqueue(d.folder);
        test::clickButton(form->startButton());
        QCOMPARE(d.prompter.kinds(), QStringList{"chooseFolder"});
        // The tables, and the audit trails of the year and of the code lists beside them.
        QStringList expected{"Kopl.MP",  "Obdo.MP",  "Part.MP",    "Promgk.MP",           "Promsa.MP",
                             "Upor.MP",  "Valu.MP",  "siKopl.MP",  "REVIZIJA.db", "REVIZIJA_SIFRANTI.db"};
        QStringList got = d.files();
        // Both lists are sorted by the same rule, so the comparison is about which files exist.
        // Case matters: siKopl.MP sorts after Valu.MP here, whatever order the directory gives.
        got.sort(Qt::CaseSensitive);
        expected.sort(Qt::CaseSensitive);
        QCOMPARE(got, expected);
        QList<int> steps;
        for (const auto& args : progress)
            steps << args.at(0).toInt();
        // One step for each ticked table: ten files are written but the bar counts to eight, as
        // the two audit trails add no step.
        QCOMPARE(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(engine::readTableFileHeader(QDir(d.folder).filePath("Promgk.MP")).rowCount, 12);
        // The year's trail copy holds what the demo company's posting recorded.
        {
            // The file is attached under an alias of its own, yet the trail table is asked for by
            // the name of the live database, GK. The count matches the 12 rows in the Promgk.MP
            // header: one trail row for each posting line.
            engine::Workspace copy("trail");
            copy.attach(QDir(d.folder).filePath("REVIZIJA.db"), "KOPIJA");
            engine::Statement st = copy.connection().prepare(
                QStringLiteral("SELECT count(*) FROM %1 WHERE tabela = 'PROMGK'")
                    .arg(copy.connection().qualified("KOPIJA", engine::audit::trailTable("GK"))));
            QVERIFY(st.step());
            QCOMPARE(st.columnInt(0), 12);
        }
        // The form closes through the event loop, so the check retries instead of looking once.
        QTRY_VERIFY(!d.isOpen(form));
    }

    void noFolderChosenSaysSoAndStays()
    {
        Backups d;
        auto* form = d.openByCommand<app::Orrest>("ORREST");
        QVERIFY(form);
        // No folder was queued, which the form sees as a chooser closed without a choice.
        test::clickButton(form->startButton());
        QCOMPARE(d.prompter.shown.last().kind, QString("message"));
        QCOMPARE(d.prompter.shown.last().title, QString("Stop"));
        QCOMPARE(d.prompter.shown.last().text, QString("Izberi mapo"));
        QCOMPARE(d.prompter.shown.last().icon, app::Icon::None);
        QVERIFY(d.isOpen(form));
        test::clickButton(form->cancelButton());
        QTRY_VERIFY(!d.isOpen(form));
    }

    void aFullMediumAsksForTheNextAndCancelStopsTheBackup()
    {
        Backups d;
        app::Orshra form(*d.window);
        form.show();
        // Room for the header and five records of the posting lines on each medium.
        auto ws = app::ledgerWorkspace(*d.window, "test");
        const auto shape = engine::tableFileShape(ws->connection().tableDef("GK", "PROMGK"));
        // Only the table's shape was needed. The workspace is released so that it does not keep
        // the ledger open during the backup.
        ws.reset();
        // Each medium reports the same room, whatever was already written. The extra 4096 bytes
        // are not filled with records: the part read back below holds five rows.
        app::Orshra::setFreeSpace([&](const QString&) { return shape.headerLength + 5 * shape.recordLength + 4096; });
        // A click unticks a box that starts ticked, which leaves only the posting lines to copy.
        for (const char* caption : {"Obdo", "Part", "siKopl", "Valu", "Kopl", "Promsa", "Upor"})
            test::clickButton(form.box(caption));
        QVERIFY(!form.box("Obdo")->isChecked());
        d.prompter.folders.enqueue(d.folder);
        // Twelve rows at five to a medium make parts of 5, 5 and 2, so the form asks twice. The
        // second answer stops it before the last two rows.
        d.prompter.answers << true << false; // OK for the second medium, Cancel for the third
        test::clickButton(form.startButton());
        QCOMPARE(d.prompter.kinds(), (QStringList{"chooseFolder", "ask", "ask"}));
        // Entry 0 is the folder chooser, so the two requests for a medium are entries 1 and 2.
        for (int i : {1, 2}) {
            QCOMPARE(d.prompter.shown[i].title, QString("Napaka"));
            QCOMPARE(d.prompter.shown[i].text, QString("Zamenjaj ciljni pogon!"));
            QCOMPARE(d.prompter.shown[i].icon, app::Icon::Stop);
        }
        QCOMPARE(d.files(), QStringList{"Promgk.MP1"}); // the second part, over the first
        QCOMPARE(engine::readTableFileHeader(QDir(d.folder).filePath("Promgk.MP1")).rowCount, 5);
        QTRY_VERIFY(!form.isVisible());
    }

    void restoreReplacesOnlyTheTickedTables()
    {
        Backups d;
        d.backUpEverything();
        const std::string kopl = d.contents("SIFRANTI", "KOPL");
        d.exec(QStringLiteral("UPDATE %1 SET naz_kon = 'SPREMENJENO'").arg(d.qualified("SIFRANTI", "KOPL")));
        d.exec(QStringLiteral("UPDATE %1 SET naz_pp = 'SPREMENJENO'").arg(d.qualified("SIFRANTI", "PART")));
        // Taken after the change, while the KOPL snapshot was taken before it: the ticked table
        // must return to its old state and the unticked one must keep the change.
        const std::string changedPart = d.contents("SIFRANTI", "PART");

        app::Orrest form(*d.window);
        form.show();
        test::clickButton(form.box("Part"));
        d.prompter.folders.enqueue(d.folder);
        test::clickButton(form.startButton());

        // The one message says where the safety copy went.
        QCOMPARE(d.prompter.kinds(), (QStringList{"chooseFolder", "message"}));
        QCOMPARE(d.prompter.shown[1].icon, app::Icon::Information);
        QCOMPARE(d.prompter.shown[1].text, form.safetyCopy()->whereLabel()->text());
        QCOMPARE(d.contents("SIFRANTI", "KOPL"), kopl);
        QCOMPARE(d.contents("SIFRANTI", "PART"), changedPart);
        QTRY_VERIFY(!form.isVisible());
    }

    void aDamagedFileOrAHeldTableIsReportedAndTheOthersRestored()
    {
        Backups d;
        d.backUpEverything();
        const std::string kopl = d.contents("SIFRANTI", "KOPL");
        d.exec(QStringLiteral("UPDATE %1 SET naz_kon = 'SPREMENJENO'").arg(d.qualified("SIFRANTI", "KOPL")));
        d.exec(QStringLiteral("UPDATE %1 SET naz_ob = 'SPREMENJENO'").arg(d.qualified("GK", "OBDO")));
        d.exec(QStringLiteral("UPDATE %1 SET naz_pp = 'SPREMENJENO'").arg(d.qualified("SIFRANTI", "PART")));
        const std::string obdo = d.contents("GK", "OBDO");
        {
            // Overwrites one byte near the end, so the size stays the same and only the content
            // differs. The block closes the file, which puts the byte on disk before the restore
            // reads it.
            QFile f(QDir(d.folder).filePath("Obdo.MP"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() - 3);
            f.write("#");
        }
        auto other = app::ledgerWorkspace(*d.window, "SIPART");
        // Must stay alive until the restore has run, and is declared after its workspace so that
        // it goes first.
        engine::Cursor held(*other, "SIFRANTI", "PART"); // the partners open in another window
        const std::string part = d.contents("SIFRANTI", "PART");

        app::Orrest form(*d.window);
        form.show();
        d.prompter.folders.enqueue(d.folder);
        test::clickButton(form.startButton());

        // One refusal for each table that failed, OBDO before PART, and then one more message, as
        // a restore without failures also shows one.
        QCOMPARE(d.prompter.kinds(), (QStringList{"chooseFolder", "message", "message", "message"}));
        QCOMPARE(d.prompter.shown[1].title, QString("Napaka"));
        QCOMPARE(d.prompter.shown[1].icon, app::Icon::Stop);
        QVERIFY2(d.prompter.shown[1].text.endsWith("Tabela OBDO ostane nespremenjena."),
                 qPrintable(d.prompter.shown[1].text));
        QVERIFY2(d.prompter.shown[2].text.endsWith("Tabela PART ostane nespremenjena."),
                 qPrintable(d.prompter.shown[2].text));
        // OBDO and PART keep their changed names, while KOPL is back to its state before the
        // change: a failure in one table does not stop the next.
        QCOMPARE(d.contents("GK", "OBDO"), obdo);
        QCOMPARE(d.contents("SIFRANTI", "PART"), part);
        QCOMPARE(d.contents("SIFRANTI", "KOPL"), kopl);
    }

    // The restore first copies the year and the code lists as they are; a copy that fails (no
    // room on the drive) stops it with every table untouched and the form open.
    void theSafetyCopyRunsFirstAndAFailedOneStopsTheRestore()
    {
        Backups d;
        d.backUpEverything();
        d.exec(QStringLiteral("UPDATE %1 SET naz_kon = 'SPREMENJENO'").arg(d.qualified("SIFRANTI", "KOPL")));
        const std::string changed = d.contents("SIFRANTI", "KOPL");
        // No room for the safety copy only; the backup form has a separate override.
        app::SafetyCopyBox::setFreeSpace([](const QString&) { return std::int64_t(0); });
        {
            app::Orrest form(*d.window);
            form.show();
            QVERIFY(form.safetyCopy()->checkBox()->isChecked());
            d.prompter.folders.enqueue(d.folder);
            test::clickButton(form.startButton());
            QCOMPARE(d.contents("SIFRANTI", "KOPL"), changed);
            QVERIFY(form.isVisible());
            // A failed copy leaves no folder name behind, so an empty one means that no copy was
            // made.
            QVERIFY(form.safetyCopy()->lastFolder().isEmpty());
        }
        app::SafetyCopyBox::setFreeSpace({});
        app::Orrest form(*d.window);
        form.show();
        d.prompter.folders.enqueue(d.folder);
        test::clickButton(form.startButton());
        QVERIFY(d.contents("SIFRANTI", "KOPL") != changed);
        const QString copy = form.safetyCopy()->lastFolder();
        QVERIFY(QFileInfo::exists(QDir(copy).filePath("SIFRANTI.db")));
        QVERIFY(QFileInfo::exists(QDir(copy).filePath("GK.db")));
        // The copy holds the code lists as they were before the restore.
        engine::Workspace w("copy");
        w.attach(QDir(copy).filePath("SIFRANTI.db"), "SIFRANTI");
        engine::Cursor kopl(w, "SIFRANTI", "KOPL");
        // The update had no condition and changed every row, so the first row is enough to tell
        // the old state from the restored one.
        QVERIFY(kopl.first());
        QCOMPARE(kopl.text("naz_kon").trimmed(), QString("SPREMENJENO"));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it.
GK_FORM_TEST_MAIN(BackupFormsTest)
#include "BackupForms_test.moc"
