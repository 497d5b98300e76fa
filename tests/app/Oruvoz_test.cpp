/*
 * Drives the ledger import form against transfer files written by the tests themselves. Transfer
 * opens the demo company and offers two folders, the ledger's own and one the form does not know,
 * in which a test creates PRENOSGK and PRENOSSA with one row each for document U9. A test then
 * clicks the transfer button and reads two results: the prompts recorded by the prompter and the
 * lines stored under U9. The server case needs OnTheServer built before Transfer, because the demo
 * databases are created in whatever storage is current at that moment.
 */
#include "DemoSession.h"
#include "app/maintenance/Oruvoz.h"
#include "app/posting/PostingTools.h"
#include "domain/common/Records.h"
#include "domain/dataimport/TransferImport.h"
#include "engine/Cursor.h"
#include "schema/Create.h"
#include "schema/Tables.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace gk;
using engine::Value;

namespace {

// The demo company with the two transfer files written by another module.
struct Transfer : test::DemoSession {
    QString ledger, elsewhere;

    Transfer() : test::DemoSession(4)
    {
        // The folder comes from the path of the GK database and is handed to the session, so files
        // made in `ledger` are found without asking.
        ledger = QFileInfo(session.gkPath).absolutePath();
        session.ledgerFolder = ledger;
        // Lies beside the ledger's folder in the same temporary directory, so a file here has to
        // be pointed out by the user.
        elsewhere = QDir(dir.path()).filePath("drugje");
        QDir().mkpath(elsewhere);
    }
    QString make(const QString& folder, const char* name)
    {
        // The storage is given explicitly as folders, so the table is a file on disk even while
        // the current storage is the server. A name other than PRENOSGK gets the PRENOSSA
        // structure.
        const QString path = schema::databaseFile(folder, name);
        schema::createFreeTable(name == QLatin1String("PRENOSGK") ? schema::prenosgkTable() : schema::prenossaTable(),
                                path, engine::Storage::folders());
        return path;
    }
    void addRow(const QString& path, const char* name, const char* account, std::int64_t debit, const char* partner = "1")
    {
        // The workspace lasts for this call, so the file is let go before the form opens it. The
        // amount is in hundredths: debit 12345 becomes 123,45.
        engine::Workspace ws("test", engine::Storage::folders());
        ws.attach(path, name);
        engine::Cursor c(ws, name, name);
        domain::appendRecord(c, {{"sif_nal", Value("U9")}, {"datum_nal", Value(QDate(2026, 6, 30))},
                                 {"sif_kon", Value(account)}, {"sif_proti", Value("7600")}, {"tekst", Value("IZ BLAGAJNE")},
                                 {"debet", Value(engine::Decimal(debit, 2))}});
        // The cursor stands on the row just appended, so these two values complete that same row.
        // An empty partner makes the row one that the import refuses.
        if (name == QLatin1String("PRENOSSA")) {
            c.setValue("sif_pp", Value(partner));
            c.setValue("veznidok", Value::integer(77));
        }
    }
    std::int64_t linesOf(const char* document)
    {
        // A workspace of its own reads what is stored in the ledger, independently of the form.
        // The number is fitted to ten characters before it is compared with sif_nal.
        auto ws = app::ledgerWorkspace(*window, "test");
        engine::Cursor lines(*ws, "GK", "PROMGK");
        lines.setFilter({"sif_nal = ?", {Value(engine::fitText(document, 10))}});
        return lines.count();
    }
};

// The run's storage is the test server while it lives; the installation's databases made there
// go with it.
struct OnTheServer {
    engine::Storage server;
    // Filled by the test once the session's paths are known; a database not listed here stays on
    // the server.
    QStringList paths;
    explicit OnTheServer(const engine::ServerAddress& address) : server(engine::Storage::onServer(address))
    {
        engine::Storage::setCurrent(server);
    }
    // Runs after the Transfer declared later in the test is gone, and also when a failed check
    // leaves the test early. The current storage is put back first, so later tests work in folders
    // again; the existence check allows paths whose database was never created.
    ~OnTheServer()
    {
        engine::Storage::setCurrent(engine::Storage::folders());
        for (const QString& p : paths)
            if (engine::databaseExists(p, server))
                engine::removeDatabase(p, server);
    }
};

// The host alone decides: unset or empty means no server. The other variables are taken as they
// are, and a missing port reads as 0.
std::optional<engine::ServerAddress> testServer()
{
    const QString host = qEnvironmentVariable("GK_TEST_SERVER_HOST");
    if (host.isEmpty())
        return std::nullopt;
    return engine::ServerAddress{host, qEnvironmentVariableIntValue("GK_TEST_SERVER_PORT"),
                                 qEnvironmentVariable("GK_TEST_SERVER_DATABASE"),
                                 qEnvironmentVariable("GK_TEST_SERVER_USER"),
                                 qEnvironmentVariable("GK_TEST_SERVER_PASSWORD")};
}

} // namespace

class OruvozTest : public QObject {
    Q_OBJECT
private slots:
    void filesInTheLedgerFolderAreImportedAndTheFormCloses()
    {
        Transfer d;
        d.addRow(d.make(d.ledger, "PRENOSGK"), "PRENOSGK", "1000", 12345);
        // This row carries the same amount but does not become a line in PROMGK, which is why the
        // count below is 1 and not 2.
        d.addRow(d.make(d.ledger, "PRENOSSA"), "PRENOSSA", "1200", 12345);
        app::Oruvoz form(*d.window);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Uvoz v glavno knjigo"));
        test::clickButton(form.transferButton());
        QCOMPARE(d.prompter.kinds(), QStringList());
        QCOMPARE(d.linesOf("U9"), 1);
        // The form may close only when later events are handled, so the check polls instead of
        // looking once.
        QTRY_VERIFY(!form.isVisible());
    }

    // With the ledger on a server the transfer files are still files in the ledger's folder:
    // found there, imported into the server's ledger, and marked.
    void filesInTheLedgerFolderAreImportedIntoALedgerOnTheServer()
    {
        const std::optional<engine::ServerAddress> address = testServer();
        if (!address) {
            // Turns the skip into a failure, so a run that must cover the server cannot pass
            // without one.
            if (qEnvironmentVariable("GK_TEST_SERVER_REQUIRED") == QLatin1String("1"))
                QFAIL("GK_TEST_SERVER_REQUIRED=1, but GK_TEST_SERVER_HOST is not set");
            QSKIP("no test server (GK_TEST_SERVER_HOST)");
        }
        // Must stand before Transfer: it switches the storage in which the demo databases are
        // made, and being destroyed last it removes them after the session has ended.
        OnTheServer storage(*address);
        Transfer d;
        const QString common = QDir(d.dir.path()).filePath("common");
        // Listed before the first check that could end the test, so a failure still cleans up.
        storage.paths << d.session.podaPath << d.session.gkPath << d.session.sifrantiPath
                      << schema::databaseFile(d.ledger, schema::Database::Kpi) << schema::databaseFile(d.ledger, "OBRESTI")
                      << schema::databaseFile(d.dir.path(), "gkres") << schema::databaseFile(common, "gkres");
        // Without this the test could pass while working on folders.
        QVERIFY(d.session.workspace->connection().onServer());
        const QString gk = d.make(d.ledger, "PRENOSGK");
        d.addRow(gk, "PRENOSGK", "1000", 12345);
        d.addRow(d.make(d.ledger, "PRENOSSA"), "PRENOSSA", "1200", 12345);
        app::Oruvoz form(*d.window);
        form.show();
        test::clickButton(form.transferButton());
        QCOMPARE(d.prompter.kinds(), QStringList());
        QCOMPARE(d.linesOf("U9"), 1);
        QTRY_VERIFY(!form.isVisible());
        // Opens the transfer file as a file again, past the server storage that is still current.
        engine::Workspace files("test", engine::Storage::folders());
        files.attach(gk, "PRENOSGK");
        engine::Cursor marks(files, "PRENOSGK", "PRENOSGK");
        // An imported row carries a nonzero zap_st, so a row still at 0 would be one left
        // unmarked.
        marks.setFilter({"zap_st = 0", {}});
        QCOMPARE(marks.count(), 0);
    }

    void aFileNotFoundIsAskedForByNameAndGivingUpDoesNothing()
    {
        Transfer d;
        const QString gk = d.make(d.elsewhere, "PRENOSGK");
        d.addRow(gk, "PRENOSGK", "1000", 500);
        d.addRow(d.make(d.elsewhere, "PRENOSSA"), "PRENOSSA", "1200", 500);
        app::Oruvoz form(*d.window);
        form.show();
        d.prompter.files.enqueue(gk); // PRENOSGK found by the user, PRENOSSA given up
        test::clickButton(form.transferButton());
        // The queue holds one path: the first dialog takes it, the second finds nothing queued and
        // counts as given up.
        QCOMPARE(d.prompter.kinds(), (QStringList{"openFile", "openFile"}));
        QCOMPARE(d.prompter.shown[0].text, QString("Poišči datoteko PRENOSGK"));
        QCOMPARE(d.prompter.shown[1].text, QString("Poišči datoteko PRENOSSA"));
        // The row of PRENOSGK was readable, yet it is not imported alone: both files are needed.
        QCOMPARE(d.linesOf("U9"), 0);
        QVERIFY(form.isVisible());
    }

    void aFaultyRowIsShownAsAnErrorAndNothingIsImported()
    {
        Transfer d;
        d.addRow(d.make(d.ledger, "PRENOSGK"), "PRENOSGK", "1000", 12345);
        // The empty partner is the single fault; the PRENOSGK row is valid, so the count of 0
        // below shows that the import is all or nothing.
        d.addRow(d.make(d.ledger, "PRENOSSA"), "PRENOSSA", "1200", 12345, "");
        app::Oruvoz form(*d.window);
        form.show();
        test::clickButton(form.transferButton());
        QCOMPARE(d.prompter.kinds(), QStringList{"message"});
        QCOMPARE(d.prompter.shown[0].title, QString("Napaka"));
        QCOMPARE(d.prompter.shown[0].icon, app::Icon::Stop);
        QVERIFY2(d.prompter.shown[0].text.startsWith("Šifra partnerja je obvezen podatek"),
                 qPrintable(d.prompter.shown[0].text));
        QCOMPARE(d.linesOf("U9"), 0);
    }
};

GK_FORM_TEST_MAIN(OruvozTest)
#include "Oruvoz_test.moc"
