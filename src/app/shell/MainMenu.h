#pragma once

#include "domain/users/AccessLevels.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;

namespace gk::app {

class FormRegistry;
class MainWindow;

// The program's menu bar, installed once after the login in place of the platform's. Each
// bar is gated by the user's level whenever its menu is shown: a gated bar stays visible and
// is disabled, and so is a bar whose form or report the program does not carry yet.
class MainMenu : public QObject {
    Q_OBJECT
public:
    MainMenu(MainWindow& window, FormRegistry& forms);

    QMenuBar* menuBar() const { return m_bar; }
    // Evaluates every gate against the user's level and the forms registered now.
    void refresh();
    // CTRL+F12: the command window, brought forward when it is open already.
    void openCommandWindow();
    // Whether a record form's Undo holds CTRL+U now: the current child window says so, or
    // another enabled action on the bar ("Razveljavi vnos") is bound to it. "Uporabniki"
    // then leaves the key to it.
    bool recordUndoHoldsCtrlU() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QAction* action;
        domain::AccessGate gate;
        std::function<bool()> available;
    };

    QMenu* addMenu(const QString& title, const QKeySequence& hotKey = {});
    QAction* addPad(const QString& title, const QKeySequence& hotKey, std::function<bool()> available,
                    std::function<void()> run);
    QAction* addBar(QMenu* menu, const QString& text, std::function<bool()> available, std::function<void()> run,
                    const QKeySequence& hotKey = {});
    QAction* addForm(QMenu* menu, const QString& text, const QString& form, const QKeySequence& hotKey = {});
    // A bar whose action the program does not carry yet (a report, the upgrade, the designer).
    QAction* addPending(QMenu* menu, const QString& text);
    QShortcut* addHotKey(const QKeySequence& key, std::function<void()> run);
    void openForm(const QString& name);
    template <class Tool> void openTableTool();
    void build();
    void updateCtrlU();

    MainWindow& m_window;
    FormRegistry& m_forms;
    QMenuBar* m_bar = nullptr;
    QList<Entry> m_entries;
    QAction* m_users = nullptr;
    QShortcut* m_usersKey = nullptr;
};

} // namespace gk::app
