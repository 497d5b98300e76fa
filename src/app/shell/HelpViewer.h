#pragma once

#include <QTextBrowser>

namespace gk::app {

struct Session;

// The help file GK: GK.html in the installation folder when there is one (so an
// installation can carry its own), else the copy built into the program.
class HelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    static QString helpSource(const Session& session);
    static void showHelp(const Session& session, QWidget* parent);
};

} // namespace gk::app
