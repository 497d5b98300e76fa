#pragma once

#include "domain/openitems/Ageing.h"

#include <QChartView>

class QBarSet;
class QBarCategoryAxis;
class QValueAxis;

namespace gk::app {

// The partner's open balance by age of the due date, one bar per band, its amount under the
// band's caption. Updating replaces the five values; nothing is rebuilt.
class AgeingChart : public QChartView {
    Q_OBJECT
public:
    explicit AgeingChart(QWidget* parent = nullptr);

    void setAgeing(const domain::Ageing& ageing);
    // The captions under the bars as shown, amounts included.
    QStringList captions() const;
    // The heights of the bars, in units of the amounts (hundredths are kept as the chart can).
    QList<qreal> heights() const;

    QSize sizeHint() const override { return {600, 190}; }

private:
    QBarSet* m_set;
    QBarCategoryAxis* m_bands;
    QValueAxis* m_amounts;
};

} // namespace gk::app
