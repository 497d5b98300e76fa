#pragma once

// A small ledger of articles, a record form over it and a main window to hold the form, for the
// tests of the record-form framework.

#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Mkfform.h"
#include "app/framework/Mpmover.h"
#include "app/framework/Navigation.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace gk::test {

inline engine::TableDef artiTable()
{
    engine::TableDef def;
    def.name = "ARTI";
    def.fields = {engine::FieldDef::C("sif_ar", 4), engine::FieldDef::C("naz_ar", 20),
                  engine::FieldDef::N("cena", 12, 2), engine::FieldDef::N("zap_st", 6, 0),
                  engine::FieldDef::D("datum"), engine::FieldDef::L("aktiven")};
    def.tags = {{"SIF", {"sif_ar"}, true}, {"NAZ", {"naz_ar"}, false}};
    return def;
}

// One database file with the table ARTI, its rows stored in the order of `codes`: record
// number i holds codes[i - 1], so code order and storage order differ.
struct FrameworkDatabase {
    QTemporaryDir dir;
    QString path;

    explicit FrameworkDatabase(const QStringList& codes = {"0005", "0003", "0001", "0004", "0002"})
        : path(QDir(dir.path()).filePath("TEST.db"))
    {
        engine::Workspace ws;
        ws.attach(path, "TEST", engine::OpenMode::Create);
        engine::createTable(ws.connection(), "TEST", artiTable());
        engine::Cursor arti(ws, "TEST", "ARTI");
        ws.begin();
        int n = 0;
        for (const QString& code : codes)
            arti.appendRow({code, "NAZIV " + code, engine::Decimal(100 * ++n, 2), engine::Value::integer(n),
                            QDate(2024, 1, 1).addDays(n), n % 2 == 0});
        ws.commit();
    }

    // Counts the rows as another workstation sees them.
    std::int64_t storedCount() const
    {
        engine::Workspace ws;
        ws.attach(path, "TEST");
        engine::Cursor arti(ws, "TEST", "ARTI");
        return arti.count();
    }
};

// A record form over ARTI in code order, row-buffered, with one control of every kind the
// states switch and a few they leave alone. It records which operations ran.
class FrameworkForm : public app::Mkfform {
public:
    FrameworkForm(app::MainWindow& main, const QString& dbPath, const QString& name = "SIARTI")
        : Mkfform(main, name)
    {
        workspace().attach(dbPath, "TEST");
        arti = &openTable("TEST", "ARTI");
        arti->setBuffering(engine::Buffering::Row);
        arti->setOrder("SIF");
        setActivetable(arti);
        auto* binder = new app::FieldBinder(*arti, main.prompter(), this);
        code = add<QLineEdit>("code");
        binder->bind(code, "sif_ar");
        naziv = add<QLineEdit>("naziv");
        binder->bind(naziv, "naz_ar");
        add<QCheckBox>("check");
        add<QComboBox>("combo");
        add<QTableView>("grid");
        add<QPlainTextEdit>("memo");
        add<QTextEdit>("text");
        add<QPushButton>("button");
        add<QSpinBox>("spin");
        kept = add<QLineEdit>("kept");
        app::keepStateOnSwitch(kept);
        mover = new app::Mpmover(this);
        layout()->addWidget(mover);
        refresh();
    }

    engine::Cursor* arti = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* naziv = nullptr;
    QLineEdit* kept = nullptr;
    app::Mpmover* mover = nullptr;
    QStringList calls;
    bool saveSucceeds = true;
    bool undoSucceeds = true;

    void first() override { calls << "first"; Mkfform::first(); }
    void previous() override { calls << "previous"; Mkfform::previous(); }
    void next() override { calls << "next"; Mkfform::next(); }
    void last() override { calls << "last"; Mkfform::last(); }
    void gotoRecord() override { calls << "goto"; Mkfform::gotoRecord(); }
    void deleteRecord() override { calls << "delete"; Mkfform::deleteRecord(); }
    void newRecord() override
    {
        calls << "new";
        arti->append();
        refresh();
        distoolbar();
    }
    void uredi() override
    {
        calls << "uredi";
        distoolbar();
    }
    bool save() override
    {
        calls << "save";
        if (!saveSucceeds || !arti->store().ok())
            return false;
        enatoolbar();
        return true;
    }
    bool undo() override
    {
        calls << "undo";
        if (!undoSucceeds)
            return false;
        arti->revert();
        enatoolbar();
        refresh();
        return true;
    }
    void pregled() override { calls << "pregled"; }
    void tisk() override { calls << "tisk"; }

private:
    template <class W>
    W* add(const char* name)
    {
        if (!layout())
            new QVBoxLayout(this);
        auto* w = new W(this);
        w->setObjectName(QString::fromLatin1(name));
        layout()->addWidget(w);
        return w;
    }
};

// A shown, active main window with the toolbar, for a user of the given level.
struct FrameworkShell {
    app::Session session;
    ScriptedPrompter prompter;
    app::MainWindow main{session, prompter};

    explicit FrameworkShell(int level = 3)
    {
        session.sto_up = level;
        main.createNavigation();
        main.resize(1000, 750);
        main.show();
        activateMain();
    }
    ~FrameworkShell()
    {
        // Forms first, while the main window and the prompter they use still exist.
        main.workspace()->closeAllSubWindows();
        for (QMdiSubWindow* sub : main.workspace()->subWindowList())
            delete sub;
    }

    void activateMain()
    {
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QApplication::processEvents();
    }
    app::Navigation& tool() { return *main.tool(); }

    FrameworkForm* openForm(const QString& dbPath, const QString& name = "SIARTI")
    {
        auto* form = new FrameworkForm(main, dbPath, name);
        form->open();
        QApplication::processEvents();
        return form;
    }
    QMdiSubWindow* subOf(QWidget* form) const { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }
    void activate(QWidget* form) { main.workspace()->setActiveSubWindow(subOf(form)); QApplication::processEvents(); }

    // The twelve buttons' states in toolbar order, '1' for enabled.
    QString buttonStates()
    {
        QString s;
        for (app::NavButton b : app::allNavButtons)
            s += tool().isButtonEnabled(b) ? u'1' : u'0';
        return s;
    }
};

// Clicks a button of the navigation toolbar, which leaves the focus where it was.
inline void clickTool(FrameworkShell& shell, app::NavButton b)
{
    auto* button = qobject_cast<QAbstractButton*>(shell.tool().widgetForAction(shell.tool().button(b)));
    QVERIFY(button);
    QVERIFY2(button->isEnabled(), "a disabled toolbar button takes no click");
    clickButton(button);
}

} // namespace gk::test
