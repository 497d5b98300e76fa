/*
 * Adds the two record menus to the menu bar and ties their actions to the focused text field, the
 * toolbar buttons and the MDI area. appendRecordPads() builds everything once; after that, signals
 * and an event filter keep it current: each toolbar button passes its enabled state to its menu
 * action, OpenWindowsWatch counts child windows, and yieldWhileEnabled() hands a shared shortcut
 * back and forth. The main menus must already be on the bar, because only they are searched for
 * that shortcut.
 */
#include "app/framework/RecordPads.h"

#include "app/framework/Navigation.h"
#include "app/shell/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace gk::app {

namespace {

// The editing commands act on the field with the focus, whatever kind of text field it is.
void onFocusedField(const char* method)
{
    QWidget* w = QApplication::focusWidget();
    // An editable combo box holds the focus in place of its inner line edit, which is the widget
    // that has undo(), cut() and the like.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        w = combo->lineEdit();
    // Looking for the slot first, for example "undo()", makes the command do nothing on a button
    // or when no widget has the focus.
    if (w && w->metaObject()->indexOfMethod(QByteArray(method) + "()") >= 0)
        QMetaObject::invokeMethod(w, method);
}

// Keeps "Zapri okno" enabled while at least two child windows are open: with the toolbar,
// the three windows the bar asks for.
class OpenWindowsWatch : public QObject {
public:
    OpenWindowsWatch(QMdiArea* area, QAction* bar) : QObject(bar), m_area(area), m_bar(bar)
    {
        // Windows already open are watched from here; later ones are picked up through ChildAdded
        // on the viewport, which is the parent of the child windows.
        area->viewport()->installEventFilter(this);
        for (QMdiSubWindow* sub : area->subWindowList())
            sub->installEventFilter(this);
        update();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A child window is added while it is being built, before it is a QMdiSubWindow.
            if (watched == m_area->viewport())
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            break;
        case QEvent::ChildRemoved:
            if (watched == m_area->viewport())
                update();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            update();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void update()
    {
        int open = 0;
        // isHidden() is used rather than isVisible(), so the windows still count while the main
        // window itself is not on screen. Two shown and one hidden give 2, which enables the bar.
        for (QMdiSubWindow* sub : m_area->subWindowList())
            if (!sub->isHidden())
                ++open;
        m_bar->setEnabled(open >= 2);
    }

    QMdiArea* m_area;
    QAction* m_bar;
};

// Searches submenus at any depth; an action that opens a menu is also tested for the key itself.
QList<QAction*> actionsBoundTo(const QList<QAction*>& actions, const QKeySequence& key)
{
    QList<QAction*> found;
    for (QAction* a : actions) {
        if (a->menu())
            found += actionsBoundTo(a->menu()->actions(), key);
        if (a->shortcuts().contains(key))
            found << a;
    }
    return found;
}

// Two enabled actions with the same shortcut are ambiguous in Qt and neither fires, so `other`
// drops the key while `winner` is enabled. Its full list is copied once here and reapplied at each
// change, so shortcuts given to `other` later are lost at the next switch.
void yieldWhileEnabled(QAction* winner, QAction* other)
{
    const QKeySequence key = winner->shortcut();
    const QList<QKeySequence> own = other->shortcuts();
    auto apply = [other, key, own](bool winnerEnabled) {
        QList<QKeySequence> keys = own;
        if (winnerEnabled)
            keys.removeAll(key);
        other->setShortcuts(keys);
    };
    apply(winner->isEnabled());
    QObject::connect(winner, &QAction::enabledChanged, other, apply);
}

} // namespace

QList<QList<PremikiBar>> premikiBars()
{
    return {
        {{"Prvi zapis", QKeySequence(Qt::Key_F5), NavButton::First},
         {"Prejšnji zapis", QKeySequence(Qt::Key_F6), NavButton::Previous},
         {"Naslednji zapis", QKeySequence(Qt::Key_F7), NavButton::Next},
         {"Zadnji zapis", QKeySequence(Qt::Key_F8), NavButton::Last}},
        {{"Skoči na zapis", QKeySequence(Qt::CTRL | Qt::Key_G), NavButton::Goto}},
        {{"Novi zapis", QKeySequence(Qt::Key_F3), NavButton::New},
         {"Uredi", QKeySequence(Qt::Key_F4), NavButton::Uredi},
         {"Shrani zapis", QKeySequence(Qt::Key_F9), NavButton::Save},
         {"Tiskaj", QKeySequence(Qt::CTRL | Qt::Key_P), NavButton::Tisk}},
        {{"Razveljavi vnos", QKeySequence(Qt::CTRL | Qt::Key_U), NavButton::Undo}},
    };
}

RecordPads appendRecordPads(QMenuBar* menuBar, MainWindow& main)
{
    Navigation* tool = main.createNavigation();
    // Taken before the two pads are added, so that the search below does not find "Razveljavi
    // vnos" itself and strip its own key.
    const QList<QAction*> mainMenu = menuBar->actions();
    RecordPads pads;

    pads.uredi = menuBar->addMenu(QStringLiteral("&Uredi"));
    pads.uredi->setObjectName(QStringLiteral("Uredi"));
    pads.uredi->addAction(QStringLiteral("Razveljavi"), [] { onFocusedField("undo"); });
    pads.uredi->addAction(QStringLiteral("Uveljavi"), [] { onFocusedField("redo"); });
    pads.uredi->addSeparator();
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    pads.uredi->addAction(QStringLiteral("Izreži"), ctrl(Qt::Key_X), [] { onFocusedField("cut"); });
    pads.uredi->addAction(QStringLiteral("Kopiraj"), ctrl(Qt::Key_C), [] { onFocusedField("copy"); });
    pads.uredi->addAction(QStringLiteral("Prilepi"), ctrl(Qt::Key_V), [] { onFocusedField("paste"); });

    pads.premiki = menuBar->addMenu(QStringLiteral("Pr&emiki"));
    pads.premiki->setObjectName(QStringLiteral("Premiki"));
    for (const QList<PremikiBar>& group : premikiBars()) {
        if (!pads.premiki->isEmpty())
            pads.premiki->addSeparator();
        for (const PremikiBar& b : group) {
            QAction* button = tool->button(b.button);
            QAction* bar = pads.premiki->addAction(QString::fromUtf8(b.text), b.key, button, &QAction::trigger);
            // enabledChanged reports only later changes, so the present state is copied first.
            bar->setEnabled(button->isEnabled());
            QObject::connect(button, &QAction::enabledChanged, bar, &QAction::setEnabled);
            // The enum value is the index, so Goto lands in bars[4]; buttons without a bar keep a
            // null entry.
            pads.bars[static_cast<std::size_t>(b.button)] = bar;
        }
    }
    QMdiArea* area = main.workspace();
    pads.zapriOkno = pads.premiki->addAction(QStringLiteral("Zapri okno"), QKeySequence(Qt::Key_Escape), area, [area] {
        // A record form that is editing refuses in its close event.
        if (QMdiSubWindow* sub = area->activeSubWindow())
            sub->close();
    });
    new OpenWindowsWatch(area, pads.zapriOkno);

    QAction* undo = pads.bar(NavButton::Undo);
    for (QAction* other : actionsBoundTo(mainMenu, undo->shortcut()))
        yieldWhileEnabled(undo, other);
    return pads;
}

} // namespace gk::app
