#pragma once

#include "engine/Workspace.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace gk::app {

// What the program holds for a whole run: its folders and search path, the databases of the
// business year, and the logged-in user. Owned by main and handed to whoever needs it.
struct Session {
    QString startFolder;
    QString programVersion;
    QString podaPath;
    QString commonFolder;
    QString ledgerFolder; // the current folder for the run
    QStringList searchPath;
    QString gkPath;
    QString sifrantiPath;
    QString companyName;

    int sto_up = 0;  // the user's access level, 1..5
    QString sif_up;  // the user's code

    // The default workspace, with GK and SIFRANTI open for the whole run.
    std::unique_ptr<engine::Workspace> workspace;

    // A database in the current folder, else along the search path, on the storage (the
    // installation's unless named); empty when found nowhere.
    QString find(const QString& fileName, const engine::Storage& storage = engine::Storage::current()) const;
    // The run's folders, search path and user with a new, empty workspace of that name, for a
    // form whose connection must be its own (view parameters, a preview that outlives it).
    std::unique_ptr<Session> withOwnWorkspace(const QString& name) const;
    void closeDatabases() { workspace.reset(); }
};

} // namespace gk::app
