#pragma once

#include "app/framework/FormHost.h"
#include "app/lookups/SearchSpec.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace gk::app {

class FieldBinder;
class MainWindow;
class SearchDialog;

// A lookup field: a text box with a small "..." button beside it, for a code of a code list.
// A code typed and left is looked up at once in the form's cursor on the code list, which
// moves to it (or past the last row); "..." opens the search dialog. `isci_kon`, `isci_pp`
// and `isci_ar` are the three kinds.
//
//     auto* konto = new IsciKon(mainWindow(), *kopl, this);
//     konto->setPolje(*promgk, "sif_kon");   // or setPolje(m_code, 10) for a form variable
//     konto->setValid([this] { return accountChosen(); });
class LookupField : public QWidget {
    Q_OBJECT
public:
    ~LookupField() override;

    // `polje`: the field of a cursor the text box shows and writes. It is shown again by
    // the form's refresh like every bound field.
    void setPolje(engine::Cursor& cursor, const QString& field);
    // `polje`: a variable of the form, `width` characters wide; the form's refresh calls load().
    void setPolje(QString& variable, int width);
    // Adding through the field: a code that is not found goes to `valid` instead of being
    // accepted as it is.
    void setDodaj(bool dodaj) { m_dodaj = dodaj; }
    bool dodaj() const { return m_dodaj; }
    // The instance's own check, run after a lookup; false keeps the cursor in the text box.
    void setValid(std::function<bool()> valid) { m_valid = std::move(valid); }

    QLineEdit* textBox() const { return m_edit; }
    QPushButton* searchButton() const { return m_button; }
    bool buttonIsTabStop() const;
    engine::Cursor& table() const { return m_table; }
    // The search dialog "..." opens.
    const SearchSpec& searchSpec() const { return m_spec; }

    // Shows what `polje` holds.
    void load();
    // Puts a code the form proposes into the text box and `polje`; leaving the field checks it
    // as a typed one.
    void propose(const QString& code);
    // The check of a code left in the text box; false when the cursor stays in it. Leaving
    // the field runs it when something was typed since the field was shown or checked.
    bool check();
    // "...": the search dialog, its code into the text box, then the check. Its add button
    // opens the code list's form over this window; the code stored there comes in the same way.
    void search();

    // How "..." runs its dialog: exec() unless told otherwise (tests act as the user would).
    using SearchRunner = std::function<void(SearchDialog&)>;
    void setSearchRunner(SearchRunner runner) { m_runner = std::move(runner); }
    // How the code-list form the search's add button opens is run (FormHost.h).
    void setFormHostRunner(FormHostRunner runner) { m_hostRunner = std::move(runner); }

signals:
    // After every check, accepted or not, once the form has been refreshed.
    void checked(bool accepted);

protected:
    LookupField(SearchSpec searchSpec, int entryWidth, MainWindow& main, engine::Cursor& table, QWidget* parent);

    // Looks the code up, runs `valid` where the kind says so, and sets the button's tab stop.
    // Accounts and partners: a code not found is accepted as it is unless the form adds.
    virtual bool lookUp(const QString& text);
    // Seeks the code in the table's code order; not found leaves the table past its last row.
    bool seekCode(const QString& code);
    bool runValid() const { return !m_valid || m_valid(); }
    void setButtonTabStop(bool tabStop);
    // Puts text into the text box and `polje`.
    void setText(const QString& text);
    MainWindow& mainWindow() const { return m_main; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writePolje();
    void refreshForm();

    SearchSpec m_spec;
    int m_entryWidth;
    MainWindow& m_main;
    engine::Cursor& m_table;
    QLineEdit* m_edit;
    QPushButton* m_button;
    FieldBinder* m_binder = nullptr;
    engine::Cursor* m_poljeCursor = nullptr;
    QString m_poljeField;
    QString* m_poljeVariable = nullptr;
    bool m_dodaj = false;
    std::function<bool()> m_valid;
    SearchRunner m_runner;
    FormHostRunner m_hostRunner;
    bool m_checking = false;
    bool m_edited = false; // typed into since shown or checked
};

// `isci_kon`: an account of KOPL, up to 10 capitals. It keeps its enabled state when the form
// switches between browsing and editing.
class IsciKon : public LookupField {
    Q_OBJECT
public:
    IsciKon(MainWindow& main, engine::Cursor& kopl, QWidget* parent = nullptr);
};

// `isci_pp`: a partner of PART, as wide as `polje`, in capitals.
class IsciPp : public LookupField {
    Q_OBJECT
public:
    IsciPp(MainWindow& main, engine::Cursor& part, QWidget* parent = nullptr);
};

// `isci_ar`: an article of ARTI, up to 13 capitals: an EAN-13 code is checked, the label code
// of an article sold by weight becomes the article's 7-character code, and an article short
// of its minimum stock is announced in the field's status-bar text.
class IsciAr : public LookupField {
    Q_OBJECT
public:
    IsciAr(MainWindow& main, engine::Cursor& arti, QWidget* parent = nullptr);
    // The text box's status-bar text: the minimum-stock warning, or empty.
    QString statusText() const;

protected:
    bool lookUp(const QString& text) override;

private:
    bool lookUpArticle(const QString& text);
    void warnOfMinimumStock();
};

} // namespace gk::app
