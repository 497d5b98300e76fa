// The report engine's figures on a journal of posting lines (the shipped layout `gkdnev`, one
// printed line per posting line, over the ledger view GKDNEV): the first page of a preview,
// the first 100,000 lines as a PDF and the whole journal exported to CSV and XLSX, each
// against a plain loop that only reads the same rows from SQLite, and the memory of the PDF
// run and of each export as it goes. Run through bench/run; see
// bench/README.md.

#include "BenchSupport.h"
#include "domain/posting/AccountTurnover.h"
#include "PostingData.h"

#include "engine/Cursor.h"
#include "engine/QueryPlan.h"
#include "engine/Workspace.h"
#include "report/Catalog.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/LedgerReports.h"
#include "report/PageRenderer.h"
#include "report/PagedReport.h"
#include "report/CsvTableWriter.h"
#include "report/QuerySource.h"
#include "report/TableExport.h"
#include "report/XlsxTableWriter.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Views.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace gk;
using namespace gk::bench;

namespace {

// Writes a journal and its chart of accounts, or takes over the book an earlier run left, and
// times the report engine on it. The PDF and export phases each build a new QuerySource over the
// journal; wrappers around it cut the rows off (FirstRows) or sample memory (SampledSource) as the
// engine pulls them. rawRead gives the reference times for the ratios. The memory figures rest on
// one peak for the whole process, reset before each measured run, so those runs must stay one
// after another. The Reporter's missed targets set the exit status.
struct Options {
    std::int64_t rows = 100000;
    QString dir;
    bool keep = false;
    bool reuse = false;
};

[[noreturn]] void usage(int code)
{
    std::fprintf(code ? stderr : stdout,
                 "usage: report_bench [--rows N] [--dir DIR] [--keep] [--reuse]\n"
                 "  --rows N   posting lines in the journal (default 100000)\n"
                 "  --dir DIR  where the ledger and the PDF go (default: a temporary folder)\n"
                 "  --keep     leave them in place\n"
                 "  --reuse    measure the book an earlier --keep run left in DIR, when it holds N lines\n");
    std::exit(code);
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the option's argument and moves i onto it, so the loop's own ++i goes on to the
        // next option. In "--rows 5000 --keep", i goes from 1 to 2 here and the loop then reads
        // "--keep" at 3. An option at the end without its argument is a usage error.
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                usage(2);
            return args[++i];
        };
        if (a == QLatin1String("--rows"))
            o.rows = value().toLongLong();
        else if (a == QLatin1String("--dir"))
            o.dir = value();
        else if (a == QLatin1String("--keep"))
            o.keep = true;
        else if (a == QLatin1String("--reuse"))
            o.reuse = true;
        else if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            usage(0);
        else
            usage(2);
    }
    // toLongLong gives 0 for text that is no number, so that is turned away here too. Reuse needs
    // a named folder, since a new temporary one cannot hold an earlier book.
    if (o.rows < 1 || (o.reuse && o.dir.isEmpty()))
        usage(2);
    return o;
}

// A business year whose journal holds `rows` generated lines, written through the engine.
void generate(engine::Workspace& ws, std::int64_t rows)
{
    engine::Cursor lines(ws, schema::databaseName(schema::Database::Gk), QStringLiteral("PROMGK"));
    const engine::TableDef& def = lines.def();
    const QList<QString>& accounts = PostingGenerator::accounts();
    const QList<QString>& texts = PostingGenerator::texts();
    PostingGenerator gen(rows);
    PostingLine line;
    // Kept between lines: the number is read from the generator only where a document starts, and
    // the lines after it carry the same one.
    QString document;
    ws.begin();
    for (std::int64_t i = 0; i < rows; ++i) {
        gen.next(&line);
        if (line.documentStarts)
            document = QString::fromLatin1(line.document, 10);
        const QDate day = PostingGenerator::date(line.day);
        // A new blank row for each line, so a field not set below stays blank and nothing carries
        // over from the line before.
        QList<engine::Value> row = engine::blankRow(def);
        row[def.fieldIndex(QStringLiteral("zap_st"))] = engine::Value::integer(line.zapSt);
        row[def.fieldIndex(QStringLiteral("sif_nal"))] = document;
        row[def.fieldIndex(QStringLiteral("datum_nal"))] = day;
        row[def.fieldIndex(QStringLiteral("sif_kon"))] = accounts[line.account];
        row[def.fieldIndex(QStringLiteral("debet"))] = engine::Decimal(line.debetCents, 2);
        row[def.fieldIndex(QStringLiteral("kredit"))] = engine::Decimal(line.kreditCents, 2);
        row[def.fieldIndex(QStringLiteral("tekst"))] = line.text < 0 ? QString() : texts[line.text];
        row[def.fieldIndex(QStringLiteral("sif_ob"))] = QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
        lines.appendRow(row);
    }
    ws.commit();
}

// Whether DIR holds the book of an earlier run with `rows` lines and its chart, so that a run
// with --reuse can measure it again without writing it anew.
bool bookHolds(const QString& gkPath, const QString& sifrantiPath, std::int64_t rows)
{
    if (!QFileInfo::exists(gkPath) || !QFileInfo::exists(sifrantiPath))
        return false;
    // Local to the check, so it is closed again before main deletes the files or attaches them
    // itself.
    engine::Workspace ws(QStringLiteral("report-bench-check"));
    ws.attach(gkPath, schema::databaseName(schema::Database::Gk));
    ws.attach(sifrantiPath, schema::databaseName(schema::Database::Sifranti));
    engine::Connection& c = ws.connection();
    const auto count = [&](schema::Database db, const char* table) {
        engine::Statement st = c.prepare(
            QStringLiteral("SELECT count(*) FROM %1").arg(c.qualified(schema::databaseName(db), table)));
        return st.step() ? st.columnInt(0) : 0;
    };
    // The line count must match exactly, because the samples are placed by the number of rows
    // asked for. The chart is checked as well, since it is written after the lines have been
    // committed and a run stopped between the two could leave lines without accounts.
    return count(schema::Database::Gk, "PROMGK") == rows && count(schema::Database::Sifranti, "KOPL") > 0;
}

// The plain loop: the journal's query stepped through by hand, every column read as the
// report's source reads it (integers as integers, text as text), the first `limit` rows or all.
double rawRead(engine::Connection& c, const QString& sql, std::int64_t limit, std::int64_t* read)
{
    // Started before the statement is prepared and read after it is finalized, so the reference
    // time covers both.
    Stopwatch clock;
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_prepare_v2(c.handle(), utf8.constData(), -1, &st, nullptr);
    std::int64_t n = 0;
    std::int64_t checksum = 0;
    // A limit of zero or less means all rows. The limit is tested before the step, so SQLite is
    // not asked for a row that will not be counted.
    while ((limit <= 0 || n < limit) && sqlite3_step(st) == SQLITE_ROW) {
        for (int col = 0; col < sqlite3_column_count(st); ++col) {
            if (sqlite3_column_type(st, col) == SQLITE_INTEGER)
                checksum += sqlite3_column_int64(st, col);
            else
                checksum += sqlite3_column_bytes(st, col) + (sqlite3_column_text(st, col) ? 1 : 0);
        }
        ++n;
    }
    sqlite3_finalize(st);
    // The checksum keeps the reads from being optimised away.
    *read = checksum == -1 ? 0 : n;
    return clock.seconds();
}

// Notes the resident memory when the run has pulled 10%, 50% and 100% of the rows.
class SampledSource : public report::RowSource {
public:
    // Takes over the inner source. rows must be the number it will really deliver, as the 10% and
    // 50% marks are worked out from it.
    SampledSource(std::unique_ptr<report::RowSource> inner, std::int64_t rows) : m_inner(std::move(inner)), m_rows(rows)
    {
    }
    const QList<engine::FieldDef>& fields() const override { return m_inner->fields(); }
    // With 100,000 rows the samples fall on rows 10,000 and 50,000. The last one is taken when the
    // inner source reports its end, not on the last row, so the consumer has to pull until it gets
    // false. Under ten rows, m_rows / 10 is 0, which no count after the increment equals, and the
    // 10% slot stays 0.
    bool next() override
    {
        if (!m_inner->next()) {
            sample(100);
            return false;
        }
        ++m_pulled;
        if (m_pulled == m_rows / 10)
            sample(10);
        else if (m_pulled == m_rows / 2)
            sample(50);
        return true;
    }
    const QList<engine::Value>& row() const override { return m_inner->row(); }
    report::SourcePosition position() const override { return m_inner->position(); }
    // m_pulled is not set back here, so rows read again after a restart are counted again.
    void restart(const report::SourcePosition& from) override { m_inner->restart(from); }
    void pause() override { m_inner->pause(); }

    // Any percentage other than 10 and 50 reads the third slot, and a mark not yet reached reads
    // 0.
    std::int64_t hwm(int percent) const { return m_hwm[percent == 10 ? 0 : (percent == 50 ? 1 : 2)]; }
    std::int64_t pulled() const { return m_pulled; }

private:
    void sample(int percent)
    {
        // The peak only rises between resets, so Memory::resetPeak has to come before a run whose
        // growth is to be seen.
        m_hwm[percent == 10 ? 0 : (percent == 50 ? 1 : 2)] = Memory::now().hwmKiB;
    }

    std::unique_ptr<report::RowSource> m_inner;
    std::int64_t m_rows;
    std::int64_t m_pulled = 0;
    std::int64_t m_hwm[3] = {0, 0, 0};
};

// The first `limit` rows of a source: the PDF is measured on the journal's first 100,000 lines
// however many the book holds.
class FirstRows : public report::RowSource {
public:
    FirstRows(std::unique_ptr<report::RowSource> inner, std::int64_t limit) : m_inner(std::move(inner)), m_limit(limit)
    {
    }
    const QList<engine::FieldDef>& fields() const override { return m_inner->fields(); }
    // The inner source's own position decides, so a restart moves the count along with the data
    // and no counter is needed here. At the limit the inner source is not asked for another row.
    bool next() override { return m_inner->position().rows < m_limit && m_inner->next(); }
    const QList<engine::Value>& row() const override { return m_inner->row(); }
    report::SourcePosition position() const override { return m_inner->position(); }
    void restart(const report::SourcePosition& from) override { m_inner->restart(from); }
    void pause() override { m_inner->pause(); }

private:
    std::unique_ptr<report::RowSource> m_inner;
    std::int64_t m_limit;
};

// The whole journal exported through `writer`, timed against the raw read of every row, with
// the memory sampled at 10 %, 50 % and 100 % of the rows.
void exportFigures(const QString& name, engine::Connection& c, const report::RowQuery& journal,
                   const std::shared_ptr<const report::CompiledLayout>& layout, const report::RunOptions& options,
                   report::TableWriter& writer, std::int64_t rows, double rawAll, double ratioTarget,
                   const QString& path, Reporter& rep)
{
    // Drops the peak left by the phases before; a higher old peak would hide any growth during
    // this export.
    Memory::resetPeak();
    SampledSource sampled(std::make_unique<report::QuerySource>(c, journal), rows);
    Stopwatch clock;
    report::exportTable(*layout, sampled, options, writer);
    const double seconds = clock.seconds();
    rep.section(QStringLiteral("Export to %1").arg(name.toUpper()));
    rep.add(QStringLiteral("%1.total").arg(name), QStringLiteral("whole journal to %1").arg(name.toUpper()), seconds,
            QStringLiteral("s"));
    rep.add(QStringLiteral("%1.ratio").arg(name), QStringLiteral("%1 / raw read").arg(name.toUpper()),
            rawAll > 0 ? seconds / rawAll : 0, QStringLiteral("x"),
            Target::max(ratioTarget, QStringLiteral("≤ %1×").arg(ratioTarget)));
    rep.add(QStringLiteral("%1.rows").arg(name), QStringLiteral("rows exported"),
            static_cast<double>(sampled.pulled()), QStringLiteral("rows"));
    rep.add(QStringLiteral("%1.file").arg(name), QStringLiteral("file size"), QFileInfo(path).size() / 1024.0,
            QStringLiteral("KiB"));
    // Counted from the 10% mark, so what the export sets up at the start is left out and memory
    // that grows with the rows shows up. A writer that held on to its rows would climb through the
    // whole run.
    rep.add(QStringLiteral("%1.hwm_growth_10_to_100").arg(name), QStringLiteral("VmHWM growth from 10% to 100% (flat)"),
            static_cast<double>(sampled.hwm(100) - sampled.hwm(10)), QStringLiteral("KiB"),
            Target::max(2048, QStringLiteral("≤ 2048 KiB")));
}

// The chart the generated lines post to: every account in KOPL under the synthetic account of
// its first three digits, each synthetic account in a balance-sheet position of its class.
void generateChart(engine::Workspace& ws)
{
    // KOPL lives in another database than SIKOPL and SIKOPLBS; one workspace with both attached
    // lets all three be filled between one begin and commit.
    engine::Cursor kopl(ws, schema::databaseName(schema::Database::Sifranti), QStringLiteral("KOPL"));
    engine::Cursor sikopl(ws, schema::databaseName(schema::Database::Gk), QStringLiteral("SIKOPL"));
    engine::Cursor bs(ws, schema::databaseName(schema::Database::Gk), QStringLiteral("SIKOPLBS"));
    ws.begin();
    QSet<QString> synthetic;
    for (const QString& account : PostingGenerator::accounts()) {
        const QString skon = account.left(3);
        QList<engine::Value> row = engine::blankRow(kopl.def());
        row[kopl.def().fieldIndex(QStringLiteral("sif_kon"))] = account;
        row[kopl.def().fieldIndex(QStringLiteral("naz_kon"))] = QStringLiteral("KONTO ") + account;
        row[kopl.def().fieldIndex(QStringLiteral("sif_skon"))] = skon;
        kopl.appendRow(row);
        // Several accounts can share their first three digits: 1200 and 1201 would both give 120,
        // which gets one row in SIKOPL, under position A1.
        if (synthetic.contains(skon))
            continue;
        synthetic.insert(skon);
        QList<engine::Value> s = engine::blankRow(sikopl.def());
        s[sikopl.def().fieldIndex(QStringLiteral("sif_sikon"))] = skon;
        s[sikopl.def().fieldIndex(QStringLiteral("naz_sikon"))] = QStringLiteral("SINTETIČNI KONTO ") + skon;
        s[sikopl.def().fieldIndex(QStringLiteral("bs"))] = QStringLiteral("A") + skon.left(1);
        sikopl.appendRow(s);
    }
    // One position for each possible first digit, A0 to A9, whether or not an account uses it, so
    // an account starting with any digit finds its position.
    for (int c = 0; c <= 9; ++c) {
        QList<engine::Value> p = engine::blankRow(bs.def());
        p[bs.def().fieldIndex(QStringLiteral("bs"))] = QStringLiteral("A%1").arg(c);
        p[bs.def().fieldIndex(QStringLiteral("naz_bs"))] = QStringLiteral("POSTAVKA %1").arg(c);
        bs.appendRow(p);
    }
    ws.commit();
}

// The first page of every ledger report's preview, in the form its menu entry or the
// dialog's "Analitično" gives, without bounds.
void ledgerFirstPages(engine::Connection& c, const report::Variables& company, Reporter& rep)
{
    rep.section(QStringLiteral("Ledger reports: first page of the preview"));
    const QDate today(2024, 12, 31);
    QList<std::pair<QString, report::Form>> reports;
    for (const report::LedgerChoice& choice : report::promgkizChoices())
        reports << std::pair{choice.report, choice.form(false)};
    reports << std::pair{QStringLiteral("gkzaklju"), report::Form::Detailed}
            << std::pair{QStringLiteral("gkbs"), report::Form::Detailed};
    for (const auto& [name, form] : reports) {
        // A name added to the list above must be known to ledgerData, whose result is dereferenced
        // directly.
        const report::LedgerData data = *report::ledgerData(name);
        Stopwatch clock;
        // The layout is loaded against the source's fields, so the source comes first and is
        // handed over to the preview only afterwards.
        auto source = std::make_unique<report::QuerySource>(c, data.query);
        auto layout = report::loadLayout(report::findLayout({report::builtInLayoutFolder()}, name), source->fields(),
                                         company);
        report::PagedReport preview(layout, std::move(source), {form, today});
        preview.page(1);
        const double first = clock.seconds();
        const bool heavy = name == QLatin1String("gkzaklju") || name == QLatin1String("gkbs") ||
                           name == QLatin1String("gkbruto");
        rep.add(QStringLiteral("ledger.%1.first_page").arg(name), QStringLiteral("%1, first page").arg(name), first,
                QStringLiteral("s"),
                heavy ? Target::max(0.2, QStringLiteral("≤ 0.2 s")) : Target::max(0.5, QStringLiteral("≤ 0.5 s")));
    }
}

} // namespace

// Exits with 0 when every target is met, 1 when one is missed and 2 for bad options. The journal's
// phases share one connection and one loaded layout, while their sources are built anew.
int main(int argc, char** argv)
{
    // Set before the application object, which picks the platform plugin as it is built. A
    // platform already named in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Options opt = parse(app.arguments());

    QTemporaryDir temp;
    const QString dir = opt.dir.isEmpty() ? temp.path() : opt.dir;
    temp.setAutoRemove(opt.dir.isEmpty() && !opt.keep);
    QDir().mkpath(dir);
    const QString gkPath = schema::databaseFile(dir, schema::Database::Gk);
    const QString sifrantiPath = schema::databaseFile(dir, schema::Database::Sifranti);
    // The book is looked at only when --reuse was given; if it does not hold the lines asked for,
    // it is deleted and written anew like any other.
    const bool reused = opt.reuse && bookHolds(gkPath, sifrantiPath, opt.rows);
    if (!reused) {
        QFile::remove(gkPath);
        QFile::remove(sifrantiPath);
        schema::createDatabase(schema::Database::Gk, gkPath);
        schema::createDatabase(schema::Database::Sifranti, sifrantiPath);
    }

    engine::Workspace ws(QStringLiteral("report-bench"));
    ws.attach(gkPath, schema::databaseName(schema::Database::Gk));
    ws.attach(sifrantiPath, schema::databaseName(schema::Database::Sifranti));
    Stopwatch clock;
    if (!reused) {
        generate(ws, opt.rows);
        generateChart(ws);
        // Lines written in bulk: the turnover kept per account is rebuilt, as a bulk writer must.
        ws.atomically([&] {
            ws.ensureWriting();
            domain::rebuildAccountTurnover(ws);
            return true;
        });
    }
    const double generated = clock.seconds();
    // Run for a reused book too, and ahead of the first query, since the journal reads the view
    // GKDNEV.
    schema::createLedgerViews(ws.connection());
    engine::Connection& c = ws.connection();

    const report::RowQuery journal = *report::catalogSource(QStringLiteral("gkdnev"));
    report::Variables company = report::reportVariables({});
    company.set(QStringLiteral("naz_po"), QStringLiteral("VZOREC D.O.O."));
    const QString layoutPath = report::findLayout({report::builtInLayoutFolder()}, QStringLiteral("gkdnev"));
    const report::RunOptions options{report::Form::Detailed, QDate(2024, 12, 31)};
    // The raw reads use the statement a QuerySource builds for this journal, so a change in the
    // journal's query reaches both sides of each ratio.
    const QString rawSql = report::QuerySource(c, journal).sql({});

    Reporter rep(QStringLiteral("report"));
    rep.note(QStringLiteral("%1 posting lines %2 in %3 s; layout gkdnev over the view GKDNEV")
                 .arg(opt.rows)
                 .arg(reused ? QStringLiteral("of an earlier run opened") : QStringLiteral("generated"))
                 .arg(readable(generated)));
    // Both sides run this one statement; how SQLite answers it says whether the rows stream.
    const engine::QueryPlan plan = c.queryPlan(rawSql);
    rep.note(QStringLiteral("the journal's statement, for the raw read and the report alike: %1%2")
                 .arg(plan.text.simplified(),
                      plan.sorted ? QStringLiteral(" (sorted before the first row)") : QString()));

    // ---- first page of a preview, as the window opens it: source, layout, page 1
    std::int64_t read = 0;
    rawRead(c, rawSql, 0, &read); // warm the page cache for both sides alike
    clock.restart();
    auto source = std::make_unique<report::QuerySource>(c, journal);
    // Needs the source's fields, so it comes before the source is moved into the preview. The
    // later journal phases use this same layout and do not pay for loading it.
    auto layout = report::loadLayout(layoutPath, source->fields(), company);
    report::PagedReport preview(layout, std::move(source), options);
    preview.page(1);
    const double firstPage = clock.seconds();
    const int pageRows = layout->bodyLines(1, report::Form::Detailed);
    // Reads one row more than the page has body lines: 40 lines would mean 41 rows.
    const double rawFirst = rawRead(c, rawSql, pageRows + 1, &read);
    clock.restart();
    preview.page(2);
    const double nextPage = clock.seconds();

    // The same layout over the lines in stored order, which an index serves without sorting:
    // what the first page costs once the journal's own order has an index.
    report::RowQuery stored;
    stored.database = schema::databaseName(schema::Database::Gk);
    stored.relation = QStringLiteral("PROMGK");
    stored.order = {QString::fromLatin1(engine::RecnoColumn)};
    stored.keyed = true;
    clock.restart();
    {
        report::PagedReport indexed(layout, std::make_unique<report::QuerySource>(c, stored), options);
        indexed.page(1);
    }
    const double firstIndexed = clock.seconds();

    rep.section(QStringLiteral("Preview"));
    rep.add(QStringLiteral("preview.first_page"), QStringLiteral("first page shown"), firstPage, QStringLiteral("s"),
            Target::max(1.0, QStringLiteral("≤ 1 s")));
    rep.add(QStringLiteral("preview.first_page.raw"), QStringLiteral("raw SQLite: the page's rows"), rawFirst,
            QStringLiteral("s"));
    rep.add(QStringLiteral("preview.first_page.ratio"), QStringLiteral("first page / raw read of its rows"),
            rawFirst > 0 ? firstPage / rawFirst : 0, QStringLiteral("x"));
    rep.add(QStringLiteral("preview.next_page"), QStringLiteral("page 2, resumed past page 1's last key"), nextPage,
            QStringLiteral("s"));
    rep.add(QStringLiteral("preview.first_page.indexed"), QStringLiteral("first page, lines in an indexed order"),
            firstIndexed, QStringLiteral("s"));

    // ---- the whole journal laid out, then as a PDF with memory sampled along the way
    const std::int64_t pdfRows = std::min<std::int64_t>(opt.rows, 100000);
    const double rawAll = rawRead(c, rawSql, 0, &read);
    // When the PDF covers the whole book, the full read just made serves as its reference as well.
    const double rawPdf = pdfRows < opt.rows ? rawRead(c, rawSql, pdfRows, &read) : rawAll;
    clock.restart();
    {
        // ReportRun works on this source by reference, so it is declared first and outlives the
        // run. It is used up here, hence the PDF below needs a new one.
        FirstRows first(std::make_unique<report::QuerySource>(c, journal), pdfRows);
        report::ReportRun layoutOnly(layout, first, options);
        // nextPage does the laying out, so the loop needs no body; what the PDF takes beyond this
        // time is mostly drawing and writing.
        while (layoutOnly.nextPage()) {
        }
    }
    const double laidOut = clock.seconds();
    const QString pdfPath = QDir(dir).filePath(QStringLiteral("gkdnev.pdf"));
    // The reset comes before the base reading, which then holds this moment's memory and not the
    // peak of earlier phases. The source and the run are built after it, so their memory counts as
    // growth.
    Memory::resetPeak();
    const Memory base = Memory::now();
    // Sampling goes around the limit and not inside it: FirstRows stops at the limit without
    // asking its inner source again, so a sampler inside would never see the end and its 100% slot
    // would stay 0.
    SampledSource sampled(std::make_unique<FirstRows>(std::make_unique<report::QuerySource>(c, journal), pdfRows),
                          pdfRows);
    clock.restart();
    report::ReportRun run(layout, sampled, options);
    const int pages = report::writePdf(run, pdfPath);
    const double pdf = clock.seconds();

    rep.section(QStringLiteral("PDF"));
    rep.add(QStringLiteral("pdf.total"), QStringLiteral("%1 journal lines to PDF").arg(pdfRows), pdf,
            QStringLiteral("s"), Target::max(1.5, QStringLiteral("≤ 1.5 s")));
    rep.add(QStringLiteral("pdf.layout_only"), QStringLiteral("every page laid out, none drawn"), laidOut,
            QStringLiteral("s"));
    rep.add(QStringLiteral("pdf.raw"), QStringLiteral("raw SQLite: read the same rows"), rawPdf, QStringLiteral("s"));
    rep.add(QStringLiteral("pdf.ratio"), QStringLiteral("PDF / raw read"), rawPdf > 0 ? pdf / rawPdf : 0,
            QStringLiteral("x"), Target::max(15, QStringLiteral("≤ 15×")));
    rep.add(QStringLiteral("pdf.pages"), QStringLiteral("pages"), pages, QStringLiteral("pages"));
    rep.add(QStringLiteral("pdf.rows"), QStringLiteral("rows printed"), static_cast<double>(sampled.pulled()),
            QStringLiteral("rows"));
    rep.add(QStringLiteral("pdf.file"), QStringLiteral("PDF size"), QFileInfo(pdfPath).size() / 1024.0,
            QStringLiteral("KiB"));

    rep.section(QStringLiteral("Memory of the PDF run"));
    // Growth is measured from the base taken before the run, so start-up costs show here; the next
    // figure leaves them out by starting at 10%.
    for (int p : {10, 50, 100})
        rep.add(QStringLiteral("pdf.hwm_growth_%1").arg(p), QStringLiteral("VmHWM growth at %1% of the rows").arg(p),
                static_cast<double>(sampled.hwm(p) - base.hwmKiB), QStringLiteral("KiB"));
    rep.add(QStringLiteral("pdf.hwm_growth_10_to_100"), QStringLiteral("VmHWM growth from 10% to 100% (flat)"),
            static_cast<double>(sampled.hwm(100) - sampled.hwm(10)), QStringLiteral("KiB"),
            Target::max(2048, QStringLiteral("≤ 2048 KiB")));

    rep.add(QStringLiteral("export.raw"), QStringLiteral("raw SQLite: read every row of the journal"), rawAll,
            QStringLiteral("s"));
    {
        // Each export has its own block, so the CSV writer and its memory are gone before the XLSX
        // run resets the peak.
        const QString csvPath = QDir(dir).filePath(QStringLiteral("gkdnev.csv"));
        report::CsvTableWriter csv(csvPath);
        exportFigures(QStringLiteral("csv"), c, journal, layout, options, csv, opt.rows, rawAll, 3, csvPath, rep);
    }
    {
        const QString xlsxPath = QDir(dir).filePath(QStringLiteral("gkdnev.xlsx"));
        report::XlsxTableWriter xlsx(xlsxPath);
        exportFigures(QStringLiteral("xlsx"), c, journal, layout, options, xlsx, opt.rows, rawAll, 10, xlsxPath, rep);
    }

    ledgerFirstPages(c, report::reportVariables({}), rep);

    rep.print();
    return rep.misses() ? 1 : 0;
}
