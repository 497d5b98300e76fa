// The ledger's turnover on a year's book over a real chart: the gross balance (by account and
// synthetic account, from the turnover kept per account, period and cost centre) against a raw
// GROUP BY of the lines in the same run, and with --peers against `ledger balance` and
// `hledger balance` over the same book, exported to their journal format here.
//
//   ledger_bench [--lines N] [--dir DIR] [--keep] [--repeat N] [--peers]

#include "BenchSupport.h"
#include "LedgerBook.h"
#include "RawBaseline.h"

#include "domain/installation/Installation.h"
#include "domain/posting/GrossBalance.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gk;
using bench::Reporter;
using bench::Stopwatch;
using bench::Target;

namespace {

// Defaults for a run without arguments. An empty `dir` and the `keep` flag are passed on to
// BenchInstallation unchanged; `repeat` counts the timed gross balance rounds that follow the
// first run.
struct Options {
    std::int64_t lines = 1000000;
    QString dir;
    bool keep = false;
    bool peers = false;
    int repeat = 5;
};

// Walks the arguments once. An option that takes a value consumes the next argument through `++i`,
// and is ignored when it stands last with nothing after it. Unknown arguments are skipped
// silently.
Options parseOptions(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--lines" && i + 1 < args.size())
            o.lines = args[++i].toLongLong();
        else if (args[i] == "--dir" && i + 1 < args.size())
            o.dir = args[++i];
        else if (args[i] == "--repeat" && i + 1 < args.size())
            o.repeat = std::max(1, args[++i].toInt());
        else if (args[i] == "--keep")
            o.keep = true;
        else if (args[i] == "--peers")
            o.peers = true;
    }
    return o;
}

// Debit and credit in cents by trimmed account code.
using Sums = QHash<QString, std::pair<qint64, qint64>>;

// The baseline: the lines summed by account through the sif_kon index, nothing in between.
Sums rawGroupBy(const QString& gk)
{
    bench::RawDb db(gk);
    // INDEXED BY makes the prepare fail if the index is missing, where SQLite would otherwise
    // quietly choose another plan and the baseline would measure something else. Deleted lines are
    // left out here and in exportJournal, so both read the same rows.
    sqlite3_stmt* st = db.prepare(QStringLiteral("SELECT sif_kon, sum(debet), sum(kredit) FROM PROMGK INDEXED BY "
                                                 "\"PROMGK$sif_kon\" WHERE _del = 0 GROUP BY sif_kon"));
    Sums sums;
    while (sqlite3_step(st) == SQLITE_ROW)
        sums.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).trimmed(),
                    {sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2)});
    sqlite3_finalize(st);
    return sums;
}

// Opens a workspace over both database files under the schema names GK and SIFRANTI. The caller
// owns it, and run() uses block scopes to decide when it is closed and whether that counts in a
// measured time.
std::unique_ptr<engine::Workspace> ledger(const QString& gk, const QString& sifranti)
{
    auto ws = std::make_unique<engine::Workspace>(QStringLiteral("bench"));
    ws->attach(gk, QStringLiteral("GK"));
    ws->attach(sifranti, QStringLiteral("SIFRANTI"));
    return ws;
}

// The sign is written separately because integer division would lose it for amounts under one
// unit: -5 gives "-" + "0" + "." + "05", so "-0.05", and -12345 gives "-123.45".
QByteArray amountText(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    return QByteArray(cents < 0 ? "-" : "") + QByteArray::number(a / 100) + '.'
           + QByteArray::number(a % 100).rightJustified(2, '0');
}

// The book as a ledger/hledger journal: one transaction per document, debits positive,
// credits negative, accounts under their synthetic account so both tools sum that level too.
void exportJournal(const QString& gk, const QString& path)
{
    bench::RawDb db(gk);
    // A new transaction starts wherever the document number changes, so the lines have to arrive
    // with each document's lines together; the order of `_recno` is what this relies on. A number
    // that came back later would open a second transaction.
    sqlite3_stmt* st = db.prepare(QStringLiteral("SELECT sif_nal, datum_nal, sif_kon, debet, kredit FROM PROMGK "
                                                 "WHERE _del = 0 ORDER BY _recno"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    QByteArray document, text;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray nal = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).trimmed();
        if (nal != document) {
            document = nal;
            // The leading newline leaves a blank line between transactions; the header is the date
            // followed by the document number.
            text += '\n' + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + ' ' + nal + '\n';
        }
        const QByteArray account = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).trimmed();
        // Account 1200 with a debit of 15000 cents becomes "    S120:K1200  150.00", and the same
        // sum as a credit becomes -150.00. The indent marks a posting, and the two spaces before
        // the amount are required, since a single space would be read as part of the account name.
        text += "    S" + account.left(3) + ":K" + account + "  "
                + amountText(sqlite3_column_int64(st, 3) - sqlite3_column_int64(st, 4)) + '\n';
        // Written out in pieces of about 1 MiB, so memory stays level however many lines the book
        // has; the write after the loop takes the remainder.
        if (text.size() > (1 << 20)) {
            out.write(text);
            text.clear();
        }
    }
    out.write(text);
    sqlite3_finalize(st);
}

struct PeerRun {
    double seconds = 0;
    double peakMiB = 0;
    // Stays negative when the peer did not exit by itself, for instance when a signal ended it.
    int status = -1;
};

// Runs a peer with its output thrown away; the time is wall-clock, the peak its resident size.
PeerRun runPeer(const QString& program, const QStringList& args)
{
    // Owns the argument bytes that `argv` points into, so it must not grow or change once the
    // pointers are taken. Both are built before the fork, leaving the child only system calls to
    // make.
    std::vector<QByteArray> argv8{program.toLocal8Bit()};
    for (const QString& a : args)
        argv8.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    PeerRun run;
    Stopwatch clock;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        // Only standard output is discarded; the peer's error messages still reach the terminal.
        dup2(null, 1);
        execv(argv[0], argv.data());
        // Reached only if execv failed. `_exit` ends the child without running the parent's exit
        // handlers or flushing its copied stdio buffers a second time; 127 is the shell's code for
        // a command that could not be run.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child. getrusage over all children would give the
    // largest peak so far, so the second peer could show the first one's memory.
    wait4(pid, &status, 0, &usage);
    run.seconds = clock.seconds();
    // Linux reports `ru_maxrss` in KiB: 204800 becomes 200 MiB.
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int run(const Options& o)
{
    const bench::BenchInstallation inst(o.dir, o.keep, false);
    const QString& folder = inst.folder;
    const QString& gk = inst.gk;
    const QString& sifranti = inst.sifranti;

    Reporter rep(QStringLiteral("ledger"));
    rep.note(QStringLiteral("book of %1 posting lines over %2 accounts in %3")
                 .arg(o.lines)
                 .arg(bench::PostingGenerator::accounts().size())
                 .arg(folder));
    rep.section(QStringLiteral("setup"));
    Stopwatch clock;
    {
        // The block closes the workspace before the clock is read below, so closing counts towards
        // the fill time.
        auto ws = ledger(gk, sifranti);
        bench::writeChart(*ws);
        bench::fillBook(*ws, o.lines);
    }
    rep.add(QStringLiteral("fill_s"), QStringLiteral("chart and book written (setup)"), clock.seconds(),
            QStringLiteral("s"));
    // As the form runs it: its own workspace opened and closed within the time.
    clock.restart();
    {
        auto ws = ledger(gk, sifranti);
        // Rebuilds the kept turnover that the gross balance is read from, so it has to come before
        // the measurements below.
        domain::recomputeTurnover(*ws);
    }
    rep.add(QStringLiteral("orsumi_s"), QStringLiteral("ORSUMI: overall and kept turnover rebuilt"), clock.seconds(),
            QStringLiteral("s"));

    rep.section(QStringLiteral("gross balance"));
    domain::GrossBalance balance;
    double best = 1e9, bounded = 1e9;
    // Codes compare as text, so from "2" to below "6" takes every account beginning with 2 to 5,
    // such as "5999". Periods include both ends, 03 to 09, while cost centres stop before "05".
    // The six values bind to the placeholders in order.
    const engine::Condition bounds{QStringLiteral("\"sif_kon\" >= ? AND \"sif_kon\" < ? AND \"sif_ob\" >= ? AND "
                                                  "\"sif_ob\" <= ? AND \"sif_sm\" >= ? AND \"sif_sm\" < ?"),
                                   {engine::Value("2"), engine::Value("6"), engine::Value("03"), engine::Value("09"),
                                    engine::Value("01"), engine::Value("05")}};
    {
        auto ws = ledger(gk, sifranti);
        // Restarted after the workspace is open, so the gross balance times leave out opening it.
        // The first run is reported on its own and does not enter `best`.
        clock.restart();
        balance = domain::grossBalance(*ws);
        rep.add(QStringLiteral("gross_first_s"), QStringLiteral("by account and synthetic account, first run"),
                clock.seconds(), QStringLiteral("s"));
        for (int i = 0; i < o.repeat; ++i) {
            clock.restart();
            balance = domain::grossBalance(*ws);
            best = std::min(best, clock.seconds());
            clock.restart();
            const domain::GrossBalance part = domain::grossBalance(*ws, bounds);
            bounded = std::min(bounded, clock.seconds());
            if (part.accounts.isEmpty())
                rep.note(QStringLiteral("the bounded gross balance is empty"));
        }
        // Explains the same SQL the unbounded balance is built from; column 3 of EXPLAIN QUERY
        // PLAN holds the readable step. Declared after `ws`, the statement is destroyed before the
        // workspace it belongs to.
        engine::Statement plan = ws->connection().prepare(
            QStringLiteral("EXPLAIN QUERY PLAN ") + domain::grossBalanceQuery(ws->connection(), {}).sql);
        QStringList steps;
        while (plan.step())
            steps << plan.columnText(3);
        rep.note(QStringLiteral("plan: ") + steps.join(QStringLiteral(" / ")));
    }
    rep.add(QStringLiteral("gross_s"), QStringLiteral("by account and synthetic account, best of runs"), best,
            QStringLiteral("s"), Target::max(0.1, QStringLiteral("≤ 0.1 s")));
    rep.add(QStringLiteral("gross_bounded_s"), QStringLiteral("with account, period and cost-centre bounds"),
            bounded, QStringLiteral("s"), Target::max(0.1, QStringLiteral("≤ 0.1 s")));

    double raw = 1e9;
    Sums sums;
    // At most three rounds: `--repeat 5` gives 3, `--repeat 2` gives 2. Each one opens its own
    // database connection within the time.
    for (int i = 0; i < std::min(o.repeat, 3); ++i) {
        clock.restart();
        sums = rawGroupBy(gk);
        raw = std::min(raw, clock.seconds());
    }
    rep.add(QStringLiteral("raw_groupby_s"), QStringLiteral("raw GROUP BY of the lines through the sif_kon index"),
            raw, QStringLiteral("s"));
    // Above 1 the gross balance is the faster: 2 s raw against 0.05 s gives 40.
    rep.add(QStringLiteral("vs_raw"), QStringLiteral("raw GROUP BY time / gross balance time"), raw / best,
            QStringLiteral("x"));
    // The difference in counts catches accounts found only in the raw sums, which the loop over
    // the balance cannot see. With 101 raw accounts against 100 matching ones the result is 1. An
    // account found only in the balance can count twice, here and in the loop, so read the figure
    // as zero or not zero.
    int mismatches = std::abs(static_cast<int>(sums.size()) - static_cast<int>(balance.accounts.size()));
    for (const domain::GrossBalanceAccount& a : balance.accounts) {
        const auto it = sums.constFind(a.account);
        if (it == sums.constEnd() || it->first != a.turnover.debit.units() || it->second != a.turnover.credit.units())
            ++mismatches;
    }
    rep.add(QStringLiteral("mismatches"), QStringLiteral("accounts whose figures differ from the raw GROUP BY"),
            mismatches, QStringLiteral("steps"), Target::max(0, QStringLiteral("= 0")));
    rep.note(QStringLiteral("%1 accounts under %2 synthetic accounts, debit %3, credit %4")
                 .arg(balance.accounts.size())
                 .arg(balance.synthetics.size())
                 .arg(balance.total.debit.toString(), balance.total.credit.toString()));

    if (o.peers) {
        rep.section(QStringLiteral("peers over the same book"));
        const QString journal = QDir(folder).filePath(QStringLiteral("book.journal"));
        clock.restart();
        exportJournal(gk, journal);
        rep.add(QStringLiteral("export_s"), QStringLiteral("the book exported as a journal (setup)"), clock.seconds(),
                QStringLiteral("s"));
        for (const QString& peer : {QStringLiteral("ledger"), QStringLiteral("hledger")}) {
            const QString program = QStandardPaths::findExecutable(peer);
            if (program.isEmpty()) {
                rep.note(peer + QStringLiteral(" is not installed: scripts/install-deps --bench-peers"));
                continue;
            }
            const PeerRun r = runPeer(program, {QStringLiteral("-f"), journal, QStringLiteral("balance")});
            if (r.status != 0)
                rep.note(QStringLiteral("%1 balance ended with status %2").arg(peer).arg(r.status));
            rep.add(peer + QStringLiteral("_s"), peer + QStringLiteral(" balance"), r.seconds, QStringLiteral("s"));
            rep.add(peer + QStringLiteral("_mib"), peer + QStringLiteral(" balance, peak resident"), r.peakMiB,
                    QStringLiteral("MiB"));
            const bool isLedger = peer == QLatin1String("ledger");
            // The target is a lower bound on the ratio: with a gross balance of 0.05 s, ledger has
            // to take at least 2 s to reach 40.
            rep.add(QStringLiteral("vs_") + peer, peer + QStringLiteral(" balance time / gross balance time"),
                    r.seconds / best, QStringLiteral("x"),
                    Target::min(isLedger ? 40 : 150, isLedger ? QStringLiteral("≥ 40×") : QStringLiteral("≥ 150×")));
        }
    }
    rep.print();
    return rep.misses() ? 1 : 0;
}

} // namespace

// Exit status 0 means every target was met, 1 that the report has misses, and 3 that an exception
// ended the run before its report was complete.
int main(int argc, char** argv)
{
    // Has to exist before parseOptions is called, because QCoreApplication::arguments() reads from
    // it.
    QCoreApplication app(argc, argv);
    try {
        return run(parseOptions(QCoreApplication::arguments()));
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "ledger_bench: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledger_bench: %s\n", e.what());
    }
    return 3;
}
