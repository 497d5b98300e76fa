#include "app/shell/Session.h"

#include <QDir>
#include <QFileInfo>

namespace gk::app {

QString Session::find(const QString& fileName) const
{
    QStringList folders;
    if (!ledgerFolder.isEmpty())
        folders << ledgerFolder;
    folders << searchPath;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

} // namespace gk::app
