/*
 * Checks the price lists from the query up to the printed text. A small set of articles is stored
 * first, then read through the price list query under different bounds to compare the selected
 * names and their order. Further tests look at the query plan, compare one whole printout with a
 * golden text, and bind the shipped layouts to the fields of their sources.
 */
#include "ReportFixture.h"

#include "report/ArticleReports.h"
#include "report/Catalog.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/TextDump.h"

#include <gtest/gtest.h>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace {

// Articles in four groups; "123" begins with "12" and group "20" with "2".
struct Articles : test::Ledger {
    // The rows go in neither by code, group nor name, so a correct order in a result has to come
    // from the query. Prices are in cents and mpcena_ar is twice pcena_ar: 120 gives 1.20 and
    // 2.40.
    Articles()
    {
        QList<QList<std::pair<const char*, Value>>> rows;
        const struct {
            const char* code;
            const char* name;
            const char* group;
            std::int64_t cents;
        } articles[] = {{"12", "DRAŽE", "2", 120},  {"123", "ČAJ", "2", 990},    {"13", "CIMET", "1", 450},
                        {"2", "ZOBOTREBCI", "20", 99}, {"3", "KLADIVO", "3", 1500}, {"11", "SOL", "1", 60}};
        for (const auto& a : articles)
            rows << QList<std::pair<const char*, Value>>{{"sif_ar", a.code},
                                                         {"naz_ar", QString::fromUtf8(a.name)},
                                                         {"sif_gr", a.group},
                                                         {"em_ar", "KOS"},
                                                         {"sif_da", "A"},
                                                         {"pcena_ar", Decimal(a.cents, 2)},
                                                         {"mpcena_ar", Decimal(a.cents * 2, 2)}};
        add("SIFRANTI", "ARTI", rows);
    }
    QStringList names(const report::PriceListBounds& bounds)
    {
        report::QuerySource source(connection(), report::priceListQuery(), report::priceListCondition(bounds));
        // The column is found by its name, so the tests do not depend on where the query puts it.
        const int name = [&] {
            for (int i = 0; i < source.fields().size(); ++i)
                if (source.fields()[i].name == "naz_ar")
                    return i;
            return -1;
        }();
        QStringList out;
        while (source.next())
            out << source.row()[name].toText().trimmed();
        return out;
    }
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct BoundsCase {
    const char* name;
    report::PriceListBounds bounds;
    QStringList expected;
};

// GoogleTest finds this by argument type and prints the case name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const BoundsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PriceListBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(PriceListBounds, selectGroupByGroupInNameOrder)
{
    Articles db;
    EXPECT_EQ(db.names(GetParam().bounds), GetParam().expected);
}

// The four bounds are lower article, upper article, lower group and upper group; an empty one does
// not limit. Upper group "2" is compared over one character, so group "20" passes too, while lower
// group "20" shuts out group "2". Articles "123" to "2" take in 123, 13 and 2 but not 12, which
// sorts before 123. Within group 2, ČAJ comes before DRAŽE, which an order by character codes
// would turn round.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceListBounds,
    testing::Values(
        BoundsCase{"none", {}, {"CIMET", "SOL", "ČAJ", "DRAŽE", "ZOBOTREBCI", "KLADIVO"}},
        // Group codes compare over the trimmed bound's length, as every report bound does.
        BoundsCase{"only_the_upper_group", {"", "", "", "2"}, {"CIMET", "SOL", "ČAJ", "DRAŽE", "ZOBOTREBCI"}},
        BoundsCase{"only_the_upper_group_first", {"", "", "", "1 "}, {"CIMET", "SOL"}},
        BoundsCase{"only_the_lower_group", {"", "", "20", ""}, {"ZOBOTREBCI", "KLADIVO"}},
        BoundsCase{"one_group", {"", "", "3", "3"}, {"KLADIVO"}},
        // Article codes are whole codes: "12" is not the beginning of "123".
        BoundsCase{"upper_article", {"", "12", "", ""}, {"SOL", "DRAŽE"}},
        BoundsCase{"article_range", {"123", "2", "", ""}, {"CIMET", "ČAJ", "ZOBOTREBCI"}},
        BoundsCase{"both", {"12", "3", "2", "2"}, {"ČAJ", "DRAŽE", "ZOBOTREBCI"}},
        BoundsCase{"a_bound_is_a_value", {"", "' OR 1=1 --", "", ""}, {}}),
    [](const testing::TestParamInfo<BoundsCase>& p) { return std::string(p.param.name); });

TEST(PriceLists, areReadThroughTheGroupIndexWithoutSorting)
{
    Articles db;
    for (const report::PriceListBounds& bounds : {report::PriceListBounds{}, report::PriceListBounds{"", "", "1", "2"}}) {
        const engine::Condition condition = report::priceListCondition(bounds);
        report::QuerySource source(db.connection(), report::priceListQuery(), condition);
        // The source must stand on a row before its position can be taken for the loop below.
        ASSERT_TRUE(source.next());
        // An empty position reads from the start, the other one resumes after a row already read;
        // both must follow the index.
        for (const report::SourcePosition& from : {report::SourcePosition{}, source.position()}) {
            // The values of the resume key come after those of the condition, in the order the
            // statement binds them.
            const engine::QueryPlan plan = db.connection().queryPlan(source.sql(from), condition.params + from.key);
            EXPECT_TRUE(plan.reads() && !plan.sorted) << plan.text.toStdString();
        }
    }
}

TEST(PriceLists, theWholesaleListPrintsItsGoldenText)
{
    Articles db;
    report::QuerySource source(db.connection(), *report::catalogSource("cenik_ev"),
                               report::priceListCondition({"", "", "", "2"}));
    report::Variables vars = report::reportVariables({});
    vars.set("naz_po", QStringLiteral("VZOREC D.O.O."));
    const auto layout =
        report::loadLayout(report::findLayout({QStringLiteral(GK_SHIPPED_REPORTS)}, "cenik_ev"), source.fields(), vars);
    // The date is fixed, so the golden text does not change with the day the test runs.
    report::ReportRun run(layout, source, {report::Form::Detailed, QDate(2024, 4, 15)});
    run.numberPages();
    test::expectGolden("cenik_ev.txt", report::dumpReport(run));
}

TEST(PriceLists, theRetailListAndTheChosenArticlesPrintoutsBindToTheArticles)
{
    Articles db;
    // Only the binding is checked: a layout has to load against its source's fields and the report
    // variables, and no report is run.
    for (const char* name : {"cenik_e", "cenik_ev", "CENIK", "ARTI", "ARTIMINI"}) {
        const auto fields = report::QuerySource::describe(db.connection(), *report::catalogSource(name));
        EXPECT_NO_THROW(report::loadLayout(report::findLayout({QStringLiteral(GK_SHIPPED_REPORTS)}, name), fields,
                                           report::reportVariables({})))
            << name;
    }
}

} // namespace
