#pragma once

#include <QList>
#include <QString>

namespace gk::report {

// One word, number, quoted text or operator of a layout line.
struct Token {
    enum Kind { End, Word, Number, Text, Symbol };
    Kind kind = End;
    QString text; // a Text token holds its content without the quotes
    int column = 0;

    bool is(Kind k, const char* t) const { return kind == k && text.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; }
    bool isWord(const char* t) const { return is(Word, t); }
    bool isSymbol(const char* t) const { return is(Symbol, t); }
};

// Splits one line of a layout into tokens, ending with an End token. Text runs between double
// or single quotes (no escapes: the other quote writes a quote); `#` outside text starts a
// comment. Throws IssueError on unterminated text or a character the language does not use.
QList<Token> tokenize(const QString& line, int lineNumber);

// Reads tokens from left to right with the line number at hand for messages.
class TokenStream {
public:
    TokenStream(QList<Token> tokens, int line) : m_tokens(std::move(tokens)), m_line(line) {}

    const Token& peek(int ahead = 0) const;
    Token take();
    bool atEnd() const { return peek().kind == Token::End; }
    int line() const { return m_line; }
    bool takeWord(const char* word);
    bool takeSymbol(const char* symbol);
    // The next token must be of this kind; its text is returned. `what` names it in the message.
    QString expect(Token::Kind kind, const QString& what);
    int expectInteger(const QString& what);
    [[noreturn]] void fail(const QString& message) const;

private:
    QList<Token> m_tokens;
    int m_pos = 0;
    int m_line;
};

} // namespace gk::report
