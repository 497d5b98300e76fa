#pragma once

// The demo company opened as a session of the program, with its main window and toolbar,
// for the tests of the forms that work on the ledger. Its ledger holds five balanced
// documents "1".."5" of twelve lines; accounts 1000 plain, 1200 and 2200 open items, 7600
// cost centres.

#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/lookups/LookupField.h"
#include "app/posting/Promvnos.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/installation/Installation.h"
#include "engine/Workspace.h"
#include "schema/Files.h"
#include "schema/Views.h"

#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <memory>

namespace gk::test {

struct DemoSession {
    QTemporaryDir dir;
    app::Session session;
    ScriptedPrompter prompter;
    std::unique_ptr<app::MainWindow> window;

    explicit DemoSession(int level = 3)
    {
        session.podaPath = domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        const QString ledger = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        session.gkPath = schema::databaseFile(ledger, schema::Database::Gk);
        session.sifrantiPath = schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti);
        // The run's own workspace, which the reports read.
        session.workspace = std::make_unique<engine::Workspace>("session");
        session.workspace->attach(session.gkPath, "GK");
        session.workspace->attach(session.sifrantiPath, "SIFRANTI");
        schema::createLedgerViews(session.workspace->connection());
        session.sto_up = level;
        session.sif_up = "ADM";
        window = std::make_unique<app::MainWindow>(session, prompter);
        window->createNavigation();
    }
    ~DemoSession()
    {
        window->workspace()->closeAllSubWindows();
        for (QMdiSubWindow* sub : window->workspace()->subWindowList())
            delete sub;
    }
};

// Typed into a field by keys and left by Tab, as the user does.
inline void type(QLineEdit* edit, const QString& text)
{
    typeAndTab(edit, text);
}

// Typed into the entry dialog's lookup fields and left by Tab: leaving runs the lookup.
inline void account(app::Promvnos& d, const QString& code)
{
    typeAndTab(d.kontoField(), code);
}

inline void partner(app::Promvnos& d, const QString& code)
{
    typeAndTab(d.partnerField(), code);
}

} // namespace gk::test
