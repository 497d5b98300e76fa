#pragma once

#include "report/ReportRun.h"

#include <QRawFont>
#include <QRectF>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPainter;

namespace gk::report {

// Draws pages as a grid of monospaced characters filling the given area: the font is sized so
// that the layout's characters per line and lines per page fit exactly, so a page looks the
// same in the preview, on paper and in a PDF, and matches its text dump column for column.
class PageRenderer {
public:
    PageRenderer(int lines, int columns) : m_lines(lines), m_columns(columns) {}
    void draw(QPainter& painter, const QRectF& area, const Page& page) const;

    struct Fonts {
        double cell = 0;
        double step = 0;
        QRawFont regular;
        QRawFont bold;
        double ascent = 0;
        quint32 blank = 0;
    };
    // The fonts sized for a grid of `cell` by `step`, made again only when the size changes.
    const Fonts& fonts(double cell, double step) const;

private:
    int m_lines;
    int m_columns;
    mutable std::optional<Fonts> m_fonts;
};

// Sets a paged device (a PDF writer, a printer) to A4 in the layout's orientation with the
// report margins.
void preparePagedDevice(QPagedPaintDevice& device, Orientation orientation);

// Draws pages one after another onto a paged device (a PDF writer, a printer), each on a
// sheet of its own; pages outside from..to (1-based, 0 for an open end) are skipped.
class PagePrinter {
public:
    PagePrinter(QPagedPaintDevice& device, const CompiledLayout& layout, int fromPage = 0, int toPage = 0);
    ~PagePrinter();
    PagePrinter(const PagePrinter&) = delete;
    PagePrinter& operator=(const PagePrinter&) = delete;

    // Throws EngineError when the device cannot be drawn on.
    void add(const Page& page);
    int pagesDrawn() const { return m_drawn; }
    void finish();

private:
    QPagedPaintDevice& m_device;
    PageRenderer m_renderer;
    std::unique_ptr<QPainter> m_painter;
    int m_from;
    int m_to;
    int m_drawn = 0;
};

// Lays out every page of `run` onto the device, from where the run stands; pages outside
// from..to (1-based, 0 for open ends) are laid out but not drawn. Returns the pages drawn.
int printRun(ReportRun& run, QPagedPaintDevice& device, int fromPage = 0, int toPage = 0);
// The whole run as a PDF file; throws EngineError when the file cannot be written.
int writePdf(ReportRun& run, const QString& path);

} // namespace gk::report
