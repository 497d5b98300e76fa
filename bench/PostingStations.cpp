/*
 * Runs the ledger-saving load from both sides. In a station process, runStation opens the GK
 * database in a workspace of its own, builds documents in two buffered cursors and hands both to
 * storeDocument, printing one time per save. In the parent, runStations starts such processes,
 * polls them until the last has ended and turns their output back into numbers. Printed text and
 * the exit code are the only link between the two sides, so the print format and the parsing must
 * change together.
 */
#include "PostingStations.h"

#include "BenchSupport.h"

#include "domain/posting/Document.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QDate>
#include <QProcess>

#include <cstdio>
#include <memory>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace gk::bench {

namespace {

// Table buffering keeps appended lines in the cursor until storeDocument writes them. The order by
// sif_nal and the position field zap_st are set here, before the first append.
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
    // The line number is taken before c.append(), so the new row is not there yet when the cursor
    // is asked for it.
    const std::int64_t zapSt = domain::nextLineNumber(c);
    c.append();
    c.setValue(QStringLiteral("zap_st"), Value::integer(zapSt));
    c.setValue(QStringLiteral("sif_nal"), Value(document));
    c.setValue(QStringLiteral("datum_nal"), Value(QDate(2024, 3, 5)));
    // The account follows the side that is filled: a zero credit means the debit line on 1200,
    // otherwise the line goes to 7600.
    c.setValue(QStringLiteral("sif_kon"), Value(credit.isZero() ? QStringLiteral("1200") : QStringLiteral("7600")));
    c.setValue(QStringLiteral("debet"), Value(debit));
    c.setValue(QStringLiteral("kredit"), Value(credit));
    c.setValue(QStringLiteral("tekst"), Value(document));
    c.setValue(QStringLiteral("sif_ob"), Value(QStringLiteral("03")));
}

} // namespace

int runStation(const QString& gk, const QString& name, int documents)
{
    engine::Workspace ws(name);
    ws.attach(gk, QStringLiteral("GK"));
    auto lines = buffered(ws, QStringLiteral("PROMGK"));
    auto items = buffered(ws, QStringLiteral("PROMSA"));
    const Decimal zero(0, 2);
    for (int n = 1; n <= documents; ++n) {
        // The station's name goes into the document number, as in P3-17, so stations with
        // different names never produce the same number.
        const QString document = QStringLiteral("%1-%2").arg(name).arg(n);
        // Document n is worth n hundred cents and one more: n = 3 gives 301 at scale 2, which is
        // 3.01. The same amount goes on both ledger lines, so the document balances.
        const Decimal amount(n * 100 + 1, 2);
        Stopwatch save;
        append(*lines, document, amount, zero);
        append(*items, document, amount, zero);
        items->setValue(QStringLiteral("sif_pp"), Value(QStringLiteral("1")));
        items->setValue(QStringLiteral("veznidok"), Value::integer(n));
        append(*lines, document, zero, amount);
        if (!domain::storeDocument(ws, *items, *lines).ok())
            return 1;
        // Reached only after a successful store; a failed one ends the station with exit code 1
        // and prints no time for that document.
        std::printf("%.3f\n", save.seconds() * 1000.0);
    }
    return 0;
}

StationsRun runStations(const QString& program, const QStringList& stationArguments, const QString& gk, int stations,
                        int documents)
{
    StationsRun run;
    Stopwatch wall;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int s = 0; s < stations; ++s) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The argument order must match what the station mode reads back: database, name, document
        // count. Names run from P1 upwards.
        p->start(program, stationArguments + QStringList{gk, QStringLiteral("P%1").arg(s + 1), QString::number(documents)});
        running.push_back(std::move(p));
    }
    std::vector<bool> done(running.size(), false);
    while (run.finished.size() < running.size()) {
        for (std::size_t i = 0; i < running.size(); ++i) {
            QProcess& p = *running[i];
            // Waits at most 5 ms per running process, so one slow station does not hold up
            // noticing the others. With 8 stations a pass can take about 40 ms, which bounds how
            // late an end is recorded. The state is tested first because waitForFinished also
            // returns false for a process that is no longer running.
            if (done[i] || (p.state() != QProcess::NotRunning && !p.waitForFinished(5)))
                continue;
            done[i] = true;
            // Pushed in the order the ends are noticed, so an index in finished is not a station
            // number.
            run.finished.push_back(wall.seconds());
            run.failed += p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ? 1 : 0;
            for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
                if (!line.trimmed().isEmpty())
                    run.saves.push_back(line.toDouble());
        }
    }
    run.wallSeconds = wall.seconds();
    return run;
}

} // namespace gk::bench
