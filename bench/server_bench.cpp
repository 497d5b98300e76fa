// The database server against the folders: the same work on SQLite and on a PostgreSQL server
// in one run, each figure beside its ratio. Single-user work over a book of N lines: a
// 500-line document saved through the journal form's store path, the journal form itself stepped onto
// the next document, the gross balance; then W workstations (processes) saving documents at
// once into a fresh ledger, their total throughput.
//
//   server_bench [--lines N (1000000)] [--writers N (16)] [--documents N (250)] [--steps N (200)]
//                [--repeat N (3)] [--only single,writers]
//   server_bench --station [--server] GK NAME DOCUMENTS   (one workstation of the writers)
//
// The server is the one GK_TEST_SERVER_* names, or a throwaway cluster of the bench's own.

#include "BenchServer.h"
#include "BenchSupport.h"
#include "JournalForm.h"
#include "LedgerBook.h"
#include "PostingStations.h"

#include "domain/posting/Document.h"
#include "domain/posting/GrossBalance.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/StorageEnvironment.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace gk;
using bench::Reporter;
using bench::Stopwatch;
using bench::Target;
using engine::Decimal;
using engine::Value;

namespace {

// The defaults hold for whatever the command line leaves out; main raises `repeat` to at least 1
// before anything runs.
struct Options {
    int lines = 1000000;
    int writers = 16;
    int documents = 250;
    int steps = 200;
    int repeat = 3;
    QString only = QStringLiteral("single,writers");
    // Whole parts are compared, so "writers" alone leaves the single-user half out, and a part
    // spelt otherwise or with a blank beside the comma matches nothing.
    bool has(const char* part) const { return only.split(u',').contains(QLatin1String(part)); }
};

// What one storage did.
struct Side {
    double fill = 0;
    double orsumi = 0;
    double grossFirst = 0;
    // Starts above any real time so that the first std::min in singleUser takes the measured
    // value; save500 starts the same way. The figures that are not minima start at 0.
    double gross = 1e9;
    double nextMean = 0;
    double nextMax = 0;
    QString nextReached; // the document the last step showed
    double save500 = 1e9;
    domain::GrossBalance balance;
    double throughput = 0;
    double saveP50 = 0;
    std::int64_t lost = 0; // lines missing or doubled after the writers, and cents off
    int failed = 0;
};

const QString Gk = QStringLiteral("GK");

// Each call opens a workspace of its own, so singleUser can fill the book through one and measure
// through another. The tables are reached through the alias GK, which documentOrdered relies on.
std::unique_ptr<engine::Workspace> ledger(const bench::BenchInstallation& inst)
{
    auto ws = std::make_unique<engine::Workspace>(QStringLiteral("bench"));
    ws->attach(inst.gk, Gk);
    ws->attach(inst.sifranti, QStringLiteral("SIFRANTI"));
    return ws;
}

// With `buffered` set the cursor keeps its appended rows pending until storeDocument writes them,
// which is what lets save500 time the save apart from the entry.
std::unique_ptr<engine::Cursor> documentOrdered(engine::Workspace& ws, const QString& table, bool buffered)
{
    auto c = std::make_unique<engine::Cursor>(ws, Gk, table);
    if (buffered) {
        c->setBuffering(engine::Buffering::Table);
        c->setPositionField(QStringLiteral("zap_st"));
    }
    c->setOrder(QStringLiteral("sif_nal"));
    return c;
}

// A 500-line document pending in the buffers as 500 accepted lines leave it, then saved as the
// journal form saves it; returns the save's time in ms.
double save500(engine::Workspace& ws, const QString& document)
{
    constexpr int DocumentLines = 500;
    auto lines = documentOrdered(ws, QStringLiteral("PROMGK"), true);
    auto items = documentOrdered(ws, QStringLiteral("PROMSA"), true);
    // Read before the first append, because it is both the base of the new line numbers and the
    // base of the check after the save. With 1,000,000 lines present the document takes 1,000,001
    // to 1,000,500, and the count must then be 1,000,500.
    const std::int64_t first = lines->recordCount();
    for (int i = 0; i < DocumentLines; ++i) {
        const bool debit = i % 2 == 0;
        lines->append();
        lines->setValue(QStringLiteral("zap_st"), Value::integer(first + i + 1));
        lines->setValue(QStringLiteral("sif_nal"), Value(document));
        lines->setValue(QStringLiteral("datum_nal"), Value(QDate(2024, 6, 1)));
        lines->setValue(QStringLiteral("sif_kon"), Value(debit ? "1000" : "9000"));
        lines->setValue(QStringLiteral("sif_protikon"), Value(debit ? "9000" : "1000"));
        lines->setValue(debit ? QStringLiteral("debet") : QStringLiteral("kredit"), Value(Decimal(10000 + i / 2, 2)));
        lines->setValue(QStringLiteral("tekst"), Value("KNJIŽBA"));
        lines->setValue(QStringLiteral("sif_ob"), Value("06"));
    }
    // The clock starts once all 500 lines are in the buffers, so only storeDocument is measured
    // and not the filling of the fields.
    Stopwatch clock;
    const engine::StoreResult r = domain::storeDocument(ws, *items, *lines);
    const double ms = clock.seconds() * 1000.0;
    // The count is checked after the time has been taken and so does not lengthen it. A refused or
    // incomplete save throws, which ends the whole run with exit code 3 instead of giving a time
    // for work that was not done.
    if (!r.ok() || lines->recordCount() != first + DocumentLines)
        throw std::runtime_error("the 500-line document was not saved: " + r.message.toStdString());
    return ms;
}

// The single-user work over a book of `o.lines` lines on the current storage.
void singleUser(const Options& o, Side& side, const bench::BenchServer* server)
{
    const bench::BenchInstallation inst(QString(), false, false);
    Stopwatch clock;
    QString middle;
    {
        // This workspace ends with the block, before the fill time is read, so the figure includes
        // closing it, and the measurements below begin in a workspace that took no part in the
        // writing.
        auto ws = ledger(inst);
        bench::writeChart(*ws);
        middle = bench::fillBook(*ws, o.lines);
    }
    side.fill = clock.seconds();
    auto ws = ledger(inst);
    // Runs between two readings of the clock, so the time it takes belongs to no figure.
    if (server)
        server->settle();
    clock.restart();
    domain::recomputeTurnover(*ws);
    side.orsumi = clock.seconds();

    // The first balance has a figure of its own and stays out of the best of `repeat`. With
    // --repeat 3 the balance is computed four times, and the last result is the one compared
    // between the storages.
    clock.restart();
    side.balance = domain::grossBalance(*ws);
    side.grossFirst = clock.seconds();
    for (int i = 0; i < o.repeat; ++i) {
        clock.restart();
        side.balance = domain::grossBalance(*ws);
        side.gross = std::min(side.gross, clock.seconds());
    }
    // The steps come before the saves below, so on both storages the form moves over the book as
    // it was filled, without the ZZBENCH documents in it.
    const bench::JournalSteps steps = bench::stepJournalForm(inst.gk, inst.sifranti, middle, o.steps);
    side.nextMean = steps.meanMs;
    side.nextMax = steps.slowestMs;
    side.nextReached = steps.reached;
    // Each pass needs a document number of its own, ZZBENCH0, ZZBENCH1 and so on. The saved lines
    // stay in the book, so the third pass works on 1,000 lines more than the first.
    for (int i = 0; i < o.repeat; ++i)
        side.save500 = std::min(side.save500, save500(*ws, QStringLiteral("ZZBENCH%1").arg(i)));
    // The workspace is closed first because PostgreSQL refuses to drop a database that still has
    // connections. The databases have to be dropped by hand, as removing the bench's folder does
    // not touch what lies on the server.
    ws.reset();
    if (engine::Storage::current().isServer())
        engine::dropServerDatabasesUnder(engine::Storage::current().server, inst.folder);
}

// `o.writers` workstations at once into a fresh ledger on the current storage, and what the
// ledger holds afterwards against what they saved.
void writers(const Options& o, const QString& program, Side& side)
{
    const engine::Storage& storage = engine::Storage::current();
    QTemporaryDir temp;
    const QString gk = schema::databaseFile(temp.path(), schema::Database::Gk);
    schema::createDatabase(schema::Database::Gk, gk);
    // Setting the current storage affects this process alone, so a workstation has to be told with
    // --server to use the server. The order matters: main looks for --station as the first
    // argument, and station() expects --server right after it.
    QStringList station{QStringLiteral("--station")};
    if (storage.isServer())
        station << QStringLiteral("--server");
    bench::StationsRun run = bench::runStations(program, station, gk, o.writers, o.documents);
    side.failed = run.failed;
    // One failed station voids the throughput, since the documents assumed here were then not all
    // saved. Otherwise 16 writers with 250 documents make 4,000, and a wall time of 20 s gives 200
    // documents a second.
    side.throughput = run.failed ? 0 : double(o.writers) * o.documents / run.wallSeconds;
    // The median is read by position and needs the sorted order. With 4,000 saves it is element
    // 2,000, the upper of the two middle ones; with no saves it is 0.
    std::sort(run.saves.begin(), run.saves.end());
    side.saveP50 = run.saves.empty() ? 0 : run.saves[run.saves.size() / 2];
    {
        engine::Workspace ws(QStringLiteral("check"));
        ws.attach(gk, Gk);
        engine::Cursor lines(ws, Gk, QStringLiteral("PROMGK"));
        // The cents one station should have debited: the sum of 100 × d + 1 for d from 1 to
        // `documents`. For 250 documents that is 31,375 × 100 + 250 = 3,137,750. This must stay in
        // step with the amounts the stations write.
        const std::int64_t perStation = std::int64_t(o.documents) * (o.documents + 1) / 2 * 100 + o.documents;
        // Two lines are expected for each document, so 16 × 250 documents make 8,000. The two
        // deviations are made absolute before they are added, so a shortage of lines cannot cancel
        // a surplus of cents.
        side.lost = std::abs(lines.count() - std::int64_t(o.writers) * o.documents * 2) +
                    std::abs(lines.sum(QStringLiteral("debet")).units() - perStation * o.writers);
    }
    if (storage.isServer())
        engine::dropServerDatabasesUnder(storage.server, temp.path());
}

// Accounts are compared by position, so both lists must come in the same order. An account missing
// from one list counts once for the length and again for each later position it shifts: 1000,
// 1200, 2200 against 1200, 2200 gives 1 + 2 = 3. Only equal lists give 0.
int mismatches(const domain::GrossBalance& a, const domain::GrossBalance& b)
{
    int n = std::abs(int(a.accounts.size()) - int(b.accounts.size()));
    for (int i = 0; i < std::min(a.accounts.size(), b.accounts.size()); ++i) {
        const domain::GrossBalanceAccount& x = a.accounts[i];
        const domain::GrossBalanceAccount& y = b.accounts[i];
        n += x.account != y.account || x.turnover.debit != y.turnover.debit || x.turnover.credit != y.turnover.credit;
    }
    return n;
}

// One figure on both storages and the server's against SQLite's.
void both(Reporter& rep, const QString& key, const QString& label, double folders, double server, const QString& unit,
          const std::optional<Target>& ratio)
{
    rep.add(key + QStringLiteral("_sqlite"), label + QStringLiteral(", SQLite"), folders, unit);
    rep.add(key + QStringLiteral("_server"), label + QStringLiteral(", server"), server, unit);
    // Only the ratio carries a target; the two absolute figures are there to be read. A SQLite
    // figure of 0, as the throughput is after a failed station, gives the ratio 0 instead of a
    // division by zero.
    rep.add(key + QStringLiteral("_ratio"), label + QStringLiteral(", server ÷ SQLite"),
            folders > 0 ? server / folders : 0, QStringLiteral("x"), ratio);
}

void singleUserFigures(Reporter& rep, const Options& o, const Side& folders, const Side& onServer)
{
    // Shared by the save, the mean step and the best gross balance. Setup, first run and slowest
    // step are printed without a limit, so they cannot affect the exit code.
    const Target single = Target::max(2, QStringLiteral("≤ 2×"));
    rep.section(QStringLiteral("setup: a book of %1 lines").arg(o.lines));
    both(rep, QStringLiteral("fill"), QStringLiteral("chart and book written"), folders.fill, onServer.fill,
         QStringLiteral("s"), Target::none());
    both(rep, QStringLiteral("orsumi"), QStringLiteral("ORSUMI"), folders.orsumi, onServer.orsumi, QStringLiteral("s"),
         Target::none());
    rep.section(QStringLiteral("single user"));
    both(rep, QStringLiteral("save500"), QStringLiteral("save of a 500-line document, best"), folders.save500,
         onServer.save500, QStringLiteral("ms"), single);
    both(rep, QStringLiteral("next"), QStringLiteral("next document, mean of %1 steps").arg(o.steps),
         folders.nextMean, onServer.nextMean, QStringLiteral("ms"), single);
    // If the form ended on different documents, the two storages did not step through the same
    // work and their times are hard to compare. This is reported as a note and does not count as a
    // miss.
    if (folders.nextReached != onServer.nextReached)
        rep.note(QStringLiteral("the steps of the journal form ended on %1 on SQLite, on %2 on the server")
                     .arg(folders.nextReached, onServer.nextReached));
    both(rep, QStringLiteral("next_max"), QStringLiteral("next document, slowest step"), folders.nextMax,
         onServer.nextMax, QStringLiteral("ms"), Target::none());
    both(rep, QStringLiteral("gross"), QStringLiteral("gross balance, best of %1").arg(o.repeat), folders.gross,
         onServer.gross, QStringLiteral("s"), single);
    both(rep, QStringLiteral("gross_first"), QStringLiteral("gross balance, first run"), folders.grossFirst,
         onServer.grossFirst, QStringLiteral("s"), Target::none());
    rep.add(QStringLiteral("gross_mismatches"), QStringLiteral("accounts whose gross balance differs between them"),
            mismatches(folders.balance, onServer.balance), QStringLiteral("steps"), Target::max(0, QStringLiteral("= 0")));
}

void writersFigures(Reporter& rep, const Options& o, const Side& folders, const Side& onServer)
{
    rep.section(QStringLiteral("%1 writers × %2 documents at once").arg(o.writers).arg(o.documents));
    // Throughput is better when higher, so the limit is a minimum here, unlike the times: 180
    // documents a second on the server against 200 on SQLite is 0.9 and misses it.
    both(rep, QStringLiteral("writers"), QStringLiteral("total throughput"), folders.throughput, onServer.throughput,
         QStringLiteral("docs/s"), Target::min(1, QStringLiteral("≥ 1×")));
    both(rep, QStringLiteral("writers_save_p50"), QStringLiteral("one save, median"), folders.saveP50,
         onServer.saveP50, QStringLiteral("ms"), Target::none());
    rep.add(QStringLiteral("writers_lost"), QStringLiteral("lines and cents lost or doubled, both storages"),
            double(folders.lost + onServer.lost), QStringLiteral("steps"), Target::max(0, QStringLiteral("= 0")));
    if (folders.failed || onServer.failed)
        rep.note(QStringLiteral("stations failed: %1 on SQLite, %2 on the server").arg(folders.failed).arg(onServer.failed));
}

// Both halves run first and the figures are added afterwards, because every line of the report
// needs the results of both storages.
int run(const Options& o, const QString& program)
{
    const bench::BenchServer server;
    Reporter rep(QStringLiteral("server"));
    rep.note(QStringLiteral("server %1:%2/%3, %4%5")
                 .arg(server.storage().server.host)
                 .arg(server.storage().server.port)
                 .arg(server.storage().server.database, server.settings(),
                      server.own() ? QStringLiteral(" (a throwaway cluster)") : QString()));
    rep.note(QStringLiteral("SQLite: journal_mode=DELETE, synchronous=FULL, files in %1").arg(QDir::tempPath()));

    Side folders, onServer;
    // The current storage is process-wide, so it is set before each pass and the same code then
    // works on either storage. The pair holds a pointer to its Side, which is how the results
    // outlive the loop's copy. The option is the same for both passes, hence break.
    for (auto [storage, side] : {std::pair{engine::Storage::folders(), &folders}, {server.storage(), &onServer}}) {
        if (!o.has("single"))
            break;
        engine::Storage::setCurrent(storage);
        std::fprintf(stderr, "%s: single-user work over %d lines ...\n", storage.isServer() ? "server" : "SQLite",
                     o.lines);
        singleUser(o, *side, storage.isServer() ? &server : nullptr);
    }
    for (auto [storage, side] : {std::pair{engine::Storage::folders(), &folders}, {server.storage(), &onServer}}) {
        if (!o.has("writers"))
            break;
        engine::Storage::setCurrent(storage);
        std::fprintf(stderr, "%s: %d writers ...\n", storage.isServer() ? "server" : "SQLite", o.writers);
        writers(o, program, *side);
    }
    // Puts the process back on the folders before `server` is destroyed at the end of this
    // function.
    engine::Storage::setCurrent(engine::Storage::folders());

    if (o.has("single"))
        singleUserFigures(rep, o, folders, onServer);
    if (o.has("writers"))
        writersFigures(rep, o, folders, onServer);
    rep.print();
    // A failed station outranks a missed target, so a caller can tell an incomplete run (2) from a
    // slow one (1).
    return folders.failed || onServer.failed ? 2 : rep.misses() ? 1 : 0;
}

int station(QStringList args)
{
    if (args.value(0) == QLatin1String("--server")) {
        // The workstation is a process of its own and finds the server through the environment. If
        // none is named there it gives up with 2, as it would otherwise save into the folders
        // while being counted as a writer on the server.
        engine::Storage::setCurrent(engine::storageFromEnvironment());
        if (!engine::Storage::current().isServer())
            return 2;
        args.removeFirst();
    }
    return bench::runStation(args.value(0), args.value(1), args.value(2).toInt());
}

} // namespace

int main(int argc, char** argv)
{
    // The journal form's Next is stepped in the form itself; a workstation of the writers opens
    // no form and starts as a plain program.
    const bool isStation = argc > 1 && std::strcmp(argv[1], "--station") == 0;
    // Has to happen before the QApplication is constructed, which is when Qt picks its platform
    // plugin. A platform already chosen in the environment is respected.
    if (!isStation && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        isStation ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.value(1) == QLatin1String("--station"))
            return station(args.mid(2));
        Options o;
        bench::parseOptions(args,
                            {{{"--lines", &o.lines},
                              {"--writers", &o.writers},
                              {"--documents", &o.documents},
                              {"--steps", &o.steps},
                              {"--repeat", &o.repeat}},
                             {{"--only", &o.only}}},
                            [](int code) {
                                std::fprintf(code ? stderr : stdout,
                                             "usage: server_bench [--lines N] [--writers N] [--documents N] "
                                             "[--steps N] [--repeat N] [--only single,writers]\n");
                                std::exit(code);
                            });
        // With no pass at all the best-of figures would keep their starting value of 1e9, so 0 or
        // a negative number becomes 1.
        o.repeat = std::max(1, o.repeat);
        // The path of this very program is passed on because the writers are started as further
        // processes of it, with --station.
        return run(o, QCoreApplication::applicationFilePath());
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "server_bench: %s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_bench: %s\n", e.what());
    }
    // Reached only from the two handlers above; 3 therefore means that the bench broke off, apart
    // from the 1 and 2 that run() returns.
    return 3;
}
