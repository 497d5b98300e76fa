#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gk::engine::server {

// The engine's SQL as the server reads it. SQLite numbers parameters `?` and takes quoted
// identifiers without regard to case; PostgreSQL numbers them $1, $2 ... and keeps the case
// of quoted ones. Every quoted identifier is folded to lower case, so that a name is the
// same whichever spelling created or reads it; string literals and comments are left alone.
struct TranslatedSql {
    std::string sql;
    int parameters = 0;
    // Each folded identifier with its spelling in the text, so that a result's column names
    // read as the statement wrote them.
    std::vector<std::pair<std::string, std::string>> spellings;
    // The spelling a folded name was written with, or the name itself.
    std::string spellingOf(std::string_view folded) const;
};

TranslatedSql translateSql(std::string_view sqlite);

// `name` quoted as the server stores it: lower case, inner quotes doubled.
std::string foldedIdentifier(std::string_view name);
// `text` as a string literal of SQL the driver writes itself: inner quotes doubled.
std::string quotedLiteral(std::string_view text);

} // namespace gk::engine::server
