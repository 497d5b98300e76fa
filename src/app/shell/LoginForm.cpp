/*
 * Lists the users from a table in a combo box, checks the typed password and, on a match, writes
 * the user into the session. The list is read once, in the constructor; showChosenName() keeps the
 * name field in step with the chosen row. confirm() ends the dialog either way, accepted or
 * rejected, unless the check throws. The session is changed only on success.
 */
#include "app/shell/LoginForm.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryBehaviour.h"
#include "app/framework/WindowPlaces.h"
#include "app/shell/Session.h"
#include "domain/users/Login.h"
#include "engine/AuditTrail.h"
#include "engine/Cursor.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTreeView>

namespace gk::app {

LoginForm::LoginForm(Session& session, Prompter& prompter, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("LOGIN"));
    setWindowTitle(QStringLiteral("Vnos Uporabnika"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    WindowPlaces::keepOwnPlace(this); // always centred

    auto* model = new QStandardItemModel(0, 2, this);
    // Without a workspace the list stays empty, and confirm() then rejects.
    if (session.workspace) {
        engine::Cursor users(*session.workspace, QStringLiteral("SIFRANTI"), QStringLiteral("UPOR"));
        users.setOrder(QStringLiteral("sif_up"));
        for (bool ok = users.first(); ok; ok = users.next())
            model->appendRow({new QStandardItem(users.text(QStringLiteral("sif_up")).trimmed()),
                              new QStandardItem(users.text(QStringLiteral("naz_up")).trimmed())});
    }
    m_users = new QComboBox(this);
    // A plain list popup would show one column; the tree view shows code and name side by side,
    // while the closed box shows the code.
    auto* view = new QTreeView(m_users);
    view->setRootIsDecorated(false);
    view->header()->hide();
    view->setAllColumnsShowFocus(true);
    m_users->setModel(model);
    m_users->setView(view);
    m_users->setModelColumn(0); // typing searches the codes incrementally
    m_users->setStatusTip(QStringLiteral("Šifra uporabnika"));
    m_name = new QLineEdit(this);
    m_name->setReadOnly(true);
    // The name merely follows the code, so Tab passes over it from the list to the password.
    m_name->setFocusPolicy(Qt::NoFocus);
    m_name->setStatusTip(QStringLiteral("Naziv uporabnika"));
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    m_password->setStatusTip(QStringLiteral("Geslo uporabnika"));
    selectAllOnEntry(m_password);
    upperCaseAsTyped(m_password);
    m_ok = new QPushButton(QStringLiteral("V redu"), this);
    m_ok->setStatusTip(QStringLiteral("Potrdi"));
    // Enter in the password field presses this button.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Prekliči"), this);
    m_cancel->setStatusTip(QStringLiteral("Prekini"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Šifra "), this), 0, 0);
    grid->addWidget(m_users, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Naziv"), this), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Geslo"), this), 2, 0);
    grid->addWidget(m_password, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // A dialog is a window of its own, which the platform's status tips do not pass: the
    // login has its status bar, showing the text of the field the cursor is in, or under the mouse.
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setSizeGripEnabled(false);
    grid->addWidget(m_status, 4, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 220);
    // The signal comes for the whole application, so focus moving to another window is ignored.
    // With this dialog as the context, the connection ends when the dialog is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            m_status->showMessage(now->statusTip());
    });
    // The whole caption, with room for the frame's buttons and icon.
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(windowTitle()) * 3 / 2 + 160);

    connect(m_users, &QComboBox::currentIndexChanged, this, &LoginForm::showChosenName);
    onAction(m_ok, &QPushButton::clicked, this, prompter, nullptr, &LoginForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (model->rowCount() > 0)
        m_users->setCurrentIndex(0);
    // Called directly because selecting a row that is already current emits no signal, and an
    // empty list selects none.
    showChosenName();
    m_password->setFocus();
}

// Takes status tips for the dialog's own bar and stops them there, and centres the dialog when it
// is shown. Apart from the tips, events still go on to QDialog.
bool LoginForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        m_status->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not move the dialog again. For a screen centre of (960, 540) a 400 by 200 dialog goes
    // to (761, 441), as its own centre is (199, 99).
    if (event->type() == QEvent::Show && !event->spontaneous()) { // centred on the screen
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    return QDialog::event(event);
}

// Column 1 of the model holds the name; row -1 means nothing is chosen and clears the field.
void LoginForm::showChosenName()
{
    const int row = m_users->currentIndex();
    m_name->setText(row < 0 ? QString() : m_users->model()->index(row, 1).data().toString());
}

// An empty result covers a wrong password, no chosen user and no workspace alike, and closes the
// dialog without a second try. An exception from authenticate() leaves before the session is
// touched, with the dialog still open.
void LoginForm::confirm()
{
    std::optional<domain::LoggedInUser> user;
    if (m_users->currentIndex() >= 0 && m_session.workspace)
        user = domain::authenticate(*m_session.workspace, m_users->currentText(), m_password->text());
    if (!user) {
        reject();
        return;
    }
    // The code and level come from the authenticated user and not from the widgets; both are in
    // the session before accept() lets the caller go on.
    m_session.sif_up = user->code;
    engine::audit::setActor(user->code); // every change from here on is theirs in the trail
    m_session.sto_up = user->level;
    accept();
}

} // namespace gk::app
