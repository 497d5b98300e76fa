// The open-item printouts on a large ledger: the first page of the open items, the reminders
// and the statements of open items, as the filter dialog runs them with no bounds (their own
// selection only). Run through bench/run openitem_reports; see bench/README.md.

#include "BenchSupport.h"

#include "engine/Workspace.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/OpenItemReports.h"
#include "report/PagedReport.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"
#include "schema/Views.h"

#include <sqlite3.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace gk;
using namespace gk::bench;

namespace {

// Stops the program with exit code 1 when a statement fails, after printing SQLite's own message,
// so no timing is taken after a setup statement that did not run.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
}

// `lines` open-item lines over `partners` partners, written straight into the files the
// schema made (the engine's own columns included), a fifth of them closed, due dates spread
// over the last half year and the next month, every tenth line without one.
void generate(const QString& gkPath, const QString& sifrantiPath, std::int64_t lines, int partners)
{
    sqlite3* db = nullptr;
    sqlite3_open(gkPath.toUtf8().constData(), &db);
    // This comes before BEGIN because SQLite does not change the synchronous level inside a
    // transaction. With it off, SQLite does not wait for the disk, which shortens the fill; the
    // files live only as long as the temporary folder.
    exec(db, "PRAGMA synchronous=OFF");
    // With the second file attached to the same connection, one transaction covers both: the
    // partners go to s.PART, and PROMSA is found by its bare name in the main file.
    exec(db, ("ATTACH '" + sifrantiPath.toUtf8() + "' AS s").constData());
    exec(db, "BEGIN");
    sqlite3_stmt* part = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO s.PART (_recno, _del, sif_pp, naz_pp, nas_pp, posta_pp, kraj_pp) "
                           "VALUES (?, 0, ?, ?, 'Ulica 1', 1000, 'Ljubljana')", -1, &part, nullptr);
    for (int p = 1; p <= partners; ++p) {
        // Seven characters are padded with spaces to ten, so partner 42 becomes P000042 and three
        // spaces. The loop over the lines must build the code the same way, or its lines would
        // name partners that PART does not hold.
        const QByteArray code = QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0')).leftJustified(10).toUtf8();
        const QByteArray name = QStringLiteral("PARTNER %1").arg(p).leftJustified(30).toUtf8();
        sqlite3_bind_int(part, 1, p);
        // SQLITE_TRANSIENT makes SQLite take its own copy. A reset keeps the bindings, while the
        // byte array behind them is gone by the next turn of the loop.
        sqlite3_bind_text(part, 2, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(part, 3, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(part);
        sqlite3_reset(part);
    }
    sqlite3_finalize(part);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO PROMSA (_recno, _del, zap_st, sif_nal, datum_nal, sif_kon, sif_protikon, "
                           "debet, kredit, tekst, sif_up, sif_ob, sif_sm, sif_pp, veznidok, datum_dur, datum_val, zaprta) "
                           "VALUES (?1, 0, ?1, 'IR        ', ?2, '1200      ', '7600      ', ?3, 0, "
                           "'Račun                         ', 'ADM ', '01', '    ', ?4, ?5, '', ?6, ?7)",
                       -1, &st, nullptr);
    const QDate today = QDate::currentDate();
    // The fixed start value gives the same partners, amounts and closed flags in each run of the
    // same size; only the dates move with today.
    std::uint64_t seed = 12345;
    for (std::int64_t i = 1; i <= lines; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The values are cut from the higher bits of the seed, because the lowest bits of a
        // multiply-and-add generator modulo 2^64 repeat after very short periods.
        const int p = static_cast<int>((seed >> 33) % partners) + 1;
        // Ages run from -30 to 179 days: a remainder of 0 gives -30, a line due in thirty days,
        // and 209 gives 179, a line long overdue. The document date is set thirty days before the
        // due date.
        const int age = static_cast<int>((seed >> 20) % 210) - 30;
        const QByteArray code = QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0')).leftJustified(10).toUtf8();
        // An empty QByteArray still points to a terminating zero, so a line without a due date is
        // stored as empty text and not as NULL.
        const QByteArray due = i % 10 == 0 ? QByteArray() : today.addDays(-age).toString(Qt::ISODate).toUtf8();
        const QByteArray day = today.addDays(-age - 30).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_text(st, 2, day.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, 1000 + static_cast<std::int64_t>((seed >> 40) % 100000));
        sqlite3_bind_text(st, 4, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 5, i);
        sqlite3_bind_text(st, 6, due.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 7, (seed >> 50) % 5 == 0 ? 1 : 0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so the variable has to be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::int64_t lines = args.size() > 1 ? args[1].toLongLong() : 1000000;
    const int partners = args.size() > 2 ? args[2].toInt() : 50000;

    // Declared ahead of the workspace and so destroyed after it: the workspace is gone before the
    // folder is removed.
    QTemporaryDir temp;
    const QString gkPath = schema::databaseFile(temp.path(), schema::Database::Gk);
    const QString sifrantiPath = schema::databaseFile(temp.path(), schema::Database::Sifranti);
    schema::createDatabase(schema::Database::Gk, gkPath);
    schema::createDatabase(schema::Database::Sifranti, sifrantiPath);
    Stopwatch clock;
    generate(gkPath, sifrantiPath, lines, partners);
    const double generated = clock.seconds();

    engine::Workspace ws(QStringLiteral("openitem-reports-bench"));
    ws.attach(gkPath, schema::databaseName(schema::Database::Gk));
    ws.attach(sifrantiPath, schema::databaseName(schema::Database::Sifranti));
    schema::createLedgerViews(ws.connection());

    Reporter rep(QStringLiteral("openitems"));
    rep.section(QStringLiteral("%1 open-item lines over %2 partners (generated in %3 s)")
                    .arg(lines).arg(partners).arg(readable(generated)));
    const QString folder = QStringLiteral(GK_SHIPPED_REPORTS);
    for (const char* name : {"saodprte", "saopomin", "saiop"}) {
        const QString report = QString::fromLatin1(name);
        const auto data = report::openItemData(report, QDate::currentDate());
        // Started once the report's query is known, so the time covers opening the source, loading
        // the layout and making the first page.
        Stopwatch page;
        auto source = std::make_unique<report::QuerySource>(ws.connection(), data->query, data->own);
        // The layout needs the fields of the source, so it is loaded before the source is moved
        // into the report; after the move the pointer is null.
        auto layout = report::loadLayout(report::findLayout({folder}, report), source->fields(),
                                         report::companyVariables({}));
        report::PagedReport paged(layout, std::move(source), {report::Form::Detailed, QDate::currentDate()});
        // A report that yields no first page ends the run before its time is recorded. Exit code 1
        // also stands for a missed target, so the line on stderr tells the two apart.
        if (!paged.page(1)) {
            std::fprintf(stderr, "%s: no first page\n", name);
            return 1;
        }
        rep.add(QStringLiteral("first_page.%1").arg(report), QStringLiteral("%1: first page").arg(report),
                page.seconds(), QStringLiteral("s"), Target::max(0.5, QStringLiteral("≤ 0.5 s")));
    }
    rep.print();
    return rep.misses() ? 1 : 0;
}
