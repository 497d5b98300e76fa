#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

namespace gk::engine::server {

class PgSession;

// Record numbers as SQLite gives rowids: max + 1 when an insert leaves the number out. A
// statement asks for the highest number once and counts on from it, so that an insert of many
// rows after a deletion in the same transaction does not pass the deleted rows again at every
// row. Names come quoted.
QStringList numberingSql(const QString& schema, const QString& table);
// The numbering made anew for a table renamed to `table`, where the engine numbers it.
QString renumberingSql(const QString& schema, const QString& table);
// A condition of SQL, true while a table of `schema` (unquoted) is numbered the older way, with
// a max() at every row; asked with what an opening asks anyway.
std::string olderNumberingExists(const QString& schema);
// Those tables get the numbering of a statement. Left for a later opening while a writer of
// the schema is busy.
void upgradeNumbering(PgSession& session, const QString& schema, std::int64_t writerKey);

} // namespace gk::engine::server
