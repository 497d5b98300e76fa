/*
 * Remembers where windows were, how wide their grid columns were and which marked boxes were
 * checked, and puts this back when they next open. An event filter on the whole application
 * catches a window's first show, which leads to restore(), and its later hides, which lead to
 * remember(). The form's object name is the key, and windows without one are ignored.
 * WindowPlaceStore keeps each place as JSON text in one row; engine errors are logged there and
 * not passed on.
 */
#include "app/framework/WindowPlaces.h"

#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDate>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <algorithm>

namespace gk::app {

namespace {

const QString Alias = QStringLiteral("gkres");
const QString Type = QStringLiteral("WINDOW");
// The second column takes only the first 12 characters of the name. Rows are looked up by the full
// name, so two forms alike in those 12 stay apart.
constexpr int IdWidth = 12;
// These marks are dynamic properties, so they go away with their widget, and one never set reads
// as false.
constexpr const char* OwnPlaceProperty = "gkKeepsOwnPlace";
constexpr const char* MaximizedProperty = "gkOpensMaximized";
constexpr const char* ShownProperty = "gkPlaceShown";
constexpr const char* CheckProperty = "gkRemembersChecked";

// Produces, for example, {"columns":{"grid":[80,200]},"h":300,"max":false,"w":400,"x":10,"y":20}.
// "checks" is left out when empty, and fromJson() reads its absence as no checks.
QByteArray toJson(const WindowPlace& place)
{
    QJsonObject columns;
    for (auto it = place.columns.cbegin(); it != place.columns.cend(); ++it) {
        QJsonArray widths;
        for (int w : it.value())
            widths.append(w);
        columns.insert(it.key(), widths);
    }
    QJsonObject checks;
    for (auto it = place.checks.cbegin(); it != place.checks.cend(); ++it)
        checks.insert(it.key(), it.value());
    const QRect& g = place.geometry;
    QJsonObject o{{"x", g.x()}, {"y", g.y()}, {"w", g.width()}, {"h", g.height()},
                  {"max", place.maximized}, {"columns", columns}};
    if (!checks.isEmpty())
        o.insert("checks", checks);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<WindowPlace> fromJson(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    WindowPlace place;
    // A missing or non-numeric value reads as 0, so a text without a size is refused as a whole by
    // the next test.
    place.geometry = QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("w").toInt(), o.value("h").toInt());
    if (place.geometry.width() <= 0 || place.geometry.height() <= 0)
        return std::nullopt;
    place.maximized = o.value("max").toBool();
    const QJsonObject columns = o.value("columns").toObject();
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QList<int> widths;
        for (const QJsonValue& w : it.value().toArray())
            widths << w.toInt();
        place.columns.insert(it.key(), widths);
    }
    const QJsonObject checks = o.value("checks").toObject();
    for (auto it = checks.begin(); it != checks.end(); ++it)
        place.checks.insert(it.key(), it.value().toBool());
    return place;
}

// The window that holds a form's place: a child window's frame, or the window itself.
QWidget* placeHolderOf(QObject* watched)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return nullptr;
    // Tested first because a child window inside the MDI area is not a top-level window and would
    // fail isWindow().
    if (qobject_cast<QMdiSubWindow*>(w))
        return w;
    if (!w->isWindow())
        return nullptr;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return nullptr;
    // The main window is maximised by the start-up; the platform's own boxes place themselves.
    if (qobject_cast<QMainWindow*>(w) || qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w)
        || qobject_cast<QColorDialog*>(w))
        return nullptr;
    return w;
}

QString nameOf(QWidget* holder)
{
    QWidget* window = holder;
    // The name and the own-place mark are read from the form inside the frame, not from the
    // QMdiSubWindow.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(holder))
        window = sub->widget();
    if (!window || window->property(OwnPlaceProperty).toBool())
        return {};
    return window->objectName();
}

QRect roomFor(QWidget* holder, const QRect& place)
{
    if (qobject_cast<QMdiSubWindow*>(holder))
        return holder->parentWidget() ? holder->parentWidget()->rect() : QRect();
    // When the saved centre lies on no screen, for example after a monitor was unplugged, the
    // holder's own screen is used and clamped() brings the window onto it.
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = holder->screen() ? holder->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<QAbstractButton*> remembered(QWidget* window)
{
    QList<QAbstractButton*> boxes;
    // findChildren() also descends into dialogs owned by the form; comparing window() leaves their
    // boxes out.
    for (QAbstractButton* box : window->findChildren<QAbstractButton*>())
        if (box->property(CheckProperty).toBool() && !box->objectName().isEmpty() && box->window() == window->window())
            boxes << box;
    return boxes;
}

QList<QTableView*> gridsOf(QWidget* window)
{
    QList<QTableView*> grids;
    // The object name becomes the key of the saved widths, so the grids of one form need different
    // names.
    for (QTableView* view : window->findChildren<QTableView*>())
        if (!view->objectName().isEmpty() && view->window() == window->window())
            grids << view;
    return grids;
}

} // namespace

// ---------------------------------------------------------------- store

std::optional<WindowPlace> WindowPlaceStore::load(const QString& name) const
{
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return std::nullopt;
    try {
        engine::Workspace ws(QStringLiteral("gkres"));
        ws.attach(m_path, Alias);
        engine::Cursor rows(ws, Alias, Alias);
        rows.setFilter({QStringLiteral("rtrim(type) = ? AND name = ?"), {engine::Value(Type), engine::Value(name)}});
        if (!rows.first())
            return std::nullopt;
        return fromJson(rows.text(QStringLiteral("data")));
    } catch (const engine::EngineError& e) {
        qWarning("gkres: %s", qPrintable(e.message()));
        return std::nullopt;
    }
}

void WindowPlaceStore::save(const QString& name, const WindowPlace& place) const
{
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return;
    try {
        engine::Workspace ws(QStringLiteral("gkres"));
        ws.attach(m_path, Alias);
        engine::Cursor rows(ws, Alias, Alias);
        rows.setFilter({QStringLiteral("rtrim(type) = ? AND name = ?"), {engine::Value(Type), engine::Value(name)}});
        const QString data = QString::fromUtf8(toJson(place));
        ws.begin();
        // Updating in place keeps one row for a name, since load() reads only the first match.
        if (rows.first()) {
            rows.setValue(QStringLiteral("data"), engine::Value(data));
            rows.setValue(QStringLiteral("updated"), engine::Value(QDate::currentDate()));
        } else {
            rows.appendRow({engine::Value(Type), engine::Value(name.left(IdWidth)), engine::Value(name),
                            engine::Value(false), engine::Value::integer(0), engine::Value(data),
                            engine::Value(QDate::currentDate())});
        }
        ws.commit();
    } catch (const engine::EngineError& e) {
        // A read-only installation folder keeps no places; the work itself goes on.
        qWarning("gkres: %s", qPrintable(e.message()));
    }
}

// ---------------------------------------------------------------- watching the windows

WindowPlaces::WindowPlaces(const QString& gkresPath, QObject* parent) : QObject(parent), m_store(gkresPath)
{
    // qApp must exist by now. The filter sees the events of the whole application, hence the cheap
    // type test at the start of eventFilter().
    qApp->installEventFilter(this);
}

void WindowPlaces::keepOwnPlace(QWidget* window)
{
    window->setProperty(OwnPlaceProperty, true);
}

void WindowPlaces::opensMaximized(QWidget* window)
{
    // Read only when no place is stored, so the user's last state wins. It has to be set before
    // the first show.
    window->setProperty(MaximizedProperty, true);
}

void WindowPlaces::remembersChecked(QAbstractButton* box)
{
    // The box also needs an object name, or remembered() passes over it.
    box->setProperty(CheckProperty, true);
}

// Shrinks first, then shifts. With a room of 1920 by 1080 at 0,0, a place at x 1800 and 400 wide
// moves to x 1520. The far edge is left + width because QRect::right() is one less. As w and h
// never exceed the room, the upper bounds are never below the lower ones, which std::clamp
// requires.
QRect WindowPlaces::clamped(const QRect& place, const QRect& room)
{
    if (!room.isValid())
        return place;
    const int w = std::min(place.width(), room.width());
    const int h = std::min(place.height(), room.height());
    const int x = std::clamp(place.x(), room.left(), room.left() + room.width() - w);
    const int y = std::clamp(place.y(), room.top(), room.top() + room.height() - h);
    return {x, y, w, h};
}

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Spontaneous events come from the window system, for example on minimising, and do not mean
    // that the program opened or closed a form.
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous())
        return false;
    QWidget* holder = placeHolderOf(watched);
    if (!holder)
        return false;
    const QString name = nameOf(holder);
    if (name.isEmpty())
        return false;
    if (type == QEvent::Show && !holder->property(ShownProperty).toBool()) {
        // Marked before restore(), so that a Show event set off by restoring does not start it
        // again. The mark stays, so a form hidden and shown again keeps its present place.
        holder->setProperty(ShownProperty, true);
        restore(holder, name);
    } else if (type == QEvent::Hide && holder->property(ShownProperty).toBool()) {
        remember(holder, name);
    }
    return false;
}

void WindowPlaces::restore(QWidget* holder, const QString& name)
{
    const std::optional<WindowPlace> place = m_store.load(name);
    QWidget* window = holder;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(holder))
        window = sub->widget();
    if (!place) {
        if (window->property(MaximizedProperty).toBool())
            holder->setWindowState(holder->windowState() | Qt::WindowMaximized);
        return;
    }
    // setChecked() emits toggled when the state changes, so connected slots run before the grids
    // are sized. A box with no saved entry keeps its state.
    for (QAbstractButton* box : remembered(holder))
        if (const auto it = place->checks.constFind(box->objectName()); it != place->checks.cend())
            box->setChecked(*it);
    for (QTableView* grid : gridsOf(holder)) {
        const QList<int> widths = place->columns.value(grid->objectName());
        QHeaderView* header = grid->horizontalHeader();
        if (widths.size() != header->count())
            continue; // the grid has other columns now
        // A hidden column is saved with width 0 and is skipped here.
        for (int c = 0; c < widths.size(); ++c)
            if (widths[c] > 0)
                header->resizeSection(c, widths[c]);
    }
    // Set before maximising, so that the window has this size to return to.
    holder->setGeometry(clamped(place->geometry, roomFor(holder, place->geometry)));
    if (place->maximized)
        holder->setWindowState(holder->windowState() | Qt::WindowMaximized);
}

void WindowPlaces::remember(QWidget* holder, const QString& name)
{
    // The geometry of a minimised window says nothing useful about its place, so what was saved
    // earlier stays.
    if (holder->isMinimized())
        return;
    WindowPlace place;
    place.maximized = holder->isMaximized();
    // normalGeometry() gives the size before maximising but works only for top-level windows; a
    // maximised child window saves its current geometry.
    place.geometry = place.maximized && holder->isWindow() ? holder->normalGeometry() : holder->geometry();
    for (QTableView* grid : gridsOf(holder)) {
        QList<int> widths;
        for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
            widths << grid->horizontalHeader()->sectionSize(c);
        place.columns.insert(grid->objectName(), widths);
    }
    for (QAbstractButton* box : remembered(holder))
        place.checks.insert(box->objectName(), box->isChecked());
    m_store.save(name, place);
}

} // namespace gk::app
