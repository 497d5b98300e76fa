/*
 * Runs a record form inside a modal dialog with a navigation toolbar of its own. The constructor
 * builds the toolbar and keys, places the form below them and hands it the toolbar; from then on
 * the form's stored signal and reject() decide what storedCode() returns. ESC, the toolbar's last
 * button and the close box all end in reject().
 */
#include "app/framework/FormHost.h"

#include "app/framework/Mkfform.h"
#include "app/framework/Navigation.h"
#include "app/framework/RecordPads.h"

#include <QAction>
#include <QEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace gk::app {

FormHost::FormHost(Mkfform& form, QWidget* parent) : QDialog(parent), m_form(&form)
{
    setObjectName(form.objectName() + QStringLiteral("_host"));
    setModal(true);
    m_navigation = new Navigation(form, this);
    m_zapri = new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Zapri okno"), this);
    m_zapri->setToolTip(QStringLiteral("Zapri okno [ESC]"));
    m_zapri->setShortcut(QKeySequence(Qt::Key_Escape));
    m_zapri->setShortcutContext(Qt::WindowShortcut);
    connect(m_zapri, &QAction::triggered, this, &FormHost::reject);
    m_navigation->addSeparator();
    m_navigation->addAction(m_zapri);
    addAction(m_zapri);

    // The pad's keys, each enabled exactly while its button is, as on the menu bar.
    for (const QList<PremikiBar>& group : premikiBars())
        for (const PremikiBar& b : group) {
            QAction* button = m_navigation->button(b.button);
            auto* key = new QAction(QString::fromUtf8(b.text), this);
            key->setShortcut(b.key);
            key->setShortcutContext(Qt::WindowShortcut);
            // enabledChanged reports later changes only, so the starting state is copied by hand.
            key->setEnabled(button->isEnabled());
            connect(button, &QAction::enabledChanged, key, &QAction::setEnabled);
            // The key triggers the button's action instead of calling the form, so both take the
            // same path.
            connect(key, &QAction::triggered, button, &QAction::trigger);
            addAction(key);
        }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigation);
    layout->addWidget(&form, 1);
    // From here the form's tool() returns this toolbar in place of the main window's.
    form.openHosted(*m_navigation);
    form.show();
    setWindowTitle(form.windowTitle());
    connect(&form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(&form, &Mkfform::stored, this, [this] { m_stored = true; });
}

// m_form is null if the form has already been destroyed, and the delete then does nothing.
FormHost::~FormHost()
{
    // The form goes before its toolbar, which it tells that it is closing.
    delete m_form.data();
}

Mkfform* FormHost::form() const
{
    return m_form.data();
}

void FormHost::reject()
{
    if (m_form) {
        // close() returns false when the form ignores the close event, as it does while editing;
        // the dialog then stays open.
        if (!m_form->close())
            return;
        // The form can still be asked after close(), since even a widget deleted on closing is
        // destroyed only later, from the event loop. A form that stored nothing leaves the code
        // empty.
        if (m_stored)
            m_storedCode = m_form->currentCode();
    }
    QDialog::reject();
}

bool FormHost::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // The toolbar follows the window's activation, also where the platform reports no change
    // of focus window.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        m_navigation->updateActiveForm();
    return handled;
}

} // namespace gk::app
