// The engine's figures against raw SQLite doing the same work on the same schema: appending
// posting lines in one transaction, stepping in tag order, seeking keys, and the memory of a
// full scan. Run through bench/run; see bench/README.md.

#include "BenchSupport.h"
#include "PostingData.h"
#include "RawBaseline.h"

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace gk::bench;
using namespace gk::engine;

namespace {

// Microseconds in a second, for turning measured seconds into the reported unit.
constexpr double Us = 1e6;

// The defaults are the full benchmark. The rows figure sets how many lines to append; without the
// append phase, run counts the lines in the file instead.
struct Options {
    std::int64_t rows = 1000000;
    int steps = 100000;
    int seeks = 10000;
    QString dir;
    bool keep = false;
    int repeat = 1;
    QStringList phases{QStringLiteral("append"), QStringLiteral("step"), QStringLiteral("seek"),
                       QStringLiteral("scan")};
    QString scanChild; // database path: this process only measures the full scan
};

// Never returns, which lets parseOptions call it in the middle of an expression or a branch
// without a value to return. Help asked for goes to stdout, help after a wrong argument to stderr.
[[noreturn]] void usage(int code)
{
    std::fprintf(code ? stderr : stdout,
                 "usage: engine_bench [--rows N] [--steps N] [--seeks N] [--dir DIR] [--keep]\n"
                 "                    [--repeat N] [--only P,P]\n"
                 "  --rows N   posting lines to generate (default 1000000)\n"
                 "  --steps N  next/previous steps per direction (default 100000)\n"
                 "  --seeks N  seeks, half of them for missing keys (default 10000)\n"
                 "  --dir DIR  where the database files go (default: a temporary folder)\n"
                 "  --keep     leave the database files in place\n"
                 "  --repeat N append N times each and keep the best (default 1)\n"
                 "  --only P,P phases to run of append,step,seek,scan (without append: --dir\n"
                 "             must hold engine.db from a run with --keep)\n");
    std::exit(code);
}

Options parseOptions(const QStringList& args)
{
    Options o;
    // Reads the value after the option and moves i onto it, so the loop's own increment then
    // passes it. A missing, unreadable, zero or negative value ends the program with code 2, so
    // the counts in Options are positive.
    auto number = [&](qsizetype& i) {
        if (i + 1 >= args.size())
            usage(2);
        bool ok = false;
        const qlonglong v = args[++i].toLongLong(&ok);
        if (!ok || v <= 0)
            usage(2);
        return v;
    };
    // Starts at 1 to skip the program's name. An option that needs a value but stands last fails
    // its condition and falls through to usage(2), like an unknown one.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--rows"))
            o.rows = number(i);
        else if (a == QLatin1String("--steps"))
            o.steps = static_cast<int>(number(i));
        else if (a == QLatin1String("--seeks"))
            o.seeks = static_cast<int>(number(i));
        else if (a == QLatin1String("--dir") && i + 1 < args.size())
            o.dir = args[++i];
        else if (a == QLatin1String("--keep"))
            o.keep = true;
        else if (a == QLatin1String("--repeat"))
            o.repeat = static_cast<int>(number(i));
        else if (a == QLatin1String("--only") && i + 1 < args.size())
            o.phases = args[++i].split(u',', Qt::SkipEmptyParts);
        else if (a == QLatin1String("--scan-child") && i + 1 < args.size())
            o.scanChild = args[++i];
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            usage(0);
        else
            usage(2);
    }
    return o;
}

void progress(const QString& text)
{
    // Progress goes to stderr because stdout carries results, and in the scan process the figures
    // its parent parses.
    std::fprintf(stderr, "  .. %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// ---------------------------------------------------------------- appending

void createEmpty(const QString& path)
{
    // Both files get their table from the engine's own definition, so the raw inserts maintain the
    // same columns and indexes as the engine's. The connection closes on return, before the writer
    // opens the file.
    Connection c;
    c.attach(path, Alias, OpenMode::Create);
    createTable(c, Alias, postingLinesDef());
}

double appendRaw(const QString& path, std::int64_t rows)
{
    createEmpty(path);
    RawDb db(path);
    // Names and placeholders are built from the field list, but the binds below are numbered 1 to
    // 9 by hand. A change to the order or number of fields in postingLinesDef needs the same
    // change there.
    QStringList cols, marks;
    for (const FieldDef& f : postingLinesDef().fields) {
        cols << quoteIdent(f.name);
        marks << QStringLiteral("?");
    }
    StmtGuard ins{db.prepare(QStringLiteral("INSERT INTO \"main\".\"BENCHGK\" (%1) VALUES (%2)")
                                 .arg(cols.join(u", "), marks.join(u", ")))};
    // Padding and date formatting happen here, before the clock starts, so the raw figure holds
    // only binding and inserting. The object must outlive the loop, since the binds point into its
    // bytes.
    const StoredForms forms;
    PostingGenerator gen(rows);
    PostingLine line;
    Stopwatch clock;
    // Takes the write lock at once instead of at the first insert. The clock is already running,
    // and it is read only after COMMIT, so the final sync to disk counts.
    db.exec("BEGIN IMMEDIATE");
    for (std::int64_t i = 0; i < rows; ++i) {
        gen.next(&line);
        sqlite3_stmt* st = ins.st;
        sqlite3_bind_int64(st, 1, line.zapSt);
        // SQLITE_STATIC makes SQLite use the buffer in place. That holds because stepDone runs and
        // resets the statement before gen.next overwrites the line.
        sqlite3_bind_text(st, 2, line.document, 10, SQLITE_STATIC);
        const QByteArray& date = forms.dates[line.day];
        sqlite3_bind_text(st, 3, date.constData(), static_cast<int>(date.size()), SQLITE_STATIC);
        const QByteArray& account = forms.accounts[line.account];
        sqlite3_bind_text(st, 4, account.constData(), static_cast<int>(account.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 5, line.debetCents);
        sqlite3_bind_int64(st, 6, line.kreditCents);
        // Index -1 stands for no text and must not reach the list; the blank form has the same
        // padded width as a real text.
        const QByteArray& text = line.text < 0 ? forms.blankText : forms.texts[line.text];
        sqlite3_bind_text(st, 7, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 8, line.zaprta ? 1 : 0);
        if (line.note < 0)
            sqlite3_bind_text(st, 9, "", 0, SQLITE_STATIC);
        else
            sqlite3_bind_text(st, 9, forms.notes[line.note].constData(),
                              static_cast<int>(forms.notes[line.note].size()), SQLITE_STATIC);
        stepDone(db.handle(), st);
    }
    db.exec("COMMIT");
    return clock.seconds();
}

double appendEngine(const QString& path, std::int64_t rows)
{
    createEmpty(path);
    Workspace ws(QStringLiteral("bench"));
    ws.attach(path, Alias);
    Cursor cursor(ws, Alias, Table);
    const QList<QString>& accounts = PostingGenerator::accounts();
    const QList<QString>& texts = PostingGenerator::texts();
    const QList<QString>& notes = PostingGenerator::notes();
    // The first day is made once; in the loop only the day offset is added, where the raw writer
    // picks a ready ISO text.
    const QDate firstDay = PostingGenerator::date(0);
    // The same row count and default seed as in appendRaw, so both writers receive an identical
    // sequence of lines.
    PostingGenerator gen(rows);
    PostingLine line;
    QString document;
    Stopwatch clock;
    ws.begin();
    for (std::int64_t i = 0; i < rows; ++i) {
        gen.next(&line);
        // The number is converted once per document and reused for its other lines, so document
        // must keep its value between passes.
        if (line.documentStarts)
            document = QString::fromLatin1(line.document, 10);
        // As an entry form hands lines over: unpadded codes and text, exact amounts, dates.
        cursor.appendRow({Value::integer(line.zapSt), Value(document), Value(firstDay.addDays(line.day)),
                          Value(accounts[line.account]), Value(Decimal(line.debetCents, 2)),
                          Value(Decimal(line.kreditCents, 2)), Value(line.text < 0 ? QString() : texts[line.text]),
                          Value(line.zaprta), Value(line.note < 0 ? QString() : notes[line.note])});
    }
    // Ends the single transaction inside the timed span, matching the COMMIT of the raw writer.
    ws.commit();
    return clock.seconds();
}

// Both files must hold the same rows, or the comparison means nothing.
bool sameContents(const QString& enginePath, const QString& rawPath)
{
    RawDb db(enginePath);
    // A quote in the path would end the SQL literal, so each one is doubled: it's.db is written as
    // it''s.db.
    const QString quoted = QString(rawPath).replace(u'\'', QStringLiteral("''"));
    const QString attach = QStringLiteral("ATTACH DATABASE '%1' AS other").arg(quoted);
    db.exec(attach.toUtf8().constData());
    const QString cols = columnList();
    // EXCEPT finds only rows the first side has and the second lacks, so it is run in both
    // directions. It works on sets, but the column list starts with the record number, so rows
    // equal in everything else still count apart.
    const std::int64_t a = db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT %1 FROM main.BENCHGK EXCEPT "
                                                    "SELECT %1 FROM other.BENCHGK)")
                                         .arg(cols));
    const std::int64_t b = db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT %1 FROM other.BENCHGK EXCEPT "
                                                    "SELECT %1 FROM main.BENCHGK)")
                                         .arg(cols));
    return a == 0 && b == 0;
}

// ---------------------------------------------------------------- stepping and seeking

struct Walk {
    // Time spent in the steps alone; loop overhead and bookkeeping between two steps are left out.
    double seconds = 0;
    double worstSeconds = 0;
    std::int64_t steps = 0;
    std::int64_t overMs = 0; // steps slower than a millisecond
    // Sum of the record numbers visited, compared between walkers to see whether they went over
    // the same rows. A sum does not depend on order, and unsigned overflow wraps without harm.
    std::uint64_t checksum = 0;
    double perStepUs() const { return steps ? seconds * Us / static_cast<double>(steps) : 0; }
    void step(double s, std::int64_t recno)
    {
        seconds += s;
        worstSeconds = std::max(worstSeconds, s);
        overMs += s > 1e-3 ? 1 : 0;
        ++steps;
        checksum += static_cast<std::uint64_t>(recno);
    }
    // Joins walks from several starting places into one: times, counts and checksums add up, while
    // the worst step is the larger of the two.
    void add(const Walk& w)
    {
        seconds += w.seconds;
        worstSeconds = std::max(worstSeconds, w.worstSeconds);
        steps += w.steps;
        overMs += w.overMs;
        checksum += w.checksum;
    }
};

// Raw SQLite compares stored bytes, and account codes are stored 10 wide, so a key has to be
// brought to that width before it is bound: 1200 gets six blanks.
QByteArray padded(const QString& code)
{
    return fitText(code, 10).toUtf8();
}

// Each step is timed alone, so the slowest one shows next to the average.
template <typename Walker>
Walk walk(Walker& w, int steps, bool forward, std::int64_t startRecno)
{
    Walk result;
    // Starting with the landing row makes two walks differ even when they took the same steps from
    // different rows, or took none.
    result.checksum = static_cast<std::uint64_t>(startRecno);
    for (int i = 0; i < steps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool moved = forward ? w.next() : w.previous();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The call that finds no further row is neither timed nor counted, so steps is the number
        // of moves that succeeded. A walk near either end of the table may thus be shorter than
        // asked.
        if (!moved)
            break;
        result.step(s, w.recno());
    }
    return result;
}

Walk engineSteps(Cursor& c, const QString& start, int steps, bool forward)
{
    // A seek without an exact match may still leave the cursor on a neighbouring row, and the walk
    // then starts there. Only when there is no row at all is the result empty.
    if (!c.seek({Value(start)}) && !c.hasRow())
        return {};
    return walk(c, steps, forward, c.recno());
}

Walk rawSteps(RawDb& db, const QString& start, int steps, bool forward, KeysetForm form = KeysetForm::RowValue)
{
    // The walker prepares its statements here and seeks before walk() begins, so neither is part
    // of a step's time.
    RawWalker r(db, form);
    // recno() stays 0 until the walker has landed on a row, so a failed seek with 0 means nothing
    // was found, while any other number is the nearest row after the key.
    if (!r.seek(padded(start)) && r.recno() == 0)
        return {};
    return walk(r, steps, forward, r.recno());
}

QStringList distinctKeys(RawDb& db)
{
    // Trims the padding, so the keys come back as codes that can be passed to both the engine and
    // padded(). The sorted order matters to stepPhase, which picks places evenly across the list.
    StmtGuard st{db.prepare(QStringLiteral("SELECT DISTINCT rtrim(\"sif_kon\") FROM \"main\".\"BENCHGK\" WHERE "
                                           "\"_del\" = 0 ORDER BY 1"))};
    QStringList keys;
    while (sqlite3_step(st.st) == SQLITE_ROW)
        keys << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.st, 0)));
    return keys;
}

QString keyAtMiddle(RawDb& db, std::int64_t rows)
{
    StmtGuard st{db.prepare(QStringLiteral("SELECT rtrim(\"sif_kon\") FROM \"main\".\"BENCHGK\" WHERE \"_del\" = 0 "
                                           "ORDER BY \"sif_kon\", \"_recno\" LIMIT 1 OFFSET ?"))};
    // Skips half of the live rows in the same order the walks use: with 1000000 rows, 500000 are
    // passed and the next one gives the key. An empty table gives an empty string.
    sqlite3_bind_int64(st.st, 1, rows / 2);
    if (sqlite3_step(st.st) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.st, 0)));
}

// Hits and misses are kept apart since their costs can differ; wrong counts answers that
// contradict what the key list says.
struct SeekTimes {
    double hitSeconds = 0, missSeconds = 0, worstSeconds = 0;
    int hits = 0, misses = 0, wrong = 0;
};

// A code to look for, with the answer both sides are expected to give.
struct SeekKey {
    QString code;
    bool exists;
};

QList<SeekKey> seekKeys(const QStringList& existing, int count)
{
    const QSet<QString> present(existing.begin(), existing.end());
    // The fixed seed gives the same keys in the same order for the same table, so runs can be
    // compared.
    Rng rng(0x5EEC);
    QList<SeekKey> keys;
    while (keys.size() < count) {
        // About one draw in two picks an existing key; the split is random, not exact. With no
        // existing keys every entry becomes a missing one.
        if (rng.chance(2) && !existing.isEmpty()) {
            keys << SeekKey{existing[rng.below(static_cast<std::uint32_t>(existing.size()))], true};
        } else {
            // Gives codes from 100000 to 999999. One that happens to exist is dropped and the loop
            // draws again, so a key marked missing really is absent and the list still reaches
            // count.
            const QString code = QString::number(100000 + rng.below(900000));
            if (!present.contains(code))
                keys << SeekKey{code, false};
        }
    }
    return keys;
}

SeekTimes engineSeeks(Cursor& c, const QList<SeekKey>& keys)
{
    SeekTimes t;
    for (const SeekKey& k : keys) {
        Stopwatch clock;
        // The unpadded code goes in as a caller would pass it, so building the Value and whatever
        // the engine does to fit the key are part of the time.
        const bool found = c.seek({Value(k.code)});
        const double s = clock.seconds();
        (k.exists ? t.hitSeconds : t.missSeconds) += s;
        (k.exists ? t.hits : t.misses) += 1;
        t.worstSeconds = std::max(t.worstSeconds, s);
        // A quick wrong answer would look like a good figure, so each answer is checked outside
        // the timed span.
        if (found != k.exists)
            ++t.wrong;
    }
    return t;
}

SeekTimes rawSeeks(RawDb& db, const QList<SeekKey>& keys)
{
    RawWalker r(db);
    SeekTimes t;
    QList<QByteArray> paddedKeys;
    // All keys are padded before timing. The list also keeps the bytes alive while they are in
    // use, as RawWalker::seek binds them without a copy.
    for (const SeekKey& k : keys)
        paddedKeys << padded(k.code);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        Stopwatch clock;
        const bool found = r.seek(paddedKeys[i]);
        const double s = clock.seconds();
        (keys[i].exists ? t.hitSeconds : t.missSeconds) += s;
        (keys[i].exists ? t.hits : t.misses) += 1;
        t.worstSeconds = std::max(t.worstSeconds, s);
        if (found != keys[i].exists)
            ++t.wrong;
    }
    return t;
}

// ---------------------------------------------------------------- the full scan

// Runs in a process of its own, so that neither the heap left over from appending nor its
// peak hides what the scan itself holds. Prints `name value` lines for the parent.
int scanChild(const QString& path, std::int64_t rows)
{
    QHash<QString, double> fig;
    {
        // The inner block closes the engine's workspace and cursor before the raw scan takes its
        // own memory baseline.
        Workspace ws(QStringLiteral("scan"));
        ws.attach(path, Alias);
        Cursor c(ws, Alias, Table);
        c.setOrder(OrderTag);
        // The peak is reset before the baseline is read, so growth counts from the open table. The
        // result is passed to the parent, which adds a note when the reset was refused.
        fig.insert(QStringLiteral("peak_reset"), Memory::resetPeak() ? 1 : 0);
        const Memory base = Memory::now();
        // Marks for a tenth and a half of the rows: 100000 and 500000 of a million. The lower
        // limit of 1 keeps tiny tables from giving a mark of 0.
        const std::int64_t at10 = std::max<std::int64_t>(rows / 10, 1);
        const std::int64_t at50 = std::max<std::int64_t>(rows / 2, 1);
        auto mark = [&](const char* name) {
            const Memory m = Memory::now();
            fig.insert(QStringLiteral("hwm_growth_%1").arg(QLatin1String(name)),
                       static_cast<double>(m.hwmKiB - base.hwmKiB));
            fig.insert(QStringLiteral("rss_growth_%1").arg(QLatin1String(name)),
                       static_cast<double>(m.rssKiB - base.rssKiB));
        };
        Walk w;
        // The row the cursor already stands on counts as visited without a step, so a full scan of
        // n rows makes n - 1 steps.
        std::int64_t visited = c.hasRow() ? 1 : 0;
        // Written out instead of calling walk(), because memory has to be read at two points along
        // the way. The readings lie outside the timed part of a step.
        for (;;) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool moved = c.next();
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (!moved)
                break;
            w.step(s, c.recno());
            ++visited;
            if (visited == at10)
                mark("10");
            if (visited == at50)
                mark("50");
        }
        // Taken after next() has reported the end, so it covers the whole scan while the cursor is
        // still open.
        mark("100");
        fig.insert(QStringLiteral("rows"), static_cast<double>(visited));
        fig.insert(QStringLiteral("engine_s"), w.seconds);
        fig.insert(QStringLiteral("engine_us"), w.perStepUs());
        fig.insert(QStringLiteral("engine_worst_us"), w.worstSeconds * Us);
        fig.insert(QStringLiteral("engine_over_ms"), static_cast<double>(w.overMs));
        fig.insert(QStringLiteral("base_rss"), static_cast<double>(base.rssKiB));
    }
    {
        // The engine's own query would take as long as the engine here, and minutes at a
        // million rows; the split form visits the same rows and shows what a scan can cost.
        RawDb db(path);
        RawWalker r(db, KeysetForm::Split);
        Memory::resetPeak();
        // A baseline of its own: memory left resident by the engine's scan in this process is then
        // not counted as growth of the raw one.
        const Memory base = Memory::now();
        std::int64_t visited = 0;
        Walk w;
        // The result of seek tells only whether the key matched exactly; a record number other
        // than 0 shows that it landed on a row.
        if (r.seek(QByteArray()) || r.recno() != 0) {
            visited = 1;
            // The step limit is set out of reach, so the walk ends when no row is left.
            w = walk(r, std::numeric_limits<int>::max(), true, r.recno());
            visited += w.steps;
        }
        fig.insert(QStringLiteral("raw_rows"), static_cast<double>(visited));
        fig.insert(QStringLiteral("raw_us"), w.perStepUs());
        fig.insert(QStringLiteral("raw_hwm_growth_100"), static_cast<double>(Memory::now().hwmKiB - base.hwmKiB));
    }
    // The hash has no fixed order, so each value is printed beside its name and looked up by it.
    // Nine significant digits keep whole numbers below a billion exact. Names must not contain
    // blanks, since the parent splits each line at them.
    for (auto it = fig.cbegin(); it != fig.cend(); ++it)
        std::printf("%s %.9g\n", it.key().toUtf8().constData(), it.value());
    return 0;
}

// Starts this executable again for the scan and reads its figures back. The row count passed along
// only places the 10% and 50% marks; the child scans whatever the file holds.
QHash<QString, double> runScanChild(const QString& path, std::int64_t rows)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--scan-child"), path, QStringLiteral("--rows"), QString::number(rows)});
    // Waits without a time limit, since a scan of a large table may take long. A crash or a
    // non-zero exit code throws, so partial figures are not reported.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("the scan process failed");
    QHash<QString, double> fig;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Skips the empty piece after the last line break and anything else that is not a name and
        // one value.
        if (parts.size() == 2)
            fig.insert(QString::fromUtf8(parts[0]), parts[1].toDouble());
    }
    return fig;
}

// ---------------------------------------------------------------- the run

double ratio(double a, double b)
{
    // Gives 0 instead of dividing by zero when the raw side has no measured time, for example
    // after a walk without steps.
    return b > 0 ? a / b : 0;
}

// One limit shared by the average step, the average seek and the average next() of the full scan.
const Target StepTarget = Target::max(1000, QStringLiteral("≤ 1000 us"));

void appendPhase(const Options& o, const QString& enginePath, const QString& rawPath, Reporter& rep)
{
    double rawBest = 0, engineBest = 0;
    for (int r = 0; r < o.repeat; ++r) {
        // Raw first: neither gets a warmer file system. Repeats keep the best of each.
        progress(QStringLiteral("appending %1 rows through raw SQLite").arg(o.rows));
        // Both files are removed before every repeat, so each writer starts with an empty table
        // and rows do not pile up.
        for (const QString& p : {enginePath, rawPath})
            QFile::remove(p);
        const double raw = appendRaw(rawPath, o.rows);
        progress(QStringLiteral("appending %1 rows through the engine").arg(o.rows));
        const double eng = appendEngine(enginePath, o.rows);
        // The first round is taken as it is; comparing it with the initial 0 would keep 0 as the
        // best time for good.
        rawBest = r ? std::min(rawBest, raw) : raw;
        engineBest = r ? std::min(engineBest, eng) : eng;
    }
    progress(QStringLiteral("comparing the two files"));
    // Runs once, on the files of the last repeat. That is enough, as every repeat generates the
    // same lines.
    const bool same = sameContents(enginePath, rawPath);
    const double n = static_cast<double>(o.rows);
    rep.section(QStringLiteral("1. append %1 rows in one transaction (journal_mode=DELETE, synchronous=FULL)%2")
                    .arg(o.rows)
                    .arg(o.repeat > 1 ? QStringLiteral(", best of %1").arg(o.repeat) : QString()));
    rep.add(QStringLiteral("append.engine_s"), QStringLiteral("engine: Workspace::begin, appendRow, commit"),
            engineBest, QStringLiteral("s"));
    rep.add(QStringLiteral("append.raw_s"), QStringLiteral("raw SQLite: prepared insert"), rawBest,
            QStringLiteral("s"));
    rep.add(QStringLiteral("append.engine_us_per_row"), QStringLiteral("engine per row"), engineBest * Us / n,
            QStringLiteral("us"));
    rep.add(QStringLiteral("append.raw_us_per_row"), QStringLiteral("raw per row"), rawBest * Us / n,
            QStringLiteral("us"));
    rep.add(QStringLiteral("append.ratio"), QStringLiteral("engine / raw"), ratio(engineBest, rawBest),
            QStringLiteral("x"), Target::max(1.3, QStringLiteral("≤ 1.3×")));
    if (!same)
        rep.note(QStringLiteral("WARNING: the engine's and raw SQLite's files differ; the append figures compare "
                                "different work."));
    rep.note(QStringLiteral("Database file after appending: %1 MiB.")
                 .arg(QFileInfo(enginePath).size() / (1024.0 * 1024.0), 0, 'f', 1));
    // The later phases use only the engine's file, for the raw walkers too, so both sides read the
    // same pages.
    QFile::remove(rawPath);
}

// Reports one direction and starting pattern as six figures. Only the engine's average is held to
// a target; the slowest step, the count over 1 ms and the raw figures are there to explain it.
void walkRows(Reporter& rep, const QString& key, const QString& label, const Walk& e, const Walk& r, const Walk& split)
{
    rep.add(key + QStringLiteral("_us"), label + QStringLiteral(" (%1 steps)").arg(e.steps), e.perStepUs(),
            QStringLiteral("us"), StepTarget);
    rep.add(key + QStringLiteral("_worst_us"), label + QStringLiteral(", slowest step"), e.worstSeconds * Us,
            QStringLiteral("us"));
    rep.add(key + QStringLiteral("_over_1ms"), label + QStringLiteral(", steps over 1 ms"),
            static_cast<double>(e.overMs), QStringLiteral("steps"));
    rep.add(key + QStringLiteral("_raw_us"), label + QStringLiteral(", raw SQLite, same query"), r.perStepUs(),
            QStringLiteral("us"));
    rep.add(key + QStringLiteral("_ratio"), label + QStringLiteral(", engine / raw"),
            ratio(e.perStepUs(), r.perStepUs()), QStringLiteral("x"));
    rep.add(key + QStringLiteral("_split_us"), label + QStringLiteral(", raw SQLite, split query"), split.perStepUs(),
            QStringLiteral("us"));
}

void stepPhase(const Options& o, RawDb& raw, Cursor& cursor, const QStringList& keys, std::int64_t rows,
               Reporter& rep)
{
    const QString middle = keyAtMiddle(raw, rows);
    progress(QStringLiteral("stepping %1 rows each way from the middle").arg(o.steps));
    // A short walk first for each, so neither pays alone for filling its page cache.
    engineSteps(cursor, middle, 2000, true);
    // The warm-up results are thrown away; only their effect on the caches is wanted.
    rawSteps(raw, middle, 2000, true);
    // All six walks from the middle start at the same key and use the same step count, so their
    // checksums can be compared below.
    const Walk rawNext = rawSteps(raw, middle, o.steps, true);
    const Walk splitNext = rawSteps(raw, middle, o.steps, true, KeysetForm::Split);
    const Walk engNext = engineSteps(cursor, middle, o.steps, true);
    const Walk rawPrev = rawSteps(raw, middle, o.steps, false);
    const Walk splitPrev = rawSteps(raw, middle, o.steps, false, KeysetForm::Split);
    const Walk engPrev = engineSteps(cursor, middle, o.steps, false);

    progress(QStringLiteral("stepping from 100 places across the table"));
    Walk engSpreadNext, engSpreadPrev, rawSpreadNext, rawSpreadPrev, splitSpreadNext, splitSpreadPrev;
    // Spreads the steps over the places: 100000 steps make 1000 per place, and fewer than 100
    // still make one each.
    const int perPlace = std::max(o.steps / 100, 1);
    for (int i = 0; i < 100 && !keys.isEmpty(); ++i) {
        // Picks evenly spaced keys: with 3000 keys the places are 0, 30, 60 up to 2970. With fewer
        // than 100 keys some places repeat, which does no harm as all three walkers repeat them
        // alike.
        const QString& start = keys[static_cast<qsizetype>(i) * keys.size() / 100];
        rawSpreadNext.add(rawSteps(raw, start, perPlace, true));
        splitSpreadNext.add(rawSteps(raw, start, perPlace, true, KeysetForm::Split));
        engSpreadNext.add(engineSteps(cursor, start, perPlace, true));
        rawSpreadPrev.add(rawSteps(raw, start, perPlace, false));
        splitSpreadPrev.add(rawSteps(raw, start, perPlace, false, KeysetForm::Split));
        engSpreadPrev.add(engineSteps(cursor, start, perPlace, false));
    }
    // Walks agree when both the step count and the sum of record numbers match across the engine,
    // the raw row-value query and the split query.
    auto same = [](const Walk& a, const Walk& b, const Walk& c) {
        return a.checksum == b.checksum && a.checksum == c.checksum && a.steps == b.steps && a.steps == c.steps;
    };
    const bool sameWalks = same(engNext, rawNext, splitNext) && same(engPrev, rawPrev, splitPrev)
                           && same(engSpreadNext, rawSpreadNext, splitSpreadNext)
                           && same(engSpreadPrev, rawSpreadPrev, splitSpreadPrev);

    rep.section(QStringLiteral("2. next / previous in sif_kon order, average per step"));
    walkRows(rep, QStringLiteral("next.middle"), QStringLiteral("next from the middle"), engNext, rawNext, splitNext);
    walkRows(rep, QStringLiteral("previous.middle"), QStringLiteral("previous from the middle"), engPrev, rawPrev,
             splitPrev);
    walkRows(rep, QStringLiteral("next.spread"), QStringLiteral("next, 100 places"), engSpreadNext, rawSpreadNext,
             splitSpreadNext);
    walkRows(rep, QStringLiteral("previous.spread"), QStringLiteral("previous, 100 places"), engSpreadPrev,
             rawSpreadPrev, splitSpreadPrev);
    if (!sameWalks)
        rep.note(QStringLiteral("WARNING: the engine and raw SQLite visited different rows while stepping."));
    // A lambda called at once, so the guard finalizes the statement as soon as the count is read.
    const std::int64_t middleLines = [&] {
        StmtGuard st{raw.prepare(QStringLiteral("SELECT count(*) FROM \"main\".\"BENCHGK\" WHERE \"_del\" = 0 AND "
                                                "\"sif_kon\" = ?"))};
        const QByteArray key = padded(middle);
        sqlite3_bind_text(st.st, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return sqlite3_step(st.st) == SQLITE_ROW ? sqlite3_column_int64(st.st, 0) : 0;
    }();
    // Given next to the middle account's count because the cost of a row-value step grows with the
    // lines of one account before the position; the two counts help to read the timings above.
    const std::int64_t largest = raw.scalar(QStringLiteral("SELECT max(n) FROM (SELECT count(*) AS n FROM "
                                                           "\"main\".\"BENCHGK\" WHERE \"_del\" = 0 "
                                                           "GROUP BY \"sif_kon\")"));
    rep.note(QStringLiteral("The middle of sif_kon order is account %1 with %2 lines; the largest account has %3.")
                 .arg(middle)
                 .arg(middleLines)
                 .arg(largest));
}

void seekPhase(const Options& o, RawDb& raw, Cursor& cursor, const QStringList& keys, Reporter& rep)
{
    progress(QStringLiteral("%1 seeks").arg(o.seeks));
    const QList<SeekKey> seekList = seekKeys(keys, o.seeks);
    // The first 500 keys, or all if there are fewer, are sought once on each side with the results
    // dropped. They are sought again in the measured run.
    const QList<SeekKey> warmUp = seekList.mid(0, std::min<qsizetype>(500, seekList.size()));
    engineSeeks(cursor, warmUp);
    rawSeeks(raw, warmUp);
    const SeekTimes rawSeek = rawSeeks(raw, seekList);
    const SeekTimes engSeek = engineSeeks(cursor, seekList);
    rep.section(QStringLiteral("3. seek by sif_kon key, average per seek"));
    // Gives 0 when no key of that kind was drawn, which can happen with very few seeks.
    auto perSeek = [](double seconds, int count) { return count ? seconds * Us / count : 0.0; };
    const double engHit = perSeek(engSeek.hitSeconds, engSeek.hits), rawHit = perSeek(rawSeek.hitSeconds, rawSeek.hits);
    const double engMiss = perSeek(engSeek.missSeconds, engSeek.misses),
                 rawMiss = perSeek(rawSeek.missSeconds, rawSeek.misses);
    rep.add(QStringLiteral("seek.hit_us"), QStringLiteral("existing key (%1 seeks)").arg(engSeek.hits), engHit,
            QStringLiteral("us"), StepTarget);
    rep.add(QStringLiteral("seek.hit_raw_us"), QStringLiteral("existing key, raw SQLite"), rawHit,
            QStringLiteral("us"));
    rep.add(QStringLiteral("seek.hit_ratio"), QStringLiteral("existing key, engine / raw"), ratio(engHit, rawHit),
            QStringLiteral("x"));
    rep.add(QStringLiteral("seek.miss_us"), QStringLiteral("missing key (%1 seeks)").arg(engSeek.misses), engMiss,
            QStringLiteral("us"), StepTarget);
    rep.add(QStringLiteral("seek.miss_raw_us"), QStringLiteral("missing key, raw SQLite"), rawMiss,
            QStringLiteral("us"));
    rep.add(QStringLiteral("seek.miss_ratio"), QStringLiteral("missing key, engine / raw"), ratio(engMiss, rawMiss),
            QStringLiteral("x"));
    rep.add(QStringLiteral("seek.worst_us"), QStringLiteral("slowest single engine seek"), engSeek.worstSeconds * Us,
            QStringLiteral("us"));
    // Reported as a note rather than an error: the figures are still printed, with the warning
    // that they rest on wrong answers.
    if (engSeek.wrong || rawSeek.wrong)
        rep.note(QStringLiteral("WARNING: %1 engine and %2 raw seeks answered found/missing wrongly.")
                     .arg(engSeek.wrong)
                     .arg(rawSeek.wrong));
}

void scanPhase(const QString& enginePath, std::int64_t rows, Reporter& rep)
{
    progress(QStringLiteral("scanning all rows in sif_kon order (a process of its own)"));
    const QHash<QString, double> scan = runScanChild(enginePath, rows);
    // A figure the child did not print reads as 0.
    auto v = [&](const char* name) { return scan.value(QLatin1String(name)); };
    rep.section(QStringLiteral("4. full scan with next() in sif_kon order; memory growth from the scan's start"));
    for (const char* at : {"10", "50", "100"}) {
        const QString a = QLatin1String(at);
        rep.add(QStringLiteral("scan.hwm_growth_") + a, QStringLiteral("VmHWM growth at %1%").arg(a),
                scan.value(QStringLiteral("hwm_growth_") + a), QStringLiteral("KiB"));
        rep.add(QStringLiteral("scan.rss_growth_") + a, QStringLiteral("VmRSS growth at %1%").arg(a),
                scan.value(QStringLiteral("rss_growth_") + a), QStringLiteral("KiB"));
    }
    // The targets apply to growth after the first tenth, so what is allocated once at the start,
    // such as a filling cache, is not held against the scan. Growth of 3000 KiB at 10% and 3200
    // KiB at 100% counts as 200 KiB.
    const Target flat = Target::max(1024, QStringLiteral("≤ 1024 KiB"));
    rep.add(QStringLiteral("scan.hwm_growth_10_to_100"), QStringLiteral("VmHWM growth from 10% to 100% (flat)"),
            v("hwm_growth_100") - v("hwm_growth_10"), QStringLiteral("KiB"), flat);
    rep.add(QStringLiteral("scan.rss_growth_10_to_100"), QStringLiteral("VmRSS growth from 10% to 100% (flat)"),
            v("rss_growth_100") - v("rss_growth_10"), QStringLiteral("KiB"), flat);
    rep.add(QStringLiteral("scan.raw_hwm_growth_100"), QStringLiteral("raw SQLite scan: VmHWM growth at 100%"),
            v("raw_hwm_growth_100"), QStringLiteral("KiB"));
    rep.add(QStringLiteral("scan.engine_s"),
            QStringLiteral("engine scan of %1 rows").arg(static_cast<qlonglong>(v("rows"))), v("engine_s"),
            QStringLiteral("s"));
    rep.add(QStringLiteral("scan.next_us"), QStringLiteral("engine next() per row over the whole table"),
            v("engine_us"), QStringLiteral("us"), StepTarget);
    rep.add(QStringLiteral("scan.next_worst_us"), QStringLiteral("engine, slowest step"), v("engine_worst_us"),
            QStringLiteral("us"));
    rep.add(QStringLiteral("scan.next_over_1ms"), QStringLiteral("engine, steps over 1 ms"), v("engine_over_ms"),
            QStringLiteral("steps"));
    rep.add(QStringLiteral("scan.split_us"), QStringLiteral("raw SQLite, split query, per row"), v("raw_us"),
            QStringLiteral("us"));
    rep.add(QStringLiteral("scan.ratio_to_split"), QStringLiteral("whole-table scan, engine / raw split query"),
            ratio(v("engine_us"), v("raw_us")), QStringLiteral("x"));
    // Compares with the count taken from the file in run(), so a scan that stopped early or
    // repeated rows is noticed on either side.
    if (v("rows") != static_cast<double>(rows) || v("raw_rows") != static_cast<double>(rows))
        rep.note(QStringLiteral("WARNING: the scan visited %1 (engine) and %2 (raw) rows of %3.")
                     .arg(v("rows"))
                     .arg(v("raw_rows"))
                     .arg(rows));
    if (v("peak_reset") == 0)
        rep.note(QStringLiteral("The kernel refused to reset the peak: VmHWM growth includes opening the table."));
    rep.note(QStringLiteral("The scan process was resident at %1 KiB when the scan began.").arg(v("base_rss")));
}

int run(const Options& o)
{
    // Held for the whole function, since the folder goes when this object is destroyed. It stays
    // null when --dir is given, and files there are left in place.
    std::unique_ptr<QTemporaryDir> temp;
    QString dir = o.dir;
    if (dir.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("gk-bench-XXXXXX")));
        temp->setAutoRemove(!o.keep);
        dir = temp->path();
    }
    QDir().mkpath(dir);
    const QString enginePath = QDir(dir).filePath(QStringLiteral("engine.db"));
    const QString rawPath = QDir(dir).filePath(QStringLiteral("raw.db"));
    const bool appending = o.phases.contains(QStringLiteral("append"));
    // Checked before any measuring: the reading phases need a file that an earlier run left
    // behind.
    if (!appending && !QFileInfo::exists(enginePath))
        throw std::runtime_error("without the append phase, --dir must hold engine.db from a run with --keep");

    Reporter rep(QStringLiteral("engine"));
    if (appending)
        appendPhase(o, enginePath, rawPath, rep);

    std::int64_t rows = o.rows;
    {
        // The block closes the raw connection, the cursor and the workspace before the scan
        // process opens the same file.
        RawDb raw(enginePath);
        // Counted from the file, because without the append phase it may hold a different number
        // of rows than --rows says. The middle position and the scan's marks depend on the true
        // count.
        rows = raw.scalar(QStringLiteral("SELECT count(*) FROM \"main\".\"BENCHGK\" WHERE \"_del\" = 0"));
        const QStringList keys = distinctKeys(raw);
        Workspace ws(QStringLiteral("bench"));
        ws.attach(enginePath, Alias);
        Cursor cursor(ws, Alias, Table);
        // Set once here; stepPhase and seekPhase both rely on the cursor being in sif_kon order.
        cursor.setOrder(OrderTag);
        if (o.phases.contains(QStringLiteral("step")))
            stepPhase(o, raw, cursor, keys, rows, rep);
        if (o.phases.contains(QStringLiteral("seek")))
            seekPhase(o, raw, cursor, keys, rep);
    }
    if (o.phases.contains(QStringLiteral("scan")))
        scanPhase(enginePath, rows, rep);

    // The word removed is printed slightly ahead of the fact: the temporary folder is deleted when
    // temp goes out of scope on return.
    std::printf("Engine benchmark: %lld posting lines, SQLite %s, files in %s%s\n", static_cast<long long>(rows),
                sqlite3_libversion(), dir.toUtf8().constData(), temp && !o.keep ? " (removed)" : "");
    rep.note(QStringLiteral("Timings drift with the machine's load; compare ratios between runs. Targets: append "
                            "≤ 1.3× raw, a step or a seek ≤ 1 ms, memory flat over the scan."));
    rep.print();
    return rep.misses() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parseOptions(QCoreApplication::arguments());
    try {
        // The child process takes this branch and runs nothing but the scan; otherwise it would
        // start the whole benchmark again.
        if (!o.scanChild.isEmpty())
            return scanChild(o.scanChild, o.rows);
        return run(o);
    } catch (const EngineError& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
    }
    // Reached only after a caught error. The code 3 stays apart from 1 for a missed target and 2
    // for wrong arguments; in the scan process it makes the parent throw as well.
    return 3;
}
