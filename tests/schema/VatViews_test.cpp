/*
 * Checks the views that add up the VAT books into the figures of the return. The fixture makes the
 * views once on a fresh installation; a test then stores book entries, sets the two period
 * parameters on the connection and reads one figure as text. The views look up the period when
 * they are queried, so it can be changed between two reads without making them again. Amounts are
 * whole cents throughout.
 */
#include "Installation.h"

#include "schema/Views.h"

#include <gtest/gtest.h>

using namespace gk::engine;
using namespace gk::schema;
using gk::test::Installation;
using gk::test::money;

namespace {

// inst is built before the constructor body runs, so the books exist by the time the views over
// them are made.
struct VatViewsTest : ::testing::Test {
    Installation inst;

    VatViewsTest() { createVatViews(inst.connection()); }

    // Takes Value and not QDate, so that a test can also put plain text in as a bound. Both bounds
    // belong to the period.
    void period(const Value& first, const Value& last)
    {
        setViewParameter(inst.connection(), PeriodStartParameter, first);
        setViewParameter(inst.connection(), PeriodEndParameter, last);
    }

    // A sum view must give exactly one row. For another number the result is a text such as "0
    // rows", which fails the comparison and shows what came back instead of reading past the list.
    QString figure(const char* view, const char* column)
    {
        const auto rows = inst.rows(QStringLiteral("SELECT \"%1\" FROM %2").arg(QLatin1String(column), QLatin1String(view)));
        return rows.size() == 1 ? rows[0][0] : QStringLiteral("%1 rows").arg(rows.size());
    }
};

// One book per case: the view, its book, the field that dates an entry, another date field
// that must not decide, and one amount with the figure it feeds.
struct BookCase {
    const char* view;
    const char* book;
    const char* datedBy;
    const char* otherDate;
    const char* amount;
    const char* figure;
};

const BookCase Books[] = {
    {"SUMKNJIGAIR", "KNJIGAIR", "datum_dob", "datum_dok", "promet_dru", "Q12"},
    {"SUMKNJIGAPR", "KNJIGAPR", "datum_pre", "datum_dok", "promet_ne", "Q23"},
    {"SUMKNJIGAPREU", "KNJIGAPREU", "datum_pre", "datum_dok", "promet", "Q26"},
    {"SUMKNJIGAIREU", "KNJIGAIREU", "datum_dok", "datum_dob", "promet_dr", "Q17"},
    {"SUMKNJIGAUVOZ", "KNJIGAUV", "datum_pre", "datum_dob", "promet_uvo", "Q22"},
};

} // namespace

TEST_F(VatViewsTest, EachBookCountsTheEntriesDatedInsideThePeriod)
{
    // The amounts are powers of ten, so the digits of a total tell which entries were counted.
    // January takes its first day, the 15th and its last day: 1000 + 10000 + 100000 = 111000. The
    // day before, the day after, the empty date and the deleted entry would each show as a digit
    // of their own.
    const QDate inside(2026, 1, 15);
    const struct {
        Value dated;
        std::int64_t cents;
        bool deleted;
    } entries[] = {
        {QDate(2025, 12, 31), 100, false},        {QDate(2026, 1, 1), 1000, false},
        {inside, 10000, false},                   {QDate(2026, 1, 31), 100000, false},
        {QDate(2026, 2, 1), 1000000, false},      {Value::emptyDate(), 10000000, false},
        {QDate(2026, 1, 20), 100000000, true},
    };
    for (const BookCase& b : Books) {
        SCOPED_TRACE(b.view);
        // The other date lies inside January for all entries, so a view that went by the wrong
        // field would also count those dated outside.
        int zap = 0;
        for (const auto& e : entries)
            inst.add("KPI", b.book,
                     {{"zap_st", Value::integer(++zap)}, {b.datedBy, e.dated}, {b.otherDate, inside},
                      {b.amount, money(e.cents)}},
                     e.deleted);
        period(QDate(2026, 1, 1), QDate(2026, 1, 31));
        EXPECT_EQ(figure(b.view, b.figure), QStringLiteral("111000"));
        // Read when the view runs, not when it was made.
        period(QDate(2026, 2, 1), QDate(2026, 2, 28));
        // Of the same entries, just the one of 1 February is left.
        EXPECT_EQ(figure(b.view, b.figure), QStringLiteral("1000000"));
    }
}

TEST_F(VatViewsTest, FiguresOfSeveralFieldsAddAndSubtractAsTheReturnAsks)
{
    // Q21 takes both taxes off the turnover: 12000 - 2000 - 500 = 9500. Q11 adds four turnovers,
    // 100 + 200 + 400 + 800 = 1500, and must leave out the tax of 9900. Q16 is 100 + 200 = 300;
    // the 400 in promet_dr belongs to Q17.
    const struct {
        const char* book;
        const char* datedBy;
        std::initializer_list<std::pair<const char*, Value>> amounts;
        const char* view;
        const char* figure;
        const char* cents;
    } cases[] = {
        {"KNJIGAPR", "datum_pre", {{"promet", money(12000)}, {"davek", money(2000)}, {"davek_ne", money(500)}},
         "SUMKNJIGAPR", "Q21", "9500"},
        {"KNJIGAIR", "datum_dob",
         {{"promet_dz_8", money(100)}, {"promet_dz_19", money(200)}, {"promet_nz_8", money(400)},
          {"promet_nz_19", money(800)}, {"davek_dz_8", money(9900)}},
         "SUMKNJIGAIR", "Q11", "1500"},
        {"KNJIGAIREU", "datum_dok", {{"promet_op", money(100)}, {"promet_tr", money(200)}, {"promet_dr", money(400)}},
         "SUMKNJIGAIREU", "Q16", "300"},
    };
    period(QDate(2026, 1, 1), QDate(2026, 1, 31));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figure);
        // The cursor is still open when the figure is read, so the view has to see the appended
        // entry at that point.
        Cursor book(*inst.ws, "KPI", c.book);
        book.append();
        book.setValue("zap_st", Value::integer(1));
        book.setValue(c.datedBy, QDate(2026, 1, 10));
        for (const auto& [field, value] : c.amounts)
            book.setValue(field, value);
        EXPECT_EQ(figure(c.view, c.figure), QLatin1String(c.cents));
    }
}

TEST_F(VatViewsTest, NothingCountsUntilThePeriodIsSet)
{
    inst.add("KPI", "KNJIGAIR", {{"datum_dob", Value(QDate(2026, 1, 10))}, {"promet_dru", money(500)}});
    // Without a period the figure is "0" and not an empty text, although an entry is stored.
    EXPECT_EQ(figure("SUMKNJIGAIR", "Q12"), QStringLiteral("0"));
    period(QDate(2026, 1, 1), QDate(2026, 12, 31));
    EXPECT_EQ(figure("SUMKNJIGAIR", "Q12"), QStringLiteral("500"));
}

TEST_F(VatViewsTest, AParameterWithAQuoteStaysData)
{
    inst.add("KPI", "KNJIGAIR", {{"datum_dob", Value(QDate(2026, 1, 10))}, {"promet_dru", money(500)}});
    // Pasted into the SQL of the view, this text would close the string and make the condition
    // true for the stored entry, and the figure would be 500.
    const QString hostile = QStringLiteral("' OR 1=1 OR '' = '");
    period(Value(hostile), Value(hostile));
    // As text, every stored date sorts after the quote: no entry lies between the two bounds.
    EXPECT_EQ(figure("SUMKNJIGAIR", "Q12"), QStringLiteral("0"));
    // The parameter comes back unchanged, quotes included.
    EXPECT_EQ(viewParameter(inst.connection(), PeriodStartParameter), Value(hostile));
}
