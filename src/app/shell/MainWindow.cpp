#include "app/shell/MainWindow.h"

#include "app/framework/Mkfform.h"
#include "app/framework/Navigation.h"
#include "app/framework/Prompter.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/Session.h"
#include "app/shell/YearChange.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSessionManager>

namespace gk::app {

MainWindow::MainWindow(Session& session, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_prompter(prompter), m_area(new QMdiArea(this))
{
    setObjectName(QStringLiteral("GLAVNA"));
    m_area->setBackground(QBrush(QColor(192, 192, 192)));
    setCentralWidget(m_area);
    setWindowTitle(QStringLiteral("Glavna knjiga"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/glavnaknjiga.png")));
    HelpViewer::installHelpKey(m_session, this);
    // The operating system's shutdown asks the same question as the close box.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!manager.allowsInteraction() || !zapri())
            manager.cancel();
    });
}

Navigation* MainWindow::createNavigation()
{
    if (!m_tool) {
        m_tool = new Navigation(m_area, this);
        addToolBar(Qt::TopToolBarArea, m_tool);
        m_tool->show();
    }
    return m_tool;
}

bool MainWindow::zapri()
{
    // The shutdown question first: No leaves everything untouched, and only a bookkeeper
    // who means to end is asked about each form's unsaved lines.
    if (!m_prompter.ask(QStringLiteral("Opozorilo"), QStringLiteral("Res želiš končati delo ?"), Icon::Exclamation,
                        false))
        return false;
    for (QMdiSubWindow* sub : m_area->subWindowList())
        if (auto* form = qobject_cast<Mkfform*>(sub->widget())) {
            bool settled = false;
            form->guarded([&] { settled = form->settleBeforeQuit(); });
            if (!settled)
                return false;
        }
    return true;
}

void MainWindow::endProgram()
{
    if (!zapri())
        return;
    m_confirmed = true;
    m_area->closeAllSubWindows();
    m_session.closeDatabases();
    close();
    QApplication::quit();
}

void MainWindow::changeYear()
{
    // A form still editing holds the year: it is named, and nothing closes, so no other
    // form's work is lost on the way.
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        const auto* form = qobject_cast<const Mkfform*>(sub->widget());
        if (!form || !form->isEditing())
            continue;
        const QString name = sub->windowTitle().trimmed().isEmpty() ? form->objectName() : sub->windowTitle().trimmed();
        m_prompter.message(QStringLiteral("Spremeni leto"),
                           QStringLiteral("Okno \"%1\" je v urejanju. Shrani ali razveljavi vnos, nato ponovi "
                                          "\"Spremeni leto\".")
                               .arg(name),
                           Icon::Stop);
        return;
    }
    m_area->closeAllSubWindows();
    if (!m_area->subWindowList().isEmpty())
        return;
    // The year stays chosen, and the run goes on with its data, when the settings are not written.
    if (!blankLedgerFolder(m_session, m_prompter))
        return;
    m_session.closeDatabases();
    // Without its data the program has nothing left to do until the next start.
    m_confirmed = true;
    close();
    QApplication::quit();
}

void MainWindow::showHelp()
{
    HelpViewer::showHelp(m_session, this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_confirmed && !zapri()) {
        event->ignore();
        return;
    }
    m_confirmed = true;
    m_area->closeAllSubWindows();
    m_session.closeDatabases();
    event->accept();
}

} // namespace gk::app
