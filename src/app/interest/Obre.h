#pragma once

#include "app/framework/Mkfform.h"
#include "domain/interest/InterestCalc.h"

#include <QString>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QTableView;

namespace gk::app {

class CursorTableModel;
class InterestControls;
class IsciPp;

namespace reports {
class ReportOutputs;
}

// OBRE, interest on invoices: the partners of PART in name order with their PROMSA lines;
// "Izračunaj obresti" charges interest on the current partner's balance and writes the
// result into OBRESTI, which the form's preview and print show with the report `obresti`.
class Obre : public Mkfform {
    Q_OBJECT
public:
    explicit Obre(MainWindow& main);
    ~Obre() override;

    void deleteRecord() override {}
    void pregled() override;
    void tisk() override;
    void refresh() override;

    IsciPp* partnerField() const { return m_partnerLookup; }
    QLineEdit* partnerName() const { return m_name; }
    InterestControls& controls() const { return *m_controls; }
    QAbstractButton* scopeButton(domain::InterestScope scope) const;
    QPushButton* calculateButton() const { return m_calculate; }
    QTableView* linesGrid() const { return m_grid; }
    // Where print sends its pages (tests give scripted outputs).
    void setOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

private:
    void calculate();

    engine::Cursor* m_part = nullptr;
    engine::Cursor* m_lines = nullptr;
    engine::Cursor* m_obre = nullptr;
    CursorTableModel* m_model = nullptr;
    QString m_sifPp;
    std::unique_ptr<InterestControls> m_controls;
    IsciPp* m_partnerLookup = nullptr;
    QLineEdit* m_name = nullptr;
    QAbstractButton* m_scopes[2] = {};
    QPushButton* m_calculate = nullptr;
    QTableView* m_grid = nullptr;
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
