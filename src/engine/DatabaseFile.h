#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace gk::engine {

// What is wrong with a database file before it is opened, in a message ready to show: gone,
// empty, not a database, or cut short. It reads the file's header only, so it costs the same
// for a ledger of a million lines as for an empty one. Damage deeper inside is found when it
// is read, and told by damageMessage().
std::optional<QString> databaseFileProblem(const QString& path);

// The message for a database that SQLite found damaged while reading it: names the file that
// the header check finds wrong (else every file the statement could have read), says what to
// do, and keeps SQLite's own words as a detail line.
QString damageMessage(const QStringList& files, const QString& sqliteText);

} // namespace gk::engine
