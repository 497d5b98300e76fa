// The ledger review's step through the chart of accounts: PROMPRE moved by its toolbar onto an
// account of 100,000 lines, in a book of a million, the grid, the totals and the chart
// refreshed and the window painted on the offscreen platform. The baseline is the form's one
// query on the lines (the account's sums per period through the sif_kon index), timed alone.
// Run through bench/run; see bench/README.md.

#include "BenchSupport.h"
#include "FormBench.h"

#include "app/framework/Prompter.h"
#include "app/ledger/Prompre.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/ledger/AccountReview.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace gk;
using namespace gk::bench;

namespace {

// Fills a book through a workspace of its own, closes that, and opens the form on the same files
// inside a main window. The account query is timed first, through the form's workspace; stepOnto
// then times the toolbar step in two series, with the chart and without it. Options gives the size
// of the book and the number of samples. Each series collects in a StepTimes, whose median or
// maximum goes to the Reporter, and the Reporter's missed targets decide the exit status.
struct Options {
    int accountLines = 100000;
    int lines = 1000000;
    int accounts = 3000;
    int steps = 30;
    QString dir;
};

[[noreturn]] void usage(int code)
{
    std::fprintf(code ? stderr : stdout,
                 "usage: prompre_bench [--lines N] [--account-lines N] [--accounts N] [--steps N] [--dir DIR]\n"
                 "  --lines N          posting lines in the book (default 1000000)\n"
                 "  --account-lines N  of them on account 1100, the one stepped onto (default 100000)\n"
                 "  --accounts N       accounts the other lines spread over (default 3000)\n"
                 "  --steps N          steps onto the account, each timed (default 30)\n"
                 "  --dir DIR          where the installation goes (default: a temporary folder)\n");
    std::exit(code);
}

Options parse(const QStringList& args)
{
    Options o;
    bench::parseOptions(args,
                        {{{QStringLiteral("--lines"), &o.lines},
                          {QStringLiteral("--account-lines"), &o.accountLines},
                          {QStringLiteral("--accounts"), &o.accounts},
                          {QStringLiteral("--steps"), &o.steps}},
                         {{QStringLiteral("--dir"), &o.dir}}},
                        usage);
    // accounts is a divisor in generate, and zero steps would leave the medians without a sample.
    // The account's lines are a part of the book's total, so they cannot outnumber it.
    if (o.accounts < 1 || o.steps < 1 || o.accountLines > o.lines)
        usage(2);
    return o;
}

// The demo company's chart with `accounts` more, and the book: account 1100's lines spread
// evenly through the year among the others', as a bank account's are.
void generate(engine::Workspace& ws, const Options& o)
{
    engine::Cursor kopl(ws, QStringLiteral("SIFRANTI"), QStringLiteral("KOPL"));
    engine::Cursor lines(ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
    const auto at = [](const engine::TableDef& def, const char* field) {
        return def.fieldIndex(QString::fromLatin1(field));
    };
    ws.begin();
    QList<engine::Value> account = engine::blankRow(kopl.def());
    for (int i = 0; i < o.accounts; ++i) {
        account[at(kopl.def(), "sif_kon")] = QString::number(500000 + i);
        account[at(kopl.def(), "naz_kon")] = QStringLiteral("KONTO %1").arg(i);
        account[at(kopl.def(), "sif_skon")] = QStringLiteral("500");
        kopl.appendRow(account);
    }
    const engine::TableDef& def = lines.def();
    QList<engine::Value> row = engine::blankRow(def);
    const std::int64_t first = lines.recordCount();
    const int every = std::max(1, o.lines / std::max(1, o.accountLines));
    int onAccount = 0;
    const QDate start(QDate::currentDate().year(), 1, 1);
    for (int i = 0; i < o.lines; ++i) {
        const bool mine = onAccount < o.accountLines && i % every == 0;
        onAccount += mine;
        const int day = static_cast<int>(std::int64_t(i) * 365 / o.lines);
        const QDate date = start.addDays(day);
        const std::int64_t amount = 100 + std::int64_t(i) * 7919 % 500000;
        // Sides change every ten lines instead of every line: with a step of 10 the account's
        // lines are 0, 10, 20 and so on, and a plain odd-even test would put them all on the debit
        // side.
        const bool debit = (i / 10) % 2 == 0; // the account's lines too take both sides in turn
        row[at(def, "zap_st")] = engine::Value::integer(first + i + 1);
        row[at(def, "sif_nal")] = QString::number(1000 + i / 10);
        row[at(def, "datum_nal")] = date;
        row[at(def, "sif_kon")] = mine ? QStringLiteral("1100") : QString::number(500000 + i % o.accounts);
        row[at(def, "sif_protikon")] = QStringLiteral("9000");
        row[at(def, "debet")] = engine::Decimal(debit ? amount : 0, 2);
        row[at(def, "kredit")] = engine::Decimal(debit ? 0 : amount, 2);
        row[at(def, "tekst")] = QStringLiteral("PROMET %1").arg(i);
        row[at(def, "sif_up")] = QStringLiteral("ADM");
        row[at(def, "sif_ob")] = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
        lines.appendRow(row);
    }
    ws.commit();
}

// From 1000 onto 1100 by the toolbar's Next, painted; back by Previous, untimed.
StepTimes stepOnto(app::Prompre& form, int steps)
{
    StepTimes f;
    form.run(app::NavButton::First);
    settle();
    for (int i = 0; i < steps; ++i) {
        Stopwatch clock;
        form.run(app::NavButton::Next);
        // Inside the clock, so the refresh and the painting the step sets off are counted with it.
        settle();
        f.add(clock.seconds());
        form.run(app::NavButton::Previous);
        // Lets the way back finish outside the clock; work left over from it would be charged to
        // the next step.
        settle();
    }
    return f;
}

} // namespace

// Exits with 0 when the target is met, 1 when it is missed, 2 for bad options and 3 when account
// 1100 has no turnover to sum.
int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while the application object is built, so this has to run
    // before it.
    quietOffscreen();
    QApplication qapp(argc, argv);
    const Options opt = parse(qapp.arguments());

    QTemporaryDir temp;
    const QString dir = opt.dir.isEmpty() ? temp.path() : opt.dir;
    app::Session session = benchSession(dir);

    Stopwatch clock;
    {
        // The block closes this workspace before the session's window opens the same files, and
        // its closing counts in the generation time.
        engine::Workspace ws(QStringLiteral("prompre-bench"));
        ws.attach(session.gkPath, QStringLiteral("GK"));
        ws.attach(session.sifrantiPath, QStringLiteral("SIFRANTI"));
        generate(ws, opt);
    }
    const double generated = clock.seconds();

    app::DialogPrompter prompter;
    app::MainWindow main(session, prompter);
    main.createNavigation();
    main.resize(1366, 720);
    main.show();
    settle();
    auto* form = new app::Prompre(main);
    form->open();
    settle();

    Reporter rep(QStringLiteral("prompre"));
    rep.note(QStringLiteral("%1 lines, %2 of them on 1100, over %3 more accounts, generated in %4 s")
                 .arg(opt.lines)
                 .arg(opt.accountLines)
                 .arg(opt.accounts)
                 .arg(readable(generated)));

    // The baseline: the form's one query on the lines.
    StepTimes query;
    for (int i = 0; i < opt.steps; ++i) {
        Stopwatch c;
        const domain::AccountTurnover t = domain::accountTurnover(form->workspace(), QStringLiteral("1100"), true);
        query.add(c.seconds());
        if (t.periods.isEmpty())
            return 3;
    }

    rep.section(QStringLiteral("PROMPRE: Next onto an account of 100,000 lines, refreshed and painted"));
    const StepTimes shown = stepOnto(*form, opt.steps);
    rep.add(QStringLiteral("next.chart.median"), QStringLiteral("grid, totals and chart, median"), shown.median(),
            QStringLiteral("ms"), Target::max(20, QStringLiteral("≤ 20 ms")));
    rep.add(QStringLiteral("next.chart.max"), QStringLiteral("grid, totals and chart, slowest"), shown.max(),
            QStringLiteral("ms"));
    form->chartSwitch()->setChecked(false);
    // The new layout is painted before the clock starts, so the first step of this series does not
    // pay for it.
    settle();
    const StepTimes hidden = stepOnto(*form, opt.steps);
    rep.add(QStringLiteral("next.nochart.median"), QStringLiteral("chart hidden, median"), hidden.median(),
            QStringLiteral("ms"));
    rep.add(QStringLiteral("query.median"), QStringLiteral("the sums per period alone, median"), query.median(),
            QStringLiteral("ms"));
    rep.add(QStringLiteral("next.ratio"), QStringLiteral("step with chart / query alone"),
            query.median() > 0 ? shown.median() / query.median() : 0, QStringLiteral("x"));
    rep.print();
    return rep.misses() ? 1 : 0;
}
