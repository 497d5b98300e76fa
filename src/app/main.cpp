#include "app/framework/KeyRules.h"
#include "app/framework/Prompter.h"
#include "app/framework/RecordPads.h"
#include "app/framework/WindowPlaces.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/GuardedApplication.h"
#include "app/shell/LockWaitIndicator.h"
#include "app/shell/LoginForm.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PlatformTexts.h"
#include "app/shell/PodaForm.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "app/shell/Startup.h"
#include "app/upgrade/Upgrades.h"
#include "engine/Error.h"
#include "schema/Files.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char** argv)
{
    gk::app::GuardedApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Glavna knjiga"));
    QApplication::setApplicationVersion(QStringLiteral(GK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/glavnaknjiga.png")));

    gk::app::installKeyRules(app);
    gk::app::loadSlovenianPlatformTexts(app);

    using namespace gk::app;
    Session session;
    session.startFolder = QDir::currentPath();
    session.programVersion = QStringLiteral(GK_VERSION);
    DialogPrompter prompter;
    FormRegistry forms; // outlives the window and its forms
    registerForms(forms);
    // Every form and dialog opens where it was left, from the installation folder's gkres.
    WindowPlaces places(
        gk::schema::databaseFile(session.startFolder, QString::fromLatin1(gk::schema::GkresName)));
    MainWindow window(session, prompter);
    prompter.setParent(&window);
    LockWaitIndicator lockWait(&window);
    setLockWaitObserverForRun(&lockWait);

    StartupWindows windows;
    windows.showMainWindow = [&] { window.showMaximized(); };
    windows.setCaption = [&](const QString& caption) { window.setWindowTitle(caption); };
    windows.editCompanySettings = [&](const QString& podaPath) {
        PodaForm form(podaPath, prompter, &window);
        form.exec();
    };
    windows.login = [&](Session& s) {
        // The login shows its field texts in a status bar of its own; the main window has none.
        LoginForm form(s, prompter, &window);
        return form.exec() == QDialog::Accepted;
    };
    try {
        Upgrades upgrades;
        upgrades.available = [] { return true; };
        upgrades.settingsTable = [&](const QString& podaPath) {
            return upgradeSettingsTable(podaPath, prompter, &window);
        };
        upgrades.databases = [&](Session& s) { return upgradeDatabases(s, prompter, &window); };
        if (!Startup(session, prompter, windows, upgrades).run())
            return 0;
    } catch (const gk::engine::EngineError& e) {
        prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        return 1;
    }
    // After the login: the menu bar, the record pads after it, and the navigation toolbar.
    app.setPrompter(&prompter); // from here on a failure that escaped an action is shown
    auto* menu = new MainMenu(window, forms);
    appendRecordPads(menu->menuBar(), window);
    window.createNavigation();

    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&] {
        if (!window.isVisible())
            QApplication::quit();
    });
    return QApplication::exec();
}
