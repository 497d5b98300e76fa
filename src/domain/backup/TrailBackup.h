#pragma once

#include <QString>
#include <QStringList>

namespace gk::domain {

// The audit trails go with a backup, beside the tables' files: the year's trail as
// "REVIZIJA.db" and the code lists' (kept in the common folder) as "REVIZIJA_SIFRANTI.db",
// each a consistent copy of its database. A restore never puts an old trail back: the trail
// stays what it is and records the restore. Returns the names of the files written; a trail
// that does not exist yet is skipped. Throws EngineError when a copy cannot be written.
QStringList backupTrails(const QString& ledgerFolder, const QString& commonFolder, const QString& folder);

} // namespace gk::domain
