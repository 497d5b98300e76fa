// The maintenance tools over a year's book: the safety copy against a plain copy of the same
// files, reindexing (packing and rebuilding the indexes of the seven tables) against a raw
// VACUUM plus REINDEX of copies of the same files, and the year-end transfer.
//
//   maintenance_bench [--lines N] [--repeat N] [--dir DIR]

#include "BenchSupport.h"
#include "LedgerBook.h"
#include "RawBaseline.h"

#include "domain/maintenance/Reindex.h"
#include "domain/maintenance/SafetyCopy.h"
#include "domain/posting/AccountTurnover.h"
#include "domain/posting/LedgerTools.h"
#include "domain/yearend/YearEnd.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <QCoreApplication>
#include <QDate>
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
    int repeat = 3;
    QString dir;
    bool keep = false;
};

std::unique_ptr<engine::Workspace> ledger(const QString& gk, const QString& sifranti)
{
    auto ws = std::make_unique<engine::Workspace>(QStringLiteral("bench"));
    ws->attach(gk, QStringLiteral("GK"));
    ws->attach(sifranti, QStringLiteral("SIFRANTI"));
    return ws;
}

// A quarter of the lines become open items of one partner, every other one closed, and one
// line in a hundred is marked deleted, so that packing and the transfer have work to do.
void addOpenItemsAndDeletions(engine::Workspace& ws)
{
    engine::Connection& c = ws.connection();
    const QString promgk = c.qualified(QStringLiteral("GK"), QStringLiteral("PROMGK"));
    const QString promsa = c.qualified(QStringLiteral("GK"), QStringLiteral("PROMSA"));
    QStringList fields;
    for (const engine::FieldDef& f : c.tableDef(QStringLiteral("GK"), QStringLiteral("PROMGK")).fields)
        fields << engine::quoteIdent(f.name);
    ws.atomically([&] {
        ws.ensureWriting();
        c.exec(QStringLiteral("INSERT INTO %1 (_recno, _del, %2, sif_pp, veznidok, datum_dur, datum_val, zaprta) "
                              "SELECT row_number() OVER (ORDER BY _recno), 0, %2, 'P1        ', _recno, datum_nal, "
                              "datum_nal, (_recno / 4) % 2 FROM %3 WHERE _recno % 4 = 0")
                   .arg(promsa, fields.join(u", "), promgk));
        c.exec(QStringLiteral("UPDATE %1 SET _del = 1 WHERE _recno % 100 = 7").arg(promgk));
        c.exec(QStringLiteral("UPDATE %1 SET _del = 1 WHERE _recno % 100 = 9").arg(promsa));
        return true;
    });
}

// The baseline of the safety copy: the same bytes read and written, and made durable as the
// backup makes its files.
void plainCopy(const QStringList& files, const QString& folder)
{
    QDir().mkpath(folder);
    for (const QString& f : files) {
        const QString target = QDir(folder).filePath(QFileInfo(f).fileName());
        QFile::remove(target);
        if (!QFile::copy(f, target))
            throw std::runtime_error("copy failed: " + f.toStdString());
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    }
}

qint64 bytesOf(const QStringList& files)
{
    qint64 n = 0;
    for (const QString& f : files)
        n += QFileInfo(f).size();
    return n;
}

int run(const Options& o)
{
    const bench::BenchInstallation inst(o.dir, o.keep, false);
    const QString ledgerFolder = QFileInfo(inst.gk).absolutePath();
    Reporter rep(QStringLiteral("maintenance"));
    rep.note(QStringLiteral("book of %1 posting lines in %2").arg(o.lines).arg(inst.folder));

    rep.section(QStringLiteral("setup"));
    Stopwatch clock;
    {
        auto ws = ledger(inst.gk, inst.sifranti);
        bench::writeChart(*ws);
        bench::fillBook(*ws, o.lines);
        addOpenItemsAndDeletions(*ws);
        domain::recomputeTurnover(*ws);
    }
    rep.add(QStringLiteral("fill_s"), QStringLiteral("book, open items and kept turnover written (setup)"),
            clock.seconds(), QStringLiteral("s"));

    // ---- safety copy
    rep.section(QStringLiteral("safety copy"));
    const QStringList files = domain::businessYearDatabases(ledgerFolder) << inst.sifranti;
    rep.add(QStringLiteral("copy_mib"), QStringLiteral("bytes copied"), bytesOf(files) / 1048576.0,
            QStringLiteral("MiB"));
    double plain = 1e9, backup = 1e9;
    const QString plainFolder = QDir(inst.folder).filePath(QStringLiteral("plain-copy"));
    for (int i = 0; i < o.repeat; ++i) {
        clock.restart();
        plainCopy(files, plainFolder);
        plain = std::min(plain, clock.seconds());
        clock.restart();
        const domain::SafetyCopyResult r = domain::makeSafetyCopy({ledgerFolder, files, {}});
        backup = std::min(backup, clock.seconds());
        if (!r.ok())
            throw std::runtime_error(r.refusal->text.toStdString());
        QDir(r.folder).removeRecursively();
    }
    rep.add(QStringLiteral("plain_copy_s"), QStringLiteral("plain copy of the files, fsync'd (baseline)"), plain,
            QStringLiteral("s"));
    rep.add(QStringLiteral("safety_copy_s"), QStringLiteral("safety copy through SQLite's backup"), backup,
            QStringLiteral("s"));
    rep.add(QStringLiteral("copy_vs_plain"), QStringLiteral("safety copy / plain copy"), backup / plain,
            QStringLiteral("x"), Target::max(2, QStringLiteral("≤ 2×")));

    // ---- reindexing, against VACUUM and REINDEX of the plain copies made above
    rep.section(QStringLiteral("reindexing"));
    // Best of two runs each: the second packs nothing more but builds every table and index
    // again, the same work less the rows the first removed.
    double raw = 1e9, reindex = 1e9;
    for (int i = 0; i < std::min(o.repeat, 2); ++i) {
        plainCopy({inst.gk, inst.sifranti}, plainFolder);
        clock.restart();
        for (const QString& f : {inst.gk, inst.sifranti}) {
            bench::RawDb db(QDir(plainFolder).filePath(QFileInfo(f).fileName()));
            db.exec("VACUUM");
            db.exec("REINDEX");
        }
        raw = std::min(raw, clock.seconds());
        clock.restart();
        auto ws = ledger(inst.gk, inst.sifranti);
        for (const domain::ReindexedTable& t : domain::reindexedTables())
            if (!domain::packAndReindex(*ws, t))
                throw std::runtime_error("table in use: " + t.table.toStdString());
        reindex = std::min(reindex, clock.seconds());
    }
    rep.add(QStringLiteral("raw_vacuum_reindex_s"), QStringLiteral("raw VACUUM + REINDEX of GK and SIFRANTI (baseline)"),
            raw, QStringLiteral("s"));
    rep.add(QStringLiteral("reindex_s"), QStringLiteral("ORINDE: the seven tables packed and reindexed"), reindex,
            QStringLiteral("s"));
    rep.add(QStringLiteral("reindex_vs_raw"), QStringLiteral("reindexing / raw VACUUM + REINDEX"), reindex / raw,
            QStringLiteral("x"), Target::max(2, QStringLiteral("≤ 2×")));

    // ---- year-end transfer
    rep.section(QStringLiteral("year-end transfer"));
    // tempsald goes to a recycle bin inside the bench's folder, not the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(inst.folder).filePath(QStringLiteral("data"))));
    {
        auto ws = ledger(inst.gk, inst.sifranti);
        clock.restart();
        const int lines = domain::transferToNewPeriod(*ws, QDate::currentDate());
        rep.add(QStringLiteral("orsald_s"), QStringLiteral("ORSALD: the book turned into opening lines"), clock.seconds(),
                QStringLiteral("s"), Target::max(10, QStringLiteral("≤ 10 s")));
        rep.note(QStringLiteral("%1 opening lines").arg(lines));
        rep.add(QStringLiteral("orsald_turnover_differences"),
                QStringLiteral("accounts whose kept turnover differs from the opening lines"),
                domain::accountTurnoverDifferences(*ws).size(), QStringLiteral("accounts"),
                Target::max(0, QStringLiteral("= 0")));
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
                        {{{QStringLiteral("--lines"), &o.lines}, {QStringLiteral("--repeat"), &o.repeat}},
                         {{QStringLiteral("--dir"), &o.dir}}},
                        [](int code) {
                            std::fprintf(stderr, "usage: maintenance_bench [--lines N] [--repeat N] [--dir DIR]\n");
                            std::exit(code);
                        });
    try {
        return run(o);
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "maintenance_bench: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "maintenance_bench: %s\n", e.what());
    }
    return 3;
}
