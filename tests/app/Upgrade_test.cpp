/*
 * Runs the upgrade on a real installation made in a temporary folder and cut back to look older,
 * then checks which upgrade forms appeared, which tables exist, whether a copy was made and which
 * version is stored. OlderRun prepares the installation and start() sends it through app::Startup;
 * the last test uses a demo session and the menu entry instead. The form observer and the offer
 * runner are static hooks shared by the tests: they have to be set before the upgrade runs and
 * cleared before what they capture is gone.
 */
#include "DemoSession.h"
#include "MenuInput.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainMenu.h"
#include "app/shell/Session.h"
#include "app/shell/Startup.h"
#include "app/upgrade/UpgradeForm.h"
#include "app/upgrade/Upgrades.h"
#include "domain/installation/Installation.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/TableLock.h"
#include "schema/Files.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;
using gk::test::ScriptedPrompter;

namespace {

QString podaText(const QString& podaPath, const QString& field)
{
    engine::Workspace ws;
    ws.attach(podaPath, "PODA");
    engine::Cursor poda(ws, "PODA", "PODA");
    return poda.text(field).trimmed();
}

bool hasTable(const QString& path, const QString& table)
{
    engine::Connection c;
    c.attach(path, "F", engine::OpenMode::ReadOnly);
    return c.tableExists("F", table);
}

// Takes from a file what an older version did not have.
void exec(const QString& path, const QString& sql)
{
    // The connection closes on return, so it does not hold the file when the upgrade starts.
    engine::Connection c;
    c.attach(path, "F");
    c.exec(sql);
}

// A copy is a folder next to the original: for 2025 the pattern is 2025_kopija_*. Names come back
// without their path, and the list is empty when there is no copy.
QStringList copiesBeside(const QString& folder)
{
    const QFileInfo f(folder);
    return f.dir().entryList({f.fileName() + "_kopija_*"}, QDir::Dirs);
}

// An installation left by an older version: its settings table without nacin_pro, a ledger
// without SIKOPLBS and without its VAT books.
struct OlderRun {
    QTemporaryDir dir;
    app::Session session;
    ScriptedPrompter prompter;
    QStringList shown; // each upgrade form as the user saw it: "name|caption|text"
    QString poda;

    OlderRun()
    {
        session.startFolder = dir.path();
        // The installation is stored as 1.0.0 while the program calls itself 2.0.0; that
        // difference sets off the upgrade. The cuts below must come after this call, since they
        // need the finished files.
        poda = domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, false, "1.0.0");
        session.programVersion = "2.0.0";
        exec(poda, "ALTER TABLE PODA DROP COLUMN nacin_pro");
        exec(gk(), "DROP TABLE SIKOPLBS");
        QFile::remove(kpi());
        app::UpgradeForm::setWorkingObserver([this](app::UpgradeForm& f) {
            shown << f.objectName() + "|" + f.windowTitle() + "|" + f.textLabel()->text();
            QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(f.isVisible());
        });
    }
    // The observer captures this and a runner may capture a test's locals, so both are cleared
    // before a later upgrade could call them.
    ~OlderRun()
    {
        app::UpgradeForm::setWorkingObserver({});
        app::UpgradeCopyOffer::setRunner({});
    }
    QString ledger() const { return QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())); }
    QString gk() const { return schema::databaseFile(ledger(), schema::Database::Gk); }
    QString kpi() const { return schema::databaseFile(ledger(), schema::Database::Kpi); }
    QString sifranti() const
    {
        return schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti);
    }

    // Can be called again on the same installation: windows and upgrades are built anew, while
    // session and prompter carry over. The tests expect true even when the upgrade was stopped or
    // cancelled, as the program starts regardless.
    bool start()
    {
        app::StartupWindows windows;
        app::Upgrades upgrades;
        upgrades.available = [] { return true; };
        upgrades.settingsTable = [this](const QString& p) { return app::upgradeSettingsTable(p, prompter, nullptr); };
        upgrades.databases = [this](app::Session& s) { return app::upgradeDatabases(s, prompter, nullptr); };
        return app::Startup(session, prompter, windows, upgrades).run();
    }
};

// The offer as the user works it: the box left as it opens, "Nadgradi" by its access key.
int acceptByKeys(app::UpgradeCopyOffer& offer)
{
    // show() returns at once, unlike exec(), so the key can be sent from here; result() then holds
    // the answer.
    offer.show();
    test::pressKey(&offer, Qt::Key_N, Qt::AltModifier);
    return offer.result();
}

// In the order the upgrade runs, so a test that stops early compares with the first one or two.
const QStringList AllForms{"UPGRADE|Nadgrajevanje|Počakaj, nadgrajujem bazo podatkov!!!",
                           "UPGRADE_COMMON|Nadgrajevanje|Počakaj, nadgrajujem bazo podatkov!!!",
                           "UPGRADE_GK|Nadgrajevanje|Počakaj, nadgrajujem bazo podatkov!!!",
                           "UPGRADE_KPI|Nadgrajevanje|Počakaj, nadgrajujem bazo podatkov!!!"};

} // namespace

class UpgradeTest : public QObject {
    Q_OBJECT
private slots:
    void versionDifferenceUpgradesAfterTheCopyAndStoresTheVersion()
    {
        OlderRun run;
        bool ticked = false;
        app::UpgradeCopyOffer::setRunner([&](app::UpgradeCopyOffer& offer) {
            // Read before the offer is answered: the box has to open ticked, and that is why one
            // copy is expected below.
            ticked = offer.safetyCopy()->checkBox()->isChecked();
            return acceptByKeys(offer);
        });
        QVERIFY(run.start());
        QVERIFY(ticked);
        QCOMPARE(run.shown, AllForms);
        QCOMPARE(copiesBeside(run.ledger()).size(), 1);
        // The copy holds the year as it was before the upgrade.
        const QString copy = QFileInfo(run.ledger()).dir().filePath(copiesBeside(run.ledger()).first());
        QVERIFY(!hasTable(schema::databaseFile(copy, schema::Database::Gk), "SIKOPLBS"));
        QVERIFY(hasTable(run.gk(), "SIKOPLBS"));
        QVERIFY(hasTable(run.kpi(), "KNJIGAIR"));
        QCOMPARE(podaText(run.poda, "nacin_pro"), QString("1"));
        QCOMPARE(podaText(run.poda, "verzija_gk"), QString("2.0.0"));
    }

    void tableHeldElsewhereStopsTheUpgradeAndKeepsTheVersion()
    {
        OlderRun run;
        app::UpgradeCopyOffer::setRunner([](app::UpgradeCopyOffer& offer) {
            test::clickInto(offer.safetyCopy()->checkBox()); // no copy this time
            return acceptByKeys(offer);
        });
        {
            // The shared lock lives only in this block, so the first start meets it and the second
            // does not.
            engine::TableLock other(run.sifranti(), "PART", engine::Use::Shared, "druga postaja");
            QVERIFY(run.start());
        }
        // The upgrade stops in the common tables, so the ledger and the VAT books are not reached.
        QCOMPARE(run.shown, AllForms.mid(0, 2));
        QVERIFY(copiesBeside(run.ledger()).isEmpty());
        const QStringList errors = run.prompter.texts();
        QVERIFY2(std::any_of(errors.begin(), errors.end(), [](const QString& t) { return t.contains("PART"); }),
                 qPrintable(errors.join('\n')));
        QVERIFY(!hasTable(run.gk(), "SIKOPLBS"));
        QCOMPARE(podaText(run.poda, "verzija_gk"), QString("1.0.0"));

        // With the table free the next start finishes the upgrade.
        run.shown.clear();
        // The second start must not inherit the workspace of the first.
        run.session.workspace.reset();
        QVERIFY(run.start());
        QCOMPARE(run.shown, AllForms); // the settings table again: its version is not stored yet
        QVERIFY(hasTable(run.gk(), "SIKOPLBS"));
        QCOMPARE(podaText(run.poda, "verzija_gk"), QString("2.0.0"));
    }

    void cancelledOfferChangesNothing()
    {
        OlderRun run;
        app::UpgradeCopyOffer::setRunner([](app::UpgradeCopyOffer& offer) {
            offer.show();
            test::pressKey(&offer, Qt::Key_P, Qt::AltModifier);
            return offer.result();
        });
        QVERIFY(run.start());
        // The settings table is upgraded before the offer appears, so its form is there even after
        // a cancel.
        QCOMPARE(run.shown, AllForms.mid(0, 1));
        QVERIFY(!hasTable(run.gk(), "SIKOPLBS"));
        QVERIFY(copiesBeside(run.ledger()).isEmpty());
        QCOMPARE(podaText(run.poda, "verzija_gk"), QString("1.0.0"));
    }

    void menuEntryUpgradesWithoutWritingTheVersion()
    {
        test::DemoSession demo;
        const QString ledger = QFileInfo(demo.session.gkPath).absolutePath();
        exec(demo.session.gkPath, "DROP TABLE OBREVNOS");
        QStringList shown;
        // There is no OlderRun here to clear the hooks, so the test does it itself, right after
        // the menu entry has run and while shown still exists.
        app::UpgradeForm::setWorkingObserver([&](app::UpgradeForm& f) { shown << f.objectName(); });
        app::UpgradeCopyOffer::setRunner(acceptByKeys);
        app::FormRegistry forms;
        app::registerForms(forms);
        auto* menu = new app::MainMenu(*demo.window, forms);
        demo.window->show();
        QAction* entry = nullptr;
        for (QAction* a : menu->menuBar()->findChildren<QAction*>())
            if (a->text() == "Nadgradi bazo")
                entry = a;
        QVERIFY(entry);
        test::chooseFromMenu(menu->menuBar(), entry);
        app::UpgradeForm::setWorkingObserver({});
        app::UpgradeCopyOffer::setRunner({});
        // No UPGRADE form: the menu entry leaves the settings table alone, and the stored version
        // stays at 1.0.0.
        QCOMPARE(shown, (QStringList{"UPGRADE_COMMON", "UPGRADE_GK", "UPGRADE_KPI"}));
        QVERIFY(hasTable(demo.session.gkPath, "OBREVNOS"));
        QCOMPARE(copiesBeside(ledger).size(), 1);
        QCOMPARE(podaText(demo.session.podaPath, "verzija_gk"), QString("1.0.0"));
    }
};

GK_FORM_TEST_MAIN(UpgradeTest)

#include "Upgrade_test.moc"
