// The suite's bulk tools against their baselines in the same run: the import of the transfer
// files against a raw SQLite bulk insert of the same rows, the backup of the posting lines
// against a plain copy of the file it writes, and their restore against the same raw insert.

#include "BenchSupport.h"
#include "LedgerBook.h"
#include "domain/backup/Backup.h"
#include "domain/dataimport/TransferImport.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>
#include <stdexcept>

using namespace gk;
using bench::Reporter;
using bench::Stopwatch;
using bench::Target;

namespace {

// `keep` is text and not a switch: run() only asks whether it is empty, so "--keep no" keeps the
// folder just as "--keep yes" does.
struct Options {
    int rows = 1000000;
    QString dir;
    QString keep;
};

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message belongs to SQLite and must be released with sqlite3_free, so it is copied
        // before the throw.
        const std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(std::string(sql) + ": " + msg);
    }
}

// The same N rows for the transfer file and the baseline: balanced pairs over a few accounts,
// every text padded to its width as the engine stores it.
struct Row {
    QByteArray document, account, counter, text;
    std::int64_t debit, credit;
};
// A row depends on `i` alone, so separate calls for the two tables yield the same data without
// keeping it in memory. Rows 6 and 7 are both document N3, account 4000, counter account 7600 and
// amount 103, first as debit, then as credit. The amount starts over at 100 after 100,000 pairs.
Row rowOf(int i)
{
    static const char* accounts[] = {"1000", "1200", "2200", "4000", "7600", "1100"};
    // Padding comes before the conversion to UTF-8, so the width counts characters and not bytes.
    // The last argument also cuts a longer text down to the width.
    const auto pad = [](const QString& s, int w) { return s.leftJustified(w, u' ', true).toUtf8(); };
    const bool debit = i % 2 == 0;
    const std::int64_t amount = 100 + (i / 2) % 100000;
    return {pad(QStringLiteral("N%1").arg(i / 2), 10), pad(QLatin1String(accounts[(i / 2) % 6]), 10),
            pad(QLatin1String(accounts[(i / 2 + 1) % 6]), 10), pad(QStringLiteral("UVOZ %1").arg(i), 30),
            debit ? amount : 0, debit ? 0 : amount};
}

// Inserts the rows with the C API and nothing in between, one statement prepared once, in one
// transaction under the engine's pragmas. `transfer` names PRENOSGK's columns, else PROMGK's.
double rawInsert(const QString& path, const char* table, bool transfer, int rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    // Set before the transaction begins, because SQLite does not change these settings inside one.
    exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
    // SQLite cannot bind table or column names, so they are put into the text, while the values
    // stay parameters. The parameter order must match the bind numbers below; the date is a
    // constant and takes no number.
    const QString sql = QStringLiteral("INSERT INTO \"%1\" (\"zap_st\", \"sif_nal\", \"datum_nal\", \"sif_kon\", \"%2\", "
                                       "\"tekst\", \"debet\", \"kredit\") VALUES (?, ?, '2026-03-31', ?, ?, ?, ?, ?)")
                            .arg(QLatin1String(table), transfer ? QStringLiteral("sif_proti") : QStringLiteral("sif_protikon"));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // Opening and preparing are left out of the time, whereas the COMMIT is inside it, since with
    // synchronous=FULL that is where the data is forced to disk.
    Stopwatch clock;
    exec(db, "BEGIN IMMEDIATE");
    for (int i = 0; i < rows; ++i) {
        const Row r = rowOf(i);
        // The baseline lines are numbered 1 to N, while the transfer rows all carry 0.
        sqlite3_bind_int64(st, 1, transfer ? 0 : i + 1);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text. The statement keeps its
        // bindings beyond this pass, but `r` and its buffers end with it.
        sqlite3_bind_text(st, 2, r.document.constData(), int(r.document.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, r.account.constData(), int(r.account.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, r.counter.constData(), int(r.counter.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, r.text.constData(), int(r.text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 6, r.debit);
        sqlite3_bind_int64(st, 7, r.credit);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // A statement that has run must be reset before it can take new values; all seven are
        // bound again in the next pass.
        sqlite3_reset(st);
    }
    exec(db, "COMMIT");
    const double seconds = clock.seconds();
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return seconds;
}

int run(const Options& o)
{
    // The working folder and everything created below live in this installation, so it must
    // outlast the workspace that is opened on its files.
    const bench::BenchInstallation inst(o.dir, !o.keep.isEmpty(), false);
    const QString ledger = QFileInfo(inst.gk).absolutePath();
    const QString prenosgk = schema::databaseFile(ledger, QStringLiteral("PRENOSGK"));
    const QString prenossa = schema::databaseFile(ledger, QStringLiteral("PRENOSSA"));
    schema::createFreeTable(schema::prenosgkTable(), prenosgk);
    schema::createFreeTable(schema::prenossaTable(), prenossa);
    const QString baseline = QDir(inst.folder).filePath(QStringLiteral("baseline"));
    QDir().mkpath(baseline);
    // The raw rows go into a database of their own, so the import meets an inst.gk that holds none
    // of them.
    const QString rawGk = schema::databaseFile(baseline, schema::Database::Gk);
    schema::createDatabase(schema::Database::Gk, rawGk);

    // Named as the maintenance figures they are; the suite is apart from the year-end tools'.
    Reporter rep(QStringLiteral("maintenance"));
    rep.note(QStringLiteral("%1 transfer rows, then a book of as many posting lines, in %2").arg(o.rows).arg(inst.folder));
    rep.section(QStringLiteral("import"));
    rawInsert(prenosgk, "PRENOSGK", true, o.rows); // the other module's file: setup
    const double raw = rawInsert(rawGk, "PROMGK", false, o.rows);
    rep.add(QStringLiteral("raw_insert_s"), QStringLiteral("raw SQLite bulk insert into PROMGK (baseline)"), raw,
            QStringLiteral("s"));
    // Opened after both raw inserts, when their connections to the files are closed again.
    // PRENOSSA is attached as well, but this bench puts no rows into it, so the expected count is
    // that of PRENOSGK alone.
    auto ws = std::make_unique<engine::Workspace>(QStringLiteral("Uvoz"));
    ws->attach(inst.gk, QStringLiteral("GK"));
    ws->attach(inst.sifranti, QStringLiteral("SIFRANTI"));
    ws->attach(prenosgk, QLatin1String(domain::PrenosgkAlias));
    ws->attach(prenossa, QLatin1String(domain::PrenossaAlias));
    Stopwatch clock;
    const domain::ImportOutcome out = domain::importTransferFiles(*ws);
    const double import = clock.seconds();
    // A partial import would make the ratio compare unequal work, so anything but the full number
    // of lines ends the run.
    if (out.refusal || out.postingLines != o.rows)
        throw std::runtime_error("the import did not take every row");
    rep.add(QStringLiteral("import_s"), QStringLiteral("ORUVOZ: import, renumbering and totals"), import,
            QStringLiteral("s"));
    const domain::ImportSteps& steps = out.steps;
    // These split up the import time above and have no targets of their own.
    rep.addSteps({{"import_check_s", "  the row checks", steps.check},
                  {"import_totals_s", "  the per-account sums", steps.totals},
                  {"import_insert_s", "  the lines into PROMGK and PROMSA", steps.insert},
                  {"import_trail_s", "  their entries in the audit trail", steps.trail},
                  {"import_marks_s", "  the marks in both files", steps.marks},
                  {"import_commit_s", "  the commit", steps.commit},
                  {"import_renumber_s", "  numbering and PROM's totals", steps.renumber}});
    // The limit follows the machine: if the raw insert took 4 s, the import may take 6 s.
    rep.add(QStringLiteral("import_ratio"), QStringLiteral("import / raw insert"), import / raw, QStringLiteral("x"),
            Target::max(1.5, QStringLiteral("≤ 1.5×")));

    rep.section(QStringLiteral("backup and restore of PROMGK"));
    const QString medium = QDir(inst.folder).filePath(QStringLiteral("medium"));
    QDir().mkpath(medium);
    // Taken by its position, so the labels and the comparison with the raw insert hold only while
    // PROMGK is the last entry of that list.
    const domain::BackupTable& promgk = domain::backupTables().last();
    clock.restart();
    domain::backupTable(*ws, promgk, medium, {domain::freeSpaceOf, [] { return false; }});
    const double backup = clock.seconds();
    const QString file = QDir(medium).filePath(domain::backupFileName(promgk));
    const QString copy = QDir(inst.folder).filePath(QStringLiteral("copy.bin"));
    clock.restart();
    // QFile::copy does not overwrite, so a copy.bin already in the folder would make it fail. The
    // source is the backup just written, which gives both times the same number of bytes.
    if (!QFile::copy(file, copy))
        throw std::runtime_error("cannot copy the backup file");
    const double plainCopy = clock.seconds();
    rep.add(QStringLiteral("backup_s"), QStringLiteral("ORSHRA: PROMGK to its .MP file"), backup, QStringLiteral("s"));
    rep.add(QStringLiteral("file_copy_s"), QStringLiteral("plain copy of the same file (baseline)"), plainCopy,
            QStringLiteral("s"));
    rep.add(QStringLiteral("backup_ratio"), QStringLiteral("backup / file copy"), backup / plainCopy, QStringLiteral("x"),
            Target::max(2, QStringLiteral("≤ 2×")));
    // The backup syncs its file before it counts as written; the same copy synced, beside it.
    const QString syncedCopy = QDir(inst.folder).filePath(QStringLiteral("copy-synced.bin"));
    clock.restart();
    if (!QFile::copy(file, syncedCopy))
        throw std::runtime_error("cannot copy the backup file");
    {
        // Opening with ReadWrite leaves the content in place, and fsync on this new handle still
        // forces out what the copy wrote, as it works on the file and not on the handle. The clock
        // covers the copy, the reopening and the sync.
        QFile synced(syncedCopy);
        if (!synced.open(QIODevice::ReadWrite) || ::fsync(synced.handle()) != 0)
            throw std::runtime_error("cannot sync the copy");
    }
    const double syncedCopySeconds = clock.seconds();
    rep.add(QStringLiteral("file_copy_synced_s"), QStringLiteral("the same copy synced to disk (second baseline)"),
            syncedCopySeconds, QStringLiteral("s"));
    rep.add(QStringLiteral("backup_vs_synced_copy"), QStringLiteral("backup / synced file copy"),
            backup / syncedCopySeconds, QStringLiteral("x"));
    // Runs in the same workspace, with the imported lines still in PROMGK, and reads the file that
    // the backup left in `medium`.
    clock.restart();
    const domain::RestoreOutcome restored = domain::restoreTable(*ws, promgk, medium, {});
    const double restore = clock.seconds();
    if (!restored.restored)
        throw std::runtime_error(restored.problem.toStdString());
    rep.add(QStringLiteral("restore_s"), QStringLiteral("ORREST: PROMGK from its .MP file, turnover rebuilt"), restore,
            QStringLiteral("s"));
    // `raw` is the baseline from the import section, so it covers the bare insert only, while the
    // restore time includes rebuilding the turnover.
    rep.add(QStringLiteral("restore_ratio"), QStringLiteral("restore / raw insert"), restore / raw, QStringLiteral("x"),
            Target::max(2, QStringLiteral("≤ 2×")));
    rep.print();
    return rep.misses() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const auto usage = [](int code) {
        std::fprintf(code ? stderr : stdout, "usage: transfer_bench [--rows N] [--dir DIR] [--keep yes]\n");
        std::exit(code);
    };
    try {
        bench::parseOptions(QCoreApplication::arguments(),
                            {{{QStringLiteral("--rows"), &o.rows}},
                             {{QStringLiteral("--dir"), &o.dir}, {QStringLiteral("--keep"), &o.keep}}},
                            usage);
        return run(o);
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "transfer_bench: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transfer_bench: %s\n", e.what());
    }
    // Only the handlers lead here, so 3 marks a run that broke off, against 1 for a missed target.
    return 3;
}
