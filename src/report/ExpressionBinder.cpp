/*
 * Turns a parsed expression tree into a tree of typed nodes that can be evaluated row after row.
 * Binder works from the leaves up: operands are bound first, their kinds are checked against the
 * operator or the function table, and the resulting kind is passed upward. Names become indexes
 * into the field list, the variable list or the summed columns, so those lists must keep their
 * order between bind and evaluate. Variables and Totals hold the data such indexes point into
 * while the report runs.
 */
#include "report/BoundNode.h"
#include "report/ReportError.h"

#include <array>
#include <optional>

// Binding resolves every name to a slot once, so evaluating a row's cell is a walk over
// indexes, and checks every operator's and function's kinds before a row is read.

namespace gk::report {

using engine::FieldDef;
using engine::FieldType;

QString typeName(ValueType type)
{
    switch (type) {
    case ValueType::Text:
        return QStringLiteral("besedilo");
    case ValueType::Number:
        return QStringLiteral("število");
    case ValueType::Date:
        return QStringLiteral("datum");
    case ValueType::Bool:
        return QStringLiteral("logična vrednost");
    }
    return {};
}

ValueType typeOf(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Char:
    case FieldType::Memo:
        return ValueType::Text;
    case FieldType::Numeric:
        return ValueType::Number;
    case FieldType::Date:
        return ValueType::Date;
    case FieldType::Logical:
        return ValueType::Bool;
    }
    return ValueType::Text;
}

namespace {

// Marks an argument that takes a value of whatever kind. ValueType counts up from 0, so -1 cannot
// collide with a kind.
constexpr int Any = -1;

struct FunctionSignature {
    const char* name;
    Function id;
    int minArgs;
    int maxArgs;
    // Three slots mean that maxArgs may not exceed 3. Slots past maxArgs hold 0, which equals
    // Text, but call() stops at the number of arguments given and does not read them.
    std::array<int, 3> args;
    int result;
};

constexpr int T = static_cast<int>(ValueType::Text);
constexpr int N = static_cast<int>(ValueType::Number);
constexpr int D = static_cast<int>(ValueType::Date);
constexpr int B = static_cast<int>(ValueType::Bool);

// Names must be in lower case, as the parser lowers them and call() compares exactly. A new row
// needs the array size raised and a case in the evaluator's call(), which otherwise yields an
// empty Value. sum, count, today and iif are handled before the table is searched, so a row with
// one of those names would not be reached.
constexpr std::array<FunctionSignature, 18> Functions{{
    {"trim", Function::Trim, 1, 1, {T, 0, 0}, T},
    {"ltrim", Function::Ltrim, 1, 1, {T, 0, 0}, T},
    {"rtrim", Function::Rtrim, 1, 1, {T, 0, 0}, T},
    {"upper", Function::Upper, 1, 1, {T, 0, 0}, T},
    {"lower", Function::Lower, 1, 1, {T, 0, 0}, T},
    {"left", Function::Left, 2, 2, {T, N, 0}, T},
    {"right", Function::Right, 2, 2, {T, N, 0}, T},
    {"substr", Function::Substr, 2, 3, {T, N, N}, T},
    {"len", Function::Len, 1, 1, {T, 0, 0}, N},
    {"str", Function::Str, 1, 2, {N, N, 0}, T},
    {"amount", Function::Amount, 1, 1, {N, 0, 0}, T},
    {"dtoc", Function::Dtoc, 1, 2, {D, T, 0}, T},
    {"empty", Function::Empty, 1, 1, {Any, 0, 0}, B},
    {"round", Function::Round, 2, 2, {N, N, 0}, N},
    {"abs", Function::Abs, 1, 1, {N, 0, 0}, N},
    {"year", Function::Year, 1, 1, {D, 0, 0}, N},
    {"month", Function::Month, 1, 1, {D, 0, 0}, N},
    {"day", Function::Day, 1, 1, {D, 0, 0}, N},
}};

class Binder {
public:
    explicit Binder(const NameTable& names) : m_names(names) {}

    BoundNode bind(const ExprNode& e)
    {
        switch (e.kind) {
        case ExprNode::Literal:
            return literal(e);
        case ExprNode::Name:
            return name(e);
        case ExprNode::Unary:
            return unary(e);
        case ExprNode::Binary:
            return binary(e);
        case ExprNode::Call:
            return call(e);
        }
        throw IssueError(e.line, QStringLiteral("neznan izraz"));
    }

private:
    static BoundNode make(BoundNode::Op op, ValueType type, int line)
    {
        BoundNode n;
        n.op = op;
        n.type = type;
        n.line = line;
        return n;
    }

    static BoundNode literal(const ExprNode& e)
    {
        ValueType t = ValueType::Text;
        if (e.value.isNumber())
            t = ValueType::Number;
        else if (e.value.isBool())
            t = ValueType::Bool;
        BoundNode n = make(BoundNode::Const, t, e.line);
        n.constant = e.value;
        return n;
    }

    // The search order decides which meaning wins: row fields, then variables, then the built-in
    // page names. A field called page therefore hides the page number. The built-in names are
    // matched exactly, which works because the parser has lowered the name.
    BoundNode name(const ExprNode& e) const
    {
        for (int i = 0; i < m_names.fields.size(); ++i) {
            if (m_names.fields[i].name.compare(e.name, Qt::CaseInsensitive) == 0) {
                BoundNode n = make(BoundNode::Field, typeOf(m_names.fields[i]), e.line);
                n.slot = i;
                return n;
            }
        }
        if (m_names.variables) {
            const int v = m_names.variables->indexOf(e.name);
            if (v >= 0) {
                // The kind comes from the value held at this moment, so a variable needs a value
                // of its final kind before an expression using it is bound. One that is neither
                // number, date nor flag becomes Text.
                const engine::Value& value = m_names.variables->values[v];
                ValueType t = ValueType::Text;
                if (value.isNumber())
                    t = ValueType::Number;
                else if (value.isDate())
                    t = ValueType::Date;
                else if (value.isBool())
                    t = ValueType::Bool;
                BoundNode n = make(BoundNode::Variable, t, e.line);
                n.slot = v;
                return n;
            }
        }
        if (e.name == QLatin1String("page"))
            return make(BoundNode::Page, ValueType::Number, e.line);
        if (e.name == QLatin1String("pages"))
            return make(BoundNode::Pages, ValueType::Number, e.line);
        if (e.name == QLatin1String("grouppage"))
            return make(BoundNode::GroupPage, ValueType::Number, e.line);
        throw IssueError(e.line, QStringLiteral("neznano ime »%1«").arg(e.name));
    }

    // Reports the operand's own line, while mismatch() reports the operator's.
    static void require(const BoundNode& n, ValueType t, const QString& what)
    {
        if (n.type != t)
            throw IssueError(n.line, QStringLiteral("%1 mora biti %2, ne %3").arg(what, typeName(t), typeName(n.type)));
    }

    // An operator other than - is treated as not, which fits the two unary operators the parser
    // produces. Both keep the kind of their operand.
    BoundNode unary(const ExprNode& e)
    {
        BoundNode arg = bind(*e.args[0]);
        const bool negate = e.name == QLatin1String("-");
        require(arg, negate ? ValueType::Number : ValueType::Bool, QStringLiteral("Vrednost za »%1«").arg(e.name));
        BoundNode n = make(negate ? BoundNode::Neg : BoundNode::Not, arg.type, e.line);
        n.args.push_back(std::move(arg));
        return n;
    }

    [[noreturn]] static void mismatch(const ExprNode& e, const BoundNode& a, const BoundNode& b)
    {
        throw IssueError(e.line, QStringLiteral("»%1« ni mogoč med vrstama %2 in %3")
                                     .arg(e.name, typeName(a.type), typeName(b.type)));
    }

    // Picks the operation from the operator and the kinds of both operands. n stays empty when no
    // rule fits, and the test at the end turns that into the error. Order matters for dates: date
    // + number is a date, number + date is refused, and date - date gives a number of days.
    BoundNode binary(const ExprNode& e)
    {
        BoundNode a = bind(*e.args[0]);
        BoundNode b = bind(*e.args[1]);
        const QString& op = e.name;
        const auto both = [&](ValueType t) { return a.type == t && b.type == t; };
        std::optional<BoundNode> n;
        if (op == QLatin1String("and") || op == QLatin1String("or")) {
            if (!both(ValueType::Bool))
                mismatch(e, a, b);
            n = make(op == QLatin1String("and") ? BoundNode::And : BoundNode::Or, ValueType::Bool, e.line);
        } else if (op == QLatin1String("+")) {
            if (both(ValueType::Number))
                n = make(BoundNode::Add, ValueType::Number, e.line);
            else if (both(ValueType::Text))
                n = make(BoundNode::Concat, ValueType::Text, e.line);
            else if (a.type == ValueType::Date && b.type == ValueType::Number)
                n = make(BoundNode::DatePlus, ValueType::Date, e.line);
        } else if (op == QLatin1String("-")) {
            if (both(ValueType::Number))
                n = make(BoundNode::Sub, ValueType::Number, e.line);
            else if (both(ValueType::Date))
                n = make(BoundNode::DateDiff, ValueType::Number, e.line);
            else if (a.type == ValueType::Date && b.type == ValueType::Number)
                n = make(BoundNode::DateMinus, ValueType::Date, e.line);
        } else if (op == QLatin1String("*") || op == QLatin1String("/")) {
            if (both(ValueType::Number))
                n = make(op == QLatin1String("*") ? BoundNode::Mul : BoundNode::Div, ValueType::Number, e.line);
        } else {
            static const QStringList ops{"=", "<>", "<", "<=", ">", ">="};
            static const BoundNode::Op codes[] = {BoundNode::Equal, BoundNode::NotEqual, BoundNode::Less,
                                                  BoundNode::LessEqual, BoundNode::Greater, BoundNode::GreaterEqual};
            // ops and codes run in parallel, and the two equality operators must stay in front.
            // For <= the index is 3, giving LessEqual and ordered = true, so two flags are
            // refused; = has index 0 and accepts them. An unknown operator gives -1 and ends in
            // mismatch().
            const int i = static_cast<int>(ops.indexOf(op));
            const bool ordered = i >= 2;
            if (i >= 0 && a.type == b.type && !(ordered && a.type == ValueType::Bool)) {
                n = make(codes[i], ValueType::Bool, e.line);
                // The node's own type is Bool, so the kind to compare by is stored apart; the
                // evaluator's compare() chooses its case from it.
                n->operandType = a.type;
            }
        }
        if (!n)
            mismatch(e, a, b);
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return *n;
    }

    BoundNode call(const ExprNode& e)
    {
        const int argc = static_cast<int>(e.args.size());
        const auto arity = [&](int count) {
            if (argc != count)
                throw IssueError(e.line, QStringLiteral("napačno število argumentov funkcije %1").arg(e.name));
        };
        if (e.name == QLatin1String("sum"))
            return sum(e);
        if (e.name == QLatin1String("count")) {
            arity(0);
            if (!m_names.sumsAllowed)
                throw IssueError(e.line, QStringLiteral("count() tu ni dovoljen"));
            return make(BoundNode::Count, ValueType::Number, e.line);
        }
        if (e.name == QLatin1String("today")) {
            arity(0);
            return make(BoundNode::Today, ValueType::Date, e.line);
        }
        if (e.name == QLatin1String("iif")) {
            arity(3);
            // Text is a placeholder until the common kind of the branches is known. Both branches
            // are bound whatever the condition is, so an unknown name in the branch not taken is
            // still reported.
            BoundNode n = make(BoundNode::Iif, ValueType::Text, e.line);
            for (const Expr& a : e.args)
                n.args.push_back(bind(*a));
            require(n.args[0], ValueType::Bool, QStringLiteral("Pogoj funkcije iif"));
            if (n.args[1].type != n.args[2].type)
                throw IssueError(e.line, QStringLiteral("iif ima različni vrsti vrednosti: %1 in %2")
                                             .arg(typeName(n.args[1].type), typeName(n.args[2].type)));
            n.type = n.args[1].type;
            return n;
        }
        for (const FunctionSignature& f : Functions) {
            if (e.name != QLatin1String(f.name))
                continue;
            // This check also keeps f.args[i] below within its slots. substr(a, 2) has argc 2,
            // which lies in 2..3, and its third slot is not read.
            if (argc < f.minArgs || argc > f.maxArgs)
                throw IssueError(e.line, QStringLiteral("napačno število argumentov funkcije %1").arg(e.name));
            BoundNode n = make(BoundNode::Call, ValueType::Text, e.line);
            n.function = f.id;
            for (int i = 0; i < argc; ++i) {
                BoundNode a = bind(*e.args[i]);
                if (f.args[i] != Any && static_cast<int>(a.type) != f.args[i])
                    throw IssueError(e.line, QStringLiteral("%1. argument funkcije %2 mora biti %3, ne %4")
                                                 .arg(i + 1)
                                                 .arg(e.name, typeName(static_cast<ValueType>(f.args[i])),
                                                      typeName(a.type)));
                n.args.push_back(std::move(a));
            }
            n.type = static_cast<ValueType>(f.result);
            return n;
        }
        throw IssueError(e.line, QStringLiteral("neznana funkcija »%1«").arg(e.name));
    }

    // The argument is not bound as an expression: it must be a bare name, so sum(a + b) is
    // refused. The lookup is case-sensitive and the parser has lowered the name, so summedColumns
    // must hold lower-case names. The slot found is also the index into Totals::sums.
    BoundNode sum(const ExprNode& e) const
    {
        if (!m_names.sumsAllowed)
            throw IssueError(e.line, QStringLiteral("sum() tu ni dovoljen"));
        if (e.args.size() != 1 || e.args[0]->kind != ExprNode::Name)
            throw IssueError(e.line, QStringLiteral("sum() zahteva ime seštetega stolpca"));
        const int slot = static_cast<int>(m_names.summedColumns.indexOf(e.args[0]->name));
        if (slot < 0)
            throw IssueError(e.line, QStringLiteral("»%1« ni seštet stolpec").arg(e.args[0]->name));
        BoundNode n = make(BoundNode::Sum, ValueType::Number, e.line);
        n.slot = slot;
        return n;
    }

    const NameTable& m_names;
};

} // namespace

// expr must not be null. The name table is needed during this call but not afterwards, and copies
// of the result share one immutable tree.
BoundExpr BoundExpr::bind(const Expr& expr, const NameTable& names)
{
    BoundExpr b;
    b.m_root = std::make_shared<const BoundNode>(Binder(names).bind(*expr));
    return b;
}

// Needs a bound expression, as do line() and evaluate(): in an empty one m_root is null.
ValueType BoundExpr::type() const
{
    return m_root->type;
}

int BoundExpr::line() const
{
    return m_root->line;
}

engine::Value BoundExpr::evaluate(const Scope& scope) const
{
    return evaluateNode(*m_root, scope);
}

// Accepts an empty expression too, giving -1. Brackets leave no node behind, so (name) still
// counts as a plain field, while trim(name) does not.
int BoundExpr::fieldSlot() const
{
    return m_root && m_root->op == BoundNode::Field ? m_root->slot : -1;
}

// Overwriting in place keeps a name's index, so slots in expressions already bound stay valid.
// Those expressions also keep the kind seen at binding, so a new value should have the same kind
// as the old one.
void Variables::set(const QString& name, const engine::Value& value)
{
    const int i = indexOf(name);
    if (i >= 0) {
        values[i] = value;
        return;
    }
    names << name.toLower();
    values << value;
}

int Variables::indexOf(const QString& name) const
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// values must follow the order of summedColumns, because sum() reads by that index. The list grows
// on demand, so a fresh Totals needs no setup: adding {5, 2} and then {1, 3} leaves {6, 5} and a
// count of 2.
void Totals::add(const QList<engine::Decimal>& values)
{
    if (sums.size() < values.size())
        sums.resize(values.size());
    for (int i = 0; i < values.size(); ++i)
        sums[i] += values[i];
    ++count;
}

// Zeroes the sums but keeps the length of the list, so slots stay in range.
void Totals::clear()
{
    for (engine::Decimal& s : sums)
        s = engine::Decimal();
    count = 0;
}

} // namespace gk::report
