#pragma once

#include "report/PageRenderer.h"

#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <memory>
#include <vector>

namespace gk::report {

// Writes report pages straight into a PDF file, as PagePrinter draws them on a PDF writer:
// the same embedded font, sized and placed by the same PageRenderer grid, on A4 with the same
// margins, so the page looks the same. A painter's PDF places every glyph on its own; here a
// line is one string whose characters step by the grid's cell, which makes a long journal's
// PDF many times faster and smaller. Pages are written as they come; nothing is kept but the
// offsets of the objects written.
class PdfPageFile {
public:
    PdfPageFile(const QString& path, const CompiledLayout& layout, const QString& title);
    ~PdfPageFile();
    PdfPageFile(const PdfPageFile&) = delete;
    PdfPageFile& operator=(const PdfPageFile&) = delete;

    // Throws EngineError when the file cannot be written.
    void add(const Page& page);
    int pagesDrawn() const { return static_cast<int>(m_pages.size()); }
    // Completes the file; a file not finished is removed.
    void finish();

private:
    struct FontUse {
        const QRawFont* font = nullptr;
        int firstObject = 0;                // Type0, CIDFont, descriptor, file, ToUnicode
        std::vector<qint32> glyphOf;       // by UTF-16 unit, -1 while not looked up
        QHash<quint32, QString> textOf;    // glyph -> the text it shows, for copying
    };

    // The numbers every page's stream repeats, as it writes them.
    struct Grid {
        double cell = 0;
        QByteArray opening;
        QByteArray select[2];              // the regular and the bold font at the grid's size
        std::vector<QByteArray> columnAt;  // a run's matrix up to its baseline, by column
        std::vector<QByteArray> baseline;  // by line
    };

    void prepareGrid();
    int reserve();
    void beginObject(int id);
    void write(const QByteArray& bytes);
    void writeStream(int id, const QByteArray& dictionary, const QByteArray& data);
    void writeFont(FontUse& use, const QByteArray& baseName);
    // Appends the text's glyphs as a hex string of two-byte glyph numbers.
    void glyphs(QByteArray& out, FontUse& use, QStringView text);
    [[noreturn]] void fail() const;

    QFile m_file;
    QString m_title;
    PageRenderer m_renderer;
    QPageLayout m_layout;
    double m_scale = 0; // points per device pixel
    std::vector<qint64> m_offsets; // by object number; 0 for one not written yet
    std::vector<int> m_pages;      // page objects
    FontUse m_regular;
    FontUse m_bold;
    int m_lines;
    int m_columns;
    bool m_finished = false;
    Grid m_grid;
    QByteArray m_content; // a page's stream, its room kept for the next page
    QByteArray m_packed;
    struct Packer;
    std::unique_ptr<Packer> m_packer;
};

} // namespace gk::report
