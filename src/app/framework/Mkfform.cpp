#include "app/framework/Mkfform.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/EntryInput.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Mpgoto.h"
#include "app/framework/Navigation.h"
#include "app/framework/Prompter.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>

namespace gk::app {

Mkfform::Mkfform(MainWindow& main, const QString& name)
    : m_main(main), m_workspace(std::make_unique<engine::Workspace>(name))
{
    setObjectName(name);
    setit(*m_workspace);
}

Mkfform::~Mkfform()
{
    // The toolbar must not act on a form half destroyed.
    if (m_navigation)
        m_navigation->formClosing(this);
    // Binders, models and grids refer to the cursors, and the cursors to the workspace: the
    // children go first, then the tables, then the workspace.
    QList<QPointer<QObject>> owned;
    for (QObject* child : children())
        owned << child;
    for (const QPointer<QObject>& child : owned)
        delete child.data();
    m_activetable = nullptr;
    m_tables.clear();
    m_workspace.reset();
}

void Mkfform::open()
{
    m_navigation = tool();
    QMdiArea* area = m_main.workspace();
    QMdiSubWindow* sub = area->addSubWindow(this);
    switchControls(this, false);
    sub->adjustSize();
    const QRect room = area->viewport()->rect();
    // A form larger than the area opens as large as the area, its grids scrolling (an area
    // not shown yet has no size to go by).
    if (area->isVisible())
        sub->resize(sub->size().boundedTo(room.size()));
    sub->move(std::max(0, (room.width() - sub->width()) / 2), std::max(0, (room.height() - sub->height()) / 2));
    sub->show();
    area->setActiveSubWindow(sub);
}

void Mkfform::openHosted(Navigation& navigation)
{
    m_navigation = &navigation;
    switchControls(this, false);
}

engine::Cursor& Mkfform::openTable(const QString& alias, const QString& table, engine::Use use)
{
    m_tables.push_back(std::make_unique<engine::Cursor>(*m_workspace, alias, table, use));
    return *m_tables.back();
}

Prompter& Mkfform::prompter()
{
    return m_main.prompter();
}

Navigation* Mkfform::tool() const
{
    // A hosted form has the toolbar of its own window.
    return m_navigation ? m_navigation.data() : m_main.tool();
}

// ---------------------------------------------------------------- navigation

void Mkfform::first()
{
    if (m_activetable)
        m_activetable->first();
    refresh();
}

void Mkfform::previous()
{
    if (engine::Cursor* c = m_activetable; c && !c->bof() && !c->previous())
        c->first();
    refresh();
}

void Mkfform::next()
{
    if (engine::Cursor* c = m_activetable; c && !c->eof() && !c->next())
        c->last();
    refresh();
}

void Mkfform::last()
{
    if (m_activetable)
        m_activetable->last();
    refresh();
}

void Mkfform::gotoRecord()
{
    if (m_activetable) {
        Mpgoto dialog(*m_activetable, prompter(), window());
        if (m_gotoRunner)
            m_gotoRunner(dialog);
        else
            dialog.exec();
    }
    refresh();
}

bool Mkfform::confirmDeletion()
{
    return prompter().ask(QStringLiteral("Brisanje"), QStringLiteral("Ali res želiš brisati zapis?"), Icon::Question,
                          false);
}

void Mkfform::deleteRecord()
{
    engine::Cursor* c = m_activetable;
    if (c && c->hasRow() && confirmDeletion()) {
        const std::int64_t recno = c->recno();
        c->deleteRow();
        // Past the last row the form shows empty fields until the user navigates.
        try {
            c->next();
        } catch (const engine::EngineError& e) {
            // The row buffer could not store the deletion (another station changed the row):
            // left in the buffer it would refuse every further move, so the row stays, and the
            // form stays on it.
            c->revert();
            c->gotoRecord(recno);
            prompter().message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        }
    }
    refresh();
}

bool Mkfform::exit()
{
    if (prompter().ask(QStringLiteral("Izhod iz vnosa"), QStringLiteral("Shranim podatke ?"), Icon::Question, true)) {
        return commitEdits() && save();
    }
    return undo();
}

bool Mkfform::hasPendingChanges() const
{
    return std::any_of(m_tables.begin(), m_tables.end(), [](const auto& c) { return c->hasPendingChanges(); });
}

bool Mkfform::settleBeforeQuit()
{
    if (!m_editing && !hasPendingChanges())
        return true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) // the question names no form: show it
        m_main.workspace()->setActiveSubWindow(sub);
    return exit();
}

void Mkfform::refresh()
{
    for (FieldBinder* binder : findChildren<FieldBinder*>())
        binder->load();
}

// ---------------------------------------------------------------- states

void Mkfform::enatoolbar()
{
    setBrowsingFlags(*this, m_main.session().sto_up);
    m_editing = false;
    setClosable(true);
    switchControls(this, false);
    showtoolbar();
}

void Mkfform::distoolbar()
{
    setEditingFlags(*this);
    m_editing = true;
    setClosable(false);
    switchControls(this, true);
    showtoolbar();
}

void Mkfform::showtoolbar()
{
    // Another window owns the toolbar now; the flags are shown when this form is active again.
    Navigation* t = tool();
    if (!t || t->activeForm() != this)
        return;
    for (NavButton b : allNavButtons)
        t->setButtonEnabled(b, flag(b));
}

void Mkfform::toolbarLost()
{
    Navigation* t = tool();
    if (!t)
        return;
    for (NavButton b : allNavButtons)
        if (b != NavButton::Pregled) // Preview follows Print's flag
            flag(b) = t->isButtonEnabled(b);
    t->disableAll();
}

void Mkfform::setClosable(bool closable)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub)
        return;
    Qt::WindowFlags flags = sub->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    flags.setFlag(Qt::WindowCloseButtonHint, closable);
    if (flags != sub->windowFlags())
        sub->setWindowFlags(flags);
}

void Mkfform::closeEvent(QCloseEvent* event)
{
    if (m_editing) {
        prompter().message(QStringLiteral("Napaka"),
                           QStringLiteral("Vnos ni zaključen: shrani ali razveljavi vnos, nato zapri okno."),
                           Icon::Stop);
        event->ignore();
        return;
    }
    if (Navigation* t = tool())
        t->formClosing(this);
    event->accept();
}

// ---------------------------------------------------------------- dispatch

bool Mkfform::commitEdits()
{
    for (FieldBinder* binder : findChildren<FieldBinder*>())
        if (!binder->commitFocused())
            return false;
    return acceptEntries(this);
}

bool Mkfform::guarded(const std::function<void()>& action)
{
    if (runGuarded(prompter(), m_workspace.get(), action))
        return true;
    // What the rollback left is shown; a refresh that fails as well has said so already.
    runGuarded(prompter(), m_workspace.get(), [this] { refresh(); });
    return false;
}

void Mkfform::run(NavButton button)
{
    guarded([this, button] {
        switch (button) {
        case NavButton::First:
            return first();
        case NavButton::Previous:
            return previous();
        case NavButton::Next:
            return next();
        case NavButton::Last:
            return last();
        case NavButton::Goto:
            return gotoRecord();
        case NavButton::New:
            return newRecord();
        case NavButton::Uredi:
            return uredi();
        case NavButton::Save:
            // A toolbar click leaves the focus in the field: what it holds is part of the save.
            if (commitEdits())
                save();
            return;
        case NavButton::Delete:
            return deleteRecord();
        case NavButton::Undo:
            undo();
            return;
        case NavButton::Pregled:
            return pregled();
        case NavButton::Tisk:
            return tisk();
        }
    });
}

void Mkfform::attachLedger()
{
    m_workspace->attach(mainWindow().session().gkPath, QStringLiteral("GK"));
    m_workspace->attach(mainWindow().session().sifrantiPath, QStringLiteral("SIFRANTI"));
}

} // namespace gk::app
