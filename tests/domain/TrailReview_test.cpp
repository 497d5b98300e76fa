/*
 * Checks the audit trail from both ends: what a change to a table records, and what the review
 * shows of it under a filter. A fixture builds the databases in a temporary folder, sets the actor
 * and attaches them to one workspace. Tests write rows through cursors, then read the trail back
 * as joined strings through the review's view, with the filter turned into a bound WHERE clause.
 * The last test checks the filter itself and needs no database.
 */
#include "../engine/TestServer.h"
#include "domain/audit/TrailReview.h"
#include "domain/users/Password.h"
#include "engine/AuditTrail.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "../engine/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gk;
using engine::Value;

namespace {

// A ledger year and a common folder, the books, the VAT books and the code lists attached.
struct Trail : ::testing::Test {
    // Declared first because the paths below are built from it. Members are destroyed in reverse
    // order, so the workspace goes before the folder is removed.
    QTemporaryDir dir;
    QString ledger = dir.filePath("2026");
    QString common = dir.filePath("common");
    std::unique_ptr<engine::Workspace> ws;

    Trail()
    {
        QDir().mkpath(ledger);
        QDir().mkpath(common);
        using schema::Database;
        schema::createDatabase(Database::Gk, schema::databaseFile(ledger, Database::Gk));
        schema::createDatabase(Database::Kpi, schema::databaseFile(ledger, Database::Kpi));
        schema::createDatabase(Database::Sifranti, schema::databaseFile(common, Database::Sifranti));
        // Set anew for each test, because the filter test switches the actor to CD halfway
        // through.
        engine::audit::setActor("AB", "POSTAJA1");
        ws = std::make_unique<engine::Workspace>("trail");
        ws->attach(schema::databaseFile(ledger, Database::Gk), "GK");
        ws->attach(schema::databaseFile(common, Database::Sifranti), "SIFRANTI");
        ws->attach(schema::databaseFile(ledger, Database::Kpi), "KPI");
    }

    // Starts from a blank row and fills in the named fields. The expected entries further down
    // list just those named fields, so blank ones stay out of the trail text.
    void add(const QString& alias, const QString& table, std::initializer_list<std::pair<const char*, Value>> values)
    {
        engine::Cursor c(*ws, alias, table);
        QList<Value> row = engine::blankRow(c.def());
        for (const auto& [field, value] : values)
            row[c.def().fieldIndex(QLatin1String(field))] = value;
        c.appendRow(row);
    }

    // "tabela|operacija|spremembe" of every entry the review shows under the filter.
    QStringList shown(const domain::TrailFilter& filter = {})
    {
        engine::Connection& c = ws->connection();
        domain::createTrailView(c);
        const engine::Condition cond = domain::trailCondition(filter);
        // The WHERE keyword is added only with a condition behind it; an empty filter reads the
        // whole view.
        engine::Statement st = c.prepare(
            QStringLiteral("SELECT tabela, operacija, spremembe FROM REVIZIJA%1 ORDER BY cas, tabela")
                .arg(cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond.sql));
        // Statement parameters count from 1, the list from 0.
        for (int i = 0; i < cond.params.size(); ++i)
            st.bindAny(i + 1, cond.params[i]);
        QStringList out;
        while (st.step())
            out << st.columnText(0) + u'|' + st.columnText(1) + u'|' + st.columnText(2);
        return out;
    }
};

} // namespace

// Four inserts and edits give three entries: the insert into STM leaves none.
TEST_F(Trail, TheVatBooksAndTheCodeListsAreWatchedLikeTheBooks)
{
    // The name is passed before the date, yet the expected entry has datum_dok first: the order in
    // the trail does not follow the caller's.
    add("KPI", "KNJIGAIR", {{"zap_st", Value::integer(1)}, {"naz_pp", Value("KUPEC D.O.O.")},
                            {"datum_dok", Value(QDate(2026, 3, 31))}});
    add("SIFRANTI", "PART", {{"sif_pp", Value("P1")}, {"naz_pp", Value("STARO IME")}});
    {
        engine::Cursor part(*ws, "SIFRANTI", "PART");
        ASSERT_TRUE(part.first());
        part.setValue("naz_pp", Value("NOVO IME"));
    }
    add("SIFRANTI", "STM", {{"sif_sm", Value("S1")}}); // not a watched table
    const QStringList rows = shown();
    ASSERT_EQ(rows.size(), 3) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains("KNJIGAIR|dodan|zap_st: 1; datum_dok: 2026-03-31; naz_pp: KUPEC D.O.O."))
        << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains("PART|dodan|sif_pp: P1; naz_pp: STARO IME")) << rows.join('\n').toStdString();
    // A change names just the field that differs, old value before new, so sif_pp is absent here.
    EXPECT_TRUE(rows.contains("PART|spremenjen|naz_pp: STARO IME → NOVO IME")) << rows.join('\n').toStdString();
}

TEST_F(Trail, APasswordChangeIsRecordedWithoutItsHash)
{
    const QString first = domain::hashPassword("PRVO");
    const QString second = domain::hashPassword("DRUGO");
    add("SIFRANTI", "UPOR", {{"sif_up", Value("AB")}, {"naz_up", Value("ANA")}, {"ges_up", Value(first)},
                             {"sto_up", Value::integer(4)}});
    {
        engine::Cursor upor(*ws, "SIFRANTI", "UPOR");
        ASSERT_TRUE(upor.first());
        upor.setValue("ges_up", Value(second));
    }
    // The masked field still appears, on both sides of the arrow, so the trail shows that the
    // password changed but not to what.
    EXPECT_EQ(shown(), (QStringList{"UPOR|dodan|sif_up: AB; naz_up: ANA; ges_up: *; sto_up: 4",
                                    "UPOR|spremenjen|ges_up: * → *"}));
    // The workspace is let go before the trail is read from outside it.
    ws.reset();
    // What the trail keeps: the file's bytes, or on a server every entry's text.
    const QString path = QDir(common).filePath(QString::fromLatin1(engine::audit::TrailFileName));
    QByteArray bytes;
    if (test::onServer()) {
        engine::Connection c;
        c.attach(path, "R", engine::OpenMode::ReadOnly);
        engine::Statement st = c.prepare("SELECT polja FROM " + c.qualified("R", "revizija_sifranti"));
        while (st.step())
            bytes += st.columnText(0).toUtf8();
        // Shows that masked entries were really read; with no bytes at all the two checks at the
        // end would pass for nothing.
        ASSERT_TRUE(bytes.contains("\"*\""));
    } else {
        QFile trail(path);
        ASSERT_TRUE(trail.open(QIODevice::ReadOnly));
        bytes = trail.readAll();
    }
    // Looks for 20 characters from inside the hash, so a copy embedded in longer text is found
    // too.
    EXPECT_FALSE(bytes.contains(first.toUtf8().mid(20, 20)));
    EXPECT_FALSE(bytes.contains(second.toUtf8().mid(20, 20)));
}

struct FilterCase {
    const char* name;
    domain::TrailFilter filter;
    // How many of the test's four entries should remain.
    int shown;
};

class TrailFilterTest : public Trail, public ::testing::WithParamInterface<FilterCase> {};

// Four entries: AB writes two PROMGK lines, N1 and N2, then CD writes one PROMSA item for N2 and
// one KOPL account. Document N2 therefore matches two entries, and one once the user AB is added.
TEST_P(TrailFilterTest, narrowsTheEntries)
{
    add("GK", "PROMGK", {{"zap_st", Value::integer(1)}, {"sif_nal", Value("N1")}});
    add("GK", "PROMGK", {{"zap_st", Value::integer(2)}, {"sif_nal", Value("N2")}});
    engine::audit::setActor("CD", "POSTAJA2");
    add("GK", "PROMSA", {{"zap_st", Value::integer(1)}, {"sif_nal", Value("N2")}});
    add("SIFRANTI", "KOPL", {{"sif_kon", Value("1000")}});
    EXPECT_EQ(shown(GetParam().filter).size(), GetParam().shown);
}

// Entries are stamped while the test runs, so the bounds have to move with the current day.
const QDate Today = QDate::currentDate();

// The braces hold table, user, first day, last day and document. Both days are inclusive: today to
// today still shows all four.
INSTANTIATE_TEST_SUITE_P(
    Bounds, TrailFilterTest,
    ::testing::Values(FilterCase{"none", {}, 4}, FilterCase{"table", {"PROMGK", {}, {}, {}, {}}, 2},
                      FilterCase{"tableInLowerCase", {"promsa", {}, {}, {}, {}}, 1},
                      FilterCase{"user", {{}, "CD", {}, {}, {}}, 2},
                      FilterCase{"document", {{}, {}, {}, {}, "N2"}, 2},
                      FilterCase{"documentAndUser", {{}, "AB", {}, {}, "N2"}, 1},
                      FilterCase{"todayBothBounds", {{}, {}, Today, Today, {}}, 4},
                      FilterCase{"fromTomorrow", {{}, {}, Today.addDays(1), {}, {}}, 0},
                      FilterCase{"untilYesterday", {{}, {}, {}, Today.addDays(-1), {}}, 0}),
    [](const ::testing::TestParamInfo<FilterCase>& c) { return std::string(c.param.name); });

// The refusal names the end field, "do". A range of a single day is accepted.
TEST(TrailFilter, AReversedRangeIsRefusedOnItsEnd)
{
    const auto refused = domain::checkTrailFilter({{}, {}, QDate(2026, 3, 10), QDate(2026, 3, 9), {}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->field, "do");
    EXPECT_FALSE(domain::checkTrailFilter({{}, {}, QDate(2026, 3, 10), QDate(2026, 3, 10), {}}));
}
