#include "app/ledger/TurnoverChart.h"

#include "domain/ledger/AccountReview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QPen>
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
    // Apart from both bars' colours, whatever the theme gives the third series.
    m_balance->setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2));
    chart->addSeries(bars);
    chart->addSeries(m_balance);

    m_periods = new QBarCategoryAxis;
    m_amounts = new QValueAxis;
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
    m_periods->clear();
    m_periods->append(periods);
    // An axis emptied still draws the last account's periods: without periods, no labels.
    m_periods->setLabelsVisible(!periods.isEmpty());
    if (high - low < 1)
        high = low + 1; // an account without lines still draws an axis
    m_amounts->setRange(low, high);
    m_amounts->applyNiceNumbers();
    // Whole units read best, unless the amounts are so small that they would repeat.
    m_amounts->setLabelFormat(high - low < 10 ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));
}

} // namespace gk::app
