#pragma once

#include "app/framework/RecordFlags.h"

#include <QPointer>
#include <QToolBar>
#include <array>

class QMdiArea;

namespace gk::app {

class Mkfform;

// The navigation toolbar `navigation`, one for the whole run (the main window holds it as
// `tool`). Its buttons act on the active record form: the record form in the main window's
// active child window while the main window itself is the active window. Whenever that
// changes, the form that was active copies the buttons back into its flags and the toolbar is
// disabled, and the form that becomes active shows its flags. So the toolbar is inert while a
// dialog, another program or a child window that is no record form is active.
// A record form hosted in a window of its own (FormHost) has a toolbar of its own, which acts
// on that one form while its window is the active window.
class Navigation : public QToolBar {
    Q_OBJECT
public:
    explicit Navigation(QMdiArea* area, QWidget* parent = nullptr);
    Navigation(Mkfform& hosted, QWidget* parent);

    QAction* button(NavButton b) const { return m_buttons[static_cast<std::size_t>(b)]; }
    bool isButtonEnabled(NavButton b) const;
    void setButtonEnabled(NavButton b, bool enabled);
    void disableAll();

    Mkfform* activeForm() const;
    // A record form is closing: when it owned the toolbar, every button goes off.
    void formClosing(Mkfform* form);
    // Looks again at which record form is active; run on every change of active window.
    void updateActiveForm();

private:
    void build();
    Mkfform* currentRecordForm() const;

    QPointer<QMdiArea> m_area;
    QPointer<Mkfform> m_hosted;
    std::array<QAction*, allNavButtons.size()> m_buttons{};
    QPointer<Mkfform> m_active;
};

} // namespace gk::app
