#pragma once

#include "report/Layout.h"
#include "report/ReportRun.h"

#include <QWidget>

namespace gk::app::reports {

// One page drawn as it will be printed: a white A4 sheet at the chosen zoom, the text inside
// the report margins, by the same renderer that draws on the printer and into a PDF.
class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(report::Orientation orientation, int lines, int columns, QWidget* parent = nullptr);

    void setPage(const report::Page& page);
    const report::Page& page() const { return m_page; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF sheetMillimetres() const;

    report::Orientation m_orientation;
    int m_lines;
    int m_columns;
    report::Page m_page;
    double m_zoom = 1.0;
};

} // namespace gk::app::reports
