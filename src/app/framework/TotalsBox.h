#pragma once

#include <QWidget>

class QLabel;

namespace gk::engine {
class Decimal;
}

namespace gk::app {

// "SKUPAJ" with the debit and credit totals and "SALDO" with the balance below them, as the
// ledger and open-item reviews show them: right-aligned in the locale's format, read-only and
// never a stop of the Tab key.
class TotalsBox : public QWidget {
    Q_OBJECT
public:
    explicit TotalsBox(QWidget* parent = nullptr);

    void showTotals(const engine::Decimal& debit, const engine::Decimal& credit, const engine::Decimal& balance);
    QLabel* debit() const { return m_debit; }
    QLabel* credit() const { return m_credit; }
    QLabel* balance() const { return m_balance; }

private:
    QLabel* m_debit;
    QLabel* m_credit;
    QLabel* m_balance;
};

} // namespace gk::app
