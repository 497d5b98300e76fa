#pragma once

#include "engine/Decimal.h"
#include "engine/Field.h"
#include "engine/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace gk::report {

class TokenStream;

// The four kinds of value an expression yields. A report knows every expression's kind before
// the first row is read, so a layout that adds text to a date is refused, not half printed.
enum class ValueType { Text, Number, Date, Bool };
QString typeName(ValueType type);
ValueType typeOf(const engine::FieldDef& field);

// An expression as written: literals, names, operators and function calls.
struct ExprNode {
    enum Kind { Literal, Name, Unary, Binary, Call };
    Kind kind = Literal;
    int line = 0;
    engine::Value value; // Literal
    QString name;        // Name; the function of a Call; the operator of Unary and Binary
    QList<std::shared_ptr<const ExprNode>> args;
};
using Expr = std::shared_ptr<const ExprNode>;

// Reads one expression from the stream, up to the end of the line or a `|`.
// Throws IssueError on a syntax fault.
Expr parseExpression(TokenStream& tokens);

// A name an expression may use besides the row's fields.
struct Variables {
    QStringList names;
    QList<engine::Value> values; // text, number, date or flag; the kind fixes the variable's type

    void set(const QString& name, const engine::Value& value);
    int indexOf(const QString& name) const;
};

// Running sums of a report's summed columns, and the number of rows they cover.
struct Totals {
    QList<engine::Decimal> sums;
    std::int64_t count = 0;

    void add(const QList<engine::Decimal>& values);
    void clear();
};

// What a bound expression reads when it is evaluated.
struct Scope {
    const QList<engine::Value>* row = nullptr;
    const QList<engine::Value>* variables = nullptr;
    const Totals* totals = nullptr;
    int page = 0;
    int pages = 0; // the report's page count; 0 while it is not known
    int groupPage = 0; // the page's number within the group that began on a new page
    QDate today;
};

// The names an expression may use where it stands in the layout.
struct NameTable {
    QList<engine::FieldDef> fields;
    const Variables* variables = nullptr;
    QStringList summedColumns; // what sum(name) may name; empty where sums make no sense
    bool sumsAllowed = false;
};

struct BoundNode;

// An expression bound to a row's fields and the report's variables, with its kind checked.
class BoundExpr {
public:
    BoundExpr() = default;
    // Throws IssueError naming the line for an unknown name, a wrong kind or arity.
    static BoundExpr bind(const Expr& expr, const NameTable& names);

    bool isValid() const { return m_root != nullptr; }
    ValueType type() const;
    int line() const;
    // Throws IssueError on division by zero or a number too large.
    engine::Value evaluate(const Scope& scope) const;
    // The row's field the expression gives as it is, or -1 when it computes anything: a
    // reader may then take the row's value without evaluating.
    int fieldSlot() const;

private:
    std::shared_ptr<const BoundNode> m_root;
};

// Value helpers shared by the evaluator and the formatter: a missing value (SQL NULL) reads
// as the blank of its kind.
engine::Decimal asNumber(const engine::Value& v);
QString asText(const engine::Value& v);
QDate asDate(const engine::Value& v);
bool asBool(const engine::Value& v);

// Exact products and quotients of numbers; a quotient keeps at least six decimals.
engine::Decimal multiply(const engine::Decimal& a, const engine::Decimal& b);
engine::Decimal divide(const engine::Decimal& a, const engine::Decimal& b); // b must not be zero

} // namespace gk::report
