#include "report/PdfPageFile.h"

#include "engine/Error.h"
#include "report/ByteAppend.h"

#include <QDir>
#include <QPageSize>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gk::report {

namespace {

constexpr double Resolution = 300; // device pixels per inch, as the PDF writer is set

QByteArray num(double v)
{
    return QByteArray::number(v, 'f', 3);
}

void put32(QByteArray& out, quint32 v)
{
    out.append(static_cast<char>(v >> 24)).append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
}

void put16(QByteArray& out, quint16 v)
{
    out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
}

// The font as a TrueType file rebuilt from the tables the font engine holds: the file Qt drew
// the preview with, whatever its path on this system.
QByteArray trueTypeFile(const QRawFont& font)
{
    static const char* const Tags[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                       "hmtx", "loca", "maxp", "name", "post", "prep"};
    QList<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : Tags) {
        const QByteArray data = font.fontTable(tag);
        if (!data.isEmpty())
            tables.append({QByteArray(tag), data});
    }
    const quint16 count = static_cast<quint16>(tables.size());
    quint16 power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, power * 16);
    put16(out, log);
    put16(out, count * 16 - power * 16);
    quint32 offset = 12 + 16 * count;
    for (const auto& [tag, data] : tables) {
        QByteArray padded = data;
        padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
        quint32 sum = 0;
        for (qsizetype i = 0; i < padded.size(); i += 4)
            sum += quint32(quint8(padded[i])) << 24 | quint32(quint8(padded[i + 1])) << 16 |
                   quint32(quint8(padded[i + 2])) << 8 | quint32(quint8(padded[i + 3]));
        out.append(tag);
        put32(out, sum);
        put32(out, offset);
        put32(out, static_cast<quint32>(data.size()));
        offset += static_cast<quint32>(padded.size());
    }
    for (const auto& table : tables) {
        out.append(table.second);
        out.append(QByteArray((4 - table.second.size() % 4) % 4, '\0'));
    }
    return out;
}

// The advance of every glyph of the monospaced font in thousandths of its size, a whole
// number as a PDF font's default width must be; the character spacing makes up the rest.
double glyphWidth(const QRawFont& font)
{
    QRawFont unit = font;
    unit.setPixelSize(1000);
    const QList<quint32> m = unit.glyphIndexesForString(QStringLiteral("M"));
    return std::round(unit.advancesForGlyphIndexes(m).value(0).x());
}

QByteArray utf16Hex(const QString& text)
{
    QByteArray out = "<FEFF";
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

} // namespace

// One zlib stream for every page, reset between them: a fresh one per page would allocate and
// clear its window each time, which costs as much as packing a page of text. Reset gives the
// same bytes as a new stream.
struct PdfPageFile::Packer {
    z_stream z;
    bool ready = false;
    Packer()
    {
        std::memset(&z, 0, sizeof z);
        // The fastest level: the page streams are regular text that even it shrinks fivefold.
        ready = deflateInit(&z, 1) == Z_OK;
    }
    ~Packer()
    {
        if (ready)
            deflateEnd(&z);
    }
    // `data` packed into `out`, which keeps its room from page to page.
    void pack(const QByteArray& data, QByteArray& out)
    {
        if (!ready || deflateReset(&z) != Z_OK)
            throw engine::EngineError(QStringLiteral("Izpisa ni mogoče stisniti."));
        const auto size = static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size())));
        if (out.size() < size)
            out.resize(size);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            throw engine::EngineError(QStringLiteral("Izpisa ni mogoče stisniti."));
        out.truncate(static_cast<qsizetype>(z.total_out));
    }
};

PdfPageFile::PdfPageFile(const QString& path, const CompiledLayout& layout, const QString& title)
    : m_file(path), m_title(title), m_renderer(layout.pageLines, layout.pageColumns),
      m_layout(QPageSize(QPageSize::A4),
               layout.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter),
      m_scale(72.0 / Resolution), m_lines(layout.pageLines), m_columns(layout.pageColumns),
      m_packer(std::make_unique<Packer>())
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail();
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    m_offsets.assign(3, 0); // 0 unused, 1 the catalog, 2 the page tree, both written last
    for (FontUse* use : {&m_regular, &m_bold}) {
        use->firstObject = reserve();
        for (int i = 1; i < 5; ++i)
            reserve();
        use->glyphOf.assign(0x10000, -1);
    }
}

PdfPageFile::~PdfPageFile()
{
    if (m_file.isOpen() && !m_finished) {
        m_file.close();
        m_file.remove();
    }
}

void PdfPageFile::fail() const
{
    throw engine::EngineError(
        QStringLiteral("Datoteke %1 ni mogoče zapisati.").arg(QDir::toNativeSeparators(m_file.fileName())));
}

int PdfPageFile::reserve()
{
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size()) - 1;
}

void PdfPageFile::write(const QByteArray& bytes)
{
    if (m_file.write(bytes) != bytes.size())
        fail();
}

void PdfPageFile::beginObject(int id)
{
    m_offsets[static_cast<size_t>(id)] = m_file.pos();
    write(QByteArray::number(id) + " 0 obj\n");
}

void PdfPageFile::writeStream(int id, const QByteArray& dictionary, const QByteArray& data)
{
    m_packer->pack(data, m_packed);
    beginObject(id);
    write("<< " + dictionary + " /Filter /FlateDecode /Length " + QByteArray::number(m_packed.size()) +
          " >>\nstream\n");
    write(m_packed);
    write("\nendstream\nendobj\n");
}

void PdfPageFile::glyphs(QByteArray& out, FontUse& use, QStringView text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Written straight into the stream's room: a page holds thousands of characters.
    const qsizetype start = out.size();
    out.resize(start + 4 * text.size() + 2);
    char* at = out.data() + start;
    *at++ = '<';
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        qint32& glyph = use.glyphOf[unit];
        if (glyph < 0) {
            const QList<quint32> found = use.font->glyphIndexesForString(QString(c));
            glyph = static_cast<qint32>(found.value(0) & 0xFFFF);
            use.textOf.insert(static_cast<quint32>(glyph), QString(c));
        }
        *at++ = Hex[(glyph >> 12) & 15];
        *at++ = Hex[(glyph >> 8) & 15];
        *at++ = Hex[(glyph >> 4) & 15];
        *at++ = Hex[glyph & 15];
    }
    *at = '>';
}

void PdfPageFile::prepareGrid()
{
    const QRect paint = m_layout.paintRectPixels(static_cast<int>(Resolution));
    const double cell = paint.width() / double(m_columns);
    const double step = paint.height() / double(m_lines);
    const PageRenderer::Fonts& f = m_renderer.fonts(cell, step);
    m_regular.font = &f.regular;
    m_bold.font = &f.bold;
    const double width = glyphWidth(f.regular);
    const double size = f.regular.pixelSize();
    // Each character steps by exactly one cell, as the painter places them.
    const double spacing = cell - width / 1000 * size;

    const QRectF full = m_layout.fullRect(QPageLayout::Point);
    const QMarginsF margins = m_layout.margins(QPageLayout::Point);
    m_grid.cell = cell;
    m_grid.opening = "q " + num(m_scale) + " 0 0 " + num(-m_scale) + ' ' + num(margins.left()) + ' ' +
                     num(full.height() - margins.top()) + " cm\nBT " + num(spacing) + " Tc\n";
    m_grid.select[0] = "/F1 " + num(size) + " Tf\n";
    m_grid.select[1] = "/F2 " + num(size) + " Tf\n";
    m_grid.columnAt.clear();
    for (int k = 0; k < m_columns; ++k)
        m_grid.columnAt.push_back("1 0 0 -1 " + num(k * cell));
    m_grid.baseline.clear();
    for (int i = 0; i < m_lines; ++i)
        m_grid.baseline.push_back(' ' + num(i * step + f.ascent) + " Tm ");
}

void PdfPageFile::add(const Page& page)
{
    // The grid's numbers are the same on every page: written out once, as the page's stream
    // writes them.
    if (m_grid.columnAt.empty())
        prepareGrid();
    QByteArray& content = m_content;
    content.truncate(0);
    content += m_grid.opening;
    int current = -1;
    for (int i = 0; i < page.lines.size() && i < m_lines; ++i) {
        const PageLine& line = page.lines[i];
        qsizetype first = 0, end = line.text.size();
        while (end > first && line.text[end - 1] == u' ')
            --end;
        const int kind = line.bold ? 1 : 0;
        const QByteArray& baseline = m_grid.baseline[static_cast<size_t>(i)];
        // A line is written as its runs of text: a gap of a few blanks costs less as a move
        // than as blank glyphs. Characters are looked up one UTF-16 unit at a time: one beyond
        // the basic plane (no code, name or amount has one) shows as the font's missing glyph.
        while (first < end) {
            while (first < end && line.text[first] == u' ')
                ++first;
            if (first == end)
                break;
            qsizetype last = first, blanks = 0;
            for (qsizetype k = first; k < end && blanks < 4; ++k) {
                blanks = line.text[k] == u' ' ? blanks + 1 : 0;
                if (blanks == 0)
                    last = k + 1;
            }
            if (kind != current) {
                appendBytes(content, m_grid.select[kind]);
                current = kind;
            }
            // A line longer than the grid (a surrogate pair counts two units) goes on past its edge.
            if (first < m_columns)
                appendBytes(content, m_grid.columnAt[static_cast<size_t>(first)]);
            else
                appendBytes(content, "1 0 0 -1 " + num(first * m_grid.cell));
            appendBytes(content, baseline);
            glyphs(content, kind ? m_bold : m_regular, QStringView(line.text).mid(first, last - first));
            appendBytes(content, " Tj\n");
            first = last;
        }
    }
    content += "ET Q\n";

    const int contents = reserve();
    writeStream(contents, QByteArray(), content);
    const int object = reserve();
    const QRectF full = m_layout.fullRect(QPageLayout::Point);
    beginObject(object);
    write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(full.width()) + ' ' + num(full.height()) +
          "] /Resources << /Font << /F1 " + QByteArray::number(m_regular.firstObject) + " 0 R /F2 " +
          QByteArray::number(m_bold.firstObject) + " 0 R >> >> /Contents " + QByteArray::number(contents) +
          " 0 R >>\nendobj\n");
    m_pages.push_back(object);
}

void PdfPageFile::writeFont(FontUse& use, const QByteArray& baseName)
{
    const int type0 = use.firstObject, cid = type0 + 1, descriptor = type0 + 2, file = type0 + 3,
              toUnicode = type0 + 4;
    const QByteArray widths = QByteArray::number(static_cast<int>(glyphWidth(*use.font)));
    QRawFont unit = *use.font;
    unit.setPixelSize(1000);
    beginObject(type0);
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName + " /Encoding /Identity-H /DescendantFonts [" +
          QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>\nendobj\n");
    beginObject(cid);
    write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseName +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
          QByteArray::number(descriptor) + " 0 R /DW " + widths + " /CIDToGIDMap /Identity >>\nendobj\n");
    const double em = 1000.0 / unit.pixelSize();
    beginObject(descriptor);
    write("<< /Type /FontDescriptor /FontName /" + baseName + " /Flags 33 /FontBBox [-600 -300 1200 1000]" +
          " /ItalicAngle 0 /Ascent " + num(unit.ascent() * em) + " /Descent " +
          num(-unit.descent() * em) + " /CapHeight 730 /StemV 80 /FontFile2 " +
          QByteArray::number(file) + " 0 R >>\nendobj\n");
    const QByteArray font = trueTypeFile(*use.font);
    writeStream(file, "/Length1 " + QByteArray::number(font.size()), font);
    QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry "
                      "(Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 "
                      "def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    QList<quint32> used = use.textOf.keys();
    std::sort(used.begin(), used.end());
    for (qsizetype at = 0; at < used.size(); at += 100) {
        const qsizetype n = std::min<qsizetype>(100, used.size() - at);
        cmap += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype i = at; i < at + n; ++i)
            cmap += '<' + QByteArray::number(used[i], 16).rightJustified(4, '0').toUpper() + "> " +
                    utf16Hex(use.textOf.value(used[i])).replace("<FEFF", "<") + '\n';
        cmap += "endbfchar\n";
    }
    cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    writeStream(toUnicode, QByteArray(), cmap);
}

void PdfPageFile::finish()
{
    if (m_finished)
        return;
    // Without a page there is no font to embed; its reserved objects stay free in the table.
    if (m_regular.font) {
        writeFont(m_regular, "DejaVuSansMono");
        writeFont(m_bold, "DejaVuSansMono-Bold");
    }
    beginObject(2);
    QByteArray kids;
    for (int p : m_pages)
        kids += QByteArray::number(p) + " 0 R ";
    write("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pages.size()) + " >>\nendobj\n");
    beginObject(1);
    write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    const int info = reserve();
    beginObject(info);
    write("<< /Title " + utf16Hex(m_title) + " /Creator " + utf16Hex(QStringLiteral("Glavna knjiga")) +
          " >>\nendobj\n");
    const qint64 xref = m_file.pos();
    QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i)
        table += m_offsets[i] > 0 ? QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n"
                                  : QByteArray("0000000000 65535 f \n");
    table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size()) + " /Root 1 0 R /Info " +
             QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    if (!m_file.flush())
        fail();
    m_file.close();
    m_finished = true;
}

} // namespace gk::report
