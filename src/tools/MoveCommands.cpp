#include "domain/common/DisplayFormat.h"
#include "domain/maintenance/StorageMove.h"
#include "domain/users/Login.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/ToolSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Moving a business year and the code lists to a database server and back. The server's
// password is never a command-line argument, where every user of the machine could read it
// in the process list: it comes from PGPASSWORD, as for PostgreSQL's own tools, or is typed
// on the terminal without echo. It is printed nowhere.

namespace gk::tools {

namespace {

// The password typed on the controlling terminal with the echo off; standard input may be
// taken by the program's own password.
QString typedPassword()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        throw Refused{QStringLiteral("Geslo za strežnik ni podano: nastavite PGPASSWORD ali zaženite ukaz v terminalu.")};
    termios before{};
    const bool quiet = ::tcgetattr(tty, &before) == 0;
    if (quiet) {
        termios off = before;
        off.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &off);
    }
    const QByteArray prompt = QStringLiteral("Geslo za strežnik: ").toUtf8();
    (void)!::write(tty, prompt.constData(), size_t(prompt.size()));
    QByteArray line;
    char ch = 0;
    while (::read(tty, &ch, 1) == 1 && ch != '\n')
        line += ch;
    if (quiet)
        ::tcsetattr(tty, TCSAFLUSH, &before);
    (void)!::write(tty, "\n", 1);
    ::close(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

engine::Storage serverOf(const Arguments& args)
{
    engine::ServerAddress a;
    a.host = args.required(QStringLiteral("streznik"));
    bool ok = true;
    a.port = args.value(QStringLiteral("vrata"), QStringLiteral("5432")).toInt(&ok);
    if (!ok || a.port <= 0 || a.port > 65535)
        throw Refused{QStringLiteral("Možnost --vrata potrebuje številko vrat (1 do 65535)"), 2};
    a.database = args.required(QStringLiteral("baza"));
    a.user = args.required(QStringLiteral("uporabnik-baze"));
    a.password = qEnvironmentVariableIsSet("PGPASSWORD") ? qEnvironmentVariable("PGPASSWORD") : typedPassword();
    return engine::Storage::onServer(a);
}

// Plain connections (the settings table, the login) go to `storage` while it lives.
class OnStorage {
public:
    explicit OnStorage(const engine::Storage& storage) : m_before(engine::Storage::current())
    {
        engine::Storage::setCurrent(storage);
    }
    ~OnStorage() { engine::Storage::setCurrent(m_before); }
    OnStorage(const OnStorage&) = delete;
    OnStorage& operator=(const OnStorage&) = delete;

private:
    engine::Storage m_before;
};

// Where the installation keeps the year and the code lists, as its settings table names them.
struct Places {
    QString installation;
    QString poda;
    QString ledger;
    QString common;
};

// Read from the settings table where the move finds it: on the source storage.
Places placesOf(const Arguments& args, const engine::Storage& source)
{
    const OnStorage on(source);
    Places p;
    p.installation = QDir(args.folder).absolutePath();
    p.poda = schema::databaseFile(p.installation, QString::fromLatin1(schema::PodaName));
    const QString& poda = p.poda;
    if (!domain::holdsDatabase(source, poda))
        throw Refused{QStringLiteral("Iščem ") + QFileInfo(poda).fileName()};
    // The target gets the structure the source has: only the current one is moved.
    if (podaText(poda, QStringLiteral("verzija_gk")).trimmed() != QStringLiteral(GK_VERSION))
        throw Refused{QStringLiteral("Namestitev ni različice %1: najprej jo odprite s programom, ki jo posodobi.")
                          .arg(QStringLiteral(GK_VERSION))};
    const auto inInstallation = [&](const QString& folder) {
        return QDir::cleanPath(QDir(p.installation).absoluteFilePath(folder));
    };
    const QString common = podaText(poda, QStringLiteral("pot_common")).trimmed();
    p.common = common.isEmpty() ? p.installation : inInstallation(common);
    const QString year = args.value(QStringLiteral("leto")).trimmed();
    const QString ledger = year.isEmpty() ? podaText(poda, QStringLiteral("pot_gk")).trimmed() : year;
    if (ledger.isEmpty())
        throw Refused{QStringLiteral("Izberi mapo poslovnega leta")};
    p.ledger = inInstallation(ledger);
    return p;
}

// The code lists as the program finds them: in the ledger folder first, then the common folder.
QString sifrantiOn(const engine::Storage& storage, const Places& p)
{
    engine::Connection c(storage);
    const QString here = schema::databaseFile(p.ledger, schema::Database::Sifranti);
    return c.driver().databaseProblem(here) ? schema::databaseFile(p.common, schema::Database::Sifranti) : here;
}

// The administrator logs in on the code lists being moved, wherever they are now.
void logIn(const engine::Storage& storage, const QString& sifranti, const Arguments& args, const QString& what)
{
    std::optional<domain::LoggedInUser> user;
    {
        const OnStorage on(storage);
        engine::Workspace ws(what);
        ws.attach(sifranti, schema::databaseName(schema::Database::Sifranti));
        user = domain::authenticate(ws, args.required(QStringLiteral("uporabnik")), readPassword(args));
    }
    if (!user)
        throw Refused{QStringLiteral("Napačna šifra uporabnika ali geslo"), 3};
    requireLevel(domain::commandWindowGate(), what, user->code.trimmed(), user->level);
}

int move(const Arguments& args, QTextStream& out, bool toServer)
{
    const QString what = toServer ? QStringLiteral("Prenos na strežnik") : QStringLiteral("Prenos s strežnika");
    const engine::Storage server = serverOf(args);
    const engine::Storage folders = engine::Storage::folders();
    const engine::Storage& from = toServer ? folders : server;
    const engine::Storage& to = toServer ? server : folders;
    // A later year follows one whose move took the code lists and the settings along.
    const bool yearOnly = args.has(QStringLiteral("brez-sifrantov"));
    QList<domain::MovedDatabase> databases;
    try {
        const Places places = placesOf(args, from);
        const QString sifranti = sifrantiOn(from, places);
        logIn(from, sifranti, args, what);
        if (yearOnly && !(domain::holdsDatabase(to, sifranti) && domain::holdsDatabase(to, places.poda)))
            throw Refused{QStringLiteral("Na cilju ni šifrantov in nastavitev namestitve: leto prenesite brez --brez-sifrantov.")};
        databases = domain::installationDatabases(from, places.installation, places.ledger, sifranti,
                                                  yearOnly ? domain::SharedDatabases::AlreadyThere
                                                           : domain::SharedDatabases::Moved);
    } catch (const engine::EngineError& e) {
        throw Refused{e.message()};
    }
    const domain::MoveResult result = domain::moveInstallation(from, to, databases, [&](const domain::TableProgress& p) {
        if (p.done == p.total)
            out << "Prenesena tabela " << p.database << '.' << p.table << ", vrstic "
                << domain::formatAmount(engine::Decimal(p.total, 0)) << '\n'
                << Qt::flush;
    });
    if (result.refusal)
        throw Refused{result.refusal->text};
    out << "Preverjanje:\n";
    for (const QString& line : result.check.lines)
        out << "  " << line << '\n';
    if (!result.ok())
        throw Refused{QStringLiteral("Prenos ni uspel: podatki se razlikujejo v %1 primerih; na cilju ni ostalo nič.")
                          .arg(result.check.differences)};
    const QString moved = yearOnly ? QStringLiteral("Poslovno leto je preneseno") : QStringLiteral("Poslovno leto, šifranti in nastavitve so preneseni");
    out << (toServer ? QStringLiteral("%3 na strežnik %1, v bazo %2.") : QStringLiteral("%3 s strežnika %1, iz baze %2, v mape."))
                   .arg(server.server.host, server.server.database, moved)
        << '\n';
    return 0;
}

} // namespace

int moveToServer(const Arguments& args, QTextStream& out)
{
    return move(args, out, true);
}

int moveFromServer(const Arguments& args, QTextStream& out)
{
    return move(args, out, false);
}

} // namespace gk::tools
