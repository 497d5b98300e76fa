/*
 * Builds the main window's menu bar and decides which entries can be chosen. Each gated entry is
 * recorded with its action, a gate for the user's level and an availability test; refresh()
 * combines the two whenever a menu is about to open. Choices run through the action guard, and
 * forms are opened by name through the registry. CTRL+U has two possible owners, so an
 * application-wide event filter decides between them just before the key is matched.
 */
#include "app/shell/MainMenu.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/report/CodeListReports.h"
#include "app/report/ReportDesigner.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/tools/StructureEditor.h"
#include "app/tools/TableGridWindow.h"
#include "app/upgrade/Upgrades.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>

namespace gk::app {

namespace {

// Gates are asked for by the caption without its access key mark: "K&njiženje" becomes
// "Knjiženje". Rewording a caption therefore asks for a different gate.
QString plain(QString text)
{
    return text.remove(u'&');
}

} // namespace

// The window must already have its session, prompter and workspace, since building and refreshing
// use them. build() goes first because refresh() needs the entries and the CTRL+U key it creates.
MainMenu::MainMenu(MainWindow& window, FormRegistry& forms) : QObject(&window), m_window(window), m_forms(forms)
{
    build();
    refresh();
    // The wider context lets the key work from the program's other windows too, not just from the
    // main window.
    addHotKey(QKeySequence(Qt::CTRL | Qt::Key_F12), [this] { openCommandWindow(); })
        ->setContext(Qt::ApplicationShortcut);
    // On the application object the filter sees the events of all widgets, so CTRL+U is noticed
    // wherever the focus is.
    qApp->installEventFilter(this);
}

void MainMenu::build()
{
    m_bar = new QMenuBar(&m_window);
    // Keeps the bar inside the window on platforms that would move it to a shared bar at the top
    // of the screen.
    m_bar->setNativeMenuBar(false);
    m_window.setMenuBar(m_bar);

    addPad(QStringLiteral("K&njiženje"), {}, [this] { return m_forms.contains(QStringLiteral("PROM")); },
           [this] { openForm(QStringLiteral("PROM")); });

    QMenu* izpisi = addMenu(QStringLiteral("Izpisi"), QKeySequence(Qt::ALT | Qt::Key_I));
    addForm(izpisi, QStringLiteral("Pregled glavne knjige"), QStringLiteral("PROMPRE"));
    addForm(izpisi, QStringLiteral("Izpisi glavne knjige"), QStringLiteral("PROMGKIZ"));
    addBar(izpisi, QStringLiteral("Izpis dnevnika knjižb"), [] { return true; },
           [this] { reports::previewNamedReport(m_window, QStringLiteral("gkdnev")); });
    addBar(izpisi, QStringLiteral("Izpis zaključnega lista na ekran"), [] { return true; },
           [this] { reports::previewNamedReport(m_window, QStringLiteral("gkzaklju")); });
    addBar(izpisi, QStringLiteral("Izpis zaključnega lista na tiskalnik"), [] { return true; },
           [this] { reports::printNamedReport(m_window, QStringLiteral("gkzaklju")); });
    addBar(izpisi, QStringLiteral("Izpis bilance stanja"), [] { return true; },
           [this] { reports::previewNamedReport(m_window, QStringLiteral("gkbs")); });
    izpisi->addSeparator();
    addForm(izpisi, QStringLiteral("Pregled saldakonti"), QStringLiteral("PROMSA"));
    addForm(izpisi, QStringLiteral("Izpisi saldakonti"), QStringLiteral("PROMSAIZ"));
    izpisi->addSeparator();
    addForm(izpisi, QStringLiteral("Obresti po računih"), QStringLiteral("OBRE"));
    addForm(izpisi, QStringLiteral("Obresti splošne"), QStringLiteral("OBREVNOS"));

    QMenu* ddv = addMenu(QStringLiteral("&DDV"));
    addForm(ddv, QStringLiteral("Knjiga prejetih računov"), QStringLiteral("KNJIGAPR"));
    addForm(ddv, QStringLiteral("Knjiga prejetih računov EU"), QStringLiteral("KNJIGAPREU"));
    addForm(ddv, QStringLiteral("Knjiga DDV pri uvozu blaga"), QStringLiteral("KNJIGAUV"));
    ddv->addSeparator();
    addForm(ddv, QStringLiteral("Knjiga izdanih računov"), QStringLiteral("KNJIGAIR"));
    addForm(ddv, QStringLiteral("Knjiga izdanih računov EU"), QStringLiteral("KNJIGAIREU"));
    ddv->addSeparator();
    addForm(ddv, QStringLiteral("Izpis obrazca za DDV"), QStringLiteral("KNJIGADDV"));

    QMenu* sifranti = addMenu(QStringLiteral("Ši&franti"));
    addForm(sifranti, QStringLiteral("Kontni plan"), QStringLiteral("SIKOPL"), QKeySequence(Qt::CTRL | Qt::Key_K));
    addForm(sifranti, QStringLiteral("Sintetični kontni plan"), QStringLiteral("SISIKOPL"));
    // CTRL+O is bound to "Obdobja" too; a key bound twice would fire neither, and the
    // partners are opened every day while the periods are set up once a year.
    addForm(sifranti, QStringLiteral("Poslovni partnerji"), QStringLiteral("SIPART"),
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addForm(sifranti, QStringLiteral("Stroškovna mesta"), QStringLiteral("SISTM"), QKeySequence(Qt::CTRL | Qt::Key_R));
    addForm(sifranti, QStringLiteral("Valute"), QStringLiteral("SIVALU"));
    addForm(sifranti, QStringLiteral("Obdobja"), QStringLiteral("SIOBDO"));
    addForm(sifranti, QStringLiteral("Obresti"), QStringLiteral("SIOBRE"));
    // CTRL+U is shared with the record pad's "Razveljavi vnos", so it is not the action's own
    // shortcut (two enabled owners would fire neither) but a key that steps aside for it.
    m_users = addForm(sifranti, QStringLiteral("Uporabniki"), QStringLiteral("SIUPOR"));
    const QKeySequence ctrlU(Qt::CTRL | Qt::Key_U);
    // Text after a tab is drawn in the menu's shortcut column but binds no key. It is added after
    // addForm() has asked for the gate, so the gate sees the bare caption.
    m_users->setText(m_users->text() + u'\t' + ctrlU.toString(QKeySequence::NativeText));
    m_usersKey = addHotKey(ctrlU, [this] { m_users->trigger(); });

    QMenu* orodja = addMenu(QStringLiteral("&Orodja"));
    addForm(orodja, QStringLiteral("Indeksiranje"), QStringLiteral("ORINDE"));
    addForm(orodja, QStringLiteral("Sumiranje"), QStringLiteral("ORSUMI"));
    orodja->addSeparator();
    addBar(orodja, QStringLiteral("Spremeni leto"), [] { return true; }, [this] { m_window.changeYear(); });
    orodja->addSeparator();
    addForm(orodja, QStringLiteral("Zapiranje knjižb"), QStringLiteral("ZAPIRANJE"));
    addForm(orodja, QStringLiteral("Avtomatsko zapiranje"), QStringLiteral("ZAPIRANJE_AVT"));
    orodja->addSeparator();
    addForm(orodja, QStringLiteral("Prenos poslovnih partnerjev"), QStringLiteral("PROMSAZA"));
    addForm(orodja, QStringLiteral("Prenos stroškovnih mest"), QStringLiteral("PROMSTMZA"));
    addForm(orodja, QStringLiteral("Prenos kontov"), QStringLiteral("ORPRENOS_KONTO"));
    orodja->addSeparator();
    addForm(orodja, QStringLiteral("Osnovni podatki"), QStringLiteral("PODA"));
    addForm(orodja, QStringLiteral("Uvoz podatkov"), QStringLiteral("ORUVOZ"));
    addForm(orodja, QStringLiteral("Preveri knjižbe"), QStringLiteral("ORPREVERI"));
    orodja->addSeparator();
    addForm(orodja, QStringLiteral("Prenos v novo obdobje"), QStringLiteral("ORSALD"));
    addBar(orodja, QStringLiteral("Nadgradi bazo"), [] { return true; }, [this] { nadgradiBazo(m_window); });
    orodja->addSeparator();
    addBar(orodja, QStringLiteral("Poročila"), [] { return true; }, [this] { reports::openReportDesigner(m_window); });
    orodja->addSeparator();
    addBar(orodja, QStringLiteral("Spremeni strukturo"), [] { return true; },
           [this] { openTableTool<tools::StructureEditor>(); });
    addBar(orodja, QStringLiteral("Spremeni tabelo"), [] { return true; },
           [this] { openTableTool<tools::TableGridWindow>(); });

    QMenu* pomoc = addMenu(QStringLiteral("Pomoč"), QKeySequence(Qt::ALT | Qt::Key_P));
    addBar(pomoc, QStringLiteral("Pomoč Glavna knjiga"), [] { return true; }, [this] { m_window.showHelp(); });
    pomoc->addSeparator();
    addForm(pomoc, QStringLiteral("Vizitka"), QStringLiteral("GKVIZI"));

    addPad(QStringLiteral("Konec"), QKeySequence(Qt::ALT | Qt::Key_K), [] { return true; },
           [this] { m_window.endProgram(); });
}

// Menus themselves have no gate; their entries do. Refreshing on aboutToShow means a changed level
// or a newly registered form shows at the next opening.
QMenu* MainMenu::addMenu(const QString& title, const QKeySequence& hotKey)
{
    QMenu* menu = m_bar->addMenu(title);
    connect(menu, &QMenu::aboutToShow, this, &MainMenu::refresh);
    // A pad without an access key is still reached by its hot key.
    if (!hotKey.isEmpty())
        addHotKey(hotKey, [this, menu] { m_bar->setActiveAction(menu->menuAction()); });
    return menu;
}

// A pad sits directly on the bar and opens no menu, so it has no aboutToShow of its own: it stays
// enabled or disabled as the last refresh() left it.
QAction* MainMenu::addPad(const QString& title, const QKeySequence& hotKey, std::function<bool()> available,
                          std::function<void()> run)
{
    QAction* action = m_bar->addAction(title);
    onAction(action, &QAction::triggered, this, m_window.prompter(), nullptr, std::move(run));
    m_entries.append({action, domain::menuGate(plain(title)), std::move(available)});
    if (!hotKey.isEmpty())
        addHotKey(hotKey, [action] {
            // The shortcut is an object apart from the action, so the action's state has to be
            // asked here.
            if (action->isEnabled())
                action->trigger();
        });
    return action;
}

QAction* MainMenu::addBar(QMenu* menu, const QString& text, std::function<bool()> available,
                          std::function<void()> run, const QKeySequence& hotKey)
{
    QAction* action = menu->addAction(text);
    // As the action's own shortcut this key goes dead whenever refresh() disables the entry, with
    // no further check. An empty sequence binds nothing.
    action->setShortcut(hotKey);
    // What a choice opens works in workspaces of its own, which roll back as they go.
    onAction(action, &QAction::triggered, this, m_window.prompter(), nullptr, std::move(run));
    m_entries.append({action, domain::menuGate(plain(text)), std::move(available)});
    return action;
}

// The form name is captured by value because both functions outlive this call. An entry whose form
// is not in the registry stays in the menu but is disabled.
QAction* MainMenu::addForm(QMenu* menu, const QString& text, const QString& form, const QKeySequence& hotKey)
{
    return addBar(menu, text, [this, form] { return m_forms.contains(form); }, [this, form] { openForm(form); },
                  hotKey);
}

// Shows an entry that cannot be chosen at any level, since its availability test returns false.
QAction* MainMenu::addPending(QMenu* menu, const QString& text)
{
    return addBar(menu, text, [] { return false; }, [] {});
}

// The shortcut knows nothing of gates: a caller whose key stands for a gated entry must check the
// action or switch the shortcut itself. It is returned so that its context or state can be
// changed; the window owns it.
QShortcut* MainMenu::addHotKey(const QKeySequence& key, std::function<void()> run)
{
    auto* shortcut = new QShortcut(key, &m_window);
    onAction(shortcut, &QShortcut::activated, this, m_window.prompter(), nullptr, std::move(run));
    return shortcut;
}

// An entry needs both the level and its availability; the level is read afresh, so a change in the
// session takes effect here. CTRL+U comes last because it depends on the new state of the users'
// entry.
void MainMenu::refresh()
{
    const int level = m_window.session().sto_up;
    for (const Entry& e : std::as_const(m_entries))
        e.action->setEnabled(e.gate.admits(level) && e.available());
    updateCtrlU();
}

void MainMenu::updateCtrlU()
{
    // With an undo on offer the key is off and CTRL+U reaches the undo; without one it opens the
    // users, provided their entry is enabled.
    m_usersKey->setEnabled(m_users->isEnabled() && !recordUndoHoldsCtrlU());
}

// Just watches and does not consume the key. One key press may pass here several times on its way
// through the widgets, which does no harm, as updateCtrlU() works the state out anew.
bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Every key is offered as ShortcutOverride before shortcuts are matched: the moment to
    // let CTRL+U go to whichever owner holds it now.
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_U))
        updateCtrlU();
    return QObject::eventFilter(watched, event);
}

namespace {

// Searches submenus at any depth for an enabled action bound to the key. The users' entry is not
// found, because it carries CTRL+U as text and not as a shortcut.
bool otherEnabledOwner(const QList<QAction*>& actions, const QKeySequence& key)
{
    for (const QAction* a : actions) {
        if (a->menu() && otherEnabledOwner(a->menu()->actions(), key))
            return true;
        if (a->isEnabled() && a->shortcuts().contains(key))
            return true;
    }
    return false;
}

} // namespace

bool MainMenu::recordUndoHoldsCtrlU() const
{
    const QMdiSubWindow* sub = m_window.workspace()->currentSubWindow();
    // The active form is asked first, through a property on its widget; a form without that
    // property counts as false, and the menu bar is searched next.
    if (sub && sub->widget() && sub->widget()->property("gkRecordFormUndoEnabled").toBool())
        return true;
    // "Razveljavi vnos" of the record pads is enabled exactly while the active form's Undo is.
    return otherEnabledOwner(m_bar->actions(), m_usersKey->key());
}

void MainMenu::openForm(const QString& name)
{
    m_forms.open(name, m_window);
}

void MainMenu::openCommandWindow()
{
    // Keeps to one command window: an open one, known by its object name, is brought to the front
    // instead.
    for (QMdiSubWindow* sub : m_window.workspace()->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == QLatin1String("COMMAND_PROMPT")) {
            m_window.workspace()->setActiveSubWindow(sub);
            return;
        }
    }
    // The form itself refuses users below its level.
    m_forms.open(QStringLiteral("COMMAND_PROMPT"), m_window);
}

// Opens a table tool on a file the user picks. Tool must be a widget with a constructor taking the
// path and the prompter; the definition can stay in this source because build() is what uses it.
template <class Tool> void MainMenu::openTableTool()
{
    Session& session = m_window.session();
    const QString path = m_window.prompter().openFile(QStringLiteral("Tabela"), session.ledgerFolder,
                                                      QStringLiteral("Baze podatkov (*.db);;Vse datoteke (*)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // A file that is no database fails here, and the menu's guard says so.
    QMdiSubWindow* sub = m_window.workspace()->addSubWindow(new Tool(path, m_window.prompter()));
    // A window added to a QMdiArea that is already visible stays hidden until it is shown.
    sub->show();
}

} // namespace gk::app
