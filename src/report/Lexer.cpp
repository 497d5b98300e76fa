/*
 * Turns one layout line into tokens and lets a parser consume them from left to right. tokenize
 * makes a single pass, choosing each token's kind by its first character, and closes the list with
 * an End token. TokenStream relies on that End: its position stops there, so looking or taking
 * past the last token yields End again. Errors are thrown as IssueError with the line number.
 */
#include "report/Lexer.h"

#include "report/ReportError.h"

namespace gk::report {

namespace {

bool startsWord(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool insideWord(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QList<Token> tokenize(const QString& line, int lineNumber)
{
    QList<Token> tokens;
    int i = 0;
    const int n = static_cast<int>(line.size());
    while (i < n) {
        const QChar c = line[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'#')
            break;
        Token t;
        t.column = i + 1;
        if (c == u'"' || c == u'\'') {
            // The search is for the same quote that opened the text, so "it's" in double quotes is
            // one token. Empty quotes give a Text token with empty text.
            const int close = static_cast<int>(line.indexOf(c, i + 1));
            if (close < 0)
                throw IssueError(lineNumber, QStringLiteral("besedilo v narekovajih ni zaključeno"));
            t.kind = Token::Text;
            t.text = line.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && line[j].isDigit())
                ++j;
            // A point belongs to the number only when a digit follows: 12.5 is one token, while in
            // "12." the number ends at 12 and the point is then rejected as a character.
            if (j + 1 < n && line[j] == u'.' && line[j + 1].isDigit()) {
                ++j;
                while (j < n && line[j].isDigit())
                    ++j;
            }
            t.kind = Token::Number;
            t.text = line.mid(i, j - i);
            i = j;
        } else if (startsWord(c)) {
            int j = i + 1;
            while (j < n && insideWord(line[j]))
                ++j;
            t.kind = Token::Word;
            t.text = line.mid(i, j - i);
            i = j;
        } else {
            static const QStringList twoChar{QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                             QStringLiteral(">=")};
            // Two-character operators are tried first, otherwise <= would split into < and =. A
            // lone ! matches neither list and throws.
            const QString two = line.mid(i, 2);
            if (twoChar.contains(two)) {
                t.text = two;
                i += 2;
            } else if (QStringLiteral("()+-*/=<>,:|").contains(c)) {
                t.text = c;
                ++i;
            } else {
                throw IssueError(lineNumber, QStringLiteral("znak »%1« tu ni dovoljen").arg(c));
            }
            t.kind = Token::Symbol;
        }
        tokens << t;
    }
    Token end;
    end.column = n + 1;
    tokens << end;
    return tokens;
}

const Token& TokenStream::peek(int ahead) const
{
    const int at = std::min(m_pos + ahead, static_cast<int>(m_tokens.size()) - 1);
    return m_tokens[at];
}

Token TokenStream::take()
{
    Token t = peek();
    if (t.kind != Token::End)
        ++m_pos;
    return t;
}

bool TokenStream::takeWord(const char* word)
{
    if (!peek().isWord(word))
        return false;
    take();
    return true;
}

bool TokenStream::takeSymbol(const char* symbol)
{
    if (!peek().isSymbol(symbol))
        return false;
    take();
    return true;
}

QString TokenStream::expect(Token::Kind kind, const QString& what)
{
    if (peek().kind != kind)
        fail(QStringLiteral("pričakovano je %1").arg(what));
    return take().text;
}

int TokenStream::expectInteger(const QString& what)
{
    const Token& t = peek();
    bool ok = false;
    // toInt refuses a fraction such as 2.5 and a value beyond int, so both fail like a token of
    // another kind, before anything is taken.
    const int value = t.kind == Token::Number ? t.text.toInt(&ok) : 0;
    if (!ok)
        fail(QStringLiteral("pričakovano je celo število (%1)").arg(what));
    take();
    return value;
}

void TokenStream::fail(const QString& message) const
{
    throw IssueError(m_line, message);
}

} // namespace gk::report
