/*
 * Tests the main menu of a started program: its pads and bars in order, their hot keys, which bars
 * each user level may choose, and what a choice opens. A Program creates an installation in a
 * temporary folder, runs Startup on it and makes the main window; the test then calls install() to
 * put the menu on that window, and activate() where it sends real keys or clicks. Helpers find a
 * bar by its bare label. Outcomes are read from the child windows of the workspace and from what
 * the scripted prompter recorded.
 */
#include "MenuInput.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/Gkvizi.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/shell/Startup.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "UserInput.h"

using namespace gk;
using gk::test::ScriptedPrompter;

namespace {

// Every form name the menu opens.
const QStringList menuForms = {
    "PROM",      "PROMPRE",   "PROMGKIZ",  "PROMSA",   "PROMSAIZ",       "OBRE",   "OBREVNOS", "KNJIGAPR",
    "KNJIGAPREU", "KNJIGAUV", "KNJIGAIR",  "KNJIGAIREU", "KNJIGADDV",    "SIKOPL", "SISIKOPL", "SIPART",
    "SISTM",     "SIVALU",    "SIOBDO",    "SIOBRE",   "SIUPOR",         "ORINDE", "ORSUMI",   "ZAPIRANJE",
    "ZAPIRANJE_AVT", "PROMSAZA", "PROMSTMZA", "ORPRENOS_KONTO", "ORUVOZ", "ORPREVERI", "ORSALD",
};

// The bars the program does not carry yet: none since the upgrade came.
const QStringList pendingBars = {};

// Reduces a menu text to its bare label by dropping the access key marks and whatever follows a
// tab: "Uporabniki\tCtrl+U" becomes "Uporabniki".
QString plain(QString text)
{
    text.remove(u'&');
    return text.section(u'\t', 0, 0);
}

// Unlike plain(), this keeps ampersands and tabs, so a comparison also covers the access keys and
// the key text shown in a label. A separator becomes "-".
QStringList texts(const QList<QAction*>& actions)
{
    QStringList list;
    for (const QAction* a : actions)
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// Flattens the menu to the entries a user can choose. A pad without a menu counts as an entry
// itself, separators are left out, and only one level below the pads is read.
QList<QAction*> allBars(QMenuBar* bar)
{
    QList<QAction*> list;
    for (QAction* pad : bar->actions()) {
        if (!pad->menu()) {
            list << pad;
            continue;
        }
        for (QAction* a : pad->menu()->actions())
            if (!a->isSeparator())
                list << a;
    }
    return list;
}

// The text must be the bare label as plain() gives it. The first match in bar order wins, and the
// result is null when no entry has that label.
QAction* find(QMenuBar* bar, const QString& text)
{
    for (QAction* a : allBars(bar))
        if (plain(a->text()) == text)
            return a;
    return nullptr;
}

// Null means either that no pad has this title or that the pad acts by itself and has no menu.
QMenu* menu(QMenuBar* bar, const QString& title)
{
    for (QAction* pad : bar->actions())
        if (plain(pad->text()) == title)
            return pad->menu();
    return nullptr;
}

// A started installation with its main window; the menu is installed by each test.
struct Program {
    // Declared first and therefore destroyed last: the folder is removed only after the window and
    // the session, which work in it, are gone.
    QTemporaryDir dir;
    app::Session session;
    ScriptedPrompter prompter;
    // The menu looks into this registry again each time a menu is shown, so forms may be added
    // after install() too.
    app::FormRegistry forms;
    std::unique_ptr<app::MainWindow> window;
    std::unique_ptr<app::MainMenu> owned;
    // Null until install() has run; bar(), showMenus() and the tests that use them need that call
    // first.
    app::MainMenu* menu = nullptr;

    // `programForms`: the forms the program carries; without, only the shell's own, so that
    // a test of unbuilt forms does not change as the program grows.
    explicit Program(int level, bool programForms = true)
    {
        // The session must know the folder before Startup runs on it, and the installation must
        // exist there by then.
        session.startFolder = dir.path();
        session.programVersion = "1.0.0";
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        // qFatal ends the whole run. A QVERIFY would only leave the constructor, and the test
        // would go on with a program that never started.
        if (!app::Startup(session, prompter, {}).run())
            qFatal("the installation did not start");
        // Set after Startup, so that the level under test replaces whatever the start left in the
        // session.
        session.sto_up = level;
        window = std::make_unique<app::MainWindow>(session, prompter);
        if (programForms) {
            app::registerForms(forms);
        } else {
            // Only these two names are registered, each as an empty widget, which is enough for
            // their bars to count as having a form.
            for (const char* name : {"PODA", "GKVIZI"})
                forms.add(name, [](app::MainWindow&) { return new QWidget; });
        }
    }
    ~Program()
    {
        // The children are closed while the prompter, the registry and the session still exist;
        // the members are destroyed only after this body.
        window->workspace()->closeAllSubWindows();
    }
    void registerAll()
    {
        // Registers an empty widget for each name in menuForms. The widget carries the form's name
        // as its object name, which is what openChildren() reports.
        for (const QString& name : menuForms)
            forms.add(name, [name](app::MainWindow&) {
                auto* w = new QWidget;
                w->setObjectName(name);
                return w;
            });
    }
    void install() { menu = new app::MainMenu(*window, forms); }
    QMenuBar* bar() const { return menu->menuBar(); }
    void showMenus() const
    {
        // Sends the signal a menu gives just before it appears, without opening a popup. The gates
        // are worked out on that signal, so a test calls this before it reads whether a bar is
        // enabled.
        for (QAction* pad : bar()->actions())
            if (pad->menu())
                emit pad->menu()->aboutToShow();
    }
    QStringList openChildren() const
    {
        // subWindowList() lists the windows in the order they were created, so a test can compare
        // the order of opening as well as the names.
        QStringList names;
        for (QMdiSubWindow* sub : window->workspace()->subWindowList())
            names << sub->widget()->objectName();
        return names;
    }
    void activate()
    {
        // Shortcuts reach only an active window, so a test that sends keys calls this first.
        // Activation comes later than the call that asks for it, which is why the wait is needed.
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the main window did not become active");
    }
};

} // namespace

// Each slot builds its own Program, so no level, form or open window carries over. A slot whose
// name ends in _data supplies rows for the slot of the same name, which then runs once for each
// row.
class MainMenuTest : public QObject {
    Q_OBJECT
private slots:
    void padsInOrderWithTheirAccessKeys()
    {
        Program p(5);
        p.install();
        // install() must have made its bar the menu bar of the main window, not just built one
        // beside it.
        QCOMPARE(p.window->menuBar(), p.bar());
        QCOMPARE(texts(p.bar()->actions()),
                 (QStringList{"K&njiženje", "Izpisi", "&DDV", "Ši&franti", "&Orodja", "Pomoč", "Konec"}));
        // The two pads that act by themselves have no menu.
        QVERIFY(!p.bar()->actions().first()->menu());
        QVERIFY(!p.bar()->actions().last()->menu());
    }

    void barsInOrder_data()
    {
        // Each row gives a pad by its bare title and the full content of its menu from top to
        // bottom, with "-" where a separator stands.
        QTest::addColumn<QString>("pad");
        QTest::addColumn<QStringList>("bars");
        QTest::newRow("Izpisi") << "Izpisi"
                                << QStringList{"Pregled glavne knjige", "Izpisi glavne knjige",
                                               "Izpis dnevnika knjižb", "Izpis zaključnega lista na ekran",
                                               "Izpis zaključnega lista na tiskalnik", "Izpis bilance stanja", "-",
                                               "Pregled saldakonti", "Izpisi saldakonti", "-", "Obresti po računih",
                                               "Obresti splošne"};
        QTest::newRow("DDV") << "DDV"
                             << QStringList{"Knjiga prejetih računov", "Knjiga prejetih računov EU",
                                            "Knjiga DDV pri uvozu blaga", "-", "Knjiga izdanih računov",
                                            "Knjiga izdanih računov EU", "-", "Izpis obrazca za DDV"};
        // The key of "Uporabniki" is part of its label, after the tab, and is compared here as
        // text.
        QTest::newRow("Šifranti") << "Šifranti"
                                  << QStringList{"Kontni plan", "Sintetični kontni plan", "Poslovni partnerji",
                                                 "Stroškovna mesta", "Valute", "Obdobja", "Obresti",
                                                 "Uporabniki\tCtrl+U"};
        QTest::newRow("Orodja") << "Orodja"
                                << QStringList{"Indeksiranje", "Sumiranje", "-", "Spremeni leto", "-",
                                               "Zapiranje knjižb", "Avtomatsko zapiranje", "-",
                                               "Prenos poslovnih partnerjev", "Prenos stroškovnih mest",
                                               "Prenos kontov", "-", "Osnovni podatki", "Uvoz podatkov",
                                               "Preveri knjižbe", "-", "Prenos v novo obdobje", "Nadgradi bazo", "-",
                                               "Poročila", "-", "Spremeni strukturo", "Spremeni tabelo"};
        QTest::newRow("Pomoč") << "Pomoč" << QStringList{"Pomoč Glavna knjiga", "-", "Vizitka"};
    }
    void barsInOrder()
    {
        QFETCH(QString, pad);
        QFETCH(QStringList, bars);
        Program p(5);
        p.install();
        QCOMPARE(texts(menu(p.bar(), pad)->actions()), bars);
    }

    void hotKeysOfTheBars_data()
    {
        // An empty key sequence in a row means that the bar must have no shortcut at all.
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Kontni plan") << "Kontni plan" << QKeySequence(Qt::CTRL | Qt::Key_K);
        QTest::newRow("Poslovni partnerji keeps CTRL+O") << "Poslovni partnerji" << QKeySequence(Qt::CTRL | Qt::Key_O);
        // Ctrl+O may belong to one bar only. Qt treats a shortcut shared by two enabled actions as
        // ambiguous and triggers neither.
        QTest::newRow("Obdobja gives CTRL+O up") << "Obdobja" << QKeySequence();
        QTest::newRow("Stroškovna mesta") << "Stroškovna mesta" << QKeySequence(Qt::CTRL | Qt::Key_R);
        QTest::newRow("Valute has none") << "Valute" << QKeySequence();
    }
    void hotKeysOfTheBars()
    {
        QFETCH(QString, bar);
        QFETCH(QKeySequence, key);
        Program p(5);
        p.install();
        QCOMPARE(find(p.bar(), bar)->shortcut(), key);
    }

    void gatesByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("disabled");
        // The lists build on each other: each holds the bars that open only above its level, plus
        // those of the higher lists. Level 3 thus closes its own 4 bars and the 3 of above4, 7 in
        // all; level 2 closes 14 and level 1 closes 24.
        const QStringList above4 = {"Osnovni podatki", "Spremeni strukturo", "Spremeni tabelo"};
        const QStringList above3 =
            QStringList{"Uporabniki", "Uvoz podatkov", "Prenos v novo obdobje", "Poročila"} + above4;
        const QStringList above2 = QStringList{"Sintetični kontni plan", "Stroškovna mesta", "Valute", "Obdobja",
                                               "Spremeni leto", "Prenos poslovnih partnerjev", "Prenos kontov"}
                                   + above3;
        const QStringList above1 = QStringList{"Obresti po računih", "Obresti splošne", "Knjiga prejetih računov",
                                               "Knjiga izdanih računov", "Kontni plan", "Poslovni partnerji",
                                               "Obresti", "Zapiranje knjižb", "Avtomatsko zapiranje",
                                               "Preveri knjižbe"}
                                   + above2;
        QTest::newRow("1 Prodajalec") << 1 << above1;
        QTest::newRow("2 Fakturist") << 2 << above2;
        QTest::newRow("3 Poslovodja") << 3 << above3;
        QTest::newRow("4, a stored level without a name") << 4 << above4;
        QTest::newRow("5 Administrator") << 5 << QStringList();
        // A level that is no level keeps the open bars ("Konec", help, "Knjiženje") and nothing gated.
        QTest::newRow("0, saved without a level") << 0 << above1;
        // Level 9 is above every threshold and still gets the bars of level 1, so a bare "greater
        // than" test on the level would not pass this row.
        QTest::newRow("9, out of range") << 9 << above1;
    }
    void gatesByLevel()
    {
        QFETCH(int, level);
        QFETCH(QStringList, disabled);
        // Built at level 5, which closes no bar, and with all forms registered, so that a bar
        // found disabled below is closed by the new level alone.
        Program p(5);
        p.registerAll();
        p.install();
        // The gates are read when a menu is shown, not when the bar was built.
        p.session.sto_up = level;
        p.showMenus();
        // Both directions are checked for each entry: what the level closes is disabled, the rest
        // is enabled. A closed bar stays visible.
        for (QAction* a : allBars(p.bar())) {
            const QString text = plain(a->text());
            const bool expected = !disabled.contains(text) && !pendingBars.contains(text);
            QVERIFY2(a->isEnabled() == expected, qPrintable(text));
            QVERIFY2(a->isVisible(), qPrintable(text));
        }
    }

    void unregisteredFormsAreDisabled()
    {
        // Level 5 closes nothing by its gates, so a bar disabled here is disabled because its form
        // is not registered.
        Program p(5, false);
        p.install();
        p.showMenus();
        for (const char* bar : {"Knjiženje", "Kontni plan", "Pregled glavne knjige", "Uporabniki", "Sumiranje"})
            QVERIFY2(!find(p.bar(), bar)->isEnabled(), bar);
        for (const char* bar : {"Osnovni podatki", "Vizitka", "Pomoč Glavna knjiga", "Spremeni tabelo", "Konec"})
            QVERIFY2(find(p.bar(), bar)->isEnabled(), bar);
        // A form registered after the bar was built is open the next time its menu shows.
        p.forms.add("SIKOPL", [](app::MainWindow&) { return new QWidget; });
        // The menus must be shown again before the check; adding the form does not by itself
        // enable the bar.
        p.showMenus();
        QVERIFY(find(p.bar(), "Kontni plan")->isEnabled());
    }

    void aBarOpensItsFormAsAChildWindow()
    {
        // Level 2 is the lowest at which "Poslovni partnerji" is open.
        Program p(2);
        p.registerAll();
        p.install();
        p.activate();
        test::chooseFromMenu(p.bar(), find(p.bar(), "Poslovni partnerji"));
        test::chooseFromMenu(p.bar(), p.bar()->actions().first()); // "Knjiženje", a pad without a menu
        // The order is that of the two choices, which shows that each opened its own form and that
        // the second did not replace the first.
        QCOMPARE(p.openChildren(), (QStringList{"SIPART", "PROM"}));
    }

    void padHotKeys()
    {
        // Level 1 is enough, since neither "Knjiženje" nor "Konec" is gated by level.
        Program p(1);
        p.registerAll();
        p.install();
        p.activate();
        QTest::keyClick(p.window.get(), Qt::Key_I, Qt::AltModifier);
        QCOMPARE(p.bar()->activeAction(), menu(p.bar(), "Izpisi")->menuAction());
        // The popup is closed first, so that the next key meets the main window and not an open
        // menu.
        menu(p.bar(), "Izpisi")->hide();
        QTest::keyClick(p.window.get(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(p.openChildren(), QStringList{"PROM"});
        QTest::keyClick(p.window.get(), Qt::Key_K, Qt::AltModifier);
        // "Konec" asks first; No keeps the program running.
        QCOMPARE(p.prompter.texts(), QStringList{"Res želiš končati delo ?"});
        QVERIFY(p.window->isVisible());
    }

    void ctrlUGoesToTheRecordFormsUndoWhileItIsEnabled_data()
    {
        // The part of "active" before the colon chooses how the record form is imitated, by a
        // property on a child window or by an action in a menu, and the part after it whether its
        // Undo is enabled.
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("usersOpen");
        QTest::addColumn<bool>("undoFired");
        QTest::newRow("no record form") << "" << true << false;
        // Nothing fires in this row because the widget only announces an enabled Undo and has no
        // action of its own. What counts is that the users' form stays shut.
        QTest::newRow("record form, Undo enabled") << "property:true" << false << false;
        QTest::newRow("record form, Undo disabled") << "property:false" << true << false;
        QTest::newRow("Razveljavi vnos enabled") << "undo:true" << false << true;
        QTest::newRow("Razveljavi vnos disabled") << "undo:false" << true << false;
    }
    void ctrlUGoesToTheRecordFormsUndoWhileItIsEnabled()
    {
        QFETCH(QString, active);
        QFETCH(bool, usersOpen);
        QFETCH(bool, undoFired);
        // Level 4 is the lowest at which "Uporabniki" is open, so the level never stops the key
        // here.
        Program p(4);
        p.registerAll();
        p.install();
        bool fired = false;
        if (active.startsWith("property:")) {
            auto* form = new QWidget;
            form->setObjectName("RECORD");
            form->setProperty("gkRecordFormUndoEnabled", active.endsWith("true"));
            // The form is shown before the program is activated, so that it is already the active
            // child when the key arrives.
            p.window->workspace()->addSubWindow(form)->show();
        } else if (active.startsWith("undo:")) {
            QMenu* premiki = p.bar()->addMenu("Premiki");
            // This action has the same key as the menu's own way to the users' form. Exactly one
            // of the two may answer: the Undo while it is enabled, otherwise the form.
            QAction* undo = premiki->addAction("Razveljavi vnos", QKeySequence(Qt::CTRL | Qt::Key_U));
            undo->setEnabled(active.endsWith("true"));
            connect(undo, &QAction::triggered, [&fired] { fired = true; });
        }
        p.activate();
        QTest::keyClick(p.window.get(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(p.openChildren().contains("SIUPOR"), usersOpen);
        QCOMPARE(fired, undoFired);
    }

    void ctrlUIsGatedLikeItsBar()
    {
        // Level 3 is the highest that still closes "Uporabniki". The form is registered, so only
        // the gate can keep the key from opening it.
        Program p(3);
        p.registerAll();
        p.install();
        p.activate();
        QTest::keyClick(p.window.get(), Qt::Key_U, Qt::ControlModifier);
        QVERIFY(p.openChildren().isEmpty());
    }

    void commandWindowOnlyForLevel5_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("opens");
        // Rows for levels 1 to 4 must not open the window; the row for level 5 is the only one
        // that does.
        for (int level = 1; level <= 4; ++level)
            QTest::addRow("level %d", level) << level << false;
        QTest::newRow("level 5") << 5 << true;
    }
    void commandWindowOnlyForLevel5()
    {
        QFETCH(int, level);
        QFETCH(bool, opens);
        Program p(level);
        p.install();
        p.activate();
        QTest::keyClick(p.window.get(), Qt::Key_F12, Qt::ControlModifier);
        QCOMPARE(p.openChildren(), opens ? QStringList{"COMMAND_PROMPT"} : QStringList());
        if (opens) {
            // The frame has an empty title and no minimize button but can be closed.
            const QMdiSubWindow* frame = p.window->workspace()->subWindowList().first();
            QCOMPARE(frame->windowTitle(), QString());
            QVERIFY(!(frame->windowFlags() & Qt::WindowMinimizeButtonHint));
            QVERIFY(frame->windowFlags() & Qt::WindowCloseButtonHint);
        }
        // A second CTRL+F12 brings the open window forward instead of opening another.
        QTest::keyClick(p.window.get(), Qt::Key_F12, Qt::ControlModifier);
        QCOMPARE(p.openChildren().size(), opens ? 1 : 0);
        // Nor does DO FORM or any other road open it below level 5.
        QCOMPARE(p.forms.open("COMMAND_PROMPT", *p.window) != nullptr, opens);
    }

    void vizitkaShowsTheAboutBox()
    {
        // The lowest level will do, since "Vizitka" is open to everyone.
        Program p(1);
        p.session.programVersion = "1.0.0";
        p.install();
        p.activate();
        test::chooseFromMenu(p.bar(), find(p.bar(), "Vizitka"));
        // The choice returns while the box is still on screen, so it must be shown without an
        // event loop of its own; otherwise the click above would not come back and these checks
        // could not run.
        auto* box = p.window->findChild<app::Gkvizi*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QString("Glavna knjiga"));
        const Qt::WindowFlags flags = box->windowFlags();
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(box->version(), p.session.programVersion);
        QVERIFY(box->findChild<QLineEdit*>("verzija")->isReadOnly());
        QVERIFY(!box->findChild<QLabel*>("logo")->pixmap().isNull());
        QStringList lines;
        // The labels are gathered without regard to their place. The contact lines are checked
        // only by how they start, so their details may change without touching the test.
        for (const QLabel* label : box->findChildren<QLabel*>())
            lines << label->text();
        QVERIFY(lines.contains("Glavna knjiga"));
        QVERIFY(lines.contains("Verzija:"));
        for (const char* start : {"Elektronski naslov:", "Internet:", "Telefon:"})
            QVERIFY2(std::any_of(lines.begin(), lines.end(), [start](const QString& l) { return l.startsWith(start); }),
                     start);
        test::clickButton(box->findChild<QPushButton*>("vredu"));
        QVERIFY(!box->isVisible());
    }

    // A choice whose work fails says why through the prompter, opens nothing, and the program
    // goes on: the same choice works once the cause is gone. The journal form fails while its
    // lines are held exclusively elsewhere, the table tool on a file that is no database.
    void aFailingChoiceIsSaidAndTheProgramGoesOn()
    {
        // Each pass has its own Program: first the journal form from the "Knjiženje" pad, then the
        // table tool, which asks for a file.
        for (const bool tool : {false, true}) {
            Program p(5);
            p.install();
            QAction* action = tool ? find(p.bar(), "Spremeni tabelo") : p.bar()->actions().first();
            const QString notADatabase = p.dir.filePath("opomba.db");
            {
                QFile f(notADatabase);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, 'x'));
            }
            {
                // The lock lives as long as this block. When the block ends, the cursor and its
                // workspace go and the cause of the first failure is gone with them.
                engine::Workspace other("SIPART");
                other.attach(p.session.gkPath, "GK");
                engine::Cursor held(other, "GK", "PROMGK", engine::Use::Exclusive);
                if (tool)
                    p.prompter.files.enqueue(notADatabase);
                // The action is triggered directly, so the window need not be shown or active.
                action->trigger();
                QCOMPARE(p.prompter.shown.size(), tool ? 2 : 1); // the file dialog, then the failure
                const auto& failure = p.prompter.shown.last();
                QCOMPARE(failure.title, QString("Napaka"));
                QCOMPARE(failure.icon, app::Icon::Stop);
                QVERIFY2(failure.text.contains("Dejanje ni izvedeno"), qPrintable(failure.text));
                QCOMPARE(p.openChildren(), QStringList{});
            }
            // Cleared so that the second attempt is judged by its own prompts: none for the
            // journal form, one file dialog for the table tool.
            p.prompter.shown.clear();
            // This time the file is the session's own database, which the tool can open.
            if (tool)
                p.prompter.files.enqueue(p.session.gkPath);
            action->trigger();
            QCOMPARE(p.prompter.kinds(), tool ? QStringList{"openFile"} : QStringList{});
            QCOMPARE(p.openChildren(), QStringList{tool ? "SPREMENI_TABELO" : "PROM"});
        }
    }

    void osnovniPodatkiOpensTheSettingsFormModally()
    {
        Program p(5);
        p.install();
        p.activate();
        test::chooseFromMenu(p.bar(), find(p.bar(), "Osnovni podatki"));
        // The choice returned although the form is modal, so it is shown without blocking the
        // caller. It is looked up under the main window by its object name.
        QWidget* form = p.window->findChild<QWidget*>("PODA");
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(form->isModal());
        // A modal window left open would keep input from the main window, so it is closed before
        // the Program goes.
        form->close();
    }
};

GK_FORM_TEST_MAIN(MainMenuTest)
#include "MainMenu_test.moc"
