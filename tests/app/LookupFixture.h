#pragma once

// A new installation with its demo company, a shown main window with the toolbar, and a record
// form holding the three lookup fields, for the tests of the lookups and the search dialogs.

#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/framework/Mkfform.h"
#include "app/framework/Navigation.h"
#include "app/lookups/LookupField.h"
#include "app/lookups/SearchDialog.h"
#include "app/lookups/SearchGrid.h"
#include "app/lookups/SearchListModel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace gk::test {

struct Installation {
    QTemporaryDir dir;
    QString sifrantiPath;
    QString gkPath;

    Installation()
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        sifrantiPath = schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti);
        gkPath = schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                      schema::Database::Gk);
    }

    // Writes rows into a code list as another part of the program would.
    void append(const QString& table, const QList<domain::NamedValues>& rows) const
    {
        engine::Workspace ws;
        ws.attach(sifrantiPath, "SIFRANTI");
        engine::Cursor cursor(ws, "SIFRANTI", table);
        ws.begin();
        for (const domain::NamedValues& row : rows)
            domain::appendRecord(cursor, row);
        ws.commit();
    }
};

// A record form with an account, a partner and an article lookup, each followed by a plain
// field for the Tab to land on; each lookup is bound to a variable of the form. It records
// which lookups ran their `valid` and what `valid` answers.
class LookupForm : public app::Mkfform {
public:
    LookupForm(app::MainWindow& main, const QString& sifrantiPath) : Mkfform(main, "LOOKUPS")
    {
        workspace().attach(sifrantiPath, "SIFRANTI");
        kopl = &openTable("SIFRANTI", "KOPL");
        kopl->setOrder("sif_kon");
        part = &openTable("SIFRANTI", "PART");
        part->setOrder("sif_pp");
        arti = &openTable("SIFRANTI", "ARTI");
        arti->setOrder("sif_ar");
        setActivetable(kopl);
        auto* layout = new QVBoxLayout(this);
        // Each field is followed by its plain field in the Tab order.
        const auto add = [&](app::LookupField* f) {
            f->setValid([this, f] {
                validRan << f->objectName();
                return validAnswer;
            });
            layout->addWidget(f);
            auto* after = new QLineEdit(this);
            after->setObjectName(f->objectName() + "_after");
            layout->addWidget(after);
        };
        konto = new app::IsciKon(main, *kopl, this);
        konto->setPolje(kontoCode, 10);
        add(konto);
        partner = new app::IsciPp(main, *part, this);
        partner->setPolje(partnerCode, 10);
        add(partner);
        artikel = new app::IsciAr(main, *arti, this);
        artikel->setPolje(articleCode, 13);
        add(artikel);
    }

    void refresh() override
    {
        Mkfform::refresh();
        ++refreshes;
        konto->load();
        partner->load();
        artikel->load();
    }

    app::LookupField* field(const QString& name) const
    {
        return name == "isci_kon" ? static_cast<app::LookupField*>(konto)
               : name == "isci_pp" ? static_cast<app::LookupField*>(partner)
                                   : static_cast<app::LookupField*>(artikel);
    }
    QWidget* after(const QString& name) const { return findChild<QWidget*>(name + "_after"); }

    engine::Cursor* kopl = nullptr;
    engine::Cursor* part = nullptr;
    engine::Cursor* arti = nullptr;
    app::IsciKon* konto = nullptr;
    app::IsciPp* partner = nullptr;
    app::IsciAr* artikel = nullptr;
    QString kontoCode;
    QString partnerCode;
    QString articleCode;
    QStringList validRan;
    bool validAnswer = true;
    int refreshes = 0;
};

struct LookupShell {
    Installation installation;
    app::Session session;
    ScriptedPrompter prompter;
    app::MainWindow main{session, prompter};

    LookupShell()
    {
        session.sifrantiPath = installation.sifrantiPath;
        session.gkPath = installation.gkPath;
        session.sto_up = 3;
        main.createNavigation();
        main.resize(1000, 750);
        main.show();
        main.activateWindow();
        [this] { QVERIFY(QTest::qWaitForWindowActive(&main)); }();
    }
    ~LookupShell()
    {
        main.workspace()->closeAllSubWindows();
        for (QMdiSubWindow* sub : main.workspace()->subWindowList())
            delete sub;
    }

    LookupForm* openForm()
    {
        auto* form = new LookupForm(main, installation.sifrantiPath);
        form->open();
        QApplication::processEvents();
        return form;
    }
};

// Shows a search dialog as exec() would, so keys reach it, without a nested event loop.
inline void showDialog(app::SearchDialog& dialog)
{
    dialog.show();
    dialog.activateWindow();
    // The window counts as active before the application has made it its active window.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&dialog));
}

// The codes the list shows, trimmed, in its order.
inline QStringList listedCodes(const app::SearchGrid& grid)
{
    QStringList codes;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        codes << grid.model()->codeAt(row).trimmed();
    return codes;
}

} // namespace gk::test
