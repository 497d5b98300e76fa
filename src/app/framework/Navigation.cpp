/*
 * Builds a toolbar whose buttons act on one record form at a time and keeps track of which form
 * that is. Changes of focus window or child window lead to updateActiveForm(), which lets the old
 * form take back its button states before the new one shows its own. A press is passed to the
 * active form's run(). The same class serves the main window, with an area of child windows, and a
 * single hosted form, without one.
 */
#include "app/framework/Navigation.h"

#include "app/framework/Mkfform.h"
#include "app/framework/NavigationIcons.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

namespace gk::app {

namespace {

// Tisk leaves the switch and gets the text after it, so every path returns a string.
QString tooltipOf(NavButton b)
{
    switch (b) {
    case NavButton::First:
        return QStringLiteral("Prvi podatek [CTRL+LEVO]");
    case NavButton::Previous:
        return QStringLiteral("Prejšnji podatek [CTRL+GOR]");
    case NavButton::Next:
        return QStringLiteral("Naslednji podatek [CTRL+DOL]");
    case NavButton::Last:
        return QStringLiteral("Zadnji podatek [CTRL+DESNO]");
    case NavButton::Goto:
        return QStringLiteral("Skoči na zapis [CTRL+G]");
    case NavButton::New:
        return QStringLiteral("Nov dokument [CTRL+N]");
    case NavButton::Uredi:
        return QStringLiteral("Uredi [CTRL+E]");
    case NavButton::Save:
        return QStringLiteral("Shrani [CTRL+S]");
    case NavButton::Delete:
        return QStringLiteral("Briši");
    case NavButton::Undo:
        return QStringLiteral("Razveljavi vnos [CTRL+U]");
    case NavButton::Pregled:
        return QStringLiteral("Pregled");
    case NavButton::Tisk:
        break;
    }
    return QStringLiteral("Tiskaj [CTRL+P]");
}

// A separator follows these.
bool endsGroup(NavButton b)
{
    return b == NavButton::Last || b == NavButton::Goto || b == NavButton::Undo;
}

} // namespace

Navigation::Navigation(QMdiArea* area, QWidget* parent) : QToolBar(parent), m_area(area)
{
    build();
    connect(area, &QMdiArea::subWindowActivated, this, &Navigation::updateActiveForm);
}

// m_area stays null here; currentRecordForm() tests m_hosted first and does not reach the area.
Navigation::Navigation(Mkfform& hosted, QWidget* parent) : QToolBar(parent), m_hosted(&hosted)
{
    build();
}

void Navigation::build()
{
    setObjectName(QStringLiteral("navigation"));
    setWindowTitle(QString());
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Unlike NoContextMenu, this does not pass the request on to the parent window, whose own menu
    // could otherwise open.
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setVisible(false);
    for (NavButton b : allNavButtons) {
        // The keys in the tooltips are only texts: the keys that act belong to "Premiki".
        QAction* action = addAction(navigationIcon(b), tooltipOf(b));
        action->setToolTip(tooltipOf(b));
        action->setEnabled(false);
        // m_active is a QPointer: it turns null when the form is destroyed, and a press then does
        // nothing.
        connect(action, &QAction::triggered, this, [this, b] {
            if (m_active)
                m_active->run(b);
        });
        // button() looks up by the same enum value, so the values have to stay within 0 to the
        // number of buttons less one.
        m_buttons[static_cast<std::size_t>(b)] = action;
        if (endsGroup(b))
            addSeparator();
    }
    // Catches dialogs and other programs taking the focus; switching child windows inside the main
    // window is reported by subWindowActivated.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Navigation::updateActiveForm);
}

bool Navigation::isButtonEnabled(NavButton b) const
{
    return button(b)->isEnabled();
}

void Navigation::setButtonEnabled(NavButton b, bool enabled)
{
    button(b)->setEnabled(enabled);
}

void Navigation::disableAll()
{
    for (QAction* action : m_buttons)
        action->setEnabled(false);
}

Mkfform* Navigation::activeForm() const
{
    return m_active;
}

Mkfform* Navigation::currentRecordForm() const
{
    if (m_hosted)
        return QApplication::activeWindow() == window() ? m_hosted.data() : nullptr;
    // A child window stays "active" in its area while a dialog is the active window.
    if (!m_area || QApplication::activeWindow() != m_area->window())
        return nullptr;
    QMdiSubWindow* sub = m_area->activeSubWindow();
    return sub ? qobject_cast<Mkfform*>(sub->widget()) : nullptr;
}

void Navigation::updateActiveForm()
{
    Mkfform* now = currentRecordForm();
    // Several signals can report one change; without this test the form would give up and retake
    // the toolbar each time.
    if (now == m_active)
        return;
    // The order matters: the old form reads the buttons while they still show its states, and
    // showtoolbar() needs m_active to be the new form already.
    if (m_active)
        m_active->toolbarLost();
    m_active = now;
    if (now)
        now->showtoolbar();
}

// Another form's buttons are left alone. Clearing m_active also keeps a later update from calling
// toolbarLost() on the closing form.
void Navigation::formClosing(Mkfform* form)
{
    if (m_active && m_active != form)
        return;
    m_active = nullptr;
    disableAll();
}

} // namespace gk::app
