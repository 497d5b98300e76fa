/*
 * Copies the audit trails of the ledger and common folders into the backup folder and reports
 * which were written.
 */
#include "domain/backup/TrailBackup.h"

#include "domain/maintenance/SafetyCopy.h"
#include "engine/AuditTrail.h"

#include <QDir>
#include <QFileInfo>

namespace gk::domain {

QStringList backupTrails(const QString& ledgerFolder, const QString& commonFolder, const QString& folder)
{
    const QString trail = QString::fromLatin1(engine::audit::TrailFileName);
    // Both sources carry the same file name, so the second copy gets another; otherwise it would
    // land on the first one's path.
    const QList<std::pair<QString, QString>> copies{
        {QDir(ledgerFolder).filePath(trail), trail},
        {QDir(commonFolder).filePath(trail), QStringLiteral("REVIZIJA_SIFRANTI.db")}};
    QStringList written;
    for (const auto& [source, name] : copies) {
        if (!QFileInfo::exists(source))
            continue;
        copyDatabaseFile(source, QDir(folder).filePath(name));
        written << name;
    }
    return written;
}

} // namespace gk::domain
