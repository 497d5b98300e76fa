// The open items on a large ledger: PROMSA stepping onto a partner of many lines (grid, totals
// and ageing chart refreshed and painted), the ageing report's data over every partner against
// a raw GROUP BY of the same rows, and the first pages of the open items, the reminders and the
// statements as the filter dialog runs them with no bounds. Run through bench/run openitems;
// see bench/README.md.

#include "BenchSupport.h"
#include "FormBench.h"

#include "app/framework/Navigation.h"
#include "app/framework/Prompter.h"
#include "app/openitems/Promsa.h"
#include "app/shell/MainWindow.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/OpenItemReports.h"
#include "report/PagedReport.h"
#include "schema/Views.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace gk;
using namespace gk::bench;

namespace {

// The defaults put 50,000 of the 1,000,000 lines on the large partner, which is every twentieth
// line. The counts are plain int because parseOptions is handed pointers to them.
struct Options {
    int lines = 1000000;
    int partners = 50000;
    int partnerLines = 50000;
    int steps = 30;
    QString dir;
};

// Serves as the callback of parseOptions and for the range check in parse. Code 0 prints to stdout
// as an answer to a request, any other code to stderr as an error. It ends the process, so callers
// need no return after it.
[[noreturn]] void usage(int code)
{
    std::fprintf(code ? stderr : stdout,
                 "usage: openitems_bench [--lines N] [--partners N] [--partner-lines N] [--steps N] [--dir DIR]\n"
                 "  --lines N          open-item lines (default 1000000)\n"
                 "  --partners N       partners they spread over (default 50000)\n"
                 "  --partner-lines N  of them on the second partner, the one stepped onto (default 50000)\n"
                 "  --steps N          steps onto that partner, each timed (default 30)\n"
                 "  --dir DIR          where the installation goes (default: a temporary folder)\n");
    std::exit(code);
}

Options parse(const QStringList& args)
{
    Options o;
    parseOptions(args,
                 {{{QStringLiteral("--lines"), &o.lines},
                   {QStringLiteral("--partners"), &o.partners},
                   {QStringLiteral("--partner-lines"), &o.partnerLines},
                   {QStringLiteral("--steps"), &o.steps}},
                  {{QStringLiteral("--dir"), &o.dir}}},
                 usage);
    // Two partners are the least that work: the large one is partner 2, and the steps go from the
    // first partner onto it. Without a step there would be no times to take a median of, and the
    // large partner cannot hold more lines than there are in all.
    if (o.partners < 2 || o.steps < 1 || o.partnerLines > o.lines)
        usage(2);
    return o;
}

// Only for statements without result rows. A failure prints SQLite's message and ends the run with
// code 1, so the later timings do not start from a setup that broke off here.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
}

// The one place where the code is built, so that PART and PROMSA agree on it. Partner 2 gives
// P000002 and three spaces, ten characters in all; addPartners trims the padding before it hands
// the code to the engine, while addLines binds the padded text directly.
QByteArray partnerCode(int p)
{
    return QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0')).leftJustified(10).toUtf8();
}

// The partners through the engine, so that their name keys are written as the program writes
// them; PARTNER 00001 comes first in name order and PARTNER 00002, the large one, next.
void addPartners(const app::Session& s, int partners)
{
    engine::Workspace ws(QStringLiteral("openitems-bench"));
    ws.attach(s.sifrantiPath, QStringLiteral("SIFRANTI"));
    engine::Cursor part(ws, QStringLiteral("SIFRANTI"), QStringLiteral("PART"));
    const engine::TableDef& def = part.def();
    // One blank row serves all partners: each turn overwrites the same five fields, and the other
    // fields keep their blank values.
    QList<engine::Value> row = engine::blankRow(def);
    // One transaction around the whole loop spares a commit for each partner.
    ws.begin();
    for (int p = 1; p <= partners; ++p) {
        row[def.fieldIndex(QStringLiteral("sif_pp"))] = QString::fromUtf8(partnerCode(p)).trimmed();
        // The zero padding makes text order follow number order up to 99999. Beyond that PARTNER
        // 100000 sorts among the five-digit names, but 00001 and 00002 still come first, which is
        // what stepOnto relies on.
        row[def.fieldIndex(QStringLiteral("naz_pp"))] = QStringLiteral("PARTNER %1").arg(p, 5, 10, QLatin1Char('0'));
        row[def.fieldIndex(QStringLiteral("nas_pp"))] = QStringLiteral("Ulica 1");
        row[def.fieldIndex(QStringLiteral("posta_pp"))] = engine::Decimal::fromInteger(1000);
        row[def.fieldIndex(QStringLiteral("kraj_pp"))] = QStringLiteral("Ljubljana");
        part.appendRow(row);
    }
    ws.commit();
}

// `lines` open-item lines written straight into the file the schema made (the engine's own
// columns included): `partnerLines` of them on partner 2, the rest spread over all partners, a
// fifth closed, due dates over the last half year and the next month, every tenth line without.
void addLines(const QString& gkPath, const Options& o)
{
    sqlite3* db = nullptr;
    sqlite3_open(gkPath.toUtf8().constData(), &db);
    // Has to precede BEGIN, since SQLite does not change the synchronous level inside a
    // transaction.
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO PROMSA (_recno, _del, zap_st, sif_nal, datum_nal, sif_kon, sif_protikon, "
                           "debet, kredit, tekst, sif_up, sif_ob, sif_sm, sif_pp, veznidok, datum_dur, datum_val, zaprta) "
                           "VALUES (?1, 0, ?1, 'IR        ', ?2, '1200      ', '7600      ', ?3, ?4, "
                           "'Račun                         ', 'ADM ', '01', '    ', ?5, ?6, '', ?7, ?8)",
                       -1, &st, nullptr);
    const QDate today = QDate::currentDate();
    // The distance between two lines of the large partner: 1,000,000 / 50,000 gives 20. The inner
    // max avoids a division by zero when no such lines are asked for, the outer one keeps the
    // remainder below from dividing by zero.
    const int every = std::max(1, o.lines / std::max(1, o.partnerLines));
    int onLarge = 0;
    std::uint64_t seed = 12345;
    for (std::int64_t i = 1; i <= o.lines; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The division rounds down, so there can be more multiples than wanted: 100 lines with 30
        // on the partner give a distance of 3 and 33 multiples. The count stops the choice at 30.
        // Spacing the lines out also keeps them from lying together in the table, which would
        // flatter the reads.
        const bool large = onLarge < o.partnerLines && i % every == 0;
        onLarge += large;
        // The random pick covers all partners, 2 included, so the large partner may end up with a
        // few lines more than asked for.
        const int p = large ? 2 : static_cast<int>((seed >> 33) % o.partners) + 1;
        // From -30 to 179 days: a negative age is a due date still to come, and 179 is about half
        // a year overdue.
        const int age = static_cast<int>((seed >> 20) % 210) - 30;
        // The empty array is bound as empty text, not NULL, and the raw GROUP BY tests for exactly
        // that value.
        const QByteArray due = i % 10 == 0 ? QByteArray() : today.addDays(-age).toString(Qt::ISODate).toUtf8();
        const QByteArray day = today.addDays(-age - 30).toString(Qt::ISODate).toUtf8();
        const std::int64_t amount = 1000 + static_cast<std::int64_t>((seed >> 40) % 100000);
        // Every seventh line is a payment and carries its amount in kredit instead of debet, so
        // the open balances are true differences and not plain sums.
        const bool payment = i % 7 == 0;
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_text(st, 2, day.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, payment ? 0 : amount);
        sqlite3_bind_int64(st, 4, payment ? amount : 0);
        const QByteArray code = partnerCode(p);
        // SQLite copies the text, because the byte arrays of this turn are destroyed while the
        // statement still holds its bindings.
        sqlite3_bind_text(st, 5, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 6, i);
        sqlite3_bind_text(st, 7, due.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 8, (seed >> 50) % 5 == 0 ? 1 : 0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The baseline of the ageing report: every partner's open balance per band of the due date,
// grouped by raw SQLite over the same rows.
double rawAgeingGroupBy(const QString& gkPath, const QDate& today)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(gkPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // ISO dates sort as text in calendar order, so the bands can be compared as strings. With
    // today at 2024-06-30 the limits are 2024-05-31, 2024-05-01 and 2024-04-01. A line due on
    // 2024-05-31 falls in the first overdue band, one due a day earlier in the second. Empty text
    // sorts before any date, which is why the oldest band excludes it by name.
    const QByteArray t = today.toString(Qt::ISODate).toUtf8();
    const QByteArray d30 = today.addDays(-30).toString(Qt::ISODate).toUtf8();
    const QByteArray d60 = today.addDays(-60).toString(Qt::ISODate).toUtf8();
    const QByteArray d90 = today.addDays(-90).toString(Qt::ISODate).toUtf8();
    const QByteArray sql = "SELECT sif_pp, "
                           "sum(CASE WHEN datum_val = '' OR datum_val >= '" + t + "' THEN debet - kredit ELSE 0 END), "
                           "sum(CASE WHEN datum_val < '" + t + "' AND datum_val >= '" + d30 + "' THEN debet - kredit ELSE 0 END), "
                           "sum(CASE WHEN datum_val < '" + d30 + "' AND datum_val >= '" + d60 + "' THEN debet - kredit ELSE 0 END), "
                           "sum(CASE WHEN datum_val < '" + d60 + "' AND datum_val >= '" + d90 + "' THEN debet - kredit ELSE 0 END), "
                           "sum(CASE WHEN datum_val <> '' AND datum_val < '" + d90 + "' THEN debet - kredit ELSE 0 END), "
                           "sum(debet - kredit) FROM PROMSA WHERE _del = 0 AND zaprta = 0 GROUP BY sif_pp";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    // Started after the statement is prepared, so only the stepping through the groups is timed.
    Stopwatch clock;
    std::int64_t check = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        check += sqlite3_column_int64(st, 6);
    const double seconds = clock.seconds();
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The sign carries a second answer: a total of zero comes back as a negative time, which main
    // takes as a ledger with nothing to compare.
    return check == 0 ? -seconds : seconds;
}

// Builds a report that owns its source. The layout is loaded between making the source and moving
// it, because it needs the source's fields. The workspace is used by its connection only and has
// to carry the ledger views before this is called.
std::unique_ptr<report::PagedReport> openReport(engine::Workspace& ws, const QString& name, report::Form form)
{
    const auto data = report::openItemData(name, QDate::currentDate());
    auto source = std::make_unique<report::QuerySource>(ws.connection(), data->query, data->own);
    auto layout = report::loadLayout(report::findLayout({QStringLiteral(GK_SHIPPED_REPORTS)}, name), source->fields(),
                                     report::companyVariables({}));
    return std::make_unique<report::PagedReport>(layout, std::move(source), report::RunOptions{form, QDate::currentDate()});
}

// From the first partner onto the large one by the toolbar's Next, painted; back untimed.
StepTimes stepOnto(app::Promsa& form, int steps)
{
    StepTimes t;
    // Each timed step must start from the first partner. Going back after each one restores that;
    // without it the second Next would land on partner 3, which has only a few lines.
    form.run(app::NavButton::First);
    settle();
    for (int i = 0; i < steps; ++i) {
        Stopwatch clock;
        form.run(app::NavButton::Next);
        // Inside the timing, so that the refresh and painting set off by the step count towards
        // it.
        settle();
        t.add(clock.seconds());
        form.run(app::NavButton::Previous);
        settle();
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    // Called before the QApplication is built, because Qt chooses its platform in that
    // constructor.
    quietOffscreen();
    QApplication qapp(argc, argv);
    const Options opt = parse(qapp.arguments());

    QTemporaryDir temp;
    const QString dir = opt.dir.isEmpty() ? temp.path() : opt.dir;
    app::Session session = benchSession(dir);
    Stopwatch clock;
    // Both fills are finished before the main window and the form exist, so the form opens on the
    // complete ledger.
    addPartners(session, opt.partners);
    addLines(session.gkPath, opt);
    const double generated = clock.seconds();

    Reporter rep(QStringLiteral("openitems"));
    rep.note(QStringLiteral("%1 open-item lines over %2 partners, %3 of them on one partner, generated in %4 s")
                 .arg(opt.lines).arg(opt.partners).arg(opt.partnerLines).arg(readable(generated)));

    app::DialogPrompter prompter;
    app::MainWindow main(session, prompter);
    main.createNavigation();
    main.resize(1366, 720);
    main.show();
    settle();
    auto* form = new app::Promsa(main);
    form->open();
    // Lets the first painting of the form finish, so that it does not leak into the first timed
    // step.
    settle();
    rep.section(QStringLiteral("PROMSA: Next onto a partner of %1 lines, grid, totals and chart refreshed and painted")
                    .arg(opt.partnerLines));
    const StepTimes step = stepOnto(*form, opt.steps);
    rep.add(QStringLiteral("partner_step.median"), QStringLiteral("median"), step.median(), QStringLiteral("ms"),
            Target::max(20, QStringLiteral("≤ 20 ms")));
    rep.add(QStringLiteral("partner_step.max"), QStringLiteral("slowest"), step.max(), QStringLiteral("ms"));

    // The reports read through a workspace of their own, apart from the form's. Both files are
    // attached before the views are made on its connection.
    engine::Workspace ws(QStringLiteral("openitems-reports"));
    ws.attach(session.gkPath, QStringLiteral("GK"));
    ws.attach(session.sifrantiPath, QStringLiteral("SIFRANTI"));
    schema::createLedgerViews(ws.connection());
    rep.section(QStringLiteral("The ageing report's data over every partner"));
    {
        const double raw = rawAgeingGroupBy(session.gkPath, QDate::currentDate());
        const auto data = report::openItemData(QStringLiteral("sastarost"), QDate::currentDate());
        // Started before the source is built, so running the query counts as well as fetching its
        // rows.
        Stopwatch read;
        report::QuerySource rows(ws.connection(), data->query, data->own);
        int partners = 0;
        while (rows.next())
            ++partners;
        const double ours = read.seconds();
        // Opened before the next clock starts, so loading the layout stays out of the printing
        // time.
        auto ageing = openReport(ws, QStringLiteral("sastarost"), report::Form::Summary);
        Stopwatch all;
        int pages = 0;
        ageing->everyPage([&pages](const report::Page&) { ++pages; });
        const double printed = all.seconds();
        // Guards the ratio below against a raw time of zero or the negative one that marks a zero
        // balance, and keeps an empty report from passing as a fast one.
        if (partners < 1 || pages < 1 || raw <= 0) {
            std::fprintf(stderr, "sastarost: no rows, no pages or no open balance\n");
            return 3;
        }
        rep.add(QStringLiteral("ageing.data"), QStringLiteral("sastarost's rows, one a partner"), ours,
                QStringLiteral("s"));
        rep.add(QStringLiteral("ageing.raw_group_by"), QStringLiteral("raw GROUP BY of the same rows"), raw,
                QStringLiteral("s"));
        // Only the ratio has a target, since the plain times depend on the machine. A raw time of
        // 0.4 s and 0.7 s for the report give 1.75, which is within the limit of 2.
        rep.add(QStringLiteral("ageing.ratio"), QStringLiteral("report's rows / raw GROUP BY"), ours / raw,
                QStringLiteral("x"), Target::max(2, QStringLiteral("≤ 2×")));
        rep.add(QStringLiteral("ageing.all_pages"), QStringLiteral("every page counted and laid out (printing)"),
                printed, QStringLiteral("s"));
    }

    rep.section(QStringLiteral("First pages, no bounds"));
    for (const char* name : {"saodprte", "saopomin", "saiop"}) {
        // Started before openReport, so looking up the query and loading the layout belong to the
        // time of the first page.
        Stopwatch page;
        auto paged = openReport(ws, QString::fromLatin1(name), report::Form::Detailed);
        if (!paged->page(1)) {
            std::fprintf(stderr, "%s: no first page\n", name);
            return 3;
        }
        rep.add(QStringLiteral("first_page.%1").arg(QString::fromLatin1(name)),
                QStringLiteral("%1: first page").arg(QString::fromLatin1(name)), page.seconds(), QStringLiteral("s"),
                Target::max(0.5, QStringLiteral("≤ 0.5 s")));
    }
    rep.print();
    // Code 1 means a missed target; 2 is kept for wrong options and 3 for reports that gave
    // nothing to measure.
    return rep.misses() ? 1 : 0;
}
