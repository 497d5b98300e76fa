/*
 * Opens an installation for a command-line tool and logs a user in. The constructor works in a
 * fixed order: choose the storage, read the settings table, resolve the folders, check the
 * databases, open the main workspace and authenticate; each step uses what the earlier ones stored
 * in the public fields. Afterwards require compares the stored level with a gate, and workspace
 * opens further connections to the same two databases. All of these share one lock patience, and
 * failures reach the caller as Refused.
 */
#include "tools/ToolSession.h"

#include "domain/installation/ServerPointer.h"
#include "domain/maintenance/SafetyCopy.h"
#include "domain/posting/AccountTurnover.h"
#include "domain/users/Login.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "schema/Check.h"
#include "schema/Files.h"
#include "schema/NameOrder.h"
#include "schema/Views.h"
#include "tools/Arguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace gk::tools {

namespace {

// The default is 10 seconds. Zero is accepted and means no waiting: LockPatience then answers
// false the first time it is asked.
int patienceOf(const Arguments& args)
{
    bool ok = false;
    const int seconds = args.value(QStringLiteral("cakaj"), QStringLiteral("10")).toInt(&ok);
    if (!ok || seconds < 0)
        throw Refused{QStringLiteral("Možnost --cakaj potrebuje število sekund"), 2};
    return seconds;
}

// From base /data/gk, the folder ../2024 becomes /data/2024; a folder that is already absolute
// ignores the base.
QString absoluteIn(const QString& base, const QString& folder)
{
    return QDir::cleanPath(QDir(base).absoluteFilePath(folder));
}

// The database file, refused unless it passes the check the start-up makes of it.
QString checkedDatabase(const QString& folder, schema::Database db)
{
    const QString path = schema::databaseFile(folder, db);
    // Existence is tested first, so a missing file is named by its path instead of being reported
    // as a structure problem.
    if (!engine::databaseExists(path))
        throw Refused{QStringLiteral("Ne najdem datoteke %1").arg(QDir::toNativeSeparators(path))};
    if (const std::optional<QString> problem = schema::databaseProblem(path, db))
        throw Refused{*problem};
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

// Each call opens a workspace of its own and closes it on return. A table without rows gives an
// empty text, just like a missing column, so callers must treat empty as not set.
QString podaText(const QString& podaPath, const QString& field)
{
    engine::Workspace ws(QStringLiteral("PODA"));
    ws.attach(podaPath, QStringLiteral("PODA"));
    engine::Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
    if (poda.def().fieldIndex(field) < 0 || !poda.first())
        return {};
    return poda.text(field);
}

namespace {

QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Refused{QStringLiteral("Datoteke z geslom ni mogoče brati: %1").arg(file.fileName())};
    // readLine keeps the line ending, "\r\n" included, which would otherwise become part of the
    // password. Spaces are kept, and an empty file gives an empty password.
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// An installation on a server: its password from a file or from PGPASSWORD, the variable
// every PostgreSQL tool reads; never from an argument, which any user sees in the process list.
void useServerOf(const QString& installationFolder, const Arguments& args)
{
    std::optional<engine::ServerAddress> server = domain::serverOfInstallation(installationFolder);
    // Without a server the current storage stays as it was.
    if (!server)
        return;
    // The file wins over PGPASSWORD when both are given; with neither, the address keeps the
    // password it came with.
    if (args.has(QStringLiteral("geslo-streznika-datoteka")))
        server->password = firstLine(args.value(QStringLiteral("geslo-streznika-datoteka")));
    else if (qEnvironmentVariableIsSet("PGPASSWORD"))
        server->password = qEnvironmentVariable("PGPASSWORD");
    // Connections opened from here on go to the server, so this has to run before the first look
    // at the settings table.
    engine::Storage::setCurrent(engine::Storage::onServer(*server));
}

} // namespace

QString readPassword(const Arguments& args)
{
    if (args.has(QStringLiteral("geslo-datoteka")))
        return firstLine(args.value(QStringLiteral("geslo-datoteka")));
    // At the end of input the line is empty and goes to the login as an empty password. The stream
    // may read ahead past the first line, so the rest of standard input is not left for another
    // reader.
    QTextStream in(stdin);
    QString line = in.readLine();
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// The patience is set up first, as the workspace opened further down takes a pointer to it. A bad
// --cakaj is therefore refused before anything is opened.
ToolSession::ToolSession(const Arguments& args) : m_patience(patienceOf(args))
{
    installationFolder = QDir(args.folder).absolutePath();
    podaPath = schema::databaseFile(installationFolder, QString::fromLatin1(schema::PodaName));
    // Engine errors from any step are turned into Refused with their own message, so a caller has
    // one kind of failure to handle.
    try {
        useServerOf(installationFolder, args);
        if (!engine::databaseExists(podaPath))
            throw Refused{QStringLiteral("Iščem ") + QFileInfo(podaPath).fileName()};
        // The program upgrades an older structure when it starts; the tool works only on one
        // already upgraded, never writing into tables of another shape.
        if (podaText(podaPath, QStringLiteral("verzija_gk")).trimmed() != QStringLiteral(GK_VERSION))
            throw Refused{QStringLiteral("Namestitev ni različice %1: najprej jo odprite s programom, ki jo posodobi.")
                              .arg(QStringLiteral(GK_VERSION))};
        const QString common = podaText(podaPath, QStringLiteral("pot_common")).trimmed();
        // An empty pot_common means the installation folder itself, whereas an empty pot_gk below
        // is refused: without a business year there is no ledger to open.
        commonFolder = common.isEmpty() ? installationFolder : absoluteIn(installationFolder, common);
        const QString ledger = podaText(podaPath, QStringLiteral("pot_gk")).trimmed();
        if (ledger.isEmpty())
            throw Refused{QStringLiteral("Izberi mapo poslovnega leta")};
        ledgerFolder = absoluteIn(installationFolder, ledger);
        gkPath = checkedDatabase(ledgerFolder, schema::Database::Gk);
        // The code lists are found in the ledger folder first, then the common folder.
        const QString here = schema::databaseFile(ledgerFolder, schema::Database::Sifranti);
        // Existence alone picks the folder and the check follows. A damaged file in the ledger
        // folder is thus refused, not passed over for the one in the common folder.
        sifrantiPath = checkedDatabase(engine::databaseExists(here) ? ledgerFolder : commonFolder, schema::Database::Sifranti);

        // workspace reads gkPath and sifrantiPath, so both must be set by now.
        m_ws = workspace(QStringLiteral("gk-orodja"));
        schema::bringNameOrders(*m_ws, schema::Database::Sifranti);
        const QString code = args.required(QStringLiteral("uporabnik"));
        const auto user = domain::authenticate(*m_ws, code, readPassword(args));
        // A wrong code and a wrong password get the same message, with code 3; a missing right
        // gets 4 in requireLevel.
        if (!user)
            throw Refused{QStringLiteral("Napačna šifra uporabnika ali geslo"), 3};
        sif_up = user->code.trimmed();
        sto_up = user->level;
        // Reached only after a successful login, so a refused user does not set off this
        // preparation of the ledger.
        domain::ensureAccountTurnover(*m_ws);
        schema::createLedgerViews(m_ws->connection());
    } catch (const engine::EngineError& e) {
        throw Refused{e.message()};
    }
}

// m_patience is declared before m_ws and so is destroyed after it; the main workspace's observer
// stays valid to the end.
ToolSession::~ToolSession() = default;

// A free function, so that a command that logs in without a ToolSession can apply the same test
// and message.
void requireLevel(const domain::AccessGate& gate, const QString& what, const QString& user, int level)
{
    if (!gate.admits(level))
        throw Refused{QStringLiteral("Uporabnik %1 (nivo %2) nima pravice za: %3").arg(user).arg(level).arg(what), 4};
}

void ToolSession::require(const domain::AccessGate& gate, const QString& what) const
{
    requireLevel(gate, what, sif_up, sto_up);
}

QString ToolSession::safetyCopy(const QStringList& files, const QList<QPair<QString, QString>>& held,
                                const QString& holder) const
{
    // The ledger folder is supplied here; the caller names only the files and the tables it holds.
    const domain::SafetyCopyResult result = domain::makeSafetyCopy({ledgerFolder, files, held, holder});
    if (!result.ok())
        throw Refused{result.refusal->text};
    return QStringLiteral("Varnostna kopija je v mapi %1").arg(QDir::toNativeSeparators(result.folder));
}

// The connection gets a pointer into this session, so a workspace must not outlive the session
// that made it. m_patience is mutable because this const method hands it out for changing.
void ToolSession::prepare(engine::Workspace& ws) const
{
    ws.connection().setLockWaitObserver(&m_patience);
}

// Every call gives a separate workspace owned by the caller, and the lock patience is in place
// before it is returned.
std::unique_ptr<engine::Workspace> ToolSession::workspace(const QString& name) const
{
    auto ws = std::make_unique<engine::Workspace>(name);
    ws->attach(gkPath, schema::databaseName(schema::Database::Gk));
    ws->attach(sifrantiPath, schema::databaseName(schema::Database::Sifranti));
    prepare(*ws);
    return ws;
}

} // namespace gk::tools
