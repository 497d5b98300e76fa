/*
 * Draws report pages on a fixed character grid and sends whole runs to a paged device or a PDF
 * file. PageRenderer derives a cell from the area and the layout's lines and columns, sizes the
 * fonts to it and places each glyph by its column. PagePrinter opens its painter at the first page
 * within the bounds and keeps it until finish. printRun and writePdf pull pages from the run one
 * at a time, so no more than one is held here.
 */
#include "report/PageRenderer.h"

#include "engine/Error.h"
#include "report/PdfPageFile.h"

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

const PageRenderer::Fonts& PageRenderer::fonts(double cell, double step) const
{
    // The returned reference points into the cache, so it holds only until a call with another
    // cell or step replaces the fonts.
    if (m_fonts && m_fonts->cell == cell && m_fonts->step == step)
        return *m_fonts;
    QRawFont regular = QRawFont::fromFont(reportFont());
    QFont boldFont = reportFont();
    boldFont.setBold(true);
    QRawFont bold = QRawFont::fromFont(boldFont);
    regular.setPixelSize(100);
    const QList<quint32> m = regular.glyphIndexesForString(QStringLiteral("M"));
    const double advance = m.isEmpty() ? 60 : regular.advancesForGlyphIndexes(m).value(0).x();
    const double lineHeight = regular.ascent() + regular.descent();
    // Measured at 100 pixels, then scaled by the tighter of width and height. With an advance of
    // 60 and a line height of 120, a cell of 10 by 24 gives min(0.167, 0.2), so about 16.7 pixels:
    // the width decides and the lines keep some air.
    const double pixels = 100 * std::min(cell / advance, step / lineHeight);
    regular.setPixelSize(std::max(1.0, pixels));
    bold.setPixelSize(std::max(1.0, pixels));
    // The ascent is read after the resize, so it is in the final size's pixels and can be added
    // straight to a line's top.
    m_fonts = Fonts{cell, step, regular, bold, regular.ascent(),
                    regular.glyphIndexesForString(QStringLiteral(" ")).value(0)};
    return *m_fonts;
}

void PageRenderer::draw(QPainter& painter, const QRectF& area, const Page& page) const
{
    // Glyphs are placed on the character grid directly: no text shaping runs for a page of
    // codes and amounts, and every character sits exactly in its column whatever the device's
    // rounding. A page is two glyph runs, its regular and its bold lines: a PDF then holds one
    // text object per run instead of one per line, and the fonts are made once per renderer.
    const double cell = area.width() / m_columns;
    const double step = area.height() / m_lines;
    const Fonts& f = fonts(cell, step);
    QList<quint32> glyphs[2];
    QList<QPointF> positions[2];
    // Lines beyond the grid's last are dropped rather than drawn below the area.
    for (int i = 0; i < page.lines.size() && i < m_lines; ++i) {
        const PageLine& line = page.lines[i];
        const int kind = line.bold ? 1 : 0;
        const QList<quint32> lineGlyphs = (line.bold ? f.bold : f.regular).glyphIndexesForString(line.text);
        const double baseline = area.top() + i * step + f.ascent;
        for (qsizetype g = 0; g < lineGlyphs.size(); ++g) {
            // Blanks draw nothing; leaving them out keeps the PDF's page streams half as long.
            if (lineGlyphs[g] == f.blank)
                continue;
            glyphs[kind] << lineGlyphs[g];
            // The column comes from the glyph's index in the line, so skipped blanks still take up
            // their cells.
            positions[kind] << QPointF(area.left() + g * cell, baseline);
        }
    }
    painter.save();
    painter.setPen(Qt::black);
    for (int kind : {0, 1}) {
        if (glyphs[kind].isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(kind ? f.bold : f.regular);
        run.setGlyphIndexes(glyphs[kind]);
        run.setPositions(positions[kind]);
        // The positions already include the area's corner, hence the zero origin.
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
    // A skipped page returns before the painter exists, so pages ahead of the range leave no blank
    // sheets.
    if ((m_from > 0 && page.number < m_from) || (m_to > 0 && page.number > m_to))
        return;
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device))
            throw engine::EngineError(QStringLiteral("Izpisa ni mogoče začeti."));
    } else {
        // Beginning to paint already provides the first sheet; a new one is asked for only from
        // the second drawn page on.
        m_device.newPage();
    }
    m_renderer.draw(*m_painter, QRectF(0, 0, m_device.width(), m_device.height()), page);
    ++m_drawn;
}

void PagePrinter::finish()
{
    // The check lets finish run twice, as it does when called directly and then by the destructor.
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

int printRun(ReportRun& run, QPagedPaintDevice& device, int fromPage, int toPage)
{
    PagePrinter printer(device, run.layout(), fromPage, toPage);
    while (std::optional<Page> page = run.nextPage()) {
        printer.add(*page);
        // Pages before the range must still be laid out to reach it, but nothing after toPage is:
        // for 3 to 5 the run stops after page 5 and 3 is returned.
        if (toPage > 0 && page->number >= toPage)
            break;
    }
    printer.finish();
    return printer.pagesDrawn();
}

int writePdf(ReportRun& run, const QString& path)
{
    PdfPageFile out(path, run.layout(), run.layout().title.isEmpty() ? run.layout().name : run.layout().title);
    while (std::optional<Page> page = run.nextPage())
        out.add(*page);
    // Only this call completes the file. If laying out or adding a page throws first, the
    // destructor of `out` removes the partial file.
    out.finish();
    return out.pagesDrawn();
}

} // namespace gk::report
