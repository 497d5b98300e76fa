/*
 * Tests the Orinde form, which packs seven tables, removing the rows marked deleted, and makes a
 * safety copy first if its box is ticked. The Demo fixture marks one row in each table, so a count
 * of 0 means packed and 1 means untouched. A run shows a request to close all windows, makes the
 * copy and then goes through the tables in turn; when one is held by another cursor, the user
 * picks Abort, Retry or Ignore. The tests queue these choices before they start the run.
 */
#include "DemoSession.h"
#include "app/maintenance/Orinde.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/posting/PostingTools.h"
#include "app/shell/FormRegistry.h"
#include "engine/Cursor.h"

#include <QCheckBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace gk;

namespace {

struct Demo : test::DemoSession {
    Demo()
    {
        // One row marked deleted in each of the seven tables, where the demo has rows.
        auto ws = app::ledgerWorkspace(*window, "setup");
        // max(_recno) picks the last stored row. In an empty table it is NULL and matches nothing,
        // so no row would be marked and the tests' starting count of 1 would not hold.
        for (const auto& [alias, table] : tables())
            ws->connection().exec(QStringLiteral("UPDATE %1 SET _del = 1 WHERE _recno = (SELECT max(_recno) FROM %1)")
                                      .arg(ws->connection().qualified(alias, table)));
    }
    // The free space function is set on the class and not on one box. Without this reset, the zero
    // set by one test would still apply in the next.
    ~Demo() { app::SafetyCopyBox::setFreeSpace({}); }
    static QList<QPair<QString, QString>> tables()
    {
        return {{"SIFRANTI", "PART"}, {"SIFRANTI", "UPOR"}, {"GK", "PROMGK"}, {"GK", "PROMSA"},
                {"GK", "SIKOPL"},     {"SIFRANTI", "KOPL"}, {"SIFRANTI", "STM"}};
    }
    // Rows marked deleted still stored in the table.
    int deletedIn(const QString& table)
    {
        auto ws = app::ledgerWorkspace(*window, "test");
        for (const auto& [alias, name] : tables())
            if (name == table) {
                engine::Statement st = ws->connection().prepare(
                    QStringLiteral("SELECT count(*) FROM %1 WHERE _del <> 0").arg(ws->connection().qualified(alias, name)));
                st.step();
                return int(st.columnInt(0));
            }
        // A name that is not in tables() gives -1, which equals neither the 0 nor the 1 that the
        // tests expect.
        return -1;
    }
    QStringList copies() const
    {
        // Goes up twice from gkPath, first to the ledger's folder and then to its parent, because
        // the copies lie beside the ledger and not inside it.
        return QDir(QFileInfo(QFileInfo(session.gkPath).absolutePath()).absolutePath())
            .entryList({"*_kopija_*"}, QDir::Dirs);
    }
};

} // namespace

class OrindeTest : public QObject {
    Q_OBJECT
private slots:
    void everyTableFreeAllSevenArePackedAndTheFormCloses()
    {
        Demo d;
        for (const auto& t : Demo::tables())
            QCOMPARE(d.deletedIn(t.second), 1);
        app::Orinde form(*d.window);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Indeksiranje"));
        QCOMPARE(form.progressBar()->minimum(), 0);
        QCOMPARE(form.progressBar()->maximum(), 7);
        test::pressKey(&form, Qt::Key_I, Qt::AltModifier);
        // The request to close windows comes first and the place of the copy second. No question
        // follows, because no table is held.
        QCOMPARE(d.prompter.kinds(), (QStringList{"message", "message"}));
        QCOMPARE(d.prompter.shown[0].title, QString("Napaka!"));
        QCOMPARE(d.prompter.shown[0].text, QString("Zapri vsa okna, nato lahko nadaljuješ"));
        QCOMPARE(d.prompter.shown[0].icon, app::Icon::None);
        QVERIFY(d.prompter.shown[1].text.startsWith("Varnostna kopija je v mapi "));
        // The form is a local object that closing merely hides, so its progress bar can still be
        // read.
        QCOMPARE(form.progressBar()->value(), 7);
        QVERIFY(!form.isVisible());
        for (const auto& t : Demo::tables())
            QCOMPARE(d.deletedIn(t.second), 0);
        // The copy keeps what packing removed, the code lists included.
        QCOMPARE(d.copies().size(), 1);
        const QString copy = QDir(QFileInfo(QFileInfo(d.session.gkPath).absolutePath()).absolutePath())
                                 .filePath(d.copies().first());
        // The seven tables are spread over two databases, so a copy with only one of the files
        // could not bring back all that was packed.
        QVERIFY(QFileInfo::exists(schema::databaseFile(copy, schema::Database::Sifranti)));
        QVERIFY(QFileInfo::exists(schema::databaseFile(copy, schema::Database::Gk)));
    }

    void openedInTheMainWindowItsChildWindowGoesWhenDone()
    {
        Demo d;
        app::FormRegistry registry;
        app::registerForms(registry);
        auto* form = qobject_cast<app::Orinde*>(registry.open("ORINDE", *d.window));
        QVERIFY(form);
        QCOMPARE(d.window->workspace()->subWindowList().size(), 1);
        test::pressKey(form, Qt::Key_V, Qt::AltModifier);
        test::clickButton(form->indeksiranjeButton());
        // The closed window is deleted later, through the event queue, and no event loop runs here
        // to do it. The pending deletion is therefore carried out by hand, and form must not be
        // used afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(d.window->workspace()->subWindowList().size(), 0);
        QCOMPARE(d.deletedIn("PROMGK"), 0);
    }

    void aTableHeldOpenIsAskedAboutAndIgnoreGoesOn()
    {
        Demo d;
        auto ws = app::ledgerWorkspace(*d.window, "Odprte postavke");
        // The cursor keeps PROMSA open until the test ends. It is declared after ws, so it is
        // destroyed before the workspace it reads from.
        auto open = std::make_unique<engine::Cursor>(*ws, "GK", "PROMSA");
        app::Orinde form(*d.window);
        form.show();
        test::pressKey(&form, Qt::Key_V, Qt::AltModifier); // "Naredi varnostno kopijo" off
        // Retry finds the table still held, so the same question comes a second time and is
        // answered with Ignore.
        d.prompter.choices.enqueue(app::Choice::Retry);
        d.prompter.choices.enqueue(app::Choice::Ignore);
        test::clickButton(form.indeksiranjeButton());
        QCOMPARE(d.prompter.kinds(), (QStringList{"message", "abortRetryIgnore", "abortRetryIgnore"}));
        for (int i : {1, 2}) {
            QCOMPARE(d.prompter.shown[i].title, QString("Napaka pri odpiranju PROMSA"));
            QCOMPARE(d.prompter.shown[i].text, QString("Zapri vsa okna in poskusi znova."));
            QCOMPARE(d.prompter.shown[i].icon, app::Icon::Stop);
        }
        // A skipped table counts on the bar as well: it reaches 7 although only six tables were
        // packed.
        QCOMPARE(form.progressBar()->value(), 7);
        QVERIFY(!form.isVisible());
        QCOMPARE(d.deletedIn("PROMSA"), 1);
        for (const char* t : {"PART", "UPOR", "PROMGK", "SIKOPL", "KOPL", "STM"})
            QCOMPARE(d.deletedIn(t), 0);
        QVERIFY(d.copies().isEmpty());
    }

    void retryAfterTheWindowClosedPacksTheTable()
    {
        Demo d;
        auto ws = app::ledgerWorkspace(*d.window, "Odprte postavke");
        auto open = std::make_unique<engine::Cursor>(*ws, "GK", "PROMSA");
        app::Orinde form(*d.window);
        form.show();
        test::pressKey(&form, Qt::Key_V, Qt::AltModifier); // "Naredi varnostno kopijo" off
        d.prompter.choices.enqueue(app::Choice::Retry);
        // The hook runs while the question is up, so the cursor is already gone when Retry tries
        // the table again.
        d.prompter.whileAsked = [&] { open.reset(); }; // the user closes the other window, then Retry
        test::clickButton(form.indeksiranjeButton());
        QCOMPARE(d.prompter.kinds(), (QStringList{"message", "abortRetryIgnore"}));
        QCOMPARE(d.deletedIn("PROMSA"), 0);
        QCOMPARE(form.progressBar()->value(), 7);
    }

    void abortLeavesTheRemainingTablesUntouched()
    {
        Demo d;
        auto ws = app::ledgerWorkspace(*d.window, "Kontni plan");
        auto open = std::make_unique<engine::Cursor>(*ws, "GK", "PROMGK");
        app::Orinde form(*d.window);
        form.show();
        test::pressKey(&form, Qt::Key_V, Qt::AltModifier); // "Naredi varnostno kopijo" off
        d.prompter.choices.enqueue(app::Choice::Abort);
        test::clickButton(form.indeksiranjeButton());
        QCOMPARE(d.prompter.kinds(), (QStringList{"message", "abortRetryIgnore"}));
        QCOMPARE(d.prompter.shown[1].title, QString("Napaka pri odpiranju PROMGK"));
        QVERIFY(!form.isVisible());
        // PART and UPOR are packed before PROMGK, so the bar stops at 2. Abort does not undo them:
        // their marked rows stay removed.
        QCOMPARE(form.progressBar()->value(), 2);
        QCOMPARE(d.deletedIn("PART"), 0);
        QCOMPARE(d.deletedIn("UPOR"), 0);
        for (const char* t : {"PROMGK", "PROMSA", "SIKOPL", "KOPL", "STM"})
            QCOMPARE(d.deletedIn(t), 1);
    }

    void aCopyThatFailsStopsBeforeAnyTable()
    {
        Demo d;
        // With no free space the copy must fail. The box is left ticked, so the copy is due before
        // the first table is touched.
        app::SafetyCopyBox::setFreeSpace([](const QString&) { return qint64(0); });
        app::Orinde form(*d.window);
        form.show();
        test::clickButton(form.indeksiranjeButton());
        QCOMPARE(d.prompter.kinds(), (QStringList{"message", "message"}));
        QCOMPARE(d.prompter.shown[1].title, QString("Napaka"));
        QVERIFY(d.prompter.shown[1].text.startsWith("Za varnostno kopijo ni dovolj prostora"));
        // After a failed copy the form stays open, whereas Abort closes it.
        QVERIFY(form.isVisible());
        QCOMPARE(form.progressBar()->value(), 0);
        for (const auto& t : Demo::tables())
            QCOMPARE(d.deletedIn(t.second), 1);
        QVERIFY(d.copies().isEmpty());
    }
};

GK_FORM_TEST_MAIN(OrindeTest)
#include "Orinde_test.moc"
