/*
 * Streams a table into an .xlsx package: rows become sheet XML in a memory buffer, which passes
 * through ZipStream into a QSaveFile once it reaches 64 KiB. Callers run begin, then row for the
 * data, then finish; m_zip is set from a begin that opened the file until the archive is finished,
 * and marks that state. Column 0 holds the row's mark, so cell i of a row lands in column i + 1.
 * The package's other parts follow the sheets, since the number of sheets is known only at the
 * end. Write failures surface as EngineError.
 */
#include "report/XlsxTableWriter.h"

#include "engine/Error.h"
#include "report/CsvTableWriter.h"
#include "report/XlsxParts.h"
#include "report/ZipStream.h"

#include <QDir>
#include <algorithm>

namespace gk::report {

using engine::Decimal;
using engine::Value;

namespace {

// Excel counts days from 30 December 1899.
const QDate ExcelEpoch(1899, 12, 30);
constexpr std::uint32_t SheetRows = 1048576;
// Excel shows no more of a cell's text.
constexpr qsizetype CellChars = 32767;
constexpr qsizetype FlushAt = 64 * 1024;
// A sheet part stays under the zip's 4 GiB by this much at least: room for its closing tags.
constexpr std::uint64_t SheetBytes = ZipStream::Limit - 1024 * 1024;

constexpr int HeadingStyle = 1;
// The first entry of the list given to xlsx::styles; the format at index n has style DateStyle +
// n.
constexpr int DateStyle = 2;

// A Number column with three decimals gets "0.000"; one without decimals falls through to "0".
QByteArray numberFormat(const TableColumn& c)
{
    if (c.format.kind == CellFormat::Amount)
        return "#,##0.00";
    if (c.format.kind == CellFormat::Number && c.format.decimals > 0)
        return "0." + QByteArray(c.format.decimals, '0');
    return "0";
}

QByteArray styleAttribute(int style)
{
    return style > 0 ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray();
}

} // namespace

XlsxTableWriter::XlsxTableWriter(const QString& path, std::uint32_t rowsPerSheet)
    : m_file(path), m_rowsPerSheet(std::clamp<std::uint32_t>(rowsPerSheet, 2, SheetRows))
{
    // flush tests the size after a row is appended, so the buffer passes FlushAt by part of a row;
    // the extra room saves a reallocation for rows of ordinary length.
    m_buffer.reserve(FlushAt + 4096);
}

// Not finished: the save file drops what was written and leaves an existing file as it was.
XlsxTableWriter::~XlsxTableWriter() = default;

void XlsxTableWriter::fail() const
{
    throw engine::EngineError(
        QStringLiteral("Datoteke %1 ni mogoče zapisati.").arg(QDir::toNativeSeparators(m_file.fileName())));
}

// The zip's size flag separates a table that is too large, where CSV is offered instead, from a
// failed device.
void XlsxTableWriter::check(bool ok) const
{
    if (ok)
        return;
    if (m_zip && m_zip->tooLarge())
        throw engine::EngineError(QStringLiteral("Datoteke %1 ni mogoče zapisati: tabela je za Excel prevelika, "
                                                 "izvozite jo v CSV.")
                                      .arg(QDir::toNativeSeparators(m_file.fileName())));
    fail();
}

void XlsxTableWriter::begin(const QString& title, const QString& markHeading, const QList<TableColumn>& columns)
{
    if (!m_file.open(QIODevice::WriteOnly))
        fail();
    m_zip = std::make_unique<ZipStream>(m_file);
    QList<QByteArray> formats{"dd.mm.yyyy"};
    m_headings = {markHeading};
    m_columnStyles = {0};
    for (const TableColumn& c : columns) {
        m_headings << c.heading;
        int style = 0;
        if (c.type == ValueType::Number) {
            const QByteArray code = numberFormat(c);
            // Columns with the same format share a style: an amount, a number with three decimals
            // and another amount get styles 3, 4 and 3, as the date format holds 2.
            qsizetype at = formats.indexOf(code);
            if (at < 0) {
                at = formats.size();
                formats << code;
            }
            style = DateStyle + static_cast<int>(at);
        } else if (c.type == ValueType::Date) {
            style = DateStyle;
        }
        m_columnStyles << style;
    }
    m_stylesXml = xlsx::styles(formats);
    m_dateStyle = styleAttribute(DateStyle);
    for (int i = 0; i < m_headings.size(); ++i) {
        m_refs << xlsx::columnName(i);
        m_styles << styleAttribute(m_columnStyles[i]);
        // Wide enough for the heading, an amount or a date.
        m_widths << std::max(12.0, m_headings[i].size() + 2.0);
    }
    m_title = title;
    addSheet();
}

void XlsxTableWriter::endSheet()
{
    m_buffer.append(xlsx::sheetTail());
    flush(true);
}

void XlsxTableWriter::addSheet()
{
    // The old sheet's closing tags must be flushed before the next begin, or they would end up in
    // the new part. The first sheet has nothing to close.
    if (!m_sheetNames.isEmpty())
        endSheet();
    m_sheetNames << xlsx::sheetName(m_title, static_cast<int>(m_sheetNames.size()) + 1);
    check(m_zip->begin("xl/worksheets/sheet" + QByteArray::number(m_sheetNames.size()) + ".xml"));
    m_buffer.append(xlsx::sheetHead(m_widths, m_columnStyles, m_sheetNames.size() == 1));
    m_row = 0;
    m_buffer.append("<row r=\"1\">");
    m_rowNumber = "1";
    const QByteArray heading = styleAttribute(HeadingStyle);
    for (int i = 0; i < m_headings.size(); ++i)
        text(i, m_headings[i], heading.constData());
    m_buffer.append("</row>");
    m_row = 1;
}

// Leaves the tag open: the caller adds further attributes or the closing '>'. A style that is not
// empty brings its own leading space.
void XlsxTableWriter::cellStart(int column, const char* style)
{
    m_buffer.append("<c r=\"").append(m_refs[column]).append(m_rowNumber).append('"').append(style);
}

void XlsxTableWriter::text(int column, QStringView value, const char* style)
{
    value = value.left(CellChars);
    if (value.isEmpty())
        return;
    cellStart(column, style ? style : "");
    m_buffer.append(" t=\"inlineStr\"><is><t");
    // Excel drops blanks at either end of a text unless told to keep them.
    if (value.front().isSpace() || value.back().isSpace())
        m_buffer.append(" xml:space=\"preserve\"");
    m_buffer.append('>');
    xlsx::appendEscaped(m_buffer, value);
    m_buffer.append("</t></is></c>");
}

void XlsxTableWriter::buildRow(const QString& mark, const QList<Value>& cells)
{
    // m_row counts the rows already in the sheet with the heading, so the first data row is number
    // 2. The number must be set before the cells, because cellStart builds references such as B2
    // from it.
    m_rowNumber.truncate(0);
    CsvTableWriter::appendNumber(m_rowNumber, Decimal(m_row + 1, 0));
    m_buffer.append("<row r=\"").append(m_rowNumber).append("\">");
    if (!mark.isEmpty())
        text(0, mark);
    // Cells beyond the last heading are dropped; a short row or a null value leaves its column
    // without a cell.
    for (int i = 0; i < cells.size() && i + 1 < m_refs.size(); ++i) {
        const Value& v = cells[i];
        const int column = i + 1;
        if (v.isNumber()) {
            cellStart(column, m_styles[column].constData());
            m_buffer.append("><v>");
            CsvTableWriter::appendNumber(m_buffer, v.toDecimal(), '.');
            m_buffer.append("</v></c>");
        } else if (v.isDate()) {
            // The date style applies whatever the column's type, as a bare day count would
            // otherwise show: 1 January 2000 is written as 36526.
            cellStart(column, m_dateStyle.constData());
            m_buffer.append("><v>");
            CsvTableWriter::appendNumber(m_buffer, Decimal(ExcelEpoch.daysTo(v.toDate()), 0));
            m_buffer.append("</v></c>");
        } else if (!v.isNull()) {
            const QString value = v.toText();
            if (const QStringView shown = cellText(value); !shown.isEmpty())
                text(column, shown);
        }
    }
    m_buffer.append("</row>");
}

void XlsxTableWriter::row(const QString& mark, const QList<Value>& cells)
{
    if (!m_zip)
        fail();
    // With a limit of 3 a sheet takes the heading and two data rows, and the third data row opens
    // the next sheet.
    if (m_row >= m_rowsPerSheet)
        addSheet();
    const qsizetype start = m_buffer.size();
    buildRow(mark, cells);
    // A sheet of very long rows ends before its part outgrows the zip.
    if (m_row > 1 && m_zip->written() + static_cast<std::uint64_t>(m_buffer.size()) > SheetBytes) {
        // The row carries its own number, so it is cut off and built again as row 2 of the new
        // sheet. Cutting before addSheet keeps it out of the old part. A row directly under the
        // heading stays where it is, since a fresh sheet would give it no more room.
        m_buffer.truncate(start);
        addSheet();
        buildRow(mark, cells);
    }
    ++m_row;
    flush(false);
}

void XlsxTableWriter::flush(bool always)
{
    if (m_buffer.size() < FlushAt && !always)
        return;
    check(m_zip->write(m_buffer));
    m_buffer.truncate(0);
}

void XlsxTableWriter::finish()
{
    if (!m_zip)
        fail();
    endSheet();
    const int sheets = static_cast<int>(m_sheetNames.size());
    const QList<std::pair<QByteArray, QByteArray>> parts{
        {"[Content_Types].xml", xlsx::contentTypes(sheets)},
        {"_rels/.rels", xlsx::packageRels()},
        {"xl/workbook.xml", xlsx::workbook(m_sheetNames)},
        {"xl/_rels/workbook.xml.rels", xlsx::workbookRels(sheets)},
        {"xl/styles.xml", m_stylesXml},
    };
    for (const auto& [name, content] : parts)
        check(m_zip->begin(name) && m_zip->write(content));
    check(m_zip->finish());
    // With m_zip gone, a later row or finish fails at its first test.
    m_zip.reset();
    // commit() renames the finished file over the target in one step: a reader sees the old
    // file or the new one.
    if (!m_file.commit())
        fail();
}

} // namespace gk::report
