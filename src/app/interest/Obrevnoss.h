#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class FieldBinder;
class IsciPp;
class MainWindow;
class Prompter;

// The tables the dialog works on: the new OBREVNOS line (the cursor stands on it) and the
// code lists it offers.
struct GeneralLineTables {
    engine::Cursor& line;        // OBREVNOS
    engine::Cursor& partners;    // PART
    engine::Cursor& costCentres; // STM, in name order
    engine::Cursor& periods;     // OBDO
};

// OBREVNOSS "Vnos prometa": the fields of a new general-interest line, written into its row
// as each is left. "Zapiši" checks the line and sets `shrani`; any other way out leaves it
// false, and the caller rolls the line back.
class Obrevnoss : public QDialog {
    Q_OBJECT
public:
    Obrevnoss(GeneralLineTables tables, bool& shrani, MainWindow& main, QWidget* parent = nullptr);

    QLineEdit* debetField() const { return m_debet; }
    QLineEdit* tekstField() const { return m_tekst; }
    IsciPp* partnerLookup() const { return m_partnerLookup; }
    QLabel* partnerName() const { return m_partnerName; }
    QComboBox* costCentreList() const { return m_costCentre; }
    QComboBox* periodList() const { return m_period; }
    QLineEdit* linkedDocumentField() const { return m_linked; }
    QLineEdit* valueDateField() const { return m_valueDate; }
    QLineEdit* durDateField() const { return m_durDate; }
    QPushButton* zapisiButton() const { return m_zapisi; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void zapisi();
    void showPartner();
    QWidget* fieldWidget(const QString& field) const;

    GeneralLineTables m_t;
    bool& m_shrani;
    Prompter& m_prompter;
    FieldBinder* m_binder;
    IsciPp* m_partnerLookup;
    QLineEdit* m_debet;
    QLineEdit* m_tekst;
    QLabel* m_partnerName;
    QLabel* m_partnerAddress;
    QLabel* m_partnerPost;
    QLabel* m_partnerPlace;
    QComboBox* m_costCentre;
    QComboBox* m_period;
    QLineEdit* m_linked;
    QLineEdit* m_valueDate;
    QLineEdit* m_durDate;
    QPushButton* m_zapisi;
};

} // namespace gk::app
