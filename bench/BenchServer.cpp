/*
 * Provides the PostgreSQL server a benchmark runs against. The constructor takes the server the
 * environment already names; failing that, it has a script start a cluster, copies the variables
 * the script prints into this process's environment and reads the storage description again. A
 * non-empty m_folder marks the cluster as owned, and the destructor stops it only then. Scripts
 * and SQL alike run as child processes through run(), which turns a failure into an exception.
 */
#include "BenchServer.h"

#include "engine/StorageEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace gk::bench {

namespace {

const QString TestServer = QStringLiteral(GK_SOURCE_DIR "/scripts/test-server");

// Blocks for at most 180000 ms, three minutes. A program that cannot start, runs over that time,
// crashes or returns non-zero ends in the same exception. Standard error goes straight to the
// terminal, so the returned text holds standard output alone and can be parsed.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 %2 failed").arg(program, args.join(u' ')).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An interrupted bench stops its cluster too: the handler may only fork, exec and wait, so the
// command line is laid out beforehand.
char g_script[4096];
char g_folder[4096];

// The parent waits for the script before it restores the default action; raise() then ends the
// process by the same signal instead of entering this handler again.
extern "C" void stopOnSignal(int sig)
{
    const pid_t pid = fork();
    if (pid == 0) {
        char stop[] = "stop";
        char* const argv[] = {g_script, stop, g_folder, nullptr};
        execv(g_script, argv);
        // Reached only if execv fails; _exit leaves the forked child without running the parent's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    signal(sig, SIG_DFL);
    raise(sig);
}

void stopOnInterrupt(const QString& folder)
{
    std::snprintf(g_script, sizeof g_script, "%s", TestServer.toLocal8Bit().constData());
    std::snprintf(g_folder, sizeof g_folder, "%s", folder.toLocal8Bit().constData());
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, stopOnSignal);
}

} // namespace

BenchServer::BenchServer()
{
    m_storage = engine::storageFromEnvironment();
    // m_folder stays empty here, so own() is false and the destructor leaves the server running.
    if (m_storage.isServer())
        return;
    // test-server makes the folder itself and wants it new.
    m_folder = QDir(QDir::tempPath()).filePath(QStringLiteral("gk-bench-server-") +
                                               QUuid::createUuid().toString(QUuid::Id128).left(12));
    std::fprintf(stderr, "starting a throwaway server in %s\n", qPrintable(m_folder));
    // Comes before the start, so that an interrupt while the cluster is coming up also runs the
    // stop command.
    stopOnInterrupt(m_folder);
    const QString exports = run(TestServer, {QStringLiteral("start"), m_folder});
    // A line such as export GK_TEST_SERVER_X='abc' yields the name and the text between the
    // quotes. The multiline option lets ^ and $ match at line ends within the output.
    static const QRegularExpression line(QStringLiteral("^export (GK_TEST_SERVER_[A-Z]+)='([^']*)'$"),
                                         QRegularExpression::MultilineOption);
    // A constructor that throws gets no destructor call, so the cluster just started has to be
    // stopped here.
    try {
        for (auto m = line.globalMatch(exports); m.hasNext();) {
            const QRegularExpressionMatch e = m.next();
            qputenv(e.captured(1).toLatin1().constData(), e.captured(2).toUtf8());
        }
        m_storage = engine::storageFromEnvironment();
        if (!m_storage.isServer())
            throw std::runtime_error("scripts/test-server named no server");
        // The reload comes last because ALTER SYSTEM only writes the configuration; the running
        // server takes the values up when it rereads it.
        psql({QStringLiteral("ALTER SYSTEM SET fsync = on"), QStringLiteral("ALTER SYSTEM SET synchronous_commit = on"),
              QStringLiteral("ALTER SYSTEM SET full_page_writes = on"), QStringLiteral("SELECT pg_reload_conf()")});
    } catch (...) {
        stop();
        throw;
    }
}

BenchServer::~BenchServer()
{
    if (own())
        stop();
}

// Runs in the destructor and while another exception is in flight, so a failure is printed instead
// of thrown.
void BenchServer::stop() noexcept
{
    try {
        run(TestServer, {QStringLiteral("stop"), m_folder});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s; the cluster in %s may still run\n", e.what(), qPrintable(m_folder));
    }
}

// Asks the server itself, one psql run per name, and gives text like "fsync=on
// synchronous_commit=on"; trimmed() drops the newline psql adds.
QString BenchServer::settings() const
{
    QStringList shown;
    for (const char* name : {"fsync", "synchronous_commit", "full_page_writes", "shared_buffers"})
        shown << QStringLiteral("%1=%2").arg(QString::fromLatin1(name),
                                             psql({QStringLiteral("SHOW %1").arg(QString::fromLatin1(name))}).trimmed());
    return shown.join(u' ');
}

void BenchServer::settle() const
{
    psql({QStringLiteral("VACUUM ANALYZE")});
}

// -X ignores the user's psqlrc, and -q, -A and -t leave bare values without headers or padding.
// ON_ERROR_STOP makes a failed statement return non-zero, which run() turns into an exception.
// Separate -c arguments keep the statements out of one shared transaction, which VACUUM and ALTER
// SYSTEM refuse.
QString BenchServer::psql(const QStringList& commands) const
{
    const engine::ServerAddress& a = m_storage.server;
    // The password, if any, reaches psql through PGPASSWORD in the environment it inherits.
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), a.host,
                     QStringLiteral("-p"), QString::number(a.port), QStringLiteral("-U"), a.user,
                     QStringLiteral("-d"), a.database};
    for (const QString& c : commands)
        args << QStringLiteral("-c") << c;
    return run(QStringLiteral("psql"), args);
}

} // namespace gk::bench
