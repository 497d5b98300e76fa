#include "app/ledger/TurnoverChart.h"

#include "domain/ledger/AccountReview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

namespace gk::app {

TurnoverChart::TurnoverChart(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("graf"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Promet po obdobjih"));
    chart->setLocalizeNumbers(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // Transitions would make every step through the accounts wait for the chart to settle.
    chart->setAnimationOptions(QChart::NoAnimation);

    m_debit = new QBarSet(QStringLiteral("Debet"));
    m_credit = new QBarSet(QStringLiteral("Kredit"));
    auto* bars = new QBarSeries;
    bars->append(m_debit);
    bars->append(m_credit);
    m_balance = new QLineSeries;
    m_balance->setName(QStringLiteral("Saldo"));
    m_balance->setPointsVisible(true);
    chart->addSeries(bars);
    chart->addSeries(m_balance);

    m_periods = new QBarCategoryAxis;
    m_amounts = new QValueAxis;
    m_amounts->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(m_periods, Qt::AlignBottom);
    chart->addAxis(m_amounts, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(m_periods);
        s->attachAxis(m_amounts);
    }
    setChart(chart);
}

QSize TurnoverChart::sizeHint() const
{
    return {340, 260};
}

void TurnoverChart::showTurnover(const domain::AccountTurnover& turnover)
{
    // The amounts are exact in the domain; a chart only draws them, so doubles do here.
    QStringList periods;
    QList<qreal> debit, credit;
    QList<QPointF> balance;
    const QList<engine::Decimal> running = turnover.runningBalance();
    qreal low = 0, high = 0;
    for (qsizetype i = 0; i < turnover.periods.size(); ++i) {
        const domain::PeriodTurnover& p = turnover.periods[i];
        periods << p.period;
        debit << p.debit.toDouble();
        credit << p.credit.toDouble();
        balance << QPointF(qreal(i), running[i].toDouble());
        for (qreal v : {debit.last(), credit.last(), balance.last().y()}) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    m_debit->remove(0, m_debit->count());
    m_credit->remove(0, m_credit->count());
    m_debit->append(debit);
    m_credit->append(credit);
    m_balance->replace(balance);
    m_periods->setCategories(periods);
    if (high == low)
        high = low + 1; // an account without lines still draws an axis
    m_amounts->setRange(low, high);
    m_amounts->applyNiceNumbers();
}

} // namespace gk::app
