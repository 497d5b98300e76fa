/*
 * Drives app::Startup from a start folder to the login and checks what it asks, in which order it
 * acts and what it leaves on disk. A Run holds the folder, the session, a prompter that answers
 * from queues, and window callbacks that note their calls in events. A test prepares the folder,
 * queues its answers, calls start() and then compares prompts, events, PODA and the databases. The
 * answers must be queued beforehand, since start() returns only when the start-up is over; a
 * dialog without a queued answer counts as cancelled here. The last two tests go on into the main
 * window and its menu.
 */
#include "MenuInput.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/shell/Startup.h"
#include "domain/installation/Installation.h"
#include "domain/installation/ServerPointer.h"
#include "domain/users/Password.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "schema/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;
using gk::test::ScriptedPrompter;

namespace {

// Opens the file in a Workspace of its own, which is gone on return, so the value comes from the
// database and not from anything the session under test holds. There is no seek: the field is read
// from the row on which the cursor opens.
QString podaText(const QString& podaPath, const QString& field)
{
    engine::Workspace ws;
    ws.attach(podaPath, "PODA");
    engine::Cursor poda(ws, "PODA", "PODA");
    return poda.text(field).trimmed();
}

// Like podaText it works on the row the cursor opens on. The tests use it between install() and
// start() to put the installation into the state they need.
void setPoda(const QString& podaPath, const QString& field, const QString& value)
{
    engine::Workspace ws;
    ws.attach(podaPath, "PODA");
    engine::Cursor poda(ws, "PODA", "PODA");
    poda.setValue(field, value);
}

// Runs the start-up in a fresh start folder and records the order of what it did.
struct Run {
    // Declared first and therefore destroyed last: the session, with the workspace it may still
    // hold open, goes before the folder is deleted.
    QTemporaryDir dir;
    app::Session session;
    ScriptedPrompter prompter;
    QStringList events;
    app::StartupWindows windows;

    Run()
    {
        session.startFolder = dir.path();
        session.programVersion = "1.0.0";
        windows.showMainWindow = [this] { events << "show"; };
        windows.setCaption = [this](const QString& c) { events << "caption:" + c; };
        // Stands in for the settings form and fills in a name as a user would, so that a caption
        // set afterwards can show whether PODA was read again.
        windows.editCompanySettings = [this](const QString& poda) {
            events << "settings";
            setPoda(poda, "naz_po", "VPISANO D.O.O.");
        };
        // Accepts the login without setting anything in the session; a test that needs a user's
        // level has to set sto_up itself.
        windows.login = [this](app::Session&) {
            events << "login";
            return true;
        };
    }
    // Makes a finished installation with one user and version 1.0.0 and returns the path of its
    // PODA database, ready for podaText and setPoda. Without demo data the company name stays
    // empty, which leads the start-up to the settings.
    QString install(bool demo = true)
    {
        return domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "skrivno"}, demo, "1.0.0");
    }
    bool start() { return app::Startup(session, prompter, windows).run(); }
    // The ledger folder of a new installation lies in the start folder and is named after the
    // current year, so the path is worked out from today's date and not written as a constant.
    QString ledger() const { return QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())); }
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void versionTest_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("hasColumn");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "1.0.0" << true << "1.0.0" << true;
        QTest::newRow("surrounding blanks") << " 1.0.0" << true << "1.0.0        " << true;
        QTest::newRow("letter case") << "1.0.0a" << true << "1.0.0A" << false;
        QTest::newRow("other version") << "1.0.1" << true << "1.0.0" << false;
        QTest::newRow("no column") << "1.0.0" << false << "" << false;
    }
    void versionTest()
    {
        QFETCH(QString, program);
        QFETCH(bool, hasColumn);
        QFETCH(QString, stored);
        QFETCH(bool, equal);
        // A null pointer means that PODA has no version column at all, which is different from a
        // column with an empty text. It compares as unequal.
        QCOMPARE(app::Startup::versionsEqual(program, hasColumn ? &stored : nullptr), equal);
    }

    // A start folder that names a server asks its password before anything else, and a
    // cancelled question ends the start with nothing made in the folder.
    void aServerInstallationAsksItsPasswordFirst()
    {
        Run run;
        domain::writeServerPointer(run.dir.path(), {"baze.podjetje.si", 5433, "gk", "ana", "nikoli-zapisano"});
        QFile pointer(domain::serverPointerPath(run.dir.path()));
        QVERIFY(pointer.open(QIODevice::ReadOnly));
        const QByteArray written = pointer.readAll();
        QVERIFY(written.contains("baze.podjetje.si"));
        QVERIFY(!written.contains("nikoli-zapisano"));

        // No password was queued, so the question comes back cancelled.
        QVERIFY(!run.start());
        QCOMPARE(run.prompter.kinds(), QStringList{"password"});
        QCOMPARE(run.prompter.shown.first().text, QString("Geslo uporabnika ana za bazo gk na strežniku baze.podjetje.si:"));
        QCOMPARE(QDir(run.dir.path()).entryList(QDir::Files), QStringList{"streznik.ini"});
        // The current storage is shared by the whole process. If a cancelled start left it on the
        // server, the tests that follow would look for their databases there.
        QVERIFY(!engine::Storage::current().isServer());
    }

    // The whole start on a real server: a new installation made there from the locate dialog,
    // the views, the login; nothing of it in the folder but the pointer.
    void aNewInstallationOnTheServerStartsAndLogsIn()
    {
        const QString host = qEnvironmentVariable("GK_TEST_SERVER_HOST");
        if (host.isEmpty()) {
            // Without a server the test is normally skipped. Where the server must be covered,
            // GK_TEST_SERVER_REQUIRED=1 turns the skip into a failure, so that a missing setting
            // is not mistaken for a pass.
            if (qEnvironmentVariable("GK_TEST_SERVER_REQUIRED") == QLatin1String("1"))
                QFAIL("GK_TEST_SERVER_REQUIRED=1, but GK_TEST_SERVER_HOST is not set");
            QSKIP("no test server (GK_TEST_SERVER_HOST)");
        }
        engine::ServerAddress server{host, qEnvironmentVariableIntValue("GK_TEST_SERVER_PORT"),
                                     qEnvironmentVariable("GK_TEST_SERVER_DATABASE"),
                                     qEnvironmentVariable("GK_TEST_SERVER_USER"), QString()};
        Run run;
        domain::writeServerPointer(run.dir.path(), server);
        // Set only after the pointer is written. From here on the address serves the cleanup and
        // the scripted answer, and both need the password.
        server.password = qEnvironmentVariable("GK_TEST_SERVER_PASSWORD");
        // Puts the process back on folder storage and drops the databases made on the server. It
        // is a destructor because a failing QVERIFY or QCOMPARE returns at once, and code at the
        // end of the test would then be passed over.
        struct BackToFolders {
            QStringList paths;
            engine::Storage server;
            ~BackToFolders()
            {
                engine::Storage::setCurrent(engine::Storage::folders());
                // The current storage is already folders at this point, so the server has to be
                // named explicitly for each removal.
                for (const QString& p : paths)
                    engine::removeDatabase(p, server);
            }
        } cleanup{{}, engine::Storage::onServer(server)};
        const QString ledger = run.ledger();
        // Listed before the start, so that a start which fails halfway is cleaned up too. The
        // paths contain the temporary folder, although on the server no such files exist.
        cleanup.paths << schema::databaseFile(run.dir.path(), "PODA") << schema::databaseFile(run.dir.path(), "gkres")
                      << schema::databaseFile(QDir(run.dir.path()).filePath("common"), schema::Database::Sifranti)
                      << schema::databaseFile(ledger, schema::Database::Gk)
                      << schema::databaseFile(ledger, schema::Database::Kpi) << schema::databaseFile(ledger, "OBRESTI");

        run.prompter.passwords.enqueue(server.password);
        app::LocateAnswer answer;
        answer.kind = app::LocateAnswer::Install;
        answer.install = {"ADM", "ADMINISTRATOR", "Geslo1", true};
        run.prompter.locates.enqueue(answer);
        QVERIFY2(run.start(), qPrintable(run.prompter.texts().join(" | ")));
        // The password comes before the locate dialog: whether PODA exists can be found out only
        // once the server can be reached.
        QCOMPARE(run.prompter.kinds().mid(0, 2), (QStringList{"password", "locate"}));
        QCOMPARE(run.events.last(), QString("login"));
        QVERIFY(engine::Storage::current().isServer());
        QVERIFY(run.events.contains("caption:Glavna knjiga DEMO PODJETJE D.O.O. (strežnik " + host + ", baza "
                                    + server.database + ": " + schema::databaseFile(ledger, schema::Database::Gk) + ")"));
        QVERIFY(run.session.workspace->connection().onServer());
        engine::Cursor users(*run.session.workspace, "SIFRANTI", "UPOR");
        QCOMPARE(users.count(), 1);
        engine::Cursor lines(*run.session.workspace, "GK", "PROMGK");
        QVERIFY(lines.count() > 0);
        // entryList does not go into subfolders, so the ledger folder gets its own check on the
        // next line.
        QCOMPARE(QDir(run.dir.path()).entryList({"*.db"}, QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(ledger + "/GK.db"));
    }

    void aPointerWithoutItsServerIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no host") << QByteArray("[streznik]\nbaza=gk\nuporabnik=ana\n")
                                 << "ne navaja strežnika, baze in uporabnika";
        // Host, database and user are all given here, which leaves the port as the one thing to
        // refuse: 70000 is above 65535, the highest TCP port.
        QTest::newRow("bad port") << QByteArray("[streznik]\nnaslov=h\nbaza=gk\nuporabnik=ana\nvrata=70000\n")
                                  << "Vrata strežnika";
    }
    void aPointerWithoutItsServerIsRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        Run run;
        QFile pointer(domain::serverPointerPath(run.dir.path()));
        QVERIFY(pointer.open(QIODevice::WriteOnly));
        pointer.write(text);
        // Closed before the start so that the text is out of the buffer and in the file when the
        // start-up reads it.
        pointer.close();
        QVERIFY(!run.start());
        // One message and no password question: the pointer is checked before the user is asked
        // for anything.
        QCOMPARE(run.prompter.kinds(), QStringList{"message"});
        QVERIFY2(run.prompter.shown.first().text.contains(message), qPrintable(run.prompter.shown.first().text));
    }

    void newInstallationFromTheLocateDialog()
    {
        Run run;
        app::LocateAnswer answer;
        answer.kind = app::LocateAnswer::Install;
        answer.install = {"ADM", "ADMINISTRATOR", "Geslo1", true};
        run.prompter.locates.enqueue(answer);
        QVERIFY(run.start());
        QCOMPARE(run.prompter.shown.first().text, QString("Iščem PODA.db"));
        // The demo company has a name, so no settings form; the caption names the GK file.
        QVERIFY(!run.events.contains("settings"));
        const QString gk = schema::databaseFile(run.ledger(), schema::Database::Gk);
        QCOMPARE(run.events.last(), QString("login"));
        QVERIFY(run.events.contains("caption:Glavna knjiga DEMO PODJETJE D.O.O. (" + QFileInfo(gk).absoluteFilePath()
                                    + ")"));
        // A new installation is stamped with the version of the running program, so its next start
        // finds no difference.
        QCOMPARE(podaText(run.session.podaPath, "verzija_gk"), QString("1.0.0"));
        QVERIFY(run.session.workspace);
        // The first user's password is kept only as its hash, of the upper-cased text.
        engine::Cursor users(*run.session.workspace, "SIFRANTI", "UPOR");
        QCOMPARE(users.count(), 1);
        QCOMPARE(users.text("sif_up").trimmed(), QString("ADM"));
        QCOMPARE(users.number("sto_up").units(), 5);
        QVERIFY(!users.text("ges_up").contains("GESLO1", Qt::CaseInsensitive));
        QVERIFY(domain::verifyPassword("geslo1", users.text("ges_up")));
        // The demo ledger balances.
        engine::Cursor lines(*run.session.workspace, "GK", "PROMGK");
        QVERIFY(lines.count() > 0);
        // Both sums run over all lines of PROMGK. The single PROM row below must carry the same
        // debit total, so the header and its lines are checked against each other.
        QCOMPARE(lines.sum("debet"), lines.sum("kredit"));
        engine::Cursor prom(*run.session.workspace, "GK", "PROM");
        QCOMPARE(prom.count(), 1);
        QCOMPARE(prom.number("salddebet"), lines.sum("debet"));
    }

    void cancellingTheLocateDialogEnds()
    {
        Run run;
        QVERIFY(!run.start());
        QVERIFY(!run.events.contains("show"));
        // With nothing queued the locate dialog is cancelled. It must be the only prompt, with no
        // message after it.
        QCOMPARE(run.prompter.kinds(), QStringList{"locate"});
    }

    void emptyCompanyNameOpensSettingsBeforeTheFolderChoice()
    {
        Run run;
        const QString poda = run.install(false);
        // Blanked so that the start-up has to ask for the ledger folder as well, which lets the
        // test see both questions in one start.
        setPoda(poda, "pot_gk", "");
        run.prompter.folders.enqueue(run.ledger());
        QVERIFY(run.start());
        const int settings = run.events.indexOf("settings");
        // indexOf gives -1 for an event that did not happen, so this also fails when the settings
        // were never opened.
        QVERIFY(settings > run.events.indexOf("show"));
        // The caption directly after the settings carries the name just written by the callback,
        // so PODA must be read again once the form closes.
        QCOMPARE(run.events.at(settings + 1), QString("caption:Glavna Knjiga VPISANO D.O.O."));
        QVERIFY(run.prompter.kinds().contains("chooseFolder"));
        QCOMPARE(podaText(poda, "pot_gk"), QDir::cleanPath(run.ledger()));
    }

    void folderWithoutLedgerAsksAgainAndCanCreateAYear()
    {
        Run run;
        const QString poda = run.install();
        const QString empty = QDir(run.dir.path()).filePath("prazno");
        QDir().mkpath(empty);
        setPoda(poda, "pot_gk", empty); // the folder exists but holds no GK
        const QString next = QDir(run.dir.path()).filePath("2027");
        QDir().mkpath(next);
        run.prompter.folders.enqueue(next);
        run.prompter.answers.enqueue(true); // create an empty year there
        QVERIFY(run.start());
        // The folder without a ledger brings up the folder choice straight away, with no message
        // of its own. The question about creating a year comes only after another empty folder is
        // chosen.
        QCOMPARE(run.prompter.kinds(), (QStringList{"chooseFolder", "ask"}));
        QVERIFY(QFileInfo::exists(schema::databaseFile(next, schema::Database::Gk)));
        QVERIFY(QFileInfo::exists(schema::databaseFile(next, schema::Database::Kpi)));
        QCOMPARE(podaText(poda, "pot_gk"), QDir::cleanPath(next));
        QCOMPARE(run.session.ledgerFolder, QDir::cleanPath(next));
        engine::Cursor prom(*run.session.workspace, "GK", "PROM");
        // A newly created year is not quite empty: PROM already has its one row.
        QCOMPARE(prom.count(), 1);
    }

    void cancellingTheFolderDialogEndsWithoutAMessage()
    {
        Run run;
        const QString poda = run.install();
        // Blanks alone count as no folder, so the choice opens just as it does for an empty field.
        setPoda(poda, "pot_gk", "   ");
        QVERIFY(!run.start());
        QCOMPARE(run.prompter.kinds(), QStringList{"chooseFolder"});
        QVERIFY(!run.events.contains("login"));
    }

    void versionDifferenceWithoutAnUpgradeKeepsTheStoredVersion()
    {
        Run run;
        const QString poda = run.install();
        run.session.programVersion = "2.0.0";
        QVERIFY(run.start());
        // The start succeeds although 2.0.0 meets 1.0.0, but the stored version must not be raised
        // when nothing was upgraded, or the difference would be lost for later starts.
        QCOMPARE(podaText(poda, "verzija_gk"), QString("1.0.0"));
    }

    void missingCommonDatabaseIsLocatedOrEnds()
    {
        Run run;
        const QString poda = run.install();
        // This folder is never created, and no file is queued for the locate dialog, so the start
        // ends there.
        setPoda(poda, "pot_common", QDir(run.dir.path()).filePath("nikjer"));
        QVERIFY(!run.start());
        QCOMPARE(run.prompter.shown.last().text, QString("Iščem SIFRANTI.db"));
    }

    void aBadLedgerFileIsRefusedAndAnotherCanBeLocated()
    {
        // One way to spoil a ledger file, with the words by which the refusal must name that kind
        // of damage.
        struct Case {
            const char* name;
            std::function<void(const QString&)> spoil;
            QString says;
        };
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        const QList<Case> cases{
            {"empty", [&](const QString& p) { write(p, {}); }, "je prazna"},
            {"foreign text", [&](const QString& p) { write(p, "konto;naziv\n"); }, "ni baza podatkov"},
            {"truncated", [&](const QString& p) {
                 QFile f(p);
                 // Cutting the file in half leaves its beginning intact, so it still looks like a
                 // database at first sight and must be told apart by its length.
                 QVERIFY(f.resize(f.size() / 2));
             }, "je okrnjena"},
            {"another program's database", [&](const QString& p) {
                 // The result is a sound SQLite database with a table of another program, so only
                 // its contents can show that it is not a GK file. The Connection goes out of
                 // scope at the end of the lambda and lets go of the file before the start-up
                 // opens it.
                 QFile::remove(p);
                 engine::Connection c;
                 c.attach(p, "TUJA", engine::OpenMode::Create);
                 c.exec("CREATE TABLE stranke (ime TEXT)");
             }, "ni baza GK"},
        };
        for (const Case& c : cases) {
            Run run;
            run.install();
            const QString gk = schema::databaseFile(run.ledger(), schema::Database::Gk);
            const QString copy = QDir(run.dir.path()).filePath("kopija.db");
            QVERIFY(QFile::copy(gk, copy));
            c.spoil(gk);
            // Taken after the spoiling, so the comparison below shows whether the start-up touched
            // the damaged file.
            const qint64 size = QFileInfo(gk).size();
            run.prompter.files.enqueue(QString()); // the user gives up
            QVERIFY2(!run.start(), c.name);
            QVERIFY2(run.prompter.shown.size() >= 2, c.name);
            // The last two prompts belong together: first the refusal with its reason and path,
            // then the dialog for locating another file.
            const auto& refusal = run.prompter.shown[run.prompter.shown.size() - 2];
            QVERIFY2(refusal.text.contains(c.says) && refusal.text.contains(gk), qPrintable(refusal.text));
            QCOMPARE(refusal.title, QString("Napaka"));
            QCOMPARE(run.prompter.shown.last().text, QString("Iščem GK.db"));
            QCOMPARE(QFileInfo(gk).size(), size); // nothing written over it
            QVERIFY(!run.events.contains("login"));

            Run again;
            again.install();
            const QString gk2 = schema::databaseFile(again.ledger(), schema::Database::Gk);
            // The copy is made while the ledger is still good. It lies in the folder of the first
            // Run, which lives until the end of this round of the loop and so is still there for
            // the second start.
            QVERIFY(QFile::copy(gk2, copy + "2"));
            c.spoil(gk2);
            again.prompter.files.enqueue(copy + "2"); // the right file, located
            QVERIFY2(again.start(), c.name);
            // The session has to work with the located file from now on, not with the refused one
            // in the ledger folder.
            QCOMPARE(again.session.gkPath, QFileInfo(copy + "2").absoluteFilePath());
        }
    }

    void closeBoxAnsweredNoKeepsTheProgram()
    {
        Run run;
        run.install();
        QVERIFY(run.start());
        app::MainWindow window(run.session, run.prompter);
        window.show();
        // Any widget with text will do as an open form. The subwindow takes it over, so it is not
        // deleted here.
        auto* form = new QLineEdit;
        window.workspace()->addSubWindow(form)->show();
        test::typeText(form, "NESHRANJENO");
        run.prompter.answers.enqueue(false);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(run.session.workspace);
        // Its child windows and what they hold stay as they were.
        QCOMPARE(window.workspace()->subWindowList().size(), 1);
        QCOMPARE(form->text(), QString("NESHRANJENO"));
        // A reference into the list of prompts, which can move when another prompt is added. All
        // its fields are therefore compared before the second close().
        const auto& asked = run.prompter.shown.last();
        QCOMPARE(asked.title, QString("Opozorilo"));
        QCOMPARE(asked.text, QString("Res želiš končati delo ?"));
        QCOMPARE(asked.icon, app::Icon::Exclamation);
        // No is the preselected answer, so a stray Enter does not end the program.
        QVERIFY(!asked.defaultYes);
        run.prompter.answers.enqueue(true);
        QVERIFY(window.close());
        // An accepted close also releases the databases, whereas the refused one above had to
        // leave the workspace open.
        QVERIFY(!run.session.workspace);
    }

    void changeOfYearBlanksTheLedgerFolder()
    {
        Run run;
        const QString poda = run.install();
        QVERIFY(run.start());
        app::MainWindow window(run.session, run.prompter);
        app::FormRegistry forms;
        run.session.sto_up = 5; // the administrator logged in
        auto* menu = new app::MainMenu(window, forms);
        // Called after the level is set, so that the menu is brought up to date for an
        // administrator before the entry is looked up.
        menu->refresh();
        // The entry is found by its visible text with the & of the shortcut letter taken out.
        // text() returns a copy, so the action itself keeps its shortcut.
        QAction* spremeni = nullptr;
        for (QAction* pad : menu->menuBar()->actions())
            if (pad->menu())
                for (QAction* a : pad->menu()->actions())
                    if (a->text().remove(u'&') == u"Spremeni leto")
                        spremeni = a;
        QVERIFY(spremeni && spremeni->isEnabled());
        window.show();
        test::chooseFromMenu(menu->menuBar(), spremeni);
        QCOMPARE(podaText(poda, "pot_gk"), QString());
        QCOMPARE(run.prompter.shown.last().kind, QString("wait"));
        QCOMPARE(run.prompter.shown.last().text, QString("Spremenite obdobje pri naslednjem zagonu"));
        // The program closes its databases after blanking the folder, so work cannot go on in the
        // old year.
        QVERIFY(!run.session.workspace);
        // The next start asks for the folder.
        Run again;
        // The second Run is pointed at the first one's folder, so it starts the same installation
        // with a fresh session and prompter. Its own temporary folder stays unused.
        again.session.startFolder = run.dir.path();
        again.prompter.folders.enqueue(run.ledger());
        QVERIFY(again.start());
        // The folder is the only thing asked: the rest of the installation was left as it was by
        // the change of year.
        QCOMPARE(again.prompter.kinds(), QStringList{"chooseFolder"});
    }
};

GK_FORM_TEST_MAIN(StartupTest)
#include "Startup_test.moc"
