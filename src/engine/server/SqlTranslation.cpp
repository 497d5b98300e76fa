/*
 * Rewrites SQL written for SQLite into the server's spelling in one pass, without parsing it.
 * translateSql() walks the text and copies literals and comments untouched, so that only real code
 * is changed: quoted identifiers are folded to lower case, ? parameters become $n, and a few
 * SQLite words are replaced. The result also carries the number of parameters and the original
 * spellings of folded names, which spellingOf() gives back.
 */
#include "engine/server/SqlTranslation.h"

namespace gk::engine::server {

namespace {

// Only A to Z change; the bytes of other UTF-8 letters pass as they are, whatever the locale.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWordChar(char c)
{
    // Bytes beyond ASCII do not count, so the main loop copies them singly.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '$';
}

bool sameWord(std::string_view word, std::string_view upper)
{
    if (word.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lowerAscii(word[i]) != lowerAscii(upper[i]))
            return false;
    return true;
}

// The next word after blanks from `i`, and where it ends.
std::string_view nextWord(std::string_view in, std::size_t i, std::size_t* end)
{
    while (i < in.size() && (in[i] == ' ' || in[i] == '\n' || in[i] == '\t' || in[i] == '\r'))
        ++i;
    std::size_t j = i;
    // A minus is taken only as the first character, which makes -1 one word.
    while (j < in.size() && (isWordChar(in[j]) || (j == i && in[j] == '-')))
        ++j;
    *end = j;
    return in.substr(i, j - i);
}

// SQLite's words whose meaning the server spells otherwise: the byte order, no limit, and
// the schema of temporary tables. Returns how far `in` was taken, 0 when nothing matched.
std::size_t sqliteWords(std::string_view in, std::size_t i, std::string& out)
{
    std::size_t end = i;
    while (end < in.size() && isWordChar(in[end]))
        ++end;
    const std::string_view word = in.substr(i, end - i);
    std::size_t after = 0;
    // Returning the end of the second word skips both, with the blanks between them.
    if (sameWord(word, "COLLATE") && sameWord(nextWord(in, end, &after), "BINARY")) {
        out += "COLLATE \"C\"";
        return after;
    }
    if (sameWord(word, "LIMIT") && nextWord(in, end, &after) == "-1") {
        out += "LIMIT ALL";
        return after;
    }
    // Only as a schema, before a dot: TEMP.x becomes pg_temp.x, the dot being copied by the
    // caller's next turn.
    if (sameWord(word, "TEMP") && end < in.size() && in[end] == '.') {
        out += "pg_temp";
        return end;
    }
    // Any other word is copied whole and its end returned, so the caller always moves on.
    out.append(word);
    return end;
}

} // namespace

// A name that was never written with capitals is not in the list and comes back as given.
std::string TranslatedSql::spellingOf(std::string_view folded) const
{
    for (const auto& [name, spelling] : spellings)
        if (name == folded)
            return spelling;
    return std::string(folded);
}

// Takes the bare name, without its quotes, and doubles those inside: Ab"c becomes "ab""c".
std::string foldedIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out += lowerAscii(c);
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

std::string quotedLiteral(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + '\'';
}

TranslatedSql translateSql(std::string_view in)
{
    TranslatedSql t;
    std::string& out = t.sql;
    out.reserve(in.size() + 16);
    const std::size_t n = in.size();
    // Every branch must move i forward, or the loop would not end.
    for (std::size_t i = 0; i < n;) {
        const char c = in[i];
        if (c == '\'') { // a literal, '' standing for one quote
            const std::size_t start = i++;
            // Stops at a quote not followed by another. In 'it''s ?' the pair is stepped over and
            // the question mark stays text. A literal without its end is copied to the end of the
            // input.
            while (i < n && !(in[i] == '\'' && (i + 1 >= n || in[i + 1] != '\'')))
                i += in[i] == '\'' ? 2 : 1;
            i = i < n ? i + 1 : n;
            out.append(in.substr(start, i - start));
        } else if (c == '"') { // an identifier, "" standing for one quote
            std::string name, spelling;
            ++i;
            while (i < n) {
                if (in[i] == '"') {
                    if (i + 1 < n && in[i + 1] == '"') {
                        // Collected with single quotes; foldedIdentifier() doubles them again.
                        spelling += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                spelling += in[i++];
            }
            for (char s : spelling)
                name += lowerAscii(s);
            out += foldedIdentifier(spelling);
            // Only names that folding changed are noted, each once, so the first spelling in the
            // text wins.
            if (name != spelling) {
                bool known = false;
                for (const auto& [folded, written] : t.spellings)
                    known = known || folded == name;
                if (!known)
                    t.spellings.emplace_back(name, spelling);
            }
        } else if (c == '-' && i + 1 < n && in[i + 1] == '-') {
            // The newline is left for the next turn. A question mark in a comment thus never
            // becomes a parameter.
            const std::size_t end = in.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? n : end;
            out.append(in.substr(i, stop - i));
            i = stop;
        } else if (c == '/' && i + 1 < n && in[i + 1] == '*') {
            const std::size_t end = in.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? n : end + 2;
            out.append(in.substr(i, stop - i));
            i = stop;
        } else if (c == '?') {
            ++i;
            if (i < n && isDigit(in[i])) { // ?NNN names its number
                int number = 0;
                while (i < n && isDigit(in[i]))
                    number = number * 10 + (in[i++] - '0');
                // The highest number counts, not the occurrences: ?3 gives $3 and sets the count
                // to 3, a plain ? after it gives $4, and a repeated ?3 adds nothing.
                t.parameters = std::max(t.parameters, number);
                out += '$' + std::to_string(number);
            } else {
                out += '$' + std::to_string(++t.parameters);
            }
        } else if (isWordChar(c) && !isDigit(c) && (i == 0 || !isWordChar(in[i - 1]))) {
            // Reached only at the start of a word, so the LIMIT inside MYLIMIT is never taken for
            // the keyword.
            i = sqliteWords(in, i, out);
        } else {
            out += c;
            ++i;
        }
    }
    return t;
}

} // namespace gk::engine::server
