#pragma once

#include <QChartView>

class QBarCategoryAxis;
class QBarSet;
class QLineSeries;
class QValueAxis;

namespace gk::domain {
struct AccountTurnover;
}

namespace gk::app {

// The turnover of one account as a chart: per period its debit and credit turnover as bars and
// the balance after the period as a line. The series are built once and refilled on every
// account, so that stepping through the chart of accounts redraws rather than rebuilds.
class TurnoverChart : public QChartView {
    Q_OBJECT
public:
    explicit TurnoverChart(QWidget* parent = nullptr);

    void showTurnover(const domain::AccountTurnover& turnover);

    QSize sizeHint() const override;

private:
    QBarSet* m_debit = nullptr;
    QBarSet* m_credit = nullptr;
    QLineSeries* m_balance = nullptr;
    QBarCategoryAxis* m_periods = nullptr;
    QValueAxis* m_amounts = nullptr;
};

} // namespace gk::app
