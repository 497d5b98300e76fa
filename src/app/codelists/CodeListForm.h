#pragma once

#include "app/framework/CursorTableModel.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Mkfform.h"
#include "domain/codelists/CodeListRules.h"
#include "domain/common/Refusal.h"
#include "engine/Cursor.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace gk::app {

class LookupField;
class Mpmover;
class Navigation;

// What makes one code list: its table, its code, the fields it asks for, its overview and
// its printout. Everything else is the pattern every code list repeats.
struct CodeListSetup {
    QString name;      // the form's name: SISTM
    QString caption;   // the window caption
    QString database;  // "SIFRANTI" or "GK", attached from the session
    QString table;     // the table the form navigates
    QString order;     // its tag, in code order
    QString codeField; // the key; enabled only while a new row is entered
    QList<domain::RequiredField> required;
    QList<GridColumn> overview; // the columns of "Pregled"
    QString listField;          // the entries of "Izpisi"; the code when empty
    QString report;             // the report "Izpis" previews
    bool printouts = true;      // the page "Izpisi" with its mover; a list with no printout has none
};

// The code-list pattern: a record form with the pages "Vnos" (the fields, bound to a
// row-buffered cursor, so undo drops what was typed), "Pregled" (a read-only grid of all
// rows over a cursor of its own) and "Izpisi" (the two-list mover of keys and "Izpis").
// A derived form gives its setup, adds its fields to the entry page, and overrides a hook
// where its list differs.
class CodeListForm : public Mkfform {
    Q_OBJECT
public:
    static constexpr int VnosPage = 0;
    static constexpr int PregledPage = 1;
    static constexpr int IzpisiPage = 2;

    CodeListForm(MainWindow& main, CodeListSetup setup);
    ~CodeListForm() override;

    void newRecord() override;
    void uredi() override;
    void deleteRecord() override;
    bool save() override;
    bool undo() override;
    // The code of the stored row on screen.
    QString currentCode() const override;

    const CodeListSetup& setup() const { return m_setup; }
    engine::Cursor& table() const { return *m_table; }
    QTabWidget* pages() const { return m_pages; }
    QWidget* fieldWidget(const QString& field) const;
    // The code's text box (a lookup's, where the code is one).
    QLineEdit* codeEdit() const;
    QTableView* overview() const { return m_grid; }
    CursorTableModel* overviewModel() const { return m_gridModel; }
    Mpmover* mover() const { return m_mover; }
    QPushButton* izpisButton() const { return m_izpis; }
    // The page of the mover and "Izpis"; a form with more pages finds it by this, not by place.
    QWidget* printoutsPage() const { return m_printouts; }
    // "Izpis": the report over the rows whose listed key is among the chosen ones; nothing
    // while none is chosen.
    void izpis();

protected:
    // Attaches a database of the session (SIFRANTI, GK) to the form's workspace, once.
    void attachDatabase(const QString& alias);
    FieldBinder& binder() const { return *m_binder; }
    QLineEdit* addLine(const QString& label, const QString& field, FieldBinder::Options options);
    // The window's caption shows what is typed into `name` while the form edits, so that a
    // record being entered is named before it is stored.
    void captionFollows(QLineEdit* name);
    void addRow(const QString& label, QWidget* widget);
    void addRow(QWidget* widget);
    QWidget* entryPage() const { return m_entryPage; }
    // Shows the refusal ("Napaka", stop icon, OK) and puts the cursor into its field on "Vnos".
    void refuse(const domain::Refusal& refusal);
    void focusField(const QString& field);
    // The code is a lookup field (SIKOPL, SIPART): a typed code jumps to its row or is offered
    // for adding, and the form sets the field usable itself instead of the code-field rules.
    void setCodeLookup(LookupField* lookup) { m_codeLookup = lookup; }
    // The lookup's `valid` for a code it did not find: "Želiš dodati zapis ?"; on Yes a row
    // with the code is appended inside a transaction that save commits and undo rolls back,
    // and the form edits it. On No no row is current. Always accepts the code.
    bool offerToAdd(const QString& code);

    // ---- where a code list differs
    // The blank row has been appended; a list may fill in what it proposes.
    virtual void fillNewRow() {}
    // A check of its own after the required fields, before the row is written.
    virtual std::optional<domain::Refusal> checkBeforeStore() { return std::nullopt; }
    // The last changes to the buffered row before it is written.
    virtual void beforeStore() {}
    // Writes the table's buffered change; a form that keeps a copy elsewhere writes it too.
    virtual engine::StoreResult storeTable();
    // The form has entered (true) or left (false) the editing state.
    virtual void editingChanged(bool /*editing*/) {}
    // A page of the frame has been chosen; the base refreshes, reloads "Pregled" and fills "Izpisi".
    virtual void pageShown(int index);

    void showEvent(QShowEvent* event) override;

private:
    void fillMover();
    void reloadOverview();
    // The row the user moves to in "Pregled" becomes the form's current row, so the toolbar's
    // operations act on the row highlighted there.
    void overviewRowChosen(int row);
    void leaveEditing();

    CodeListSetup m_setup;
    QStringList m_attached;
    engine::Cursor* m_table = nullptr;
    engine::Cursor* m_gridTable = nullptr;
    engine::Cursor* m_listTable = nullptr;
    FieldBinder* m_binder = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_entryPage = nullptr;
    QFormLayout* m_entry = nullptr;
    QTableView* m_grid = nullptr;
    CursorTableModel* m_gridModel = nullptr;
    QWidget* m_printouts = nullptr;
    Mpmover* m_mover = nullptr;
    QPushButton* m_izpis = nullptr;
    LookupField* m_codeLookup = nullptr;
    bool m_adding = false; // the transaction of a row added through the code lookup is open
    std::int64_t m_recnoBeforeNew = 0;
    bool m_showingCurrent = false; // the overview is being put on the current row
    bool m_shown = false;
};

} // namespace gk::app
