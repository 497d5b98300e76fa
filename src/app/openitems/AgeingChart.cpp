/*
 * Draws the open balance per age band as bars whose chart objects are built once and then only
 * given new values. The constructor ties the series to its two axes and draws an empty ageing
 * through the same setAgeing that later updates use. Each update changes heights, captions and the
 * vertical range together. The two readers return what the chart objects hold, not a separate
 * copy.
 */
#include "app/openitems/AgeingChart.h"

#include "domain/common/DisplayFormat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

namespace gk::app {

AgeingChart::AgeingChart(QWidget* parent)
    : QChartView(parent), m_set(new QBarSet(QStringLiteral("Odprto"))), m_bands(new QBarCategoryAxis),
      m_amounts(new QValueAxis)
{
    setObjectName(QStringLiteral("starost"));
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Starost odprtih postavk"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto* series = new QBarSeries(chart);
    // setAgeing replaces values by index and adds none, so the set needs one entry per band
    // beforehand.
    for (int i = 0; i < domain::AgeBandCount; ++i)
        *m_set << 0.0;
    series->append(m_set);
    chart->addSeries(series);
    chart->addAxis(m_bands, Qt::AlignBottom);
    chart->addAxis(m_amounts, Qt::AlignLeft);
    // An axis can be attached only when both it and the series already belong to the chart.
    series->attachAxis(m_bands);
    series->attachAxis(m_amounts);
    m_amounts->setLabelFormat(QStringLiteral("%.0f"));
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAgeing(domain::Ageing{});
}

void AgeingChart::setAgeing(const domain::Ageing& ageing)
{
    QStringList captions;
    // Starting from zero keeps the base line in the range: bands that are all positive leave low
    // at 0, and a negative one pulls it down.
    qreal low = 0, high = 0;
    for (int i = 0; i < domain::AgeBandCount; ++i) {
        // The units are hundredths, so 12345 of them make a bar of 123.45.
        const engine::Decimal amount = ageing.bands[static_cast<std::size_t>(i)];
        // The bar is a drawing only; the amount under it is the exact one.
        const qreal height = static_cast<qreal>(amount.units()) / 100.0;
        m_set->replace(i, height);
        low = std::min(low, height);
        high = std::max(high, height);
        // The axis draws its labels as rich text: the line break is the tag.
        captions << domain::ageBandCaption(static_cast<domain::AgeBand>(i)) + QStringLiteral("<br>") + domain::formatAmount(amount);
    }
    m_bands->setCategories(captions);
    // With all bands at zero the range would be 0 to 0, an axis without height.
    if (low == 0 && high == 0)
        high = 1;
    // Leaves five per cent above the tallest bar: a highest amount of 1000 gives a top of 1050.
    m_amounts->setRange(low, high * 1.05);
}

QStringList AgeingChart::captions() const
{
    return m_bands->categories();
}

QList<qreal> AgeingChart::heights() const
{
    QList<qreal> values;
    for (int i = 0; i < m_set->count(); ++i)
        values << m_set->at(i);
    return values;
}

} // namespace gk::app
