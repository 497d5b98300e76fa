/*
 * Delivers events through runGuarded once a prompter is set; an event cut short by an exception
 * counts as not handled.
 */
#include "app/shell/GuardedApplication.h"

#include "app/framework/ActionGuard.h"

namespace gk::app {

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    if (!m_prompter)
        return QApplication::notify(receiver, event);
    bool handled = false;
    runGuarded(*m_prompter, nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace gk::app
