/*
 * Checks the ledger views for the rows they keep, their order, sums, columns and use of indexes.
 * The fixture fills the code lists and posting lines first and then makes the views, so each test
 * starts from the same few lines and mostly compares a query with literal rows. Line numbers in
 * zap_st identify the lines in the expected results. Sums are compared in hundredths, as the
 * queries return the stored amounts.
 */
#include "../engine/TestServer.h"
#include "Installation.h"

#include "schema/Tables.h"
#include "schema/Views.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gk::engine;
using namespace gk::schema;
using gk::test::Installation;
using gk::test::money;

namespace {

// A small ledger in which every way of missing a code list row occurs once, with amounts
// that tell in a sum which lines were counted.
struct LedgerViewsTest : ::testing::Test {
    Installation inst;

    LedgerViewsTest()
    {
        // X99 gets no synthetic account, so it must appear without sums, and it is stored before
        // P01 so that the view's own order shows. D00 is deleted and must not appear at all.
        inst.add("GK", "SIKOPLBS", {{"bs", Value("A01")}, {"naz_bs", Value("SREDSTVA")}});
        inst.add("GK", "SIKOPLBS", {{"bs", Value("X99")}, {"naz_bs", Value("BREZ KNJIZB")}});
        inst.add("GK", "SIKOPLBS", {{"bs", Value("P01")}, {"naz_bs", Value("OBVEZNOSTI")}});
        inst.add("GK", "SIKOPLBS", {{"bs", Value("D00")}}, /*deleted=*/true);

        inst.add("GK", "SIKOPL", {{"sif_sikon", Value("100")}, {"naz_sikon", Value("DENAR")}, {"bs", Value("A01")},
                                  {"bu", Value("B1")}});
        // Has no bu, which later reads as three blanks.
        inst.add("GK", "SIKOPL", {{"sif_sikon", Value("220")}, {"naz_sikon", Value("DOBAVITELJI")}, {"bs", Value("P01")}});
        inst.add("GK", "SIKOPL", {{"sif_sikon", Value("777")}, {"bs", Value("A01")}}, true);

        // Account 3000 points to a synthetic account that does not exist, 5000 to a deleted one,
        // and 4000 is itself deleted. Only 1000 and 2200 are complete on both levels.
        account("1000", "100", "BLAGAJNA");
        account("2200", "220", "DOBAVITELJI DOMA");
        account("3000", "999", "BREZ SINTETIKE");
        account("4000", "100", "BRISAN", true);
        account("5000", "777", "BRISANA SINTETIKA");

        // Stored out of zap_st order, so each view's order shows.
        line(3, "N2", "2200", 0, 30000);
        line(1, "N1", "1000", 10000, 0);
        line(2, "N1", "9999", 2000, 0); // account missing from KOPL
        line(4, "N1", "4000", 4000, 0); // account deleted
        line(5, "N0", "3000", 5000, 0); // synthetic account missing
        // The deleted line has by far the largest amount: counted by mistake, it would lift the
        // debit of A01 from 110000 to 810000.
        line(6, "N1", "1000", 700000, 0, true);
        line(7, "N2", "1000", 100000, 0);
        line(8, "N3", "5000", 8000, 0); // synthetic account deleted

        // The views as the system defines them, over the lines: the turnover kept per account
        // (which the store path fills) is left out here.
        inst.connection().exec("DROP TABLE " + inst.connection().qualified("GK", "PROMKON"));
        createLedgerViews(inst.connection());
    }

    // The synthetic account is stored as given, whether or not SIKOPL has it; the broken links of
    // the fixture depend on that.
    void account(const char* kon, const char* skon, const char* name, bool deleted = false)
    {
        inst.add("SIFRANTI", "KOPL", {{"sif_kon", Value(kon)}, {"sif_skon", Value(skon)}, {"naz_kon", Value(name)}},
                 deleted);
    }

    // Takes the amounts in hundredths and stores the account code without looking it up, so a line
    // can name an account that KOPL lacks.
    void line(int zap, const char* nal, const char* kon, std::int64_t debet, std::int64_t kredit, bool deleted = false)
    {
        inst.add("GK", "PROMGK",
                 {{"zap_st", Value::integer(zap)}, {"sif_nal", Value(nal)}, {"sif_kon", Value(kon)},
                  {"debet", money(debet)}, {"kredit", money(kredit)}},
                 deleted);
    }

    // Joins each row into one string with bars between the columns, so a whole result, order
    // included, compares with a plain list of strings.
    QStringList column(const QString& sql)
    {
        QStringList values;
        for (const QStringList& row : inst.rows(sql))
            values << row.join(u'|');
        return values;
    }

    // LIMIT 0 returns no rows, but the statement still knows its columns, so the names can be read
    // whatever the view holds.
    QStringList columnsOf(const QString& view)
    {
        QStringList names;
        Statement st = inst.connection().prepare(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view));
        st.step();
        for (int i = 0; i < st.columnCount(); ++i)
            names << st.columnName(i);
        return names;
    }
};

QStringList fieldNames(const TableDef& def)
{
    QStringList names;
    for (const FieldDef& f : def.fields)
        names << f.name;
    return names;
}

} // namespace

TEST_F(LedgerViewsTest, LineViewsKeepTheirRowsAndOrder)
{
    const struct {
        const char* view;
        QStringList zapSt;
    } cases[] = {
        {"GKDNEV", {"1", "2", "3", "4", "5", "7", "8"}},
        {"NALOG", {"5", "1", "2", "4", "3", "7", "8"}},
        {"GKKART", {"1", "7", "3", "5", "8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        EXPECT_EQ(column(QStringLiteral("SELECT zap_st FROM %1").arg(c.view)), c.zapSt);
    }
}

TEST_F(LedgerViewsTest, AccountCardsCarryTheAccountName)
{
    EXPECT_EQ(column("SELECT trim(sif_kon), trim(naz_kon) FROM GKKART WHERE zap_st IN (3, 8)"),
              (QStringList{"2200|DOBAVITELJI DOMA", "5000|BRISANA SINTETIKA"}));
}

TEST_F(LedgerViewsTest, GrossBalanceNeedsAccountAndSyntheticAccount)
{
    EXPECT_EQ(column("SELECT sif_sikon, trim(naz_sikon), trim(sif_kon), trim(naz_kon), bu, bs, debet, kredit "
                     "FROM GKBRUTO"),
              (QStringList{"100|DENAR|1000|BLAGAJNA|B1 |A01|10000|0", "100|DENAR|1000|BLAGAJNA|B1 |A01|100000|0",
                           "220|DOBAVITELJI|2200|DOBAVITELJI DOMA|   |P01|0|30000"}));
}

TEST_F(LedgerViewsTest, BalanceSheetListsEveryPositionWithItsSums)
{
    EXPECT_EQ(column("SELECT bs, trim(naz_bs), sum_debet, sum_kredit FROM GKBS"),
              (QStringList{"A01|SREDSTVA|110000|0", "P01|OBVEZNOSTI|0|30000", "X99|BREZ KNJIZB|NULL|NULL"}));
}

TEST_F(LedgerViewsTest, OpenItemCardsNeedAnExistingPartner)
{
    inst.add("SIFRANTI", "PART",
             {{"sif_pp", Value("P1")}, {"naz_pp", Value("KUPEC ENA")}, {"nas_pp", Value("GLAVNA 1")},
              {"posta_pp", Value::integer(1000)}, {"kraj_pp", Value("LJUBLJANA")}});
    // Stored after P1 but listed before it. With no address given, its fields read as an empty
    // text and 0, not as NULL.
    inst.add("SIFRANTI", "PART", {{"sif_pp", Value("P0")}, {"naz_pp", Value("KUPEC NIC")}});
    inst.add("SIFRANTI", "PART", {{"sif_pp", Value("P2")}}, /*deleted=*/true);
    const struct {
        int zap;
        const char* partner;
        bool deleted;
    } items[] = {{2, "P1", false}, {1, "P1", false}, {3, "P2", false}, {4, "P9", false}, {5, "P1", true},
                 {6, "P0", false}};
    for (const auto& i : items)
        inst.add("GK", "PROMSA", {{"zap_st", Value::integer(i.zap)}, {"sif_pp", Value(i.partner)}}, i.deleted);

    // Ordered by partner and then by item, so 6 comes first and 1 precedes 2. Items 3 and 4 go
    // because their partners are deleted or missing, item 5 because it is deleted itself.
    EXPECT_EQ(column("SELECT zap_st, trim(sif_pp), trim(naz_pp), trim(nas_pp), posta_pp, trim(kraj_pp) FROM SAKART"),
              (QStringList{"6|P0|KUPEC NIC||0|", "1|P1|KUPEC ENA|GLAVNA 1|1000|LJUBLJANA",
                           "2|P1|KUPEC ENA|GLAVNA 1|1000|LJUBLJANA"}));
}

TEST_F(LedgerViewsTest, ViewsExposeTheFieldsByNameWithoutTheDeletionMark)
{
    // Taken from the table definitions, so a field added to a table must appear in its line views
    // too, in the same place.
    const QStringList lineFields = fieldNames(promgkTable());
    const QStringList itemFields = fieldNames(tableOf(Database::Gk, "PROMSA"));
    EXPECT_EQ(columnsOf("GKDNEV"), QStringList{"_recno"} + lineFields);
    EXPECT_EQ(columnsOf("NALOG"), QStringList{"_recno"} + lineFields);
    EXPECT_EQ(columnsOf("GKKART"), QStringList{"_recno"} + lineFields + QStringList{"naz_kon"});
    EXPECT_EQ(columnsOf("SAKART"),
              (QStringList{"_recno"} + itemFields + QStringList{"naz_pp", "nas_pp", "posta_pp", "kraj_pp"}));
    EXPECT_EQ(columnsOf("GKBRUTO"), (QStringList{"sif_sikon", "naz_sikon", "sif_kon", "naz_kon", "bu", "bs", "debet",
                                                 "kredit", "sif_ob", "sif_sm"}));
    EXPECT_EQ(columnsOf("GKBS"), (QStringList{"bs", "naz_bs", "sum_debet", "sum_kredit"}));
}

// Looks at the query plan rather than the rows: a lost index would leave the results right but
// make every posting line walk a whole code list.
TEST_F(LedgerViewsTest, JoinsSearchTheCodeListsByTheirKeys)
{
    const struct {
        const char* view;
        QStringList searches; // the code-list indexes each line is looked up in
    } cases[] = {
        {"GKKART", {"KOPL$sif_kon"}},
        {"SAKART", {"PART$sif_pp"}},
        {"GKBRUTO", {"KOPL$sif_kon", "SIKOPL$sif_sikon"}},
        {"GKBS", {"KOPL$sif_kon", "SIKOPL$sif_sikon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const QueryPlan plan = inst.connection().queryPlan(QStringLiteral("SELECT * FROM %1").arg(c.view));
        // The server plans the few rows of a test by walking a code list in key order and
        // searching the lines for each code; either way the code list goes through its key.
        for (const QString& index : c.searches)
            EXPECT_TRUE(gk::test::onServer() ? plan.reads(index) : plan.searches(index))
                << index.toStdString() << " in " << plan.text.toStdString();
        for (const char* codeList : {"k", "s", "t"})
            EXPECT_FALSE(plan.scans(QLatin1String(codeList))) << plan.text.toStdString();
    }
}

TEST_F(LedgerViewsTest, MakingTheViewsAgainReplacesThem)
{
    createLedgerViews(inst.connection());
    line(9, "N9", "1000", 1, 0);
    // Seven undeleted lines from the fixture and the new one make 8, so the remade view reads the
    // table as it is now.
    EXPECT_EQ(column("SELECT count(*) FROM GKDNEV"), QStringList{"8"});
}
