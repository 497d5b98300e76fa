#pragma once

#include "app/framework/Mkfform.h"
#include "domain/ledger/AccountReview.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace gk::app {

class TotalsBox;

class CursorTableModel;
class IsciKon;
class TurnoverChart;

// PROMPRE, the review of the general ledger one account at a time: the chart of accounts is
// navigated, and the lines, totals and turnover chart follow the current account. Nothing in
// it writes.
class Prompre : public Mkfform {
    Q_OBJECT
public:
    explicit Prompre(MainWindow& main);

    void refresh() override;
    // The toolbar's Delete would act on the chart of accounts; this form changes nothing.
    void deleteRecord() override {}

    const domain::AccountTurnover& turnover() const { return m_turnover; }

    IsciKon* kontoField() const { return m_konto; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* syntheticField() const { return m_synthetic; }
    QTableView* linesGrid() const { return m_grid; }
    QLabel* debitTotal() const;
    QLabel* creditTotal() const;
    QLabel* balanceField() const;
    QCheckBox* chartSwitch() const { return m_graf; }
    TurnoverChart* chart() const { return m_chart; }

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildTotals();

    engine::Cursor* m_accounts = nullptr;
    engine::Cursor* m_lines = nullptr;
    CursorTableModel* m_model = nullptr;
    QString m_code; // what the lookup field shows
    domain::AccountTurnover m_turnover;
    bool m_keptTurnover = false; // the turnover kept per account is there to read

    IsciKon* m_konto = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_synthetic = nullptr;
    QCheckBox* m_graf = nullptr;
    QTableView* m_grid = nullptr;
    TurnoverChart* m_chart = nullptr;
    TotalsBox* m_totals = nullptr;
};

} // namespace gk::app
