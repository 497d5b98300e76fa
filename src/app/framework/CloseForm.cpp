/*
 * Closes a form together with the MDI child window around it, if any.
 */
#include "app/framework/CloseForm.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace gk::app {

void closeForm(QWidget* form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        sub->close();
    else
        form->close();
}

} // namespace gk::app
