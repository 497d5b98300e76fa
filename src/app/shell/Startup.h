#pragma once

#include "schema/Files.h"

#include <QString>
#include <functional>

namespace gk::engine {
class Workspace;
}

namespace gk::app {

class Prompter;
struct Session;

// The structural upgrades run when the program's version differs from the stored one.
// `available` is false until the program carries them; the stored version is written only
// after they all ran to the end (each returns false when one stopped), so an installation is
// never marked up to date without its upgrade and the next start runs it again.
struct Upgrades {
    std::function<bool()> available = [] { return false; };
    std::function<bool(const QString& podaPath)> settingsTable = [](const QString&) { return true; };
    // Runs with the paths of GK and SIFRANTI known and before the run's workspace opens them,
    // since the views the run makes there need the upgraded tables.
    std::function<bool(Session&)> databases = [](Session&) { return true; };
};

// What the start-up asks of the windows, so that it runs the same in tests.
struct StartupWindows {
    std::function<void()> showMainWindow = [] {};
    std::function<void(const QString& caption)> setCaption = [](const QString&) {};
    std::function<void(const QString& podaPath)> editCompanySettings = [](const QString&) {};
    std::function<bool(Session&)> login = [](Session&) { return true; };
};

// The start-up sequence, from finding the settings table to the login. Returns false when
// the program must end (a locate or folder dialog cancelled, a refused login).
class Startup {
public:
    Startup(Session& session, Prompter& prompter, StartupWindows windows, Upgrades upgrades = {});
    bool run();

    // Whether the stored structure version equals the program's: surrounding blanks do not
    // count, letter case does, and a settings table without the column is different.
    static bool versionsEqual(const QString& program, const QString* stored);

private:
    // Folders, or the server the start folder names, once its password is given.
    bool chooseStorage();
    bool findSettingsTable();
    bool readSettings(bool* versionDiffers);
    bool chooseLedgerFolder();
    // The database found along the search path, or located by the user, once it passes the
    // check of its file; empty when the user gives up.
    // Brings the VAT books' period list in step with the ledger's.
    void copyPeriodsToVatBooks();
    void keepAccountTurnover(engine::Workspace& ws);
    QString locate(schema::Database db);
    bool openDatabases();
    bool openWorkspace();
    void writeProgramVersion();
    QString podaText(const QString& field);
    void writePoda(const QString& field, const QString& value);

    Session& m_session;
    Prompter& m_prompter;
    StartupWindows m_windows;
    Upgrades m_upgrades;
};

} // namespace gk::app
