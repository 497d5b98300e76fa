/*
 * Runs the start-up as a chain of steps that fill the session piece by piece, where a cancelled
 * dialog or a failed step can end it early. The storage is made current first; then the settings
 * table is found, and its texts give the common folder, the company name and the ledger folder.
 * The paths of GK and SIFRANTI follow from these, and the run's workspace is opened on them before
 * the login. The settings are read and written through short-lived workspaces of their own.
 * Questions the user answers badly are asked again until an answer works or is cancelled.
 */
#include "app/shell/Startup.h"

#include "app/framework/Prompter.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "domain/codelists/VatPeriods.h"
#include "domain/posting/AccountTurnover.h"
#include "domain/installation/Installation.h"
#include "domain/installation/ServerPointer.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "schema/Check.h"
#include "schema/Files.h"
#include "schema/NameOrder.h"
#include "schema/Views.h"
#include "engine/Connection.h"

#include <QDir>
#include <QFileInfo>

namespace gk::app {

namespace {

constexpr int FolderWidth = 70; // pot_gk and pot_common hold this many characters

// The folder passed is empty because just the file name that belongs to a database name is wanted,
// for the search, the titles and the messages.
QString fileNameOf(const QString& name)
{
    return QFileInfo(schema::databaseFile(QString(), name)).fileName();
}

} // namespace

Startup::Startup(Session& session, Prompter& prompter, StartupWindows windows, Upgrades upgrades)
    : m_session(session), m_prompter(prompter), m_windows(std::move(windows)), m_upgrades(std::move(upgrades))
{
}

// A null pointer stands for a missing column and is different from any program version, even a
// blank one. " 5.1 " equals "5.1", while "5.1a" and "5.1A" differ.
bool Startup::versionsEqual(const QString& program, const QString* stored)
{
    return stored && program.trimmed() == stored->trimmed();
}

bool Startup::run()
{
    if (!chooseStorage())
        return false;
    const QString resources = schema::databaseFile(m_session.startFolder, QString::fromLatin1(schema::GkresName));
    if (!engine::databaseExists(resources))
        domain::createResourceTable(resources);

    if (!findSettingsTable())
        return false;
    bool versionDiffers = false;
    if (!readSettings(&versionDiffers))
        return false;
    bool upgraded = true;
    if (versionDiffers && m_upgrades.available()) {
        upgraded = m_upgrades.settingsTable(m_session.podaPath);
        // The second verdict is dropped: versionDiffers has to stay as first read, or the
        // databases would miss their upgrade further down.
        bool ignored = false;
        if (!readSettings(&ignored))
            return false;
    }

    m_session.searchPath = {m_session.startFolder};
    m_session.commonFolder = podaText(QStringLiteral("pot_common")).trimmed();
    if (!m_session.commonFolder.isEmpty())
        m_session.searchPath << m_session.commonFolder;

    m_windows.showMainWindow();
    if (podaText(QStringLiteral("naz_po")).trimmed().isEmpty())
        m_windows.editCompanySettings(m_session.podaPath);
    // Read again, since the form may just have stored the name. One still blank does not stop the
    // start.
    m_session.companyName = podaText(QStringLiteral("naz_po")).trimmed();
    m_windows.setCaption(QStringLiteral("Glavna Knjiga ") + m_session.companyName);

    if (!chooseLedgerFolder() || !openDatabases())
        return false;
    if (versionDiffers && m_upgrades.available()) {
        // The call stands left of && so that the databases are upgraded even after the settings
        // table's upgrade returned false. A false from either keeps the old version stored but
        // lets the start go on.
        upgraded = m_upgrades.databases(m_session) && upgraded;
        if (upgraded)
            writeProgramVersion();
    }
    if (!openWorkspace())
        return false;
    copyPeriodsToVatBooks();
    return m_windows.login(m_session);
}

bool Startup::chooseStorage()
{
    std::optional<engine::ServerAddress> server;
    try {
        server = domain::serverOfInstallation(m_session.startFolder);
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        return false;
    }
    if (!server) {
        engine::Storage::setCurrent(engine::Storage::folders());
        return true;
    }
    const QString poda = schema::databaseFile(m_session.startFolder, QString::fromLatin1(schema::PodaName));
    for (;;) {
        const std::optional<QString> password =
            m_prompter.password(QStringLiteral("Strežnik baz"),
                                QStringLiteral("Geslo uporabnika %1 za bazo %2 na strežniku %3:")
                                    .arg(server->user, server->database, server->host));
        if (!password)
            return false;
        // The password goes into a fresh copy on each turn, so a refused one never stays in the
        // address.
        engine::ServerAddress address = *server;
        address.password = *password;
        const engine::Storage storage = engine::Storage::onServer(address);
        try {
            // The answer itself is dropped, as a server without the settings table is a matter for
            // findSettingsTable. The storage is passed along because it becomes current only after
            // the connection has worked.
            engine::databaseExists(poda, storage); // connects: a wrong password is told here
            engine::Storage::setCurrent(storage);
            return true;
        } catch (const engine::EngineError& e) {
            m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        }
    }
}

bool Startup::findSettingsTable()
{
    const QString name = QString::fromLatin1(schema::PodaName);
    const QString here = schema::databaseFile(m_session.startFolder, name);
    if (engine::databaseExists(here)) {
        // Kept absolute because chooseLedgerFolder later changes the current directory, and
        // writeProgramVersion opens this path after that.
        m_session.podaPath = QFileInfo(here).absoluteFilePath();
        return true;
    }
    for (;;) {
        const LocateAnswer answer =
            m_prompter.locateOrInstall(QStringLiteral("Iščem ") + fileNameOf(name), m_session.startFolder);
        try {
            switch (answer.kind) {
            case LocateAnswer::Cancelled:
                return false;
            case LocateAnswer::Located:
                m_session.podaPath = QFileInfo(answer.path).absoluteFilePath();
                // podaText opens whatever m_session.podaPath names, so the path has to be set
                // first. An EngineError from it leads back to the question.
                podaText(QStringLiteral("naz_po")); // refuses a file that is no settings table
                return true;
            case LocateAnswer::Install:
                m_session.podaPath = domain::createInstallation(
                    m_session.startFolder,
                    {answer.install.userCode, answer.install.userName, answer.install.password},
                    answer.install.demoCompany, m_session.programVersion);
                return true;
            }
        } catch (const engine::EngineError& e) {
            m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        }
    }
}

// False means the table could not be read, not that the versions differ; *versionDiffers is then
// left untouched. A table without the version column counts as different.
bool Startup::readSettings(bool* versionDiffers)
{
    try {
        engine::Workspace ws(QStringLiteral("PODA"));
        ws.attach(m_session.podaPath, QStringLiteral("PODA"));
        setit(ws);
        engine::Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
        if (poda.def().fieldIndex(QStringLiteral("verzija_gk")) < 0) {
            *versionDiffers = true;
        } else {
            const QString stored = poda.text(QStringLiteral("verzija_gk"));
            *versionDiffers = !versionsEqual(m_session.programVersion, &stored);
        }
        return true;
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        return false;
    }
}

// The workspace lasts for this call alone, so no cursor of the start-up is left on PODA while an
// upgrade or the company form works on it. A missing column gives an empty text, which the callers
// treat like a blank field. Engine errors are passed on, and findSettingsTable relies on that to
// refuse a wrong file.
QString Startup::podaText(const QString& field)
{
    engine::Workspace ws(QStringLiteral("PODA"));
    ws.attach(m_session.podaPath, QStringLiteral("PODA"));
    setit(ws);
    engine::Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
    return poda.def().fieldIndex(field) < 0 ? QString() : poda.text(field);
}

void Startup::writePoda(const QString& field, const QString& value)
{
    engine::Workspace ws(QStringLiteral("PODA"));
    ws.attach(m_session.podaPath, QStringLiteral("PODA"));
    setit(ws);
    engine::Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
    // A settings table without rows gets its first one here, so the value has a row to go to.
    if (!poda.first())
        poda.append();
    poda.setValue(field, value);
}

bool Startup::chooseLedgerFolder()
{
    const QString gkName = schema::databaseName(schema::Database::Gk);
    QString folder = podaText(QStringLiteral("pot_gk")).trimmed();
    // A stored folder is kept only while the ledger database is still found in it; otherwise the
    // user chooses until a folder has one, or gets a new year made in it.
    if (folder.isEmpty() || !engine::databaseExists(schema::databaseFile(folder, gkName))) {
        for (;;) {
            folder = m_prompter.chooseFolder(QStringLiteral("Izberi mapo poslovnega leta"), m_session.startFolder);
            if (folder.isEmpty())
                return false;
            folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
            // 70 characters pass and 71 are refused. The check stands before createBusinessYear,
            // so no year is made in a folder that cannot be remembered.
            if (folder.size() > FolderWidth) {
                // Stored cut short, the folder would not be found at the next start.
                m_prompter.message(QStringLiteral("Napaka"),
                                   QStringLiteral("Pot %1 je daljša od %2 znakov. Izberi mapo s krajšo potjo.")
                                       .arg(folder)
                                       .arg(FolderWidth),
                                   Icon::Stop);
                continue;
            }
            if (engine::databaseExists(schema::databaseFile(folder, gkName)))
                break;
            if (!m_prompter.ask(QStringLiteral("Opozorilo"),
                                QStringLiteral("V mapi %1 ni poslovnega leta.\nUstvarim v njej novo, prazno poslovno "
                                               "leto ?")
                                    .arg(folder),
                                Icon::Question, false))
                continue;
            try {
                domain::createBusinessYear(folder);
                break;
            } catch (const engine::EngineError& e) {
                m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
            }
        }
        writePoda(QStringLiteral("pot_gk"), folder);
    }
    // A relative folder is resolved before the next line moves the current directory, which would
    // change what it points to.
    m_session.ledgerFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QDir::setCurrent(m_session.ledgerFolder);
    return true;
}

// A file from the search path and one picked by the user go through the same check, so a picked
// file with a problem brings the message and the dialog again. The first dialog comes without a
// message when the search found nothing.
QString Startup::locate(schema::Database db)
{
    const QString name = schema::databaseName(db);
    QString path = m_session.find(fileNameOf(name));
    for (;;) {
        if (!path.isEmpty()) {
            const std::optional<QString> problem = schema::databaseProblem(path, db);
            if (!problem)
                return QFileInfo(path).absoluteFilePath();
            m_prompter.message(QStringLiteral("Napaka"), *problem + QStringLiteral("\nPoiščite pravo datoteko ")
                                                              + fileNameOf(name) + u'.',
                               Icon::Stop);
        }
        path = m_prompter.openFile(QStringLiteral("Iščem ") + fileNameOf(name), m_session.ledgerFolder, QString());
        if (path.isEmpty())
            return {};
    }
}

bool Startup::openDatabases()
{
    const QString gk = locate(schema::Database::Gk);
    if (gk.isEmpty())
        return false;
    m_session.gkPath = gk;
    // On a server the path names no file: the caption says whose database it is.
    const engine::Storage& storage = engine::Storage::current();
    // The three texts go in through one arg call, so a percent sign with a digit inside one of
    // them is not taken for a placeholder.
    const QString place = storage.isServer() ? QStringLiteral("strežnik %1, baza %2: %3")
                                                   .arg(storage.server.host, storage.server.database, gk)
                                             : gk;
    // Set before SIFRANTI is looked for, so the caption already names the ledger if that search
    // has to ask.
    m_windows.setCaption(QStringLiteral("Glavna knjiga ") + m_session.companyName + QStringLiteral(" (") + place
                         + QStringLiteral(")"));
    const QString sifranti = locate(schema::Database::Sifranti);
    if (sifranti.isEmpty())
        return false;
    m_session.sifrantiPath = sifranti;
    return true;
}

bool Startup::openWorkspace()
{
    const QString gk = m_session.gkPath;
    const QString sifranti = m_session.sifrantiPath;
    try {
        auto ws = std::make_unique<engine::Workspace>(QStringLiteral("Glavna knjiga"));
        ws->attach(gk, schema::databaseName(schema::Database::Gk));
        ws->attach(sifranti, schema::databaseName(schema::Database::Sifranti));
        schema::bringNameOrders(*ws, schema::Database::Sifranti);
        setit(*ws);
        keepAccountTurnover(*ws);
        schema::createLedgerViews(ws->connection());
        // Handed over last: when a step above throws, the half-prepared workspace is dropped and
        // the session's own stays as it was.
        m_session.workspace = std::move(ws);
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        return false;
    }
    return true;
}

void Startup::keepAccountTurnover(engine::Workspace& ws)
{
    // A ledger made before the turnover kept per account gets it once, here, so that the
    // reports read it from the first run on.
    try {
        // Just the lock failure is swallowed below; another engine error reaches openWorkspace and
        // ends the start.
        domain::ensureAccountTurnover(ws);
    } catch (const engine::LockError&) {
        // Another workstation holds the lines exclusively: the reports sum the lines until the
        // next start, and the first save makes the table.
    }
}

// KPI is looked for beside the GK file in use, which the user may have located outside the ledger
// folder. The copy runs in its own workspace, and an engine error during it becomes a warning, so
// the login still follows.
void Startup::copyPeriodsToVatBooks()
{
    // Other programs may have changed the ledger's periods since the last run.
    const QString kpi = schema::databaseFile(QFileInfo(m_session.gkPath).absolutePath(), schema::Database::Kpi);
    if (!engine::databaseExists(kpi))
        return; // an older ledger: the upgrade makes KPI, and the periods form fills it
    try {
        engine::Workspace ws(QStringLiteral("Obdobja"));
        ws.attach(m_session.gkPath, schema::databaseName(schema::Database::Gk));
        ws.attach(kpi, schema::databaseName(schema::Database::Kpi));
        if (ws.connection().isReadOnly(schema::databaseName(schema::Database::Kpi)))
            return; // an archived year is viewed as it is
        domain::copyPeriodsToVatBooks(ws);
    } catch (const engine::EngineError& e) {
        // The run goes on: the books show the periods of the last copy until it succeeds.
        m_prompter.message(QStringLiteral("Opozorilo"),
                           QStringLiteral("Obdobij knjig DDV ni bilo mogoče uskladiti z obdobji glavne knjige:\n")
                               + e.message(),
                           Icon::Exclamation);
    }
}

// From the next start on, readSettings finds the versions equal and run skips both upgrades.
void Startup::writeProgramVersion()
{
    writePoda(QStringLiteral("verzija_gk"), m_session.programVersion.trimmed());
}

} // namespace gk::app
