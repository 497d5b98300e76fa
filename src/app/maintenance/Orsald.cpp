/*
 * Carries out the transfer to a new period from a form that holds two ledger tables exclusively
 * while it is open. The constructor opens the workspace and then the two cursors on it; the action
 * asks for confirmation, has the databases copied and runs the transfer on that same workspace.
 * Declining closes the form, a failed copy leaves it open, and a finished transfer reports the
 * copy's folder before closing.
 */
#include "app/maintenance/Orsald.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/CloseForm.h"
#include "app/framework/Prompter.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/posting/PostingTools.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/maintenance/SafetyCopy.h"
#include "domain/yearend/YearEnd.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {
const QString Title = QStringLiteral("Saldiranje");
}

Orsald::Orsald(MainWindow& main)
    : QWidget(nullptr), m_main(main), m_workspace(ledgerWorkspace(main, Title))
{
    setObjectName(QStringLiteral("ORSALD"));
    setWindowTitle(Title);
    // The cursors are built on the workspace, which the initialiser list has already made. In the
    // class they are declared after it, so they are also destroyed before it.
    m_promgk = std::make_unique<engine::Cursor>(*m_workspace, QStringLiteral("GK"), QStringLiteral("PROMGK"),
                                                engine::Use::Exclusive);
    m_promsa = std::make_unique<engine::Cursor>(*m_workspace, QStringLiteral("GK"), QStringLiteral("PROMSA"),
                                                engine::Use::Exclusive);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Program zbriše vse analitične knjižbe in tvori otvoritveno stanje"), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_copy = new SafetyCopyBox(this);
    layout->addWidget(m_copy);
    m_button = new QPushButton(QStringLiteral("&Saldiranje"), this);
    layout->addWidget(m_button);
    // The guard gets a plain pointer; the form keeps ownership, and the workspace is not replaced
    // during the form's life.
    onAction(m_button, &QPushButton::clicked, this, m_main.prompter(), m_workspace.get(), &Orsald::saldiranje);
}

// Defaulted here because the header only forward-declares Workspace and Cursor, and unique_ptr
// needs the complete types to delete them.
Orsald::~Orsald() = default;

void Orsald::closeEvent(QCloseEvent* event)
{
    // Only the cursors go; the workspace stays until the widget is destroyed. Resetting an empty
    // pointer does nothing, so a second close is no problem.
    m_promgk.reset();
    m_promsa.reset();
    QWidget::closeEvent(event);
}

void Orsald::saldiranje()
{
    Prompter& p = m_main.prompter();
    if (!p.ask(Title, QStringLiteral("Ta operacija bo zbrisala vse knjižbe. Nadaljujem?"), Icon::Question, false)) {
        closeForm(this);
        return;
    }
    const QString gk = m_main.session().gkPath;
    const QString ledger = QFileInfo(gk).absolutePath();
    // The two pairs name the very tables this form holds exclusively. Orinde passes an empty list
    // there, as it has no cursors of its own while copying.
    domain::SafetyCopyRequest copy{ledger, domain::businessYearDatabases(ledger),
                                   {{gk, QStringLiteral("PROMGK")}, {gk, QStringLiteral("PROMSA")}}, Title};
    // A copy that failed stops the transfer before anything changed; the form stays open.
    if (!m_copy->copyBefore(p, copy))
        return;
    domain::transferToNewPeriod(*m_workspace, QDate::currentDate());
    m_copy->tellWhere(p, Title);
    closeForm(this);
}

} // namespace gk::app
