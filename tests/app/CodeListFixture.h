#pragma once

// A real installation with the demo company, started as the program starts it, a main window
// with the toolbar and the program's form registry, for the tests of the code-list forms.

#include "FrameworkFixture.h"
#include "UserInput.h"
#include "app/codelists/CodeListForm.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/Startup.h"
#include "schema/Files.h"

#include <QFileInfo>
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>

namespace gk::test {

struct CodeListFixture {
    QTemporaryDir dir;
    FrameworkShell shell;
    app::FormRegistry forms;

    explicit CodeListFixture(int level = 3) : shell(level)
    {
        shell.session.startFolder = dir.path();
        shell.session.programVersion = "1.0.0";
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        if (!app::Startup(shell.session, shell.prompter, {}).run())
            qFatal("the installation did not start");
        shell.session.sto_up = level;
        shell.prompter.shown.clear();
        app::registerForms(forms);
    }

    // Opens a form by its name as the menu does.
    app::CodeListForm* open(const QString& name)
    {
        QWidget* w = forms.open(name, shell.main);
        QApplication::processEvents();
        return qobject_cast<app::CodeListForm*>(w);
    }

    // What another workstation sees: a workspace of its own on the same files.
    void asAnotherStation(const QString& database, const std::function<void(engine::Workspace&)>& work) const
    {
        engine::Workspace ws;
        const QString path = database == u"GK"    ? shell.session.gkPath
                             : database == u"KPI" ? schema::databaseFile(QFileInfo(shell.session.gkPath).absolutePath(),
                                                                         schema::Database::Kpi)
                                                  : shell.session.sifrantiPath;
        ws.attach(path, database);
        work(ws);
    }
    // Rows of a table as another workstation sees them, whose `field` equals `value`.
    std::int64_t storedCount(const QString& database, const QString& table, const QString& field,
                             const QString& value) const
    {
        std::int64_t n = 0;
        asAnotherStation(database, [&](engine::Workspace& ws) {
            engine::Cursor c(ws, database, table);
            const engine::Value stored = engine::normalize(c.def().field(field), engine::Value(value));
            c.setFilter({engine::quoteIdent(field) + " = ?", {stored}});
            n = c.count();
        });
        return n;
    }
    // One field of the stored row whose `keyField` is `key` (empty when there is none).
    engine::Value stored(const QString& database, const QString& table, const QString& keyField, const QString& key,
                         const QString& field) const
    {
        engine::Value v;
        asAnotherStation(database, [&](engine::Workspace& ws) {
            engine::Cursor c(ws, database, table);
            const engine::Value k = engine::normalize(c.def().field(keyField), engine::Value(key));
            c.setFilter({engine::quoteIdent(keyField) + " = ?", {k}});
            if (c.hasRow())
                v = c.value(field);
        });
        return v;
    }
    ScriptedPrompter& prompter() { return shell.prompter; }
};

// Clicks a button of the navigation toolbar, which leaves the focus where it was.
inline void clickTool(CodeListFixture& fx, app::NavButton b)
{
    clickTool(fx.shell, b);
}

// Types into a bound line edit and leaves it, as the user would.
inline void enter(app::CodeListForm* form, const QString& field, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(form->fieldWidget(field));
    QVERIFY2(edit, qPrintable("no line edit for " + field));
    typeAndTab(edit, text);
}

// Chooses the entry of a bound drop-down list that stores `value`, by typing its text.
inline void choose(app::CodeListForm* form, const QString& field, const QString& value)
{
    auto* combo = qobject_cast<QComboBox*>(form->fieldWidget(field));
    QVERIFY2(combo, qPrintable("no list for " + field));
    int index = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, app::FieldBinder::ValueRole).toString().trimmed() == value)
            index = i;
    QVERIFY2(index >= 0, qPrintable("no entry " + value + " in " + field));
    // The shortest start of the entry's text that no other entry shares; where that start is
    // no plain word (a blank opens the list, keys type ASCII only), the arrow keys step there.
    const QString entry = combo->itemText(index);
    QString prefix;
    for (int n = 1; n <= entry.size() && prefix.isEmpty(); ++n) {
        const QString start = entry.left(n);
        int sharing = 0;
        for (int i = 0; i < combo->count(); ++i)
            sharing += combo->itemText(i).startsWith(start, Qt::CaseInsensitive) ? 1 : 0;
        if (sharing == 1 || n == entry.size())
            prefix = start;
    }
    const bool typable = std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c.unicode() < 128 && c != u' '; });
    if (typable) {
        chooseByKeys(combo, prefix);
    } else {
        activate(combo);
        combo->setFocus(Qt::TabFocusReason);
        for (int steps = 0; combo->currentIndex() != index && steps < combo->count(); ++steps)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }
    QCOMPARE(combo->currentIndex(), index);
}

} // namespace gk::test
