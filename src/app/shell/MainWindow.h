#pragma once

#include <QMainWindow>

class QMdiArea;

namespace gk::app {

class Navigation;
class Prompter;
struct Session;

// The program's one main window: grey, maximised, holding every form as a child window.
// Closing it by any road asks `zapri` first.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Session& session, Prompter& prompter, QWidget* parent = nullptr);
    QMdiArea* workspace() const { return m_area; }
    Session& session() { return m_session; }
    Prompter& prompter() { return m_prompter; }
    // The navigation toolbar `tool`; null until the start-up creates it.
    Navigation* tool() const { return m_tool; }
    // Creates `tool` and docks it along the top, immovable.
    Navigation* createNavigation();

    // The shutdown question; false when the user declines. Then every record form with
    // unsaved changes asks "Shranim podatke ?" and saves or drops them; a refused save
    // cancels the shutdown with that form in front.
    bool zapri();
    // "Konec": ends the program through zapri.
    void endProgram();
    // "Spremeni leto": closes the data, blanks the ledger folder for the next start.
    void changeYear();
    void showHelp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Session& m_session;
    Prompter& m_prompter;
    QMdiArea* m_area;
    Navigation* m_tool = nullptr;
    bool m_confirmed = false;
};

} // namespace gk::app
