/*
 * Packs and reindexes tables of a small ledger and checks what is left: deleted rows gone, the
 * kept ones renumbered without gaps, and indexes and views answering as before. The Reindex tests
 * build a SmallLedger of their own, fetch a table's entry through named(), run
 * domain::packAndReindex on the ledger's workspace and read the result back with plain SQL. A
 * cursor still open on the table makes the call return false, so cursors live in inner blocks that
 * end before a packing that must succeed.
 */
#include "../engine/TestServer.h"
#include "YearEndFixture.h"

#include "domain/maintenance/Reindex.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Connection.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

using namespace gk;
using test::SmallLedger;

namespace {

// Compares the table name alone, not the alias. A name that is not in the list throws, so a
// mistyped table ends the test instead of packing another one.
const domain::ReindexedTable& named(const QString& table)
{
    for (const auto& t : domain::reindexedTables())
        if (t.table == table)
            return t;
    throw std::logic_error("not reindexed");
}

// The lists are compared position by position, so a table added, dropped or moved within the order
// fails here.
TEST(ReindexedTables, SevenInTheirOrder)
{
    QStringList names;
    for (const auto& t : domain::reindexedTables())
        names << t.alias + "." + t.table;
    EXPECT_EQ(names, (QStringList{"SIFRANTI.PART", "SIFRANTI.UPOR", "GK.PROMGK", "GK.PROMSA", "GK.SIKOPL",
                                  "SIFRANTI.KOPL", "SIFRANTI.STM"}));
}

TEST(Reindex, DeletedLinesGoForGoodTheOthersKeepTheirNumbers)
{
    SmallLedger book;
    book.line(1, "1200", 100, 0);
    book.line(2, "1200", 200, 0, true);
    book.line(3, "1000", 0, 300);
    // Item 5 is the deleted one, by its last argument; the true on item 6 is the argument before
    // that, and the item must survive.
    book.item(5, "1200", 1, 100, 0, false, true);
    book.item(6, "1200", 2, 200, 0, true);
    for (const QString& t : {QStringLiteral("PROMGK"), QStringLiteral("PROMSA")})
        EXPECT_TRUE(domain::packAndReindex(*book.ws, named(t)));
    const auto& c = book.connection();
    EXPECT_EQ(book.rows(QStringLiteral("SELECT _recno, _del, zap_st, debet, kredit FROM %1 ORDER BY _recno")
                            .arg(c.qualified("GK", "PROMGK"))),
              (QList<QStringList>{{"1", "0", "1", "100", "0"}, {"2", "0", "3", "0", "300"}}));
    EXPECT_EQ(book.rows(QStringLiteral("SELECT _recno, _del, zap_st FROM %1 ORDER BY _recno").arg(c.qualified("GK", "PROMSA"))),
              (QList<QStringList>{{"1", "0", "6"}}));
}

TEST(Reindex, ADeletedCodeIsUsableAgainAfterPacking)
{
    SmallLedger book;
    {
        // The seek needs the key at the field's full width, hence fitText to 10. The block closes
        // the cursor, which would otherwise hold the table open during the packing.
        engine::Cursor kopl(*book.ws, "SIFRANTI", "KOPL");
        kopl.setOrder("sif_kon");
        ASSERT_TRUE(kopl.seek({engine::Value(engine::fitText("1201", 10))}));
        kopl.deleteRow();
    }
    // A row marked as deleted still occupies its key in the unique index, so the code cannot be
    // entered again until the row is really gone.
    EXPECT_THROW(book.add("SIFRANTI", "KOPL", {{"sif_kon", engine::Value("1201")}}), engine::DuplicateKeyError);
    EXPECT_TRUE(domain::packAndReindex(*book.ws, named("KOPL")));
    book.add("SIFRANTI", "KOPL", {{"sif_kon", engine::Value("1201")}, {"naz_kon", engine::Value("Kupci v tujini")}});
    // Character fields are stored padded: the code to 10 places, so the literal carries six spaces
    // after 1201, and the name to 40.
    EXPECT_EQ(book.rows(QStringLiteral("SELECT naz_kon FROM %1 WHERE sif_kon = '1201      '")
                            .arg(book.connection().qualified("SIFRANTI", "KOPL"))),
              QList<QStringList>{{QStringLiteral("Kupci v tujini").leftJustified(40)}});
}

TEST(Reindex, EveryIndexIsBuiltAnew)
{
    SmallLedger book;
    book.line(1, "1200", 100, 0);
    engine::Connection& c = book.connection();
    const QString index = engine::indexName("PROMGK", "sif_kon");
    // Gives one entry for each index of that name, its columns joined by commas: empty when the
    // index is missing, and comparable before and after.
    const auto built = [&] {
        QStringList columns;
        for (const auto& i : c.driver().indexes(c.unquotedSchema("GK"), "PROMGK"))
            if (i.name.compare(index, Qt::CaseInsensitive) == 0)
                columns << i.columns.join(",");
        return columns;
    };
    ASSERT_EQ(built().size(), 1);
    const QStringList before = built();
    // With the index dropped first, finding it afterwards proves that packing creates indexes and
    // does not merely keep those it finds.
    c.exec(QStringLiteral("DROP INDEX %1.%2").arg(c.schemaOf("GK"), engine::quoteIdent(index)));
    ASSERT_TRUE(built().isEmpty());
    EXPECT_TRUE(domain::packAndReindex(*book.ws, named("PROMGK")));
    EXPECT_EQ(built(), before);
    if (!test::onServer()) { // the server chooses its plans itself
        // SQLite refuses a statement whose INDEXED BY index cannot be used, so an answer at all
        // shows that the new index serves the query.
        EXPECT_EQ(book.rows(QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %2 WHERE sif_kon = '1200      '")
                                .arg(c.qualified("GK", "PROMGK"), engine::quoteIdent(index))),
                  QList<QStringList>{{"1"}});
    }
}

// A view that selects from a packed table answers as before, over the packed rows.
TEST(Reindex, AViewOverThePackedTableStays)
{
    SmallLedger book;
    book.add("SIFRANTI", "PART", {{"sif_pp", engine::Value("P2")}, {"naz_pp", engine::Value("Brisani")}}, true);
    engine::Connection& c = book.connection();
    c.exec(QStringLiteral("CREATE VIEW %1.%2 AS SELECT \"sif_pp\", \"_recno\" FROM %3 WHERE \"_del\" = 0")
               .arg(c.schemaOf("SIFRANTI"), engine::quoteIdent("PARTVIEW"),
                    // a view kept in a file names that file's tables only unqualified
                    test::onServer() ? c.qualified("SIFRANTI", "PART") : engine::quoteIdent("PART")));
    const QString view = c.qualified("SIFRANTI", "PARTVIEW");
    EXPECT_TRUE(domain::packAndReindex(*book.ws, named("PART")));
    EXPECT_EQ(book.rows(QStringLiteral("SELECT trim(sif_pp), _recno FROM %1 ORDER BY _recno").arg(view)),
              (QList<QStringList>{{"P1", "1"}}));
    // The view hides P2 whether or not it was packed away; the count on the table itself shows
    // that the row is gone.
    EXPECT_EQ(book.rows(QStringLiteral("SELECT count(*) FROM %1").arg(c.qualified("SIFRANTI", "PART"))),
              QList<QStringList>{{"1"}});
}

TEST(Reindex, ATableOpenInAWindowIsLeftAlone)
{
    SmallLedger book;
    book.item(1, "1200", 1, 100, 0, false, true);
    engine::Workspace window(QStringLiteral("Odprte postavke"));
    window.attach(schema::databaseFile(book.ledger, schema::Database::Gk), "GK");
    {
        engine::Cursor open(window, "GK", "PROMSA");
        // Refused means untouched: the deleted item is still counted below.
        EXPECT_FALSE(domain::packAndReindex(*book.ws, named("PROMSA")));
        EXPECT_EQ(book.rows(QStringLiteral("SELECT count(*) FROM %1").arg(book.connection().qualified("GK", "PROMSA"))),
                  QList<QStringList>{{"1"}});
    }
    // The other workspace is still attached here and only its cursor has closed, so it is the open
    // table that blocks packing, not the attached database.
    EXPECT_TRUE(domain::packAndReindex(*book.ws, named("PROMSA")));
    EXPECT_EQ(book.rows(QStringLiteral("SELECT count(*) FROM %1").arg(book.connection().qualified("GK", "PROMSA"))),
              QList<QStringList>{{"0"}});
}

} // namespace
