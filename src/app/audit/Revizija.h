#pragma once

#include <QWidget>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace gk::app {

class DateInput;
class MainWindow;
class TrailModel;
struct Session;

namespace reports {
class ReportOutputs;
}

// REVIZIJA, "Revizijska sled": who added, changed or removed what and when, in the books,
// the VAT books and the code lists. The bounds (table, user, days, document) narrow the
// entries; "Prikaži" fills the grid, "Pregled" and "Natisni" run the report `revizija` over
// the same entries. The trail is only read here.
class Revizija : public QWidget {
    Q_OBJECT
public:
    explicit Revizija(MainWindow& main);
    ~Revizija() override;

    // Narrows to one document and shows its history (from the journal documents' form).
    void showDocument(const QString& sif_nal);

    QComboBox* tableBox() const { return m_table; }
    QLineEdit* userBox() const { return m_user; }
    QLineEdit* fromBox() const { return m_fromEdit; }
    QLineEdit* toBox() const { return m_toEdit; }
    QLineEdit* documentBox() const { return m_document; }
    QPushButton* prikaziButton() const { return m_prikazi; }
    QPushButton* pregledButton() const { return m_pregled; }
    QPushButton* natisniButton() const { return m_natisni; }
    QTableView* grid() const { return m_grid; }
    void setOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

private:
    bool run(bool report, bool print);

    MainWindow& m_main;
    std::shared_ptr<Session> m_data; // a workspace of the form's own with every trail attached
    QComboBox* m_table = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_toEdit = nullptr;
    DateInput* m_from = nullptr;
    DateInput* m_to = nullptr;
    QLineEdit* m_document = nullptr;
    QPushButton* m_prikazi = nullptr;
    QPushButton* m_pregled = nullptr;
    QPushButton* m_natisni = nullptr;
    QTableView* m_grid = nullptr;
    TrailModel* m_model = nullptr;
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
