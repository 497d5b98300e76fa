#include "app/shell/HelpViewer.h"

#include "app/shell/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace gk::app {

HelpViewer::HelpViewer(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("GK"));
    setWindowTitle(QStringLiteral("Pomoč – Glavna knjiga"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setOpenExternalLinks(false);
    resize(720, 640);
}

QString HelpViewer::helpSource(const Session& session)
{
    const QString own = QDir(session.startFolder).filePath(QStringLiteral("GK.html"));
    if (!session.startFolder.isEmpty() && QFileInfo::exists(own))
        return QFileInfo(own).absoluteFilePath();
    return QStringLiteral(":/help/GK.html");
}

void HelpViewer::showHelp(const Session& session, QWidget* parent)
{
    static QPointer<HelpViewer> open;
    if (!open) {
        open = new HelpViewer(parent);
        const QString source = helpSource(session);
        open->setSource(source.startsWith(u':') ? QUrl(QStringLiteral("qrc") + source) : QUrl::fromLocalFile(source));
    }
    open->show();
    open->raise();
    open->activateWindow();
}

} // namespace gk::app
