/*
 * Tests how dated interest rates are picked and guarded, against a real SIFRANTI database made in
 * a temporary folder. The fixture creates the schema, fills OBRE with three rows and leaves one
 * cursor ordered by date; `between` passes that cursor to ratesBetween and reduces the answer to
 * its dates. The other test asks rateRowRefusal whether a date may be stored. Every test builds
 * its own fixture, so no rows carry over.
 */
#include "domain/common/Records.h"
#include "domain/interest/InterestStore.h"
#include "domain/interest/RateRules.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace {

// OBRE with rows from 1 January, 16 March and 1 July 2024 (real rates 12, 10 and 8).
struct Rates {
    // Members are destroyed in reverse order: the cursor goes first, then the workspace, and the
    // folder last, when nothing has its files open.
    QTemporaryDir dir;
    engine::Workspace ws;
    std::unique_ptr<engine::Cursor> obre;

    Rates()
    {
        const QString path = schema::databaseFile(dir.path(), schema::Database::Sifranti);
        schema::createDatabase(schema::Database::Sifranti, path);
        ws.attach(path, "SIFRANTI");
        // Decimal takes the amount in units of its last place: 8000 with 3 places is 8.000.
        obre = std::make_unique<engine::Cursor>(ws, "SIFRANTI", "OBRE");
        // Entered out of date order: the tag orders them.
        for (const auto& [date, realna] : {std::pair{QDate(2024, 7, 1), 8000}, {QDate(2024, 1, 1), 12000},
                                           {QDate(2024, 3, 16), 10000}})
            domain::appendRecord(*obre, {{"datum_obr", date}, {"realna", Decimal(realna, 3)},
                                         {"vrsta", Value::integer(365)}});
        obre->setOrder("datum_obr");
    }
    QList<QDate> between(const QDate& from, const QDate& to)
    {
        QList<QDate> dates;
        const domain::RateTable table = domain::ratesBetween(*obre, from, to);
        for (const domain::RateRow& r : table.rows())
            dates << r.datumObr;
        return dates;
    }
};

} // namespace

TEST(InterestStore, RatesBetweenStartWithTheRowInForce)
{
    Rates r;
    const QDate jan(2024, 1, 1), mar(2024, 3, 16), jul(2024, 7, 1);
    // 1 March has no row of its own, so the January row, still in force then, comes first; 16
    // March falls inside the span.
    EXPECT_EQ(r.between(QDate(2024, 3, 1), QDate(2024, 3, 31)), (QList<QDate>{jan, mar}));
    EXPECT_EQ(r.between(mar, QDate(2024, 3, 31)), (QList<QDate>{mar}));        // on the day a row starts
    EXPECT_EQ(r.between(QDate(2023, 12, 1), QDate(2024, 2, 1)), (QList<QDate>{jan})); // before the first row
    EXPECT_EQ(r.between(QDate(2024, 8, 1), QDate(2024, 9, 1)), (QList<QDate>{jul}));  // after the last row
    EXPECT_EQ(r.between(QDate(2024, 2, 1), QDate(2024, 7, 2)), (QList<QDate>{jan, mar, jul}));
}

TEST(InterestStore, NewRateRowDateMustBeFree)
{
    Rates r;
    engine::Cursor counting(r.ws, "SIFRANTI", "OBRE");
    EXPECT_EQ(domain::rateRowRefusal(counting, QDate(2024, 3, 16), true)->text, QStringLiteral("Datum že obstaja"));
    EXPECT_FALSE(domain::rateRowRefusal(counting, QDate(2024, 3, 16), false).has_value()); // an edited row
    EXPECT_FALSE(domain::rateRowRefusal(counting, QDate(2024, 3, 17), true).has_value());
    // An empty date is refused even with the new-row flag off, so editing a row cannot clear its
    // date.
    EXPECT_EQ(domain::rateRowRefusal(counting, QDate(), false)->text, QStringLiteral("Datum je obvezen"));
}
