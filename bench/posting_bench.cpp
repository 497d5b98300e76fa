// The journal document form on a year's ledger: saving a long document, stepping between
// documents, opening the document grids, and the two ledger-wide tools ORSUMI and ORPREVERI.
//
//   posting_bench [--lines N] [--dir DIR] [--keep]

#include "BenchSupport.h"
#include "JournalForm.h"
#include "LedgerBook.h"
#include "PostingData.h"

#include "app/posting/PostingTools.h"
#include "app/posting/Prom.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/installation/Installation.h"
#include "engine/AuditTrail.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace gk;
using bench::Reporter;
using bench::Stopwatch;
using bench::Target;
using engine::Decimal;
using engine::Value;

namespace {

struct Options {
    std::int64_t lines = 1000000;
    QString dir;
    bool keep = false;
};

Options parseOptions(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--lines" && i + 1 < args.size())
            o.lines = args[++i].toLongLong();
        else if (args[i] == "--dir" && i + 1 < args.size())
            o.dir = args[++i];
        else if (args[i] == "--keep")
            o.keep = true;
    }
    return o;
}

double millis(const Stopwatch& s)
{
    return s.seconds() * 1000.0;
}

int run(const Options& o)
{
    // Has to outlive all that follows: the folder and both paths below are references into it.
    const bench::BenchInstallation inst(o.dir, o.keep, true);
    const QString& folder = inst.folder;
    const QString& gk = inst.gk;
    const QString& sifranti = inst.sifranti;

    Reporter rep(QStringLiteral("posting"));
    rep.note(QStringLiteral("ledger of %1 posting lines in %2").arg(o.lines).arg(folder));
    Stopwatch clock;
    // The number of a document that fillBook hands back. The form is later opened on it and must
    // return to it after stepping both ways.
    QString middle;
    {
        // The block closes the filling workspace before the clock is read, so closing it counts as
        // setup and it is gone when the tools start.
        engine::Workspace fill(QStringLiteral("fill"));
        fill.attach(gk, QStringLiteral("GK"));
        fill.attach(sifranti, QStringLiteral("SIFRANTI"));
        bench::writeChart(fill); // beside the demo's chart: the generated accounts have six digits
        middle = bench::fillBook(fill, o.lines);
    }
    rep.add(QStringLiteral("fill_s"), QStringLiteral("filling the ledger (setup)"), clock.seconds(),
            QStringLiteral("s"));

    app::Session session;
    session.gkPath = gk;
    session.sifrantiPath = sifranti;
    session.sto_up = 3;
    session.sif_up = QStringLiteral("ADM");
    // The messages gather in prompter.said, which the checks below read to report what the forms
    // said.
    bench::SilentPrompter prompter;
    app::MainWindow main(session, prompter);
    main.createNavigation();

    // Each tool timed as the bookkeeper waits for it: from the form's start to its end, its
    // own workspace opened and closed within.
    rep.section(QStringLiteral("ledger-wide tools"));
    clock.restart();
    app::Orsumi::recompute(main);
    rep.add(QStringLiteral("orsumi_s"), QStringLiteral("ORSUMI, the overall turnover recomputed"), clock.seconds(),
            QStringLiteral("s"), Target::max(1, QStringLiteral("≤ 1 s")));
    {
        // The QPointer turns null if the form is destroyed during its own check. The delete
        // further down then does nothing instead of freeing it twice.
        const QPointer<app::Orpreveri> check = new app::Orpreveri(main);
        // Only messages added from here on belong to the check, hence the difference of the two
        // counts.
        const qsizetype before = prompter.said.size();
        clock.restart();
        check->check();
        rep.add(QStringLiteral("orpreveri_s"), QStringLiteral("ORPREVERI on a clean ledger"), clock.seconds(),
                QStringLiteral("s"), Target::max(3, QStringLiteral("≤ 3 s")));
        if (const qsizetype errors = prompter.said.size() - before)
            rep.note(QStringLiteral("the posting check found %1 errors: the ledger is not clean").arg(errors));
        delete check.data();
    }
    {
        // Sets the first record of PROM to the middle document, so that the form opens there and
        // has documents on both sides to step through. The cursor and its workspace are closed at
        // the end of the block, before the form is made.
        auto ws = app::ledgerWorkspace(main, QStringLiteral("bench"));
        auto prom = std::make_unique<engine::Cursor>(*ws, QStringLiteral("GK"), QStringLiteral("PROM"));
        prom->first();
        prom->setValue(QStringLiteral("sif_nal"), Value(middle));
        prom->setValue(QStringLiteral("datum_nal"), Value(QDate(2024, 6, 1)));
        prom->setValue(QStringLiteral("sif_ob"), Value("06"));
    }

    rep.section(QStringLiteral("journal document form"));
    clock.restart();
    auto* form = new app::Prom(main);
    form->open();
    rep.add(QStringLiteral("grids_open_ms"), QStringLiteral("the form opened on a document, both grids filled"),
            millis(clock), QStringLiteral("ms"), Target::max(100, QStringLiteral("≤ 100 ms")));
    clock.restart();
    form->refresh();
    rep.add(QStringLiteral("refresh_ms"), QStringLiteral("refresh: totals and grids of the document"), millis(clock),
            QStringLiteral("ms"));

    // The same number of steps in both directions, so that the form should end where it began. The
    // time is the mean: 1000 ms for 200 steps is 5 ms a step.
    constexpr int Steps = 200;
    clock.restart();
    for (int i = 0; i < Steps; ++i)
        form->next();
    rep.add(QStringLiteral("next_ms"), QStringLiteral("next document, per step"), millis(clock) / Steps,
            QStringLiteral("ms"), Target::max(10, QStringLiteral("≤ 10 ms")));
    clock.restart();
    for (int i = 0; i < Steps; ++i)
        form->previous();
    rep.add(QStringLiteral("previous_ms"), QStringLiteral("previous document, per step"), millis(clock) / Steps,
            QStringLiteral("ms"), Target::max(10, QStringLiteral("≤ 10 ms")));
    // Trimmed because the field may come back padded with spaces. A difference means that some
    // step did not move as counted, which makes the two means above doubtful.
    if (form->workingRecord().text(QStringLiteral("sif_nal")).trimmed() != middle)
        rep.note(QStringLiteral("next and previous did not come back to the starting document"));

    // A 500-line document in the buffers, as 500 accepted lines leave it, then saved.
    constexpr int DocumentLines = 500;
    // The form's own cursor, not a copy: lines appended here are the ones that form->save()
    // writes.
    engine::Cursor& lines = form->lines();
    // Leaves a new document unsaved in the form and returns the line count from before its lines,
    // which saveDocument needs for its check. The count is taken after the refresh and before the
    // first append.
    const auto fillDocument = [&](const QString& document) {
        form->newRecord();
        form->workingRecord().setValue(QStringLiteral("sif_nal"), Value(document));
        form->refresh();
        const std::int64_t first = lines.recordCount();
        for (int i = 0; i < DocumentLines; ++i) {
            const bool debit = i % 2 == 0;
            lines.append();
            lines.setValue(QStringLiteral("zap_st"), Value::integer(first + i + 1));
            lines.setValue(QStringLiteral("sif_nal"), Value(document));
            lines.setValue(QStringLiteral("datum_nal"), Value(QDate(2024, 6, 1)));
            lines.setValue(QStringLiteral("sif_kon"), Value(debit ? "1000" : "9000"));
            lines.setValue(QStringLiteral("sif_protikon"), Value(debit ? "9000" : "1000"));
            lines.setValue(debit ? QStringLiteral("debet") : QStringLiteral("kredit"), Value(Decimal(10000 + i / 2, 2)));
            lines.setValue(QStringLiteral("tekst"), Value("KNJIŽBA"));
            lines.setValue(QStringLiteral("sif_ob"), Value("06"));
        }
        return first;
    };
    // Times only the save, on the clock shared with the rest of run, so a time still needed must
    // be read before calling this. The save counts as done when the form says so and the table has
    // grown by exactly 500 lines; otherwise a note goes into the report and the time is returned
    // all the same.
    const auto saveDocument = [&](std::int64_t first) {
        clock.restart();
        const bool saved = form->save();
        const double ms = millis(clock);
        if (!saved || lines.recordCount() != first + DocumentLines)
            rep.note(QStringLiteral("the document was not saved: ") + prompter.said.join(u'|'));
        return ms;
    };
    std::int64_t first = fillDocument(QStringLiteral("ZZBENCH500"));
    clock.restart();
    form->refresh();
    rep.add(QStringLiteral("refresh500_ms"), QStringLiteral("refresh with the 500 lines pending"), millis(clock),
            QStringLiteral("ms"));
    rep.add(QStringLiteral("save500_ms"), QStringLiteral("save of a 500-line document"), saveDocument(first),
            QStringLiteral("ms"), Target::max(200, QStringLiteral("≤ 200 ms")));

    // The audit trail's cost: documents saved alternately with its triggers quiet and
    // recording, the best of each, and what the trail file grew by per line recorded.
    const QString trailFile = QDir(QFileInfo(gk).absolutePath()).filePath(QString::fromLatin1(engine::audit::TrailFileName));
    // Larger than any real time, so the first save replaces it. Taking the smallest of the rounds
    // leaves out delays from other work on the machine.
    double quiet = 1e9;
    double recorded = 1e9;
    qint64 growth = 0;
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        // Filled before the trail is suspended, so that both kinds of save start from the same
        // state and only the save itself runs quiet.
        first = fillDocument(QStringLiteral("ZZQ%1").arg(round));
        {
            // Works on the connection that the form saves through and lasts to the end of the
            // block, so the next document is recorded again.
            engine::audit::Suspended off(lines.workspace().connection());
            quiet = std::min(quiet, saveDocument(first));
        }
        first = fillDocument(QStringLiteral("ZZA%1").arg(round));
        // Measured after the filling, so only the save counts as growth. A new QFileInfo is made
        // for each reading because the object caches the size and would return the old one.
        const qint64 sizeBefore = QFileInfo(trailFile).size();
        recorded = std::min(recorded, saveDocument(first));
        growth += QFileInfo(trailFile).size() - sizeBefore;
    }
    // The best recorded save over the best quiet one: 125 ms against 100 ms gives 1.25, just
    // inside the limit.
    rep.add(QStringLiteral("save500_audit_ratio"), QStringLiteral("save of 500 lines, trail on against off"),
            recorded / quiet, QStringLiteral("x"), Target::max(1.3, QStringLiteral("≤ 1,3 ×")));
    // Three rounds of 500 lines make 1500 recorded lines, so the limit of 200 bytes a line allows
    // 300,000 bytes of growth in all.
    rep.add(QStringLiteral("audit_bytes_per_line"), QStringLiteral("trail growth per posting line saved"),
            double(growth) / (Rounds * DocumentLines), QStringLiteral("B"), Target::max(200, QStringLiteral("≤ 200 B")));
    if (!prompter.said.isEmpty())
        rep.note(QStringLiteral("messages: ") + prompter.said.join(u'|'));
    // Deleting the parent widget takes the form with it, while the main window still exists. The
    // reference to the form's lines is dead from here on, and so are the two lambdas that use it.
    delete form->parentWidget();

    rep.print();
    return rep.misses() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An exception from the setup or from a form ends the run with code 3, apart from the 1 that
    // run returns for a missed target. The engine's own errors are caught first, so that their
    // message() is the text printed.
    try {
        return run(parseOptions(QApplication::arguments()));
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "posting_bench: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "posting_bench: %s\n", e.what());
    }
    return 3;
}
