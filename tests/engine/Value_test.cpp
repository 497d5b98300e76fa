/*
 * Checks how values are fitted to a field and how field definitions map to SQL column types and
 * back. Text is measured in characters, numbers and dates are converted or refused, and a
 * definition outside the limits throws. The last test covers a Value that is filled again and
 * again: overwriting it must not reach copies taken earlier.
 */
#include "engine/Error.h"
#include "engine/Value.h"
#include "QtPrint.h"

#include <gtest/gtest.h>

using namespace gk::engine;

TEST(Value, TextIsPaddedAndCutByCharacters)
{
    struct Case {
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {"AB", 5, "AB   "},
        {"ABCDEFG", 3, "ABC"},
        {"ČŠŽčšž", 4, "ČŠŽč"}, // Slovenian letters count as one character each
        {"ž", 3, "ž  "},
        {"", 2, "  "},
        {"😀x", 1, "😀"}, // a surrogate pair is one character and is never split
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitText(QString::fromUtf8(c.in), c.width), QString::fromUtf8(c.out)) << c.in;
}

TEST(Value, NormalizeFollowsTheFieldType)
{
    // The third decimal is rounded, not cut: 12.345 becomes 12.35, held as 1235 with scale 2.
    EXPECT_EQ(normalize(FieldDef::N("a", 19, 2), Value("12.345")).toDecimal(), Decimal(1235, 2));
    // Width 5 with 2 decimals leaves three digits before the point, and the point itself takes no
    // place: 999.99 fits, 1000 does not.
    EXPECT_EQ(normalize(FieldDef::N("a", 5, 2), Value("999.99")).toDecimal(), Decimal(99999, 2));
    EXPECT_THROW(normalize(FieldDef::N("a", 5, 2), Value("1000")), EngineError);
    EXPECT_THROW(normalize(FieldDef::N("a", 5, 2), Value("abc")), EngineError);
    // Empty text is accepted and gives a null QDate, while a date followed by a stray character is
    // refused.
    EXPECT_EQ(normalize(FieldDef::D("d"), Value("")).toDate(), QDate());
    EXPECT_EQ(normalize(FieldDef::D("d"), Value("2026-12-21")).toDate(), QDate(2026, 12, 21));
    EXPECT_THROW(normalize(FieldDef::D("d"), Value("21.12.2026x")), EngineError);
    EXPECT_TRUE(normalize(FieldDef::L("l"), Value(true)).toBool());
    EXPECT_EQ(normalize(FieldDef::M("m"), Value("  keep  ")).toText(), QStringLiteral("  keep  "));
}

TEST(Value, DeclaredTypesRoundTrip)
{
    const FieldDef fields[] = {FieldDef::C("c", 10), FieldDef::N("n", 19, 2), FieldDef::N("i", 8),
                               FieldDef::D("d"), FieldDef::L("l"), FieldDef::M("m")};
    for (const FieldDef& f : fields) {
        FieldDef back;
        ASSERT_TRUE(FieldDef::fromSqlType(f.name, f.sqlType(), &back)) << f.sqlType().toStdString();
        EXPECT_EQ(back, f);
    }
    FieldDef ignored;
    // INTEGER is not taken for a field type; the answer is false, not an exception.
    EXPECT_FALSE(FieldDef::fromSqlType("x", "INTEGER", &ignored));
}

TEST(Value, DefinitionsTheStorageCannotHoldAreRefused)
{
    // The name _recno is refused because the tables use it for their own record number. A width of
    // 19 digits passes below while 20 does not, and 5 decimals in a width of 5 leave no digit
    // before the point.
    const FieldDef bad[] = {FieldDef::C("c", 0), FieldDef::N("n", 20, 2), FieldDef::N("n", 5, 5),
                            FieldDef::N("n", 12, 10), FieldDef::C("_recno", 4), FieldDef::C("", 4)};
    for (const FieldDef& f : bad)
        EXPECT_THROW(f.validate(), EngineError) << f.notation().toStdString();
    EXPECT_NO_THROW(FieldDef::N("debet", 19, 2).validate());
}

// A reader fills one row after another into the same values: the text a value held goes on
// unchanged in every copy taken of it, whether the next text is written into its room or not.
TEST(Value, TextWrittenIntoAValueLeavesItsCopiesAsTheyWere)
{
    struct Case {
        const char* first;
        const char* next;
    } cases[] = {
        {"1000      ", "2200      "}, // the same length, into the same room
        {"KRATKO", "PRECEJ DALJŠE BESEDILO"}, // longer, and not ASCII
        {"Čšž", "abc"},
        {"abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string_view next(c.next);
        Value v;
        v.setUtf8(c.first);
        EXPECT_EQ(v, Value(QString::fromUtf8(c.first)));
        // Taken before the second write, so text overwritten in shared room would show up here.
        const Value copy = v;
        v.setUtf8(next);
        EXPECT_EQ(v, Value(QString::fromUtf8(c.next)));
        EXPECT_EQ(copy, Value(QString::fromUtf8(c.first)));

        Value own;
        // The same check for a value filled by setOwned and overwritten by setText.
        own.setOwned(copy);
        const Value kept = own;
        own.setText(QString::fromUtf8(c.next));
        EXPECT_EQ(own, Value(QString::fromUtf8(c.next)));
        EXPECT_EQ(kept, Value(QString::fromUtf8(c.first)));
    }
    Value number;
    number.setOwned(Value(Decimal(123, 2)));
    EXPECT_EQ(number, Value(Decimal(123, 2)));
    // A value that held a number must take text as well, with nothing of the number left.
    number.setUtf8("x");
    EXPECT_EQ(number, Value(QStringLiteral("x")));
}
