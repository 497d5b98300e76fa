// Closing of open items on large ledgers: closing by linked document over a book of open
// items, and automatic closing over one partner with many lines, every question answered Yes.
// Run through bench/run closing; see bench/README.md.

#include "BenchSupport.h"

#include "domain/openitems/Closing.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace gk;
using namespace gk::bench;

namespace {

// The date on every generated line; it lies before the run date of 31 March 2024 that main passes
// to both closings.
const QDate Day(2024, 3, 1);

// Prints SQLite's message and ends the process on failure, so callers go on without checking a
// result.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
}

// Open-item lines on 2200 written straight into the schema's file; `amountOf(i, &partner,
// &link)` gives line i's amount in cents (debit when positive).
template <typename AmountOf>
void generate(const QString& gkPath, std::int64_t lines, AmountOf amountOf)
{
    sqlite3* db = nullptr;
    sqlite3_open(gkPath.toUtf8().constData(), &db);
    exec(db, "PRAGMA synchronous=OFF");
    // One transaction for all lines; without it each insert would be a transaction of its own.
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    // Parameter ?1 is used twice, so a line's record number and its zap_st are equal. Text
    // literals are written out with their padding, for example 2200 with six blanks to fill 10
    // characters.
    sqlite3_prepare_v2(db, "INSERT INTO PROMSA (_recno, _del, zap_st, sif_nal, datum_nal, sif_kon, sif_protikon, "
                           "debet, kredit, tekst, sif_up, sif_ob, sif_sm, sif_pp, veznidok, datum_dur, datum_val, zaprta) "
                           "VALUES (?1, 0, ?1, ?2, ?3, '2200      ', '1100      ', ?4, ?5, "
                           "'Račun                         ', 'ADM ', '03', '    ', ?6, ?7, '', '', 0)",
                       -1, &st, nullptr);
    const QByteArray day = Day.toString(Qt::ISODate).toUtf8();
    // Lines are numbered from 1, and amountOf is called once per line in ascending order. The
    // callbacks rely on that: the linked case remembers the debit of a group for the two lines
    // after it.
    for (std::int64_t i = 1; i <= lines; ++i) {
        int partner = 0;
        std::int64_t link = 0;
        const std::int64_t amount = amountOf(i, &partner, &link);
        // Partner 42 becomes P000042 followed by three blanks, 10 characters in all.
        const QByteArray code = QStringLiteral("P%1").arg(partner, 6, 10, QLatin1Char('0')).leftJustified(10).toUtf8();
        const QByteArray document = QStringLiteral("N%1").arg(i).leftJustified(10).toUtf8();
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_text(st, 2, document.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, day.constData(), -1, SQLITE_TRANSIENT);
        // The sign picks the side: 1500 is stored as debit 1500 and credit 0, -1500 as debit 0 and
        // credit 1500.
        sqlite3_bind_int64(st, 4, amount > 0 ? amount : 0);
        sqlite3_bind_int64(st, 5, amount < 0 ? -amount : 0);
        sqlite3_bind_text(st, 6, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 7, link);
        sqlite3_step(st);
        // A stepped statement must be reset before it can be bound again for the next line.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Gives each case a folder of its own under the temporary one, so the linked and the automatic
// ledger never mix. The folder is made before the database, as SQLite does not create directories.
QString newLedger(QTemporaryDir& temp, const QString& name)
{
    const QString gkPath = schema::databaseFile(temp.filePath(name), schema::Database::Gk);
    QDir().mkpath(temp.filePath(name));
    schema::createDatabase(schema::Database::Gk, gkPath);
    return gkPath;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int lines = 1000000;
    int partners = 50000;
    int partnerLines = 50000;
    parseOptions(app.arguments(),
                 {{{QStringLiteral("--lines"), &lines},
                   {QStringLiteral("--partners"), &partners},
                   {QStringLiteral("--partner-lines"), &partnerLines}},
                  {}},
                 [](int code) {
                     std::fprintf(code ? stderr : stdout,
                                  "usage: closing_bench [--lines N] [--partners N] [--partner-lines N]\n");
                     std::exit(code);
                 });
    // Declared before both cases, so the ledgers exist until main returns and are then removed
    // with the folder.
    QTemporaryDir temp;
    Reporter rep(QStringLiteral("closing"));
    const domain::ClosingRun run{QStringLiteral("2200"), QDate(2024, 3, 31)};

    // Groups of three lines of one linked document (a debit and two credits), spread over the
    // partners in entry order; every fifth group is a cent short and stays open.
    {
        const QString gkPath = newLedger(temp, QStringLiteral("linked"));
        // A fixed start value gives the same amounts on every run, which keeps the timings
        // comparable.
        std::uint64_t seed = 12345;
        std::int64_t debit = 0;
        generate(gkPath, lines, [&](std::int64_t i, int* partner, std::int64_t* link) {
            const std::int64_t group = (i - 1) / 3;
            *partner = int(group % partners) + 1;
            *link = group / partners + 1;
            switch ((i - 1) % 3) {
            case 0:
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                // Takes the upper bits because the low bits of such a generator repeat after short
                // periods. The result is 1000 to 1000999 cents. It is kept outside the lambda, as
                // the next two calls split it.
                debit = 1000 + std::int64_t((seed >> 33) % 1000000);
                return debit;
            case 1:
                return -(debit / 2);
            default:
                // Subtracting the first half from the whole keeps odd amounts exact: 1001 is paid
                // as 500 and 501. In groups 4, 9, 14 and so on the second payment is one cent
                // less, here 500, leaving a cent over. With the default million lines the last
                // group has only its debit.
                return -(debit - debit / 2) + (group % 5 == 4 ? 1 : 0);
            }
        });
        engine::Workspace ws(QStringLiteral("closing-bench"));
        ws.attach(gkPath, QStringLiteral("GK"));
        // Started after the ledger is generated and attached, so only the closing itself is timed.
        Stopwatch clock;
        const domain::ClosingResult r = domain::closeByLinkedDocument(ws, run);
        const double seconds = clock.seconds();
        rep.section(QStringLiteral("closing by linked document: %1 lines, %2 closed").arg(r.candidates).arg(r.linesClosed));
        rep.add(QStringLiteral("linked_document_1m"), QStringLiteral("closing by linked document"), seconds,
                QStringLiteral("s"), Target::max(5, QStringLiteral("≤ 5 s")));
        const domain::ClosingSteps& steps = r.steps;
        rep.addSteps({{"linked_count_s", "  counting the candidates, where not beside the walk", steps.count},
                      {"linked_walk_s", "  the walk in vezni order", steps.walk},
                      {"linked_trail_s", "  the entries in the audit trail", steps.trail},
                      {"linked_close_s", "  the closing marks", steps.close},
                      {"linked_commit_s", "  the commit", steps.commit}});
    }

    // One partner: all invoices first, then their payments in the same order, so that a walk
    // that scanned the later lines for every line would read half the partner each time.
    {
        const QString gkPath = newLedger(temp, QStringLiteral("automatic"));
        const int half = partnerLines / 2;
        // One element more than half, because lines count from 1 and index 0 stays unused.
        std::vector<std::int64_t> amounts(std::size_t(half) + 1);
        std::uint64_t seed = 777;
        for (auto& a : amounts) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            a = 100 + std::int64_t((seed >> 33) % 20000);
        }
        generate(gkPath, partnerLines, [&](std::int64_t i, int* partner, std::int64_t* link) {
            *partner = 1;
            *link = i;
            return i <= half ? amounts[std::size_t(i)] : -amounts[std::size_t(i - half)];
        });
        engine::Workspace ws(QStringLiteral("closing-bench"));
        ws.attach(gkPath, QStringLiteral("GK"));
        std::int64_t questions = 0;
        Stopwatch clock;
        // The callback answers Yes without waiting, so the time holds no human delay; counting the
        // calls shows how many questions the run asked.
        const domain::ClosingResult r = domain::closeAutomatically(ws, run, [&](const QString&, const QString&) {
            ++questions;
            return true;
        });
        const double seconds = clock.seconds();
        rep.section(QStringLiteral("automatic closing: one partner of %1 lines, %2 questions, %3 closed")
                        .arg(r.candidates).arg(questions).arg(r.linesClosed));
        rep.add(QStringLiteral("automatic_50k_partner"), QStringLiteral("automatic closing, Yes to every question"),
                seconds, QStringLiteral("s"), Target::max(5, QStringLiteral("≤ 5 s")));
    }
    rep.print();
    // A missed target gives exit code 1, so a calling script can tell a slow run from a good one.
    return rep.misses() ? 1 : 0;
}
