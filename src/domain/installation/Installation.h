#pragma once

#include <QString>

namespace gk::domain {

// The first user of a new installation, an administrator.
struct FirstUser {
    QString code;
    QString name;
    QString password; // as typed; only its hash is stored
};

// The first value the first user lacks, in the words of the new-installation dialog; empty
// when code, name and password are all there.
QString firstUserFault(const FirstUser& user);

// Creates a new installation in `startFolder`: the settings table with its row, a common
// folder "common" with the code lists and the first user, and a ledger folder named after
// the current year with an empty business year; with `demo`, a small demo company too.
// Returns the settings table's path. Nothing is left behind when it fails.
QString createInstallation(const QString& startFolder, const FirstUser& user, bool demo,
                           const QString& programVersion);

// An empty business year in `folder`: the ledger and VAT-book databases and the interest table.
void createBusinessYear(const QString& folder);

// The window-settings table of the installation folder.
void createResourceTable(const QString& path);

// Folders are stored in fields of this many characters.
inline constexpr int StoredPathWidth = 70;

} // namespace gk::domain
