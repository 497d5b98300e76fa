// Moving a year of 1,000,000 posting lines and its code lists to another storage: to a second
// folder (and, when GK_TEST_SERVER_HOST names one, to the database server), against a plain
// fsync'd copy of the same files, with the move's peak memory, which must not grow with the
// book.
//
//   move_bench [--lines N] [--dir DIR]

#include "BenchSupport.h"
#include "LedgerBook.h"

#include "domain/maintenance/SafetyCopy.h"
#include "domain/maintenance/StorageMove.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace gk;
using bench::Reporter;
using bench::Stopwatch;
using bench::Target;

namespace {

struct Options {
    int lines = 1000000;
    QString dir;
};

// The baseline the move is compared with. Each file is fsync'd, so the time includes writing to
// the disk and not just to the system's cache.
void plainCopy(const QList<domain::MovedDatabase>& databases)
{
    for (const domain::MovedDatabase& db : databases) {
        QDir().mkpath(QFileInfo(db.target).absolutePath());
        // QFile::copy does not overwrite, so a target left by an earlier run has to go first.
        QFile::remove(db.target);
        if (!QFile::copy(db.source, db.target))
            throw std::runtime_error("copy failed: " + db.source.toStdString());
        // A descriptor opened for reading is enough for fsync, which flushes the file's data
        // whoever wrote it.
        const int fd = ::open(QFile::encodeName(db.target).constData(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    }
}

// Points each target below another folder and keeps the path within it: from /b to /b/plain, the
// source /b/x/f gets the target /b/plain/x/f. Every source must begin with from, since its length
// is cut off without a check. The list is taken by value, so the caller's stays as it was.
QList<domain::MovedDatabase> under(QList<domain::MovedDatabase> databases, const QString& from, const QString& to)
{
    for (domain::MovedDatabase& db : databases)
        db.target = to + db.source.mid(from.size());
    return databases;
}

// With no host set, or an empty one, there is no server and run() leaves out that section.
std::optional<engine::Storage> server()
{
    const QString host = qEnvironmentVariable("GK_TEST_SERVER_HOST");
    if (host.isEmpty())
        return std::nullopt;
    // The values go in by position: host, port, database, user, password. A port that is unset or
    // not a number comes out as 0.
    engine::ServerAddress a{host, qEnvironmentVariableIntValue("GK_TEST_SERVER_PORT"),
                            qEnvironmentVariable("GK_TEST_SERVER_DATABASE"), qEnvironmentVariable("GK_TEST_SERVER_USER"),
                            qEnvironmentVariable("GK_TEST_SERVER_PASSWORD")};
    return engine::Storage::onServer(a);
}

// One move, timed, with its peak memory; throws when it does not check out.
double timedMove(Reporter& rep, const QString& key, const QString& label, const engine::Storage& to,
                 const QList<domain::MovedDatabase>& databases)
{
    // The peak is reset before the starting size is read, so what is reported is the growth during
    // this move alone: 80 MiB before and a peak of 110 MiB give 30 MiB.
    bench::Memory::resetPeak();
    const std::int64_t before = bench::Memory::now().rssKiB;
    Stopwatch clock;
    const domain::MoveResult r = domain::moveInstallation(engine::Storage::folders(), to, databases);
    const double seconds = clock.seconds();
    // A refusal brings its own text; without one the lines of the check say what differs. Throwing
    // here keeps the figures of a failed move out of the report.
    if (!r.ok())
        throw std::runtime_error((r.refusal ? r.refusal->text : r.check.lines.join(u'\n')).toStdString());
    // The key is a prefix: folders gives folders_s and folders_peak_mib.
    rep.add(key + QStringLiteral("_s"), label, seconds, QStringLiteral("s"));
    rep.add(key + QStringLiteral("_peak_mib"), QStringLiteral("memory grown during the move"),
            double(bench::Memory::now().hwmKiB - before) / 1024.0, QStringLiteral("MiB"),
            Target::max(64, QStringLiteral("≤ 64 MiB")));
    return seconds;
}

int run(const Options& o)
{
    const bench::BenchInstallation inst(o.dir, false, false);
    const QString ledgerFolder = QFileInfo(inst.gk).absolutePath();
    Reporter rep(QStringLiteral("move"));
    rep.note(QStringLiteral("book of %1 posting lines in %2").arg(o.lines).arg(inst.folder));
    rep.section(QStringLiteral("setup"));
    Stopwatch clock;
    {
        // The block closes the workspace before the files are copied and moved, and the closing
        // counts towards the setup time.
        engine::Workspace ws(QStringLiteral("bench"));
        ws.attach(inst.gk, QStringLiteral("GK"));
        ws.attach(inst.sifranti, QStringLiteral("SIFRANTI"));
        bench::writeChart(ws);
        bench::fillBook(ws, o.lines);
        domain::recomputeTurnover(ws);
    }
    rep.add(QStringLiteral("fill_s"), QStringLiteral("book and kept turnover written (setup)"), clock.seconds(),
            QStringLiteral("s"));

    // Listed before the plain and cilj folders are made inside the same folder, so neither copy
    // can become a source. The folder runs get their targets from under(); the server run uses the
    // list as it is.
    const QList<domain::MovedDatabase> databases =
        domain::installationDatabases(engine::Storage::folders(), inst.folder, ledgerFolder, inst.sifranti);
    rep.section(QStringLiteral("to a folder"));
    clock.restart();
    plainCopy(under(databases, inst.folder, QDir(inst.folder).filePath(QStringLiteral("plain"))));
    const double plain = clock.seconds();
    rep.add(QStringLiteral("plain_copy_s"), QStringLiteral("plain copy of the files, fsync'd (baseline)"), plain,
            QStringLiteral("s"));
    const double folders = timedMove(rep, QStringLiteral("folders"), QStringLiteral("move to another folder, checked"),
                                     engine::Storage::folders(),
                                     under(databases, inst.folder, QDir(inst.folder).filePath(QStringLiteral("cilj"))));
    // Reported without a target, so this ratio cannot fail the run; the memory limit in
    // timedMove() can.
    rep.add(QStringLiteral("folders_vs_plain"), QStringLiteral("move / plain copy"), folders / plain, QStringLiteral("x"));

    // Moves the same sources again, and is compared with the folder move rather than with the
    // plain copy.
    if (const std::optional<engine::Storage> s = server()) {
        rep.section(QStringLiteral("to the server"));
        const double onServer = timedMove(rep, QStringLiteral("server"), QStringLiteral("move to the server, checked"),
                                          *s, databases);
        rep.add(QStringLiteral("server_vs_folders"), QStringLiteral("to the server / to a folder"), onServer / folders,
                QStringLiteral("x"));
    }
    rep.print();
    return rep.misses() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    bench::parseOptions(QCoreApplication::arguments(),
                        {{{QStringLiteral("--lines"), &o.lines}}, {{QStringLiteral("--dir"), &o.dir}}}, [](int code) {
                            std::fprintf(stderr, "usage: move_bench [--lines N] [--dir DIR]\n");
                            std::exit(code);
                        });
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "move_bench: %s\n", e.what());
        // 2 stands for a run that broke off with an exception, apart from the 1 that run() returns
        // for a missed target.
        return 2;
    }
}
