#pragma once

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class DateInput;
class IsciKon;
class IsciPp;
class MainWindow;
class Prompter;

// The tables a transfer dialog works on: the line (row-buffered, on the line to change) and
// the code lists its lookups and lists read.
struct TransferTables {
    engine::Cursor& line;
    engine::Cursor& accounts;    // KOPL, order sif_kon
    engine::Cursor& costCentres; // STM, order naz_sm
    engine::Cursor* partners = nullptr; // PART, for the partner transfer
};

// The part both dialogs share: the line's account with its name, contra-account, amounts and
// text, shown read-only, and the list of cost centres by name.
class TransferDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* kontoField() const;
    QLabel* kontoName() const { return m_kontoName; }
    QLineEdit* debetField() const { return m_debet; }
    QLineEdit* kreditField() const { return m_kredit; }
    QLineEdit* tekstField() const { return m_tekst; }
    QComboBox* costCentreList() const { return m_costCentre; }
    QPushButton* zapisiButton() const { return m_zapisi; }

protected:
    TransferDialog(TransferTables tables, bool& shrani, MainWindow& main, QWidget* parent);
    // Adds the shown fields of the line to `form`.
    void addLineRows(QFormLayout* form);
    QString chosenCostCentre() const;
    // Shows a refusal and puts the cursor on the widget that belongs to its field.
    void refuse(const QString& text, QWidget* field);
    void accepted();

    TransferTables m_t;
    Prompter& m_prompter;

private:
    bool& m_shrani;
    IsciKon* m_konto;
    QLabel* m_kontoName;
    QLineEdit* m_protikonto;
    QLineEdit* m_debet;
    QLineEdit* m_kredit;
    QLineEdit* m_tekst;
    QComboBox* m_costCentre;
    QPushButton* m_zapisi;
};

// PROMSAVNOS "Vnos prometa": moves one open item to another partner and corrects its linked
// document, cost centre and dates. "Zapiši" checks, writes the line and sets `shrani`.
class Promsavnos : public TransferDialog {
    Q_OBJECT
public:
    Promsavnos(TransferTables tables, bool& shrani, MainWindow& main, QWidget* parent = nullptr);

    QLineEdit* partnerField() const;
    QLabel* partnerName() const { return m_partnerName; }
    QLineEdit* linkedDocumentField() const { return m_linked; }
    QLineEdit* dueDateField() const { return m_due; }
    QLineEdit* durDateField() const { return m_dur; }

private:
    void zapisi();
    void showPartner();
    bool partnerCurrent() const;

    QString m_sifPp;
    IsciPp* m_partner;
    QLabel* m_partnerName;
    QLabel* m_partnerAddress;
    QLabel* m_partnerPost;
    QLabel* m_partnerPlace;
    QLineEdit* m_linked;
    QLineEdit* m_due;
    QLineEdit* m_dur;
    DateInput* m_dueInput;
    DateInput* m_durInput;
};

// PROMSTMVNOS "Vnos prometa": moves one posting line to another cost centre.
class Promstmvnos : public TransferDialog {
    Q_OBJECT
public:
    Promstmvnos(TransferTables tables, bool& shrani, MainWindow& main, QWidget* parent = nullptr);

private:
    void zapisi();
};

} // namespace gk::app
