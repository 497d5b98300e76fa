#include "report/PageRenderer.h"

#include "engine/Error.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace gk::report {

namespace {

QFont reportFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    return font;
}

} // namespace

void PageRenderer::draw(QPainter& painter, const QRectF& area, const Page& page) const
{
    // Glyphs are placed on the character grid directly: no text shaping runs for a page of
    // codes and amounts, which makes a long journal's PDF several times faster, and every
    // character sits exactly in its column whatever the device's rounding.
    const double cell = area.width() / m_columns;
    const double step = area.height() / m_lines;
    QRawFont regular = QRawFont::fromFont(reportFont());
    QFont boldFont = reportFont();
    boldFont.setBold(true);
    QRawFont bold = QRawFont::fromFont(boldFont);
    regular.setPixelSize(100);
    const QList<quint32> m = regular.glyphIndexesForString(QStringLiteral("M"));
    const double advance = m.isEmpty() ? 60 : regular.advancesForGlyphIndexes(m).value(0).x();
    const double lineHeight = regular.ascent() + regular.descent();
    const double pixels = 100 * std::min(cell / advance, step / lineHeight);
    regular.setPixelSize(std::max(1.0, pixels));
    bold.setPixelSize(std::max(1.0, pixels));
    const double ascent = regular.ascent();
    // Blanks draw nothing; leaving them out keeps the PDF's page streams half as long.
    const quint32 blank = regular.glyphIndexesForString(QStringLiteral(" ")).value(0);

    painter.save();
    painter.setPen(Qt::black);
    QGlyphRun run;
    QList<QPointF> positions;
    for (int i = 0; i < page.lines.size() && i < m_lines; ++i) {
        const PageLine& line = page.lines[i];
        if (line.text.trimmed().isEmpty())
            continue;
        const QRawFont& font = line.bold ? bold : regular;
        QList<quint32> glyphs = font.glyphIndexesForString(line.text);
        const double baseline = area.top() + i * step + ascent;
        positions.clear();
        qsizetype kept = 0;
        for (qsizetype g = 0; g < glyphs.size(); ++g) {
            if (glyphs[g] == blank)
                continue;
            glyphs[kept++] = glyphs[g];
            positions << QPointF(area.left() + g * cell, baseline);
        }
        glyphs.resize(kept);
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

void preparePagedDevice(QPagedPaintDevice& device, Orientation orientation)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

PagePrinter::PagePrinter(QPagedPaintDevice& device, const CompiledLayout& layout, int fromPage, int toPage)
    : m_device(device), m_renderer(layout.pageLines, layout.pageColumns), m_from(fromPage), m_to(toPage)
{
}

PagePrinter::~PagePrinter()
{
    finish();
}

void PagePrinter::add(const Page& page)
{
    if ((m_from > 0 && page.number < m_from) || (m_to > 0 && page.number > m_to))
        return;
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device))
            throw engine::EngineError(QStringLiteral("Izpisa ni mogoče začeti."));
    } else {
        m_device.newPage();
    }
    m_renderer.draw(*m_painter, QRectF(0, 0, m_device.width(), m_device.height()), page);
    ++m_drawn;
}

void PagePrinter::finish()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

int printRun(ReportRun& run, QPagedPaintDevice& device, int fromPage, int toPage)
{
    PagePrinter printer(device, run.layout(), fromPage, toPage);
    while (std::optional<Page> page = run.nextPage()) {
        printer.add(*page);
        if (toPage > 0 && page->number >= toPage)
            break;
    }
    printer.finish();
    return printer.pagesDrawn();
}

int writePdf(ReportRun& run, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setTitle(run.layout().title.isEmpty() ? run.layout().name : run.layout().title);
    writer.setCreator(QStringLiteral("Glavna knjiga"));
    preparePagedDevice(writer, run.layout().orientation);
    return printRun(run, writer);
}

} // namespace gk::report
