/*
 * Creates the databases of an installation or of a single business year, and takes back the ones
 * it made if a later step throws. A new installation first checks paths and user, then creates the
 * settings and code-list databases, then the year's three, and last writes the settings row, the
 * first user and the optional demo company in one workspace transaction. A CreatedFiles object
 * spans these steps: paths go in as work proceeds, and keep() empties it once everything has
 * succeeded.
 */
#include "domain/installation/Installation.h"

#include "domain/common/Records.h"
#include "domain/installation/DemoCompany.h"
#include "domain/users/Password.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "engine/Connection.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gk::domain {

namespace {

using schema::Database;

// Removes what a failed creation made, so that trying again starts from nothing.
class CreatedFiles {
public:
    // Called just before the database at `path` is created, so that a creation which throws
    // halfway is cleaned up too.
    void add(const QString& path) { m_paths << path; }
    void keep() { m_paths.clear(); }
    ~CreatedFiles()
    {
        for (const QString& p : m_paths) {
            try {
                engine::removeDatabase(p);
            } catch (const engine::EngineError&) {
                // The creation's own error is the one to tell; what is left is found next time.
            }
        }
    }

private:
    QStringList m_paths;
};

// The length is checked on the finished folder path, not on the start folder: a start folder of 63
// characters plus "/common" makes 70 and passes, 64 makes 71 and is refused.
void refuseLongPath(const QString& path)
{
    if (path.size() > StoredPathWidth)
        throw engine::EngineError(QStringLiteral("Pot %1 je daljša od %2 znakov; namestite program v mapo s krajšo potjo.")
                                      .arg(path)
                                      .arg(StoredPathWidth));
}

void createYearFiles(const QString& folder, CreatedFiles& created)
{
    if (!QDir().mkpath(folder))
        throw engine::EngineError(QStringLiteral("Mape %1 ni mogoče ustvariti.").arg(folder));
    const QString gk = schema::databaseFile(folder, Database::Gk);
    const QString kpi = schema::databaseFile(folder, Database::Kpi);
    const QString obresti = schema::databaseFile(folder, QString::fromLatin1(schema::ObrestiName));
    // All three paths are tested before the first one is registered. A database that was already
    // there therefore never enters `created`, and the cleanup cannot delete an existing year.
    for (const QString& p : {gk, kpi, obresti})
        if (engine::databaseExists(p))
            throw engine::EngineError(QStringLiteral("Datoteka %1 že obstaja.").arg(p));
    created.add(gk);
    schema::createDatabase(Database::Gk, gk);
    created.add(kpi);
    schema::createDatabase(Database::Kpi, kpi);
    created.add(obresti);
    schema::createObresti(obresti);
}

} // namespace

void createResourceTable(const QString& path)
{
    schema::createGkres(path);
}

void createBusinessYear(const QString& folder)
{
    CreatedFiles created;
    createYearFiles(folder, created);
    // Reached only when nothing has thrown; without it the destructor would remove the new year on
    // the way out.
    created.keep();
}

// Tests in the order code, name, password and reports only the first gap; a value of blanks alone
// counts as missing.
QString firstUserFault(const FirstUser& user)
{
    if (user.code.trimmed().isEmpty())
        return QStringLiteral("Šifra uporabnika je obvezen podatek");
    if (user.name.trimmed().isEmpty())
        return QStringLiteral("Naziv uporabnika je obvezen podatek");
    if (user.password.trimmed().isEmpty())
        return QStringLiteral("Geslo uporabnika je obvezen podatek");
    return {};
}

QString createInstallation(const QString& startFolder, const FirstUser& user, bool demo, const QString& programVersion)
{
    const QString start = QDir::cleanPath(QFileInfo(startFolder).absoluteFilePath());
    // Read once, so that the ledger folder's name and the demo data agree on the year even if it
    // changes while this runs.
    const int year = QDate::currentDate().year();
    const QString common = QDir(start).filePath(QStringLiteral("common"));
    const QString ledger = QDir(start).filePath(QString::number(year));
    refuseLongPath(common);
    refuseLongPath(ledger);
    if (user.code.trimmed().isEmpty() || passwordText(user.password).isEmpty())
        throw engine::EngineError(QStringLiteral("Šifra in geslo prvega uporabnika sta obvezna podatka."));

    const QString poda = schema::databaseFile(start, QString::fromLatin1(schema::PodaName));
    const QString sifranti = schema::databaseFile(common, Database::Sifranti);
    for (const QString& p : {poda, sifranti})
        if (engine::databaseExists(p))
            throw engine::EngineError(QStringLiteral("Datoteka %1 že obstaja.").arg(p));
    if (!QDir().mkpath(common))
        throw engine::EngineError(QStringLiteral("Mape %1 ni mogoče ustvariti.").arg(common));

    // Declared before the workspace, so on an exception the workspace is destroyed first and the
    // files are removed after it.
    CreatedFiles created;
    created.add(poda);
    schema::createPoda(poda);
    created.add(sifranti);
    schema::createDatabase(Database::Sifranti, sifranti);
    // Shares `created` with the two databases above: if the year's folder already holds a ledger,
    // the settings and code lists just made are removed again.
    createYearFiles(ledger, created);

    const QString hash = hashPassword(user.password);
    engine::Workspace ws(QStringLiteral("Nova namestitev"));
    ws.attach(poda, QStringLiteral("PODA"));
    ws.attach(sifranti, schema::databaseName(Database::Sifranti));
    ws.attach(schema::databaseFile(ledger, Database::Gk), schema::databaseName(Database::Gk));
    ws.atomically([&] {
        engine::Cursor settings(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
        appendRecord(settings, {{"pot_gk", ledger},
                                {"pot_common", common},
                                {"verzija_gk", programVersion.trimmed()},
                                {"nacin_pro", engine::Value::integer(1)}});
        engine::Cursor users(ws, schema::databaseName(Database::Sifranti), QStringLiteral("UPOR"));
        // Code and name are stored trimmed and in capitals, so " ana " becomes "ANA".
        appendRecord(users, {{"sif_up", user.code.trimmed().toUpper()},
                             {"naz_up", user.name.trimmed().toUpper()},
                             {"ges_up", hash},
                             {"sto_up", engine::Value::integer(5)}});
        if (demo)
            fillDemoCompany(ws, year);
        return true;
    });
    created.keep();
    return poda;
}

} // namespace gk::domain
