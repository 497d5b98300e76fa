#include "report/XlsxTableWriter.h"

#include "engine/Error.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace gk::report {

using engine::Value;

namespace {

// Excel counts days from 30 December 1899.
const QDate ExcelEpoch(1899, 12, 30);
static_assert(LXW_ROW_MAX == 1048576);
// Excel's sheet names: at most 31 characters, none of []:*?/\ .
QString sheetName(const QString& title, int sheet)
{
    QString name = title;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, u' ');
    name = name.simplified();
    if (name.isEmpty())
        name = QStringLiteral("Poročilo");
    const QString suffix = sheet > 1 ? QStringLiteral(" (%1)").arg(sheet) : QString();
    return name.left(31 - suffix.size()) + suffix;
}

QByteArray numberFormat(const TableColumn& c)
{
    if (c.format.kind == CellFormat::Amount)
        return "#,##0.00";
    if (c.format.kind == CellFormat::Number && c.format.decimals > 0)
        return "0." + QByteArray(c.format.decimals, '0');
    return "0";
}

} // namespace

XlsxTableWriter::XlsxTableWriter(const QString& path, std::uint32_t rowsPerSheet)
    : m_path(path), m_temp(QFileInfo(path).absolutePath() + QStringLiteral("/.izvoz-XXXXXX.xlsx")),
      m_rowsPerSheet(std::clamp<std::uint32_t>(rowsPerSheet, 2, LXW_ROW_MAX))
{
}

XlsxTableWriter::~XlsxTableWriter()
{
    // Not finished: the half-written workbook is dropped with its temporary file.
    if (m_book)
        workbook_close(m_book);
}

void XlsxTableWriter::fail() const
{
    throw engine::EngineError(
        QStringLiteral("Datoteke %1 ni mogoče zapisati.").arg(QDir::toNativeSeparators(m_path)));
}

void XlsxTableWriter::check(int error) const
{
    if (error != LXW_NO_ERROR)
        fail();
}

void XlsxTableWriter::begin(const QString& title, const QString& markHeading, const QList<TableColumn>& columns)
{
    // The temporary file reserves a name beside the target; the workbook writes over it.
    if (!m_temp.open())
        fail();
    m_temp.close();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray name = QFile::encodeName(m_temp.fileName());
    m_book = workbook_new_opt(name.constData(), &options);
    if (!m_book)
        fail();
    m_heading = workbook_add_format(m_book);
    format_set_bold(m_heading);
    m_date = workbook_add_format(m_book);
    format_set_num_format(m_date, "dd.mm.yyyy");
    m_headings = {markHeading};
    m_formats = {nullptr};
    for (const TableColumn& c : columns) {
        m_headings << c.heading;
        lxw_format* f = nullptr;
        if (c.type == ValueType::Number) {
            f = workbook_add_format(m_book);
            format_set_num_format(f, numberFormat(c).constData());
        } else if (c.type == ValueType::Date) {
            f = m_date;
        }
        m_formats << f;
    }
    m_title = title;
    addSheet();
}

void XlsxTableWriter::addSheet()
{
    ++m_sheets;
    const QByteArray name = sheetName(m_title, m_sheets).toUtf8();
    m_sheet = workbook_add_worksheet(m_book, name.constData());
    if (!m_sheet)
        fail();
    for (int i = 0; i < m_headings.size(); ++i) {
        check(worksheet_write_string(m_sheet, 0, static_cast<lxw_col_t>(i), m_headings[i].toUtf8().constData(),
                                     m_heading));
        // Wide enough for the heading, an amount or a date.
        check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                                   std::max(12.0, m_headings[i].size() + 2.0), m_formats[i]));
    }
    worksheet_freeze_panes(m_sheet, 1, 0);
    m_row = 1;
}

const char* XlsxTableWriter::utf8(QStringView text)
{
    // A buffer kept from cell to cell: most texts are ASCII and need no conversion of their own.
    m_scratch.truncate(0);
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            m_scratch = text.toUtf8();
            return m_scratch.constData();
        }
        m_scratch.append(static_cast<char>(c.unicode()));
    }
    return m_scratch.constData();
}

void XlsxTableWriter::row(const QString& mark, const QList<Value>& cells)
{
    if (m_row >= m_rowsPerSheet)
        addSheet();
    if (!mark.isEmpty())
        check(worksheet_write_string(m_sheet, m_row, 0, utf8(mark), nullptr));
    for (int i = 0; i < cells.size(); ++i) {
        const Value& v = cells[i];
        const auto col = static_cast<lxw_col_t>(i + 1);
        lxw_format* f = m_formats.value(i + 1);
        if (v.isNumber())
            check(worksheet_write_number(m_sheet, m_row, col, v.toDecimal().toDouble(), f));
        else if (v.isDate())
            check(worksheet_write_number(m_sheet, m_row, col, static_cast<double>(ExcelEpoch.daysTo(v.toDate())),
                                         m_date));
        else if (!v.isNull()) {
            const QString text = v.toText();
            if (const QStringView shown = cellText(text); !shown.isEmpty())
                check(worksheet_write_string(m_sheet, m_row, col, utf8(shown), nullptr));
        }
    }
    ++m_row;
}

void XlsxTableWriter::finish()
{
    lxw_workbook* book = m_book;
    m_book = nullptr;
    if (!book || workbook_close(book) != LXW_NO_ERROR)
        fail();
    // rename() replaces the target in one step: a reader sees the old file or the new one.
    if (std::rename(QFile::encodeName(m_temp.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0)
        fail();
    m_temp.setAutoRemove(false);
}

} // namespace gk::report
