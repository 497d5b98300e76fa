#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace gk::app {

class Prompter;
struct Session;

// "Vnos Uporabnika": the user picks their code and types the password. Accepted only when it
// matches; then the session holds the user's level and code. Rejected otherwise, and the
// caller ends the program without a message. It has no close box: only its two buttons. A
// check that fails (the users' table unreadable) is said through the prompter, and the form
// stays for another try or "Prekliči".
class LoginForm : public QDialog {
    Q_OBJECT
public:
    LoginForm(Session& session, Prompter& prompter, QWidget* parent = nullptr);

    QComboBox* userList() const { return m_users; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QStatusBar* statusBar() const { return m_status; }

protected:
    bool event(QEvent* event) override;

private:
    void confirm();
    void showChosenName();

    Session& m_session;
    QComboBox* m_users;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QStatusBar* m_status = nullptr;
};

} // namespace gk::app
