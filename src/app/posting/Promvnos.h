#pragma once

#include "engine/Decimal.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class DateInput;
class FieldBinder;
class IsciKon;
class IsciPp;
class MainWindow;
class Prompter;

// The open-item data of the working record as the entry dialog edits them. They are held
// here, not written to PROM while the user types: a write would take the ledger's write lock
// for as long as the dialog is open. PROM writes them once the line is accepted.
struct OpenItemEntry {
    QString partner;                 // sif_pp
    std::int64_t linkedDocument = 0; // veznidok
    QDate dueDate;                   // datum_val
    QDate durDate;                   // datum_dur
    QString periodForNext;           // sif_ob handed back by an open-item line, else empty
    bool openItemWritten = false;
};

// The tables of the journal document form that the entry dialog works on.
struct PostingTables {
    engine::Cursor& lines;     // PROMGK, on the new line
    engine::Cursor& openItems; // PROMSA
    engine::Cursor& accounts;  // KOPL
    engine::Cursor& partners;  // PART
    engine::Cursor& costCentres; // STM
    engine::Cursor& periods;     // OBDO
};

// PROMVNOS "Vnos prometa": completes one posting line. "Zapiši" checks the line, writes its
// open item into the buffer of PROMSA and sets `shrani`; any other way out leaves it false.
class Promvnos : public QDialog {
    Q_OBJECT
public:
    Promvnos(PostingTables tables, OpenItemEntry& entry, bool& shrani, MainWindow& main, QWidget* parent = nullptr);

    IsciKon* kontoLookup() const { return m_kontoLookup; }
    IsciPp* partnerLookup() const { return m_partnerLookup; }
    QLineEdit* kontoField() const { return m_konto; }
    QLabel* kontoName() const { return m_kontoName; }
    QLineEdit* protikontoField() const { return m_protikonto; }
    QLineEdit* tekstField() const { return m_tekst; }
    QLineEdit* debetField() const { return m_debet; }
    QLineEdit* kreditField() const { return m_kredit; }
    QComboBox* periodList() const { return m_period; }
    QComboBox* costCentreList() const { return m_costCentre; }
    QLineEdit* partnerField() const { return m_partner; }
    QLabel* partnerName() const { return m_partnerName; }
    QLineEdit* linkedDocumentField() const { return m_linked; }
    QLineEdit* dueDateField() const { return m_due; }
    QLineEdit* durDateField() const { return m_dur; }
    QPushButton* zapisiButton() const { return m_zapisi; }

    bool openItemGroupEnabled() const;
    bool costCentreEnabled() const;

    void zapisi();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLists();
    // After the lookups of "Konto" and "Šifra PP" in KOPL and PART.
    void accountChecked();
    // KOPL stands on the line's account.
    bool accountCurrent() const;
    void partnerChecked();
    bool partnerCurrent() const;
    void setGroups(bool openItems, bool costCentre);
    void showPartner();
    void writeCombos();
    void readEntry();
    QWidget* fieldFor(const QString& caption) const;
    void writeOpenItem();

    PostingTables m_t;
    OpenItemEntry& m_entry;
    bool& m_shrani;
    Prompter& m_prompter;
    FieldBinder* m_binder;
    bool m_partnerFound = false;

    IsciKon* m_kontoLookup;
    IsciPp* m_partnerLookup;
    QLineEdit* m_konto;
    QLabel* m_kontoName;
    QLineEdit* m_protikonto;
    QLineEdit* m_tekst;
    QLineEdit* m_debet;
    QLineEdit* m_kredit;
    QComboBox* m_period;
    QComboBox* m_costCentre;
    QLineEdit* m_partner;
    QLabel* m_partnerName;
    QLabel* m_partnerAddress;
    QLabel* m_partnerPost;
    QLabel* m_partnerPlace;
    QLineEdit* m_linked;
    QLineEdit* m_due;
    QLineEdit* m_dur;
    DateInput* m_dueInput;
    DateInput* m_durInput;
    QPushButton* m_zapisi;
};

} // namespace gk::app
