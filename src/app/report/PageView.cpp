/*
 * Draws one report page as a white sheet on a dark ground. sizeHint() and paintEvent() turn
 * millimetres into pixels with the same factor, so the widget is just large enough for the sheet
 * and its border. A new page only repaints, while a new zoom also resizes the widget.
 */
#include "app/report/PageView.h"

#include "report/PageRenderer.h"

#include <QPaintEvent>
#include <QPainter>

namespace gk::app::reports {

namespace {

constexpr double MarginMm = 10;
constexpr double MmPerInch = 25.4;

} // namespace

PageView::PageView(report::Orientation orientation, int lines, int columns, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_lines(lines), m_columns(columns)
{
    // paintEvent() has to fill the whole widget, because Qt does not clear it first with this
    // attribute.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::setPage(const report::Page& page)
{
    m_page = page;
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = zoom;
    updateGeometry();
    resize(sizeHint());
    update();
}

QSizeF PageView::sheetMillimetres() const
{
    return m_orientation == report::Orientation::Landscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

QSize PageView::sizeHint() const
{
    const QSizeF mm = sheetMillimetres();
    const double perMm = logicalDpiX() / MmPerInch * m_zoom;
    // The two extra pixels leave room for the border, matching the sheet's offset of 1 in
    // paintEvent(). At 96 dpi and zoom 1.0 a portrait sheet gives 796 by 1125 pixels.
    return QSize(qRound(mm.width() * perMm) + 2, qRound(mm.height() * perMm) + 2);
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QSizeF mm = sheetMillimetres();
    const double perMm = logicalDpiX() / MmPerInch * m_zoom;
    const QRectF sheet(1, 1, mm.width() * perMm, mm.height() * perMm);
    painter.fillRect(sheet, Qt::white);
    painter.setPen(Qt::gray);
    painter.drawRect(sheet);
    const QRectF text = sheet.adjusted(MarginMm * perMm, MarginMm * perMm, -MarginMm * perMm, -MarginMm * perMm);
    report::PageRenderer(m_lines, m_columns).draw(painter, text, m_page);
}

} // namespace gk::app::reports
