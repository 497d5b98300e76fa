#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QAction;

namespace gk::app {

class Mkfform;
class Navigation;

// A record form in a modal window of its own, for a form opened from inside a dialog (a code
// list from a search dialog's add button): the main window's toolbar and pads cannot be reached
// while a dialog is modal, so this window carries the form's own navigation toolbar (the same
// buttons, acting on this form alone), the "Premiki" keys (F3 New, F4 Uredi, F9 Save, CTRL+U
// Undo ...) and "Zapri okno" (ESC, the toolbar's last button, the close box), which closes it
// only while the form browses. The window owns the form and shows its caption.
class FormHost : public QDialog {
    Q_OBJECT
public:
    FormHost(Mkfform& form, QWidget* parent);
    ~FormHost() override;

    Mkfform* form() const;
    Navigation* navigation() const { return m_navigation; }
    QAction* zapriOkno() const { return m_zapri; }
    // The code on screen when the window closed, if the form stored a row while it was open;
    // empty otherwise.
    const QString& storedCode() const { return m_storedCode; }

    // Closes the window unless the form is editing (which says why it stays open).
    void reject() override;

protected:
    bool event(QEvent* event) override;

private:
    QPointer<Mkfform> m_form;
    Navigation* m_navigation = nullptr;
    QAction* m_zapri = nullptr;
    bool m_stored = false;
    QString m_storedCode;
};

// How a FormHost is run: exec() unless told otherwise (tests show it and act as the user would).
using FormHostRunner = std::function<void(FormHost&)>;

} // namespace gk::app
