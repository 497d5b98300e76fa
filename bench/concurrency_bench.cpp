// Several workstations saving journal documents into one ledger at once, each a process of
// its own through the store path of the journal form: how long one save waits for the others.
// A fair engine keeps the slowest save within a few times the median.
//
//   concurrency_bench [--stations N (8)] [--documents N (250)] [--dir DIR] [--keep]
//   concurrency_bench --station GK.db NAME DOCUMENTS    (one station; prints one time per save)

#include "BenchSupport.h"

#include "domain/posting/Document.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace {

std::unique_ptr<engine::Cursor> buffered(engine::Workspace& ws, const QString& table)
{
    auto c = std::make_unique<engine::Cursor>(ws, QStringLiteral("GK"), table);
    c->setBuffering(engine::Buffering::Table);
    c->setOrder(QStringLiteral("sif_nal"));
    c->setPositionField(QStringLiteral("zap_st"));
    return c;
}

void append(engine::Cursor& c, const QString& document, const Decimal& debit, const Decimal& credit)
{
    const std::int64_t zapSt = domain::nextLineNumber(c);
    c.append();
    c.setValue(QStringLiteral("zap_st"), Value::integer(zapSt));
    c.setValue(QStringLiteral("sif_nal"), Value(document));
    c.setValue(QStringLiteral("datum_nal"), Value(QDate(2024, 3, 5)));
    c.setValue(QStringLiteral("sif_kon"), Value(credit.isZero() ? QStringLiteral("1200") : QStringLiteral("7600")));
    c.setValue(QStringLiteral("debet"), Value(debit));
    c.setValue(QStringLiteral("kredit"), Value(credit));
    c.setValue(QStringLiteral("tekst"), Value(document));
    c.setValue(QStringLiteral("sif_ob"), Value(QStringLiteral("03")));
}

// One station: each document's two lines and open item stored, the turnover taking the lines
// in the same transaction; the time from the first line of a document to its stored end is
// one save.
int station(const QString& gk, const QString& name, int documents)
{
    engine::Workspace ws(name);
    ws.attach(gk, QStringLiteral("GK"));
    auto lines = buffered(ws, QStringLiteral("PROMGK"));
    auto items = buffered(ws, QStringLiteral("PROMSA"));
    const Decimal zero(0, 2);
    for (int n = 1; n <= documents; ++n) {
        const QString document = QStringLiteral("%1-%2").arg(name).arg(n);
        const Decimal amount(n * 100 + 1, 2);
        bench::Stopwatch save;
        append(*lines, document, amount, zero);
        append(*items, document, amount, zero);
        items->setValue(QStringLiteral("sif_pp"), Value(QStringLiteral("1")));
        items->setValue(QStringLiteral("veznidok"), Value::integer(n));
        append(*lines, document, zero, amount);
        if (!domain::storeDocument(ws, *items, *lines).ok())
            return 1;
        std::printf("%.3f\n", save.seconds() * 1000.0);
    }
    return 0;
}

double percentile(std::vector<double> sorted, double p)
{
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
        if (args.value(0) == QLatin1String("--station"))
            return station(args.value(1), args.value(2), args.value(3).toInt());

        int stations = 8;
        int documents = 250;
        QString dir;
        bool keep = false;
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
        temp.setAutoRemove(!keep);
        const QString folder = dir.isEmpty() ? temp.path() : dir;
        QDir().mkpath(folder);
        const QString gk = schema::databaseFile(folder, schema::Database::Gk);
        QFile::remove(gk);
        schema::createDatabase(schema::Database::Gk, gk);

        bench::Stopwatch wall;
        std::vector<std::unique_ptr<QProcess>> running;
        for (int s = 0; s < stations; ++s) {
            auto p = std::make_unique<QProcess>();
            p->start(app.applicationFilePath(), {QStringLiteral("--station"), gk,
                                                 QStringLiteral("P%1").arg(s + 1), QString::number(documents)});
            running.push_back(std::move(p));
        }
        std::vector<double> saves;
        std::vector<double> finished;
        int failed = 0;
        std::vector<bool> done(running.size(), false);
        while (finished.size() < running.size()) {
            for (std::size_t i = 0; i < running.size(); ++i) {
                QProcess& p = *running[i];
                if (done[i] || !p.waitForFinished(5))
                    continue;
                done[i] = true;
                finished.push_back(wall.seconds());
                failed += p.exitCode() != 0 ? 1 : 0;
                for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
                    if (!line.trimmed().isEmpty())
                        saves.push_back(line.toDouble());
            }
        }
        std::sort(saves.begin(), saves.end());
        const double p50 = percentile(saves, 0.5);
        bench::Reporter r(QStringLiteral("concurrency"));
        r.section(QStringLiteral("%1 stations × %2 documents, one process each").arg(stations).arg(documents));
        r.add(QStringLiteral("save_p50_ms"), QStringLiteral("save, median"), p50, QStringLiteral("ms"));
        r.add(QStringLiteral("save_p99_ms"), QStringLiteral("save, 99th percentile"), percentile(saves, 0.99),
              QStringLiteral("ms"));
        r.add(QStringLiteral("save_max_ms"), QStringLiteral("save, slowest"), saves.empty() ? 0 : saves.back(),
              QStringLiteral("ms"));
        r.add(QStringLiteral("max_to_p50"), QStringLiteral("slowest save ÷ median"),
              p50 > 0 && !saves.empty() ? saves.back() / p50 : 0, QStringLiteral("×"),
              bench::Target::max(10, QStringLiteral("≤ 10×")));
        const auto [first, last] = std::minmax_element(finished.begin(), finished.end());
        r.add(QStringLiteral("first_done_s"), QStringLiteral("first station done"), *first, QStringLiteral("s"));
        r.add(QStringLiteral("last_done_s"), QStringLiteral("last station done"), *last, QStringLiteral("s"));
        if (failed)
            r.note(QStringLiteral("%1 stations failed").arg(failed));
        r.print();
        return failed ? 2 : r.misses() ? 1 : 0;
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
