#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace gk::app {

class MainWindow;

// Forms by their names (SIKOPL, PROM, PODA ...), so the menu and the command window's
// DO FORM open them the same way. Names compare without regard to letter case.
class FormRegistry {
public:
    // A factory builds the form for the main window; nullptr means it refused to open and
    // has said why (or, like the command window below level 5, has nothing to say).
    using Factory = std::function<QWidget*(MainWindow&)>;

    // A record form (Mkfform) always opens itself as a child window, whatever its kind.
    enum class Kind {
        Child,  // a child window of the main window's QMdiArea
        Window, // a window of its own over the main window (the about box)
        Modal,  // a dialog the rest of the program waits for
    };

    void add(const QString& name, Factory factory, Kind kind = Kind::Child);
    bool contains(const QString& name) const;
    QStringList names() const;

    // Opens the form; returns its widget, or nullptr when the name is unknown or the form
    // did not open. An engine error while it opens is shown as "Napaka".
    QWidget* open(const QString& name, MainWindow& window) const;
    // Builds the form without placing it anywhere, for a caller that hosts it itself; nullptr
    // as open() says.
    QWidget* create(const QString& name, MainWindow& window) const;

private:
    struct Entry {
        Factory factory;
        Kind kind;
    };
    QHash<QString, Entry> m_entries;
};

// The forms the program carries, one line each. The registry must outlive the main window's
// forms, since the command window opens forms through it.
void registerForms(FormRegistry& registry);

} // namespace gk::app
