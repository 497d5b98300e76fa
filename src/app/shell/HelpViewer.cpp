#include "app/shell/HelpViewer.h"

#include "app/shell/Session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace gk::app {

namespace {

QUrl urlOf(const QString& source, const QString& topic)
{
    QUrl url = source.startsWith(u':') ? QUrl(QStringLiteral("qrc") + source) : QUrl::fromLocalFile(source);
    if (!topic.isEmpty())
        url.setFragment(topic);
    return url;
}

QString nameWithAnchor(const QWidget* w, const QSet<QString>& anchors)
{
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && anchors.contains(w->objectName()))
            return w->objectName();
    return {};
}

// F1 is caught before any widget sees it rather than bound as a shortcut: a shortcut of the
// main window does not fire while a modal dialog (the entry dialog, a search) has the focus.
class HelpKey : public QObject {
public:
    HelpKey(const Session& session, QWidget* owner) : QObject(owner), m_session(session), m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        QWidget* where = QApplication::focusWidget();
        if (!where)
            where = QApplication::activeWindow();
        if (!where && watched->isWidgetType())
            where = static_cast<QWidget*>(watched);
        // Inside the help itself F1 leaves the reader where they are.
        if (where && qobject_cast<HelpViewer*>(where->window()))
            return true;
        const QString source = HelpViewer::helpSource(m_session);
        HelpViewer::showHelp(m_session, m_owner, HelpViewer::topicFor(where, HelpViewer::anchorsOf(source)));
        return true;
    }

private:
    const Session& m_session;
    QWidget* m_owner;
};

} // namespace

HelpViewer::HelpViewer(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("GK"));
    setWindowTitle(QStringLiteral("Pomoč – Glavna knjiga"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setOpenExternalLinks(false);
    resize(760, 680);
}

QString HelpViewer::helpSource(const Session& session)
{
    const QString own = QDir(session.startFolder).filePath(QStringLiteral("GK.html"));
    if (!session.startFolder.isEmpty() && QFileInfo::exists(own))
        return QFileInfo(own).absoluteFilePath();
    return QStringLiteral(":/help/GK.html");
}

HelpViewer* HelpViewer::showHelp(const Session& session, QWidget* parent, const QString& topic)
{
    static QPointer<HelpViewer> open;
    // Over a modal dialog the help is the dialog's own window, since every other window waits
    // for the dialog and could not be scrolled; it closes with the dialog.
    QWidget* host = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
    if (open && open->parentWidget() != host)
        delete open;
    if (!open)
        open = new HelpViewer(host);
    const QUrl url = urlOf(helpSource(session), topic);
    // The same file again only scrolls; without a topic back to its start.
    open->setSource(url);
    open->show();
    open->raise();
    open->activateWindow();
    if (topic.isEmpty())
        open->verticalScrollBar()->setValue(0);
    return open;
}

QSet<QString> HelpViewer::anchorsOf(const QString& source)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    QSet<QString> anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QString& name : block.charFormat().anchorNames())
            anchors.insert(name);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QString& name : it.fragment().charFormat().anchorNames())
                anchors.insert(name);
    }
    return anchors;
}

QString HelpViewer::topicFor(const QWidget* widget, const QSet<QString>& anchors)
{
    if (QString topic = nameWithAnchor(widget, anchors); !topic.isEmpty())
        return topic;
    const auto* main = widget ? qobject_cast<const QMainWindow*>(widget->window()) : nullptr;
    const auto* area = main ? qobject_cast<const QMdiArea*>(main->centralWidget()) : nullptr;
    const QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    return sub ? nameWithAnchor(sub->widget(), anchors) : QString();
}

void HelpViewer::installHelpKey(const Session& session, QWidget* owner)
{
    qApp->installEventFilter(new HelpKey(session, owner));
}

} // namespace gk::app
