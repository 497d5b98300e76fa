#pragma once

#include <QSet>
#include <QTextBrowser>

namespace gk::app {

struct Session;

// The help file GK: GK.html in the installation folder when there is one (so an
// installation can carry its own), else the copy built into the program. Its sections are
// anchors named as the forms are (PROM, PROMVNOS, SIKOPL ...), so that F1 finds the section
// of the form it is pressed in by the form's object name, with no list kept beside the file.
class HelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    static QString helpSource(const Session& session);
    // The one viewer, opened or brought forward, at the section `topic`, or at the start of
    // the file when the topic is empty.
    static HelpViewer* showHelp(const Session& session, QWidget* parent, const QString& topic = {});
    // The anchors of a help file as the viewer reads them.
    static QSet<QString> anchorsOf(const QString& source);
    // The section for a widget: the object name of the widget or of the nearest of its
    // parents that the file has an anchor for. On a main window whose area holds child
    // windows, the active child window's form. Empty: no section, the start of the file.
    static QString topicFor(const QWidget* widget, const QSet<QString>& anchors);
    // F1 anywhere in the program, modal dialogs included, opens the help at the section of
    // the window with the focus. `owner` owns the key and is the viewer's parent.
    static void installHelpKey(const Session& session, QWidget* owner);
};

} // namespace gk::app
