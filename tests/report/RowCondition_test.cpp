/*
 * Runs the conditions RowCondition builds from bounds and picked codes against real tables and
 * compares the rows that come back. Two small ledgers, one of account codes and one of journal
 * lines, hold rows chosen so that bounds of different length, scale and kind cut between them.
 * Each has a select() that puts the condition behind WHERE, binds its parameters by position and
 * returns the keys in order. The parameterised tests cover text, amounts and dates; the single
 * ones cover joined fields, the empty condition, index use and picked codes.
 */
#include "ReportFixture.h"

#include "report/RowCondition.h"
#include "schema/Tables.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace gk;
using engine::Decimal;
using engine::Value;
using report::RowCondition;

namespace {

// Listed in the order ORDER BY sif_kon returns them, because select()'s result is compared with
// this list as it stands. Codes beginning with 1 come in several lengths, so a short bound meets
// both exact and longer codes.
const QStringList Codes{"0999", "1", "10", "1000", "1099", "11", "12", "1299", "12ZZ", "13",
                        "2",    "20", "2999", "3",   "A'B", "OR 1=1"};

struct Accounts : test::Ledger {
    Accounts()
    {
        QList<QList<std::pair<const char*, Value>>> rows;
        for (const QString& code : Codes)
            rows << QList<std::pair<const char*, Value>>{{"sif_kon", code}, {"naz_kon", "KONTO " + code}};
        add("SIFRANTI", "KOPL", rows);
    }
    engine::FieldDef code() const { return schema::tableOf(schema::Database::Sifranti, "KOPL").field("sif_kon"); }
    QStringList select(const engine::Condition& c)
    {
        QString sql = "SELECT sif_kon FROM " + connection().qualified("SIFRANTI", "KOPL");
        if (!c.isEmpty())
            sql += " WHERE " + c.sql;
        engine::Statement st = connection().prepare(sql + " ORDER BY sif_kon");
        // SQLite numbers parameters from 1, the list from 0. The order of c.params must be that of
        // the question marks in c.sql.
        for (int i = 0; i < c.params.size(); ++i)
            st.bindAny(i + 1, c.params[i]);
        QStringList out;
        while (st.step())
            out << st.columnText(0).trimmed();
        return out;
    }
};

struct TextCase {
    const char* name;
    QString lower;
    QString upper;
    QStringList expected;
};

// GoogleTest finds this overload by argument type and shows the case's name in a failure instead
// of the raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextBounds : public ::testing::TestWithParam<TextCase> {};

// A bound is compared with as many leading characters of the code as it has itself. Upper bound 12
// therefore admits 1299, whose first two characters are 12, and drops 13; lower bound 12 drops
// 1099, which begins with 10.
TEST_P(TextBounds, selectTheCodesWhosePrefixOfTheBoundsLengthLiesBetween)
{
    const TextCase& c = GetParam();
    Accounts db;
    const engine::Condition cond = RowCondition().range(db.code(), c.lower, c.upper).condition();
    EXPECT_EQ(db.select(cond), c.expected);

    // The same rows as comparing substr(field, 1, len(bound)) with each bound.
    QStringList terms;
    QList<Value> params;
    for (const auto& [bound, op] : {std::pair{c.lower, ">="}, std::pair{c.upper, "<="}}) {
        // Only trailing blanks go. A bound of blanks alone becomes empty and adds no term, so
        // blank_bounds expects all codes.
        const QString b = QString(bound).remove(QRegularExpression(" +$"));
        if (b.isEmpty())
            continue;
        terms << QString("substr(sif_kon, 1, %1) %2 ?").arg(b.size()).arg(op);
        params << b;
    }
    EXPECT_EQ(db.select(cond), db.select({terms.join(" AND "), params}));

    // What was typed travels as parameters only.
    EXPECT_EQ(cond.sql.count('?'), cond.params.size());
    // Strict for short bounds: with "1" typed, the SQL may not hold the digit 1 anywhere, not even
    // as a length.
    for (const QString& typed : {c.lower.trimmed(), c.upper.trimmed()}) {
        if (!typed.isEmpty()) {
            EXPECT_FALSE(cond.sql.contains(typed)) << cond.sql.toStdString();
        }
    }
    // The table must still exist with all its rows, also after the bound that spells DROP TABLE.
    EXPECT_EQ(db.column("SELECT count(*) FROM " + db.connection().qualified("SIFRANTI", "KOPL")), QStringList{QString::number(Codes.size())});
}

// The two SQL texts expect no rows by plain comparison: an apostrophe sorts before digits and
// letters, so no code lies below it, and x sorts after all the codes. Run as SQL, OR 1=1 would
// have let every row through.
INSTANTIATE_TEST_SUITE_P(
    RowCondition, TextBounds,
    ::testing::Values(
        TextCase{"no_bound", "", "", Codes},
        TextCase{"blank_bounds", "   ", "  ", Codes},
        TextCase{"lower_shorter_than_field", "12", "",
                 {"12", "1299", "12ZZ", "13", "2", "20", "2999", "3", "A'B", "OR 1=1"}},
        TextCase{"upper_admits_every_code_beginning_with_it", "", "12",
                 {"0999", "1", "10", "1000", "1099", "11", "12", "1299", "12ZZ"}},
        TextCase{"one_character_upper", "", "1", {"0999", "1", "10", "1000", "1099", "11", "12", "1299", "12ZZ", "13"}},
        TextCase{"both_bounds", "10", "11", {"10", "1000", "1099", "11"}},
        TextCase{"trailing_blanks_are_not_part_of_a_bound", "2   ", "2   ", {"2", "20", "2999"}},
        TextCase{"quote_stays_data", "A'B", "A'B", {"A'B"}},
        TextCase{"sql_in_upper_bound_stays_data", "", "' OR 1=1 --", {}},
        TextCase{"sql_in_lower_bound_stays_data", "x'); DROP TABLE KOPL; --", "", {}},
        TextCase{"keywords_as_a_code", "OR 1=1", "OR 1=1", {"OR 1=1"}}),
    [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

struct NumberCase {
    const char* name;
    Value lower;
    Value upper;
    QStringList expected; // zap_st of the lines
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class NumberAndDateBounds : public ::testing::TestWithParam<NumberCase> {};

struct Lines : test::Ledger {
    Lines()
    {
        line(1, "1000", 0, 0);
        line(2, "1000", 5000, 0);
        line(3, "1000", 10000, 0);
        line(4, "1000", 10050, 0);
        line(5, "1000", 25000, 0);
    }
    QStringList select(const engine::Condition& c)
    {
        QString sql = "SELECT zap_st FROM " + connection().qualified("GK", "PROMGK");
        if (!c.isEmpty())
            sql += " WHERE " + c.sql;
        engine::Statement st = connection().prepare(sql + " ORDER BY zap_st");
        for (int i = 0; i < c.params.size(); ++i)
            st.bindAny(i + 1, c.params[i]);
        QStringList out;
        while (st.step())
            out << st.columnText(0);
        return out;
    }
};

TEST_P(NumberAndDateBounds, compareAtTheFieldsScale)
{
    const NumberCase& c = GetParam();
    Lines db;
    const engine::TableDef def = schema::promgkTable();
    // One date bound is enough to choose the date column, since the other side may be left open.
    const engine::FieldDef field = c.lower.isDate() || c.upper.isDate() ? def.field("datum_nal") : def.field("debet");
    EXPECT_EQ(db.select(RowCondition().range(field, c.lower, c.upper).condition()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    RowCondition, NumberAndDateBounds,
    ::testing::Values(
        NumberCase{"zero_sets_no_bound", Value(Decimal(0, 2)), Value(Decimal(0, 0)), {"1", "2", "3", "4", "5"}},
        NumberCase{"integer_lower_on_amounts", Value(Decimal(100, 0)), Value(), {"3", "4", "5"}},
        NumberCase{"upper_at_another_scale", Value(), Value(Decimal(1005, 1)), {"1", "2", "3", "4"}},
        NumberCase{"both_amounts", Value(Decimal(5000, 2)), Value(Decimal(10000, 2)), {"2", "3"}},
        NumberCase{"empty_dates_set_no_bound", Value::emptyDate(), Value::emptyDate(), {"1", "2", "3", "4", "5"}},
        NumberCase{"date_lower", Value(QDate(2024, 3, 4)), Value::emptyDate(), {"3", "4", "5"}},
        NumberCase{"date_range", Value(QDate(2024, 3, 3)), Value(QDate(2024, 3, 5)), {"2", "3", "4"}}),
    [](const ::testing::TestParamInfo<NumberCase>& p) { return std::string(p.param.name); });

TEST(RowCondition, boundsOfSeveralFieldsAreJoinedByAnd)
{
    Lines db;
    db.line(6, "2000", 10000, 0);
    const engine::TableDef def = schema::promgkTable();
    const engine::Condition c = RowCondition()
                                    .range(def.field("sif_kon"), "2", "")
                                    .range(def.field("debet"), Value(Decimal(100, 0)), Value())
                                    .condition();
    EXPECT_EQ(db.select(c), QStringList{"6"});
}

TEST(RowCondition, noBoundGivesAnEmptyCondition)
{
    const engine::TableDef def = schema::promgkTable();
    const engine::Condition c = RowCondition()
                                    .range(def.field("sif_kon"), " ", "")
                                    .range(def.field("debet"), Value(Decimal(0, 2)), Value())
                                    .range(def.field("datum_nal"), Value::emptyDate(), Value::emptyDate())
                                    .condition();
    EXPECT_TRUE(c.isEmpty());
    // A parameter left over would have no question mark to be bound to.
    EXPECT_TRUE(c.params.isEmpty());
}

// A condition written with substr() on the column would return the same rows but could not search
// a plain index on it, so the plan is checked apart from the result.
TEST(RowCondition, textBoundsSearchTheFieldsIndex)
{
    Accounts db;
    const engine::Condition c = RowCondition().range(db.code(), "10", "12").condition();
    const engine::QueryPlan plan = db.connection().queryPlan(
        "SELECT sif_kon FROM " + db.connection().qualified("SIFRANTI", "KOPL") + " WHERE " + c.sql, c.params);
    EXPECT_TRUE(plan.searches(engine::indexName("KOPL", "sif_kon"))) << plan.text.toStdString();
}

TEST(RowCondition, oneOfMatchesPickedCodesAsStored)
{
    Accounts db;
    // A picked code matches whole, unlike a bound: 12 does not bring 1299 or 12ZZ. A code the
    // table lacks simply adds no row.
    const engine::Condition c = RowCondition().oneOf(db.code(), {"12", "A'B", "NI TAKEGA"}).condition();
    EXPECT_EQ(db.select(c), (QStringList{"12", "A'B"}));
    EXPECT_FALSE(c.sql.contains("A'B"));
}

} // namespace
