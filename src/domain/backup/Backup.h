#pragma once

#include "domain/backup/BackupSet.h"

#include <QString>
#include <functional>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// ORSHRA and ORREST over a workspace with GK and SIFRANTI attached. Each table is taken
// exclusively while it is worked on; a table another window or workstation has open throws
// engine::LockError with the message that names who holds it.

// Free bytes on the drive of a folder, as the system reports them.
std::int64_t freeSpaceOf(const QString& folder);

struct BackupMedia {
    std::function<std::int64_t(const QString& folder)> freeSpace = freeSpaceOf;
    // "Zamenjaj ciljni pogon!" after a part: true when the user put in the next medium.
    std::function<bool()> changeMedium;
};

// Packs the table and writes it into `folder`, split over as many media as its size needs.
// False when the user cancelled at a change of medium: the parts written so far stay.
bool backupTable(engine::Workspace& ws, const BackupTable& t, const QString& folder, const BackupMedia& media);

struct RestoreMedia {
    // A table split over several media: true when the user put in the medium with its next
    // part (the same folder is read again), false to give the table up.
    std::function<bool(const BackupTable&)> nextMedium;
};

struct RestoreOutcome {
    bool restored = false;
    bool cancelled = false; // the user gave up at a medium of a split table
    QString problem;        // why the table was left as it was (missing or damaged file)
};

// Replaces the table's rows by those of its backup in `folder`, read from all media of a
// split table in order. Every part is checked whole before the table is touched, and the
// table is replaced by its backup in one transaction, so any failure leaves it as it was.
// Restoring the posting lines rebuilds their kept turnover and the overall turnover of PROM
// in the same transaction.
RestoreOutcome restoreTable(engine::Workspace& ws, const BackupTable& t, const QString& folder,
                            const RestoreMedia& media);

} // namespace gk::domain
