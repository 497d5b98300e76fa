#pragma once

#include "app/framework/RecordFlags.h"
#include "engine/TableLock.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class MainWindow;
class Mpgoto;
class Navigation;
class Prompter;

// The base record form `mkfform`: a child window of the main window with a data workspace of
// its own, the table its navigation acts on (`activetable`), the toolbar flags and the two
// states. Browsing: data controls disabled, navigation, New, Edit and Print offered, window
// closable. Editing: data controls enabled, only Save and Undo, window not closable.
// A derived form opens its tables with openTable(), binds its fields with FieldBinders made
// children of the form (refresh() reloads them all), overrides the operations that differ,
// and calls open() once it is built.
class Mkfform : public QWidget, public RecordFlags {
    Q_OBJECT
public:
    Mkfform(MainWindow& main, const QString& name);
    ~Mkfform() override;

    // Shows the form centred in the main window, browsing with the flags as they are set now;
    // it does not run enatoolbar, so a fresh form offers its flags' defaults.
    void open();
    // Instead of open(): the form is hosted in a window of its own (FormHost), whose toolbar
    // `navigation` it shows its flags on.
    void openHosted(Navigation& navigation);

    engine::Workspace& workspace() { return *m_workspace; }
    // The run's ledger (GK) and code lists (SIFRANTI) in the form's workspace, under those names.
    void attachLedger();
    // Opens a table in the form's workspace for as long as the form lives.
    engine::Cursor& openTable(const QString& alias, const QString& table, engine::Use use = engine::Use::Shared);
    engine::Cursor* activetable() const { return m_activetable; }
    void setActivetable(engine::Cursor* cursor) { m_activetable = cursor; }

    // ---- operations; `new`, `goto` and `delete` are C++ keywords, hence the longer names
    virtual void first();
    virtual void previous();
    virtual void next();
    virtual void last();
    virtual void gotoRecord();
    virtual void deleteRecord();
    virtual void newRecord() {}
    virtual void uredi() {}
    virtual bool save() { return true; }
    virtual bool undo() { return true; }
    virtual void pregled() {}
    virtual void tisk() {}
    // Asks whether to keep what was typed, then saves or undoes; false when that failed.
    bool exit();
    // Changes the form holds that are not stored yet (buffered rows of its tables).
    virtual bool hasPendingChanges() const;
    // Before the program ends: a form editing or holding pending changes asks through exit()
    // whether to keep them; false when the form has to stay (its save was refused).
    bool settleBeforeQuit();

    void enatoolbar();
    void distoolbar();
    // Shows the flags on the toolbar, while this form is the toolbar's active form.
    void showtoolbar();
    // Brings the bound fields (and whatever a derived form adds) up to the cursors' rows.
    virtual void refresh();

    bool isEditing() const { return m_editing; }
    // The code of the row on screen, for whoever opened the form to add one (a code list
    // opened from a search dialog); empty when the form keeps no codes or shows no row.
    virtual QString currentCode() const { return {}; }

    // The toolbar and the pads come in here: runs the button's operation through guarded().
    void run(NavButton button);
    // Runs one of the form's actions through the action guard (ActionGuard.h): a failure is
    // shown, the transactions the action opened are rolled back, the form is refreshed, and
    // false is returned. Every control of a form that touches the data goes through here.
    bool guarded(const std::function<void()>& action);
    // Told by the toolbar that the form is no longer the active window: the buttons' states
    // go back into the flags, then every button is disabled.
    void toolbarLost();

    // How `goto` runs its dialog: exec() unless told otherwise (tests act as the user would).
    using GotoRunner = std::function<void(Mpgoto&)>;
    void setGotoRunner(GotoRunner runner) { m_gotoRunner = std::move(runner); }

signals:
    // The form's save has stored its row.
    void stored();

protected:
    MainWindow& mainWindow() { return m_main; }
    Prompter& prompter();
    Navigation* tool() const;
    // The question of `delete`; true when the user answers Yes.
    bool confirmDeletion();
    void closeEvent(QCloseEvent* event) override;

private:
    void setClosable(bool closable);
    // Writes the field being typed and refuses a date or number that does not read.
    bool commitEdits();

    MainWindow& m_main;
    QPointer<Navigation> m_navigation; // for the destructor, which must not ask the main window
    std::unique_ptr<engine::Workspace> m_workspace;
    std::vector<std::unique_ptr<engine::Cursor>> m_tables;
    engine::Cursor* m_activetable = nullptr;
    bool m_editing = false;
    GotoRunner m_gotoRunner;
};

} // namespace gk::app
