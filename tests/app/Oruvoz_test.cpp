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
        ledger = QFileInfo(session.gkPath).absolutePath();
        session.ledgerFolder = ledger;
        elsewhere = QDir(dir.path()).filePath("drugje");
        QDir().mkpath(elsewhere);
    }
    QString make(const QString& folder, const char* name)
    {
        const QString path = schema::databaseFile(folder, name);
        schema::createFreeTable(name == QLatin1String("PRENOSGK") ? schema::prenosgkTable() : schema::prenossaTable(),
                                path);
        return path;
    }
    void addRow(const QString& path, const char* name, const char* account, std::int64_t debit, const char* partner = "1")
    {
        engine::Workspace ws;
        ws.attach(path, name);
        engine::Cursor c(ws, name, name);
        domain::appendRecord(c, {{"sif_nal", Value("U9")}, {"datum_nal", Value(QDate(2026, 6, 30))},
                                 {"sif_kon", Value(account)}, {"sif_proti", Value("7600")}, {"tekst", Value("IZ BLAGAJNE")},
                                 {"debet", Value(engine::Decimal(debit, 2))}});
        if (name == QLatin1String("PRENOSSA")) {
            c.setValue("sif_pp", Value(partner));
            c.setValue("veznidok", Value::integer(77));
        }
    }
    std::int64_t linesOf(const char* document)
    {
        auto ws = app::ledgerWorkspace(*window, "test");
        engine::Cursor lines(*ws, "GK", "PROMGK");
        lines.setFilter({"sif_nal = ?", {Value(engine::fitText(document, 10))}});
        return lines.count();
    }
};

} // namespace

class OruvozTest : public QObject {
    Q_OBJECT
private slots:
    void filesInTheLedgerFolderAreImportedAndTheFormCloses()
    {
        Transfer d;
        d.addRow(d.make(d.ledger, "PRENOSGK"), "PRENOSGK", "1000", 12345);
        d.addRow(d.make(d.ledger, "PRENOSSA"), "PRENOSSA", "1200", 12345);
        app::Oruvoz form(*d.window);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Uvoz v glavno knjigo"));
        test::clickButton(form.transferButton());
        QCOMPARE(d.prompter.kinds(), QStringList());
        QCOMPARE(d.linesOf("U9"), 1);
        QTRY_VERIFY(!form.isVisible());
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
        QCOMPARE(d.prompter.kinds(), (QStringList{"openFile", "openFile"}));
        QCOMPARE(d.prompter.shown[0].text, QString("Poišči datoteko PRENOSGK"));
        QCOMPARE(d.prompter.shown[1].text, QString("Poišči datoteko PRENOSSA"));
        QCOMPARE(d.linesOf("U9"), 0);
        QVERIFY(form.isVisible());
    }

    void aFaultyRowIsShownAsAnErrorAndNothingIsImported()
    {
        Transfer d;
        d.addRow(d.make(d.ledger, "PRENOSGK"), "PRENOSGK", "1000", 12345);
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
