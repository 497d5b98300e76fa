/*
 * Reads one expression from the token stream by recursive descent and builds an unbound ExprNode
 * tree. Each precedence level is a method that calls the next tighter one, from orExpr down to
 * primary, and primary goes back to orExpr for brackets and function arguments. The stream is the
 * shared state: a token that a level does not take stays there for its caller. Whether names exist
 * and kinds fit is left to binding.
 */
#include "report/Expression.h"
#include "report/Lexer.h"

// Precedence, loosest first: or, and, not, comparisons, + -, * /, unary minus.

namespace gk::report {

using engine::Decimal;
using engine::Value;

namespace {

class Parser {
public:
    explicit Parser(TokenStream& tokens) : m_t(tokens) {}

    Expr parse()
    {
        if (atStop())
            m_t.fail(QStringLiteral("manjka izraz"));
        Expr e = orExpr();
        if (!atStop())
            m_t.fail(QStringLiteral("nepričakovano »%1« v izrazu").arg(m_t.peek().text));
        return e;
    }

private:
    // The stop token stays in the stream for the caller. Inside brackets a | is not a stop but an
    // unexpected symbol.
    bool atStop() const { return m_t.atEnd() || m_t.peek().isSymbol("|"); }

    // Nodes are made after their operands are parsed, so line is the stream's line at that moment.
    Expr node(ExprNode::Kind kind, const QString& name, QList<Expr> args) const
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = kind;
        n->line = m_t.line();
        n->name = name;
        n->args = std::move(args);
        return n;
    }

    Expr orExpr()
    {
        Expr left = andExpr();
        while (m_t.takeWord("or"))
            left = node(ExprNode::Binary, QStringLiteral("or"), {left, andExpr()});
        return left;
    }

    Expr andExpr()
    {
        Expr left = notExpr();
        while (m_t.takeWord("and"))
            left = node(ExprNode::Binary, QStringLiteral("and"), {left, notExpr()});
        return left;
    }

    // Sits above comparison, so not a = b means not (a = b).
    Expr notExpr()
    {
        if (m_t.takeWord("not"))
            return node(ExprNode::Unary, QStringLiteral("not"), {notExpr()});
        return comparison();
    }

    // Takes at most one comparison: in a = b = c the second = is left over and parse() refuses it.
    Expr comparison()
    {
        Expr left = sum();
        for (const char* op : {"=", "<>", "!=", "<=", ">=", "<", ">"}) {
            if (m_t.takeSymbol(op)) {
                // The binder knows <> but not !=, so both spellings are stored as <>.
                const QString name = QLatin1String(op) == QLatin1String("!=") ? QStringLiteral("<>") : QString::fromLatin1(op);
                return node(ExprNode::Binary, name, {left, sum()});
            }
        }
        return left;
    }

    // Looping instead of recursing groups from the left: 9 - 3 - 2 becomes (9 - 3) - 2 = 4, where
    // recursion on the right would give 8.
    Expr sum()
    {
        Expr left = product();
        for (;;) {
            if (m_t.takeSymbol("+"))
                left = node(ExprNode::Binary, QStringLiteral("+"), {left, product()});
            else if (m_t.takeSymbol("-"))
                left = node(ExprNode::Binary, QStringLiteral("-"), {left, product()});
            else
                return left;
        }
    }

    Expr product()
    {
        Expr left = unary();
        for (;;) {
            if (m_t.takeSymbol("*"))
                left = node(ExprNode::Binary, QStringLiteral("*"), {left, unary()});
            else if (m_t.takeSymbol("/"))
                left = node(ExprNode::Binary, QStringLiteral("/"), {left, unary()});
            else
                return left;
        }
    }

    Expr unary()
    {
        if (m_t.takeSymbol("-"))
            return node(ExprNode::Unary, QStringLiteral("-"), {unary()});
        return primary();
    }

    Expr literal(const Value& v)
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Literal;
        n->line = m_t.line();
        n->value = v;
        return n;
    }

    Expr primary()
    {
        // A copy, because t is still read after take() has moved the stream on.
        const Token t = m_t.peek();
        switch (t.kind) {
        case Token::Number: {
            m_t.take();
            const int dot = static_cast<int>(t.text.indexOf(u'.'));
            // 12.50 has 5 characters and its dot at index 2, so scale is 5 - 2 - 1 = 2. With too
            // many decimals parse is skipped and ok stays false, which leads to the same error.
            const int scale = dot < 0 ? 0 : static_cast<int>(t.text.size()) - dot - 1;
            bool ok = false;
            const Decimal d = scale <= Decimal::MaxScale ? Decimal::parse(t.text, scale, &ok) : Decimal();
            if (!ok)
                m_t.fail(QStringLiteral("številka %1 je prevelika ali ima preveč decimalk").arg(t.text));
            return literal(d);
        }
        case Token::Text:
            m_t.take();
            return literal(t.text);
        case Token::Word: {
            m_t.take();
            if (t.isWord("true"))
                return literal(true);
            if (t.isWord("false"))
                return literal(false);
            // Catches an operator word where a value belongs, as in a = not b; with brackets, a =
            // (not b) parses.
            if (t.isWord("and") || t.isWord("or") || t.isWord("not"))
                m_t.fail(QStringLiteral("nepričakovano »%1« v izrazu").arg(t.text));
            // A word without an opening bracket is a name: count alone is looked up like a field,
            // while count() is a call. Lowering the text lets the binder match function names
            // exactly.
            if (!m_t.takeSymbol("("))
                return node(ExprNode::Name, t.text.toLower(), {});
            QList<Expr> args;
            if (!m_t.takeSymbol(")")) {
                do {
                    args << orExpr();
                } while (m_t.takeSymbol(","));
                if (!m_t.takeSymbol(")"))
                    m_t.fail(QStringLiteral("manjka »)« za argumenti funkcije %1").arg(t.text));
            }
            return node(ExprNode::Call, t.text.toLower(), args);
        }
        case Token::Symbol:
            if (t.isSymbol("(")) {
                m_t.take();
                Expr inner = orExpr();
                if (!m_t.takeSymbol(")"))
                    m_t.fail(QStringLiteral("manjka »)«"));
                return inner;
            }
            break;
        case Token::End:
            m_t.fail(QStringLiteral("izraz ni končan"));
        }
        m_t.fail(QStringLiteral("nepričakovano »%1« v izrazu").arg(t.text));
    }

    TokenStream& m_t;
};

} // namespace

Expr parseExpression(TokenStream& tokens)
{
    return Parser(tokens).parse();
}

} // namespace gk::report
