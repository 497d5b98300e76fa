/*
 * Finds databases along the run's folders and makes sessions that share the run's settings but not
 * its workspace.
 */
#include "app/shell/Session.h"

#include "engine/Connection.h"

#include <QDir>
#include <QFileInfo>

namespace gk::app {

// The first folder holding the database wins, the ledger folder before the search path. An empty
// ledger folder is skipped, since QDir would take it as the working directory.
QString Session::find(const QString& fileName, const engine::Storage& storage) const
{
    QStringList folders;
    if (!ledgerFolder.isEmpty())
        folders << ledgerFolder;
    folders << searchPath;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (engine::databaseExists(candidate, storage))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

// Copied field by field because the workspace is a unique_ptr; a field added to Session must be
// added here too.
std::unique_ptr<Session> Session::withOwnWorkspace(const QString& name) const
{
    auto s = std::make_unique<Session>();
    s->startFolder = startFolder;
    s->programVersion = programVersion;
    s->podaPath = podaPath;
    s->commonFolder = commonFolder;
    s->ledgerFolder = ledgerFolder;
    s->searchPath = searchPath;
    s->gkPath = gkPath;
    s->sifrantiPath = sifrantiPath;
    s->companyName = companyName;
    s->sto_up = sto_up;
    s->sif_up = sif_up;
    s->workspace = std::make_unique<engine::Workspace>(name);
    return s;
}

} // namespace gk::app
