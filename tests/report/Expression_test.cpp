/*
 * Feeds report expressions as text through tokenizing, parsing, binding and evaluation, and checks
 * either the formatted result or the fault raised. Most tests share one made-up row: Fields gives
 * the columns to the binder, Row gives their values to the scope. Faults are checked at two
 * moments: some expressions must be refused while being bound, before there is a row, and others
 * must bind and fail only on their values. In both cases the line given at the start must come
 * back with the message.
 */
#include "ReportFixture.h"

#include "report/Expression.h"
#include "report/Format.h"
#include "report/Lexer.h"
#include "report/ReportError.h"

#include <gtest/gtest.h>

using namespace gk;
using engine::Decimal;
using engine::FieldDef;
using engine::Value;

namespace {

// Parallel to Row by position: the third field, debet, is read from the third value. A field added
// here needs its value at the same place there.
const QList<FieldDef> Fields{FieldDef::C("sif_kon", 10), FieldDef::C("naz", 20),   FieldDef::N("debet", 19, 2),
                             FieldDef::N("kredit", 19, 2), FieldDef::D("datum"),   FieldDef::D("prazen"),
                             FieldDef::L("zaprta"),        FieldDef::N("posta", 4)};

// Texts are padded to their field's width, as in sif_kon with its ten characters, so the
// expressions have to cope with trailing blanks. A Decimal is given as digits and number of
// decimals: 10010 with 2 is 100.10.
const QList<Value> Row{QString("1000      "), QString("abc                 "), Value(Decimal(10010, 2)),
                       Value(Decimal(0, 2)),   Value(QDate(2024, 3, 5)),       Value::emptyDate(),
                       Value(true),            Value(Decimal(1000, 0))};

report::BoundExpr bind(const QString& text, int line = 1, bool sums = false)
{
    // The name table only points at the variables, so they are built once and live as long as the
    // program.
    static report::Variables vars = [] {
        report::Variables v;
        v.set("naz_po", QString("VZOREC"));
        return v;
    }();
    // The line goes to the tokenizer and to the stream alike, so that a fault found at either step
    // can name it.
    report::TokenStream ts(report::tokenize(text, line), line);
    const report::Expr e = report::parseExpression(ts);
    report::NameTable names;
    names.fields = Fields;
    names.variables = &vars;
    names.sumsAllowed = sums;
    return report::BoundExpr::bind(e, names);
}

// Evaluates against Row and formats by the expression's own type, with no cell format given.
QString shown(const QString& text)
{
    const report::BoundExpr b = bind(text);
    // A second set with the same variable as the one in bind, since the scope takes values only. A
    // variable added for a new case must be set in both places.
    report::Variables vars;
    vars.set("naz_po", QString("VZOREC"));
    report::Scope scope;
    scope.row = &Row;
    scope.variables = &vars.values;
    return report::formatValue(b.evaluate(scope), b.type(), {});
}

struct Shown {
    const char* expr;
    const char* text;
};

// Found by GoogleTest through the argument's namespace, so a failing case is named by its
// expression and not by the bytes of the struct.
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << s.expr;
}

class Evaluates : public ::testing::TestWithParam<Shown> {};

TEST_P(Evaluates, toTheExpectedText)
{
    EXPECT_EQ(shown(QString::fromUtf8(GetParam().expr)), QString::fromUtf8(GetParam().text));
}

// The cases fix rules as well as results. Halves round away from zero (2.345 to 2,35 and -2.345 to
// -2,35), substr counts from 1, and 10 / 3 stops at six decimals. A padded field equals its
// unpadded literal. iif must not evaluate the branch it does not take: kredit is 0, so debet /
// kredit would fail. Adding days crosses months: 5 March plus 30 is 4 April.
INSTANTIATE_TEST_SUITE_P(
    Expression, Evaluates,
    ::testing::Values(Shown{"0.1 + 0.2", "0,3"}, Shown{"1234.56 * 3", "3703,68"}, Shown{"10 / 3", "3,333333"},
                      Shown{"2.5 * 2.5 * 2.5", "15,625"}, Shown{"debet - kredit - 0.20", "99,90"},
                      Shown{"-debet", "-100,10"}, Shown{"amount(debet * 1000)", "100.100,00"},
                      Shown{"amount(-1234567.891)", "-1.234.567,89"}, Shown{"str(1234.5, 2)", "1234,50"},
                      Shown{"str(posta)", "1000"}, Shown{"round(2.345, 2)", "2,35"}, Shown{"round(-2.345, 2)", "-2,35"},
                      Shown{"abs(-3)", "3"}, Shown{"trim(naz) + '/' + upper('čšž')", "abc/ČŠŽ"},
                      Shown{"left(sif_kon, 2) + right('abcdef', 2)", "10ef"}, Shown{"substr('abcdef', 2, 3)", "bcd"},
                      Shown{"substr('abcdef', 4)", "def"}, Shown{"len(trim(sif_kon))", "4"},
                      Shown{"sif_kon = '1000'", "Da"}, Shown{"sif_kon < '2'", "Da"},
                      Shown{"not (debet > kredit) or false", "Ne"}, Shown{"zaprta and debet <> 0", "Da"},
                      Shown{"iif(kredit = 0, 0, debet / kredit)", "0"}, Shown{"iif(zaprta, 'zaprta', 'odprta')", "zaprta"},
                      Shown{"dtoc(datum)", "05.03.2024"}, Shown{"dtoc(datum, 'yyyy-MM-dd')", "2024-03-05"},
                      Shown{"dtoc(datum + 30)", "04.04.2024"}, Shown{"datum - (datum - 10)", "10"},
                      Shown{"year(datum) * 100 + month(datum)", "202403"}, Shown{"empty(prazen)", "Da"},
                      Shown{"empty(naz)", "Ne"}, Shown{"dtoc(prazen)", ""}, Shown{"naz_po + ' d.o.o.'", "VZOREC d.o.o."},
                      Shown{"\"it's\" + 'a \"quote\"'", "it'sa \"quote\""}));

struct Refused {
    const char* expr;
    const char* message;
};

void PrintTo(const Refused& r, std::ostream* os)
{
    *os << r.expr;
}

class RefusedAtBind : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedAtBind, withTheLineAndAClearMessage)
{
    try {
        bind(QString::fromUtf8(GetParam().expr), 7);
        ADD_FAILURE() << "accepted " << GetParam().expr;
    } catch (const report::IssueError& e) {
        EXPECT_EQ(e.issue().line, 7);
        EXPECT_TRUE(e.issue().message.contains(QString::fromUtf8(GetParam().message))) << e.issue().message.toStdString();
    }
}

// Each message is a fragment that must occur in the fault's text. sum(debet) is refused here
// because bind leaves sums disallowed by default.
INSTANTIATE_TEST_SUITE_P(
    Expression, RefusedAtBind,
    ::testing::Values(Refused{"naz + 1", "»+« ni mogoč med vrstama besedilo in število"},
                      Refused{"datum * 2", "»*« ni mogoč med vrstama datum in število"},
                      Refused{"zaprta < true", "»<« ni mogoč"}, Refused{"not naz", "Vrednost za »not« mora biti logična vrednost"}, Refused{"neznano + 1", "neznano ime »neznano«"},
                      Refused{"foo(1)", "neznana funkcija »foo«"},
                      Refused{"left('a')", "napačno število argumentov funkcije left"},
                      Refused{"left(1, 2)", "1. argument funkcije left mora biti besedilo, ne število"},
                      Refused{"iif(1, 'a', 'b')", "Pogoj funkcije iif mora biti logična vrednost, ne število"},
                      Refused{"iif(true, 'a', 1)", "iif ima različni vrsti vrednosti"},
                      Refused{"sum(debet)", "sum() tu ni dovoljen"}, Refused{"(1 + 2", "manjka »)«"},
                      Refused{"'abc", "ni zaključeno"}, Refused{"1 +", "izraz ni končan"},
                      Refused{"debet debet", "nepričakovano »debet«"}, Refused{"naz ; 1", "znak »;« tu ni dovoljen"}));

TEST(Expression, sumNamesOnlySummedColumns)
{
    report::NameTable names;
    names.fields = Fields;
    names.sumsAllowed = true;
    // The order is the reverse of that in Fields, which tells a lookup among the summed columns
    // from one among the fields. debet is second here, so its sum is the second total, 12.50.
    names.summedColumns = {"kredit", "debet"};
    const auto bindSum = [&](const char* text) {
        report::TokenStream ts(report::tokenize(text, 3), 3);
        return report::BoundExpr::bind(report::parseExpression(ts), names);
    };
    report::Totals totals;
    totals.sums = {Decimal(5, 0), Decimal(1250, 2)};
    // No row is set: sum reads the totals alone.
    report::Scope scope;
    scope.totals = &totals;
    EXPECT_EQ(bindSum("sum(debet)").evaluate(scope), Value(Decimal(1250, 2)));
    try {
        bindSum("sum(naz)");
        ADD_FAILURE() << "sum of an unsummed column accepted";
    } catch (const report::IssueError& e) {
        EXPECT_EQ(e.issue(), (report::LayoutIssue{3, "»naz« ni seštet stolpec"}));
    }
}

struct Failing {
    const char* expr;
    const char* message;
};

void PrintTo(const Failing& f, std::ostream* os)
{
    *os << f.expr;
}

class FailsWhenEvaluated : public ::testing::TestWithParam<Failing> {};

TEST_P(FailsWhenEvaluated, withTheLine)
{
    // Bound outside the try, so an expression refused this early fails the test instead of passing
    // for an evaluation fault.
    const report::BoundExpr b = bind(QString::fromUtf8(GetParam().expr), 4);
    report::Scope scope;
    scope.row = &Row;
    try {
        b.evaluate(scope);
        ADD_FAILURE() << "evaluated " << GetParam().expr;
    } catch (const report::IssueError& e) {
        EXPECT_EQ(e.issue().line, 4);
        EXPECT_TRUE(e.issue().message.contains(QString::fromUtf8(GetParam().message))) << e.issue().message.toStdString();
    }
}

// kredit is 0.00 in Row, hence the division by zero. The large literal is 2^63 - 1 hundredths, the
// most a signed 64-bit integer can count, so both adding 1 and multiplying by 100 go beyond that.
INSTANTIATE_TEST_SUITE_P(Expression, FailsWhenEvaluated,
                         ::testing::Values(Failing{"debet / kredit", "deljenje z nič"},
                                           Failing{"92233720368547758.07 * 100", "prevelika"},
                                           Failing{"92233720368547758.07 + 1", "prevelika"}));

} // namespace
