#include "ToolRun.h"

#include "../domain/MoveFixture.h"
#include "../engine/TestServer.h"
#include "engine/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

// prenos-na-streznik and prenos-s-streznika, run as processes. The round trip needs the test
// server; the refusals are checked without one.

namespace gk::test {
namespace {

const QString Secret = QStringLiteral("Zelo-tajno-geslo-42");

// Sets PGPASSWORD for the tool's processes while it lives.
struct ServerPassword {
    QByteArray before;
    bool had;
    explicit ServerPassword(const QString& password) : before(qgetenv("PGPASSWORD")), had(qEnvironmentVariableIsSet("PGPASSWORD"))
    {
        qputenv("PGPASSWORD", password.toUtf8());
    }
    ~ServerPassword()
    {
        if (had)
            qputenv("PGPASSWORD", before);
        else
            qunsetenv("PGPASSWORD");
    }
};

QStringList serverOptions(const engine::ServerAddress& a)
{
    return {QStringLiteral("--streznik"), a.host, QStringLiteral("--vrata"), QString::number(a.port),
            QStringLiteral("--baza"), a.database, QStringLiteral("--uporabnik-baze"), a.user};
}

TEST(Move, ACommandWithoutItsServerIsRefusedWithCode2)
{
    ToolInstallation t;
    const ToolResult r = t.run({QStringLiteral("prenos-na-streznik"), QStringLiteral("--baza"), QStringLiteral("gk"),
                                QStringLiteral("--uporabnik-baze"), QStringLiteral("ana")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Manjka možnost --streznik"))) << r.err.toStdString();
}

TEST(Move, AUserBelowTheCommandWindowsLevelIsRefusedBeforeTheServerIsAsked)
{
    ToolInstallation t;
    t.addUser(QStringLiteral("ANA"), 1, QStringLiteral("ana"));
    const ServerPassword password(Secret);
    const ToolResult r = runTool(QStringList{t.folder, QStringLiteral("prenos-na-streznik"), QStringLiteral("--uporabnik"),
                                             QStringLiteral("ANA"), QStringLiteral("--geslo-datoteka"),
                                             t.file(QStringLiteral("ana"), "ana\n")}
                                 + serverOptions({QStringLiteral("/ni-strežnika"), 5432, QStringLiteral("gk"),
                                                  QStringLiteral("ana"), {}}));
    EXPECT_EQ(r.code, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("nima pravice za: Prenos na strežnik"))) << r.err.toStdString();
}

TEST(Move, AServerThatCannotBeReachedIsRefusedAndThePasswordIsNeverShown)
{
    ToolInstallation t;
    const ServerPassword password(Secret);
    for (const char* command : {"prenos-na-streznik", "prenos-s-streznika"}) {
        const ToolResult r = t.run(QStringList{QString::fromLatin1(command)}
                                   + serverOptions({t.dir.filePath(QStringLiteral("ni-streznika")), 5432,
                                                    QStringLiteral("gk"), QStringLiteral("ana"), {}}));
        EXPECT_EQ(r.code, 1) << command << ": " << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << command;
        EXPECT_FALSE(r.out.contains(Secret) || r.err.contains(Secret)) << command;
    }
    // The folders are the books still.
    EXPECT_TRUE(QFile::exists(QDir(t.ledger).filePath(QStringLiteral("GK.db"))));
    EXPECT_EQ(t.run({QStringLiteral("preveri")}).code, 0);
}

// The tool on a terminal of its own, as an administrator runs it, the server's password typed
// there: what the terminal showed and the exit code.
std::pair<QByteArray, int> onTerminal(const QStringList& args, const QByteArray& typed)
{
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        unsetenv("PGPASSWORD");
        std::vector<QByteArray> words{QByteArray(GK_ORODJA)};
        for (const QString& a : args)
            words.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    QByteArray shown;
    char buffer[4096];
    bool asked = false;
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, n);
        if (!asked && shown.contains(QStringLiteral("Geslo za strežnik: ").toUtf8())) {
            asked = true;
            (void)!write(master, typed.constData(), size_t(typed.size()));
        }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Move, WithoutPgpasswordThePasswordIsAskedOnTheTerminalWithoutEcho)
{
    ToolInstallation t;
    const auto [shown, code] = onTerminal(
        QStringList{t.folder, QStringLiteral("prenos-na-streznik"), QStringLiteral("--uporabnik"), QStringLiteral("ADM"),
                    QStringLiteral("--geslo-datoteka"), t.passwordFile}
            + serverOptions({t.dir.filePath(QStringLiteral("ni-streznika")), 5432, QStringLiteral("gk"),
                             QStringLiteral("ana"), {}}),
        Secret.toUtf8() + "\n");
    EXPECT_TRUE(shown.contains(QStringLiteral("Geslo za strežnik: ").toUtf8())) << shown.toStdString();
    EXPECT_FALSE(shown.contains(Secret.toUtf8())) << shown.toStdString();
    EXPECT_EQ(code, 1) << shown.toStdString(); // the server is not there
}

TEST(Move, TheYearGoesToTheServerAndBackCheckedTableByTable)
{
    std::optional<engine::Storage> server = testServer();
    if (server && unreachable(*server))
        server.reset();
    if (!server) {
        if (testServerRequired())
            FAIL() << "GK_TEST_SERVER_REQUIRED=1, but no test server answers";
        GTEST_SKIP() << "no test server (GK_TEST_SERVER_HOST)";
    }
    ToolInstallation t;
    const ServerPassword password(server->server.password);
    struct Dropped {
        engine::ServerAddress address;
        QStringList paths;
        ~Dropped() { dropServerSchemas(address, paths); }
    } dropped{server->server, {}};
    for (const char* name : {"GK.db", "KPI.db", "OBRESTI.db"})
        dropped.paths << QDir(t.ledger).filePath(QLatin1String(name));
    dropped.paths << QDir(t.common).filePath(QStringLiteral("SIFRANTI.db"))
                  << QDir(t.folder).filePath(QStringLiteral("PODA.db"));
    const QString lines = t.rows(QStringLiteral("SELECT count(*), sum(debet) FROM GK.PROMGK")).first().join(u' ');
    // A year alone needs the code lists there already.
    const ToolResult alone = t.run(QStringList{QStringLiteral("prenos-na-streznik"), QStringLiteral("--brez-sifrantov")}
                                   + serverOptions(server->server));
    EXPECT_EQ(alone.code, 1);
    EXPECT_TRUE(alone.err.startsWith(QStringLiteral("Na cilju ni šifrantov"))) << alone.err.toStdString();
    const ToolResult there = t.run(QStringList{QStringLiteral("prenos-na-streznik")} + serverOptions(server->server));
    ASSERT_EQ(there.code, 0) << there.out.toStdString() << there.err.toStdString();
    EXPECT_TRUE(there.out.contains(QStringLiteral("GK.PROMGK: "))) << there.out.toStdString();
    EXPECT_FALSE(there.out.contains(QStringLiteral(": izvor "))) << there.out.toStdString();
    // The folder now names the server, and the tool works on the moved year there.
    const QString pointer = QDir(t.folder).filePath(QStringLiteral("streznik.ini"));
    ASSERT_TRUE(QFile::exists(pointer));
    {
        QSettings named(pointer, QSettings::IniFormat);
        named.beginGroup(QStringLiteral("streznik"));
        QStringList keys = named.childKeys();
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"baza", "naslov", "uporabnik", "vrata"})); // no password among them
        EXPECT_EQ(named.value(QStringLiteral("naslov")).toString(), server->server.host);
    }
    const ToolResult onServer = t.run({QStringLiteral("preveri")});
    EXPECT_EQ(onServer.code, 0) << onServer.out.toStdString() << onServer.err.toStdString();
    // A step that cannot be undone copies the server's year and code lists into files beside it,
    // a folders database of their own.
    const ToolResult packed = t.run({QStringLiteral("reindeksiraj")});
    ASSERT_EQ(packed.code, 0) << packed.out.toStdString() << packed.err.toStdString();
    const QStringList copies = QDir(QFileInfo(t.ledger).absolutePath())
                                   .entryList({QFileInfo(t.ledger).fileName() + QStringLiteral("_kopija_*")}, QDir::Dirs);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(packed.out.contains(copies.first())) << packed.out.toStdString();
    {
        const QDir copy(QDir(QFileInfo(t.ledger).absolutePath()).filePath(copies.first()));
        engine::Connection files(engine::Storage::folders());
        files.attach(copy.filePath(QStringLiteral("GK.db")), QStringLiteral("GK"));
        files.attach(copy.filePath(QStringLiteral("SIFRANTI.db")), QStringLiteral("SIFRANTI"));
        engine::Statement st = files.prepare(QStringLiteral("SELECT count(*), sum(debet) FROM %1")
                                                 .arg(files.qualified(QStringLiteral("GK"), QStringLiteral("PROMGK"))));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnText(0) + u' ' + st.columnText(1), lines);
        EXPECT_FALSE(files.tables(QStringLiteral("SIFRANTI")).isEmpty());
    }

    // Back into folders where nothing is now: the old ones are put aside.
    ASSERT_TRUE(QDir().rename(t.ledger, t.ledger + QStringLiteral("_prej")));
    ASSERT_TRUE(QDir().rename(t.common, t.common + QStringLiteral("_prej")));
    const QString poda = QDir(t.folder).filePath(QStringLiteral("PODA.db"));
    ASSERT_TRUE(QFile::rename(poda, poda + QStringLiteral(".prej")));
    QDir().mkpath(t.common);
    const ToolResult back = t.run(QStringList{QStringLiteral("prenos-s-streznika")} + serverOptions(server->server));
    ASSERT_EQ(back.code, 0) << back.out.toStdString() << back.err.toStdString();
    EXPECT_FALSE(QFile::exists(pointer));
    EXPECT_EQ(t.rows(QStringLiteral("SELECT count(*), sum(debet) FROM GK.PROMGK")).first().join(u' '), lines);
    EXPECT_EQ(t.run({QStringLiteral("preveri")}).code, 0);
}

} // namespace
} // namespace gk::test
