#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

class QAbstractButton;
class QWidget;

namespace gk::app {

// Where a window was last: its place and size (a child window's within the main window's
// area, a window of its own on the screen), whether it was maximised, its grids' column
// widths by grid name, and the check boxes it remembers by name.
struct WindowPlace {
    QRect geometry;
    bool maximized = false;
    QHash<QString, QList<int>> columns;
    QHash<QString, bool> checks{};
};

// The places kept in the resource table gkres of the installation folder, one row per window:
// type "WINDOW", id and name the window's name (id holds only its first characters), data the
// place as JSON, updated the day it was written. Any failure to read or write is no failure
// of the program: the window then opens at its own size.
class WindowPlaceStore {
public:
    explicit WindowPlaceStore(QString gkresPath) : m_path(std::move(gkresPath)) {}
    std::optional<WindowPlace> load(const QString& name) const;
    void save(const QString& name, const WindowPlace& place) const;

private:
    QString m_path;
};

// Watches every window of the program as it is shown and hidden: a form or dialog with a name
// opens where it was when it last closed (kept inside the visible area), and is remembered
// when it closes. Installed once on the application for the run.
class WindowPlaces : public QObject {
    Q_OBJECT
public:
    explicit WindowPlaces(const QString& gkresPath, QObject* parent = nullptr);

    // A window that always opens in its own place (the login, centred), never remembered.
    static void keepOwnPlace(QWidget* window);
    // A window that opens maximised until it has a place of its own (the preview).
    static void opensMaximized(QWidget* window);
    // A check box of a window whose state comes back with the window's place (a form's choice
    // of what it shows); it is known by its object name.
    static void remembersChecked(QAbstractButton* box);
    // The place kept inside `room`: no larger than it, and wholly inside it.
    static QRect clamped(const QRect& place, const QRect& room);

    const WindowPlaceStore& store() const { return m_store; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore(QWidget* window, const QString& name);
    void remember(QWidget* window, const QString& name);

    WindowPlaceStore m_store;
};

} // namespace gk::app
