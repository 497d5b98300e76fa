// Several workstations saving journal documents into one ledger at once, each a process of
// its own through the store path of the journal form: how long one save waits for the others.
// A fair engine keeps the slowest save within a few times the median.
//
//   concurrency_bench [--stations N (8)] [--documents N (250)] [--dir DIR] [--keep]
//   concurrency_bench --station GK.db NAME DOCUMENTS    (one station; prints one time per save)

#include "BenchSupport.h"
#include "PostingStations.h"

#include "engine/Error.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace gk;

namespace {

// Expects the values in ascending order and does not sort them itself. It picks the nearest rank:
// for 2000 values and p = 0.99, 0.99 × 1999 + 0.5 is 1979.51, so index 1979.
double percentile(std::vector<double> sorted, double p)
{
    // Must come first: size() - 1 wraps around to a huge number for an empty vector.
    if (sorted.empty())
        return 0;
    const auto i = static_cast<std::size_t>(p * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        // The parent starts this same executable with --station, so this has to be decided before
        // any ledger is created. The station works on the ledger the parent made.
        if (args.value(0) == QLatin1String("--station"))
            return bench::runStation(args.value(1), args.value(2), args.value(3).toInt());

        int stations = 8;
        int documents = 250;
        QString dir;
        bool keep = false;
        // An option with a value moves i on by one itself. value() returns an empty string past
        // the end, so a missing last value does not read out of bounds; unknown arguments are
        // passed over.
        for (int i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--stations"))
                stations = args.value(++i).toInt();
            else if (args[i] == QLatin1String("--documents"))
                documents = args.value(++i).toInt();
            else if (args[i] == QLatin1String("--dir"))
                dir = args.value(++i);
            else if (args[i] == QLatin1String("--keep"))
                keep = true;
        }
        QTemporaryDir temp;
        // --keep concerns the temporary folder only. A folder given with --dir is not removed in
        // either case.
        temp.setAutoRemove(!keep);
        const QString folder = dir.isEmpty() ? temp.path() : dir;
        QDir().mkpath(folder);
        const QString gk = schema::databaseFile(folder, schema::Database::Gk);
        // Document numbers such as P1-1 come back in every run, so a ledger left in --dir by an
        // earlier run has to go before a new one is created.
        QFile::remove(gk);
        schema::createDatabase(schema::Database::Gk, gk);

        bench::StationsRun run =
            bench::runStations(app.applicationFilePath(), {QStringLiteral("--station")}, gk, stations, documents);
        std::vector<double>& saves = run.saves;
        const std::vector<double>& finished = run.finished;
        const int failed = run.failed;
        // percentile and saves.back() below both depend on this order. The times of all stations
        // are pooled, so the figures describe a save, not a station.
        std::sort(saves.begin(), saves.end());
        const double p50 = percentile(saves, 0.5);
        bench::Reporter r(QStringLiteral("concurrency"));
        r.section(QStringLiteral("%1 stations × %2 documents, one process each").arg(stations).arg(documents));
        r.add(QStringLiteral("save_p50_ms"), QStringLiteral("save, median"), p50, QStringLiteral("ms"));
        r.add(QStringLiteral("save_p99_ms"), QStringLiteral("save, 99th percentile"), percentile(saves, 0.99),
              QStringLiteral("ms"));
        r.add(QStringLiteral("save_max_ms"), QStringLiteral("save, slowest"), saves.empty() ? 0 : saves.back(),
              QStringLiteral("ms"));
        // The fairness figure: a median of 20 ms and a slowest save of 150 ms give 7.5, within the
        // target of 10. Without a usable median it is 0.
        r.add(QStringLiteral("max_to_p50"), QStringLiteral("slowest save ÷ median"),
              p50 > 0 && !saves.empty() ? saves.back() / p50 : 0, QStringLiteral("×"),
              bench::Target::max(10, QStringLiteral("≤ 10×")));
        // The times count from the common start, so the gap between the two shows how unevenly the
        // stations got their turns.
        const auto [first, last] = std::minmax_element(finished.begin(), finished.end());
        r.add(QStringLiteral("first_done_s"), QStringLiteral("first station done"), *first, QStringLiteral("s"));
        r.add(QStringLiteral("last_done_s"), QStringLiteral("last station done"), *last, QStringLiteral("s"));
        if (failed)
            r.note(QStringLiteral("%1 stations failed").arg(failed));
        r.print();
        // A failed station outranks a missed target: 2 for failures, 1 for a missed target, 0
        // otherwise. An engine error in this process also ends with 2.
        return failed ? 2 : r.misses() ? 1 : 0;
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
