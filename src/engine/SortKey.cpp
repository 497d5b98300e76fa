#include "engine/SortKey.h"

#include <QList>

namespace gk::engine {

namespace {

// A key is three levels, each a string of weights, joined by LevelSeparator: the letters,
// then foreign accents, then case. The separator is below every weight, so a text that is a
// beginning of another sorts first, and trailing lowest weights of the last two levels can be
// left out without changing the order.
constexpr char LevelSeparator = '!';
constexpr char SpaceWeight = '"';
constexpr char SymbolMark = '#';   // followed by the code point: punctuation and symbols
constexpr char ForeignMark = '{';  // followed by the code point: letters of other alphabets
constexpr char NoAccent = '0';
constexpr char Lower = 'a';
constexpr char Upper = 'b';

constexpr char32_t Acute = 0x0301;
constexpr char32_t Caron = 0x030C;

// The alphabet's letters in order; each weighs one character from 'A' on ('A'..'_').
const char32_t Alphabet[] = {U'a', U'b', U'c', U'č', U'ć', U'd', U'đ', U'e', U'f', U'g', U'h',
                             U'i', U'j', U'k', U'l', U'm', U'n', U'o', U'p', U'q', U'r', U's',
                             U'š', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'ž'};

int alphabetIndex(char32_t lower)
{
    for (int i = 0; i < int(std::size(Alphabet)); ++i)
        if (Alphabet[i] == lower)
            return i;
    return -1;
}

// Four characters from '0' on, six bits each: a code point in byte order.
void appendCodePoint(QByteArray& out, char32_t cp)
{
    for (int shift = 18; shift >= 0; shift -= 6)
        out += char('0' + ((cp >> shift) & 0x3F));
}

char accentWeight(char32_t mark)
{
    switch (mark) {
    case 0x0301: return '1'; // acute
    case 0x0300: return '2'; // grave
    case 0x0306: return '3'; // breve
    case 0x0302: return '4'; // circumflex
    case 0x030C: return '5'; // caron
    case 0x030A: return '6'; // ring
    case 0x0308: return '7'; // diaeresis
    case 0x030B: return '8'; // double acute
    case 0x0303: return '9'; // tilde
    case 0x0307: return ':'; // dot above
    case 0x0327: return ';'; // cedilla
    case 0x0328: return '<'; // ogonek
    case 0x0304: return '='; // macron
    default: return '>';
    }
}

struct Levels {
    QByteArray letters, accents, cases;
};

// One character of the decomposed text: a base with the marks that follow it.
void addCharacter(Levels& l, char32_t base, const QList<char32_t>& marks)
{
    const char32_t lower = QChar::toLower(base);
    const bool upper = lower != base || QChar::isUpper(base);
    QList<char32_t> rest = marks;
    // č š ž and ć are letters of their own: the caron or acute is part of the letter.
    char32_t letter = lower;
    if (!rest.isEmpty()) {
        if (rest.first() == Caron && (lower == U'c' || lower == U's' || lower == U'z')) {
            letter = lower == U'c' ? U'č' : (lower == U's' ? U'š' : U'ž');
            rest.removeFirst();
        } else if (rest.first() == Acute && lower == U'c') {
            letter = U'ć';
            rest.removeFirst();
        }
    }
    if (const int i = alphabetIndex(letter); i >= 0) {
        l.letters += char('A' + i);
    } else if (letter >= U'0' && letter <= U'9') {
        l.letters += char(letter);
    } else if (QChar::isSpace(letter)) {
        l.letters += SpaceWeight;
    } else if (QChar::isLetter(letter)) {
        l.letters += ForeignMark;
        appendCodePoint(l.letters, letter);
    } else {
        l.letters += SymbolMark;
        appendCodePoint(l.letters, letter);
    }
    l.accents += rest.isEmpty() ? NoAccent : accentWeight(rest.first());
    l.cases += upper ? Upper : Lower;
}

Levels levelsOf(const QString& text)
{
    Levels l;
    const QList<uint> cps = text.normalized(QString::NormalizationForm_D).toUcs4();
    for (qsizetype i = 0; i < cps.size();) {
        const char32_t base = char32_t(cps[i++]);
        if (QChar::isMark(base))
            continue; // a mark with nothing to stand on
        QList<char32_t> marks;
        while (i < cps.size() && QChar::isMark(cps[i]))
            marks << char32_t(cps[i++]);
        addCharacter(l, base, marks);
    }
    return l;
}

void chopTrailing(QByteArray& level, char lowest)
{
    qsizetype n = level.size();
    while (n > 0 && level[n - 1] == lowest)
        --n;
    level.truncate(n);
}

} // namespace

QString sortKey(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    Levels l = levelsOf(text.left(end));
    chopTrailing(l.accents, NoAccent);
    chopTrailing(l.cases, Lower);
    return QString::fromLatin1(l.letters + LevelSeparator + l.accents + LevelSeparator + l.cases);
}

QString sortKeyPrefix(const QString& prefix)
{
    return QString::fromLatin1(levelsOf(prefix).letters);
}

} // namespace gk::engine
